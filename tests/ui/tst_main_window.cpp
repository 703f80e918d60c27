// The window shell: the designer form and its required objects, the row
// rules of the form, construction state, geometry and the background layers.

#include "core/config/settings.h"
#include "core/config/version.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/qt_app.h"
#include "ui/qt/theme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <cmath>

using namespace window_fixture;

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() { reset_state(); }

    void broken_form_stops_start_data();
    void broken_form_stops_start();
    void form_without_version_label_works();
    void compiled_form_holds_every_object();
    void shipped_form_holds_the_contract();
    void form_rows_follow_the_row_rules();
    void client_form_fits_the_smallest_window_data();
    void client_form_fits_the_smallest_window();
    void construction_leaves_home_showing();
    void state_store_stays_out_of_the_user_folders();

    void first_start_is_centred_default();
    void window_cannot_shrink_below_minimum();
    void geometry_survives_restart();
    void maximized_is_stored_and_restored();
    void unrestorable_geometry_keeps_initial_size();

    void background_only_for_branded_theme_data();
    void background_only_for_branded_theme();
    void background_follows_resize();
};

void TestMainWindow::broken_form_stops_start_data() {
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<QString>("message");

    QTest::newRow("home page and sort button missing")
        << QStringList{"btn_sort", "page_home"} << QString()
        << QStringLiteral("Не найдены элементы в UI: home_page, btn_sort");
    QTest::newRow("right name, other class")
        << QStringList() << QStringLiteral("btn_filter")
        << QStringLiteral("Не найдены элементы в UI: btn_filter");
    QTest::newRow("required objects come before the others")
        << QStringList{"input_total", "label_theme_title"} << QString()
        << QStringLiteral("Не найдены элементы в UI: label_theme_title, input_total");
    QTest::newRow("a row layout missing")
        << QStringList{"phones_container_layout"} << QString()
        << QStringLiteral("Не найдены элементы в UI: phones_container_layout");
}

void TestMainWindow::broken_form_stops_start() {
    QFETCH(QStringList, gone);
    QFETCH(QString, retyped);
    QFETCH(QString, message);
    const MainWindow::FormEdit take_away = without(gone);
    // A widget of another class under the name of the one renamed away.
    const MainWindow::FormEdit edit = [&](QWidget* form) {
        take_away(form);
        if (retyped.isEmpty())
            return;
        QWidget* original = form->findChild<QWidget*>(retyped);
        QVERIFY(original);
        original->setObjectName(retyped + QStringLiteral("_gone"));
        (new QLabel(original->parentWidget()))->setObjectName(retyped);
    };
    try {
        MainWindow window(edit);
        QFAIL("the window was built");
    } catch (const UiLoadError& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestMainWindow::form_without_version_label_works() {
    auto window = make_window(without({"label_version"}));
    QVERIFY(!window->label_version);
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("label_version")));
    QCOMPARE(window->mode, QStringLiteral("home"));
}

