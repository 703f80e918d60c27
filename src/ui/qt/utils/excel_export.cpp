#include "ui/qt/utils/excel_export.h"

#include "core/config/app_config.h"
#include "ui/qt/utils/dialogs.h"

namespace excel_service {

QString export_file_name(const QDateTime& moment) {
    return QString::fromUtf8(app_config::APP_NAME) + QStringLiteral("_export_") +
           moment.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

ExportResult export_to_excel() {
    const QString path = dialogs::ask_save_path(nullptr, QStringLiteral("Сохранить файл"),
                                                export_file_name(QDateTime::currentDateTime()),
                                                QStringLiteral("Excel Files (*.xlsx)"));
    if (path.isEmpty())
        return {ExportOutcome::cancelled, {}};
    return export_to_path(path);
}

} // namespace excel_service
