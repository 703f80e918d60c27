// The client form: opening it to add or edit, loading a record into it, the
// contract number (automatic or typed) with its live check, the e-mail
// checks, and saving with its validation.

#include "core/errors.h"
#include "core/services/client_service.h"
#include "core/utils/numbers.h"
#include "core/utils/price.h"
#include "core/utils/validators.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/components/form_rows.h"
#include "ui/qt/windows/components/service_combo.h"
#include "ui/qt/windows/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");
const QString EMPTY_TOTAL = QStringLiteral("Итоговая сумма —");
const QString DEFAULT_PHONE_TYPE = QStringLiteral("Основной");
const QString DEFAULT_PHONE_CODE = QStringLiteral("🇬🇪 +995");
const QString DEFAULT_EMAIL_TYPE = QStringLiteral("Основная");

// The date box keeps a loaded date that is not dd.MM.yyyy as this property
// and shows it as its special value (the box's minimum date).
const char* const STORED_DATE = "stored_date";
// A branch entry kept for a record whose branch code matches no branch
// holds the record's stored branch name here.
constexpr int STORED_BRANCH_NAME_ROLE = Qt::UserRole + 101;

// "12/000345" gives "000345", a text without a slash comes back whole, and "12/" gives an empty
// text. Only the first slash counts, so "1/2/3" gives "2/3".
QString after_first_slash(const QString& text) {
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

// An empty text gives true, so callers handle emptiness before asking. Signs, spaces and non-ASCII
// digits all fail.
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

// What the user chose when the record being edited changed under the form.
enum class ConflictChoice {
    keep_mine,   // save the form's record over the stored one (or again, as new)
    take_stored, // load the stored record into the form (or leave the form)
    cancel,      // neither: the form stays as it is, nothing written
};

// Asks the user to settle an edit conflict and maps the clicked button to a ConflictChoice. The
// wording follows the kind of conflict, deleted or changed, while the three outcomes keep the same
// meaning for store_client_record().
ConflictChoice ask_about_conflict(QWidget* parent, const client_service::EditConflict& conflict,
                                  const QString& number) {
    const bool deleted = conflict.kind() == client_service::EditConflict::Kind::deleted;
    QMessageBox box(QMessageBox::Warning,
                    deleted ? QStringLiteral("Объект удалён") : QStringLiteral("Объект изменён"),
                    deleted ? QStringLiteral("Пока вы редактировали объект %1, другой пользователь "
                                             "удалил его.\n\nСохранить ваш объект заново, как "
                                             "новый, или закрыть форму без сохранения?")
                                  .arg(number)
                            : QStringLiteral("Пока вы редактировали объект %1, другой пользователь "
                                             "изменил его.\n\nСохранить ваши данные поверх его "
                                             "изменений или загрузить в форму сохранённую версию "
                                             "(ваши правки будут отброшены)?")
                                  .arg(number),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("edit_conflict"));
    QPushButton* mine = box.addButton(deleted ? QStringLiteral("Сохранить как новый")
                                              : QStringLiteral("Сохранить мои данные"),
                                      QMessageBox::AcceptRole);
    mine->setObjectName(QStringLiteral("conflict_keep_mine"));
    QPushButton* stored = box.addButton(deleted ? QStringLiteral("Закрыть форму")
                                                : QStringLiteral("Загрузить сохранённую версию"),
                                        QMessageBox::DestructiveRole);
    stored->setObjectName(QStringLiteral("conflict_take_stored"));
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("conflict_cancel"));
    // Cancel is both the default and the escape button, so a stray Enter or Esc neither overwrites
    // the stored record nor discards the user's edits.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == mine)
        return ConflictChoice::keep_mine;
    if (box.clickedButton() == stored)
        return ConflictChoice::take_stored;
    return ConflictChoice::cancel;
}

// The text of a record's member; an absent member gives "".
QString member(const Json& record, const char* key) {
    if (!record.is_object())
        return {};
    const auto found = record.find(key);
    return found == record.end() ? QString() : numbers::to_text(*found);
}

