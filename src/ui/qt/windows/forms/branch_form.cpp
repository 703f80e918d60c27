/*
 * Runs adding and editing of a branch on the page and fields shared with the client form. Opening
 * sets the mode, clears the shared fields, fills them and shows a preview card in the info panel;
 * saving checks the texts, writes through branch_service and returns to the branch list.
 * editing_code and editing_record are set only for an edit, and the record is the baseline for
 * noticing another program's change. The field signals consult the mode, so it is switched before
 * the fields change, on opening and on closing alike.
 */
#include "ui/qt/windows/forms/branch_form.h"

#include "core/errors.h"
#include "core/services/branch_input.h"
#include "core/services/branch_service.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/forms/form_checks.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

using form_checks::set_verdict;
using info_card::DASH;
using info_card::or_dash;
using notification::ToastKind;

// The objects passed in are kept by reference or pointer and so have to outlive this form. The
// connections name `this` as their context, so Qt cuts them when the form is destroyed. The fields
// connected here are `needed` in the form table, so bind() has already ruled out null.
BranchForm::BranchForm(QWidget& window, const FormObjects& form, const ThemePalette& palette,
                       FormPage& form_page, InfoPanel& info_panel, ClientForm& client_form,
                       BranchesPage& branches_page, Pages& pages, ActiveTable& active_table)
    : window(window), form(form), number_palette(&palette), form_page(form_page),
      info_panel(info_panel), client_form(client_form), branches_page(branches_page), pages(pages),
      active_table(active_table) {
    // The branch form's own reactions to the fields it shares with the client
    // form; each does nothing while the client form is open. They run after
    // the client form's, so the code check follows the number check.
    const auto preview = [this] {
        update_branch_live_preview();
    };
    connect(form.input_number, &QLineEdit::textChanged, this, [this] {
        update_branch_live_preview();
        validate_branch_code_live();
    });
    connect(form.check_auto_number, &QCheckBox::stateChanged, this,
            [this] { toggle_branch_auto_code(); });
    connect(form.input_date, &QDateEdit::dateChanged, this, preview);
    for (QLineEdit* field : {form.input_name, form.input_address, form.input_type})
        connect(field, &QLineEdit::textChanged, this, preview);
    connect(form.input_comment, &QTextEdit::textChanged, this, preview);
}

void BranchForm::show_branch_fields(const QString& title, const QString& subtitle) {
    // The hidden button and the edit button's clearing role last until close_to_branches()
    // reverses both.
    form.btn_more->hide();
    info_panel.set_edit_button_clears(true);

    info_panel.clear_selection();
    form.stackedWidget_pages->setCurrentWidget(form.page_add);
    // Empties what the shared fields held before, so the openers write their values only after
    // show_branch_fields() returns.
    client_form.clear_client_form();

    for (QWidget* field : std::initializer_list<QWidget*>{
             form.input_number, form.check_auto_number, form.input_date, form.input_name,
             form.input_address, form.input_type, form.input_comment})
        field->show();
    // The containers are optional in the form; where one is absent the inner widget is hidden in
    // its place. The casts give the list one element type.
    for (QWidget* hidden :
         {static_cast<QWidget*>(form.input_branch), static_cast<QWidget*>(form.input_id),
          form.phones_container ? form.phones_container : form.phones_widget,
          form.emails_container ? form.emails_container : form.emails_widget,
          form.services_container ? form.services_container : form.services_widget,
          static_cast<QWidget*>(form.input_total)})
        hidden->hide();

    pages.update_page_header(title, subtitle);
    form.input_name->setPlaceholderText(QStringLiteral("Название филиала"));
    form.input_address->setPlaceholderText(QStringLiteral("Адрес филиала"));
    form.input_type->setPlaceholderText(QStringLiteral("Тип филиала"));
    form.input_comment->setPlaceholderText(QStringLiteral("Комментарий"));
}

