#include "ui/qt/windows/forms/client_form.h"

#include "core/constants/currencies.h"
#include "core/errors.h"
#include "core/storage/register_cache.h"
#include "core/utils/numbers.h"
#include "core/utils/price.h"
#include "core/utils/validators.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/forms/form_checks.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/forms/form_rows.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using form_checks::all_digits;
using form_checks::set_verdict;
using info_card::DASH;
using info_card::or_dash;
using notification::ToastKind;

namespace {

const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");
const QString EMPTY_TOTAL = QStringLiteral("Итоговая сумма —");
const QString DEFAULT_PHONE_TYPE = QStringLiteral("Основной");
const QString DEFAULT_PHONE_CODE = QStringLiteral("🇬🇪 +995");
const QString DEFAULT_EMAIL_TYPE = QStringLiteral("Основная");
const QString WHITE = QStringLiteral("#ffffff");

// The date box keeps a loaded date that is not dd.MM.yyyy as this property
// and shows it as its special value (the box's minimum date).
const char* const STORED_DATE = "stored_date";
// A branch entry kept for a record whose branch code matches no branch
// holds the record's stored branch name here.
constexpr int STORED_BRANCH_NAME_ROLE = Qt::UserRole + 101;

QString after_first_slash(const QString& text) {
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

// The text of a record's member; an absent member gives "".
QString member(const Json& record, const char* key) {
    if (!record.is_object())
        return {};
    const auto found = record.find(key);
    return found == record.end() ? QString() : numbers::to_text(*found);
}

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
    if (value.is_number())
        return price::to_text(value.get<double>());
    return numbers::to_text(value);
}

// The list of a record member, or an empty list.
const Json& list_member(const Json& record, const char* key) {
    static const Json empty = Json::array();
    if (!record.is_object())
        return empty;
    const auto found = record.find(key);
    return found != record.end() && found->is_array() ? *found : empty;
}

void set_stored_date(QDateEdit* box, const QString& text) {
    box->setProperty(STORED_DATE, text);
    box->setSpecialValueText(QStringLiteral("⚠ ") +
                             (text.isEmpty() ? QStringLiteral("без даты") : text));
    box->setToolTip(QStringLiteral("Дата записана не в виде дд.мм.гггг и сохранится как есть, "
                                   "пока вы не выберете другую"));
    box->setDate(box->minimumDate());
}

void clear_stored_date(QDateEdit* box) {
    box->setProperty(STORED_DATE, QVariant());
    box->setSpecialValueText(QString());
    box->setToolTip(QString());
}

bool shows_stored_date(const QDateEdit* box) {
    return box->property(STORED_DATE).isValid() && !box->specialValueText().isEmpty() &&
           box->date() == box->minimumDate();
}

QString symbol_of(const QString& code) {
    return QString::fromUtf8(currencies::symbol_for(code.toUtf8().constData()));
}

// What the user chose when the record being edited changed under the form.
enum class ConflictChoice {
    keep_mine,   // save the form's record over the stored one (or again, as new)
    take_stored, // load the stored record into the form (or leave the form)
    cancel,      // neither: the form stays as it is, nothing written
};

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
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == mine)
        return ConflictChoice::keep_mine;
    if (box.clickedButton() == stored)
        return ConflictChoice::take_stored;
    return ConflictChoice::cancel;
}

} // namespace

