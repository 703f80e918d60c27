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
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <cmath>

using namespace window_fixture;

// Builds the main window under controlled conditions and checks what it demands of its designer
// form, the state it starts in and what it remembers between starts. A function passed to the
// constructor can alter or inspect the form before the window looks up its objects, which is how
// the form tests break or survey it. The other tests prepare stored settings first, as the window
// reads theme and geometry from them, and then look at the finished window. init() resets that
// shared state before each test and data row.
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

// "gone" lists object names to take out of the form, "retyped" names one object to replace by a
// widget of another class, and "message" is the complete error text, so wording and order are both
// checked.
void TestMainWindow::broken_form_stops_start_data() {
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<QString>("message");

    // The message uses the window's own names, home_page for the object page_home, and its own
    // order: btn_sort is first in the list of missing objects but second in the message.
    QTest::newRow("home page and sort button missing")
        << QStringList{"btn_sort", "page_home"} << QString()
        << QStringLiteral("Не найдены элементы в UI: home_page, btn_sort");
    // The name alone is not enough. A QLabel called btn_filter is reported just like a missing
    // button.
    QTest::newRow("right name, other class")
        << QStringList() << QStringLiteral("btn_filter")
        << QStringLiteral("Не найдены элементы в UI: btn_filter");
    // The names are given in reverse here, so the order in the message must come from the window
    // and not from the form.
    QTest::newRow("required objects come before the others")
        << QStringList{"input_total", "label_theme_title"} << QString()
        << QStringLiteral("Не найдены элементы в UI: label_theme_title, input_total");
    // Layouts are looked up by name too, although they are not widgets.
    QTest::newRow("a row layout missing")
        << QStringList{"phones_container_layout"} << QString()
        << QStringLiteral("Не найдены элементы в UI: phones_container_layout");
}

void TestMainWindow::broken_form_stops_start() {
    QFETCH(QStringList, gone);
    QFETCH(QString, retyped);
    QFETCH(QString, message);
    // The constructor runs the edit function while this local is still alive, so the lambda below
    // can safely hold it by reference.
    const MainWindow::FormEdit take_away = without(gone);
    // A widget of another class under the name of the one renamed away.
    const MainWindow::FormEdit edit = [&](QWidget* form) {
        take_away(form);
        if (retyped.isEmpty())
            return;
        QWidget* original = form->findChild<QWidget*>(retyped);
        QVERIFY(original);
        // Renaming comes before the QLabel gets the name; otherwise two objects would share it for
        // a moment. The parent widget owns the new label and deletes it with the form.
        original->setObjectName(retyped + QStringLiteral("_gone"));
        (new QLabel(original->parentWidget()))->setObjectName(retyped);
    };
    try {
        // The edit is applied and the lookup fails inside the constructor, so no window exists
        // afterwards. Reaching the next line means the missing object went unnoticed.
        MainWindow window(edit);
        QFAIL("the window was built");
    } catch (const UiLoadError& error) {
        QCOMPARE(error.message(), message);
    }
}

// The version label is optional: without it the window keeps a null pointer, creates no
// replacement and still opens on the home page. Code using the label therefore has to check the
// pointer.
void TestMainWindow::form_without_version_label_works() {
    auto window = make_window(without({"label_version"}));
    QVERIFY(!ui(window).label_version);
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("label_version")));
    QCOMPARE(window->page_mode(), PageMode::home);
}

void TestMainWindow::compiled_form_holds_every_object() {
    // Every object of the table the window looks up, by object name and
    // class: in the form as uic builds it, before the window touches it,
    // each name once, of its class (the card captions and the two scroll
    // areas included).
    QCOMPARE(form_objects::table().size(), size_t(131));
    // Names are collected instead of stopping at the first misfit, so one run lists everything
    // that is wrong with the form.
    QStringList misfits;
    const auto check = [&](QWidget* form) {
        for (const form_objects::Entry& entry : form_objects::table()) {
            // QObject as the type finds widgets and layouts alike at any depth. Two objects with
            // the same name are a misfit too, since a lookup by name could return either.
            const QList<QObject*> found =
                form->findChildren<QObject*>(QLatin1String(entry.object_name));
            // inherits() accepts subclasses, so an object passes if its class is the listed one or
            // derives from it. The size is tested first, which keeps first() from being called on
            // an empty list.
            if (found.size() != 1 || !found.first()->inherits(entry.class_name))
                misfits << QString::fromLatin1(entry.object_name);
        }
    };
    // Constructing the window is what runs the check; the window itself is not used any further.
    const MainWindow window(check);
    QCOMPARE(misfits, QStringList());
}