void TestMainWindow::compiled_form_holds_every_object() {
    // Every object of the form the window looks up, by object name and class.
    const std::pair<const char*, const char*> objects[] = {
        {"sidebar", "QWidget"},
        {"btn_toggle_menu", "QPushButton"},
        {"btn_home", "QPushButton"},
        {"btn_branch", "QPushButton"},
        {"btn_clients", "QPushButton"},
        {"btn_staff", "QPushButton"},
        {"btn_finance", "QPushButton"},
        {"btn_archive", "QPushButton"},
        {"btn_settings", "QPushButton"},
        {"brand_icon", "QLabel"},
        {"brand_text", "QLabel"},
        {"page_title", "QLabel"},
        {"page_subtitle", "QLabel"},
        {"search_input", "QLineEdit"},
        {"btn_filter", "QPushButton"},
        {"btn_sort", "QPushButton"},
        {"btn_add", "QPushButton"},
        {"notification_widget", "QWidget"},
        {"label_notification_icon", "QLabel"},
        {"label_notification", "QLabel"},
        {"stackedWidget", "QStackedWidget"},
        {"page_menu", "QWidget"},
        {"stackedWidget_2", "QStackedWidget"},
        {"page_home", "QWidget"},
        {"page_clients", "QWidget"},
        {"page_branch", "QWidget"},
        {"page_staff", "QWidget"},
        {"page_empty", "QWidget"},
        {"label_empty_title", "QLabel"},
        {"label_empty_text", "QLabel"},
        {"page_add", "QWidget"},
        {"table_clients", "QTableWidget"},
        {"table_branch", "QTableWidget"},
        {"table_staff", "QTableWidget"},
        {"input_number", "QLineEdit"},
        {"check_auto_number", "QCheckBox"},
        {"label_number_validation", "QLabel"},
        {"input_branch", "QComboBox"},
        {"input_date", "QDateEdit"},
        {"input_name", "QLineEdit"},
        {"input_id", "QLineEdit"},
        {"input_address", "QLineEdit"},
        {"input_type", "QLineEdit"},
        {"input_comment", "QTextEdit"},
        {"phones_container", "QWidget"},
        {"phones_container_layout", "QVBoxLayout"},
        {"phones_widget", "QWidget"},
        {"input_phone_type", "QComboBox"},
        {"input_phone_code", "QComboBox"},
        {"input_phone", "QLineEdit"},
        {"btn_add_phone", "QPushButton"},
        {"emails_container", "QWidget"},
        {"emails_container_layout", "QVBoxLayout"},
        {"emails_widget", "QWidget"},
        {"input_email_type", "QComboBox"},
        {"input_email", "QLineEdit"},
        {"label_email_validation", "QLabel"},
        {"btn_add_email", "QPushButton"},
        {"services_container", "QWidget"},
        {"services_container_layout", "QVBoxLayout"},
        {"services_widget", "QWidget"},
        {"input_service_name", "QComboBox"},
        {"input_service_price", "QLineEdit"},
        {"input_service_currency", "QComboBox"},
        {"btn_add_service", "QPushButton"},
        {"input_total", "QLineEdit"},
        {"btn_save", "QPushButton"},
        {"btn_cancel", "QPushButton"},
        {"info_panel", "QWidget"},
        {"btn_edit", "QPushButton"},
        {"btn_more", "QPushButton"},
        {"label_value_name", "QLabel"},
        {"label_value_id", "QLabel"},
        {"label_value_number", "QLabel"},
        {"label_value_date", "QLabel"},
        {"label_value_branch", "QLabel"},
        {"label_value_address", "QLabel"},
        {"label_value_type", "QLabel"},
        {"label_value_phones", "QLabel"},
        {"label_value_email", "QLabel"},
        {"label_value_services", "QLabel"},
        {"label_value_amount", "QLabel"},
        {"label_value_comment", "QLabel"},
        {"settings_panel", "QWidget"},
        {"label_settings", "QLabel"},
        {"btn_settings_back", "QPushButton"},
        {"stackedWidget_3", "QStackedWidget"},
        {"page_menu_2", "QWidget"},
        {"page_settings_2", "QWidget"},
        {"btn_tables", "QPushButton"},
        {"btn_import", "QPushButton"},
        {"btn_export", "QPushButton"},
        {"settings_language_item", "QWidget"},
        {"label_language_icon", "QLabel"},
        {"label_language_title", "QLabel"},
        {"label_language_value", "QLabel"},
        {"settings_theme_item", "QWidget"},
        {"label_theme_icon", "QLabel"},
        {"label_theme_title", "QLabel"},
        {"label_theme_value", "QLabel"},
        {"cb_number", "QCheckBox"},
        {"cb_date", "QCheckBox"},
        {"cb_name", "QCheckBox"},
        {"cb_address", "QCheckBox"},
        {"cb_phone", "QCheckBox"},
        {"cb_amount", "QCheckBox"},
        {"cb_branch", "QCheckBox"},
        {"btn_reset", "QPushButton"},
        {"label_version", "QLabel"},
    };
    // The form as uic builds it, before the window touches it: each name
    // once, of its class.
    QStringList misfits;
    const auto check = [&](QWidget* form) {
        for (const auto& [name, class_name] : objects) {
            const QList<QObject*> found = form->findChildren<QObject*>(QLatin1String(name));
            if (found.size() != 1 || !found.first()->inherits(class_name))
                misfits << QString::fromLatin1(name);
        }
    };
    const MainWindow window(check);
    QCOMPARE(misfits, QStringList());
}