ClientForm::ClientForm(QWidget& window, const FormObjects& form, QSettings& store,
                       const ThemePalette& palette, FormPage& form_page, InfoPanel& info_panel,
                       Pages& pages)
    : window(window), form(form), form_page(form_page), info_panel(info_panel), pages(pages),
      number_palette(&palette), row_groups(form, store) {
    for (QLineEdit* edit : {form.input_name, form.input_id, form.input_address, form.input_email,
                            form.input_type, form.input_phone, form.input_service_price})
        edit->setClearButtonEnabled(true);

    // The form's date starts at today (the branch form keeps whatever date
    // the box last held), and the live check labels of the form.
    form.input_date->setDate(QDate::currentDate());
    form.label_number_validation->setStyleSheet(
        QStringLiteral("color: #9ca3af; font-size: 11px; padding-left: 6px;"));
    form.label_number_validation->setText(QString());
    // The number field shows a whole contract number (a two-digit branch
    // code, a slash and six digits) even at the smallest window: the form
    // gives its inputs 13 px of padding a side and a 1 px border, and a line
    // edit keeps 2 px of its own a side.
    form.input_number->setMinimumWidth(
        form.input_number->fontMetrics().horizontalAdvance(QStringLiteral("00/000000")) +
        2 * (13 + 1 + 2) + 2);
    form.label_email_validation->setStyleSheet(theme::check_label_style(theme::Accent::email));
    form.label_email_validation->setFixedHeight(16);
    form.label_email_validation->setText(QString());

    // The round plus buttons.
    for (QPushButton* btn : {form.btn_add_email, form.btn_add_phone, form.btn_add_service}) {
        btn->setText(QString());
        btn->setIcon(resources::get_icon(QStringLiteral("plus.svg"), WHITE));
        btn->setIconSize(QSize(16, 16));
        btn->setFixedSize(18, 18);
        btn->setCursor(QCursor(Qt::PointingHandCursor));
    }
    form.btn_add_email->setStyleSheet(QStringLiteral("margin-top: 10px;"));

    // The total line looks inert in every state; its text colour is the
    // look's muted one, from the application's sheet.
    form.input_total->setReadOnly(true);
    form.input_total->setFocusPolicy(Qt::NoFocus);
    form.input_total->setCursor(QCursor(Qt::ArrowCursor));
    const QString inert = QStringLiteral("background: transparent; "
                                         "border: 1px solid rgba(255,255,255,0.05);");
    form.input_total->setStyleSheet(QStringLiteral("QLineEdit { ") + inert +
                                    QStringLiteral(" font-size: 14px; font-weight: 500;"
                                                   " border-radius: 18px; padding-left: 18px;"
                                                   " selection-background-color: transparent; }"
                                                   " QLineEdit:hover { ") +
                                    inert + QStringLiteral(" } QLineEdit:focus { ") + inert +
                                    QStringLiteral(" }"));

    connect_fields();
}

// The form's connections, in the order their handlers run: the buttons and
// the number first, then the live preview of every field.
void ClientForm::connect_fields() {
    connect(form.input_name, &QLineEdit::textChanged, this, [this] { update_live_name(); });
    connect(form.check_auto_number, &QCheckBox::stateChanged, this,
            [this] { toggle_auto_number(); });
    connect(form.btn_add_service, &QPushButton::clicked, this,
            [this] { row_groups.add_service_row(); });
    connect(form.btn_add_phone, &QPushButton::clicked, this,
            [this] { row_groups.add_phone_row(); });
    connect(form.btn_add_email, &QPushButton::clicked, this,
            [this] { row_groups.add_email_row(); });
    connect(form.input_branch, &QComboBox::currentIndexChanged, this, [this] {
        on_branch_changed_for_number();
        validate_contract_number_live();
    });
    connect(form.input_service_price, &QLineEdit::textChanged, this,
            [this] { row_groups.update_total(); });
    connect(&row_groups, &ClientFormRows::changed, this, [this] { update_live_preview(); });

    const auto preview = [this] {
        update_live_preview();
    };
    connect(form.input_number, &QLineEdit::textChanged, this, [this] {
        update_live_preview();
        validate_contract_number_live();
    });
    connect(form.input_date, &QDateEdit::dateChanged, this, preview);
    connect(form.input_branch, &QComboBox::currentIndexChanged, this, preview);
    for (QLineEdit* field : {form.input_name, form.input_id, form.input_address, form.input_type})
        connect(field, &QLineEdit::textChanged, this, preview);
    connect(form.input_email, &QLineEdit::textChanged, this, [this] {
        update_live_preview();
        validate_email_live();
    });
    connect(form.input_phone, &QLineEdit::textChanged, this, preview);
    for (QComboBox* box : {form.input_phone_code, form.input_phone_type, form.input_email_type})
        connect(box, &QComboBox::currentIndexChanged, this, preview);
    connect(form.input_service_name, &QComboBox::editTextChanged, this, preview);
    connect(form.input_service_name, &QComboBox::currentTextChanged, this, preview);
    connect(form.input_service_price, &QLineEdit::textChanged, this, preview);
    connect(form.input_service_currency, &QComboBox::currentIndexChanged, this, preview);
    connect(form.input_comment, &QTextEdit::textChanged, this, preview);
    connect(form.input_service_name, &QComboBox::currentIndexChanged, this, [this] {
        update_live_preview();
        row_groups.update_total();
    });
    connect(form.input_service_currency, &QComboBox::currentIndexChanged, this,
            [this] { row_groups.update_total(); });
}

