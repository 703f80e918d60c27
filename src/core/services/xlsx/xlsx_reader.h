#pragma once
// Reading the active sheet of an .xlsx workbook as cell values. The file comes from outside: every
// part is inflated under a size limit, damaged data is reported, the row count is capped, and no
// external entity or file reference is ever followed.

#include "core/services/xlsx/cell_value.h"
#include "core/services/xlsx/formula_shift.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

namespace xlsx {

struct ReadLimits {
    // Largest uncompressed size of one part of the package.
    qint64 max_part_bytes = 128LL * 1024 * 1024;
    // Highest row number (and largest number of rows) a sheet may have.
    int max_rows = MAX_ROW;
};

struct Cell {
    int column = 0; // 0 is column A
    CellValue value;
};

// Called once per row that holds at least one non-empty cell, in file order,
// with the row's number (1 is the first row) and its non-empty cells sorted
// by column.
using RowHandler = std::function<void(int row_number, const std::vector<Cell>& cells)>;

// Reads the workbook's active sheet. What a cell gives:
// - text (shared, inline, rich text runs joined, _xHHHH_ escapes decoded);
// - a number, whole numbers as integers; a number whose cell format shows a
//   date or time becomes a date-time in the workbook's date system;
// - a boolean; an error value as its text (#DIV/0!);
// - a formula cell gives its formula text with a leading "=", not its
//   result (shared formulas are moved to each cell).
// Raises UserError with a Russian message for the user when the file cannot
// be opened, is no workbook, is damaged or exceeds the limits; the handler
// may have seen some rows by then. Old-format .xls books and
// password-protected books are refused with a message that says so.
void read_active_sheet(const QString& path, const RowHandler& on_row,
                       const ReadLimits& limits = {});
// The same over a device open for reading (a file, or bytes in memory).
void read_active_sheet(QIODevice& device, const RowHandler& on_row, const ReadLimits& limits = {});

// Reads the sheet named `sheet_name` (letter case aside) the same way; false
// when the book has no such sheet.
bool read_named_sheet(const QString& path, const QString& sheet_name, const RowHandler& on_row,
                      const ReadLimits& limits = {});

// Decodes the _xHHHH_ escapes a workbook uses for characters XML cannot hold.
QString decode_escapes(const QString& text);

} // namespace xlsx
