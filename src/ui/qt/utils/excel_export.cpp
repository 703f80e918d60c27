/*
 * Asks for a target path and passes it with the scope to the full or the plain export; the same
 * flag picks the proposed file name.
 */
#include "ui/qt/utils/excel_export.h"

#include "core/config/app_config.h"
#include "ui/qt/utils/dialogs.h"

namespace excel_service {

// Each time field has a fixed width (9 seconds give "09"), so names sorted as text are also in
// order of time.
QString export_file_name(const QDateTime& moment) {
    return QString::fromUtf8(app_config::APP_NAME) + QStringLiteral("_export_") +
           moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

QString full_export_file_name(const QDateTime& moment) {
    return QString::fromUtf8(app_config::APP_NAME) + QStringLiteral("_full_export_") +
           moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

ExportResult export_to_excel(bool full, const ExportScope& scope) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString path =
        dialogs::ask_save_path(nullptr, QStringLiteral("Сохранить файл"),
                               full ? full_export_file_name(now) : export_file_name(now),
                               QStringLiteral("Excel Files (*.xlsx)"));
    // Leaving here keeps an empty path from reaching the export functions.
    if (path.isEmpty())
        return {ExportOutcome::cancelled, {}};
    return full ? export_full_to_path(path, scope) : export_to_path(path, scope);
}

} // namespace excel_service
