// The settings panel: opening it in the sidebar's place and leaving it by
// either way, the columns page with its stored choice, the theme menu
// re-applying the whole look, and the language menu naming a language only.

#include "core/config/settings.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/themes/dark.h"
#include "ui/qt/themes/kestro.h"
#include "ui/qt/themes/light.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/table.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace window_fixture;

namespace {

// Presses a settings item as the pointer would and returns the menu it opened.
ModernMenu* press_item(QWidget* item) {
    // Only a press is sent, with no release, so the menu has to open on the press itself. The
    // popup is then read from the application, and the cast gives null both when nothing popped up
    // and when the popup is another kind of widget; callers check for null before using it.
    QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
    auto* menu = qobject_cast<ModernMenu*>(QApplication::activePopupWidget());
    return menu;
}

// Matches the whole text exactly and returns the first hit, or null when no action carries it.
QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Clicks where the action is drawn, so the menu's own mouse handling runs instead of a direct
// trigger. A failed QVERIFY here records the failure but leaves only this helper: the calling test
// goes on to its next line.
void click_entry(QMenu* menu, const QString& text) {
    QAction* action = entry(menu, text);
    QVERIFY(action);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// A click on the box's indicator.
void click_box(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Reads the raw settings file from disk, so a check on it covers what was saved and not just the
// value held in memory.
QString stored_theme_file() {
    return QString::fromUtf8(test_env::read_file(storage::file_path(storage::SETTINGS_FILE)));
}

} // namespace

// Each test builds its own window in a local pointer, so the window is gone before cleanup resets
// the application's look. Qt Test pairs a slot ending in _data with the slot of the same name and
// runs init and cleanup around every data row.
class TestSettingsPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Every test starts from the kestro theme; one that needs another theme must write it before
    // it builds its window.
    void init() {
        reset_state();
        write_theme(QStringLiteral("kestro"));
    }
    // Style sheet and palette belong to the application, not to the window, so without this reset
    // one test's theme would carry over into the next.
    void cleanup() {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    void leaving_restores_sidebar_and_mode_data();
    void leaving_restores_sidebar_and_mode();
    void settings_button_leaves_without_redrawing();
    void table_page_and_back_button();
    void column_choice_survives_restart();
    void reset_shows_every_column();
    void theme_menu_reapplies_the_look_data();
    void theme_menu_reapplies_the_look();
    void language_menu_names_language_only();
    void settings_items_hover_look();

private:
    // Returns null when the window is not exposed in time, since QVERIFY cannot be used in a
    // function that returns a value; each caller therefore verifies the pointer first. The wait
    // matters because the tests check isVisible and click at real widget positions.
    std::unique_ptr<MainWindow> shown_window() {
        auto window = make_window();
        theme::apply_theme(*qApp);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }
};

void TestSettingsPage::leaving_restores_sidebar_and_mode_data() {
    QTest::addColumn<bool>("collapsed");
    QTest::newRow("expanded") << false;
    QTest::newRow("collapsed") << true;
}

void TestSettingsPage::leaving_restores_sidebar_and_mode() {
    QFETCH(bool, collapsed);
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    // The menu starts expanded, so one click on the toggle collapses it.
    if (collapsed)
        ui(window).btn_toggle_menu->click();

    ui(window).btn_settings->click();
    QVERIFY(ui(window).settings_panel->isVisible());
    // The sidebar gives up its place by having its maximum width set to 0, so leaving has to put
    // back the right width and not merely show it again.
    QCOMPARE(ui(window).sidebar->maximumWidth(), 0);
    QCOMPARE(window->page_mode(), PageMode::settings);
    // The mode held before opening is kept by the panel; it is what the back button returns to
    // below.
    QCOMPARE(window->settings_panel().previous_mode(), std::optional<PageMode>(PageMode::clients));
    QCOMPARE(ui(window).brand_text->text(), QStringLiteral("Настройки"));
    QCOMPARE(ui(window).label_settings->text(), QStringLiteral("Настройки"));
    QCOMPARE(ui(window).stackedWidget_3->currentWidget(), ui(window).page_menu_2);

    QTest::mouseClick(ui(window).btn_settings_back, Qt::LeftButton);
    QVERIFY(!ui(window).settings_panel->isVisible());
    // The width follows the state before opening: 180 for the expanded row, 60 for the collapsed
    // one, where the buttons also carry no text.
    QCOMPARE(ui(window).sidebar->maximumWidth(), collapsed ? 60 : 180);
    QCOMPARE(window->sidebar().menu_expanded(), !collapsed);
    QCOMPARE(ui(window).btn_clients->text().isEmpty(), collapsed);
    QCOMPARE(window->page_mode(), PageMode::clients);
    // The leading space is part of the expected text here; leaving through show_settings, in the
    // next test, gives the name without it.
    QCOMPARE(ui(window).brand_text->text(), QStringLiteral(" Kestro"));
    QVERIFY(ui(window).btn_add->text() == QStringLiteral("Добавить"));
    QVERIFY(ui(window).btn_filter->isVisible());
}

// Calling show_settings while the panel is open closes it. The menu was collapsed first, so the
// sidebar must come back at 60 and not at 180, and the mode returns to home, where the window
// started.
void TestSettingsPage::settings_button_leaves_without_redrawing() {
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_toggle_menu->click();
    ui(window).btn_settings->click();
    window->settings_panel().show_settings();
    QVERIFY(!ui(window).settings_panel->isVisible());
    QCOMPARE(ui(window).sidebar->maximumWidth(), 60);
    QCOMPARE(ui(window).brand_text->text(), QStringLiteral("Kestro"));
    QCOMPARE(window->page_mode(), PageMode::home);
}

void TestSettingsPage::table_page_and_back_button() {
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])",
                   R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_settings->click();
    QTest::mouseClick(ui(window).btn_tables, Qt::LeftButton);
    QCOMPARE(ui(window).stackedWidget_3->currentWidget(), ui(window).page_settings_2);
    QCOMPARE(ui(window).label_settings->text(), QStringLiteral("Таблицы"));
    // Opening the columns page switches the mode from settings to clients, although the window was
    // on the home page. The mode to return to must survive this: the first back keeps clients, and
    // only the second brings home.
    QCOMPARE(window->page_mode(), PageMode::clients);
    QCOMPARE(window->active_table().table(), ui(window).table_clients);
    // The clients table beside the panel, filled, whatever page was shown.
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
    QCOMPARE(row_count(ui(window).table_clients), 1);