// The fallback replaces only a missing key. A key that is present with an empty text stays empty,
// so a stored blank is not turned into a default.
QString member_or(const Json& entry, const char* key, const QString& fallback) {
    if (!entry.is_object() || !entry.contains(key))
        return fallback;
    return member(entry, key);
}

// A price as the price field shows it for editing.
QString price_text(const Json& entry) {
    if (!entry.is_object() || !entry.contains("price"))
        return {};
    const Json& value = entry["price"];
    // Numbers go through the price formatter; a price stored as another JSON type is shown as its
    // plain text, so the user can see and correct it.
    if (value.is_number())
        return price::to_text(value.get<double>());
    return numbers::to_text(value);
}

// The list of a record member, or an empty list.
const Json& list_member(const Json& record, const char* key) {
    // Static, because the function returns a reference and the empty list must outlive the call. A
    // list that was found lives inside the record, so the result is valid only as long as that
    // record is.
    static const Json empty = Json::array();
    if (!record.is_object())
        return empty;
    const auto found = record.find(key);
    return found != record.end() && found->is_array() ? *found : empty;
}

// Shows a date that the box cannot hold. Qt displays the special text in place of the date while
// the box stands at its minimum, so the original text stays visible and form_date_text() can
// return it unchanged.
void set_stored_date(QDateEdit* box, const QString& text) {
    box->setProperty(STORED_DATE, text);
    // The text is never empty, even for a record without a date: Qt switches the special display
    // off for an empty string, and shows_stored_date() tests for that.
    box->setSpecialValueText(QStringLiteral("⚠ ") +
                             (text.isEmpty() ? QStringLiteral("без даты") : text));
    box->setToolTip(QStringLiteral("Дата записана не в виде дд.мм.гггг и сохранится как есть, "
                                   "пока вы не выберете другую"));
    // Last, so that a slot run by dateChanged already finds the property and the special text in
    // place.
    box->setDate(box->minimumDate());
}

void clear_stored_date(QDateEdit* box) {
    // An invalid QVariant removes a dynamic property, which makes the isValid() test in
    // shows_stored_date() fail.
    box->setProperty(STORED_DATE, QVariant());
    box->setSpecialValueText(QString());
    box->setToolTip(QString());
}

bool shows_stored_date(const QDateEdit* box) {
    // The stored text counts only while the box still stands at its minimum. Once the user picks
    // another date this turns false and the picked date is saved, although the property is still
    // set.
    return box->property(STORED_DATE).isValid() && !box->specialValueText().isEmpty() &&
           box->date() == box->minimumDate();
}

} // namespace

bool MainWindow::client_form_open() const {
    return info_mode == QLatin1String("add") || info_mode == QLatin1String("edit");
}

// The date as it will be saved: the untouched stored text if the box still shows it, otherwise the
// chosen date as dd.MM.yyyy.
QString MainWindow::form_date_text() const {
    if (shows_stored_date(input_date))
        return input_date->property(STORED_DATE).toString();
    return input_date->date().toString(DATE_FORMAT);
}

// ---------------------------------------------------------------- opening

void MainWindow::show_add() {
    // A client needs a branch, because the branch code is the first part of the contract number;
    // with no branches the form does not open. The lookup may throw, and then info_mode is still
    // unchanged.
    if (mode == QLatin1String("clients")) {
        try {
            if (register_cache::cities().empty()) {
                notification::show_notification(
                    this, QStringLiteral("Сперва добавьте хотя бы один филиал"),
                    QStringLiteral("warning"));
                return;
            }
        } catch (const std::exception& error) {
            notification::show_error(this, error);
            return;
        }
        // Must precede open_client_form(): on_branch_changed_for_number() draws an automatic
        // number only in "add" mode, and filling the branch box can already trigger it.
        info_mode = QStringLiteral("add");
        set_edit_button_clears(true);
        btn_more->hide();
        open_client_form(QStringLiteral("add"));
        return;
    }
    if (mode == QLatin1String("branches")) {
        open_branch_form();
        return;
    }
    static const std::pair<const char*, const char*> sections[] = {
        {"staff", "Сотрудники"}, {"home", "Главная"}, {"finance", "Финансы"}, {"archive", "Архив"}};
    for (const auto& [section, title] : sections)
        if (mode == QLatin1String(section))
            notification::show_notification(
                this, QStringLiteral("Раздел «%1» пока в разработке").arg(QString::fromUtf8(title)),
                QStringLiteral("info"));
}

