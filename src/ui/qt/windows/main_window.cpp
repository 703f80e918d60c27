// The window shell: setting up the designer form, binding its objects, the
// construction order, geometry, the background layers and reloading data.

#include "ui/qt/windows/main_window.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"
#include "core/config/version.h"
#include "core/storage/storage.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/lock_wait.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/components/table.h"
#include "ui_main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

UiLoadError::UiLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

const QString GREY = QStringLiteral("#9ca3af");
const QString WHITE = QStringLiteral("#ffffff");

// Division rounding towards minus infinity, as the placement formulas expect.
int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString capitalized(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QCursor hand() {
    return QCursor(Qt::PointingHandCursor);
}

} // namespace

MainWindow::MainWindow(const FormEdit& edit_form, QWidget* parent) : QMainWindow(parent) {
    // 1-4: the form, the title, the bindings and the background.
    load_ui(edit_form);
    setWindowIcon(resources::get_icon(QStringLiteral("app.ico")));
    setWindowTitle(QString::fromUtf8(app_config::APP_NAME) + QStringLiteral(" • v") +
                   version::get_version());
    bind_widgets();
    update_theme_background();

    // 5: clear buttons.
    for (QLineEdit* edit : {search_input, input_name, input_id, input_address, input_email,
                            input_type, input_phone, input_service_price})
        edit->setClearButtonEnabled(true);

    // 6: the window watches every event of the application, and keeps
    // painting while a save waits for the data folder's lock.
    qApp->installEventFilter(this);
    lock_wait::install();

    // 7: dispatch tables.
    const QStringList sidebar_files{"home.svg",    "building.svg", "users.svg",   "staff.svg",
                                    "finance.svg", "archive.svg",  "settings.svg"};
    const QStringList sidebar_tips{"Главная", "Филиалы", "Клиенты",  "Сотрудники",
                                   "Финансы", "Архив",   "Настройки"};
    const QList<QPushButton*> nav = sidebar_buttons();
    for (int i = 0; i < nav.size(); ++i) {
        sidebar_icons.insert(nav[i], sidebar_files[i]);
        tooltip_map.insert(nav[i], sidebar_tips[i]);
    }
    settings_button_icons = {{btn_tables, "table.svg"},  {btn_import, "import.svg"},
                             {btn_export, "export.svg"}, {btn_reset, "reset.svg"},
                             {btn_filter, "filter.svg"}, {btn_sort, "sort.svg"},
                             {btn_edit, "edit.svg"}};
    settings_label_icons.insert(settings_language_item, {label_language_icon, "language.svg"});
    settings_label_icons.insert(settings_theme_item, {label_theme_icon, "theme.svg"});

    // 8: icon colours of the stored theme.
    const ThemePalette& palette = theme::current_palette();
    icon_default_color = QString::fromUtf8(palette.sidebar_icon_default);
    icon_hover_color = QString::fromUtf8(palette.sidebar_icon_hover);
    icon_active_color = QString::fromUtf8(palette.sidebar_icon_active);

    // 9: sidebar buttons report their pointer events; the tooltip.
    for (QPushButton* btn : nav)
        btn->installEventFilter(this);
    tooltip = new CustomTooltip();

    // 10-11: the working page and the column choice.
    stackedWidget_main->setCurrentWidget(page_menu);
    load_table_settings();
    for (const auto& [box, key] : column_checkboxes())
        connect(box, &QCheckBox::stateChanged, this, [this] { apply_table_settings(); });
    apply_table_settings();

    // 12: nothing selected, nothing being edited.
    info_panel->hide();
    selected_info_row.reset();
    info_mode = QStringLiteral("view");
    editing_client_number.reset();
    editing_client_record.reset();
    mode = QStringLiteral("home");
    was_collapsed_before_settings = false;

    // 13-14: the add button and the exclusive page buttons.
    btn_add->setText(QStringLiteral("Добавить"));
    btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
    btn_add->setIconSize(QSize(18, 18));
    sidebar_group = new QButtonGroup(this);
    sidebar_group->setExclusive(true);
    for (QPushButton* btn :
         {btn_home, btn_branch, btn_clients, btn_staff, btn_finance, btn_archive}) {
        btn->setCheckable(true);
        sidebar_group->addButton(btn);
    }

    // 15: filter idle look.
    current_filter.reset();
    filter_active = false;
    sort_active = false;
    btn_filter->setText(QStringLiteral("Фильтр"));
    btn_filter->setIcon(resources::get_icon(QStringLiteral("filter.svg"), GREY));
    btn_filter->setIconSize(QSize(16, 16));

    // 16: texts and icons of the settings panel.
    btn_import->setText(QStringLiteral("  Импорт"));
    btn_export->setText(QStringLiteral("  Экспорт"));
    btn_import->setIcon(resources::get_icon(QStringLiteral("import.svg"), GREY));
    btn_export->setIcon(resources::get_icon(QStringLiteral("export.svg"), GREY));
    btn_import->setIconSize(QSize(18, 18));
    btn_export->setIconSize(QSize(18, 18));
    btn_finance->setIcon(resources::get_icon(QStringLiteral("finance.svg")));
    btn_archive->setIcon(resources::get_icon(QStringLiteral("archive.svg")));
    btn_finance->setIconSize(QSize(18, 18));
    btn_archive->setIconSize(QSize(18, 18));
    label_language_icon->setPixmap(
        resources::get_icon(QStringLiteral("language.svg"), GREY).pixmap(18, 18));
    label_theme_icon->setPixmap(
        resources::get_icon(QStringLiteral("theme.svg"), GREY).pixmap(18, 18));
    btn_tables->setIcon(resources::get_icon(QStringLiteral("table.svg"), GREY));
    btn_tables->setIconSize(QSize(18, 18));
    btn_tables->setText(QStringLiteral("  Таблицы"));
    btn_reset->setText(QStringLiteral("  Сбросить"));
    btn_reset->setIcon(resources::get_icon(QStringLiteral("reset.svg"), GREY));
    btn_reset->setIconSize(QSize(18, 18));
    btn_reset->setCursor(hand());
    label_language_title->setText(QStringLiteral("Язык"));
    label_language_value->setText(QStringLiteral("Русский"));
    label_theme_title->setText(QStringLiteral("Тема"));
    label_theme_value->setText(capitalized(settings::get_theme()));

    // 17: settings and top-bar buttons.
    for (QPushButton* btn : {btn_tables, btn_import, btn_export, btn_reset, btn_filter, btn_sort}) {
        btn->setMinimumHeight(44);
        btn->setCursor(hand());
        btn->installEventFilter(this);
    }
    for (QWidget* item : {settings_language_item, settings_theme_item}) {
        item->setCursor(hand());
        item->installEventFilter(this);
    }

    // 18: sort idle icon.
    btn_sort->setIcon(resources::get_icon(QStringLiteral("sort.svg"), GREY));
    btn_sort->setIconSize(QSize(16, 16));
    btn_sort->setToolTip(QString());
    connect(btn_filter, &QPushButton::clicked, this, [this] { open_filter_menu(); });
    connect(btn_sort, &QPushButton::clicked, this, [this] { open_sort_menu(); });

    // 19: the sidebar and the table viewports report their pointer events.
    sidebar->installEventFilter(this);
    for (QTableWidget* t : {table_clients, table_branch, table_staff})
        t->viewport()->installEventFilter(this);

    // 20-22: the sidebar state, the brand header and the toggle.
    menu_expanded = settings->value(QStringLiteral("menu_expanded"), true).toBool();
    brand_icon->setFixedSize(30, 30);
    brand_icon->setScaledContents(true);
    brand_text->setFixedHeight(40);
    brand_text->setMinimumWidth(140);
    brand_text->setScaledContents(false);
    connect(btn_toggle_menu, &QPushButton::clicked, this, [this] { handle_toggle_menu(); });
    sidebar::init_menu_state(*this);
    set_header(QStringLiteral(" Kestro"), QStringLiteral("icon.png"));
    update_sidebar_hover_style();

    // 23: the three tables share the card painter and the hover band.
    for (QTableWidget* t : {table_clients, table_branch, table_staff}) {
        table = t;
        table::setup_table(*this);
        table::setup_table_ui(t);
    }
    table = table_clients;

    // 24-25
    for (QTableWidget* t : {table_clients, table_branch, table_staff}) {
        t->setShowGrid(false);
        t->setFrameShape(QFrame::NoFrame);
        t->setFocusPolicy(Qt::NoFocus);
    }

    // 26: the remaining connections, in the order their handlers run.
    for (QTableWidget* t : {table_clients, table_branch, table_staff})
        connect(t, &QTableWidget::itemClicked, this,
                [this](QTableWidgetItem* item) { on_row_selected(item); });
    // The search field and Ctrl+F, page buttons, then the icon refresh
    // after each of them.
    connect_search();
    connect(btn_home, &QPushButton::clicked, this, [this] { show_home(); });
    connect(btn_clients, &QPushButton::clicked, this, [this] { show_clients(); });
    connect(btn_staff, &QPushButton::clicked, this, [this] { show_staff(); });
    connect(btn_finance, &QPushButton::clicked, this, [this] { show_finance(); });
    connect(btn_archive, &QPushButton::clicked, this, [this] { show_archive(); });
    connect_client_form_actions();
    connect(btn_branch, &QPushButton::clicked, this, [this] { show_branch(); });
    for (QPushButton* btn :
         {btn_home, btn_clients, btn_staff, btn_branch, btn_finance, btn_archive})
        connect(btn, &QPushButton::clicked, this, [this] { refresh_sidebar_icons(); });
    connect(btn_settings, &QPushButton::clicked, this, [this] { show_settings(); });
    connect(btn_tables, &QPushButton::clicked, this, [this] { open_table_settings(); });
    connect(btn_import, &QPushButton::clicked, this, [this] { import_data(); });
    connect(btn_export, &QPushButton::clicked, this, [this] { export_data(); });
    connect(btn_reset, &QPushButton::clicked, this, [this] { reset_settings(); });
    connect_client_form_changes();
    connect_branch_form();
    connect(btn_settings_back, &QPushButton::clicked, this, [this] { handle_settings_back(); });

    // 27: the information panel's buttons.
    icon_more_gray = resources::get_icon(QStringLiteral("more.svg"), GREY);
    icon_more_white = resources::get_icon(QStringLiteral("more.svg"), WHITE);
    btn_more->setIcon(icon_more_gray);
    btn_more->setIconSize(QSize(22, 22));
    btn_more->setFixedSize(36, 36);
    btn_more->setCursor(hand());
    btn_more->installEventFilter(this);
    btn_edit->setIcon(resources::get_icon(QStringLiteral("edit.svg"), GREY));
    btn_edit->setIconSize(QSize(18, 18));
    btn_edit->setCursor(hand());
    btn_edit->installEventFilter(this);

    // 28: value boxes of the information panel.
    label_value_comment->setWordWrap(true);
    label_value_comment->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (QLabel* value :
         {label_value_number, label_value_date, label_value_branch, label_value_address,
          label_value_type, label_value_phones, label_value_email, label_value_services,
          label_value_amount, label_value_comment}) {
        value->setProperty("infoValue", true);
        value->style()->unpolish(value);
        value->style()->polish(value);
    }

    // 29: the home page, with the keyboard focus on the window.
    info_mode = QStringLiteral("view");
    show_home();
    btn_home->setChecked(true);
    refresh_sidebar_icons();
    setFocus();
    search_input->clearFocus();

    // 30
    create_scroll_top_button();
}