void ClientForm::set_form_date(const QString& text) {
    const QDate date = QDate::fromString(text, DATE_FORMAT);
    if (date.isValid() && date.toString(DATE_FORMAT) == text) {
        clear_stored_date(form.input_date);
        form.input_date->setDate(date);
    } else {
        set_stored_date(form.input_date, text);
    }
}

QString ClientForm::form_date_text() const {
    if (shows_stored_date(form.input_date))
        return form.input_date->property(STORED_DATE).toString();
    return form.input_date->date().toString(DATE_FORMAT);
}

// ---------------------------------------------------------------- opening

void ClientForm::show_add() {
    try {
        if (register_cache::cities().empty()) {
            notification::show_notification(
                &window, QStringLiteral("Сперва добавьте хотя бы один филиал"), ToastKind::warning);
            return;
        }
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
        return;
    }
    form_page.set_mode(FormMode::add);
    info_panel.set_edit_button_clears(true);
    form.btn_more->hide();
    open_client_form(FormMode::add);
    emit opened();
}

void ClientForm::open_client_form(FormMode mode) {
    clear_client_form();

    // What the branch form hides.
    form.input_branch->show();
    form.input_id->show();
    for (QWidget* group :
         {form.phones_container ? form.phones_container : form.phones_widget,
          form.emails_container ? form.emails_container : form.emails_widget,
          form.services_container ? form.services_container : form.services_widget})
        group->show();
    form.input_total->show();
    form.check_auto_number->setText(QString());
    form.input_number->setToolTip(QString()); // the branch form's note on a fixed code

    // The branches; the first one's selection runs the branch-change steps.
    form.input_branch->clear();
    try {
        const Json& branches = register_cache::cities();
        QList<QPair<QString, QString>> entries;
        for (const auto& [code, record] : branches.items()) {
            const QString branch_code = json_text::from_std(code);
            QString name = json_text::member_text(record, "name");
            if (name.isEmpty())
                name = branch_code;
            entries.append({name, branch_code});
        }
        for (const auto& [name, code] : entries)
            form.input_branch->addItem(name, code);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }

    // The first rows' boxes.
    form_rows::fill_phone_codes(form.input_phone_code);
    form_rows::set_popup(form.input_phone_code, 140);
    form_rows::fill(form.input_phone_type, form_rows::phone_types());
    form_rows::set_popup(form.input_phone_type, 170);
    form_rows::fill(form.input_email_type, form_rows::email_types());
    form_rows::set_popup(form.input_email_type, 170);
    if (form_rows::is_unlisted(form.input_service_name, form.input_service_name->currentIndex())) {
        // A name kept for the previous record does not pass to this one.
        form_rows::drop_unlisted(form.input_service_name);
        const QSignalBlocker blocker(form.input_service_name);
        form.input_service_name->setCurrentIndex(-1);
    }
    row_groups.load_service_items(form.input_service_name);
    form_rows::drop_unlisted(form.input_service_currency);
    if (form.input_service_currency->count() == 0)
        form_rows::fill(form.input_service_currency, form_rows::currency_codes());
    form_rows::set_popup(form.input_service_currency, 100);

    form.input_name->setPlaceholderText(QStringLiteral("Имя"));
    form.input_id->setPlaceholderText(QStringLiteral("ID"));
    form.input_address->setPlaceholderText(QStringLiteral("Адрес"));
    form.input_email->setPlaceholderText(QStringLiteral("name@example.com"));
    form.input_type->setPlaceholderText(QStringLiteral("Тип"));
    form.input_comment->setPlaceholderText(QStringLiteral("Комментарий"));
    form.input_phone->setPlaceholderText(QStringLiteral("Телефон"));
    form.input_service_price->setPlaceholderText(QStringLiteral("Цена"));

    clear_stored_date(form.input_date);
    form.input_date->setDate(QDate::currentDate());
    form.check_auto_number->setChecked(true);
    form.input_number->setReadOnly(true);
    form.input_total->setText(EMPTY_TOTAL);

    info_panel.clear_selection();
    form.stackedWidget_pages->setCurrentWidget(form.page_add);
    form.info_panel->show();

    form.check_auto_number->setFixedHeight(form_rows::template_size(form.input_number).height());
    if (mode == FormMode::edit) {
        pages.update_page_header(QStringLiteral("Редактировать объект"),
                                 QStringLiteral("Редактирование клиента"));
        form.check_auto_number->setChecked(false);
        form.check_auto_number->setEnabled(false);
        form.input_number->setReadOnly(false);
    } else {
        pages.update_page_header(QStringLiteral("Добавить объект"), QStringLiteral("Новый клиент"));
        form.check_auto_number->setEnabled(true);
        form.check_auto_number->setChecked(true);
        form.input_number->setReadOnly(true);
        generate_number();
        toggle_auto_number();
    }
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
    update_live_preview();
}