// Brings the shared page into a known state for a client, then applies what differs between "add"
// and "edit". It does not load a record; load_client_to_form() does that and relies on the boxes
// filled here.
void MainWindow::open_client_form(const QString& form_mode) {
    clear_client_form();

    // What the branch form hides.
    input_branch->show();
    input_id->show();
    for (QWidget* group : {phones_container ? phones_container : phones_widget,
                           emails_container ? emails_container : emails_widget,
                           services_container ? services_container : services_widget})
        group->show();
    input_total->show();
    check_auto_number->setText(QString());

    // The branches; the first one's selection runs the branch-change steps.
    input_branch->clear();
    try {
        const Json& branches = register_cache::cities();
        // The names are gathered before the first addItem(), because selecting the first entry can
        // run slots that go back to the register cache while its map would still be iterated.
        QList<QPair<QString, QString>> entries;
        for (const auto& [code, record] : branches.items()) {
            const QString branch_code = json_text::from_std(code);
            QString name = json_text::member_text(record, "name");
            if (name.isEmpty())
                name = branch_code;
            entries.append({name, branch_code});
        }
        for (const auto& [name, code] : entries)
            input_branch->addItem(name, code);
    } catch (const std::exception& error) {
        notification::show_error(this, error);
    }

    // The first rows' boxes.
    form_rows::fill_phone_codes(input_phone_code);
    form_rows::set_popup(input_phone_code, 140);
    form_rows::fill(input_phone_type, form_rows::phone_types());
    form_rows::set_popup(input_phone_type, 170);
    form_rows::fill(input_email_type, form_rows::email_types());
    form_rows::set_popup(input_email_type, 170);
    if (form_rows::is_unlisted(input_service_name, input_service_name->currentIndex())) {
        // A name kept for the previous record does not pass to this one.
        form_rows::drop_unlisted(input_service_name);
        // Deselecting the old name is housekeeping, not a choice by the user, so slots on the box
        // are kept from reacting to it.
        const QSignalBlocker blocker(input_service_name);
        input_service_name->setCurrentIndex(-1);
    }
    load_service_items(input_service_name);
    // Comes before the count test: a box that held nothing but a leftover unlisted currency would
    // otherwise look filled and never receive the list.
    form_rows::drop_unlisted(input_service_currency);
    if (input_service_currency->count() == 0)
        form_rows::fill(input_service_currency, form_rows::currency_codes());
    form_rows::set_popup(input_service_currency, 100);

    input_name->setPlaceholderText(QStringLiteral("Имя"));
    input_id->setPlaceholderText(QStringLiteral("ID"));
    input_address->setPlaceholderText(QStringLiteral("Адрес"));
    input_email->setPlaceholderText(QStringLiteral("name@example.com"));
    input_type->setPlaceholderText(QStringLiteral("Тип"));
    input_comment->setPlaceholderText(QStringLiteral("Комментарий"));
    input_phone->setPlaceholderText(QStringLiteral("Телефон"));
    input_service_price->setPlaceholderText(QStringLiteral("Цена"));

    clear_stored_date(input_date);
    input_date->setDate(QDate::currentDate());
    check_auto_number->setChecked(true);
    input_number->setReadOnly(true);
    input_total->setText(EMPTY_TOTAL);

    clear_selection();
    stackedWidget_pages->setCurrentWidget(page_add);
    info_panel->show();

    check_auto_number->setFixedHeight(form_rows::template_size(input_number).height());
    if (form_mode == QLatin1String("edit")) {
        update_page_header(QStringLiteral("Редактировать объект"),
                           QStringLiteral("Редактирование клиента"));
        // A number being edited belongs to an existing record, so the automatic box is switched
        // off and locked. save_client() enables it again after a successful save.
        check_auto_number->setChecked(false);
        check_auto_number->setEnabled(false);
        input_number->setReadOnly(false);
    } else {
        update_page_header(QStringLiteral("Добавить объект"), QStringLiteral("Новый клиент"));
        check_auto_number->setEnabled(true);
        check_auto_number->setChecked(true);
        input_number->setReadOnly(true);
        // Called directly because the box was already checked above: setting the same state again
        // emits no signal that could start the numbering.
        generate_number();
        toggle_auto_number();
    }
    // Deferred, so the verdict is worked out after the number and branch changes of the current
    // call chain are finished.
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
    update_live_preview();
}

