#pragma once
// The preview shown before a workbook is imported: how the file's columns
// were understood, every row with what the import will do with it (new,
// update with its changed fields, same, refused with the reason), the
// branches it will create, the choice to update stored clients, and the
// choice to import or not.

#include "core/services/import_service.h"

#include <functional>

class QWidget;

namespace import_preview_window {

// Makes the plan of the file on the register as it is now; the argument is
// whether rows with stored numbers update those clients.
using PlanMaker = std::function<import_service::ImportPlan(bool update_existing)>;

// Builds the dialog (a child of `parent`), runs it modally and returns once
// it is closed. "Импортировать" calls `confirm_callback` with the update
// choice and then closes it; "Отмена" and closing the window import nothing.
void open_import_preview(QWidget* parent, const import_service::SheetData& sheet,
                         const PlanMaker& make_plan,
                         const std::function<void(bool update_existing)>& confirm_callback);

// The counts line of a plan: "Всего: 5 | Новые: 3 | Не будут импортированы: 2"
// (with updates and unchanged rows when updates are chosen).
QString counts_text(const import_service::ImportPlan& plan, bool update_existing);
// How the file's columns are read, one line per column.
QString mapping_text(const sheet_columns::Layout& layout);

} // namespace import_preview_window