    // Back from the columns page stays in the panel.
    QTest::mouseClick(ui(window).btn_settings_back, Qt::LeftButton);
    QVERIFY(ui(window).settings_panel->isVisible());
    QCOMPARE(ui(window).stackedWidget_3->currentWidget(), ui(window).page_menu_2);
    QCOMPARE(ui(window).label_settings->text(), QStringLiteral("Настройки"));
    QCOMPARE(window->page_mode(), PageMode::clients);

    // Back from the menu leaves and draws the page held before opening.
    QTest::mouseClick(ui(window).btn_settings_back, Qt::LeftButton);
    QVERIFY(!ui(window).settings_panel->isVisible());
    QCOMPARE(window->page_mode(), PageMode::home);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).home_page);
}

// The inner scope destroys the first window before the second is built, which stands in for a
// restart: what the second one shows can only come from stored state.
void TestSettingsPage::column_choice_survives_restart() {
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])",
                   R"({"01": {"name": "Тбилиси"}})");
    {
        auto window = shown_window();
        QVERIFY(window);
        ui(window).btn_settings->click();
        QTest::mouseClick(ui(window).btn_tables, Qt::LeftButton);
        click_box(ui(window).cb_branch);
        click_box(ui(window).cb_date);
        QVERIFY(ui(window).table_clients->isColumnHidden(6));
        QVERIFY(ui(window).table_clients->isColumnHidden(1));
        // The date column is switched off and on again, so the restart must bring back the last
        // choice and not the first one made.
        click_box(ui(window).cb_date);
        QVERIFY(!ui(window).table_clients->isColumnHidden(1));
    }
    auto window = shown_window();
    QVERIFY(window);
    QVERIFY(!ui(window).cb_branch->isChecked());
    QVERIFY(ui(window).cb_date->isChecked());
    ui(window).btn_clients->click();
    QVERIFY(ui(window).table_clients->isColumnHidden(6));
    QVERIFY(!ui(window).table_clients->isColumnHidden(1));
}

// Resetting has to agree in three places: the boxes, the stored values and the table itself, whose
// columns run from 0 to 6.
void TestSettingsPage::reset_shows_every_column() {
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_settings->click();
    QTest::mouseClick(ui(window).btn_tables, Qt::LeftButton);
    for (QCheckBox* box : {ui(window).cb_number, ui(window).cb_phone, ui(window).cb_amount})
        box->setChecked(false);
    QTest::mouseClick(ui(window).btn_reset, Qt::LeftButton);
    for (const auto& [box, key] : window->clients_page().column_checkboxes()) {
        QVERIFY(box->isChecked());
        QCOMPARE(window->state_store().value(key).toBool(), true);
    }
    for (int column = 0; column < 7; ++column)
        QVERIFY(!ui(window).table_clients->isColumnHidden(column));
}