// Empties the texts and removes the added rows, but leaves number, date and branch to whichever
// form opens next. Both forms use it, and save_branch() calls it after storing.
void MainWindow::clear_client_form() {
    remove_added_rows_by_minus_buttons();
    for (QLineEdit* field : {input_name, input_id, input_address, input_email, input_type,
                             input_phone, input_service_price})
        field->clear();
    input_comment->clear();
    input_total->setText(EMPTY_TOTAL);
    update_live_preview();
}

// Copies a stored record into a form that open_client_form() has prepared. Values that no longer
// fit the boxes, such as an unknown branch or an odd date, are kept and marked instead of being
// replaced, so saving does not alter them silently.
void MainWindow::load_client_to_form(const Json& client) {
    remove_added_rows_by_minus_buttons();

    // Only the part after the slash is shown; get_contract_number_from_form() puts the branch code
    // back. A number without a slash is also left alone by on_branch_changed_for_number() when the
    // branch is selected below.
    input_number->setText(after_first_slash(member(client, "number")));
    input_name->setText(member(client, "name"));
    input_id->setText(member(client, "id_code"));
    input_address->setText(member(client, "address"));
    input_type->setText(member(client, "object_type"));
    input_comment->setPlainText(member(client, "comment"));

    // The branch; one that no longer exists stays offered for this record.
    const QString code = member(client, "city_code");
    const int branch = input_branch->findData(code);
    if (branch >= 0) {
        input_branch->setCurrentIndex(branch);
    } else {
        const QString stored_name = member(client, "city_name");
        {
            // In an empty box addItem() would select the new entry at once. Blocking the signal
            // keeps slots from seeing it before its stored name and mark are attached.
            const QSignalBlocker blocker(input_branch);
            input_branch->addItem(stored_name.isEmpty() ? code : stored_name, code);
        }
        const int added = input_branch->count() - 1;
        // The visible text may be the code standing in for a missing name. With code 07 and no
        // name the box shows "07", while save_client() reads this role and writes the empty name
        // back.
        input_branch->setItemData(added, stored_name, STORED_BRANCH_NAME_ROLE);
        form_rows::mark_unlisted(
            input_branch, added,
            QStringLiteral("Филиала с кодом «%1» нет среди филиалов; запись сохранится с ним, "
                           "пока вы не выберете другой")
                .arg(code));
        input_branch->setCurrentIndex(added);
    }

    const QString date_text = member(client, "date");
    const QDate date = QDate::fromString(date_text, DATE_FORMAT);
    // Parsing alone is not enough: the date must also format back to exactly the same text. That
    // ensures saving an untouched form returns the stored text character for character.
    if (date.isValid() && date.toString(DATE_FORMAT) == date_text) {
        clear_stored_date(input_date);
        input_date->setDate(date);
    } else {
        set_stored_date(input_date, date_text);
    }

    const auto fill_phone = [](const form_rows::PhoneRow& row, const Json& entry) {
        form_rows::show_value(row.type, member_or(entry, "type", DEFAULT_PHONE_TYPE));
        form_rows::show_value(row.code, member_or(entry, "code", DEFAULT_PHONE_CODE));
        // A list entry may be an object or a bare value; a bare value is taken as the number
        // itself and gets the default type and code.
        row.number->setText(entry.is_object() ? member(entry, "number") : numbers::to_text(entry));
    };
    const Json& phones = list_member(client, "phones");
    for (size_t i = 0; i < phones.size(); ++i) {
        // The first entry uses the row the form already has. Each later one adds a row, which is
        // then the last in the layout, so back() is the row to fill.
        if (i > 0)
            add_phone_row();
        fill_phone(form_rows::phone_rows(phones_container_layout).back(), phones[i]);
    }

    const Json& emails = list_member(client, "emails");
    for (size_t i = 0; i < emails.size(); ++i) {
        const Json& entry = emails[i];
        const QString type = member_or(entry, "type", DEFAULT_EMAIL_TYPE);
        const QString address =
            entry.is_object() ? member(entry, "email") : numbers::to_text(entry);
        // The first e-mail has fields of its own, and the later ones go into rows that
        // email_rows() lists. save_client() reads them back in the same two steps.
        if (i == 0) {
            form_rows::show_value(input_email_type, type);
            input_email->setText(address);
            continue;
        }
        add_email_row();
        const form_rows::EmailRow row = form_rows::email_rows(emails_container_layout).back();
        form_rows::show_value(row.type, type);
        row.address->setText(address);
    }

    const Json& services = list_member(client, "services");
    for (size_t i = 0; i < services.size(); ++i) {
        if (i > 0)
            add_service_row();
        const form_rows::ServiceRow row = form_rows::service_rows(services_container_layout).back();
        // A name from outside the lists goes before "Свой вариант...".
        form_rows::show_value(row.name, member(services[i], "name"), row.name->count() - 1);
        row.price->setText(price_text(services[i]));
        form_rows::show_value(row.currency, member(services[i], "currency"));
    }

    update_total();
    update_live_preview();
}

