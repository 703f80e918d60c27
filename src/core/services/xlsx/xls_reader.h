#pragma once
// Reading an old-format .xls workbook with the same cell model as the .xlsx
// reader (through libfreexl).

#include "core/services/xlsx/xlsx_reader.h"

namespace xlsx {

// Reads the sheet of an .xls workbook. The format's library does not tell
// which sheet was active, so the workbook's one sheet with data is read (a
// book whose sheets are all empty gives no rows); a book with data on more
// than one sheet is refused with a message asking for an .xlsx copy.
// Formula cells give their last computed value (the library keeps no formula
// text). Raises UserError for a file that cannot be read.
void read_xls(const QString& path, const RowHandler& on_row, const ReadLimits& limits);

} // namespace xlsx
