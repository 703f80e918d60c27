#pragma once
// The preview shown before a workbook is imported: every row of the file,
// rows whose contract number is taken painted red, and the choice to import
// them or not.

#include "core/services/excel_service.h"

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace import_preview_window {

// Builds the dialog (a child of `parent`), runs it modally and returns once
// it is closed. "Импортировать" calls `confirm_callback` and then closes
// it; "Отмена" and closing the window import nothing.
void open_import_preview(QWidget* parent, const std::vector<excel_service::ImportRow>& data,
                         const std::function<void()>& confirm_callback,
                         const QSet<QString>& existing_numbers);

} // namespace import_preview_window
