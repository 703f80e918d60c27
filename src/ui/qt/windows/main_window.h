#pragma once
// The application's only window. Its interior is the designer form
// ui/qt/windows/main_window.ui, compiled in with uic; the window finds the
// form's objects by name, configures them and wires them to its handlers.
// The methods are defined in one source file per concern (main_window*.cpp).

#include "core/json.h"
#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/notification.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QShortcut;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class CustomTooltip;

// The designer form lacks objects the window needs.
class UiLoadError : public std::runtime_error {
public:
    explicit UiLoadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class MainWindow : public QMainWindow, public notification::NotificationHost {
    Q_OBJECT

public:
    // A change made to the designer form before the window looks for its
    // objects; tests take objects away with it. The real window makes none.
    using FormEdit = std::function<void(QWidget* form)>;

    explicit MainWindow(const FormEdit& edit_form = FormEdit(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- construction, binding, geometry, data (main_window.cpp)
    void load_ui(const FormEdit& edit_form = FormEdit());
    void bind_widgets();
    void update_theme_background();
    void refresh_data();

    // ---- sidebar and navigation (main_window_sidebar.cpp)
    void handle_toggle_menu();
    void update_sidebar_hover_style();
    void on_toggle_hover(bool hover);
    void set_sidebar_icon_color(QPushButton* btn, const QString& color);
    void refresh_sidebar_icons();
    void show_tooltip(QWidget* button, const QString& text, const QString& position = "right");
    void set_header(const QString& text, const QString& icon_name);
    void show_home();
    void show_clients();
    void show_staff();
    void show_finance();
    void show_archive();
    void update_top_bar();
    void update_page_header(const QString& title, const QString& subtitle);

    // ---- records table (main_window_table.cpp)
    void load_table_settings();
    void apply_table_settings();
    void set_active_table(QTableWidget* target);
    void stretch_table_columns(QTableWidget* target);
    // Fills the clients table with `list` (positions into the register
    // cache, in display order); without a list, the whole register.
    void load_data(const std::optional<register_cache::Listing>& list = std::nullopt);
    void show_empty_state(const QString& title, const QString& text);
    void update_clients_empty_state();
    void render_table();

    // ---- client form: entry rows, service names, running total
    // (main_window_form_rows.cpp)
    // The user's own service names and the last one chosen, in `settings`.
    QStringList get_custom_services() const;
    void save_custom_services(const QStringList& names);
    QString get_last_service() const;
    void save_last_service(const QString& text);
    void remember_service_text(const QString& text);
    // Forgets one of the user's own service names and refills every box.
    void delete_custom_service(const QString& text);
    // Fills a service name box and attaches its handlers once.
    void load_service_items(QComboBox* box);
    void refresh_all_service_combos();
    void handle_service_choice(QComboBox* box, int index);
    void finish_custom_service_input(QComboBox* box);
    void add_phone_row();
    void add_email_row();
    void add_service_row();
    void remove_added_rows_by_minus_buttons();
    void update_total();

    // ---- client form: opening, numbering, live checks, saving
    // (main_window_client_form.cpp)
    void show_add();
    void open_client_form(const QString& form_mode = QStringLiteral("add"));
    void clear_client_form();
    void load_client_to_form(const Json& client);
    void cancel_client_form();
    void handle_save();
    void save_client();
    // Whether the form's number is the automatic one (adding, box checked).
    bool automatic_number() const;
    // Stores the form's record through the client service, asking the user
    // when the record being edited was changed or deleted meanwhile; no
    // value when nothing was stored (the reason is shown).
    std::optional<client_service::SavedClient> store_client_record(const Json& record);
    QString get_contract_number_part_from_form() const;
    QString get_contract_number_from_form() const;
    void generate_number();
    void toggle_auto_number();
    void on_branch_changed_for_number();
    void validate_contract_number_live();
    void validate_email_field(QLineEdit* field, QLabel* label);
    void validate_email_live();
    // Whether the client form is open (adding or editing).
    bool client_form_open() const;
    // The date box's value as stored: dd.MM.yyyy, or a loaded date kept as it was.
    QString form_date_text() const;

    // ---- search, filter and sort (main_window_search.cpp)
    // Connects the search field to apply_filters and Ctrl+F to focus_search.
    void connect_search();
    void apply_filters();
    void open_filter_menu();
    void open_sort_menu();
    void apply_sorting(const QString& sort_key, const QString& direction = QStringLiteral("asc"));
    // Gives an active filter or sort button the new look's accent.
    void restyle_view_buttons();
    void focus_search();
    // Keystrokes that arrive while a slow listing is drawn are answered
    // together by this timer, once they are all in.
    QTimer* search_timer = nullptr;
    qint64 last_listing_ms = 0;
    QElapsedTimer listing_finished;

    // ---- information panel (main_window_info_panel.cpp)
    void on_row_selected(QTableWidgetItem* item);
    void clear_selection();
    std::optional<QString> get_selected_client_number() const;
    void open_edit_from_info();
    void open_info_menu();
    void delete_client(const QString& number);
    void update_live_preview();
    void update_live_name();
    // Cuts every space-separated word longer than `limit` characters (code
    // points) into lines of `limit`.
    static QString wrap_long_text(const QString& text, int limit = 30);
    // The edit button as "Редактировать" (card) or "Очистить" (form open).
    void set_edit_button_clears(bool clears);

    // ---- branches page (main_window_branches.cpp)
    void show_branch();
    // The page header, then the empty state or the filled branch table.
    void render_branch_page();
    // Fills table_branch with `branches` (code -> record); all stored ones
    // when none are given.
    void load_branch_data(const std::optional<Json>& branches = std::nullopt);
    void show_branch_info(int row);
    std::optional<QString> get_selected_branch_code() const;
    // The branch form on the client form's page, its automatic code, its
    // live check and preview.
    void open_branch_form();
    void toggle_branch_auto_code();
    bool validate_branch_code_live();
    void update_branch_live_preview();
    void save_branch();
    void show_branch_menu(const QString& code, const QPoint& global_pos);
    void rename_branch(const QString& code);
    void delete_branch(const QString& code);

    // ---- settings panel (main_window_settings.cpp)
    // Opens the panel in the sidebar's place, or leaves it when it is open.
    void show_settings();
    void handle_settings_back();
    void close_settings();
    void open_table_settings();
    void reset_settings();
    void open_language_menu();
    void open_theme_menu();
    // The theme menu's choice: stores `key` and re-applies the whole look.
    void choose_theme(const QString& key, const QString& text);
    void reset_settings_hover(QWidget* item);

    // ---- workbook exchange (main_window_exchange.cpp)
    void import_data();
    // `preview_numbers`: the stored numbers the preview marked its rows by.
    void run_import(const QString& file_path,
                    const std::optional<QSet<QString>>& preview_numbers = std::nullopt);
    void export_data();

    // ---- pointer, hover and scrolling (main_window_pointer.cpp)
    // Sees every event of the application (steps in the order they run there).
    bool eventFilter(QObject* obj, QEvent* event) override;
    void refresh_hover_under_mouse();
    void refresh_selected_hover();
    void update_scroll_button_position();
    void update_scroll_button();
    void scroll_to_top_smooth();

    // ---- window state
    QString mode = QStringLiteral("home");
    std::optional<QString> previous_mode;
    QString info_mode = QStringLiteral("view");
    std::optional<QString> editing_client_number;
    // The record being edited as it was when the form opened: a save checks
    // that nobody changed or deleted it since.
    std::optional<Json> editing_client_record;
    std::optional<int> selected_info_row;
    std::optional<QString> current_filter;
    bool filter_active = false;
    bool sort_active = false;
    bool menu_expanded = true;
    bool was_collapsed_before_settings = false;
    // The stored records as the information panel reads them: a view of the
    // register cache, valid until the next call into it.
    const Json& clients() const { return register_cache::clients(); }
    QTableWidget* table = nullptr; // the active table
    QSettings* settings = nullptr; // the interface state store

    // ---- made by the constructor
    CustomTooltip* tooltip = nullptr;
    QHash<QPushButton*, QString> tooltip_map;
    QHash<QPushButton*, QString> sidebar_icons;
    QHash<QPushButton*, QString> settings_button_icons;
    QHash<QWidget*, QPair<QLabel*, QString>> settings_label_icons;
    QString icon_default_color;
    QString icon_hover_color;
    QString icon_active_color;
    QIcon icon_more_gray;
    QIcon icon_more_white;
    QIcon icon_back_gray;
    QIcon icon_back_white;
    QButtonGroup* sidebar_group = nullptr;
    QShortcut* search_shortcut = nullptr;
    QPushButton* btn_scroll_top = nullptr;
    QLabel* bg_label = nullptr;
    QLabel* bg_overlay = nullptr;
    QWidget* toggle_row = nullptr;
    QPointer<QPropertyAnimation> scroll_animation; // the last scroll to the top

    // ---- objects of the designer form
    // Navigation column.
    QWidget* sidebar = nullptr;
    QPushButton* btn_toggle_menu = nullptr;
    QPushButton* btn_home = nullptr;
    QPushButton* btn_branch = nullptr;
    QPushButton* btn_clients = nullptr;
    QPushButton* btn_staff = nullptr;
    QPushButton* btn_finance = nullptr;
    QPushButton* btn_archive = nullptr;
    QPushButton* btn_settings = nullptr;
    QLabel* brand_icon = nullptr;
    QLabel* brand_text = nullptr;
    // Top bar and page header.
    QLabel* page_title = nullptr;
    QLabel* page_subtitle = nullptr;
    QLineEdit* search_input = nullptr;
    QPushButton* btn_filter = nullptr;
    QPushButton* btn_sort = nullptr;
    QPushButton* btn_add = nullptr;
    // Toast strip.
    QWidget* notification_widget = nullptr;
    QLabel* label_notification_icon = nullptr;
    QLabel* label_notification = nullptr;
    // Page stacks and tables.
    QStackedWidget* stackedWidget_main = nullptr; // form object "stackedWidget"
    QWidget* page_menu = nullptr;
    QStackedWidget* stackedWidget_pages = nullptr; // form object "stackedWidget_2"
    QWidget* home_page = nullptr;                  // form object "page_home"
    QWidget* page_clients = nullptr;
    QWidget* page_branch = nullptr;
    QWidget* page_staff = nullptr;
    QWidget* page_empty = nullptr;
    QLabel* label_empty_title = nullptr;
    QLabel* label_empty_text = nullptr;
    QWidget* page_add = nullptr;
    QTableWidget* table_clients = nullptr;
    QTableWidget* table_branch = nullptr;
    QTableWidget* table_staff = nullptr;
    // Client and branch form.
    QLineEdit* input_number = nullptr;
    QCheckBox* check_auto_number = nullptr;
    QLabel* label_number_validation = nullptr;
    QComboBox* input_branch = nullptr;
    QDateEdit* input_date = nullptr;
    QLineEdit* input_name = nullptr;
    QLineEdit* input_id = nullptr;
    QLineEdit* input_address = nullptr;
    QLineEdit* input_type = nullptr;
    QTextEdit* input_comment = nullptr;
    QWidget* phones_container = nullptr; // optional
    QVBoxLayout* phones_container_layout = nullptr;
    QWidget* phones_widget = nullptr;
    QComboBox* input_phone_type = nullptr;
    QComboBox* input_phone_code = nullptr;
    QLineEdit* input_phone = nullptr;
    QPushButton* btn_add_phone = nullptr;
    QWidget* emails_container = nullptr; // optional
    QVBoxLayout* emails_container_layout = nullptr;
    QWidget* emails_widget = nullptr;
    QComboBox* input_email_type = nullptr;
    QLineEdit* input_email = nullptr;
    QLabel* label_email_validation = nullptr;
    QPushButton* btn_add_email = nullptr;
    QWidget* services_container = nullptr; // optional
    QVBoxLayout* services_container_layout = nullptr;
    QWidget* services_widget = nullptr;
    QComboBox* input_service_name = nullptr;
    QLineEdit* input_service_price = nullptr;
    QComboBox* input_service_currency = nullptr;
    QPushButton* btn_add_service = nullptr;
    QLineEdit* input_total = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_cancel = nullptr;
    // Information panel.
    QWidget* info_panel = nullptr;
    QPushButton* btn_edit = nullptr;
    QPushButton* btn_more = nullptr;
    QLabel* label_value_name = nullptr;
    QLabel* label_value_id = nullptr;
    QLabel* label_value_number = nullptr;
    QLabel* label_value_date = nullptr;
    QLabel* label_value_branch = nullptr;
    QLabel* label_value_address = nullptr;
    QLabel* label_value_type = nullptr;
    QLabel* label_value_phones = nullptr;
    QLabel* label_value_email = nullptr;
    QLabel* label_value_services = nullptr;
    QLabel* label_value_amount = nullptr;
    QLabel* label_value_comment = nullptr;
    // Settings panel.
    QWidget* settings_panel = nullptr;
    QLabel* label_settings = nullptr;
    QPushButton* btn_settings_back = nullptr;
    QStackedWidget* stackedWidget_3 = nullptr;
    QWidget* page_menu_2 = nullptr;
    QWidget* page_settings_2 = nullptr;
    QPushButton* btn_tables = nullptr;
    QPushButton* btn_import = nullptr;
    QPushButton* btn_export = nullptr;
    QWidget* settings_language_item = nullptr;
    QLabel* label_language_icon = nullptr;
    QLabel* label_language_title = nullptr;
    QLabel* label_language_value = nullptr;
    QWidget* settings_theme_item = nullptr;
    QLabel* label_theme_icon = nullptr;
    QLabel* label_theme_title = nullptr;
    QLabel* label_theme_value = nullptr;
    QCheckBox* cb_number = nullptr;
    QCheckBox* cb_date = nullptr;
    QCheckBox* cb_name = nullptr;
    QCheckBox* cb_address = nullptr;
    QCheckBox* cb_phone = nullptr;
    QCheckBox* cb_amount = nullptr;
    QCheckBox* cb_branch = nullptr;
    QPushButton* btn_reset = nullptr;
    QLabel* label_version = nullptr; // optional

    // The seven sidebar buttons, in their order.
    QList<QPushButton*> sidebar_buttons() const;
    // The seven column check boxes with their state-store keys, in column order.
    QList<QPair<QCheckBox*, QString>> column_checkboxes() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Click-away: a press outside the table and the panel closes the card.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Pointer handling (main_window_pointer.cpp).
    bool is_form_mode() const;
    bool handle_service_popup(QObject* obj, QEvent* event);
    bool guard_blocks(QObject* obj, QEvent* event) const;
    bool handle_hover_icons(QObject* obj, QEvent* event);

    void find_form_objects(QWidget* root);
    void check_form_objects();
    void fit_background_layers();
    void create_scroll_top_button();
    // The client form's and the information panel's connections, in the
    // order of the window's wiring (buttons first, then the live changes).
    void connect_client_form_actions();
    void connect_client_form_changes();
    // The branch form's connections (main_window_branches.cpp); after the
    // client form's, so the branch code check runs after the number check.
    void connect_branch_form();
};