MainWindow::~MainWindow() {
    // The children still send signals while QWidget takes them down (a
    // header resizing its sections, a field losing the focus); by then this
    // is no longer a MainWindow, so none of its handlers may run.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    delete tooltip;
}

void MainWindow::load_ui(const FormEdit& edit_form) {
    // The form is compiled in (uic), so there is no file to open or parse;
    // its objects are still looked up by name and checked in bind_widgets.
    auto* form = new QWidget(this);
    Ui::MainWindowForm().setupUi(form);
    // Set here because uic cannot set it from the form's table attributes.
    for (QTableWidget* form_table : form->findChildren<QTableWidget*>())
        form_table->horizontalHeader()->setSortIndicatorShown(true);
    if (edit_form)
        edit_form(form);

    settings = new QSettings(QStringLiteral("Kestro"), QStringLiteral("MainWindow"), this);
    setCentralWidget(form);

    // From the bottom up: the picture, the tint over it, the form's own widgets.
    bg_label = new QLabel(form);
    bg_label->setObjectName(QStringLiteral("bg_label"));
    bg_label->setPixmap(QPixmap(resources::asset_path(QStringLiteral("backgrounds/main_bg.png"))));
    bg_label->setScaledContents(true);
    bg_label->setGeometry(form->rect());
    bg_label->lower();
    bg_overlay = new QLabel(form);
    bg_overlay->setObjectName(QStringLiteral("bg_overlay"));
    bg_overlay->setStyleSheet(QStringLiteral("background: rgba(80, 120, 255, 0.035);"));
    bg_overlay->setGeometry(form->rect());
    bg_overlay->lower();
    bg_label->lower();

    setMinimumSize(1000, 600);

    const QByteArray geometry = settings->value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    } else {
        resize(1200, 600);
        const QSize area = screen()->availableGeometry().size();
        move(floor_div(area.width() - width(), 2), floor_div(area.height() - height(), 2));
    }
}

