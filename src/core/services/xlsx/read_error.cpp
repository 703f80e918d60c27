/*
 * Builds the Russian messages and throws them as UserError; the specific failures pass through
 * fail_read, so they share its opening words and its throw.
 */
#include "core/services/xlsx/read_error.h"

namespace xlsx {

void fail_read(const QString& detail) {
    throw UserError(QStringLiteral("Не удалось прочитать файл Excel: ") + detail);
}

void fail_not_workbook() {
    fail_read(QStringLiteral("файл повреждён или не является книгой Excel (.xlsx)."));
}

void fail_damaged(const QString& part, const QString& reason) {
    fail_read(QStringLiteral("файл повреждён (часть «%1»: %2).").arg(part, reason));
}

} // namespace xlsx
