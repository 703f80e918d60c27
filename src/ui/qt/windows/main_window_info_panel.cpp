// The information panel beside the page area: the card of the selected row,
// its edit and actions buttons, deleting a client, and the live preview of
// the client form.

#include "core/constants/currencies.h"
#include "core/errors.h"
#include "core/services/client_rows.h"
#include "core/services/file_service.h"
#include "core/utils/numbers.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/form_rows.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString DASH = QStringLiteral("—");
const QString GREY = QStringLiteral("#9ca3af");

// "—" stands for an empty value (blank text included).
QString or_dash(const QString& text) {
    // The trim only decides whether the text is blank; other text comes back with its own spaces.
    return text.trimmed().isEmpty() ? DASH : text;
}

// Whether a stored value counts as given: not null, false, zero, empty or
// blank text, an empty list or map. (A JSON string is never empty() to
// nlohmann: its text is what counts.)
bool given(const Json& value) {
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    // A stored 0 counts as not given, so a record with "amount": 0 shows the fallback instead of
    // "0".
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return value.get_ref<const std::string&>().find_first_not_of(" \t\n\r\f\v") !=
               std::string::npos;
    if (value.is_array() || value.is_object())
        return !value.empty();
    return true;
}

// The member's text when it is given, else `fallback`.
QString given_or(const Json& record, const char* key, const QString& fallback) {
    // A missing key and a value that is not given end the same way, in `fallback`. The fallback
    // itself is not checked for blankness, so callers that pass a table cell wrap the result in
    // or_dash().
    const auto found = record.find(key);
    return found != record.end() && given(*found) ? numbers::to_text(*found) : fallback;
}

// Unlike given_or(), this falls back only when the entry is not an object or lacks the key. A key
// that is present wins even if its value is empty or zero.
QString entry_text(const Json& entry, const char* key, const QString& fallback = {}) {
    if (!entry.is_object() || !entry.contains(key))
        return fallback;
    return numbers::to_text(entry[key]);
}

// The lines of a non-empty list member, or no value.
std::optional<QStringList> lines_of(const Json& record, const char* key,
                                    QString (*line)(const Json& entry)) {
    // No value covers a missing key, a member that is not a list and an empty list, so the caller
    // can choose its own replacement, such as the table cell for phones or a dash.
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array() || found->empty())
        return std::nullopt;
    QStringList lines;
    for (const Json& entry : *found)
        lines << line(entry);
    return lines;
}

QString phone_line(const Json& entry) {
    // An entry may be an object with code and number or a bare value. The outer trim drops the
    // joining space when one part is missing: a number 123 without a code gives "123", not " 123".
    if (!entry.is_object())
        return numbers::to_text(entry).trimmed();
    return (entry_text(entry, "code") + u' ' + entry_text(entry, "number")).trimmed();
}

QString email_line(const Json& entry) {
    // A bare value is shown without a label; an object without a "type" key gets the default
    // label.
    if (!entry.is_object())
        return numbers::to_text(entry);
    return entry_text(entry, "type", QStringLiteral("Основная")) + QStringLiteral(": ") +
           entry_text(entry, "email");
}

QString service_line(const Json& entry) {
    // The price goes in as stored, without a currency symbol; the live preview adds one to its own
    // service lines.
    return QStringLiteral("• ") + entry_text(entry, "name") + QStringLiteral(" — ") +
           entry_text(entry, "price");
}

QString symbol_of(const QString& code) {
    // The temporary UTF-8 buffer lives until the end of the full expression, so the pointer passed
    // to symbol_for() stays valid through the conversion back. Splitting this line up would need a
    // named QByteArray.
    return QString::fromUtf8(currencies::symbol_for(code.toUtf8().constData()));
}