void BranchForm::open_branch_form() {
    form_page.set_mode(FormMode::add_branch);
    editing_code.reset();
    editing_record.reset();
    form.input_number->setToolTip(QString());
    show_branch_fields(QStringLiteral("Добавление филиала"),
                       QStringLiteral("Создание нового филиала"));

    {
        // With its signals blocked, setting the box does not run toggle_branch_auto_code(). The
        // explicit call after this block runs it once, also when the box was checked already and
        // would have sent no signal.
        const QSignalBlocker blocker(form.check_auto_number);
        form.input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        form.check_auto_number->setText(QString());
        form.check_auto_number->setEnabled(true);
        form.check_auto_number->setChecked(true);
        form.check_auto_number->setFixedHeight(form.input_number->height());
        form.input_number->setReadOnly(true);
    }
    toggle_branch_auto_code();

    show_opened_form();
}

void BranchForm::show_opened_form() {
    // Filling the code field may have run the live check through textChanged, so its verdict is
    // blanked here, after the fill. A space instead of an empty text leaves the label with a line
    // of text.
    form.label_number_validation->setText(QStringLiteral(" "));
    form.label_number_validation->show();
    form.info_panel->show();
    update_branch_live_preview();
    // A zero timer fires once control is back in the event loop, so the button is placed after the
    // work of opening; with `this` as context it is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] { active_table.update_scroll_button_position(); });
    form.search_input->clearFocus();
    emit opened();
}

// The record is looked up before anything on screen changes, so when the branch is gone or the
// register cannot be read, the user gets a message, false comes back and the current page stays as
// it was.
bool BranchForm::open_branch_edit(const QString& code) {
    Json record;
    try {
        const Json& cities = register_cache::cities();
        const auto found = cities.find(json_text::to_std(code));
        if (found == cities.end()) {
            notification::show_notification(&window, QStringLiteral("Филиал не найден"),
                                            ToastKind::error);
            return false;
        }
        // A copy is taken, so the baseline for saving does not follow later changes of the cache.
        // An entry that is not an object is treated as an empty record.
        record = found->is_object() ? *found : Json::object();
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
        return false;
    }
    // The mode goes first: in edit mode the live check accepts the code, whereas in add mode the
    // branch's own code would be looked up as a new one.
    form_page.set_mode(FormMode::edit_branch);
    editing_code = code;
    editing_record = record;
    show_branch_fields(QStringLiteral("Редактировать филиал"),
                       QStringLiteral("Редактирование филиала"));

    // The code names the branch in every client's number: it is shown, not
    // changed here.
    {
        // Unchecking would otherwise signal the toggle handler while the box is only being set up.
        const QSignalBlocker blocker(form.check_auto_number);
        form.check_auto_number->setText(QString());
        form.check_auto_number->setChecked(false);
        form.check_auto_number->setEnabled(false);
        form.check_auto_number->setFixedHeight(form.input_number->height());
        form.input_number->setText(code);
        form.input_number->setReadOnly(true);
        form_checks::set_number_look(form.input_number, *number_palette, true);
    }
    form.input_number->setToolTip(QStringLiteral("Код филиала не меняется"));
    const branch_input::BranchInput texts = branch_input::from_record(record);
    form.input_name->setText(texts.name);
    form.input_address->setText(texts.address);
    form.input_type->setText(texts.branch_type);
    form.input_comment->setPlainText(texts.comment);
    client_form.set_form_date(texts.date);

    show_opened_form();
    return true;
}

void BranchForm::toggle_branch_auto_code() {
    if (form_page.mode() != FormMode::add_branch)
        return; // an edited branch keeps its code
    // The code's colour comes from the look: muted while it is automatic.
    if (form.check_auto_number->isChecked()) {
        // The code is drawn afresh each time the box is checked, replacing whatever was typed. The
        // verdict is blanked after setText(), because the change may have run the live check.
        form.input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        form.input_number->setReadOnly(true);
        form.label_number_validation->setText(QStringLiteral(" "));
        form.label_number_validation->show();
        form_checks::set_number_look(form.input_number, *number_palette, true);
    } else {
        // The drawn code stays in the field as a start for typing. No verdict appears until the
        // text changes, but save_branch() checks the code in any case.
        form.input_number->setReadOnly(false);
        form_checks::set_number_look(form.input_number, *number_palette, false);
    }
    update_branch_live_preview();
}

