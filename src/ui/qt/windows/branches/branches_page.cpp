/*
 * Lists the branches in a two-column table, fills the info panel's card for one of them, and
 * renames or deletes them from a context menu. The constructor registers the page as owner of the
 * branch table; render_branch_page() later chooses between the empty state and the filled table.
 * Changes go through branch_service, and after a success the page is rendered again rather than
 * edited in place. A row number therefore holds only until the next render, while the menu actions
 * work with branch codes.
 */
#include "ui/qt/windows/branches/branches_page.h"

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/storage/register_cache.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/components/text_table_model.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QAction>
#include <QTableView>

using info_card::DASH;
using info_card::or_dash;
using notification::ToastKind;

namespace {

QString branch_count_text() {
    return QStringLiteral("Всего: %1").arg(register_cache::cities().size());
}

// Used for the empty model and for each reload. The code has to stay in column 0 and the name in
// column 1, where the lookups below read them.
QStringList branch_headers() {
    return {QStringLiteral("Код"), QStringLiteral("Название")};
}

} // namespace

BranchesPage::BranchesPage(QWidget& window, const FormObjects& form, InfoPanel& info_panel,
                           Pages& pages, ActiveTable& active_table)
    : window(window), form(form), info_panel(info_panel), pages(pages), active_table(active_table) {
    // Code and name, centred, from the start (no rows until the page shows).
    model = new TextTableModel(this);
    model->set_alignment(Qt::AlignCenter);
    model->set_rows(branch_headers(), {});
    form.table_branch->setModel(model);
    active_table.set_owner(form.table_branch, *this);
}

void BranchesPage::render_branch_page() {
    pages.update_page_header(QStringLiteral("Филиалы"), branch_count_text());
    const bool none = register_cache::cities().empty();
    // Noted before the empty case returns; otherwise shows_current_register() would go on
    // comparing with an older generation while the empty state is shown.
    listed_generation = register_cache::generation();
    if (none) {
        pages.show_empty_state(QStringLiteral("Начните с первого филиала"),
                               QStringLiteral("Филиалы используются для организации клиентов,\n"
                                              "договоров и сотрудников."));
        return;
    }
    active_table.set_active_table(form.table_branch);
    load_branch_data();
}

void BranchesPage::load_branch_data() {
    const std::vector<branch_service::Branch> branches = branch_service::list_branches();
    // Taken again after the list is read, so a change of generation during that call is included.
    listed_generation = register_cache::generation();
    std::vector<QStringList> rows;
    rows.reserve(branches.size());
    for (const branch_service::Branch& branch : branches)
        rows.push_back({branch.code, branch.texts.name});
    model->set_rows(branch_headers(), std::move(rows));
    table::stretch_table_columns(form.table_branch);
}

bool BranchesPage::shows_current_register() const {
    return listed_generation == register_cache::generation();
}

int BranchesPage::row_count() const {
    return model->rowCount();
}

std::optional<QString> BranchesPage::code_at(int row) const {
    // Rows run from 0 to rowCount() - 1: with 3 rows, both -1 and 3 give no code.
    if (row < 0 || row >= model->rowCount())
        return std::nullopt;
    return model->text(row, 0);
}

std::optional<int> BranchesPage::row_of_code(const QString& code) const {
    return model->row_of(0, code);
}

// Code and name come from the table row, the remaining texts from the service by that code. Card
// fields that a branch has no value for are set to a dash.
void BranchesPage::show_branch_info(int row) {
    if (row < 0 || row >= model->rowCount())
        return;
    const QString code = model->text(row, 0);
    const QString name = model->text(row, 1);
    // A branch the service no longer finds gives a default one instead of an error. The texts are
    // copied out, so they do not depend on the temporary.
    const branch_input::BranchInput texts =
        branch_service::find_branch(code).value_or(branch_service::Branch{}).texts;
    // No search text, only the branch code as filter; just the number of matches is used.
    const auto clients = register_cache::search_and_filter(QString(), code).size();

    InfoCard card;
    card.kind = InfoCard::Kind::branch;
    card.name = or_dash(name);
    card.id = QStringLiteral("Код: ") + code;
    card.number = DASH;
    card.date = or_dash(texts.date);
    card.branch = or_dash(name);
    card.address = or_dash(texts.address);
    card.type = texts.branch_type.isEmpty() ? QStringLiteral("Филиал") : texts.branch_type;
    card.phones = DASH;
    card.email = DASH;
    card.services = QStringLiteral("Клиентов: %1").arg(clients);
    card.amount = DASH;
    card.comment = or_dash(info_card::wrap_long_text(texts.comment));
    info_panel.open_card(card);
}