// Fills the client card from the selected row of the clients table and the
// stored record with the row's number.
void show_client_card(MainWindow& w, int row) {
    QTableWidget* table = w.table_clients;
    // A table position without an item gives no value, which is kept apart from an item whose text
    // is empty.
    const auto cell = [&](int column) -> std::optional<QString> {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? std::optional<QString>(item->text()) : std::nullopt;
    };
    using namespace register_cache;
    // Without a name cell there is no usable row: the function leaves before touching a label, and
    // the panel stays as it was.
    const std::optional<QString> name_cell = cell(NAME_COLUMN);
    if (!name_cell)
        return;
    const QString number_cell = cell(NUMBER_COLUMN).value_or(QString());

    // Starts as an empty object, so when the number is not found or the cache cannot be read,
    // every lookup below misses and the row's cells fill the card.
    Json record = Json::object();
    try {
        if (const std::optional<int> position = find(number_cell)) {
            const Json& stored = clients().at(static_cast<size_t>(*position));
            if (stored.is_object())
                record = stored;
        }
    } catch (const StorageError& error) {
        notification::show_error(&w, error); // the card still shows the row's cells
    }

    // The name follows its own rule: a name member in the record wins even when it is blank and
    // then shows as a dash, while the cell is used only if the member is absent.
    const auto name = record.find("name");
    w.label_value_name->setText(
        or_dash(name != record.end() ? numbers::to_text(*name) : *name_cell));
    // The tax or identity code has no cell to fall back on here, so the dash is the fallback
    // itself.
    w.label_value_id->setText(given_or(record, "id_code", DASH));
    w.label_value_number->setText(or_dash(given_or(record, "number", number_cell)));
    w.label_value_date->setText(
        or_dash(given_or(record, "date", cell(DATE_COLUMN).value_or(QString()))));
    w.label_value_branch->setText(
        or_dash(given_or(record, "city_name", cell(BRANCH_COLUMN).value_or(QString()))));
    w.label_value_address->setText(
        or_dash(given_or(record, "address", cell(ADDRESS_COLUMN).value_or(QString()))));
    w.label_value_type->setText(given_or(record, "object_type", DASH));
    // The stored list, one phone per line, takes precedence; the cell is used only when lines_of()
    // has nothing to give.
    const auto phones = lines_of(record, "phones", phone_line);
    w.label_value_phones->setText(phones ? phones->join(u'\n')
                                         : or_dash(cell(PHONE_COLUMN).value_or(QString())));
    const auto emails = lines_of(record, "emails", email_line);
    w.label_value_email->setText(emails ? emails->join(u'\n') : DASH);
    const auto services = lines_of(record, "services", service_line);
    w.label_value_services->setText(services ? services->join(u'\n') : DASH);
    // Services in several currencies show their sum per currency, never the
    // stored amount that adds them up.
    const std::optional<QString> by_currency =
        client_rows::record_amount_by_currency(record, client_rows::Rounding::cents);
    // Three sources in order: the sums per currency, the stored amount, the row's cell. A dash is
    // left when the last of them is blank.
    w.label_value_amount->setText(
        by_currency ? *by_currency
                    : or_dash(given_or(record, "amount", cell(AMOUNT_COLUMN).value_or(QString()))));
    w.label_value_comment->setText(
        or_dash(MainWindow::wrap_long_text(given_or(record, "comment", QString()))));
    w.info_panel->show();
}

} // namespace

// ---------------------------------------------------------------- selection

void MainWindow::on_row_selected(QTableWidgetItem* item) {
    if (!item)
        return;
    const int row = item->row();
    // Selecting a row puts the panel back into view mode, undoing what open_edit_from_info() set:
    // the mode, the button's "clear" look and the hidden actions button.
    info_mode = QStringLiteral("view");
    set_edit_button_clears(false);
    btn_more->show();

    // Both tests are needed: the same row with the panel hidden must open the card again.
    // isHidden() reports the panel's own hidden flag, so a parent that is not on screen does not
    // count as a closed card.
    if (!info_panel->isHidden() && selected_info_row == row) {
        clear_selection(); // a second click on the selected row closes the card
        QTimer::singleShot(0, this, [this] { refresh_hover_under_mouse(); });
        return;
    }

    // Set before the card is filled, because get_selected_client_number() and the second-click
    // test above rely on it.
    selected_info_row = row;
    if (table) {
        // The member `table` and the namespace `table` share a name. Before `::` the compiler
        // looks up only namespaces and types, so this is the namespace's function taking the
        // member pointer.
        table::set_selected_info_row(table, row);
        if (TableHoverFilter* filter = table::hover_filter(table)) {
            // The remembered row is dropped first, then the hover is drawn anew for the clicked
            // row.
            filter->forget_row();
            filter->show_hover_for_row(row);
        }
    }
    if (mode == QLatin1String("branches"))
        show_branch_info(row);
    else
        show_client_card(*this, row);
    // A zero timer runs once control is back in the event loop, after the current click has been
    // handled. With `this` as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        update_scroll_button_position();
        refresh_hover_under_mouse();
    });
}

void MainWindow::clear_selection() {
    if (table)
        table->clearSelection();
    info_panel->hide();
    settings_panel->hide();
    QTimer::singleShot(0, this, [this] { update_scroll_button_position(); });
    // After the reset get_selected_client_number() gives no value, and a click on the same row
    // opens the card again instead of closing it.
    selected_info_row.reset();
    if (table) {
        table::set_selected_info_row(table, std::nullopt);
        if (TableHoverFilter* filter = table::hover_filter(table))
            filter->forget_row();
    }
}

std::optional<QString> MainWindow::get_selected_client_number() const {
    // Only the row's index is stored, so the number is read from whatever the table holds at that
    // index now. No selection, no table and no item all give no value.
    if (!selected_info_row || !table)
        return std::nullopt;
    const QTableWidgetItem* item = table->item(*selected_info_row, 0);
    return item ? std::optional<QString>(item->text()) : std::nullopt;
}