// Returns false only for a new branch's code that fails the check, and shows the reason beside the
// field. When the branch form is closed or an existing branch is edited it returns true, meaning
// no objection.
bool BranchForm::validate_branch_code_live() {
    if (!form_page.branch_form_open())
        return true;
    if (form_page.mode() == FormMode::edit_branch) {
        form.label_number_validation->setText(QStringLiteral(" "));
        return true; // the branch's own code, not a new one
    }
    QLabel* verdict = form.label_number_validation;
    const QString code = form.input_number->text().trimmed();
    verdict->show();
    // The code is compared with the register as the cache holds it now, so this is advice while
    // typing; add_branch() can still refuse the code when saving.
    switch (branch_input::check_code(code, register_cache::cities())) {
    case branch_input::CodeVerdict::too_short:
        set_verdict(verdict, QStringLiteral("\u26A0 Минимум 2 цифры"), theme::Accent::format);
        return false;
    case branch_input::CodeVerdict::not_digits:
        set_verdict(verdict, QStringLiteral("\u26A0 Только цифры"), theme::Accent::format);
        return false;
    case branch_input::CodeVerdict::too_long:
        set_verdict(verdict, QStringLiteral("\u26A0 Максимум 4 цифры"), theme::Accent::format);
        return false;
    case branch_input::CodeVerdict::taken:
        set_verdict(verdict, QStringLiteral("✖ Код уже существует"), theme::Accent::taken);
        return false;
    case branch_input::CodeVerdict::free:
        break;
    }
    set_verdict(verdict, QStringLiteral("✔ Код свободен"), theme::Accent::free);
    return true;
}

void BranchForm::update_branch_live_preview() {
    if (!form_page.branch_form_open())
        return;
    info_panel.show_card(branch_preview_card());
}

// Builds the card from the fields as they stand, trimmed and unchecked, so half-filled forms
// preview too, with dashes for empty texts. Nothing here changes the form or the register.
InfoCard BranchForm::branch_preview_card() const {
    const QString name = form.input_name->text().trimmed();
    const QString code = form.input_number->text().trimmed();
    const QString type = form.input_type->text().trimmed();
    const QString comment = form.input_comment->toPlainText().trimmed();
    // An edited branch keeps its clients; a new one has none yet.
    qsizetype clients = 0;
    if (editing_code) {
        try {
            // An empty search text with the branch's code selects by branch alone, and the size of
            // the result is the client count.
            clients = register_cache::search_and_filter(QString(), *editing_code).size();
        } catch (const std::exception&) {
            // The count is only shown; the card still previews the fields.
        }
    }
    InfoCard card;
    card.kind = InfoCard::Kind::branch;
    card.name = or_dash(name);
    card.id = QStringLiteral("Код: ") + or_dash(code);
    card.number = DASH;
    card.date = editing_code ? or_dash(client_form.form_date_text())
                             : form.input_date->date().toString(QStringLiteral("dd.MM.yyyy"));
    card.branch = or_dash(name);
    card.address = or_dash(form.input_address->text().trimmed());
    // The default word is for the card only; branch_input_from_form() passes an empty type on as
    // empty.
    card.type = type.isEmpty() ? QStringLiteral("Филиал") : type;
    card.phones = DASH;
    card.email = DASH;
    card.services = QStringLiteral("Клиентов: %1").arg(clients);
    card.amount = DASH;
    card.comment = comment.isEmpty() ? DASH : info_card::wrap_long_text(comment);
    return card;
}

// Hands the texts over as typed, without the trimming the preview does; judging them is left to
// check_branch().
branch_input::BranchInput BranchForm::branch_input_from_form() const {
    branch_input::BranchInput input;
    input.name = form.input_name->text();
    // An edited branch keeps a stored date the box cannot show.
    input.date = editing_code ? client_form.form_date_text()
                              : form.input_date->date().toString(QStringLiteral("dd.MM.yyyy"));
    input.address = form.input_address->text();
    input.branch_type = form.input_type->text();
    input.comment = form.input_comment->toPlainText();
    return input;
}

