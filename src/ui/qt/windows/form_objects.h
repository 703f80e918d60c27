/*
 * Keeps one macro table from which the member struct here and the text rows, lookups and presence
 * flags in form_objects.cpp are all expanded, so adding an object of a class already declared here
 * means adding one row. bind() takes the widget that holds the form and returns a FormObjects of
 * plain pointers, which pages and forms then work through. find() and missing() are its two
 * halves: the first leaves null for what it cannot find, the second turns those nulls into names.
 * UiLoadError carries the names when there are any.
 */
#pragma once
// The objects of the designer form (ui/qt/windows/main_window.ui) that the
// window's rooms work with, found by object name and class.

#include <QString>
#include <QStringList>

#include <span>

#include <stdexcept>

// Forward declarations are enough because FormObjects holds only pointers. A file that calls a
// member's methods has to include that class's own header, and form_objects.cpp includes them
// because findChild needs the complete type. A row with a new class needs a declaration here as
// well as an include there.
class QCheckBox;
class QComboBox;
// The lookup accepts the row's class or one derived from it, but not a base: a plain QDateTimeEdit
// named input_date would count as absent, since QDateEdit derives from it.
class QDateEdit;
// Labels occur with all three needs. label_notification and page_title can be used straight after
// bind(), but label_version and the label_caption_ members are optional and must be tested for
// null first.
class QLabel;
class QLineEdit;
class QPushButton;
// Both scroll areas are optional, so code that uses them has to cope with null. form_scroll_area
// is looked up under a different name, "scrollArea_4".
class QScrollArea;
// stackedWidget_main is looked up as "stackedWidget" and stackedWidget_pages as "stackedWidget_2",
// while stackedWidget_3 keeps its name. The error text gives the member, so an absent
// "stackedWidget_2" is reported as stackedWidget_pages.
class QStackedWidget;
// QTableWidget derives from QTableView, so a table of either class in the form satisfies these
// rows; through the member only the view's interface is visible.
class QTableView;
class QTextEdit;
// A layout is a QObject but no widget. It can still be a row because findChild walks the object
// tree, where a layout hangs below its widget or its parent layout. It has no hide(), so
// BranchForm hides the phones, emails and services parts through their container or widget members
// instead.
class QVBoxLayout;
// As the base of all widgets this makes the loosest row: any widget with the right name matches, a
// QFrame for instance. Code that needs more than the QWidget interface needs a narrower class in
// the row.
class QWidget;

