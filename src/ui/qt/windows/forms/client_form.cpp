/*
 * Runs the client side of the shared form page: it sets the widgets up once, opens them blank for
 * a new client or filled from a stored record, and keeps the number check, the e-mail check, the
 * total and the live preview in step as fields change. Values the program writes fire the same Qt
 * signals as typing, so opening and loading drive these handlers too, and the order of steps
 * matters. The form page's mode is set first, then open_client_form() clears and refills the
 * boxes, then load_client_to_form() writes the record for an edit. A stored date or branch the
 * widgets cannot represent is kept beside the widget and handed back unchanged until the user
 * picks another. The number and record being edited stay set until the form is cancelled.
 */
#include "ui/qt/windows/forms/client_form.h"

#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/services/client_input.h"
#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/forms/form_checks.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/forms/form_rows.h"
#include "ui/qt/windows/forms/phone_code_box.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using form_checks::set_verdict;
using notification::ToastKind;

namespace {

const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");
const QString EMPTY_TOTAL = QStringLiteral("Итоговая сумма —");
const QString WHITE = QStringLiteral("#ffffff");

// The date box keeps a loaded date that is not dd.MM.yyyy as this property
// and shows it as its special value (the box's minimum date).
const char* const STORED_DATE = "stored_date";
// A branch entry kept for a record whose branch code matches no branch
// holds the record's stored branch name here.
constexpr int STORED_BRANCH_NAME_ROLE = Qt::UserRole + 101;

// Relies on QDateEdit showing its special value text in place of the date whenever the date equals
// the box's minimum. An empty text is stored as well: the property then holds an empty but valid
// QVariant, and the box reads "⚠ без даты".
void set_stored_date(QDateEdit* box, const QString& text) {
    box->setProperty(STORED_DATE, text);
    box->setSpecialValueText(QStringLiteral("⚠ ") +
                             (text.isEmpty() ? QStringLiteral("без даты") : text));
    box->setToolTip(QStringLiteral("Дата записана не в виде дд.мм.гггг и сохранится как есть, "
                                   "пока вы не выберете другую"));
    // The date moves last: dateChanged runs the live preview, and by then form_date_text() already
    // answers with the stored text.
    box->setDate(box->minimumDate());
}

// Writing an invalid QVariant removes the dynamic property. The date itself stays where it was, so
// callers set a real one straight afterwards.
void clear_stored_date(QDateEdit* box) {
    box->setProperty(STORED_DATE, QVariant());
    box->setSpecialValueText(QString());
    box->setToolTip(QString());
}

// All three conditions are needed. Picking another date leaves the property and the special text
// in place, and only the move away from the minimum date tells that the stored text no longer
// applies.
bool shows_stored_date(const QDateEdit* box) {
    return box->property(STORED_DATE).isValid() && !box->specialValueText().isEmpty() &&
           box->date() == box->minimumDate();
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
    // A long branch name does not widen the form past the window: the box
    // keeps a few characters' width and shows the whole name in its list.
    form.input_branch->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // This length counts only together with the size policy set above; the other policies size the
    // box by its entries.
    form.input_branch->setMinimumContentsLength(4);
    // At the smallest window the date gives up a little of its width too.
    form.input_date->setMinimumWidth(128);
    // Its calendar pop-up: named for the look's rules, without week numbers,
    // the weekend in the same ink as the other days (the default red does
    // not read on every look's background; see set_palette).
    QCalendarWidget* calendar = form.input_date->calendarWidget();
    calendar->setObjectName(QStringLiteral("date_calendar"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Applied here so that the calendar has its colours from the start; the same method serves
    // later changes of look.
    set_palette(palette);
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
    // A fixed height keeps the rows below from shifting when the verdict appears or is emptied.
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
    // Read-only alone would still let the field take the focus by click or Tab.
    form.input_total->setFocusPolicy(Qt::NoFocus);
    form.input_total->setCursor(QCursor(Qt::ArrowCursor));
    // Repeated below for the normal, hover and focus states, since a state left out would take its
    // look from a broader style sheet.
    const QString inert = QStringLiteral("background: transparent; "
                                         "border: 1px solid rgba(255,255,255,0.05);");
    form.input_total->setStyleSheet(QStringLiteral("QLineEdit { ") + inert +
                                    QStringLiteral(" font-size: 14px; font-weight: 500;"
                                                   " border-radius: 18px; padding-left: 18px;"
                                                   " selection-background-color: transparent; }"
                                                   " QLineEdit:hover { ") +
                                    inert + QStringLiteral(" } QLineEdit:focus { ") + inert +
                                    QStringLiteral(" }"));

    // Connected last, so the texts and the date set above do not run handlers on a form that is
    // still being set up.
    connect_fields();
}

// The form's connections, in the order their handlers run: the buttons and
// the number first, then the live preview of every field.
void ClientForm::connect_fields() {
    connect(form.input_name, &QLineEdit::textChanged, this, [this] { update_live_name(); });
    // stateChanged fires only on a real change. Code that ticks a box already ticked has to call
    // toggle_auto_number() itself, as open_client_form() does for a new client.
    connect(form.check_auto_number, &QCheckBox::stateChanged, this,
            [this] { toggle_auto_number(); });
    connect(form.btn_add_service, &QPushButton::clicked, this,
            [this] { row_groups.add_service_row(); });
    connect(form.btn_add_phone, &QPushButton::clicked, this,
            [this] { row_groups.add_phone_row(); });
    connect(form.btn_add_email, &QPushButton::clicked, this,
            [this] { row_groups.add_email_row(); });
    // Qt runs slots in the order they were connected, so the number follows the new branch before
    // the preview connected to the same signal further down is drawn.
    connect(form.input_branch, &QComboBox::currentIndexChanged, this, [this] {
        on_branch_changed_for_number();
        validate_contract_number_live();
    });
    // Connected before the preview of the same field, so the total is already recomputed when that
    // preview runs.
    connect(form.input_service_price, &QLineEdit::textChanged, this,
            [this] { row_groups.update_total(); });
    connect(&row_groups, &ClientFormRows::changed, this, [this] { update_live_preview(); });

    const auto preview = [this] {
        update_live_preview();
    };
    // textChanged, unlike textEdited, also fires for setText(), so generated and loaded numbers
    // are previewed and checked just like typed ones.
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

namespace {

// A palette colour text ("#rrggbb" or "rgba(r, g, b, a)") as an opaque colour.
QColor solid(const char* text) {
    const QString css = QString::fromUtf8(text).trimmed();
    if (css.startsWith(QLatin1String("rgba(")) && css.endsWith(QLatin1Char(')'))) {
        // Cuts off the five characters of "rgba(" and the closing bracket. "rgba(20, 30, 40, 0.5)"
        // has 21 characters, so mid(5, 15) gives "20, 30, 40, 0.5"; the first three parts make
        // QColor(20, 30, 40) and the alpha is dropped.
        const QStringList parts = css.mid(5, css.size() - 6).split(QLatin1Char(','));
        if (parts.size() >= 3)
            return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(),
                          parts[2].trimmed().toInt());
    }
    // "#rrggbb" texts come straight here, as does an rgba text with fewer than three parts; a text
    // QColor cannot read gives an invalid colour.
    return QColor(css);
}

} // namespace

void ClientForm::set_palette(const ThemePalette& palette) {
    // Only the address is kept, so the palette must outlive its use by this form.
    // toggle_auto_number() reads it for the number field's look whenever it runs.
    number_palette = &palette;
    // The days and the week days' row carry their colours themselves: the
    // calendar paints its cells in its own palette, which the looks leave
    // see-through.
    QCalendarWidget* calendar = form.input_date->calendarWidget();
    QTextCharFormat cells;
    cells.setBackground(solid(palette.combo_popup_bg));
    cells.setForeground(solid(palette.combo_popup_text));
    // A format is set for each of the seven days, because the calendar's own weekend format would
    // otherwise still colour Saturday and Sunday.
    for (const Qt::DayOfWeek day : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday,
                                    Qt::Friday, Qt::Saturday, Qt::Sunday})
        calendar->setWeekdayTextFormat(day, cells);
    QTextCharFormat header = cells;
    header.setFontWeight(QFont::DemiBold);
    calendar->setHeaderTextFormat(header);
    // The calendar pop-up opens from inside the form's scroll area, whose
    // rule makes every widget in it see-through (a pop-up window then shows
    // black behind its days): its own sheet, in the box lists' colours,
    // comes before the application's.
    form.input_date->calendarWidget()->setStyleSheet(
        QStringLiteral("QAbstractItemView { background-color: %1; alternate-background-color: %1;"
                       " color: %2; selection-background-color: %3; selection-color: %4;"
                       " outline: none; }"
                       "QAbstractItemView QWidget, QWidget#qt_calendar_navigationbar {"
                       " background-color: %1; }")
            .arg(QString::fromUtf8(palette.combo_popup_bg),
                 QString::fromUtf8(palette.combo_popup_text),
                 QString::fromUtf8(palette.combo_item_selected_bg),
                 QString::fromUtf8(palette.combo_item_selected_text)));
}

// Decides whether the box can hold the text without changing it.
void ClientForm::set_form_date(const QString& text) {
    const QDate date = QDate::fromString(text, DATE_FORMAT);
    // Parsing is not enough: the date must also write back as the same text. "05.03.2024" passes.
    // "5.3.2024" is kept as stored text, since the format would turn it into "05.03.2024", and
    // "31.02.2024" is kept because no such day exists.
    if (date.isValid() && date.toString(DATE_FORMAT) == text) {
        // The old stored text goes first. Otherwise a real date equal to the box's minimum would
        // still be read as that text.
        clear_stored_date(form.input_date);
        form.input_date->setDate(date);
    } else {
        set_stored_date(form.input_date, text);
    }
}

// Gives the loaded text back character for character while the box still shows it, so an unusual
// date is not reformatted just by opening the record.
QString ClientForm::form_date_text() const {
    if (shows_stored_date(form.input_date))
        return form.input_date->property(STORED_DATE).toString();
    return form.input_date->date().toString(DATE_FORMAT);
}

// ---------------------------------------------------------------- opening

void ClientForm::show_add() {
    // The check for a branch comes before any change to the page, so a refusal or a failed read
    // leaves the user where they were.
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
    // The mode must be set before the form is opened: filling the branch box runs
    // on_branch_changed_for_number(), which reads it to choose between a new number and a new
    // prefix.
    form_page.set_mode(FormMode::add);
    info_panel.set_edit_button_clears(true);
    form.btn_more->hide();
    open_client_form(FormMode::add);
    emit opened();
}

// Shared by adding and editing. The caller has already set the same mode on the form page, and for
// an edit it loads the record afterwards, since this method empties the fields.
void ClientForm::open_client_form(FormMode mode) {
    clear_client_form();

    // What the branch form hides.
    form.input_branch->show();
    form.input_id->show();
    // Where a group has no container, its bare widget is shown instead.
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
    // When the branches cannot be read, the error is shown and the form still opens with an empty
    // branch box. No number is generated then, since that needs a selected branch.
    try {
        for (const branch_service::Branch& branch : branch_service::list_branches())
            form.input_branch->addItem(branch.title(), branch.code);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }

    // The first rows' boxes.
    form_rows::fill_phone_codes(form.input_phone_code);
    form_rows::set_popup(form.input_phone_code, 140);
    phone_code_box::show_codes_whole(form.input_phone_code);
    form_rows::fill(form.input_phone_type, form_rows::phone_types());
    form_rows::set_popup(form.input_phone_type, 170);
    form_rows::fill(form.input_email_type, form_rows::email_types());
    form_rows::set_popup(form.input_email_type, 170);
    if (form_rows::is_unlisted(form.input_service_name, form.input_service_name->currentIndex())) {
        // A name kept for the previous record does not pass to this one.
        form_rows::drop_unlisted(form.input_service_name);
        // Keeps the preview and the total from running for this reset while the boxes are still
        // being prepared.
        const QSignalBlocker blocker(form.input_service_name);
        form.input_service_name->setCurrentIndex(-1);
    }
    row_groups.load_service_items(form.input_service_name);
    form_rows::drop_unlisted(form.input_service_currency);
    // The currencies are filled only into an empty box, so later openings keep the list and only
    // lose an entry added for the previous record.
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
    // Ticked in both modes, and for an edit this matters: the untick below is then a real change,
    // so toggle_auto_number() runs and gives the field its look for typing by hand.
    form.check_auto_number->setChecked(true);
    form.input_number->setReadOnly(true);
    form.input_total->setText(EMPTY_TOTAL);

    // The selection is lost here, so open_edit_from_info() reads the selected number before it
    // opens the form.
    info_panel.clear_selection();
    form.stackedWidget_pages->setCurrentWidget(form.page_add);
    form.info_panel->show();

    form.check_auto_number->setFixedHeight(form_rows::template_size(form.input_number).height());
    if (mode == FormMode::edit) {
        pages.update_page_header(QStringLiteral("Редактировать объект"),
                                 QStringLiteral("Редактирование клиента"));
        form.check_auto_number->setChecked(false);
        // A stored client keeps its number unless it is changed by hand or a new branch replaces
        // the part before the slash, so the automatic number is not offered.
        form.check_auto_number->setEnabled(false);
        form.input_number->setReadOnly(false);
    } else {
        pages.update_page_header(QStringLiteral("Добавить объект"), QStringLiteral("Новый клиент"));
        form.check_auto_number->setEnabled(true);
        form.check_auto_number->setChecked(true);
        form.input_number->setReadOnly(true);
        generate_number();
        // Called directly, because the box was ticked already and setChecked(true) emitted
        // nothing. It also gives the field its look for an automatic number.
        toggle_auto_number();
    }
    // Runs when control returns to the event loop; for an edit the record has been loaded by then,
    // so the check sees its number and not a leftover one.
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
    update_live_preview();
}

// Empties what the user fills in but leaves the number, the branch and the date alone. It serves
// both the opening of the form and the panel's edit button, which clears while a form is open.
void ClientForm::clear_client_form() {
    row_groups.kept_amount.reset();
    row_groups.remove_added_rows_by_minus_buttons();
    for (QLineEdit* field : {form.input_name, form.input_id, form.input_address, form.input_email,
                             form.input_type, form.input_phone, form.input_service_price})
        field->clear();
    form.input_comment->clear();
    form_rows::set_filled_in(
        {form.input_service_name, form.input_service_price, form.input_service_currency}, false);
    // Written after the price is cleared, since clearing it runs update_total(), which works on
    // the same total.
    form.input_total->setText(EMPTY_TOTAL);
    update_live_preview();
}

// Needs open_client_form() to have run first: the branch is looked up among the entries it filled
// in, and fields for which the record has no value must already be blank.
void ClientForm::load_client_to_form(const Json& client) {
    row_groups.remove_added_rows_by_minus_buttons();
    const client_input::ClientInput stored = client_input::from_record(client);
    // Set before the rows are filled, because filling the service row already runs update_total().
    row_groups.kept_amount = stored.kept_amount;

    form.input_number->setText(stored.number_field);
    form.input_name->setText(stored.name);
    form.input_id->setText(stored.id_code);
    form.input_address->setText(stored.address);
    form.input_type->setText(stored.object_type);
    form.input_comment->setPlainText(stored.comment);

    // The branch; one that no longer exists stays offered for this record.
    QComboBox* branch_box = form.input_branch;
    const QString& code = stored.branch_code;
    const int branch = branch_box->findData(code);
    if (branch >= 0) {
        branch_box->setCurrentIndex(branch);
    } else {
        const QString& stored_name = stored.branch_name;
        {
            // Adding to an empty box selects the new entry at once. The blocker stops the handlers
            // from seeing it before its stored name and its mark are set.
            const QSignalBlocker blocker(branch_box);
            branch_box->addItem(stored_name.isEmpty() ? code : stored_name, code);
        }
        const int added = branch_box->count() - 1;
        // The name is kept apart from the shown text, which is the code when the name is empty.
        // With code "07" and no name the entry is added as "07", yet record_branch_name() still
        // returns an empty name.
        branch_box->setItemData(added, stored_name, STORED_BRANCH_NAME_ROLE);
        form_rows::mark_unlisted(
            branch_box, added,
            QStringLiteral("Филиала с кодом «%1» нет среди филиалов; запись сохранится с ним, "
                           "пока вы не выберете другой")
                .arg(code));
        branch_box->setCurrentIndex(added);
    }

    set_form_date(stored.date);

    // The first phone goes into the row that is always there and each further one into a row added
    // for it, which is then the last. Three phones therefore add two rows, and none leaves the
    // first row blank.
    for (size_t i = 0; i < stored.phones.size(); ++i) {
        if (i > 0)
            row_groups.add_phone_row();
        const form_rows::PhoneRow row = form_rows::phone_rows(form.phones_container_layout).back();
        form_rows::show_value(row.type, stored.phones[i].type);
        form_rows::show_value(row.code, stored.phones[i].code);
        row.number->setText(stored.phones[i].number);
    }

    for (size_t i = 0; i < stored.emails.size(); ++i) {
        const client_input::Email& email = stored.emails[i];
        // The first address uses the form's own boxes, whose edits also run validate_email_live().
        if (i == 0) {
            form_rows::show_value(form.input_email_type, email.type);
            form.input_email->setText(email.address);
            continue;
        }
        row_groups.add_email_row();
        const form_rows::EmailRow row = form_rows::email_rows(form.emails_container_layout).back();
        form_rows::show_value(row.type, email.type);
        row.address->setText(email.address);
    }

    for (size_t i = 0; i < stored.services.size(); ++i) {
        if (i > 0)
            row_groups.add_service_row();
        const form_rows::ServiceRow row =
            form_rows::service_rows(form.services_container_layout).back();
        // A name from outside the lists goes before "Свой вариант...".
        form_rows::show_value(row.name, stored.services[i].name, row.name->count() - 1);
        row.price->setText(stored.services[i].price);
        form_rows::show_value(row.currency, stored.services[i].currency);
        form_rows::set_filled_in(row, true); // a stored service stays one
    }

    row_groups.update_total();
    update_live_preview();
}

void ClientForm::cancel_client_form() {
    // Asked before the mode changes to view, because the answer decides which table to return to.
    const bool branch_form = form_page.branch_form_open();
    form_page.set_mode(FormMode::view);
    // show_add() does not reset these two. Left set, the abandoned client's number would be passed
    // to the number check of the next new client.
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
        // The selected client may have left the register since it was selected, so it is looked up
        // again and a missing one is reported before any form state changes.
        const std::optional<int> position = register_cache::find(*number);
        if (!position) {
            notification::show_notification(&window, QStringLiteral("Клиент не найден"),
                                            ToastKind::error);
            return;
        }
        record = register_cache::record(*position);
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
        return;
    }
    // Set before the form opens, since the live number check passes it on together with the number
    // in the field.
    editing_number = *number;
    editing_record = record; // a save checks that nobody changed it since
    form_page.set_mode(FormMode::edit);
    form.btn_more->hide();
    info_panel.set_edit_button_clears(true);
    open_client_form(FormMode::edit);
    // Must follow the opening, which clears the fields and fills the branch list that the record's
    // code is searched in.
    load_client_to_form(record);
    form.search_input->clearFocus();
    emit opened();
}

// ---------------------------------------------------------------- number

QString ClientForm::get_contract_number_part_from_form() const {
    return client_input::number_part(form.input_number->text());
}

QString ClientForm::get_contract_number_from_form() const {
    const QComboBox* branch = form.input_branch;
    return client_input::contract_number(
        form.input_number->text(),
        branch->currentIndex() >= 0 ? branch->currentData().toString() : QString());
}

// An unticked box stops this except in edit mode. Without a selected branch, or with an empty
// branch code, nothing happens, and if generating fails the field keeps its text and the error is
// shown.
void ClientForm::generate_number() {
    if (!form.check_auto_number->isChecked() && form_page.mode() != FormMode::edit)
        return;
    if (form.input_branch->currentIndex() < 0)
        return;
    const QString code = form.input_branch->currentData().toString();
    if (code.isEmpty())
        return;
    try {
        form.input_number->setText(client_service::generate_contract_number(code));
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
        // Going over to typing by hand keeps only the number part, the same part whose digits the
        // live check measures; the branch code is taken from the branch box when the full number
        // is built.
        form.input_number->setText(get_contract_number_part_from_form());
        form.input_number->setReadOnly(false);
        form_checks::set_number_look(form.input_number, *number_palette, false);
    }
}

void ClientForm::on_branch_changed_for_number() {
    // An automatic number for a new client is generated afresh for the chosen branch; in the other
    // cases the digits stay and only the prefix may change.
    if (form_page.mode() == FormMode::add && form.check_auto_number->isChecked()) {
        generate_number();
        QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
        return;
    }
    if (form.input_branch->currentIndex() < 0)
        return;
    const QString text = form.input_number->text().trimmed();
    const qsizetype slash = text.indexOf(u'/');
    // Only a text with something after the slash is rewritten; "123456" and "05/" stay as they
    // are.
    if (slash < 0 || slash + 1 >= text.size())
        return;
    // With "05/123456" in the field and branch "07" chosen, the slash is at 2, mid(3) gives
    // "123456", and the field becomes "07/123456".
    form.input_number->setText(form.input_branch->currentData().toString() + u'/' +
                               text.mid(slash + 1));
    QTimer::singleShot(0, this, [this] { validate_contract_number_live(); });
}

// Goes from the cheap tests to the register: a number of the wrong shape gets its verdict without
// a lookup, and only six digits are checked for being taken.
void ClientForm::validate_contract_number_live() {
    QLabel* verdict = form.label_number_validation;
    if (form_page.branch_form_open()) {
        verdict->setText(QString());
        verdict->hide();
        return;
    }
    verdict->show();
    const QString part = get_contract_number_part_from_form();
    // An automatic number and an empty field get no verdict, and an earlier one is wiped.
    if (form.check_auto_number->isChecked() || part.isEmpty()) {
        verdict->setText(QString());
        return;
    }
    switch (client_input::number_shape(part)) {
    case client_input::NumberShape::not_digits:
        set_verdict(verdict, QStringLiteral("\u26A0\uFE0F Только цифры"), theme::Accent::format);
        return;
    case client_input::NumberShape::wrong_length:
        set_verdict(verdict, QStringLiteral("\u26A0\uFE0F Ровно 6 цифр"), theme::Accent::format);
        return;
    case client_input::NumberShape::empty: // told above
    case client_input::NumberShape::six_digits:
        break;
    }
    bool taken = false;
    try {
        // Looks up the full number with its branch code, so the verdict depends on the chosen
        // branch too; that is why a branch change also runs this check.
        taken = register_cache::number_taken(get_contract_number_from_form(), editing_number);
    } catch (const std::exception& error) {
        // Wiped so that a verdict for an earlier text does not stand beside a number that could
        // not be checked.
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

// For a branch that is no longer listed this returns the name as it was stored, even an empty one,
// because the box may be showing the code in its place.
QString ClientForm::record_branch_name() const {
    const QComboBox* branch_box = form.input_branch;
    const int branch = branch_box->currentIndex();
    return form_rows::is_unlisted(branch_box, branch)
               ? branch_box->itemData(branch, STORED_BRANCH_NAME_ROLE).toString()
               : branch_box->currentText();
}
