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
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

const QString DASH = QStringLiteral("—");
const QString WARNING_KIND = QStringLiteral("warning");

// "—" stands for an empty value (blank text included).
QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? DASH : text;
}

// Only ASCII 0-9 pass; digits of other scripts, which QChar::isDigit() would accept, do not. An
// empty text gives true, so callers must test the length first, as validate_branch_code_live()
// does.
bool all_digits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void set_verdict(QLabel* label, const QString& text, theme::Accent accent) {
    label->setText(text);
    label->setStyleSheet(theme::check_label_style(accent));
}

QString branch_count_text() {
    return QStringLiteral("Всего: %1").arg(register_cache::cities().size());
}

// The stored record of a branch; an empty one when there is none.
Json branch_record(const QString& code) {
    // The map is keyed by the code as std::string, hence the conversion. The record is returned by
    // value, so a caller can hold or change it without touching the cache.
    const Json& cities = register_cache::cities();
    const auto it = cities.find(json_text::to_std(code));
    return it != cities.end() ? *it : Json::object();
}

} // namespace

// Enters the branches section. show_add() later reads mode to choose a form, so with "branches" it
// opens the branch form rather than the client form.
void MainWindow::show_branch() {
    clear_selection();
    mode = QStringLiteral("branches");
    update_top_bar();
    render_branch_page();
}

// Redraws the page from the register cache. Saving, renaming and deleting a branch all end here,
// so the header count and the table are renewed after each change.
void MainWindow::render_branch_page() {
    update_page_header(QStringLiteral("Филиалы"), branch_count_text());
    if (register_cache::cities().empty()) {
        show_empty_state(QStringLiteral("Начните с первого филиала"),
                         QStringLiteral("Филиалы используются для организации клиентов,\n"
                                        "договоров и сотрудников."));
        // With no branches the table is neither activated nor refilled; deleting the last branch
        // also ends on this path.
        return;
    }
    set_active_table(table_branch);
    load_branch_data();
}

