#pragma once
// The daily copy of the data files, made a few seconds after the program
// starts (once a day, when switched on and the register is in the data
// folder), on a worker thread: it never holds up the start, and a failure
// only goes to the log.

#include <QObject>

#include <memory>

class QThread;

namespace daily_copy {

class Runner : public QObject {
public:
    // Schedules the copy `delay_ms` after the event loop runs.
    explicit Runner(int delay_ms = 5000, QObject* parent = nullptr);
    // Waits for a copy being written.
    ~Runner() override;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

private:
    void start();

    std::unique_ptr<QThread> worker;
};

} // namespace daily_copy
