#pragma once
// The bare-table floor: what the simplest program showing the register's
// rows costs, measured beside the program in the same run. A process that
// starts a window application, reads the rows' cell texts from a plain
// tab-separated file and fills a plain table (one item per cell, no
// styling), timed from its start to the first painted table.

#include <QString>

namespace floor_bench {

// Writes the current register's rows (as the clients table shows them) to
// `path`, one line per record, cells separated by tabs.
void write_rows(const QString& path);
// One start of the bare table (a child process):
//   kestro_bench floor ROWS_FILE
// Prints "floor_ms" and "floor_peak_mb" lines.
int floor_run(int argc, char** argv);

} // namespace floor_bench