void MainWindow::cancel_client_form() {
    // Read before info_mode is overwritten, as it decides which page to return to.
    const bool branch_form = info_mode == QLatin1String("add_branch");
    info_mode = QStringLiteral("view");
    editing_client_number.reset();
    editing_client_record.reset();
    clear_selection();
    if (branch_form)
        show_branch();
    else
        show_clients();
}

// ---------------------------------------------------------------- number

QString MainWindow::get_contract_number_part_from_form() const {
    return after_first_slash(input_number->text().trimmed());
}

// Builds the full number from the selected branch and the typed part: branch 12 with "000345"
// gives "12/000345". A prefix typed by hand is replaced, so "99/000345" gives the same result.
// Without a branch code the text is returned as typed.
QString MainWindow::get_contract_number_from_form() const {
    const QString code =
        input_branch->currentIndex() >= 0 ? input_branch->currentData().toString() : QString();
    if (input_branch->currentIndex() < 0 || code.isEmpty())
        return input_number->text().trimmed();
    return code + u'/' + get_contract_number_part_from_form();
}

// Puts the next number for the selected branch into the field. With the box unchecked it does
// nothing, except in "edit" mode, where a call replaces the number regardless of the box. If the
// lookup fails, the field keeps its text.
void MainWindow::generate_number() {
    if (!check_auto_number->isChecked() && info_mode != QLatin1String("edit"))
        return;
    if (input_branch->currentIndex() < 0)
        return;
    const QString code = input_branch->currentData().toString();
    if (code.isEmpty())
        return;
    try {
        input_number->setText(register_cache::next_contract_number(code));
    } catch (const std::exception& error) {
        notification::show_error(this, error);
    }
}

void MainWindow::toggle_auto_number() {
    if (info_mode == QLatin1String("add_branch"))
        return; // the branch form numbers its codes itself
    // Grey for a number the program chooses, the look's text colour for one
    // typed by hand (white in the dark looks).
    const ThemePalette& palette = theme::current_palette();
    if (check_auto_number->isChecked()) {
        label_number_validation->setText(QString());
        input_number->setReadOnly(true);
        generate_number();
        input_number->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }")
                                        .arg(QString::fromUtf8(palette.text_secondary)));
    } else {
        // A prefix is cut off for typing by hand, so the user edits only the six digits and the
        // branch box supplies the rest.
        input_number->setText(after_first_slash(input_number->text().trimmed()));
        input_number->setReadOnly(false);
        input_number->setStyleSheet(
            QStringLiteral("QLineEdit { color: %1; }").arg(QString::fromUtf8(palette.text)));
    }
}