std::optional<Json> BranchForm::checked_record() {
    branch_input::CheckedBranch checked = branch_input::check_branch(branch_input_from_form());
    if (!checked.record)
        notification::show_notification(&window, checked.problem, ToastKind::warning);
    // The record is a member of a local struct, so without the move it would be copied on return.
    return std::move(checked.record);
}

void BranchForm::save_branch() {
    const QString code = form.input_number->text().trimmed();
    // An edit leaves through this branch and never reaches the code check below. Each failure
    // returns with the form still open and the typed values kept.
    if (form_page.mode() == FormMode::edit_branch && editing_code) {
        const std::optional<Json> record = checked_record();
        if (!record || !store_branch_edit(*record))
            return;
        notification::show_notification(&window, QStringLiteral("Филиал обновлен"),
                                        ToastKind::success);
        close_to_branches(editing_code);
        return;
    }
    // An automatic code is drawn again when saving (another program may
    // have taken it meanwhile); a typed one must pass the check.
    const bool automatic = form.check_auto_number->isChecked();
    // The code is judged before the other fields, so a bad code is the first thing the user is
    // told about. An automatic code skips the check.
    if (!automatic && !validate_branch_code_live()) {
        notification::show_notification(&window, QStringLiteral("Проверьте код филиала"),
                                        ToastKind::warning);
        return;
    }
    const std::optional<Json> record = checked_record();
    if (!record)
        return;
    QString stored;
    try {
        // The returned code is the one really stored. If the form showed 05 and an automatic draw
        // gave 06, the message below names both.
        stored = branch_service::add_branch(code, *record, automatic);
    } catch (const UserError& error) {
        notification::show_notification(&window, error.message(), ToastKind::warning);
        return;
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
        return;
    }

    notification::show_notification(
        &window,
        stored == code
            ? QStringLiteral("Филиал добавлен")
            : QStringLiteral("Филиал добавлен с кодом %1 (код %2 уже занят)").arg(stored, code),
        ToastKind::success);
    close_to_branches(std::nullopt);
}

// Tries the write until it succeeds, the user declines or an error stops it; true means stored.
// editing_record is left alone, so after a refusal the next save starts from the originally opened
// record and can ask again.
bool BranchForm::store_branch_edit(const Json& record) {
    std::optional<Json> opened = editing_record;
    for (;;) {
        try {
            branch_service::update_branch(*editing_code, record, opened);
            return true;
        } catch (const branch_service::BranchChanged& changed) {
            // Another program changed the branch since the form showed it:
            // the user says whose values stay.
            if (!dialogs::ask_yes_no(
                    &window, QStringLiteral("Филиал изменён"),
                    QStringLiteral("Пока вы редактировали филиал %1, другой пользователь "
                                   "изменил его.\n\nСохранить ваши данные поверх его изменений?")
                        .arg(*editing_code)))
                return false; // nothing written; the form stays as it is
            // The version the user agreed to overwrite becomes the new baseline. If the branch
            // changes once more before the next try, the question comes again instead of the newer
            // change being lost.
            opened = changed.current();
        } catch (const UserError& refusal) {
            notification::show_notification(&window, refusal.message(), ToastKind::warning);
            return false;
        } catch (const StorageError& error) {
            notification::show_error(&window, error);
            return false;
        }
    }
}

// The code is taken by value on purpose: save_branch() passes editing_code itself, which is reset
// below, and a reference would be empty by the time the card is shown. Without a code, as after
// adding, no card is opened.
void BranchForm::close_to_branches(std::optional<QString> code) {
    // Leaving the form mode first keeps the signals raised by clearing the fields from drawing the
    // preview again.
    form_page.set_mode(FormMode::view);
    editing_code.reset();
    editing_record.reset();
    form.input_number->setToolTip(QString());
    pages.set_page_mode(PageMode::branches);
    client_form.clear_client_form();
    info_panel.clear_selection();
    info_panel.set_edit_button_clears(false);
    form.btn_more->show();
    // The list is rendered again before the card is opened, so both show the register after the
    // save.
    branches_page.render_branch_page();
    if (code)
        branches_page.show_branch_card(*code); // the card shows what was saved
}
