#pragma once
// The application's only window, a shell over its rooms. Its interior is the
// designer form ui/qt/windows/main_window.ui, compiled in with uic; the
// window checks that the form holds the objects the rooms need, keeps the
// geometry, the background layers, the page navigation and the toast host,
// and wires the rooms to each other. Each room owns its state and reaches
// its widgets through the form's objects:
//
//   Sidebar        the navigation column, the brand header, the tooltip
//   ClientsPage    the clients table: search, filter, sort, columns
//   BranchesPage   the branch table, rename and delete
//   ClientForm     the client form on page_add (with its row groups)
//   BranchForm     the branch form on page_add
//   FormSession    one opening of either form: focus, keys, typed changes
//   InfoPanel      selection, the card and the live previews' display
//   SettingsPanel  the settings panel; Exchange: workbook import and export
//   ActiveTable    the table hover, selection and scrolling act on
//   FinancePage    the finance page: figures per branch and currency, the monthly chart
//   ArchivePage    the archive page: archived and deleted clients, and the way back
//   OutsideChanges other programs' changes, shown on the clients, branches and finance pages
//   TableKeys      the keyboard over the tables (arrows, Enter, Delete)
//   HoverIcons, ModalGuard   the application event filters
//
// main_window.cpp builds and wires; main_window_pages.cpp navigates.

#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/pages.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class ActiveTable;
class BranchForm;
class BranchesPage;
class ClientForm;
class ClientsPage;
class Exchange;
class FinancePage;
class ArchivePage;
class FormSession;
class HoverIcons;
class InfoPanel;
class ModalGuard;
class OutsideChanges;
class PictureLoader;
class QLabel;
class QSettings;
class SettingsPanel;
class Sidebar;
class TableKeys;
struct ThemePalette;

class MainWindow : public QMainWindow, public notification::NotificationHost, private Pages {
    Q_OBJECT

public:
    // A change made to the designer form before the window looks for its
    // objects; tests take objects away with it. The real window makes none.
    using FormEdit = std::function<void(QWidget* form)>;

    explicit MainWindow(const FormEdit& edit_form = FormEdit(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- the rooms
    Sidebar& sidebar() { return *sidebar_room; }
    const Sidebar& sidebar() const { return *sidebar_room; }
    ClientsPage& clients_page() { return *clients_room; }
    const ClientsPage& clients_page() const { return *clients_room; }
    BranchesPage& branches_page() { return *branches_room; }
    const BranchesPage& branches_page() const { return *branches_room; }
    ClientForm& client_form() { return *client_form_room; }
    const ClientForm& client_form() const { return *client_form_room; }
    BranchForm& branch_form() { return *branch_form_room; }
    const BranchForm& branch_form() const { return *branch_form_room; }
    FormSession& form_session() { return *form_session_room; }
    InfoPanel& info_panel() { return *info_room; }
    const InfoPanel& info_panel() const { return *info_room; }
    SettingsPanel& settings_panel() { return *settings_room; }
    const SettingsPanel& settings_panel() const { return *settings_room; }
    Exchange& exchange() { return *exchange_room; }
    const Exchange& exchange() const { return *exchange_room; }
    ActiveTable& active_table() { return *active_table_room; }
    const ActiveTable& active_table() const { return *active_table_room; }
    OutsideChanges& outside_changes() { return *outside_changes_room; }
    FinancePage& finance_page() { return *finance_room; }
    ArchivePage& archive_page() { return *archive_room; }

    // ---- state
    PageMode page_mode() const override { return mode; }
    PageMode section_shown() const override;
    FormMode form_mode() const { return form_page.mode(); }
    // The interface state store (QSettings "Kestro" / "MainWindow").
    QSettings& state_store() const { return *settings; }

    // ---- navigation (main_window_pages.cpp)
    void show_home();
    void show_clients();
    void show_staff();
    void show_finance();
    void show_archive();
    void show_branch();
    // The add button: the form of the page shown, or a note that the section
    // is not built yet.
    void show_add();
    void update_top_bar() override;
    void update_page_header(const QString& title, const QString& subtitle) override;
    void show_empty_state(const QString& title, const QString& text) override;
    void render_table() override;

    // ---- shell
    // Shows the background layers for the branded look only (the picture is
    // put in the first time the look is shown).
    void update_theme_background();
    void refresh_data() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Click-away: a press outside the table and the panel closes the card.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void set_page_mode(PageMode next) override { mode = next; }
    void show_page(PageMode page) override;
    void show_in_progress(PageMode section_mode);
    // Empties the search field without listing: no page keeps another's text.
    void clear_search_text();

    void load_ui(const FormEdit& edit_form);
    void fit_background_layers();
    void set_up_tables();
    void wire_rooms();
    // The save button: saves the form that is open.
    void handle_save();
    // Hands a new palette to every room that paints with it.
    void apply_palette();

    QSettings* settings = nullptr; // the interface state store
    QLabel* bg_label = nullptr;
    QLabel* bg_overlay = nullptr;
    // The background picture, decoded while the window is set up.
    std::unique_ptr<PictureLoader> background_picture;
    FormObjects ui;
    const ThemePalette* palette = nullptr;
    PageMode mode = PageMode::home;
    FormPage form_page;

    // The rooms, in the order they are made; they go before the form's
    // widgets do, so no widget being taken down reaches a room.
    std::unique_ptr<ActiveTable> active_table_room;
    std::unique_ptr<Sidebar> sidebar_room;
    std::unique_ptr<ClientsPage> clients_room;
    std::unique_ptr<InfoPanel> info_room;
    std::unique_ptr<BranchesPage> branches_room;
    std::unique_ptr<ClientForm> client_form_room;
    std::unique_ptr<BranchForm> branch_form_room;
    std::unique_ptr<FormSession> form_session_room;
    std::unique_ptr<Exchange> exchange_room;
    std::unique_ptr<SettingsPanel> settings_room;
    std::unique_ptr<FinancePage> finance_room;
    std::unique_ptr<ArchivePage> archive_room;
    std::unique_ptr<OutsideChanges> outside_changes_room;
    std::unique_ptr<HoverIcons> hover_icons;
    std::unique_ptr<ModalGuard> modal_guard;
    std::unique_ptr<TableKeys> table_keys;
};
