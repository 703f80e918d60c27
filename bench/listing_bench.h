#pragma once
// The clients page at register sizes: start-up, search keystrokes and the
// menu sort, each timed from the action to the repainted table, with the
// register cache and with the path that re-reads the files for each listing.

#include <QString>

namespace listing_bench {

// Writes registers of 10,000 and 100,000 clients into `dir`, starts the
// window on each several times per path, and prints the figures beside
// their targets.
int run(const QString& dir);
// One start of the window (a child process of run()):
//   kestro_bench window cache|reread DIR REPEATS
// Prints one "name value" line per figure.
int window_run(int argc, char** argv);

} // namespace listing_bench
