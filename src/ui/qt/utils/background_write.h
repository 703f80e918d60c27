#pragma once
// Writes of the register's file run on a thread of their own while the
// window keeps painting: the pointer shows that the program is busy, and
// the user's keys and clicks meanwhile are not taken.

namespace background_write {

// Hands the register cache the runner; the window does this once it stands.
void install();
// Takes it back (the register's writes then run at once again).
void uninstall();

} // namespace background_write
