#pragma once
// Allows one running copy of the program per user: a one-byte shared-memory
// segment under a fixed key marks a running instance.

#include <QSharedMemory>
#include <QString>

namespace instance_guard {

class InstanceGuard {
public:
    explicit InstanceGuard(const QString& key);
    // True when this process is the only instance; the mark is held until
    // the guard is destroyed (normally when the process ends).
    bool acquired() const { return acquired_; }

private:
    QSharedMemory memory_;
    bool acquired_ = false;
};

} // namespace instance_guard
