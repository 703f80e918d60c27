#pragma once
// The export command's dialog part: asks where to save the workbook, then
// writes it with excel_service::export_to_path().

#include "core/services/excel_service.h"

#include <QDateTime>
#include <QString>

namespace excel_service {

// Opens a save dialog without a parent window (title "Сохранить файл",
// filter "Excel Files (*.xlsx)", proposed name export_file_name(now)) and
// writes every record to the chosen file, replacing it. The result:
// - ExportOutcome::cancelled: the dialog was closed; nothing written (show nothing);
// - ExportOutcome::empty_register: no records; nothing written ("Нет данных для экспорта");
// - ExportOutcome::written: the workbook is at result.path ("Файл успешно экспортирован").
// Raises UserError (its message is for the user, e.g. a file open in another
// program) and StorageError (the register could not be read).
// `full`: the full workbook (export_full_to_path, proposed name
// full_export_file_name); `scope`: the records to write (all when none).
ExportResult export_to_excel(bool full = false, const ExportScope& scope = std::nullopt);

// "Kestro_export_" + moment as yyyyMMdd_HHmmss + ".xlsx".
QString export_file_name(const QDateTime& moment);
// "Kestro_full_export_" + moment as yyyyMMdd_HHmmss + ".xlsx".
QString full_export_file_name(const QDateTime& moment);

} // namespace excel_service