void TestMainWindow::shipped_form_holds_the_contract() {
    auto window = make_window();
    QVERIFY(ui(window).label_version);
    QCOMPARE(ui(window).label_version->text(), QStringLiteral("Версия ") + version::get_version());
    QVERIFY(window->findChildren<QObject*>(QStringLiteral("btn_round_remove")).isEmpty());
    // These three members have names that differ from the object names in the form. Searching the
    // form by the member name would find nothing, or something else.
    QCOMPARE(ui(window).stackedWidget_main->objectName(), QStringLiteral("stackedWidget"));
    QCOMPARE(ui(window).stackedWidget_pages->objectName(), QStringLiteral("stackedWidget_2"));
    QCOMPARE(ui(window).home_page->objectName(), QStringLiteral("page_home"));
    QCOMPARE(ui(window).stackedWidget_main->currentWidget(), ui(window).page_menu);

    // Containment the readers rely on.
    const QList<QPair<QWidget*, QWidget*>> inside = {
        {ui(window).page_clients, ui(window).table_clients},
        {ui(window).page_branch, ui(window).table_branch},
        {ui(window).page_staff, ui(window).table_staff},
        {ui(window).page_empty, ui(window).label_empty_title},
        {ui(window).page_empty, ui(window).label_empty_text},
        {ui(window).page_add, ui(window).input_number},
        {ui(window).page_add, ui(window).input_total},
        {ui(window).page_add, ui(window).btn_save},
        {ui(window).notification_widget, ui(window).label_notification},
        {ui(window).notification_widget, ui(window).label_notification_icon},
        {ui(window).settings_language_item, ui(window).label_language_value},
        {ui(window).settings_theme_item, ui(window).label_theme_icon},
        {ui(window).info_panel, ui(window).btn_more},
        {ui(window).info_panel, ui(window).label_value_comment},
        {ui(window).page_settings_2, ui(window).cb_branch},
        {ui(window).page_settings_2, ui(window).btn_reset},
        {ui(window).page_menu_2, ui(window).btn_export},
        {ui(window).sidebar, ui(window).btn_settings},
    };
    // isAncestorOf() holds at any depth, so a widget may move between inner containers as long as
    // it stays within the outer one. The message names the inner widget, as the loop would
    // otherwise not tell which pair failed.
    for (const auto& [outer, inner] : inside)
        QVERIFY2(outer->isAncestorOf(inner), qPrintable(inner->objectName()));
    // Here the direct parent counts: a page of a QStackedWidget is its child, and
    // setCurrentWidget() works only with pages of that stack.
    for (QWidget* page : {ui(window).home_page, ui(window).page_clients, ui(window).page_branch,
                          ui(window).page_staff, ui(window).page_empty, ui(window).page_add})
        QCOMPARE(page->parentWidget(), ui(window).stackedWidget_pages);
    QVERIFY(ui(window).btn_toggle_menu->parentWidget()->layout());
    QVERIFY(ui(window).sidebar->layout());
    // The brand header stays visible while the sidebar has no width.
    QVERIFY(!ui(window).sidebar->isAncestorOf(ui(window).brand_text));
    QVERIFY(!ui(window).sidebar->isAncestorOf(ui(window).settings_panel));

    // Caption labels of the information panel carry infoLabel.
    int captions = 0;
    // A label without the property returns an invalid QVariant, which converts to false, so the
    // value labels of the panel are not counted.
    for (QLabel* label : ui(window).info_panel->findChildren<QLabel*>())
        if (label->property("infoLabel").toBool())
            ++captions;
    QCOMPARE(captions, 10);
}