void MainWindow::find_form_objects(QWidget* root) {
    auto find = [root]<class T>(T*& slot, const char* name) {
        slot = root->findChild<T*>(QLatin1String(name));
    };
    find(table_clients, "table_clients");
    find(table_branch, "table_branch");
    find(table_staff, "table_staff");
    find(info_panel, "info_panel");
    find(settings_panel, "settings_panel");
    find(search_input, "search_input");
    find(btn_filter, "btn_filter");
    find(btn_sort, "btn_sort");
    find(btn_add, "btn_add");
    find(btn_home, "btn_home");
    find(btn_branch, "btn_branch");
    find(btn_clients, "btn_clients");
    find(btn_staff, "btn_staff");
    find(btn_finance, "btn_finance");
    find(btn_archive, "btn_archive");
    find(btn_settings, "btn_settings");
    find(btn_import, "btn_import");
    find(btn_export, "btn_export");
    find(btn_tables, "btn_tables");
    find(btn_reset, "btn_reset");
    find(btn_settings_back, "btn_settings_back");
    find(label_version, "label_version");
    find(cb_number, "cb_number");
    find(cb_date, "cb_date");
    find(cb_name, "cb_name");
    find(cb_address, "cb_address");
    find(cb_phone, "cb_phone");
    find(cb_amount, "cb_amount");
    find(cb_branch, "cb_branch");
    find(brand_icon, "brand_icon");
    find(brand_text, "brand_text");
    find(sidebar, "sidebar");
    find(btn_toggle_menu, "btn_toggle_menu");
    find(page_title, "page_title");
    find(page_subtitle, "page_subtitle");
    find(stackedWidget_main, "stackedWidget");
    find(page_menu, "page_menu");
    find(stackedWidget_pages, "stackedWidget_2");
    find(home_page, "page_home");
    find(page_clients, "page_clients");
    find(page_branch, "page_branch");
    find(page_staff, "page_staff");
    find(page_empty, "page_empty");
    find(page_add, "page_add");
    find(label_empty_title, "label_empty_title");
    find(label_empty_text, "label_empty_text");
    find(notification_widget, "notification_widget");
    find(label_notification, "label_notification");
    find(label_notification_icon, "label_notification_icon");
    find(label_settings, "label_settings");
    find(stackedWidget_3, "stackedWidget_3");
    find(page_menu_2, "page_menu_2");
    find(page_settings_2, "page_settings_2");
    find(settings_language_item, "settings_language_item");
    find(settings_theme_item, "settings_theme_item");
    find(label_language_icon, "label_language_icon");
    find(label_language_title, "label_language_title");
    find(label_language_value, "label_language_value");
    find(label_theme_icon, "label_theme_icon");
    find(label_theme_title, "label_theme_title");
    find(label_theme_value, "label_theme_value");
    find(input_number, "input_number");
    find(check_auto_number, "check_auto_number");
    find(label_number_validation, "label_number_validation");
    find(input_branch, "input_branch");
    find(input_date, "input_date");
    find(input_name, "input_name");
    find(input_id, "input_id");
    find(input_address, "input_address");
    find(input_type, "input_type");
    find(input_comment, "input_comment");
    find(phones_container, "phones_container");
    find(phones_container_layout, "phones_container_layout");
    find(phones_widget, "phones_widget");
    find(input_phone_type, "input_phone_type");
    find(input_phone_code, "input_phone_code");
    find(input_phone, "input_phone");
    find(btn_add_phone, "btn_add_phone");
    find(emails_container, "emails_container");
    find(emails_container_layout, "emails_container_layout");
    find(emails_widget, "emails_widget");
    find(input_email_type, "input_email_type");
    find(input_email, "input_email");
    find(label_email_validation, "label_email_validation");
    find(btn_add_email, "btn_add_email");
    find(services_container, "services_container");
    find(services_container_layout, "services_container_layout");
    find(services_widget, "services_widget");
    find(input_service_name, "input_service_name");
    find(input_service_price, "input_service_price");
    find(input_service_currency, "input_service_currency");
    find(btn_add_service, "btn_add_service");
    find(input_total, "input_total");
    find(btn_save, "btn_save");
    find(btn_cancel, "btn_cancel");
    find(btn_edit, "btn_edit");
    find(btn_more, "btn_more");
    find(label_value_name, "label_value_name");
    find(label_value_id, "label_value_id");
    find(label_value_number, "label_value_number");
    find(label_value_date, "label_value_date");
    find(label_value_branch, "label_value_branch");
    find(label_value_address, "label_value_address");
    find(label_value_type, "label_value_type");
    find(label_value_phones, "label_value_phones");
    find(label_value_email, "label_value_email");
    find(label_value_services, "label_value_services");
    find(label_value_amount, "label_value_amount");
    find(label_value_comment, "label_value_comment");
}