// Changes only the button's look. What a click does is decided in open_edit_from_info() from the
// open form and info_mode, so the two must be switched together.
void MainWindow::set_edit_button_clears(bool clears) {
    const QString icon = clears ? QStringLiteral("clear.svg") : QStringLiteral("edit.svg");
    btn_edit->setText(clears ? QStringLiteral("  Очистить") : QStringLiteral("  Редактировать"));
    btn_edit->setIcon(resources::get_icon(icon, GREY));
    // Records the icon's name beside the button, so the entry matches the icon just set.
    settings_button_icons.insert(btn_edit, icon);
}

// ---------------------------------------------------------------- buttons

void MainWindow::open_edit_from_info() {
    if (client_form_open() || info_mode == QLatin1String("add_branch")) {
        clear_client_form(); // while a form is open the button clears it
        return;
    }
    const std::optional<QString> number = get_selected_client_number();
    if (!number)
        return;
    Json record;
    try {
        // The position is looked up afresh and used at once; it is an index into the client list
        // and would go stale if the list changed.
        const std::optional<int> position = register_cache::find(*number);
        if (!position) {
            notification::show_notification(this, QStringLiteral("Клиент не найден"),
                                            QStringLiteral("error"));
            return;
        }
        record = register_cache::clients().at(static_cast<size_t>(*position));
    } catch (const StorageError& error) {
        // Every early return comes before the state changes below, so a failed read leaves the
        // card in view mode with its edit button.
        notification::show_error(this, error);
        return;
    }
    // The number and the record copy are kept together: one says which client is being edited, the
    // other what it looked like when editing began.
    editing_client_number = *number;
    editing_client_record = record; // a save checks that nobody changed it since
    info_mode = QStringLiteral("edit");
    btn_more->hide();
    set_edit_button_clears(true);
    // The form is opened first and filled from the record afterwards.
    open_client_form(QStringLiteral("edit"));
    load_client_to_form(record);
    search_input->clearFocus();
}

void MainWindow::open_info_menu() {
    // exec() expects screen coordinates, so the button's bottom left corner is mapped to make the
    // menu drop down beneath it.
    const QPoint below = btn_more->mapToGlobal(btn_more->rect().bottomLeft());
    if (mode == QLatin1String("branches")) {
        if (const std::optional<QString> code = get_selected_branch_code())
            show_branch_menu(*code, below);
        return;
    }
    // Taken as a copy before the menu opens, so the chosen action applies to this client even if
    // the selection changes meanwhile.
    const std::optional<QString> number = get_selected_client_number();
    if (!number)
        return;
    ModernMenu menu(this);
    menu.setMinimumWidth(150);
    QAction* documents = menu.addAction(resources::get_icon(QStringLiteral("folder.svg")),
                                        QStringLiteral("Документы"));
    QAction* remove = menu.addAction(resources::get_icon(QStringLiteral("delete.svg")),
                                     QStringLiteral("Удалить"));
    // exec() waits until the menu closes and returns the chosen action, or null when it is
    // dismissed; null matches neither branch below, so nothing happens.
    QAction* chosen = menu.exec(below);
    search_input->clearFocus();
    setFocus();
    if (chosen == documents) {
        try {
            file_service::open_docs_folder(*number);
        } catch (const std::exception& error) {
            notification::show_error(this, error);
        }
    } else if (chosen == remove) {
        delete_client(*number);
    }
}

void MainWindow::delete_client(const QString& number) {
    // The question names the client, so the user sees whom it is about.
    QString name;
    try {
        if (const std::optional<int> position = register_cache::find(number))
            name = json_text::member_text(register_cache::clients().at(size_t(*position)), "name")
                       .trimmed();
    } catch (const StorageError&) {
        // The question still names the number; deleting reports the error.
    }
    // Gives "12 — Name" when the name was found and just "12" when it is empty or could not be
    // read.
    const QString whom = name.isEmpty() ? number : number + QStringLiteral(" — ") + name;
    const auto answer =
        QMessageBox::question(this, QStringLiteral("Удаление"),
                              QStringLiteral("Удалить объект ") + whom + QStringLiteral("?"),
                              QMessageBox::Yes | QMessageBox::No);
    // Anything but Yes, closing the box included, leaves the client in place.
    if (answer != QMessageBox::Yes)
        return;
    try {
        register_cache::delete_clients(number);
    } catch (const StorageError& error) {
        notification::show_error(this, error); // the file and the card stay as they were
        return;
    }
    // Runs only after the deletion succeeded. The table is refreshed first, then the selection is
    // dropped, since its row index no longer stands for the deleted client.
    refresh_data();
    clear_selection();
    page_subtitle->setText(
        QStringLiteral("Всего: %1").arg(static_cast<qsizetype>(register_cache::all().size())));
}

