#include "core/utils/instance_guard.h"

namespace instance_guard {

InstanceGuard::InstanceGuard(const QString& key) : memory_(key) {
    // A copy of the program that was killed leaves its segment behind on
    // systems where segments outlive processes. Attaching and detaching again
    // removes such an orphan (the last detach destroys it) but leaves the
    // segment of a live instance alone, which stays attached to it.
    {
        QSharedMemory probe(key);
        if (probe.attach())
            probe.detach();
    }
    acquired_ = memory_.create(1);
}

} // namespace instance_guard
