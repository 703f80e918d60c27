#pragma once
// The objects of the designer form (ui/qt/windows/main_window.ui) that the
// window's rooms work with, found by object name and class. One table in
// form_objects.cpp names each member's object and says whether the window
// can start without it.

#include <QString>

#include <stdexcept>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The designer form lacks objects the window needs.
class UiLoadError : public std::runtime_error {
public:
    explicit UiLoadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct FormObjects {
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
    QStackedWidget* stackedWidget_main = nullptr; // object "stackedWidget"
    QWidget* page_menu = nullptr;
    QStackedWidget* stackedWidget_pages = nullptr; // object "stackedWidget_2"
    QWidget* home_page = nullptr;                  // object "page_home"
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
    // The captions above the values (optional): a branch's card names its
    // rows differently from a client's.
    QLabel* label_caption_number = nullptr;
    QLabel* label_caption_date = nullptr;
    QLabel* label_caption_branch = nullptr;
    QLabel* label_caption_address = nullptr;
    QLabel* label_caption_type = nullptr;
    QLabel* label_caption_phones = nullptr;
    QLabel* label_caption_email = nullptr;
    QLabel* label_caption_services = nullptr;
    QLabel* label_caption_amount = nullptr;
    QLabel* label_caption_comment = nullptr;
    // The scrolling parts of the form and of the panel (optional).
    QScrollArea* form_scroll_area = nullptr; // object "scrollArea_4"
    QScrollArea* info_scroll_area = nullptr;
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
};

namespace form_objects {

// Every object of the table found below `root` (an object of another class
// counts as absent); absent ones stay null.
FormObjects find(const QWidget& root);
// The members whose objects the window cannot start without and that are
// absent, by their member names: first those of the required list, in its
// order, then the rest in the table's order.
QStringList missing(const FormObjects& objects);
// find(), raising UiLoadError "Не найдены элементы в UI: " and the missing
// names joined by ", " when any is absent.
FormObjects bind(const QWidget& root);

} // namespace form_objects