// The designer form lacks objects the window needs.
class UiLoadError : public std::runtime_error {
public:
    // The text is stored as UTF-8 in the base class, which is what message() expects when it turns
    // what() back into a QString, so Cyrillic survives the round trip. `explicit` keeps a plain
    // QString from silently converting into an error.
    explicit UiLoadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The one table of the form's objects: each row gives the member's class,
// the member, the object's name in the form and whether the window starts
// without it. `required` objects are named first when missing, in the
// table's order, then the `needed` ones; `optional` ones may be absent.
#define KESTRO_FORM_OBJECTS(X)                                                                     \
    X(QWidget, home_page, "page_home", required)                                                   \
    X(QWidget, page_clients, "page_clients", required)                                             \
    X(QWidget, page_branch, "page_branch", required)                                               \
    X(QWidget, page_staff, "page_staff", required)                                                 \
    X(QWidget, page_empty, "page_empty", required)                                                 \
    X(QLabel, label_empty_title, "label_empty_title", required)                                    \
    X(QLabel, label_empty_text, "label_empty_text", required)                                      \
    X(QTableView, table_clients, "table_clients", required)                                        \
    X(QTableView, table_branch, "table_branch", required)                                          \
    X(QTableView, table_staff, "table_staff", required)                                            \
    X(QLineEdit, search_input, "search_input", required)                                           \
    X(QPushButton, btn_filter, "btn_filter", required)                                             \
    X(QPushButton, btn_home, "btn_home", required)                                                 \
    X(QPushButton, btn_add, "btn_add", required)                                                   \
    X(QPushButton, btn_branch, "btn_branch", required)                                             \
    X(QPushButton, btn_clients, "btn_clients", required)                                           \
    X(QPushButton, btn_staff, "btn_staff", required)                                               \
    X(QPushButton, btn_import, "btn_import", required)                                             \
    X(QPushButton, btn_export, "btn_export", required)                                             \
    X(QPushButton, btn_settings, "btn_settings", required)                                         \
    X(QWidget, sidebar, "sidebar", required)                                                       \
    X(QPushButton, btn_toggle_menu, "btn_toggle_menu", required)                                   \
    X(QPushButton, btn_finance, "btn_finance", required)                                           \
    X(QPushButton, btn_archive, "btn_archive", required)                                           \
    X(QPushButton, btn_sort, "btn_sort", required)                                                 \
    X(QWidget, settings_panel, "settings_panel", required)                                         \
    X(QPushButton, btn_settings_back, "btn_settings_back", required)                               \
    X(QLabel, label_settings, "label_settings", required)                                          \
    X(QWidget, page_add, "page_add", required)                                                     \
    X(QLabel, label_notification, "label_notification", required)                                  \
    X(QLabel, label_notification_icon, "label_notification_icon", required)                        \
    X(QWidget, notification_widget, "notification_widget", required)                               \
    X(QLabel, label_language_value, "label_language_value", required)                              \
    X(QLabel, label_theme_value, "label_theme_value", required)                                    \
    X(QWidget, settings_language_item, "settings_language_item", required)                         \
    X(QWidget, settings_theme_item, "settings_theme_item", required)                               \
    X(QLabel, label_language_icon, "label_language_icon", required)                                \
    X(QLabel, label_language_title, "label_language_title", required)                              \
    X(QLabel, label_theme_icon, "label_theme_icon", required)                                      \
    X(QLabel, label_theme_title, "label_theme_title", required)                                    \
    X(QLabel, brand_icon, "brand_icon", needed)                                                    \
    X(QLabel, brand_text, "brand_text", needed)                                                    \
    X(QLabel, page_title, "page_title", needed)                                                    \
    X(QLabel, page_subtitle, "page_subtitle", needed)                                              \
    X(QStackedWidget, stackedWidget_main, "stackedWidget", needed)                                 \
    X(QWidget, page_menu, "page_menu", needed)                                                     \
    X(QStackedWidget, stackedWidget_pages, "stackedWidget_2", needed)                              \
    X(QWidget, info_panel, "info_panel", needed)                                                   \
    X(QStackedWidget, stackedWidget_3, "stackedWidget_3", needed)                                  \
    X(QWidget, page_menu_2, "page_menu_2", needed)                                                 \
    X(QWidget, page_settings_2, "page_settings_2", needed)                                         \
    X(QPushButton, btn_tables, "btn_tables", needed)                                               \
    X(QPushButton, btn_reset, "btn_reset", needed)                                                 \
    X(QCheckBox, cb_number, "cb_number", needed)                                                   \
    X(QCheckBox, cb_date, "cb_date", needed)                                                       \
    X(QCheckBox, cb_name, "cb_name", needed)                                                       \
    X(QCheckBox, cb_address, "cb_address", needed)                                                 \
    X(QCheckBox, cb_phone, "cb_phone", needed)                                                     \
    X(QCheckBox, cb_amount, "cb_amount", needed)                                                   \
    X(QCheckBox, cb_branch, "cb_branch", needed)                                                   \
    X(QLineEdit, input_number, "input_number", needed)                                             \
    X(QCheckBox, check_auto_number, "check_auto_number", needed)                                   \
    X(QLabel, label_number_validation, "label_number_validation", needed)                          \
    X(QComboBox, input_branch, "input_branch", needed)                                             \
    X(QDateEdit, input_date, "input_date", needed)                                                 \
    X(QLineEdit, input_name, "input_name", needed)                                                 \
    X(QLineEdit, input_id, "input_id", needed)                                                     \
    X(QLineEdit, input_address, "input_address", needed)                                           \
    X(QLineEdit, input_type, "input_type", needed)                                                 \
    X(QTextEdit, input_comment, "input_comment", needed)                                           \
    X(QVBoxLayout, phones_container_layout, "phones_container_layout", needed)                     \
    X(QWidget, phones_widget, "phones_widget", needed)                                             \
    X(QComboBox, input_phone_type, "input_phone_type", needed)                                     \
    X(QComboBox, input_phone_code, "input_phone_code", needed)                                     \
    X(QLineEdit, input_phone, "input_phone", needed)                                               \
    X(QPushButton, btn_add_phone, "btn_add_phone", needed)                                         \
    X(QVBoxLayout, emails_container_layout, "emails_container_layout", needed)                     \
    X(QWidget, emails_widget, "emails_widget", needed)                                             \
    X(QComboBox, input_email_type, "input_email_type", needed)                                     \
    X(QLineEdit, input_email, "input_email", needed)                                               \
    X(QLabel, label_email_validation, "label_email_validation", needed)                            \
    X(QPushButton, btn_add_email, "btn_add_email", needed)                                         \
    X(QVBoxLayout, services_container_layout, "services_container_layout", needed)                 \
    X(QWidget, services_widget, "services_widget", needed)                                         \
    X(QComboBox, input_service_name, "input_service_name", needed)                                 \
    X(QLineEdit, input_service_price, "input_service_price", needed)                               \
    X(QComboBox, input_service_currency, "input_service_currency", needed)                         \
    X(QPushButton, btn_add_service, "btn_add_service", needed)                                     \
    X(QLineEdit, input_total, "input_total", needed)                                               \
    X(QPushButton, btn_save, "btn_save", needed)                                                   \
    X(QPushButton, btn_cancel, "btn_cancel", needed)                                               \
    X(QPushButton, btn_edit, "btn_edit", needed)                                                   \
    X(QPushButton, btn_more, "btn_more", needed)                                                   \
    X(QLabel, label_value_name, "label_value_name", needed)                                        \
    X(QLabel, label_value_id, "label_value_id", needed)                                            \
    X(QLabel, label_value_number, "label_value_number", needed)                                    \
    X(QLabel, label_value_date, "label_value_date", needed)                                        \
    X(QLabel, label_value_branch, "label_value_branch", needed)                                    \
    X(QLabel, label_value_address, "label_value_address", needed)                                  \
    X(QLabel, label_value_type, "label_value_type", needed)                                        \
    X(QLabel, label_value_phones, "label_value_phones", needed)                                    \
    X(QLabel, label_value_email, "label_value_email", needed)                                      \
    X(QLabel, label_value_services, "label_value_services", needed)                                \
    X(QLabel, label_value_amount, "label_value_amount", needed)                                    \
    X(QLabel, label_value_comment, "label_value_comment", needed)                                  \
    X(QWidget, page_finance, "page_finance", needed)                                               \
    X(QComboBox, input_finance_period, "input_finance_period", needed)                             \
    X(QDateEdit, input_finance_from, "input_finance_from", needed)                                 \
    X(QDateEdit, input_finance_to, "input_finance_to", needed)                                     \
    X(QComboBox, input_finance_branch, "input_finance_branch", needed)                             \
    X(QLabel, label_finance_summary, "label_finance_summary", needed)                              \
    X(QTableView, table_finance, "table_finance", needed)                                          \
    X(QWidget, finance_chart, "finance_chart", needed)                                             \
    X(QPushButton, btn_finance_excel, "btn_finance_excel", needed)                                 \
    X(QPushButton, btn_pdf, "btn_pdf", needed)                                                     \
    X(QWidget, phones_container, "phones_container", optional)                                     \
    X(QWidget, emails_container, "emails_container", optional)                                     \
    X(QWidget, services_container, "services_container", optional)                                 \
    X(QLabel, label_version, "label_version", optional)                                            \
    X(QLabel, label_caption_number, "label_caption_number", optional)                              \
    X(QLabel, label_caption_date, "label_caption_date", optional)                                  \
    X(QLabel, label_caption_branch, "label_caption_branch", optional)                              \
    X(QLabel, label_caption_address, "label_caption_address", optional)                            \
    X(QLabel, label_caption_type, "label_caption_type", optional)                                  \
    X(QLabel, label_caption_phones, "label_caption_phones", optional)                              \
    X(QLabel, label_caption_email, "label_caption_email", optional)                                \
    X(QLabel, label_caption_services, "label_caption_services", optional)                          \
    X(QLabel, label_caption_amount, "label_caption_amount", optional)                              \
    X(QLabel, label_caption_comment, "label_caption_comment", optional)                            \
    X(QScrollArea, form_scroll_area, "scrollArea_4", optional)                                     \
    X(QScrollArea, info_scroll_area, "info_scroll_area", optional)

// The struct owns nothing: its pointers refer to objects of the form, become invalid when those
// are destroyed, and are all that a copy copies. After bind() the required and needed members are
// set, whereas an optional one may be null and needs a fallback, as in BranchForm, which hides
// phones_container if it is there and phones_widget otherwise. FinancePage keeps a reference to
// the struct, not a copy, so the struct has to outlive it.
struct FormObjects {
// The row X(QLabel, page_title, "page_title", needed) becomes `QLabel* page_title = nullptr;`; the
// object name and the need are dropped here. The null default lets missing() report the rows of an
// unfilled struct as absent instead of reading stray pointers.
#define KESTRO_FORM_MEMBER(Class, member, object_name, need) Class* member = nullptr;
    // No semicolon follows, as each row's expansion brings its own. A row whose class is not
    // declared above, or whose member name is already taken, fails to compile here.
    KESTRO_FORM_OBJECTS(KESTRO_FORM_MEMBER)
#undef KESTRO_FORM_MEMBER
};

namespace form_objects {

// The enumerators must be spelled like the table's last column, because form_objects.cpp pastes
// that word after `Need::`. required and needed both make bind() throw and differ only in the
// order of the report: if page_title (needed) and btn_home (required) are both absent, btn_home is
// named first. missing() skips optional rows, so their absence passes silently.
enum class Need { required, needed, optional };

// A row of the table, as text.
struct Entry {
    // The three texts are string literals made by the macro, so the pointers stay valid for the
    // whole run and nobody frees them. This one is the member's spelling, which missing() puts
    // into its list.
    const char* member;
    // Has to match the objectName in the form exactly, including letter case, since the lookup
    // compares whole names.
    const char* object_name;
    // Text only: the lookup takes its class from the member's declared type, so this string has no
    // effect on what is found.
    const char* class_name;
    // Read by missing() to decide whether an absence counts and in which of its two passes it is
    // named.
    Need need;
};

// The table's rows, in its order.
std::span<const Entry> table();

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
