#pragma once
// Moving a formula to another cell: the text a shared formula has in a cell
// that lies `rows` rows and `columns` columns away from the cell holding it.

#include <QString>
#include <QStringView>

namespace xlsx {

// Relative references (A1, A$1, $A1, column ranges A:B, row ranges 1:2)
// move by the offset; absolute parts ($A$1) stay; text in quotes, quoted
// sheet names and [..] sections are left alone. A reference moved off the
// sheet becomes #REF!.
QString shift_formula(QStringView formula, int rows, int columns);

// Column number (1 = A) of a column name; 0 when it is no column name.
int column_number(QStringView letters);
// Column name of a column number (1 = A).
QString column_name(int number);

inline constexpr int MAX_ROW = 1048576;
inline constexpr int MAX_COLUMN = 16384;

} // namespace xlsx