// Keeps the number in step with the branch box. An automatic number is drawn again for the new
// branch; a typed one keeps its digits and changes only its prefix.
void MainWindow::on_branch_changed_for_number() {
    if (info_mode == QLatin1String("add") && check_auto_number->isChecked()) {
        generate_number();
        QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
        return;
    }
    if (input_branch->currentIndex() < 0)
        return;
    const QString text = input_number->text().trimmed();
    const qsizetype slash = text.indexOf(u'/');
    // Without a prefix, or with nothing after the slash, there is nothing to rewrite. With branch
    // 15 chosen, "12/000345" becomes "15/000345" below, while "000345" and "12/" stay.
    if (slash < 0 || slash + 1 >= text.size())
        return;
    input_number->setText(input_branch->currentData().toString() + u'/' + text.mid(slash + 1));
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
}

// Shows a verdict while the number is typed. Format and length are checked first, so the register
// is searched only for a complete six-digit number. An automatic or empty number gets no verdict.
void MainWindow::validate_contract_number_live() {
    if (info_mode == QLatin1String("add_branch")) {
        label_number_validation->setText(QString());
        label_number_validation->hide();
        return;
    }
    label_number_validation->show();
    const QString part = get_contract_number_part_from_form();
    if (check_auto_number->isChecked() || part.isEmpty()) {
        label_number_validation->setText(QString());
        return;
    }
    if (!all_digits(part)) {
        set_verdict(label_number_validation, QStringLiteral("\u26A0\uFE0F Только цифры"),
                    theme::Accent::format);
        return;
    }
    if (part.size() != 6) {
        set_verdict(label_number_validation, QStringLiteral("\u26A0\uFE0F Ровно 6 цифр"),
                    theme::Accent::format);
        return;
    }
    bool taken = false;
    try {
        // The lookup needs the number with its branch prefix. editing_client_number tells it which
        // record is being edited and is empty for a new client.
        taken =
            register_cache::number_taken(get_contract_number_from_form(), editing_client_number);
    } catch (const std::exception& error) {
        label_number_validation->setText(QString());
        notification::show_error(this, error);
        return;
    }
    if (taken)
        set_verdict(label_number_validation, QStringLiteral("✖ Номер занят"), theme::Accent::taken);
    else
        set_verdict(label_number_validation, QStringLiteral("✔ Номер свободен"),
                    theme::Accent::free);
}

// ---------------------------------------------------------------- e-mail

void MainWindow::validate_email_field(QLineEdit* field, QLabel* label) {
    const QString address = field->text().trimmed();
    // validate_email() returns a value when it has a complaint, so a false result means there is
    // nothing to warn about. An empty field is not a mistake, as the e-mail is optional.
    if (address.isEmpty() || !validators::validate_email(address)) {
        label->setText(QString());
        return;
    }
    // The warning's shade follows the look chosen since the label was made.
    const QString style = theme::check_label_style(theme::Accent::email);
    // Setting a style sheet makes Qt restyle the label, so it is skipped when nothing changed; the
    // check may run on each keystroke.
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
    label->setText(QStringLiteral("\u26A0\uFE0F Почта выглядит странно"));
}

void MainWindow::validate_email_live() {
    validate_email_field(input_email, label_email_validation);
}

// ---------------------------------------------------------------- saving

void MainWindow::handle_save() {
    if (info_mode == QLatin1String("add_branch"))
        save_branch();
    else
        save_client();
}