void TestMainWindow::form_rows_follow_the_row_rules() {
    auto window = make_window();
    // Returns the widgets of a layout by position. Spacers and nested layouts give a null pointer
    // that stays in the list, so the index in the list equals the index in the layout.
    const auto row_items = [](QLayout* layout) {
        QList<QWidget*> widgets;
        for (int i = 0; i < layout->count(); ++i)
            widgets << layout->itemAt(i)->widget();
        return widgets;
    };

    QCOMPARE(ui(window).phones_container_layout->itemAt(0)->widget(), ui(window).phones_widget);
    // The position within the row is part of the contract: type, code, number, plus button. Only
    // the first four items are compared, so more may follow them.
    QCOMPARE(row_items(ui(window).phones_widget->layout()).mid(0, 4),
             (QList<QWidget*>{ui(window).input_phone_type, ui(window).input_phone_code,
                              ui(window).input_phone, ui(window).btn_add_phone}));
    QVERIFY(qobject_cast<QHBoxLayout*>(ui(window).phones_widget->layout()));

    // Services follow the same pattern as phones: the first row is item 0, with name, price,
    // currency and plus button at positions 0 to 3.
    QCOMPARE(ui(window).services_container_layout->itemAt(0)->widget(), ui(window).services_widget);
    QCOMPARE(row_items(ui(window).services_widget->layout()).mid(0, 4),
             (QList<QWidget*>{ui(window).input_service_name, ui(window).input_service_price,
                              ui(window).input_service_currency, ui(window).btn_add_service}));
    QVERIFY(qobject_cast<QHBoxLayout*>(ui(window).services_widget->layout()));

    // The first e-mail row is read by name only, never as a row of the layout.
    for (int i = 0; i < ui(window).emails_container_layout->count(); ++i)
        QVERIFY(ui(window).emails_container_layout->itemAt(i)->widget() !=
                ui(window).emails_widget);
    // The row still has to contain its field, its validation label and its plus button, even
    // though it is not an item of the layout for further rows.
    QVERIFY(ui(window).emails_widget->isAncestorOf(ui(window).input_email));
    QVERIFY(ui(window).emails_widget->isAncestorOf(ui(window).label_email_validation));
    QVERIFY(ui(window).emails_widget->isAncestorOf(ui(window).btn_add_email));

    for (QWidget* optional :
         {ui(window).phones_container, ui(window).emails_container, ui(window).services_container})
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
    // The theme is stored first because apply_theme() is given only the application and not a
    // theme name.
    write_theme(theme);
    theme::apply_theme(*qApp);
    // The style sheet applies to the whole application and would change sizes in later tests. The
    // guard also removes it when a failed check leaves the function early.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto window = make_window();
    window->show();
    // Positions are measured below, so the window has to be really on screen and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(window->minimumSize());
    ui(window).stackedWidget_pages->setCurrentWidget(ui(window).page_add);
    ui(window).info_panel->show();
    // Resizing, changing the page and showing the panel leave layout work in the event queue.
    // Without handling it, the old geometry would be measured.
    QCoreApplication::processEvents();
    // Guards the premise of the test: in a larger window, or with the sidebar collapsed, the form
    // would have more room and the checks below would prove little.
    QCOMPARE(window->size(), QSize(1000, 600));
    QVERIFY(window->sidebar().menu_expanded());

    auto* area = ui(window).page_add->findChild<QScrollArea*>();
    QVERIFY(area);
    QWidget* viewport = area->viewport();
    const QList<QWidget*> controls = {
        ui(window).input_number,        ui(window).check_auto_number,
        ui(window).input_branch,        ui(window).input_date,
        ui(window).input_name,          ui(window).input_id,
        ui(window).input_type,          ui(window).input_address,
        ui(window).input_phone_type,    ui(window).input_phone_code,
        ui(window).input_phone,         ui(window).btn_add_phone,
        ui(window).input_email_type,    ui(window).input_email,
        ui(window).btn_add_email,       ui(window).input_service_name,
        ui(window).input_service_price, ui(window).input_service_currency,
        ui(window).btn_add_service,     ui(window).input_total,
        ui(window).input_comment};
    for (QWidget* control : controls) {
        // Maps each control into the coordinates of the viewport. QRect::right() is left + width -
        // 1, so with a viewport 700 wide the last column is 699: a control at 600 fits if it is
        // 100 wide and fails at 101. Only the horizontal extent is checked, as the form may scroll
        // vertically.
        const QRect box(control->mapTo(viewport, QPoint(0, 0)), control->size());
        QVERIFY2(box.left() >= 0 && box.right() <= viewport->rect().right(),
                 qPrintable(control->objectName()));
        // A layout could also make things fit by squeezing a control, so each one must keep at
        // least its minimum width hint.
        QVERIFY2(control->width() >= control->minimumSizeHint().width(),
                 qPrintable(control->objectName()));
    }
}

