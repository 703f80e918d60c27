#pragma once
// Which cell formats show a number as a date or time, and the date a cell's
// number stands for.

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace xlsx {

// The built-in formats that show dates and times (14-22 and 45-47).
bool is_builtin_date_format(int format_id);
// Whether a format code shows a date or time: a day, month, year, hour or
// second part outside quoted text, escaped characters and [..] sections
// ([h], [mm] and [ss] elapsed-time sections count as time).
bool is_date_format_code(QStringView code);

// The moment a serial day number stands for in the workbook's date system
// (1900, with its fictitious 29 February, or 1904); none when it lies outside
// the years 1 to 9999. Milliseconds are rounded. The result is in UTC.
std::optional<QDateTime> serial_to_date_time(double serial, bool date1904);

} // namespace xlsx
