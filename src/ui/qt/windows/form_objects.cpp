#include "ui/qt/windows/form_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

UiLoadError::UiLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace form_objects {

namespace {

// Whether the window starts without the object. The `required` ones are
// named first when missing, in the table's order, then the `needed` ones.
enum class Need { required, needed, optional };

template <class Slot> struct SlotClass;
template <class T> struct SlotClass<T * FormObjects::*> { using type = T; };

// Finds the object `name` of the member's class below `root` and keeps it in
// the member.
template <auto Member> void find_into(FormObjects& objects, const QWidget& root, const char* name) {
    using T = typename SlotClass<decltype(Member)>::type;
    objects.*Member = root.findChild<T*>(QLatin1String(name));
}

template <auto Member> bool is_set(const FormObjects& objects) {
    return objects.*Member != nullptr;
}

struct Entry {
    const char* member;
    const char* object_name;
    Need need;
    void (*find)(FormObjects&, const QWidget&, const char*);
    bool (*present)(const FormObjects&);
};

// One entry per member: its name, the object's name in the form, the need.
#define FORM_OBJECT(member, need)                                                                  \
    Entry {                                                                                        \
#member, #member, Need::need, &find_into < &FormObjects::member>,                          \
            &is_set < &FormObjects::member>                                                        \
    }
#define FORM_OBJECT_NAMED(member, object_name, need)                                               \
    Entry {                                                                                        \
#member, object_name, Need::need, &find_into < &FormObjects::member>,                      \
            &is_set < &FormObjects::member>                                                        \
    }

// The required list comes first, in the order its missing names are given.
const Entry TABLE[] = {
    FORM_OBJECT_NAMED(home_page, "page_home", required),
    FORM_OBJECT(page_clients, required),
    FORM_OBJECT(page_branch, required),
    FORM_OBJECT(page_staff, required),
    FORM_OBJECT(page_empty, required),
    FORM_OBJECT(label_empty_title, required),
    FORM_OBJECT(label_empty_text, required),
    FORM_OBJECT(table_clients, required),
    FORM_OBJECT(table_branch, required),
    FORM_OBJECT(table_staff, required),
    FORM_OBJECT(search_input, required),
    FORM_OBJECT(btn_filter, required),
    FORM_OBJECT(btn_home, required),
    FORM_OBJECT(btn_add, required),
    FORM_OBJECT(btn_branch, required),
    FORM_OBJECT(btn_clients, required),
    FORM_OBJECT(btn_staff, required),
    FORM_OBJECT(btn_import, required),
    FORM_OBJECT(btn_export, required),
    FORM_OBJECT(btn_settings, required),
    FORM_OBJECT(sidebar, required),
    FORM_OBJECT(btn_toggle_menu, required),
    FORM_OBJECT(btn_finance, required),
    FORM_OBJECT(btn_archive, required),
    FORM_OBJECT(btn_sort, required),
    FORM_OBJECT(settings_panel, required),
    FORM_OBJECT(btn_settings_back, required),
    FORM_OBJECT(label_settings, required),
    FORM_OBJECT(page_add, required),
    FORM_OBJECT(label_notification, required),
    FORM_OBJECT(label_notification_icon, required),
    FORM_OBJECT(notification_widget, required),
    FORM_OBJECT(label_language_value, required),
    FORM_OBJECT(label_theme_value, required),
    FORM_OBJECT(settings_language_item, required),
    FORM_OBJECT(settings_theme_item, required),
    FORM_OBJECT(label_language_icon, required),
    FORM_OBJECT(label_language_title, required),
    FORM_OBJECT(label_theme_icon, required),
    FORM_OBJECT(label_theme_title, required),

    FORM_OBJECT(brand_icon, needed),
    FORM_OBJECT(brand_text, needed),
    FORM_OBJECT(page_title, needed),
    FORM_OBJECT(page_subtitle, needed),
    FORM_OBJECT_NAMED(stackedWidget_main, "stackedWidget", needed),
    FORM_OBJECT(page_menu, needed),
    FORM_OBJECT_NAMED(stackedWidget_pages, "stackedWidget_2", needed),
    FORM_OBJECT(info_panel, needed),
    FORM_OBJECT(stackedWidget_3, needed),
    FORM_OBJECT(page_menu_2, needed),
    FORM_OBJECT(page_settings_2, needed),
    FORM_OBJECT(btn_tables, needed),
    FORM_OBJECT(btn_reset, needed),
    FORM_OBJECT(cb_number, needed),
    FORM_OBJECT(cb_date, needed),
    FORM_OBJECT(cb_name, needed),
    FORM_OBJECT(cb_address, needed),
    FORM_OBJECT(cb_phone, needed),
    FORM_OBJECT(cb_amount, needed),
    FORM_OBJECT(cb_branch, needed),
    FORM_OBJECT(input_number, needed),
    FORM_OBJECT(check_auto_number, needed),
    FORM_OBJECT(label_number_validation, needed),
    FORM_OBJECT(input_branch, needed),
    FORM_OBJECT(input_date, needed),
    FORM_OBJECT(input_name, needed),
    FORM_OBJECT(input_id, needed),
    FORM_OBJECT(input_address, needed),
    FORM_OBJECT(input_type, needed),
    FORM_OBJECT(input_comment, needed),
    FORM_OBJECT(phones_container_layout, needed),
    FORM_OBJECT(phones_widget, needed),
    FORM_OBJECT(input_phone_type, needed),
    FORM_OBJECT(input_phone_code, needed),
    FORM_OBJECT(input_phone, needed),
    FORM_OBJECT(btn_add_phone, needed),
    FORM_OBJECT(emails_container_layout, needed),
    FORM_OBJECT(emails_widget, needed),
    FORM_OBJECT(input_email_type, needed),
    FORM_OBJECT(input_email, needed),
    FORM_OBJECT(label_email_validation, needed),
    FORM_OBJECT(btn_add_email, needed),
    FORM_OBJECT(services_container_layout, needed),
    FORM_OBJECT(services_widget, needed),
    FORM_OBJECT(input_service_name, needed),
    FORM_OBJECT(input_service_price, needed),
    FORM_OBJECT(input_service_currency, needed),
    FORM_OBJECT(btn_add_service, needed),
    FORM_OBJECT(input_total, needed),
    FORM_OBJECT(btn_save, needed),
    FORM_OBJECT(btn_cancel, needed),
    FORM_OBJECT(btn_edit, needed),
    FORM_OBJECT(btn_more, needed),
    FORM_OBJECT(label_value_name, needed),
    FORM_OBJECT(label_value_id, needed),
    FORM_OBJECT(label_value_number, needed),
    FORM_OBJECT(label_value_date, needed),
    FORM_OBJECT(label_value_branch, needed),
    FORM_OBJECT(label_value_address, needed),
    FORM_OBJECT(label_value_type, needed),
    FORM_OBJECT(label_value_phones, needed),
    FORM_OBJECT(label_value_email, needed),
    FORM_OBJECT(label_value_services, needed),
    FORM_OBJECT(label_value_amount, needed),
    FORM_OBJECT(label_value_comment, needed),

    FORM_OBJECT(phones_container, optional),
    FORM_OBJECT(emails_container, optional),
    FORM_OBJECT(services_container, optional),
    FORM_OBJECT(label_version, optional),
    FORM_OBJECT(label_caption_number, optional),
    FORM_OBJECT(label_caption_date, optional),
    FORM_OBJECT(label_caption_branch, optional),
    FORM_OBJECT(label_caption_address, optional),
    FORM_OBJECT(label_caption_type, optional),
    FORM_OBJECT(label_caption_phones, optional),
    FORM_OBJECT(label_caption_email, optional),
    FORM_OBJECT(label_caption_services, optional),
    FORM_OBJECT(label_caption_amount, optional),
    FORM_OBJECT(label_caption_comment, optional),
    FORM_OBJECT_NAMED(form_scroll_area, "scrollArea_4", optional),
    FORM_OBJECT(info_scroll_area, optional),
};

#undef FORM_OBJECT
#undef FORM_OBJECT_NAMED

} // namespace

FormObjects find(const QWidget& root) {
    FormObjects objects;
    for (const Entry& entry : TABLE)
        entry.find(objects, root, entry.object_name);
    return objects;
}

QStringList missing(const FormObjects& objects) {
    QStringList names;
    for (const Need need : {Need::required, Need::needed})
        for (const Entry& entry : TABLE)
            if (entry.need == need && !entry.present(objects))
                names << QString::fromLatin1(entry.member);
    return names;
}

FormObjects bind(const QWidget& root) {
    FormObjects objects = find(root);
    const QStringList absent = missing(objects);
    if (!absent.isEmpty())
        throw UiLoadError(QStringLiteral("Не найдены элементы в UI: ") +
                          absent.join(QStringLiteral(", ")));
    return objects;
}

} // namespace form_objects