// Describes the window straight after construction, before it is shown: home page in front,
// nothing selected, filtered, sorted or being edited, and every side panel hidden.
void TestMainWindow::construction_leaves_home_showing() {
    auto window = make_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Kestro • v") + version::get_version());
    QCOMPARE(window->page_mode(), PageMode::home);
    QCOMPARE(window->form_mode(), FormMode::view);
    QVERIFY(!window->info_panel().selected_row());
    QVERIFY(!window->client_form().editing_client_number());
    QVERIFY(!window->clients_page().current_filter());
    QVERIFY(!window->clients_page().filter_active() && !window->clients_page().sort_active());
    // isHidden() is used since the window has not been shown. isVisible() would be false for every
    // child and prove nothing.
    QVERIFY(ui(window).info_panel->isHidden());
    QVERIFY(ui(window).settings_panel->isHidden());
    QVERIFY(ui(window).notification_widget->isHidden());
    QVERIFY(ui(window).btn_home->isChecked());
    QVERIFY(!ui(window).btn_settings->isCheckable());
    // The client table is the active one even while the home page shows, so code asking for the
    // active table gets a valid one from the start.
    QCOMPARE(window->active_table().table(), ui(window).table_clients);
    // Home mode displays page_empty with a welcome text, not the page called home_page.
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_empty);
    QCOMPARE(ui(window).label_empty_title->text(), QStringLiteral("Добро пожаловать в Kestro"));
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Главная"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Обзор системы"));
    QCOMPARE(ui(window).label_theme_value->text(), QStringLiteral("System"));
    // The two leading blanks belong to the text and are part of the comparison, as with the other
    // menu buttons that have an icon in front of them.
    QCOMPARE(ui(window).btn_tables->text(), QStringLiteral("  Таблицы"));
    QCOMPARE(ui(window).btn_import->text(), QStringLiteral("  Импорт"));
    QCOMPARE(ui(window).btn_filter->text(), QStringLiteral("Фильтр"));
    // The total cannot be typed into or reached with the keyboard; it is there to display a
    // result.
    QVERIFY(ui(window).input_total->isReadOnly());
    QCOMPARE(ui(window).input_total->focusPolicy(), Qt::NoFocus);
    QVERIFY(ui(window).search_input->isClearButtonEnabled());
    QVERIFY(ui(window).label_value_amount->property("infoValue").toBool());
    // isValid() is false just when the property was not set at all, a stricter check than reading
    // it as false.
    QVERIFY(!ui(window).label_value_name->property("infoValue").isValid());
    QVERIFY(window->active_table().scroll_button() &&
            window->active_table().scroll_button()->isHidden());
    QCOMPARE(window->active_table().scroll_button()->parentWidget(), window.get());
}

void TestMainWindow::state_store_stays_out_of_the_user_folders() {
    // Run by hand, outside the test runner, these tests see the real home
    // folder: the window's state store must still be a private one.
    auto window = make_window();
    const QString store = QFileInfo(window->state_store().fileName()).absoluteFilePath();
    // The added slash makes the comparison stop at a whole folder name. Without it, a store in
    // /home/ab would count as lying inside /home/a.
    for (const QString& user_folder :
         {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::ConfigLocation),
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)})
        QVERIFY2(!store.startsWith(user_folder + QLatin1Char('/')), qPrintable(store));
}

// With no stored geometry the window takes its default size of 1200 by 600 in the middle of the
// available screen area.
void TestMainWindow::first_start_is_centred_default() {
    auto window = make_window();
    QCOMPARE(window->size(), QSize(1200, 600));
    const QSize area = window->screen()->availableGeometry().size();
    // Integer division rounds towards zero, floor() rounds down, and they differ when the screen
    // is smaller than the window. For an area 1023 wide, (1023 - 1200) / 2 is -88.5: floor() gives
    // -89, plain division -88.
    const auto floor_half = [](int v) {
        return static_cast<int>(std::floor(v / 2.0));
    };
    QCOMPARE(window->pos(),
             QPoint(floor_half(area.width() - 1200), floor_half(area.height() - 600)));
    QVERIFY(!window->isMaximized());
    QVERIFY(window->sidebar().menu_expanded());
}