void MainWindow::check_form_objects() {
    // The objects whose absence the user is told about first, in this order
    // and under the window's names for them.
    const std::pair<const char*, const QObject*> required[] = {
        {"home_page", home_page},
        {"page_clients", page_clients},
        {"page_branch", page_branch},
        {"page_staff", page_staff},
        {"page_empty", page_empty},
        {"label_empty_title", label_empty_title},
        {"label_empty_text", label_empty_text},
        {"table_clients", table_clients},
        {"table_branch", table_branch},
        {"table_staff", table_staff},
        {"search_input", search_input},
        {"btn_filter", btn_filter},
        {"btn_home", btn_home},
        {"btn_add", btn_add},
        {"btn_branch", btn_branch},
        {"btn_clients", btn_clients},
        {"btn_staff", btn_staff},
        {"btn_import", btn_import},
        {"btn_export", btn_export},
        {"btn_settings", btn_settings},
        {"sidebar", sidebar},
        {"btn_toggle_menu", btn_toggle_menu},
        {"btn_finance", btn_finance},
        {"btn_archive", btn_archive},
        {"btn_sort", btn_sort},
        {"settings_panel", settings_panel},
        {"btn_settings_back", btn_settings_back},
        {"label_settings", label_settings},
        {"page_add", page_add},
        {"label_notification", label_notification},
        {"label_notification_icon", label_notification_icon},
        {"notification_widget", notification_widget},
        {"label_language_value", label_language_value},
        {"label_theme_value", label_theme_value},
        {"settings_language_item", settings_language_item},
        {"settings_theme_item", settings_theme_item},
        {"label_language_icon", label_language_icon},
        {"label_language_title", label_language_title},
        {"label_theme_icon", label_theme_icon},
        {"label_theme_title", label_theme_title},
    };
    // The rest of the form's objects the window uses (all but the optional
    // containers and the version label). They are named after the list above.
    const std::pair<const char*, const QObject*> others[] = {
        {"brand_icon", brand_icon},
        {"brand_text", brand_text},
        {"page_title", page_title},
        {"page_subtitle", page_subtitle},
        {"stackedWidget_main", stackedWidget_main},
        {"page_menu", page_menu},
        {"stackedWidget_pages", stackedWidget_pages},
        {"info_panel", info_panel},
        {"stackedWidget_3", stackedWidget_3},
        {"page_menu_2", page_menu_2},
        {"page_settings_2", page_settings_2},
        {"btn_tables", btn_tables},
        {"btn_reset", btn_reset},
        {"cb_number", cb_number},
        {"cb_date", cb_date},
        {"cb_name", cb_name},
        {"cb_address", cb_address},
        {"cb_phone", cb_phone},
        {"cb_amount", cb_amount},
        {"cb_branch", cb_branch},
        {"input_number", input_number},
        {"check_auto_number", check_auto_number},
        {"label_number_validation", label_number_validation},
        {"input_branch", input_branch},
        {"input_date", input_date},
        {"input_name", input_name},
        {"input_id", input_id},
        {"input_address", input_address},
        {"input_type", input_type},
        {"input_comment", input_comment},
        {"phones_container_layout", phones_container_layout},
        {"phones_widget", phones_widget},
        {"input_phone_type", input_phone_type},
        {"input_phone_code", input_phone_code},
        {"input_phone", input_phone},
        {"btn_add_phone", btn_add_phone},
        {"emails_container_layout", emails_container_layout},
        {"emails_widget", emails_widget},
        {"input_email_type", input_email_type},
        {"input_email", input_email},
        {"label_email_validation", label_email_validation},
        {"btn_add_email", btn_add_email},
        {"services_container_layout", services_container_layout},
        {"services_widget", services_widget},
        {"input_service_name", input_service_name},
        {"input_service_price", input_service_price},
        {"input_service_currency", input_service_currency},
        {"btn_add_service", btn_add_service},
        {"input_total", input_total},
        {"btn_save", btn_save},
        {"btn_cancel", btn_cancel},
        {"btn_edit", btn_edit},
        {"btn_more", btn_more},
        {"label_value_name", label_value_name},
        {"label_value_id", label_value_id},
        {"label_value_number", label_value_number},
        {"label_value_date", label_value_date},
        {"label_value_branch", label_value_branch},
        {"label_value_address", label_value_address},
        {"label_value_type", label_value_type},
        {"label_value_phones", label_value_phones},
        {"label_value_email", label_value_email},
        {"label_value_services", label_value_services},
        {"label_value_amount", label_value_amount},
        {"label_value_comment", label_value_comment},
    };
    QStringList missing;
    for (const auto& [name, object] : required)
        if (!object)
            missing << QString::fromLatin1(name);
    for (const auto& [name, object] : others)
        if (!object)
            missing << QString::fromLatin1(name);
    if (!missing.isEmpty())
        throw UiLoadError(QStringLiteral("Не найдены элементы в UI: ") +
                          missing.join(QStringLiteral(", ")));
}

