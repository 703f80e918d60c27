#pragma once
// The branch form on the client form's page (`page_add`): its automatic
// code, the live check of the code, its live preview in the information
// panel, and saving a new branch.

#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/windows/form_objects.h"

#include <QObject>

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
    void toggle_branch_auto_code();
    // Writes the code's verdict under the field; true when the code is usable.
    bool validate_branch_code_live();
    void update_branch_live_preview();
    void save_branch();

    void set_palette(const ThemePalette& palette) { number_palette = &palette; }

private:
    QWidget& window;
    const FormObjects& form;
    const ThemePalette* number_palette;
    FormPage& form_page;
    InfoPanel& info_panel;
    ClientForm& client_form;
    BranchesPage& branches_page;
    Pages& pages;
    ActiveTable& active_table;
};