// Fills the table from the given list, or from the whole cache when none is passed. The list is an
// object that maps codes to records; another JSON type leaves the headers and no rows.
void MainWindow::load_branch_data(const std::optional<Json>& branches) {
    const Json list = branches ? *branches : register_cache::cities();
    const bool sorting = table_branch->isSortingEnabled();
    // While sorting is on, QTableWidget may move a row as soon as its item is set, and the name
    // could then land beside another code. Sorting is off during the fill and gets its former
    // state back afterwards.
    table_branch->setSortingEnabled(false);
    // clear() drops the header texts along with the items, so the headers are set again below. The
    // row and column counts must come before setItem(), which has no effect outside them.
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

// Fills the info panel for one table row. Code and name come from the visible cells, so the row
// number stays right after the user sorts; the remaining values come from the record stored under
// that code.
void MainWindow::show_branch_info(int row) {
    const QTableWidgetItem* code_item = table_branch->item(row, 0);
    const QTableWidgetItem* name_item = table_branch->item(row, 1);
    // A row outside the table, or one without items, gives null here, and the panel keeps what it
    // showed.
    if (!code_item || !name_item)
        return;
    const QString code = code_item->text();
    const QString name = name_item->text();
    const Json record = branch_record(code);
    // An empty search text with the code as the filter narrows the register to this branch; only
    // the size of the result is used.
    const auto clients = register_cache::search_and_filter(QString(), code).size();
    const QString type = json_text::member_text(record, "branch_type");
    const QString comment = json_text::member_text(record, "comment");

    label_value_name->setText(or_dash(name));
    label_value_id->setText(QStringLiteral("Код: ") + code);
    label_value_number->setText(DASH);
    label_value_date->setText(or_dash(json_text::member_text(record, "date")));
    label_value_branch->setText(or_dash(name));
    label_value_address->setText(or_dash(json_text::member_text(record, "address")));
    label_value_type->setText(type.isEmpty() ? QStringLiteral("Филиал") : type);
    label_value_phones->setText(DASH);
    label_value_email->setText(DASH);
    label_value_services->setText(QStringLiteral("Клиентов: %1").arg(clients));
    label_value_amount->setText(DASH);
    label_value_comment->setText(or_dash(wrap_long_text(comment)));
    info_panel->show();
}

std::optional<QString> MainWindow::get_selected_branch_code() const {
    if (!selected_info_row)
        return std::nullopt;
    const QTableWidgetItem* item = table_branch->item(*selected_info_row, 0);
    if (!item)
        return std::nullopt;
    return item->text();
}

// ---------------------------------------------------------------- branch form

void MainWindow::open_branch_form() {
    // Set before any field is touched: clearing and filling the fields fires the slots of
    // connect_branch_form(), and those work only while info_mode is "add_branch".
    info_mode = QStringLiteral("add_branch");
    btn_more->hide();
    set_edit_button_clears(true);

    clear_selection();
    stackedWidget_pages->setCurrentWidget(page_add);
    clear_client_form();

    for (QWidget* field :
         std::initializer_list<QWidget*>{input_number, check_auto_number, input_date, input_name,
                                         input_address, input_type, input_comment})
        field->show();
    // The page is shared with the client form, so the inputs a branch has no use for are hidden
    // here and shown again by open_client_form(). A group is hidden through its container when
    // there is one, otherwise through the bare widget.
    for (QWidget* hidden : {static_cast<QWidget*>(input_branch), static_cast<QWidget*>(input_id),
                            phones_container ? phones_container : phones_widget,
                            emails_container ? emails_container : emails_widget,
                            services_container ? services_container : services_widget,
                            static_cast<QWidget*>(input_total)})
        hidden->hide();

    update_page_header(QStringLiteral("Добавление филиала"),
                       QStringLiteral("Создание нового филиала"));
    input_name->setPlaceholderText(QStringLiteral("Название филиала"));
    input_address->setPlaceholderText(QStringLiteral("Адрес филиала"));
    input_type->setPlaceholderText(QStringLiteral("Тип филиала"));
    input_comment->setPlaceholderText(QStringLiteral("Комментарий"));

    {
        // Whether setChecked() would fire stateChanged depends on the state the previous form left
        // behind. The box is silenced and the toggle is called once below, so the result is the
        // same either way.
        const QSignalBlocker blocker(check_auto_number);
        input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        check_auto_number->setText(QString());
        check_auto_number->setEnabled(true);
        check_auto_number->setChecked(true);
        check_auto_number->setFixedHeight(input_number->height());
        input_number->setReadOnly(true);
    }
    toggle_branch_auto_code();

    label_number_validation->setText(QStringLiteral(" "));
    label_number_validation->show();
    info_panel->show();
    update_branch_live_preview();
    // Runs once control is back in the event loop, not in the middle of showing and hiding fields.
    QTimer::singleShot(0, this, [this] { update_scroll_button_position(); });
    search_input->clearFocus();
}

// Switches between an automatic and a typed code. Turning the box on replaces the typed text with
// a fresh code and locks the field; turning it off keeps the present code as a starting point for
// typing.
void MainWindow::toggle_branch_auto_code() {
    if (info_mode != QLatin1String("add_branch"))
        return;
    // The code's colour comes from the look: muted while it is automatic.
    const ThemePalette& palette = theme::current_palette();
    if (check_auto_number->isChecked()) {
        input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        input_number->setReadOnly(true);
        // Must follow setText() above: a changed code fires textChanged, and
        // validate_branch_code_live() then writes a verdict, which this blank replaces.
        label_number_validation->setText(QStringLiteral(" "));
        label_number_validation->show();
        input_number->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }")
                                        .arg(QString::fromUtf8(palette.text_secondary)));
    } else {
        input_number->setReadOnly(false);
        input_number->setStyleSheet(
            QStringLiteral("QLineEdit { color: %1; }").arg(QString::fromUtf8(palette.text)));
    }
    update_branch_live_preview();
}

// Returns whether the typed code may be saved and shows the reason when not. The rules run in
// order and the first failure wins: "7" and "a" are both too short, "12a" has a letter, "01234" is
// too long, and "12" passes unless a branch already has it. Outside the branch form it returns
// true and leaves the label alone.
bool MainWindow::validate_branch_code_live() {
    if (info_mode != QLatin1String("add_branch"))
        return true;
    const QString code = input_number->text().trimmed();
    label_number_validation->show();
    const theme::Accent orange = theme::Accent::format;
    if (code.size() < 2) {
        set_verdict(label_number_validation, QStringLiteral("\u26A0 Минимум 2 цифры"), orange);
        return false;
    }
    if (!all_digits(code)) {
        set_verdict(label_number_validation, QStringLiteral("\u26A0 Только цифры"), orange);
        return false;
    }
    if (code.size() > 4) {
        set_verdict(label_number_validation, QStringLiteral("\u26A0 Максимум 4 цифры"), orange);
        return false;
    }
    // Codes are compared as text, so "07" and "007" count as two different codes.
    if (register_cache::cities().contains(json_text::to_std(code))) {
        set_verdict(label_number_validation, QStringLiteral("✖ Код уже существует"),
                    theme::Accent::taken);
        return false;
    }
    set_verdict(label_number_validation, QStringLiteral("✔ Код свободен"), theme::Accent::free);
    return true;
}