void MainWindow::bind_widgets() {
    find_form_objects(centralWidget());
    check_form_objects();

    // 1-2: tables, panels, the search field and the filter.
    table = table_clients;
    QAction* search_icon = search_input->addAction(
        resources::get_icon(QStringLiteral("search.svg"), GREY), QLineEdit::LeadingPosition);
    search_icon->setIconVisibleInMenu(false);
    search_input->setStyleSheet(search_input->styleSheet() + QStringLiteral("padding-left: 0px;"));
    current_filter.reset();

    // 3: the settings panel's back button.
    icon_back_gray = resources::get_icon(QStringLiteral("back.svg"), GREY);
    icon_back_white = resources::get_icon(QStringLiteral("back.svg"), WHITE);
    btn_settings_back->setIcon(icon_back_gray);
    btn_settings_back->setText(QString());
    btn_settings_back->setFixedSize(36, 36);
    btn_settings_back->setIconSize(QSize(24, 24));
    btn_settings_back->setCursor(hand());
    btn_settings_back->installEventFilter(this);

    // 4: the version line, when the form has one.
    if (label_version)
        label_version->setText(QStringLiteral("Версия ") + version::get_version());

    // 5: the navigation column.
    btn_toggle_menu->installEventFilter(this);
    toggle_row = btn_toggle_menu->parentWidget();
    if (QLayout* layout = sidebar->layout())
        layout->setSpacing(6);

    // 6: the stacks and the toast strip.
    if (QLayout* layout = page_menu->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    notification_widget->hide();

    // 8: the form's date starts at today (the branch form keeps whatever
    // date the box last held), and the live check labels of the form.
    input_date->setDate(QDate::currentDate());
    label_number_validation->setStyleSheet(
        QStringLiteral("color: #9ca3af; font-size: 11px; padding-left: 6px;"));
    label_number_validation->setText(QString());
    // The number field shows a whole contract number (a two-digit branch
    // code, a slash and six digits) even at the smallest window: the form
    // gives its inputs 13 px of padding a side and a 1 px border, and a line
    // edit keeps 2 px of its own a side.
    input_number->setMinimumWidth(
        input_number->fontMetrics().horizontalAdvance(QStringLiteral("00/000000")) +
        2 * (13 + 1 + 2) + 2);
    label_email_validation->setStyleSheet(theme::check_label_style(theme::Accent::email));
    label_email_validation->setFixedHeight(16);
    label_email_validation->setText(QString());

    // 9: the round plus buttons.
    for (QPushButton* btn : {btn_add_email, btn_add_phone, btn_add_service}) {
        btn->setText(QString());
        btn->setIcon(resources::get_icon(QStringLiteral("plus.svg"), WHITE));
        btn->setIconSize(QSize(16, 16));
        btn->setFixedSize(18, 18);
        btn->setCursor(hand());
    }
    btn_add_email->setStyleSheet(QStringLiteral("margin-top: 10px;"));

    // 10: the first service row's name box.
    load_service_items(input_service_name);

    // 11: the total line looks inert in every state.
    input_total->setReadOnly(true);
    input_total->setFocusPolicy(Qt::NoFocus);
    input_total->setCursor(QCursor(Qt::ArrowCursor));
    // Its text colour is the look's muted one, from the application's sheet.
    const QString inert = QStringLiteral("background: transparent; "
                                         "border: 1px solid rgba(255,255,255,0.05);");
    input_total->setStyleSheet(QStringLiteral("QLineEdit { ") + inert +
                               QStringLiteral(" font-size: 14px; font-weight: 500;"
                                              " border-radius: 18px; padding-left: 18px;"
                                              " selection-background-color: transparent; }"
                                              " QLineEdit:hover { ") +
                               inert + QStringLiteral(" } QLineEdit:focus { ") + inert +
                               QStringLiteral(" }"));
}

QList<QPushButton*> MainWindow::sidebar_buttons() const {
    return {btn_home, btn_branch, btn_clients, btn_staff, btn_finance, btn_archive, btn_settings};
}

QList<QPair<QCheckBox*, QString>> MainWindow::column_checkboxes() const {
    return {
        {cb_number, QStringLiteral("table_number")}, {cb_date, QStringLiteral("table_date")},
        {cb_name, QStringLiteral("table_name")},     {cb_address, QStringLiteral("table_address")},
        {cb_phone, QStringLiteral("table_phone")},   {cb_amount, QStringLiteral("table_amount")},
        {cb_branch, QStringLiteral("table_branch")}};
}

void MainWindow::create_scroll_top_button() {
    btn_scroll_top = new QPushButton(this);
    btn_scroll_top->setObjectName(QStringLiteral("btn_scroll_top"));
    btn_scroll_top->setIcon(resources::get_icon(QStringLiteral("chevron-up.svg")));
    btn_scroll_top->setIconSize(QSize(18, 18));
    btn_scroll_top->setFixedSize(42, 42);
    btn_scroll_top->hide();
    btn_scroll_top->setCursor(hand());
    btn_scroll_top->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(15,23,42,0.38); border: 1px solid #26314f;"
        " border-radius: 21px; color: rgba(255,255,255,0.62); }"
        " QPushButton:hover { background: rgba(15,23,42,0.78); border: 1px solid #33406a;"
        " color: white; }"));
    connect(btn_scroll_top, &QPushButton::clicked, this, [this] { scroll_to_top_smooth(); });
    connect(table_clients->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { update_scroll_button(); });
    // Stretched columns take their new widths only after a resize has been
    // handled; the button follows them then.
    for (QTableWidget* t : {table_clients, table_branch, table_staff})
        connect(t->horizontalHeader(), &QHeaderView::sectionResized, this, [this, t] {
            if (table == t)
                update_scroll_button_position();
        });
}