void TestMainWindow::shipped_form_holds_the_contract() {
    auto window = make_window();
    QVERIFY(window->label_version);
    QCOMPARE(window->label_version->text(), QStringLiteral("Версия ") + version::get_version());
    QVERIFY(window->findChildren<QObject*>(QStringLiteral("btn_round_remove")).isEmpty());
    QCOMPARE(window->stackedWidget_main->objectName(), QStringLiteral("stackedWidget"));
    QCOMPARE(window->stackedWidget_pages->objectName(), QStringLiteral("stackedWidget_2"));
    QCOMPARE(window->home_page->objectName(), QStringLiteral("page_home"));
    QCOMPARE(window->stackedWidget_main->currentWidget(), window->page_menu);

    // Containment the readers rely on.
    const QList<QPair<QWidget*, QWidget*>> inside = {
        {window->page_clients, window->table_clients},
        {window->page_branch, window->table_branch},
        {window->page_staff, window->table_staff},
        {window->page_empty, window->label_empty_title},
        {window->page_empty, window->label_empty_text},
        {window->page_add, window->input_number},
        {window->page_add, window->input_total},
        {window->page_add, window->btn_save},
        {window->notification_widget, window->label_notification},
        {window->notification_widget, window->label_notification_icon},
        {window->settings_language_item, window->label_language_value},
        {window->settings_theme_item, window->label_theme_icon},
        {window->info_panel, window->btn_more},
        {window->info_panel, window->label_value_comment},
        {window->page_settings_2, window->cb_branch},
        {window->page_settings_2, window->btn_reset},
        {window->page_menu_2, window->btn_export},
        {window->sidebar, window->btn_settings},
    };
    for (const auto& [outer, inner] : inside)
        QVERIFY2(outer->isAncestorOf(inner), qPrintable(inner->objectName()));
    for (QWidget* page : {window->home_page, window->page_clients, window->page_branch,
                          window->page_staff, window->page_empty, window->page_add})
        QCOMPARE(page->parentWidget(), window->stackedWidget_pages);
    QVERIFY(window->toggle_row->layout());
    QVERIFY(window->sidebar->layout());
    // The brand header stays visible while the sidebar has no width.
    QVERIFY(!window->sidebar->isAncestorOf(window->brand_text));
    QVERIFY(!window->sidebar->isAncestorOf(window->settings_panel));

    // Caption labels of the information panel carry infoLabel.
    int captions = 0;
    for (QLabel* label : window->info_panel->findChildren<QLabel*>())
        if (label->property("infoLabel").toBool())
            ++captions;
    QCOMPARE(captions, 10);
}

void TestMainWindow::form_rows_follow_the_row_rules() {
    auto window = make_window();
    const auto row_items = [](QLayout* layout) {
        QList<QWidget*> widgets;
        for (int i = 0; i < layout->count(); ++i)
            widgets << layout->itemAt(i)->widget();
        return widgets;
    };

    QCOMPARE(window->phones_container_layout->itemAt(0)->widget(), window->phones_widget);
    QCOMPARE(row_items(window->phones_widget->layout()).mid(0, 4),
             (QList<QWidget*>{window->input_phone_type, window->input_phone_code,
                              window->input_phone, window->btn_add_phone}));
    QVERIFY(qobject_cast<QHBoxLayout*>(window->phones_widget->layout()));

    QCOMPARE(window->services_container_layout->itemAt(0)->widget(), window->services_widget);
    QCOMPARE(row_items(window->services_widget->layout()).mid(0, 4),
             (QList<QWidget*>{window->input_service_name, window->input_service_price,
                              window->input_service_currency, window->btn_add_service}));
    QVERIFY(qobject_cast<QHBoxLayout*>(window->services_widget->layout()));

    // The first e-mail row is read by name only, never as a row of the layout.
    for (int i = 0; i < window->emails_container_layout->count(); ++i)
        QVERIFY(window->emails_container_layout->itemAt(i)->widget() != window->emails_widget);
    QVERIFY(window->emails_widget->isAncestorOf(window->input_email));
    QVERIFY(window->emails_widget->isAncestorOf(window->label_email_validation));
    QVERIFY(window->emails_widget->isAncestorOf(window->btn_add_email));

    for (QWidget* optional :
         {window->phones_container, window->emails_container, window->services_container})
        QVERIFY(optional);
}