void ClientForm::clear_client_form() {
    row_groups.remove_added_rows_by_minus_buttons();
    for (QLineEdit* field : {form.input_name, form.input_id, form.input_address, form.input_email,
                             form.input_type, form.input_phone, form.input_service_price})
        field->clear();
    form.input_comment->clear();
    form.input_total->setText(EMPTY_TOTAL);
    update_live_preview();
}

void ClientForm::load_client_to_form(const Json& client) {
    row_groups.remove_added_rows_by_minus_buttons();

    form.input_number->setText(after_first_slash(member(client, "number")));
    form.input_name->setText(member(client, "name"));
    form.input_id->setText(member(client, "id_code"));
    form.input_address->setText(member(client, "address"));
    form.input_type->setText(member(client, "object_type"));
    form.input_comment->setPlainText(member(client, "comment"));

    // The branch; one that no longer exists stays offered for this record.
    QComboBox* branch_box = form.input_branch;
    const QString code = member(client, "city_code");
    const int branch = branch_box->findData(code);
    if (branch >= 0) {
        branch_box->setCurrentIndex(branch);
    } else {
        const QString stored_name = member(client, "city_name");
        {
            const QSignalBlocker blocker(branch_box);
            branch_box->addItem(stored_name.isEmpty() ? code : stored_name, code);
        }
        const int added = branch_box->count() - 1;
        branch_box->setItemData(added, stored_name, STORED_BRANCH_NAME_ROLE);
        form_rows::mark_unlisted(
            branch_box, added,
            QStringLiteral("Филиала с кодом «%1» нет среди филиалов; запись сохранится с ним, "
                           "пока вы не выберете другой")
                .arg(code));
        branch_box->setCurrentIndex(added);
    }

    set_form_date(member(client, "date"));

    const auto fill_phone = [](const form_rows::PhoneRow& row, const Json& entry) {
        form_rows::show_value(row.type, member_or(entry, "type", DEFAULT_PHONE_TYPE));
        form_rows::show_value(row.code, member_or(entry, "code", DEFAULT_PHONE_CODE));
        row.number->setText(entry.is_object() ? member(entry, "number") : numbers::to_text(entry));
    };
    const Json& phones = list_member(client, "phones");
    for (size_t i = 0; i < phones.size(); ++i) {
        if (i > 0)
            row_groups.add_phone_row();
        fill_phone(form_rows::phone_rows(form.phones_container_layout).back(), phones[i]);
    }

    const Json& emails = list_member(client, "emails");
    for (size_t i = 0; i < emails.size(); ++i) {
        const Json& entry = emails[i];
        const QString type = member_or(entry, "type", DEFAULT_EMAIL_TYPE);
        const QString address =
            entry.is_object() ? member(entry, "email") : numbers::to_text(entry);
        if (i == 0) {
            form_rows::show_value(form.input_email_type, type);
            form.input_email->setText(address);
            continue;
        }
        row_groups.add_email_row();
        const form_rows::EmailRow row = form_rows::email_rows(form.emails_container_layout).back();
        form_rows::show_value(row.type, type);
        row.address->setText(address);
    }

    const Json& services = list_member(client, "services");
    for (size_t i = 0; i < services.size(); ++i) {
        if (i > 0)
            row_groups.add_service_row();
        const form_rows::ServiceRow row =
            form_rows::service_rows(form.services_container_layout).back();
        // A name from outside the lists goes before "Свой вариант...".
        form_rows::show_value(row.name, member(services[i], "name"), row.name->count() - 1);
        row.price->setText(price_text(services[i]));
        form_rows::show_value(row.currency, member(services[i], "currency"));
    }

    row_groups.update_total();
    update_live_preview();
}

