// The client form's saving: the fields gathered for the core's checks, the
// problems shown, the record stored, and the dialog for a record that
// another program changed or deleted while it was being edited.

#include "core/errors.h"
#include "core/services/client_input.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/forms/form_rows.h"
#include "ui/qt/windows/pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using notification::ToastKind;

namespace {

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

void ClientForm::save_client() {
    client_input::ClientInput input;
    input.number_field = form.input_number->text();
    input.automatic_number = automatic_number();
    input.editing_number = editing_number;
    if (form.input_branch->currentIndex() >= 0) {
        input.branch_code = form.input_branch->currentData().toString();
        input.branch_name = record_branch_name();
    }
    input.date = form_date_text();
    input.name = form.input_name->text();
    input.id_code = form.input_id->text();
    input.address = form.input_address->text();
    input.object_type = form.input_type->text();
    input.comment = form.input_comment->toPlainText();
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(form.phones_container_layout))
        input.phones.push_back(
            {row.type->currentText(), row.code->currentText(), row.number->text()});
    input.emails.push_back({form.input_email_type->currentText(), form.input_email->text()});
    for (const form_rows::EmailRow& row : form_rows::email_rows(form.emails_container_layout))
        input.emails.push_back({row.type->currentText(), row.address->text()});
    input.services = form_rows::service_inputs(form.services_container_layout);
    input.kept_amount = row_groups.kept_amount;

    client_input::CheckedClient checked;
    try {
        checked = client_input::check_client(input);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
        return;
    }
    if (!checked.record) {
        notification::show_notification(&window, checked.problems.join(QStringLiteral(" • ")),
                                        ToastKind::warning);
        return;
    }
    const QString number = json_text::member_text(*checked.record, "number");

    const std::optional<client_service::SavedClient> saved = store_client_record(*checked.record);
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
