#pragma once
// While a change waits for the data folder's lock (another program is
// saving), the window keeps painting and shows a busy cursor. User input
// waits meanwhile (nothing else can be started halfway through a save) and
// is handled once the change is done; the wait itself is bounded by the
// core (data_lock::WAIT_MS).

namespace lock_wait {

// Installs the wait hook of the data folder's lock (once; later calls change
// nothing).
void install();

} // namespace lock_wait
