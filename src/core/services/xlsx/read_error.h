#pragma once
// The errors a workbook reader raises: a UserError whose message tells the
// user, in Russian, why the file cannot be read.

#include "core/errors.h"

#include <QString>

namespace xlsx {

// "Не удалось прочитать файл Excel: " + detail.
[[noreturn]] void fail_read(const QString& detail);
// The file is no workbook this program can read (not a package, damaged).
[[noreturn]] void fail_not_workbook();
// A part of the package is malformed.
[[noreturn]] void fail_damaged(const QString& part, const QString& reason);

} // namespace xlsx