// ---------------------------------------------------------------- live preview

void MainWindow::update_live_preview() {
    if (!client_form_open())
        return; // the branch form previews itself; a card is not overwritten

    label_value_name->setText(or_dash(input_name->text().trimmed()));
    label_value_id->setText(or_dash(input_id->text().trimmed()));
    label_value_number->setText(or_dash(get_contract_number_from_form()));
    label_value_date->setText(form_date_text());
    label_value_branch->setText(or_dash(input_branch->currentText()));
    label_value_address->setText(or_dash(input_address->text().trimmed()));
    label_value_type->setText(or_dash(input_type->text().trimmed()));

    QStringList phones;
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(phones_container_layout)) {
        const QString number = row.number->text().trimmed();
        // The number decides whether a row counts: type and code alone add no line, so an
        // untouched row stays out of the card.
        if (!number.isEmpty())
            phones << QStringLiteral("• ") + row.type->currentText() + QStringLiteral(" — ") +
                          row.code->currentText() + u' ' + number;
    }
    label_value_phones->setText(phones.isEmpty() ? DASH : phones.join(u'\n'));

    QStringList emails;
    // Shared by the fixed email field and the added rows. It appends to `emails` by reference,
    // skips an empty address and leaves the label empty when there is no type box.
    const auto email = [&emails](const QComboBox* type, const QLineEdit* field) {
        const QString address = field->text().trimmed();
        if (!address.isEmpty())
            emails << QStringLiteral("• ") + (type ? type->currentText() : QString()) +
                          QStringLiteral(" — ") + address;
    };
    // The fixed field goes first, so it heads the list, followed by the added rows in the order
    // email_rows() gives them.
    email(input_email_type, input_email);
    for (const form_rows::EmailRow& row : form_rows::email_rows(emails_container_layout))
        email(row.type, row.address);
    label_value_email->setText(emails.isEmpty() ? DASH : emails.join(u'\n'));

    QStringList services;
    for (const form_rows::ServiceRow& row : form_rows::service_rows(services_container_layout)) {
        const QString name = row.name->currentText().trimmed();
        const QString price = row.price->text().trimmed();
        const QString symbol = symbol_of(row.currency ? row.currency->currentText() : QString());
        // Name and price each may be missing. With symbol "$", a name "Repair" and price "500"
        // give "• Repair — $ 500", the price alone "• — $ 500", the name alone "• Repair"; a row
        // with neither adds nothing.
        if (!name.isEmpty() && !price.isEmpty())
            services << QStringLiteral("• ") + name + QStringLiteral(" — ") + symbol + u' ' + price;
        else if (!price.isEmpty())
            services << QStringLiteral("• — ") + symbol + u' ' + price;
        else if (!name.isEmpty())
            services << QStringLiteral("• ") + name;
    }
    label_value_services->setText(services.isEmpty() ? DASH : services.join(u'\n'));

    const QString total = input_total->text();
    // The amount is what follows the last dash of the total field: in "A — 500" the dash is at
    // index 2, so mid(3) trimmed gives "500". Without a dash lastIndexOf() returns -1 and the card
    // shows "—". Changing the separator in that field would empty this label.
    const qsizetype dash = total.lastIndexOf(DASH);
    label_value_amount->setText(or_dash(dash < 0 ? QString() : total.mid(dash + 1).trimmed()));

    label_value_comment->setText(or_dash(wrap_long_text(input_comment->toPlainText().trimmed())));
}

void MainWindow::update_live_name() {
    // In view mode the card shows a stored record, which text in the name field must not replace.
    // Other modes pass, including "add_branch", which update_live_preview() does not cover by
    // itself.
    if (info_mode == QLatin1String("view"))
        return;
    label_value_name->setText(or_dash(input_name->text().trimmed()));
}

QString MainWindow::wrap_long_text(const QString& text, int limit) {
    // A limit of zero or less means no wrapping; it also keeps the loop below from running forever
    // on a step of 0.
    if (limit <= 0)
        return text;
    // Only words longer than the limit are broken. Splitting at single spaces keeps empty parts,
    // so the final join restores runs of spaces exactly.
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        // Counting in code points rather than UTF-16 units keeps a character outside the basic
        // plane, such as an emoji, from being cut in half.
        const auto points = word.toUcs4();
        if (points.size() <= limit)
            continue;
        const auto* first = reinterpret_cast<const char32_t*>(points.constData());
        QStringList pieces;
        // With a limit of 10, a word of 25 code points gives pieces of 10, 10 and 5; std::min
        // keeps the last one inside the array.
        for (qsizetype from = 0; from < points.size(); from += limit)
            pieces << QString::fromUcs4(first + from,
                                        std::min<qsizetype>(limit, points.size() - from));
        word = pieces.join(u'\n');
    }
    return words.join(u' ');
}