void ClientForm::cancel_client_form() {
    const bool branch_form = form_page.branch_form_open();
    form_page.set_mode(FormMode::view);
    editing_number.reset();
    editing_record.reset();
    info_panel.clear_selection();
    pages.show_page(branch_form ? PageMode::branches : PageMode::clients);
}

void ClientForm::open_edit_from_info() {
    if (form_page.is_form_mode()) {
        clear_client_form(); // while a form is open the button clears it
        return;
    }
    const std::optional<QString> number = info_panel.get_selected_client_number();
    if (!number)
        return;
    Json record;
    try {
        const std::optional<int> position = register_cache::find(*number);
        if (!position) {
            notification::show_notification(&window, QStringLiteral("Клиент не найден"),
                                            ToastKind::error);
            return;
        }
        record = register_cache::clients().at(static_cast<size_t>(*position));
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
        return;
    }
    editing_number = *number;
    editing_record = record; // a save checks that nobody changed it since
    form_page.set_mode(FormMode::edit);
    form.btn_more->hide();
    info_panel.set_edit_button_clears(true);
    open_client_form(FormMode::edit);
    load_client_to_form(record);
    form.search_input->clearFocus();
    emit opened();
}

// ---------------------------------------------------------------- number

QString ClientForm::get_contract_number_part_from_form() const {
    return after_first_slash(form.input_number->text().trimmed());
}

QString ClientForm::get_contract_number_from_form() const {
    const QComboBox* branch = form.input_branch;
    const QString code = branch->currentIndex() >= 0 ? branch->currentData().toString() : QString();
    if (branch->currentIndex() < 0 || code.isEmpty())
        return form.input_number->text().trimmed();
    return code + u'/' + get_contract_number_part_from_form();
}

void ClientForm::generate_number() {
    if (!form.check_auto_number->isChecked() && form_page.mode() != FormMode::edit)
        return;
    if (form.input_branch->currentIndex() < 0)
        return;
    const QString code = form.input_branch->currentData().toString();
    if (code.isEmpty())
        return;
    try {
        form.input_number->setText(register_cache::next_contract_number(code));
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }
}

void ClientForm::toggle_auto_number() {
    if (form_page.branch_form_open())
        return; // the branch form numbers its codes itself
    // Grey for a number the program chooses, the look's text colour for one
    // typed by hand (white in the dark looks).
    if (form.check_auto_number->isChecked()) {
        form.label_number_validation->setText(QString());
        form.input_number->setReadOnly(true);
        generate_number();
        form_checks::set_number_look(form.input_number, *number_palette, true);
    } else {
        form.input_number->setText(after_first_slash(form.input_number->text().trimmed()));
        form.input_number->setReadOnly(false);
        form_checks::set_number_look(form.input_number, *number_palette, false);
    }
}

void ClientForm::on_branch_changed_for_number() {
    if (form_page.mode() == FormMode::add && form.check_auto_number->isChecked()) {
        generate_number();
        QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
        return;
    }
    if (form.input_branch->currentIndex() < 0)
        return;
    const QString text = form.input_number->text().trimmed();
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0 || slash + 1 >= text.size())
        return;
    form.input_number->setText(form.input_branch->currentData().toString() + u'/' +
                               text.mid(slash + 1));
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
}

void ClientForm::validate_contract_number_live() {
    QLabel* verdict = form.label_number_validation;
    if (form_page.branch_form_open()) {
        verdict->setText(QString());
        verdict->hide();
        return;
    }
    verdict->show();
    const QString part = get_contract_number_part_from_form();
    if (form.check_auto_number->isChecked() || part.isEmpty()) {
        verdict->setText(QString());
        return;
    }
    if (!all_digits(part)) {
        set_verdict(verdict, QStringLiteral("\u26A0\uFE0F Только цифры"), theme::Accent::format);
        return;
    }
    if (part.size() != 6) {
        set_verdict(verdict, QStringLiteral("\u26A0\uFE0F Ровно 6 цифр"), theme::Accent::format);
        return;
    }
    bool taken = false;
    try {
        taken = register_cache::number_taken(get_contract_number_from_form(), editing_number);
    } catch (const std::exception& error) {
        verdict->setText(QString());
        notification::show_error(&window, error);
        return;
    }
    if (taken)
        set_verdict(verdict, QStringLiteral("✖ Номер занят"), theme::Accent::taken);
    else
        set_verdict(verdict, QStringLiteral("✔ Номер свободен"), theme::Accent::free);
}