void BranchesPage::show_branch_card(const QString& code) {
    // show_row() knows only a row number, so with another table active it would open whatever
    // stands in that row there.
    if (active_table.table() != form.table_branch)
        return;
    if (const std::optional<int> row = row_of_code(code))
        info_panel.show_row(*row);
}

std::optional<QString> BranchesPage::get_selected_branch_code() const {
    // The panel's selected row is read as a row of this model, so the result means a branch only
    // while the branch table is the active one.
    const std::optional<int> row = info_panel.selected_row();
    if (!row)
        return std::nullopt;
    return code_at(*row);
}

void BranchesPage::show_branch_menu(const QString& code, const QPoint& global_pos) {
    // Lives on the stack: exec() blocks until the menu closes, so both actions still exist when
    // the choice is compared with them.
    ModernMenu menu(&window);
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
    // Null when the menu closes without a choice, also through its own hide timer; neither action
    // then runs.
    QAction* chosen = menu.exec(global_pos);
    if (chosen == rename)
        rename_branch(code);
    else if (chosen == remove)
        delete_branch(code);
}

void BranchesPage::rename_branch(const QString& code) {
    const std::optional<branch_service::Branch> branch = branch_service::find_branch(code);
    // A branch that is not found opens the dialog with an empty name; rename_branch() in the
    // service then decides on the code.
    const QString current = branch ? branch->texts.name : QString();
    const std::optional<QString> answer =
        dialogs::ask_text(&window, QStringLiteral("Переименование"),
                          QStringLiteral("Введите новое название:"), current);
    // A blank answer is treated like a cancelled dialog. trimmed() serves this test only, and the
    // answer is passed on as typed.
    if (!answer || answer->trimmed().isEmpty())
        return;
    try {
        branch_service::rename_branch(code, *answer);
    } catch (const UserError& error) {
        notification::show_notification(&window, error.message(), ToastKind::warning);
        return;
    } catch (const StorageError& error) {
        notification::show_error(&window, error); // the file stays as it was
        return;
    }
    // The card of the renamed branch shows its new name.
    const bool card_shown = !form.info_panel->isHidden() && get_selected_branch_code() == code;
    // card_shown is worked out before this call, because rendering replaces the rows that the
    // selected row points into. Afterwards the row is looked up anew by code, as the order may
    // have changed.
    render_branch_page();
    if (card_shown)
        show_branch_card(code);
}

void BranchesPage::delete_branch(const QString& code) {
    // Asked before the confirmation, so the user is not questioned about a deletion that would be
    // refused anyway.
    if (!branch_service::can_delete_branch(code)) {
        notification::show_notification(
            &window, QStringLiteral("Нельзя удалить филиал — есть объекты"), ToastKind::warning);
        return;
    }
    if (!dialogs::ask_yes_no(&window, QStringLiteral("Удаление"),
                             QStringLiteral("Удалить филиал %1?").arg(code)))
        return;
    try {
        // The service can still refuse with a UserError after the check above; the page is then
        // left as it was.
        branch_service::delete_branch(code);
    } catch (const UserError& error) {
        notification::show_notification(&window, error.message(), ToastKind::warning);
        return;
    } catch (const StorageError& error) {
        notification::show_error(&window, error); // the file stays as it was
        return;
    }
    // Removing the last branch makes this show the empty state. The selection is cleared
    // afterwards, since its row may now belong to another branch or to none.
    render_branch_page();
    info_panel.clear_selection();
}