// Collects the problems from all fields, and any problem stops the save, so the user sees them in
// one message. Only then is the record built and handed to store_client_record(). The form is
// closed only after that reports success.
void MainWindow::save_client() {
    if (info_mode == QLatin1String("add_branch")) {
        save_branch();
        return;
    }
    QStringList problems;

    const QString part = get_contract_number_part_from_form();
    const QString number = get_contract_number_from_form();
    try {
        // The chain yields at most one number problem, the most basic one. An automatic number
        // skips the lookup, because the service may draw another one while storing.
        if (part.isEmpty())
            problems << QStringLiteral("Номер договора обязателен");
        else if (!all_digits(part))
            problems << QStringLiteral("Номер договора должен содержать только цифры");
        else if (part.size() != 6)
            problems << QStringLiteral("Номер договора должен содержать 6 цифр");
        else if (!automatic_number() && register_cache::number_taken(number, editing_client_number))
            problems << QStringLiteral("Номер договора уже занят");
    } catch (const std::exception& error) {
        notification::show_error(this, error);
        return;
    }

    Json phones = Json::array();
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(phones_container_layout)) {
        const QString digits = row.number->text().trimmed();
        if (digits.isEmpty())
            continue;
        // Spaces, dashes and a leading plus are refused here; the country code has a box of its
        // own. A bad row blocks the save through problems.
        if (!all_digits(digits)) {
            problems << QStringLiteral("Телефон должен содержать только цифры");
            continue;
        }
        phones.push_back({{"type", json_text::to_std(row.type->currentText())},
                          {"code", json_text::to_std(row.code->currentText().trimmed())},
                          {"number", json_text::to_std(digits)}});
    }

    Json emails = Json::array();
    const auto take_email = [&emails](const QComboBox* type, const QLineEdit* field) {
        const QString address = field->text().trimmed();
        if (address.isEmpty())
            return;
        emails.push_back({{"type", json_text::to_std(type->currentText())},
                          {"email", json_text::to_std(address)},
                          {"warning", validators::validate_email(address).has_value()}});
    };
    take_email(input_email_type, input_email);
    for (const form_rows::EmailRow& row : form_rows::email_rows(emails_container_layout))
        take_email(row.type, row.address);

    Json services = Json::array();
    double amount = 0.0;
    Json totals = Json::object();
    for (const form_rows::ServiceRow& row : form_rows::service_rows(services_container_layout)) {
        const QString name = row.name->currentText().trimmed();
        const QString price_field = row.price->text().trimmed();
        // A row with neither name nor price is an unused one and is skipped.
        if (name.isEmpty() && price_field.isEmpty())
            continue;
        // No continue here: the price of a nameless service is still checked, so both mistakes can
        // appear in one message.
        if (name.isEmpty())
            problems << QStringLiteral("У услуги должно быть название");
        const std::optional<double> value = price::read(price_field);
        if (!value) {
            problems << QStringLiteral("Цена услуги '") + name +
                            QStringLiteral("' должна быть числом");
            continue;
        }
        const QString currency = row.currency ? row.currency->currentText() : QString();
        services.push_back({{"name", json_text::to_std(name)},
                            {"price", *value},
                            {"currency", json_text::to_std(currency)}});
        // amount adds up the prices whatever their currency, while totals keeps them apart: 100
        // GEL, 50 GEL and 20 USD give an amount of 170 and totals of 150 GEL and 20 USD. A price
        // without a currency counts only in amount.
        amount += *value;
        const std::string code = json_text::to_std(currency.trimmed());
        if (!code.empty())
            totals[code] = totals.value(code, 0.0) + *value;
    }

    if (!problems.isEmpty()) {
        notification::show_notification(this, problems.join(QStringLiteral(" • ")),
                                        QStringLiteral("warning"));
        return;
    }

    const int branch = input_branch->currentIndex();
    const QString code = branch >= 0 ? input_branch->currentData().toString() : QString();
    // An entry kept for an unknown branch gives back the name from the record, since its visible
    // text may be only the code.
    const QString branch_name =
        form_rows::is_unlisted(input_branch, branch)
            ? input_branch->itemData(branch, STORED_BRANCH_NAME_ROLE).toString()
            : input_branch->currentText();

    Json record = Json::object();
    record["number"] = json_text::to_std(number);
    record["city_code"] = json_text::to_std(code);
    record["city_name"] = json_text::to_std(branch_name);
    record["date"] = json_text::to_std(form_date_text());
    record["name"] = json_text::to_std(input_name->text().trimmed());
    record["id_code"] = json_text::to_std(input_id->text().trimmed());
    record["address"] = json_text::to_std(input_address->text().trimmed());
    record["emails"] = std::move(emails);
    record["phones"] = std::move(phones);
    record["object_type"] = json_text::to_std(input_type->text().trimmed());
    record["services"] = std::move(services);
    record["amount"] = amount;
    record["totals_by_currency"] = std::move(totals);
    record["comment"] = json_text::to_std(input_comment->toPlainText().trimmed());

    // An empty result means the save did not go through and the user has already been told or has
    // chosen so. The form then stays open, except when the user closed it over a deleted record.
    const std::optional<client_service::SavedClient> saved = store_client_record(record);
    if (!saved)
        return;
    QString message = QStringLiteral("Клиент добавлен");
    // A replaced record is reported as updated first; the note about a changed number is for a new
    // client, whose number on screen was taken before saving.
    if (saved->replaced)
        message = QStringLiteral("Клиент обновлен");
    else if (saved->drawn_again)
        message = QStringLiteral("Клиент добавлен под номером %1 (%2 уже занят)")
                      .arg(saved->number, number);
    notification::show_notification(this, message, QStringLiteral("success"));
    // The record is stored: the form is closed whatever the reload below meets.
    editing_client_number.reset();
    editing_client_record.reset();
    info_mode = QStringLiteral("view");
    check_auto_number->setEnabled(true);
    // A failure to show the page is reported on its own and does not undo the save; the editing
    // state above is already reset by then.
    try {
        // The register cache already holds the record; showing the clients
        // page re-fills the table from it (a refresh_data() first would fill
        // it twice, half a second each at 100,000 clients).
        show_clients();
    } catch (const std::exception& error) {
        notification::show_error(this, error);
    }
}

