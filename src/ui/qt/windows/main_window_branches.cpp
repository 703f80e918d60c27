// The branches page: the table of branches, the branch card, the branch
// form on the client form's page, and renaming and deleting branches.

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/storage/register_cache.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>

namespace {

QString branch_count_text() {
    return QStringLiteral("Всего: %1").arg(register_cache::cities().size());
}

// The stored record of a branch; an empty one when there is none.
Json branch_record(const QString& code) {
    const Json& cities = register_cache::cities();
    const auto it = cities.find(json_text::to_std(code));
    return it != cities.end() ? *it : Json::object();
}

} // namespace

void MainWindow::show_branch() {
    clear_selection();
    mode = QStringLiteral("branches");
    update_top_bar();
    render_branch_page();
}

void MainWindow::render_branch_page() {
    update_page_header(QStringLiteral("Филиалы"), branch_count_text());
    if (register_cache::cities().empty()) {
        show_empty_state(QStringLiteral("Начните с первого филиала"),
                         QStringLiteral("Филиалы используются для организации клиентов,\n"
                                        "договоров и сотрудников."));
        return;
    }
    set_active_table(table_branch);
    load_branch_data();
}

void MainWindow::load_branch_data(const std::optional<Json>& branches) {
    const Json list = branches ? *branches : register_cache::cities();
    const bool sorting = table_branch->isSortingEnabled();
    table_branch->setSortingEnabled(false);
    table_branch->clear();
    table_branch->setRowCount(list.is_object() ? static_cast<int>(list.size()) : 0);
    table_branch->setColumnCount(2);
    table_branch->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Название")});
    if (list.is_object()) {
        int row = 0;
        for (const auto& [code, record] : list.items()) {
            table_branch->setItem(row, 0, table::create_item(json_text::from_std(code)));
            table_branch->setItem(row, 1,
                                  table::create_item(json_text::member_text(record, "name")));
            ++row;
        }
    }
    table_branch->setSortingEnabled(sorting);
    stretch_table_columns(table_branch);
}

std::optional<QString> MainWindow::get_selected_branch_code() const {
    if (!selected_info_row)
        return std::nullopt;
    const QTableWidgetItem* item = table_branch->item(*selected_info_row, 0);
    if (!item)
        return std::nullopt;
    return item->text();
}

void MainWindow::show_branch_menu(const QString& code, const QPoint& global_pos) {
    ModernMenu menu(this);
    const bool dark = theme::is_dark(settings::get_theme());
    menu.setStyleSheet(
        QStringLiteral("QMenu::item { color: %1; }"
                       " QMenu::item:selected { background: %2; }")
            .arg(dark ? QStringLiteral("#f2f2f2") : QStringLiteral("#1f2937"),
                 dark ? QStringLiteral("rgba(59,130,246,90)") : QStringLiteral("#9a9c9e")));
    QAction* rename = menu.addAction(resources::get_icon(QStringLiteral("edit.svg")),
                                     QStringLiteral("Переименовать"));
    QAction* remove = menu.addAction(resources::get_icon(QStringLiteral("delete.svg")),
                                     QStringLiteral("Удалить"));
    QAction* chosen = menu.exec(global_pos);
    if (chosen == rename)
        rename_branch(code);
    else if (chosen == remove)
        delete_branch(code);
}

void MainWindow::rename_branch(const QString& code) {
    const QString current = json_text::member_text(branch_record(code), "name");
    const std::optional<QString> answer = dialogs::ask_text(
        this, QStringLiteral("Переименование"), QStringLiteral("Введите новое название:"), current);
    if (!answer || answer->trimmed().isEmpty())
        return;
    Json change = Json::object();
    change["name"] = json_text::from_qstring(answer->trimmed());
    try {
        branch_service::update_branch(code, change);
    } catch (const UserError& error) {
        notification::show_notification(this, error.message(), QStringLiteral("warning"));
        return;
    }
    render_branch_page();
}

void MainWindow::delete_branch(const QString& code) {
    if (!branch_service::can_delete_branch(code)) {
        notification::show_notification(this,
                                        QStringLiteral("Нельзя удалить филиал — есть объекты"),
                                        QStringLiteral("warning"));
        return;
    }
    if (!dialogs::ask_yes_no(this, QStringLiteral("Удаление"),
                             QStringLiteral("Удалить филиал %1?").arg(code)))
        return;
    try {
        branch_service::delete_branch(code);
    } catch (const UserError& error) {
        notification::show_notification(this, error.message(), QStringLiteral("warning"));
        return;
    }
    render_branch_page();
    clear_selection();
}
