#pragma once
// The client form on `page_add`: opening it to add or edit, loading a record
// into it, the contract number (automatic or typed) with its live check, the
// e-mail checks, its live preview in the information panel
// (client_form_preview.cpp), and saving through the core's checks
// (client_form_save.cpp). The row groups are ClientFormRows.

#include "core/json.h"
#include "core/services/client_service.h"
#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/forms/client_form_rows.h"
#include "ui/qt/windows/info_panel/info_card.h"
#include "ui/qt/windows/modes.h"

#include <QObject>

#include <optional>

class FormPage;
class InfoPanel;
class Pages;
class QSettings;

class ClientForm : public QObject {
    Q_OBJECT

public:
    ClientForm(QWidget& window, const FormObjects& form, QSettings& store,
               const ThemePalette& palette, FormPage& form_page, InfoPanel& info_panel,
               Pages& pages);

    ClientFormRows& rows() { return row_groups; }

    // ---- opening and closing
    // The add button on the clients page: the form for a new client, once a
    // branch exists.
    void show_add();
    // Opens the form to add (`FormMode::add`) or to edit (`FormMode::edit`).
    void open_client_form(FormMode mode);
    void clear_client_form();
    void load_client_to_form(const Json& client);
    // Leaves the open form (either) for its page.
    void cancel_client_form();
    // The edit button: the selected client in the form, or, while a form is
    // open, the form cleared.
    void open_edit_from_info();

    // ---- number
    QString get_contract_number_part_from_form() const;
    QString get_contract_number_from_form() const;
    void generate_number();
    void toggle_auto_number();
    void on_branch_changed_for_number();
    void validate_contract_number_live();
    void validate_email_live();
    // The date box's value as stored: dd.MM.yyyy, or a loaded date kept as it was.
    QString form_date_text() const;
    // Shows a stored date; one that is not dd.MM.yyyy is kept as it is
    // until the user picks another.
    void set_form_date(const QString& text);

    // ---- preview and saving
    void update_live_preview();
    // The values the live preview shows for the form as it is.
    InfoCard preview_card() const;
    void update_live_name();
    void save_client();
    // Whether the form's number is the automatic one (adding, box checked).
    bool automatic_number() const;
    // The number of the record being edited, if any.
    std::optional<QString> editing_client_number() const { return editing_number; }

    // The look's palette: the live checks' colours and the calendar pop-up.
    void set_palette(const ThemePalette& palette);

signals:
    // The form was opened for a new client or for an edit, and is filled.
    void opened();

private:
    void connect_fields();
    // The branch name a saved record keeps: the chosen branch's, or the
    // stored one of a branch that is no longer listed.
    QString record_branch_name() const;
    // Stores the form's record through the client service, asking the user
    // when the record being edited was changed or deleted meanwhile; no
    // value when nothing was stored (the reason is shown).
    std::optional<client_service::SavedClient> store_client_record(const Json& record);

    QWidget& window;
    const FormObjects& form;
    FormPage& form_page;
    InfoPanel& info_panel;
    Pages& pages;
    const ThemePalette* number_palette;
    ClientFormRows row_groups;
    std::optional<QString> editing_number;
    // The record being edited as it was when the form opened: a save checks
    // that nobody changed or deleted it since.
    std::optional<Json> editing_record;
};
