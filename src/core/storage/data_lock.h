#pragma once
// The data folder's lock: one lock file beside the data files, held by
// whichever copy of the program (on this computer or another one sharing the
// folder) is changing a data file. Every read-modify-write of clients.json,
// cities.json and settings.json happens while a Hold lives: the file is
// checked again, the rules are applied to what is there now, numbers are
// drawn and the file is written, and only then is the lock let go. It is
// never held while the user types or a dialog waits.
//
// A lock held by a live program makes a Hold wait a few seconds (the wait
// hook keeps the window painting meanwhile) and then raise FolderBusy; a lock
// whose program is gone (it crashed, or its computer was switched off) is
// taken over: at once when it was made on this computer, after STALE_MS
// otherwise.

#include "core/errors.h"

#include <QString>

#include <chrono>
#include <functional>

namespace data_lock {

// The lock file's name in the data folder. It starts with a dot, so it is
// hidden on Linux; nothing else in the program reads, copies or removes it.
inline constexpr char LOCK_FILE[] = ".kestro.lock";

// How long a change waits for another program's lock before giving up.
inline constexpr std::chrono::milliseconds WAIT_MS{5000};
// How old a lock made on another computer must be before it counts as
// abandoned. A lock of this computer is judged by its process instead; the
// holder freshens its lock's time before each write, so this bounds one
// step (a re-read, or a write) rather than the whole change.
inline constexpr std::chrono::milliseconds STALE_MS{30000};

// Raised when the folder stays locked by another program for the whole wait.
// Nothing has been read or written for the change then.
class FolderBusy : public StorageError {
public:
    using StorageError::StorageError;
};

// The lock file's full path for the current data folder.
QString lock_path();

// How long a Hold waits.
enum class Wait {
    bounded, // up to the wait limit (WAIT_MS unless set_limits changed it)
    none,    // one try: raise FolderBusy at once when the lock is taken
};

// Holds the data folder's lock while it lives. Holds nest: an inner one
// (made while this thread holds the lock already) costs nothing, and the
// lock is let go when the outermost one ends. Raises FolderBusy (see above),
// or StorageError when the lock file cannot be made at all (a folder that
// cannot be written).
class Hold {
public:
    explicit Hold(Wait wait = Wait::bounded);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

// Whether this thread holds the lock now.
bool held();

// Sets the lock file's time to now (while held), so that another computer
// does not take a long change for an abandoned one. The store calls it before
// each write.
void freshen();

// What the wait hook hears: once when a wait begins, then between tries
// (every few tens of milliseconds), once when the wait ends (taken or not).
enum class WaitPhase { started, waiting, finished };
// Called on the waiting thread; the window installs one that keeps painting
// and shows a busy cursor. An empty function removes it.
void set_wait_hook(std::function<void(WaitPhase)> installed);

// Replaces the wait and the stale age (tests); zero or negative restores
// the defaults.
void set_limits(std::chrono::milliseconds wait, std::chrono::milliseconds stale);

} // namespace data_lock