void ClientForm::validate_email_live() {
    ClientFormRows::validate_email_field(form.input_email, form.label_email_validation);
}

// ---------------------------------------------------------------- preview

void ClientForm::update_live_preview() {
    if (!form_page.client_form_open())
        return; // the branch form previews itself; a card is not overwritten
    info_panel.show_card(preview_card());
}

InfoCard ClientForm::preview_card() const {
    InfoCard card;
    card.name = or_dash(form.input_name->text().trimmed());
    card.id = or_dash(form.input_id->text().trimmed());
    card.number = or_dash(get_contract_number_from_form());
    card.date = form_date_text();
    card.branch = or_dash(form.input_branch->currentText());
    card.address = or_dash(form.input_address->text().trimmed());
    card.type = or_dash(form.input_type->text().trimmed());

    QStringList phones;
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(form.phones_container_layout)) {
        const QString number = row.number->text().trimmed();
        if (!number.isEmpty())
            phones << QStringLiteral("• ") + row.type->currentText() + QStringLiteral(" — ") +
                          row.code->currentText() + u' ' + number;
    }
    card.phones = phones.isEmpty() ? DASH : phones.join(u'\n');

    QStringList emails;
    const auto email = [&emails](const QComboBox* type, const QLineEdit* field) {
        const QString address = field->text().trimmed();
        if (!address.isEmpty())
            emails << QStringLiteral("• ") + (type ? type->currentText() : QString()) +
                          QStringLiteral(" — ") + address;
    };
    email(form.input_email_type, form.input_email);
    for (const form_rows::EmailRow& row : form_rows::email_rows(form.emails_container_layout))
        email(row.type, row.address);
    card.email = emails.isEmpty() ? DASH : emails.join(u'\n');

    QStringList services;
    for (const form_rows::ServiceRow& row :
         form_rows::service_rows(form.services_container_layout)) {
        const QString name = row.name->currentText().trimmed();
        const QString price = row.price->text().trimmed();
        const QString symbol = symbol_of(row.currency ? row.currency->currentText() : QString());
        if (!name.isEmpty() && !price.isEmpty())
            services << QStringLiteral("• ") + name + QStringLiteral(" — ") + symbol + u' ' + price;
        else if (!price.isEmpty())
            services << QStringLiteral("• — ") + symbol + u' ' + price;
        else if (!name.isEmpty())
            services << QStringLiteral("• ") + name;
    }
    card.services = services.isEmpty() ? DASH : services.join(u'\n');

    const QString total = form.input_total->text();
    const qsizetype dash = total.lastIndexOf(DASH);
    card.amount = or_dash(dash < 0 ? QString() : total.mid(dash + 1).trimmed());

    card.comment = or_dash(info_card::wrap_long_text(form.input_comment->toPlainText().trimmed()));
    return card;
}

void ClientForm::update_live_name() {
    if (form_page.mode() == FormMode::view)
        return;
    info_panel.set_name(or_dash(form.input_name->text().trimmed()));
}

// ---------------------------------------------------------------- saving