void TestMainWindow::client_form_fits_the_smallest_window_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("kestro") << "kestro";
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

void TestMainWindow::client_form_fits_the_smallest_window() {
    // The client form shows beside the information panel. At the smallest
    // window size, with the sidebar expanded, every field and plus button
    // must lie inside the form's scroll area, not cut off at its right edge.
    QFETCH(QString, theme);
    write_theme(theme);
    theme::apply_theme(*qApp);
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(window->minimumSize());
    window->stackedWidget_pages->setCurrentWidget(window->page_add);
    window->info_panel->show();
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), QSize(1000, 600));
    QVERIFY(window->menu_expanded);

    auto* area = window->page_add->findChild<QScrollArea*>();
    QVERIFY(area);
    QWidget* viewport = area->viewport();
    const QList<QWidget*> controls = {
        window->input_number,       window->check_auto_number,   window->input_branch,
        window->input_date,         window->input_name,          window->input_id,
        window->input_type,         window->input_address,       window->input_phone_type,
        window->input_phone_code,   window->input_phone,         window->btn_add_phone,
        window->input_email_type,   window->input_email,         window->btn_add_email,
        window->input_service_name, window->input_service_price, window->input_service_currency,
        window->btn_add_service,    window->input_total,         window->input_comment};
    for (QWidget* control : controls) {
        const QRect box(control->mapTo(viewport, QPoint(0, 0)), control->size());
        QVERIFY2(box.left() >= 0 && box.right() <= viewport->rect().right(),
                 qPrintable(control->objectName()));
        QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                 qPrintable(control->objectName()));
    }
}

void TestMainWindow::construction_leaves_home_showing() {
    auto window = make_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestro • v") + version::get_version());
    QCOMPARE(window->mode, QStringLiteral("home"));
    QCOMPARE(window->info_mode, QStringLiteral("view"));
    QVERIFY(!window->selected_info_row);
    QVERIFY(!window->editing_client_number);
    QVERIFY(!window->current_filter);
    QVERIFY(!window->filter_active && !window->sort_active);
    QVERIFY(window->info_panel->isHidden());
    QVERIFY(window->settings_panel->isHidden());
    QVERIFY(window->notification_widget->isHidden());
    QVERIFY(window->btn_home->isChecked());
    QVERIFY(!window->btn_settings->isCheckable());
    QCOMPARE(window->table, window->table_clients);
    QCOMPARE(window->stackedWidget_pages->currentWidget(), window->page_empty);
    QCOMPARE(window->label_empty_title->text(), QStringLiteral("Добро пожаловать в Kestro"));
    QCOMPARE(window->page_title->text(), QStringLiteral("Главная"));
    QCOMPARE(window->page_subtitle->text(), QStringLiteral("Обзор системы"));
    QCOMPARE(window->label_theme_value->text(), QStringLiteral("System"));
    QCOMPARE(window->btn_tables->text(), QStringLiteral("  Таблицы"));
    QCOMPARE(window->btn_import->text(), QStringLiteral("  Импорт"));
    QCOMPARE(window->btn_filter->text(), QStringLiteral("Фильтр"));
    QVERIFY(window->input_total->isReadOnly());
    QCOMPARE(window->input_total->focusPolicy(), Qt::NoFocus);
    QVERIFY(window->search_input->isClearButtonEnabled());
    QVERIFY(window->label_value_amount->property("infoValue").toBool());
    QVERIFY(!window->label_value_name->property("infoValue").isValid());
    QVERIFY(window->btn_scroll_top && window->btn_scroll_top->isHidden());
    QCOMPARE(window->btn_scroll_top->parentWidget(), window.get());
}