void TestMainWindow::window_cannot_shrink_below_minimum() {
    auto window = make_window();
    QCOMPARE(window->minimumSize(), QSize(1000, 600));
    window->show();
    // Both requested sides are below the minimum, and each is raised to it: 640 to 1000 and 400 to
    // 600.
    window->resize(640, 400);
    QCOMPARE(window->size(), QSize(1000, 600));
}

// The inner block is one run of the program: the window is closed and destroyed before the store
// is read and a second window is built.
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

    // The second window has its size right after construction, without being shown, so restoring
    // happens in the constructor.
    auto again = make_window();
    QCOMPARE(again->size(), QSize(1300, 700));
}

void TestMainWindow::maximized_is_stored_and_restored() {
    {
        auto window = make_window();
        // Nothing is stored yet, so the first showing is a normal one. This makes sure that the
        // maximized state found later comes from showMaximized().
        qt_app::show_as_last_left(*window);
        QVERIFY(!window->isMaximized());
        window->showMaximized();
        window->close();
    }
    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    QCOMPARE(store.value(QStringLiteral("maximized")).toBool(), true);

    auto again = make_window();
    // The maximized state takes effect through this call, which is why the second run goes through
    // it as well and does not call show() directly.
    qt_app::show_as_last_left(*again);
    QVERIFY(again->isMaximized());
}

// Stored bytes that are not a geometry are a case of their own. The window does not fall back to
// the 1200 by 600 of a first start but keeps the size it had before, and that must still respect
// the minimum of 1000 by 600.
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
    // A theme name the program does not know behaves like the plain themes: no picture, no error.
    QTest::newRow("unknown") << "purple" << false;
}

void TestMainWindow::background_only_for_branded_theme() {
    QFETCH(QString, theme);
    QFETCH(bool, shown);
    write_theme(theme);
    auto window = make_window();
    auto* picture = window->findChild<QLabel*>(QStringLiteral("bg_label"));
    // Picture and tint go together, so both must match the expectation. The window is not shown
    // here, and isHidden() tells whether the layers were switched off themselves.
    QCOMPARE(!picture->isHidden(), shown);
    QCOMPARE(!window->findChild<QLabel*>(QStringLiteral("bg_overlay"))->isHidden(), shown);
    // The picture is decoded only for the look that shows it.
    QCOMPARE(!picture->pixmap().isNull(), shown);

    // A later choice of the branded theme shows both layers at once, with
    // the whole picture.
    settings::set_theme(QStringLiteral("kestro"));
    // Storing the theme does not repaint an open window by itself in this test; the call picks up
    // the new choice. For the plain themes it is also the moment the picture is first loaded.
    window->update_theme_background();
    QVERIFY(!picture->isHidden());
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("bg_overlay"))->isHidden());
    // The pixmap keeps its full 1920 by 1080, whatever the size of the window.
    QCOMPARE(picture->pixmap().size(), QSize(1920, 1080));
}

void TestMainWindow::background_follows_resize() {
    write_theme(QStringLiteral("kestro"));
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1450, 820);
    QCoreApplication::processEvents();
    // The central widget fills the entire window, so the two layers have to match its rectangle to
    // cover the window to the edges.
    QCOMPARE(window->centralWidget()->size(), QSize(1450, 820));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("bg_label"))->geometry(),
             window->centralWidget()->rect());
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("bg_overlay"))->geometry(),
             window->centralWidget()->rect());
    // From the bottom up: picture, tint, the form's widgets.
    const QObjectList children = window->centralWidget()->children();
    QVERIFY(children.indexOf(window->findChild<QLabel*>(QStringLiteral("bg_label"))) <
            children.indexOf(window->findChild<QLabel*>(QStringLiteral("bg_overlay"))));
    int first_widget = -1;
    // The children include layouts, which are not widgets and have no place in the stacking order,
    // so they are skipped. The first remaining widget is the lowest one of the form.
    for (int i = 0; i < children.size(); ++i)
        if (children[i]->isWidgetType() &&
            children[i] != window->findChild<QLabel*>(QStringLiteral("bg_label")) &&
            children[i] != window->findChild<QLabel*>(QStringLiteral("bg_overlay"))) {
            first_widget = i;
            break;
        }
    // Sibling widgets are painted in the order of the child list, so a smaller index lies further
    // down. If no form widget was found, first_widget is still -1 and the check fails.
    QVERIFY(children.indexOf(window->findChild<QLabel*>(QStringLiteral("bg_overlay"))) <
            first_widget);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