void TestSettingsPage::theme_menu_reapplies_the_look_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("key");
    QTest::newRow("branded to light") << "kestro"
                                      << "Light"
                                      << "light";
    QTest::newRow("light to dark") << "light"
                                   << "Dark"
                                   << "dark";
    QTest::newRow("dark to branded") << "dark"
                                     << "Kestro"
                                     << "kestro";
}

void TestSettingsPage::theme_menu_reapplies_the_look() {
    QFETCH(QString, from);
    QFETCH(QString, entry);
    QFETCH(QString, key);
    write_theme(from);
    auto window = shown_window();
    QVERIFY(window);
    const ThemePalette& before = theme::current_palette();
    const ThemePalette& after = theme::palette_for(key);
    // Guards the icon checks below: if both themes had the same active colour, they would pass
    // even when no icon was redrawn.
    QVERIFY(QString(before.sidebar_icon_active) != QString(after.sidebar_icon_active));
    QVERIFY(shows(ui(window).btn_home->icon(), "home.svg", before.sidebar_icon_active));

    ui(window).btn_settings->click();
    ModernMenu* menu = press_item(ui(window).settings_theme_item);
    QVERIFY(menu);
    QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(menu->actions().size(), 4);
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Light"));
    // Here entry is the fetched text, which hides the helper function of that name inside this
    // method.
    click_entry(menu, entry);

    QCOMPARE(ui(window).label_theme_value->text(), entry);
    QCOMPARE(settings::get_theme(), key);
    QVERIFY(stored_theme_file().contains(key));
    QCOMPARE(qApp->styleSheet(), theme::build_qss(after));
    const bool dark = key != QLatin1String("light");
    // The dark and kestro themes share one window colour, so only the light key expects the pale
    // one.
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             dark ? QColor(24, 24, 28) : QColor(245, 247, 250));
    QCOMPARE(window->sidebar().icon_active_color(), QString(after.sidebar_icon_active));
    // Settings were opened from the home page, so the home button keeps the active colour and the
    // clients button the default one, both from the new palette.
    QVERIFY(shows(ui(window).btn_home->icon(), "home.svg", after.sidebar_icon_active));
    QVERIFY(shows(ui(window).btn_clients->icon(), "users.svg", after.sidebar_icon_default));
    // The background picture and its overlay show for the kestro theme only, so the rows check
    // both their hiding and their return.
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("bg_label"))->isVisible(),
             key == QLatin1String("kestro"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("bg_overlay"))->isVisible(),
             key == QLatin1String("kestro"));
    // The table's hover widget has a style sheet of its own, which replacing the application's
    // would not update.
    QVERIFY(table::hover_widget(ui(window).table_clients)
                ->styleSheet()
                .contains(QString(after.table_hover_middle)));
    // The menu closed and took the item's hover look with it.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(ui(window).settings_theme_item->property("hover").toBool(), false);
}

void TestSettingsPage::language_menu_names_language_only() {
    {
        auto window = shown_window();
        QVERIFY(window);
        ui(window).btn_settings->click();
        ModernMenu* menu = press_item(ui(window).settings_language_item);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        click_entry(menu, QStringLiteral("English"));
        QCOMPARE(ui(window).label_language_value->text(), QStringLiteral("English"));
        // The label takes the chosen language while the interface stays in Russian, and the window
        // built afterwards names Russian again: the choice is not kept.
        QCOMPARE(ui(window).label_settings->text(), QStringLiteral("Настройки"));
    }
    auto window = shown_window();
    QVERIFY(window);
    QCOMPARE(ui(window).label_language_value->text(), QStringLiteral("Русский"));
}

void TestSettingsPage::settings_items_hover_look() {
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_settings->click();
    QWidget* item = ui(window).settings_theme_item;
    // The enter event is built by hand and sent synchronously, so the result does not depend on
    // the real pointer and can be checked without waiting.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), item->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(item, &enter);
    QCOMPARE(item->property("hover").toBool(), true);
    // Icons cannot be compared directly, so both are rendered at 18 by 18 and compared as images.
    QVERIFY(ui(window).label_theme_icon->pixmap().toImage() ==
            resources::get_icon("theme.svg", window->sidebar().icon_hover_color())
                .pixmap(18, 18)
                .toImage());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(item, &leave);
    QCOMPARE(item->property("hover").toBool(), false);
    QVERIFY(ui(window).label_theme_icon->pixmap().toImage() ==
            resources::get_icon("theme.svg", theme::muted_icon_color()).pixmap(18, 18).toImage());
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
