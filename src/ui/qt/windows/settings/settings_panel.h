#pragma once
// The settings panel: opening it in the sidebar's place and leaving it, the
// column page, the theme and language menus.

#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/modes.h"

#include <QObject>

#include <optional>

class ActiveTable;
class BranchesPage;
class ClientsPage;
class InfoPanel;
class Pages;
class Sidebar;

class SettingsPanel : public QObject {
    Q_OBJECT

public:
    SettingsPanel(QWidget& window, const FormObjects& form, Pages& pages, Sidebar& sidebar,
                  InfoPanel& info_panel, ActiveTable& active_table, ClientsPage& clients_page,
                  BranchesPage& branches_page);

    // Opens the panel in the sidebar's place, or leaves it when it is open.
    void show_settings();
    // Back from the columns page to the menu, or out of the panel.
    void handle_settings_back();
    void close_settings();
    void open_table_settings();
    // Every column visible again.
    void reset_settings();
    void open_language_menu();
    void open_theme_menu();
    // The theme menu's choice: stores `key` and re-applies the whole look.
    void choose_theme(const QString& key, const QString& text);
    void reset_settings_hover(QWidget* item);
    // The panel's icons in the current look's resting colour.
    void show_icons();

    // The section to go back to when the panel closes.
    std::optional<PageMode> previous_mode() const { return previous; }

    // The language and theme items open their menus on a press.
    bool eventFilter(QObject* obj, QEvent* event) override;

signals:
    // A new look is installed: the window hands its palette on.
    void theme_changed();

private:
    QWidget& window;
    const FormObjects& form;
    Pages& pages;
    Sidebar& sidebar;
    InfoPanel& info_panel;
    ActiveTable& active_table;
    ClientsPage& clients_page;
    BranchesPage& branches_page;
    std::optional<PageMode> previous;
};