void ClientForm::save_client() {
    QStringList problems;

    const QString part = get_contract_number_part_from_form();
    const QString number = get_contract_number_from_form();
    try {
        if (part.isEmpty())
            problems << QStringLiteral("Номер договора обязателен");
        else if (!all_digits(part))
            problems << QStringLiteral("Номер договора должен содержать только цифры");
        else if (part.size() != 6)
            problems << QStringLiteral("Номер договора должен содержать 6 цифр");
        else if (!automatic_number() && register_cache::number_taken(number, editing_number))
            problems << QStringLiteral("Номер договора уже занят");
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
        return;
    }

    Json phones = Json::array();
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(form.phones_container_layout)) {
        const QString digits = row.number->text().trimmed();
        if (digits.isEmpty())
            continue;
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
    take_email(form.input_email_type, form.input_email);
    for (const form_rows::EmailRow& row : form_rows::email_rows(form.emails_container_layout))
        take_email(row.type, row.address);

    Json services = Json::array();
    double amount = 0.0;
    Json totals = Json::object();
    for (const form_rows::ServiceRow& row :
         form_rows::service_rows(form.services_container_layout)) {
        const QString name = row.name->currentText().trimmed();
        const QString price_field = row.price->text().trimmed();
        if (name.isEmpty() && price_field.isEmpty())
            continue;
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
        amount += *value;
        const std::string code = json_text::to_std(currency.trimmed());
        if (!code.empty())
            totals[code] = totals.value(code, 0.0) + *value;
    }

    if (!problems.isEmpty()) {
        notification::show_notification(&window, problems.join(QStringLiteral(" • ")),
                                        ToastKind::warning);
        return;
    }

    const QComboBox* branch_box = form.input_branch;
    const int branch = branch_box->currentIndex();
    const QString code = branch >= 0 ? branch_box->currentData().toString() : QString();
    const QString branch_name =
        form_rows::is_unlisted(branch_box, branch)
            ? branch_box->itemData(branch, STORED_BRANCH_NAME_ROLE).toString()
            : branch_box->currentText();

    Json record = Json::object();
    record["number"] = json_text::to_std(number);
    record["city_code"] = json_text::to_std(code);
    record["city_name"] = json_text::to_std(branch_name);
    record["date"] = json_text::to_std(form_date_text());
    record["name"] = json_text::to_std(form.input_name->text().trimmed());
    record["id_code"] = json_text::to_std(form.input_id->text().trimmed());
    record["address"] = json_text::to_std(form.input_address->text().trimmed());
    record["emails"] = std::move(emails);
    record["phones"] = std::move(phones);
    record["object_type"] = json_text::to_std(form.input_type->text().trimmed());
    record["services"] = std::move(services);
    record["amount"] = amount;
    record["totals_by_currency"] = std::move(totals);
    record["comment"] = json_text::to_std(form.input_comment->toPlainText().trimmed());

    const std::optional<client_service::SavedClient> saved = store_client_record(record);
    if (!saved)
        return;
    QString message = QStringLiteral("Клиент добавлен");
    if (saved->replaced)
        message = QStringLiteral("Клиент обновлен");
    else if (saved->drawn_again)
        message = QStringLiteral("Клиент добавлен под номером %1 (%2 уже занят)")
                      .arg(saved->number, number);
    notification::show_notification(&window, message, ToastKind::success);
    // The record is stored: the form is closed whatever the reload below meets.
    editing_number.reset();
    editing_record.reset();
    form_page.set_mode(FormMode::view);
    form.check_auto_number->setEnabled(true);
    try {
        // The register cache already holds the record; showing the clients
        // page re-fills the table from it (a refresh_data() first would fill
        // it twice, half a second each at 100,000 clients).
        pages.show_page(PageMode::clients);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }
}

bool ClientForm::automatic_number() const {
    return form_page.mode() == FormMode::add && form.check_auto_number->isChecked();
}

std::optional<client_service::SavedClient> ClientForm::store_client_record(const Json& record) {
    // Under the data folder's lock the core checks the record being edited
    // and the number again; when the record changed meanwhile, the user says
    // what to do.
    std::optional<Json> opened = editing_record;
    const bool automatic = automatic_number();
    for (;;) {
        try {
            return client_service::save_client_record(record, opened, automatic);
        } catch (const client_service::EditConflict& conflict) {
            const bool deleted = conflict.kind() == client_service::EditConflict::Kind::deleted;
            switch (ask_about_conflict(&window, conflict, editing_number.value_or(QString()))) {
            case ConflictChoice::keep_mine:
                opened = deleted ? std::nullopt : std::optional<Json>(conflict.current());
                continue;
            case ConflictChoice::take_stored:
                if (deleted) {
                    cancel_client_form();
                } else {
                    editing_record = conflict.current();
                    load_client_to_form(conflict.current());
                    emit ClientForm::opened(); // filled anew: nothing typed in it yet
                    notification::show_notification(
                        &window, QStringLiteral("В форму загружена сохранённая версия объекта"),
                        ToastKind::info);
                }
                return std::nullopt;
            case ConflictChoice::cancel:
                return std::nullopt;
            }
        } catch (const UserError& refusal) {
            notification::show_notification(&window, refusal.message(), ToastKind::warning);
            return std::nullopt; // nothing was written; the form stays as it is
        } catch (const std::exception& error) {
            // Nothing was written (a busy folder says so); the form stays as it is.
            notification::show_error(&window, error);
            return std::nullopt;
        }
    }
}