// Only a new client can have an automatic number; in "edit" mode the result is false whatever the
// box says.
bool MainWindow::automatic_number() const {
    return info_mode == QLatin1String("add") && check_auto_number->isChecked();
}

std::optional<client_service::SavedClient> MainWindow::store_client_record(const Json& record) {
    // Under the data folder's lock the core checks the record being edited
    // and the number again; when the record changed meanwhile, the user says
    // what to do.
    std::optional<Json> opened = editing_client_record;
    // Fixed before the loop. For an edited record it stays false even when a deleted one is saved
    // again as new, so the number in the form is used.
    const bool automatic = automatic_number();
    // Repeats only after the user chose to keep their own data; every other outcome returns.
    for (;;) {
        try {
            return client_service::save_client_record(record, opened, automatic);
        } catch (const client_service::EditConflict& conflict) {
            const bool deleted = conflict.kind() == client_service::EditConflict::Kind::deleted;
            switch (ask_about_conflict(this, conflict, editing_client_number.value_or(QString()))) {
            case ConflictChoice::keep_mine:
                // The version the user agreed to overwrite becomes the new basis for comparison,
                // so a further change by someone else raises a new conflict instead of being lost.
                // For a deleted record there is no basis left, and the record is saved as new.
                opened = deleted ? std::nullopt : std::optional<Json>(conflict.current());
                continue;
            case ConflictChoice::take_stored:
                if (deleted) {
                    cancel_client_form();
                } else {
                    // The loaded version becomes the basis for the next save. With the old one
                    // kept, that save would meet the same conflict again.
                    editing_client_record = conflict.current();
                    load_client_to_form(conflict.current());
                    notification::show_notification(
                        this, QStringLiteral("В форму загружена сохранённая версия объекта"),
                        QStringLiteral("info"));
                }
                return std::nullopt;
            case ConflictChoice::cancel:
                return std::nullopt;
            }
        } catch (const UserError& refusal) {
            notification::show_notification(this, refusal.message(), QStringLiteral("warning"));
            return std::nullopt; // nothing was written; the form stays as it is
        } catch (const std::exception& error) {
            // Nothing was written (a busy folder says so); the form stays as it is.
            notification::show_error(this, error);
            return std::nullopt;
        }
    }
}
