#pragma once
// What the window benches share: a monotonic clock that child processes
// can be timed against, and a note of one widget's paint events.

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <ctime>

namespace bench_clock {

inline qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace bench_clock

// Notes the paint events of one widget.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* target) { target->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};
