#pragma once
// Where the program's own read-only files are. A development run (the program
// started from its build tree) reads them from the source tree; a packaged run
// (an installed program) from <prefix>/share/kestro beside its bin folder, or
// on Windows from the folder that holds the program.

#include <QString>

namespace paths {

// The folder holding the running executable (works before QCoreApplication exists).
QString executable_dir();
// True for an installed program, false for one run from the build tree.
bool is_packaged_run();
// The folder holding ui/, assets/ and, in a packaged run, version.txt.
QString base_dir();
// The top of the source tree (the development run's base folder).
QString source_dir();

} // namespace paths
