#pragma once
// The application's only window. Its interior is the designer form
// ui/qt/windows/main_window.ui, loaded at run time; the window finds the
// form's objects by name, configures them and wires them to its handlers.
// The methods are defined in one source file per concern (main_window*.cpp).

#include "core/json.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/notification.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QStringList>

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
class QTextEdit;
class QTimer;
class QVBoxLayout;
class CustomTooltip;

// The designer form cannot be opened, loaded or lacks objects the window needs.
class UiLoadError : public std::runtime_error {
public:
    explicit UiLoadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class MainWindow : public QMainWindow, public notification::NotificationHost {
    Q_OBJECT

public:
    // `ui_file` replaces the shipped form (tests); empty means the shipped one.
    explicit MainWindow(const QString& ui_file = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- construction, binding, geometry, data (main_window.cpp)
    void load_ui(const QString& ui_file);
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

    // ---- search, filter and sort (main_window_search.cpp)
    // Connects the search field to apply_filters and Ctrl+F to focus_search.
    void connect_search();
    void apply_filters();
    void open_filter_menu();
    void open_sort_menu();
    void apply_sorting(const QString& sort_key, const QString& direction = QStringLiteral("asc"));
    void focus_search();
    // Keystrokes that arrive while a slow listing is drawn are answered
    // together by this timer, once they are all in.
    QTimer* search_timer = nullptr;
    qint64 last_listing_ms = 0;
    QElapsedTimer listing_finished;

    // ---- information panel (main_window_info_panel.cpp)
    void clear_selection();

    // ---- window state
    QString mode = QStringLiteral("home");
    std::optional<QString> previous_mode;
    QString info_mode = QStringLiteral("view");
    std::optional<QString> editing_client_number;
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

private:
    void find_form_objects(QWidget* root);
    void check_form_objects();
    void fit_background_layers();
    void create_scroll_top_button();
};