void MainWindow::update_theme_background() {
    const bool branded = settings::get_theme() == QLatin1String("kestro");
    bg_label->setVisible(branded);
    bg_overlay->setVisible(branded);
}

void MainWindow::fit_background_layers() {
    if (QWidget* form = centralWidget()) {
        bg_label->setGeometry(form->rect());
        bg_overlay->setGeometry(form->rect());
    }
}

void MainWindow::refresh_data() {
    load_data();
    // The selected row's card shows what the row holds now.
    if (selected_info_row && table) {
        if (QTableWidgetItem* item = table->item(*selected_info_row, 0)) {
            selected_info_row.reset(); // re-showing, not a second click on the row
            on_row_selected(item);
        }
    }
}

void MainWindow::connect_client_form_actions() {
    connect(btn_add, &QPushButton::clicked, this, [this] { show_add(); });
    connect(input_name, &QLineEdit::textChanged, this, [this] { update_live_name(); });
    connect(check_auto_number, &QCheckBox::stateChanged, this, [this] { toggle_auto_number(); });
    connect(btn_add_service, &QPushButton::clicked, this, [this] { add_service_row(); });
    connect(btn_add_phone, &QPushButton::clicked, this, [this] { add_phone_row(); });
    connect(btn_add_email, &QPushButton::clicked, this, [this] { add_email_row(); });
    connect(input_branch, &QComboBox::currentIndexChanged, this, [this] {
        on_branch_changed_for_number();
        validate_contract_number_live();
    });
    connect(input_service_price, &QLineEdit::textChanged, this, [this] { update_total(); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { cancel_client_form(); });
    connect(btn_save, &QPushButton::clicked, this, [this] { handle_save(); });
}

void MainWindow::connect_client_form_changes() {
    const auto preview = [this] {
        update_live_preview();
    };
    connect(input_number, &QLineEdit::textChanged, this, [this] {
        update_live_preview();
        validate_contract_number_live();
    });
    connect(input_date, &QDateEdit::dateChanged, this, preview);
    connect(input_branch, &QComboBox::currentIndexChanged, this, preview);
    for (QLineEdit* field : {input_name, input_id, input_address, input_type})
        connect(field, &QLineEdit::textChanged, this, preview);
    connect(input_email, &QLineEdit::textChanged, this, [this] {
        update_live_preview();
        validate_email_live();
    });
    connect(input_phone, &QLineEdit::textChanged, this, preview);
    for (QComboBox* box : {input_phone_code, input_phone_type, input_email_type})
        connect(box, &QComboBox::currentIndexChanged, this, preview);
    connect(input_service_name, &QComboBox::editTextChanged, this, preview);
    connect(input_service_name, &QComboBox::currentTextChanged, this, preview);
    connect(input_service_price, &QLineEdit::textChanged, this, preview);
    connect(input_service_currency, &QComboBox::currentIndexChanged, this, preview);
    connect(input_comment, &QTextEdit::textChanged, this, preview);
    connect(input_service_name, &QComboBox::currentIndexChanged, this, [this] {
        update_live_preview();
        update_total();
    });
    connect(input_service_currency, &QComboBox::currentIndexChanged, this,
            [this] { update_total(); });
    connect(btn_more, &QPushButton::clicked, this, [this] { open_info_menu(); });
    connect(btn_edit, &QPushButton::clicked, this, [this] { open_edit_from_info(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    settings->setValue(QStringLiteral("geometry"), saveGeometry());
    settings->setValue(QStringLiteral("maximized"), isMaximized());
    settings->sync();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (bg_label)
        fit_background_layers();
    update_scroll_button_position();
    QTimer::singleShot(0, this, [this] { refresh_selected_hover(); });
}
