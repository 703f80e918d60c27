#pragma once
// What the window benches share: a monotonic clock that child processes
// can be timed against, the process's own peak memory, and a note of one
// widget's paint events.

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace bench_clock {

inline qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace bench_clock

namespace bench_memory {

// The peak resident memory of this process's own image, in MB. Not
// getrusage's ru_maxrss: Linux carries that across exec, so a child would
// report the larger peak of the bench that started it.
inline double peak_mb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0.0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes / 1024.0;
}

} // namespace bench_memory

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