void TestMainWindow::state_store_stays_out_of_the_user_folders() {
    // Run by hand, outside the test runner, these tests see the real home
    // folder: the window's state store must still be a private one.
    auto window = make_window();
    const QString store = QFileInfo(window->settings->fileName()).absoluteFilePath();
    for (const QString& user_folder :
         {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::ConfigLocation),
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)})
        QVERIFY2(!store.startsWith(user_folder + QLatin1Char('/')), qPrintable(store));
}

void TestMainWindow::first_start_is_centred_default() {
    auto window = make_window();
    QCOMPARE(window->size(), QSize(1200, 600));
    const QSize area = window->screen()->availableGeometry().size();
    const auto floor_half = [](int v) {
        return static_cast<int>(std::floor(v / 2.0));
    };
    QCOMPARE(window->pos(),
             QPoint(floor_half(area.width() - 1200), floor_half(area.height() - 600)));
    QVERIFY(!window->isMaximized());
    QVERIFY(window->menu_expanded);
}

void TestMainWindow::window_cannot_shrink_below_minimum() {
    auto window = make_window();
    QCOMPARE(window->minimumSize(), QSize(1000, 600));
    window->show();
    window->resize(640, 400);
    QCOMPARE(window->size(), QSize(1000, 600));
}

void TestMainWindow::geometry_survives_restart() {
    {
        auto window = make_window();
        window->show();
        window->setGeometry(QRect(40, 50, 1300, 700));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->close();
    }
    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    QVERIFY(!store.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QCOMPARE(store.value(QStringLiteral("maximized")).toBool(), false);

    auto again = make_window();
    QCOMPARE(again->size(), QSize(1300, 700));
}

void TestMainWindow::maximized_is_stored_and_restored() {
    {
        auto window = make_window();
        qt_app::show_as_last_left(*window);
        QVERIFY(!window->isMaximized());
        window->showMaximized();
        window->close();
    }
    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    QCOMPARE(store.value(QStringLiteral("maximized")).toBool(), true);

    auto again = make_window();
    qt_app::show_as_last_left(*again);
    QVERIFY(again->isMaximized());
}

void TestMainWindow::unrestorable_geometry_keeps_initial_size() {
    {
        QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
        store.setValue(QStringLiteral("geometry"), QByteArray("not a geometry"));
    }
    auto window = make_window();
    QVERIFY(window->size() != QSize(1200, 600));
    QVERIFY(window->width() >= 1000 && window->height() >= 600);
}

void TestMainWindow::background_only_for_branded_theme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("shown");
    QTest::newRow("kestro") << "kestro" << true;
    QTest::newRow("dark") << "dark" << false;
    QTest::newRow("light") << "light" << false;
    QTest::newRow("system") << "system" << false;
    QTest::newRow("unknown") << "purple" << false;
}

void TestMainWindow::background_only_for_branded_theme() {
    QFETCH(QString, theme);
    QFETCH(bool, shown);
    write_theme(theme);
    auto window = make_window();
    QCOMPARE(!window->bg_label->isHidden(), shown);
    QCOMPARE(!window->bg_overlay->isHidden(), shown);

    // A later choice of the branded theme shows both layers at once.
    settings::set_theme(QStringLiteral("kestro"));
    window->update_theme_background();
    QVERIFY(!window->bg_label->isHidden());
    QVERIFY(!window->bg_overlay->isHidden());
}

void TestMainWindow::background_follows_resize() {
    write_theme(QStringLiteral("kestro"));
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1450, 820);
    QCoreApplication::processEvents();
    QCOMPARE(window->centralWidget()->size(), QSize(1450, 820));
    QCOMPARE(window->bg_label->geometry(), window->centralWidget()->rect());
    QCOMPARE(window->bg_overlay->geometry(), window->centralWidget()->rect());
    // From the bottom up: picture, tint, the form's widgets.
    const QObjectList children = window->centralWidget()->children();
    QVERIFY(children.indexOf(window->bg_label) < children.indexOf(window->bg_overlay));
    int first_widget = -1;
    for (int i = 0; i < children.size(); ++i)
        if (children[i]->isWidgetType() && children[i] != window->bg_label &&
            children[i] != window->bg_overlay) {
            first_widget = i;
            break;
        }
    QVERIFY(children.indexOf(window->bg_overlay) < first_widget);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
