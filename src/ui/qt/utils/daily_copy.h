#pragma once
// The daily copy of the data files, made a few seconds after the program
// starts (once a day, when switched on and the register is in the data
// folder): it never holds up the start, and a failure only goes to the log.
// It is made on the window's thread, under the busy pointer: made on a thread
// of its own it left the Windows program to crash on leaving.

#include <QObject>

namespace daily_copy {

class Runner : public QObject {
public:
    // Schedules the copy `delay_ms` after the event loop runs.
    explicit Runner(int delay_ms = 5000, QObject* parent = nullptr);

private:
    void start();
};

} // namespace daily_copy