// Mirrors the form in the labels that show_branch_info() uses, but reads the fields instead of a
// stored record. The client count is a fixed 0, as a branch that is not saved yet has no clients.
void MainWindow::update_branch_live_preview() {
    if (info_mode != QLatin1String("add_branch"))
        return;
    const QString name = input_name->text().trimmed();
    const QString code = input_number->text().trimmed();
    const QString type = input_type->text().trimmed();
    const QString comment = input_comment->toPlainText().trimmed();
    label_value_name->setText(or_dash(name));
    label_value_id->setText(QStringLiteral("Код: ") + or_dash(code));
    label_value_number->setText(DASH);
    label_value_date->setText(input_date->date().toString(QStringLiteral("dd.MM.yyyy")));
    label_value_branch->setText(or_dash(name));
    label_value_address->setText(or_dash(input_address->text().trimmed()));
    label_value_type->setText(type.isEmpty() ? QStringLiteral("Филиал") : type);
    label_value_phones->setText(DASH);
    label_value_email->setText(DASH);
    label_value_services->setText(QStringLiteral("Клиентов: 0"));
    label_value_amount->setText(DASH);
    label_value_comment->setText(comment.isEmpty() ? DASH : wrap_long_text(comment));
}

// Checks the input, stores the record and only then leaves the form. Each early return comes
// before info_mode changes, so after a refusal the fields keep what was typed.
void MainWindow::save_branch() {
    const QString code = input_number->text().trimmed();
    const QString name = input_name->text().trimmed();
    // An automatic code is drawn again when saving (another program may
    // have taken it meanwhile); a typed one must pass the check.
    const bool automatic = check_auto_number->isChecked();
    if (!automatic && !validate_branch_code_live()) {
        notification::show_notification(this, QStringLiteral("Проверьте код филиала"),
                                        WARNING_KIND);
        return;
    }
    if (name.isEmpty()) {
        notification::show_notification(this, QStringLiteral("Введите название филиала"),
                                        WARNING_KIND);
        return;
    }
    Json record = Json::object();
    record["name"] = json_text::from_qstring(name);
    record["date"] =
        json_text::from_qstring(input_date->date().toString(QStringLiteral("dd.MM.yyyy")));
    record["address"] = json_text::from_qstring(input_address->text().trimmed());
    record["branch_type"] = json_text::from_qstring(input_type->text().trimmed());
    record["comment"] = json_text::from_qstring(input_comment->toPlainText().trimmed());
    QString stored;
    try {
        // Returns the code the branch was stored under. If 12 was on screen and 13 came back, the
        // message below names both.
        stored = branch_service::add_branch(code, record, automatic);
    } catch (const UserError& error) {
        notification::show_notification(this, error.message(), WARNING_KIND);
        return;
    } catch (const StorageError& error) {
        notification::show_error(this, error);
        return;
    }

    notification::show_notification(
        this,
        stored == code
            ? QStringLiteral("Филиал добавлен")
            : QStringLiteral("Филиал добавлен с кодом %1 (код %2 уже занят)").arg(stored, code),
        QStringLiteral("success"));
    // Leaves the form before the fields are cleared, so the slots of connect_branch_form() return
    // at once instead of previewing a half-empty form.
    info_mode = QStringLiteral("view");
    mode = QStringLiteral("branches");
    clear_client_form();
    clear_selection();
    set_edit_button_clears(false);
    btn_more->show();
    render_branch_page();
}

// The branch form's own reactions to the fields it shares with the client
// form; each does nothing while the client form is open.
void MainWindow::connect_branch_form() {
    const auto preview = [this] {
        update_branch_live_preview();
    };
    // The code is the one field that also gets a verdict while it is typed; the others only
    // refresh the preview.
    connect(input_number, &QLineEdit::textChanged, this, [this] {
        update_branch_live_preview();
        validate_branch_code_live();
    });
    connect(check_auto_number, &QCheckBox::stateChanged, this,
            [this] { toggle_branch_auto_code(); });
    connect(input_date, &QDateEdit::dateChanged, this, preview);
    for (QLineEdit* field : {input_name, input_address, input_type})
        connect(field, &QLineEdit::textChanged, this, preview);
    connect(input_comment, &QTextEdit::textChanged, this, preview);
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
    // exec() blocks until the menu closes and returns null when it is dismissed, so neither action
    // runs. The actions belong to the local menu, which is still alive during the comparison.
    QAction* chosen = menu.exec(global_pos);
    if (chosen == rename)
        rename_branch(code);
    else if (chosen == remove)
        delete_branch(code);
}

// Offers the present name for editing and sends the service only the changed member. A cancelled
// dialog and a blank answer both end without a change.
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
        notification::show_notification(this, error.message(), WARNING_KIND);
        return;
    } catch (const StorageError& error) {
        notification::show_error(this, error); // the file stays as it was
        return;
    }
    render_branch_page();
}

// can_delete_branch() is asked first, so the user is not made to confirm a deletion that is
// already ruled out. The service can still refuse after the answer, which arrives as a UserError.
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
        notification::show_notification(this, error.message(), WARNING_KIND);
        return;
    } catch (const StorageError& error) {
        notification::show_error(this, error); // the file stays as it was
        return;
    }
    render_branch_page();
    clear_selection();
}
