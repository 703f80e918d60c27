#include "ui/qt/windows/forms/branch_form.h"

#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/storage/register_cache.h"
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

using form_checks::all_digits;
using form_checks::set_verdict;
using info_card::DASH;
using info_card::or_dash;
using notification::ToastKind;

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

void BranchForm::open_branch_form() {
    form_page.set_mode(FormMode::add_branch);
    form.btn_more->hide();
    info_panel.set_edit_button_clears(true);

    info_panel.clear_selection();
    form.stackedWidget_pages->setCurrentWidget(form.page_add);
    client_form.clear_client_form();

    for (QWidget* field : std::initializer_list<QWidget*>{
             form.input_number, form.check_auto_number, form.input_date, form.input_name,
             form.input_address, form.input_type, form.input_comment})
        field->show();
    for (QWidget* hidden :
         {static_cast<QWidget*>(form.input_branch), static_cast<QWidget*>(form.input_id),
          form.phones_container ? form.phones_container : form.phones_widget,
          form.emails_container ? form.emails_container : form.emails_widget,
          form.services_container ? form.services_container : form.services_widget,
          static_cast<QWidget*>(form.input_total)})
        hidden->hide();

    pages.update_page_header(QStringLiteral("Добавление филиала"),
                             QStringLiteral("Создание нового филиала"));
    form.input_name->setPlaceholderText(QStringLiteral("Название филиала"));
    form.input_address->setPlaceholderText(QStringLiteral("Адрес филиала"));
    form.input_type->setPlaceholderText(QStringLiteral("Тип филиала"));
    form.input_comment->setPlaceholderText(QStringLiteral("Комментарий"));

    {
        const QSignalBlocker blocker(form.check_auto_number);
        form.input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        form.check_auto_number->setText(QString());
        form.check_auto_number->setEnabled(true);
        form.check_auto_number->setChecked(true);
        form.check_auto_number->setFixedHeight(form.input_number->height());
        form.input_number->setReadOnly(true);
    }
    toggle_branch_auto_code();

    form.label_number_validation->setText(QStringLiteral(" "));
    form.label_number_validation->show();
    form.info_panel->show();
    update_branch_live_preview();
    QTimer::singleShot(0, this, [this] { active_table.update_scroll_button_position(); });
    form.search_input->clearFocus();
}

void BranchForm::toggle_branch_auto_code() {
    if (!form_page.branch_form_open())
        return;
    // The code's colour comes from the look: muted while it is automatic.
    if (form.check_auto_number->isChecked()) {
        form.input_number->setText(branch_service::generate_branch_code(register_cache::cities()));
        form.input_number->setReadOnly(true);
        form.label_number_validation->setText(QStringLiteral(" "));
        form.label_number_validation->show();
        form_checks::set_number_look(form.input_number, *number_palette, true);
    } else {
        form.input_number->setReadOnly(false);
        form_checks::set_number_look(form.input_number, *number_palette, false);
    }
    update_branch_live_preview();
}

bool BranchForm::validate_branch_code_live() {
    if (!form_page.branch_form_open())
        return true;
    QLabel* verdict = form.label_number_validation;
    const QString code = form.input_number->text().trimmed();
    verdict->show();
    if (code.size() < 2) {
        set_verdict(verdict, QStringLiteral("\u26A0 Минимум 2 цифры"), theme::Accent::format);
        return false;
    }
    if (!all_digits(code)) {
        set_verdict(verdict, QStringLiteral("\u26A0 Только цифры"), theme::Accent::format);
        return false;
    }
    if (code.size() > 4) {
        set_verdict(verdict, QStringLiteral("\u26A0 Максимум 4 цифры"), theme::Accent::format);
        return false;
    }
    if (register_cache::cities().contains(json_text::to_std(code))) {
        set_verdict(verdict, QStringLiteral("✖ Код уже существует"), theme::Accent::taken);
        return false;
    }
    set_verdict(verdict, QStringLiteral("✔ Код свободен"), theme::Accent::free);
    return true;
}

void BranchForm::update_branch_live_preview() {
    if (!form_page.branch_form_open())
        return;
    const QString name = form.input_name->text().trimmed();
    const QString code = form.input_number->text().trimmed();
    const QString type = form.input_type->text().trimmed();
    const QString comment = form.input_comment->toPlainText().trimmed();
    InfoCard card;
    card.name = or_dash(name);
    card.id = QStringLiteral("Код: ") + or_dash(code);
    card.number = DASH;
    card.date = form.input_date->date().toString(QStringLiteral("dd.MM.yyyy"));
    card.branch = or_dash(name);
    card.address = or_dash(form.input_address->text().trimmed());
    card.type = type.isEmpty() ? QStringLiteral("Филиал") : type;
    card.phones = DASH;
    card.email = DASH;
    card.services = QStringLiteral("Клиентов: 0");
    card.amount = DASH;
    card.comment = comment.isEmpty() ? DASH : info_card::wrap_long_text(comment);
    info_panel.show_card(card);
}

void BranchForm::save_branch() {
    const QString code = form.input_number->text().trimmed();
    const QString name = form.input_name->text().trimmed();
    // An automatic code is drawn again when saving (another program may
    // have taken it meanwhile); a typed one must pass the check.
    const bool automatic = form.check_auto_number->isChecked();
    if (!automatic && !validate_branch_code_live()) {
        notification::show_notification(&window, QStringLiteral("Проверьте код филиала"),
                                        ToastKind::warning);
        return;
    }
    if (name.isEmpty()) {
        notification::show_notification(&window, QStringLiteral("Введите название филиала"),
                                        ToastKind::warning);
        return;
    }
    Json record = Json::object();
    record["name"] = json_text::from_qstring(name);
    record["date"] =
        json_text::from_qstring(form.input_date->date().toString(QStringLiteral("dd.MM.yyyy")));
    record["address"] = json_text::from_qstring(form.input_address->text().trimmed());
    record["branch_type"] = json_text::from_qstring(form.input_type->text().trimmed());
    record["comment"] = json_text::from_qstring(form.input_comment->toPlainText().trimmed());
    QString stored;
    try {
        stored = branch_service::add_branch(code, record, automatic);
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
    form_page.set_mode(FormMode::view);
    pages.set_page_mode(PageMode::branches);
    client_form.clear_client_form();
    info_panel.clear_selection();
    info_panel.set_edit_button_clears(false);
    form.btn_more->show();
    branches_page.render_branch_page();
}
