#pragma once
// The branch form on the client form's page (`page_add`): its automatic
// code, the live check of the code, its live preview in the information
// panel, saving a new branch, and editing a stored one (its code fixed).

#include "core/json.h"
#include "core/services/branch_input.h"
#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/info_panel/info_card.h"

#include <QObject>

#include <optional>

class ActiveTable;
class BranchesPage;
class ClientForm;
class FormPage;
class InfoPanel;
class Pages;

class BranchForm : public QObject {
    Q_OBJECT

public:
    BranchForm(QWidget& window, const FormObjects& form, const ThemePalette& palette,
               FormPage& form_page, InfoPanel& info_panel, ClientForm& client_form,
               BranchesPage& branches_page, Pages& pages, ActiveTable& active_table);

    void open_branch_form();
    // The stored branch `code` in the form: its code shown and fixed, its
    // other members to change. False (and a toast) when it is gone.
    bool open_branch_edit(const QString& code);
    // The code of the branch being edited, if any.
    std::optional<QString> editing_branch_code() const { return editing_code; }
    void toggle_branch_auto_code();
    // Writes the code's verdict under the field; true when the code is usable.
    bool validate_branch_code_live();
    void update_branch_live_preview();
    // The values the preview shows for the form as it is.
    InfoCard branch_preview_card() const;
    void save_branch();

    void set_palette(const ThemePalette& palette) { number_palette = &palette; }

signals:
    // The form was opened for a new branch or for an edit, and is filled.
    void opened();

private:
    // The fields, the header and the code box shared by adding and editing.
    void show_branch_fields(const QString& title, const QString& subtitle);
    // The empty check line, the card with the live preview, and the signal
    // that the form is open (after its fields are filled).
    void show_opened_form();
    // The form's fields as the branch rules read them.
    branch_input::BranchInput branch_input_from_form() const;
    // The record the form's fields make, or none after telling the problem.
    std::optional<Json> checked_record();
    // Stores the edited branch; false when nothing was stored (the reason is shown).
    bool store_branch_edit(const Json& record);
    // Back to the branch table, the branch `code` (if any) selected.
    void close_to_branches(std::optional<QString> code);

    QWidget& window;
    const FormObjects& form;
    const ThemePalette* number_palette;
    FormPage& form_page;
    InfoPanel& info_panel;
    ClientForm& client_form;
    BranchesPage& branches_page;
    Pages& pages;
    ActiveTable& active_table;
    std::optional<QString> editing_code;
    // The branch as the form showed it: a save checks nobody changed it since.
    std::optional<Json> editing_record;
};
