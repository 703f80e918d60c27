// The sidebar: collapsing and its stored state, the tooltip placement, the
// icon colours, and the section pages with their headers and top bar.

#include "tst_main_window_fixture.h"
#include "ui/qt/windows/components/sidebar.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>

using namespace window_fixture;

namespace {

// Qt keeps a widget's alignment on its layout item, not on the widget, so it is read through the
// parent's layout. The button must be a direct item of that layout: indexOf() does not search
// nested layouts, and for a miss itemAt() would return null.
Qt::Alignment toggle_alignment(const MainWindow& window) {
    QLayout* layout = ui(window).btn_toggle_menu->parentWidget()->layout();
    return layout->itemAt(layout->indexOf(ui(window).btn_toggle_menu))->alignment();
}

// Opens the store anew under the same organisation and application name. QSettings objects for the
// same store in one process see each other's changes at once, so a click is visible here without a
// sync. A missing key reads as true, so a true result says something about a write only after an
// earlier collapse has stored false.
bool stored_expanded() {
    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    return store.value(QStringLiteral("menu_expanded"), true).toBool();
}

// A failed QVERIFY or QCOMPARE in a helper returns from the helper only. The failure is recorded,
// but the calling test carries on with its next line.
void verify_collapsed(const MainWindow& window) {
    QVERIFY(!window.sidebar().menu_expanded());
    // Equal minimum and maximum fix the column's width, so both have to change together when it
    // opens or closes.
    QCOMPARE(ui(window).sidebar->minimumWidth(), 60);
    QCOMPARE(ui(window).sidebar->maximumWidth(), 60);
    for (QPushButton* btn : window.sidebar().sidebar_buttons()) {
        QVERIFY(btn->text().isEmpty());
        QCOMPARE(btn->minimumSize(), QSize(44, 44));
        QCOMPARE(btn->maximumSize(), QSize(44, 44));
        QCOMPARE(btn->iconSize(), QSize(22, 22));
        QCOMPARE(btn->property("sidebarCollapsed").toBool(), true);
    }
    // isHidden() reads the widget's own hidden flag, so the check also works while the window
    // itself is not on screen, where isVisible() would be false for every child.
    QVERIFY(ui(window).brand_text->isHidden());
    QVERIFY(!ui(window).brand_icon->isHidden());
    // The mask drops the vertical bits, so a vertical alignment on the item does not affect the
    // comparison.
    QCOMPARE(toggle_alignment(window) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(shows(ui(window).btn_toggle_menu->icon(), "menu_open.svg", "#9ca3af"));
}

void verify_expanded(const MainWindow& window) {
    QVERIFY(window.sidebar().menu_expanded());
    QCOMPARE(ui(window).sidebar->minimumWidth(), 180);
    QCOMPARE(ui(window).sidebar->maximumWidth(), 180);
    // The order has to match sidebar_buttons(), and the two leading spaces are part of each text.
    // The loop below runs over the buttons, so a new sidebar button needs its text here at the
    // same position, or texts[i] runs past the end of the list.
    const QStringList texts{"  Главное", "  Филиалы", "  Клиенты",  "  Сотрудники",
                            "  Финансы", "  Архив",   "  Настройки"};
    const QList<QPushButton*> buttons = window.sidebar().sidebar_buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), texts[i]);
        // A zero minimum is Qt's default and shows that the fixed 44 x 44 of the collapsed state
        // has been lifted.
        QCOMPARE(buttons[i]->minimumSize(), QSize(0, 0));
        // A property that was never set also reads as false here, so this holds for a window that
        // has not been collapsed yet as well as for one that was reopened.
        QCOMPARE(buttons[i]->property("sidebarCollapsed").toBool(), false);
    }
    QVERIFY(!ui(window).brand_text->isHidden());
    QCOMPARE(toggle_alignment(window) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(shows(ui(window).btn_toggle_menu->icon(), "menu_close.svg", "#9ca3af"));
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data is
// not a test itself: it fills the table for the test of the same name, which then runs once per
// row.
class TestMainWindowSidebar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Runs before every test and again before every data row. The collapsed state outlives a
    // window, so without a reset one test's clicks would decide how the next window starts. The
    // theme is fixed because the tests compare icon colours with literal values.
    void init() {
        reset_state();
        write_theme(QStringLiteral("kestro"));
    }

    void starts_expanded();
    void collapse_survives_restart();
    void toggle_icon_follows_pointer();
    void tooltip_placement_data();
    void tooltip_placement();
    void home_collapses_again_after_settings();
    void icons_follow_checked_button();

    void sections_data();
    void sections();
    void finance_has_its_own_top_bar();
    void clients_section_lists_everything();
};

void TestMainWindowSidebar::starts_expanded() {
    auto window = make_window();
    verify_expanded(*window);
    QCOMPARE(ui(window).brand_text->text(), QStringLiteral(" Kestro"));
    QVERIFY(!ui(window).brand_icon->pixmap().isNull());
}

void TestMainWindowSidebar::collapse_survives_restart() {
    {
        // The inner scope destroys the first window before the second is made, so the second can
        // take its collapsed state only from what was stored.
        auto window = make_window();
        ui(window).btn_toggle_menu->click();
        verify_collapsed(*window);
        QCOMPARE(stored_expanded(), false);
    }
    auto window = make_window();
    verify_collapsed(*window);

    ui(window).btn_toggle_menu->click();
    verify_expanded(*window);
    QCOMPARE(stored_expanded(), true);
}

void TestMainWindowSidebar::toggle_icon_follows_pointer() {
    auto window = make_window();
    // The hover handler is called directly, so the result does not depend on where the real
    // pointer is.
    window->sidebar().on_toggle_hover(true);
    QVERIFY(shows(ui(window).btn_toggle_menu->icon(), "menu_close.svg", "#ffffff"));
    window->sidebar().on_toggle_hover(false);
    QVERIFY(shows(ui(window).btn_toggle_menu->icon(), "menu_close.svg", "#9ca3af"));
    // The click swaps the icon file from menu_close.svg to menu_open.svg. The next hover must
    // recolour the new file and not bring back the old one.
    ui(window).btn_toggle_menu->click();
    window->sidebar().on_toggle_hover(true);
    QVERIFY(shows(ui(window).btn_toggle_menu->icon(), "menu_open.svg", "#ffffff"));
}

void TestMainWindowSidebar::tooltip_placement_data() {
    // The tooltip's size w x h, the button's size B x H: expected offset of the
    // tooltip's top-left corner from the button's.
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("right of a collapsed button") << "right"
                                                 << "Клиенты";
    QTest::newRow("left") << "left"
                          << "Действия";
    // The text has to be long enough to make the tooltip wider than the 44 pixel button. Only then
    // is the horizontal offset negative, which is the case the rounding matters for.
    QTest::newRow("below, wider than the button") << "bottom"
                                                  << "Назад или выход";
    QTest::newRow("above") << "top"
                           << "Выход";
}

void TestMainWindowSidebar::tooltip_placement() {
    QFETCH(QString, position);
    QFETCH(QString, text);
    auto window = make_window();
    // Collapsing gives the button its fixed 44 x 44 size, which the expected offsets below rely
    // on.
    ui(window).btn_toggle_menu->click();
    window->show();
    // Global positions are meaningful only once the window has been laid out and placed on screen,
    // so the test waits before it measures.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QPushButton* button = ui(window).btn_clients;
    const Sidebar::Side side = position == "right"    ? Sidebar::Side::right
                               : position == "left"   ? Sidebar::Side::left
                               : position == "bottom" ? Sidebar::Side::bottom
                                                      : Sidebar::Side::top;
    window->sidebar().show_tooltip(button, text, side);
    const QLabel* tip = window->sidebar().tooltip();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), text);
    QVERIFY(tip->windowFlags() & Qt::ToolTip);

    // A tooltip is a top-level window and its pos() is in screen coordinates, so the button's
    // corner is mapped to the screen too.
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    const int w = tip->width();
    const int h = tip->height();
    // Integer division rounds towards zero, which differs from floor for odd negative values. With
    // w = 101, 44 - w is -57: -57 / 2 gives -28, while floor(-28.5) gives -29.
    const auto floor_half = [](int v) {
        return static_cast<int>(std::floor(v / 2.0));
    };
    // There is a gap of 10 pixels on every side. On the right it is counted from the button's last
    // pixel, 44 - 1 = 43, giving x = 53, whereas below it is counted from the full height, giving
    // y = 54. On the left and above, the tooltip's own size is subtracted as well: a width of 80
    // gives x = -90. The other axis is centred: a height of 30 gives y = (44 - 30) / 2 = 7.
    QPoint expected;
    if (position == "right")
        expected = corner + QPoint(44 - 1 + 10, floor_half(44 - h));
    else if (position == "left")
        expected = corner + QPoint(-w - 10, floor_half(44 - h));
    else if (position == "bottom")
        expected = corner + QPoint(floor_half(44 - w), 44 + 10);
    else
        expected = corner + QPoint(floor_half(44 - w), -h - 10);
    QCOMPARE(tip->pos(), expected);
    if (position == "bottom")
        QVERIFY(w > 44); // the odd, negative half rounds down
}

void TestMainWindowSidebar::home_collapses_again_after_settings() {
    auto window = make_window();
    ui(window).btn_toggle_menu->click();   // collapsed, stored
    ui(window).btn_settings->click();      // the panel opens over the collapsed column
    ui(window).btn_settings_back->click(); // and leaves it collapsed
    // The flag is still set after the settings panel has closed, and the Home click below is what
    // uses it up.
    QVERIFY(window->sidebar().was_collapsed_before_settings());
    QVERIFY(!window->sidebar().menu_expanded());
    ui(window).btn_toggle_menu->click(); // expanded, stored
    QCOMPARE(stored_expanded(), true);

    // Home collapses the column again although the user has expanded it in between, and then
    // clears the flag.
    ui(window).btn_home->click();
    QVERIFY(!window->sidebar().menu_expanded());
    QCOMPARE(ui(window).sidebar->maximumWidth(), 60);
    QVERIFY(!window->sidebar().was_collapsed_before_settings());
    QVERIFY(ui(window).btn_clients->text().isEmpty());
    QVERIFY(ui(window).brand_text->isHidden());
    // This collapse is not written to the store: the last value stored is the user's own expanding
    // click.
    QCOMPARE(stored_expanded(), true);
    QCOMPARE(window->page_mode(), PageMode::home);
}

void TestMainWindowSidebar::icons_follow_checked_button() {
    auto window = make_window();
    // The two theme colours are pinned as literals once, and the checks below go through the
    // accessors.
    QCOMPARE(window->sidebar().icon_active_color(), QStringLiteral("#c084fc"));
    QCOMPARE(window->sidebar().icon_default_color(), QStringLiteral("#9ca3af"));
    QVERIFY(shows(ui(window).btn_home->icon(), "home.svg", window->sidebar().icon_active_color()));
    QVERIFY(
        shows(ui(window).btn_clients->icon(), "users.svg", window->sidebar().icon_default_color()));

    ui(window).btn_staff->click();
    QVERIFY(ui(window).btn_staff->isChecked());
    QVERIFY(!ui(window).btn_home->isChecked());
    QVERIFY(
        shows(ui(window).btn_staff->icon(), "staff.svg", window->sidebar().icon_active_color()));
    QVERIFY(shows(ui(window).btn_home->icon(), "home.svg", window->sidebar().icon_default_color()));
    QVERIFY(shows(ui(window).btn_settings->icon(), "settings.svg",
                  window->sidebar().icon_default_color()));

    window->sidebar().set_sidebar_icon_color(ui(window).btn_archive, QStringLiteral("#ffffff"));
    QVERIFY(shows(ui(window).btn_archive->icon(), "archive.svg", "#ffffff"));
    // The add button is not one of the sidebar's, so the call must leave its icon alone. QIcon has
    // no equality operator, so the rendered images are compared instead.
    const QImage before = picture(ui(window).btn_add->icon());
    window->sidebar().set_sidebar_icon_color(ui(window).btn_add, QStringLiteral("#ff0000"));
    QCOMPARE(picture(ui(window).btn_add->icon()), before);
}

// Each row streams its values in the order of these columns. The first is the object name of the
// sidebar button to click.
void TestMainWindowSidebar::sections_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<PageMode>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("empty_title");
    QTest::addColumn<QString>("empty_text");
    QTest::addColumn<QString>("add_text");
    QTest::addColumn<QString>("placeholder");

    const QString building = QStringLiteral("Раздел находится в разработке");
    QTest::newRow("home") << "btn_home" << PageMode::home << "Главная"
                          << "Обзор системы"
                          << "Добро пожаловать в Kestro"
                          << "Управляйте клиентами, филиалами и сотрудниками\nв одном приложении."
                          << ""
                          << "";
    QTest::newRow("staff") << "btn_staff" << PageMode::staff << "Сотрудники"
                           << "В разработке" << building
                           << "Здесь позже можно будет добавлять сотрудников,\nназначать роли и "
                              "привязывать их к филиалам."
                           << "Добавить сотрудника"
                           << "Поиск сотрудников...";
}

void TestMainWindowSidebar::sections() {
    QFETCH(QString, button);
    QFETCH(PageMode, mode);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, empty_title);
    QFETCH(QString, empty_text);
    QFETCH(QString, add_text);
    QFETCH(QString, placeholder);

    auto window = make_window();
    // The clients page shows the filter and sort buttons, so finding them hidden later proves that
    // the section hid them.
    ui(window).btn_clients->click(); // the page the section is opened from
    QTest::keyClicks(ui(window).search_input, QStringLiteral("01")); // not kept by the section
    // The lookup goes by object name and returns null for an unknown one, so the names in the
    // table must match the buttons exactly.
    window->findChild<QPushButton*>(button)->click();
    QCOMPARE(window->page_mode(), mode);
    QCOMPARE(ui(window).page_title->text(), title);
    QCOMPARE(ui(window).page_subtitle->text(), subtitle);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_empty);
    QCOMPARE(ui(window).label_empty_title->text(), empty_title);
    QCOMPARE(ui(window).label_empty_text->text(), empty_text);
    QVERIFY(ui(window).btn_filter->isHidden());
    QVERIFY(ui(window).btn_sort->isHidden());
    QVERIFY(ui(window).info_panel->isHidden());
    // A null text: no add button on the page.
    QCOMPARE(ui(window).btn_add->isHidden(), add_text.isNull());
    if (!add_text.isNull())
        QCOMPARE(ui(window).btn_add->text(), add_text);
    QCOMPARE(ui(window).search_input->placeholderText(), placeholder);
    QVERIFY(ui(window).search_input->text().isEmpty());
    QVERIFY(ui(window).btn_finance_excel->isHidden());
    QVERIFY(ui(window).btn_pdf->isHidden());
}

// The finance page has its own top bar, whatever page it is opened from,
// and leaves nothing of it to the next page.
void TestMainWindowSidebar::finance_has_its_own_top_bar() {
    auto window = make_window();
    // Staff comes first because it sets an add button and a search placeholder of its own, which
    // the finance page then has to replace.
    ui(window).btn_staff->click();
    ui(window).btn_finance->click();
    QVERIFY(ui(window).btn_add->isHidden());
    QCOMPARE(ui(window).search_input->placeholderText(), QStringLiteral("Поиск филиала..."));
    QVERIFY(!ui(window).btn_finance_excel->isHidden());
    QVERIFY(!ui(window).btn_pdf->isHidden());
    ui(window).btn_staff->click();
    QVERIFY(!ui(window).btn_add->isHidden());
    QCOMPARE(ui(window).btn_add->text(), QStringLiteral("Добавить сотрудника"));
    QCOMPARE(ui(window).search_input->placeholderText(), QStringLiteral("Поиск сотрудников..."));
    QVERIFY(ui(window).btn_finance_excel->isHidden());
    QVERIFY(ui(window).btn_pdf->isHidden());
}

void TestMainWindowSidebar::clients_section_lists_everything() {
    // The register is written before the window is made, so the data is in place when the window
    // starts. The clients belong to two branches, 01 and 02, so a total of 3 means that neither
    // branch was left out.
    write_register(R"([{"number": "01/000001", "name": "Альфа"},
                      {"number": "01/000002", "name": "Бета"},
                      {"number": "02/000001", "name": "Гамма"}])",
                   R"({"01": {"name": "Центр"}, "02": {"name": "Юг"}})");
    auto window = make_window();
    // This text matches one client of the three, so a search that survived the click would show in
    // the row count. It is set before the spy is attached, so that this change is not counted.
    ui(window).search_input->setText(QStringLiteral("Альфа"));
    QSignalSpy edits(ui(window).search_input, &QLineEdit::textChanged);

    ui(window).btn_clients->click();
    // The search is cleared once, as a user's edit, so its clear button goes.
    QCOMPARE(edits.count(), 1);
    QVERIFY(ui(window).search_input->text().isEmpty());
    QCOMPARE(window->page_mode(), PageMode::clients);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Клиенты"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 3"));
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
    QCOMPARE(row_count(ui(window).table_clients), 3);
    QVERIFY(!ui(window).btn_filter->isHidden());
    QVERIFY(!ui(window).btn_sort->isHidden());
    QCOMPARE(ui(window).btn_add->text(), QStringLiteral("Добавить"));
    QCOMPARE(ui(window).search_input->placeholderText(), QStringLiteral("Поиск клиентов..."));
    QVERIFY(ui(window).btn_clients->isChecked());
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because a class with Q_OBJECT defined in a source file needs its generated code in the same
// file, after the class.
QTEST_MAIN(TestMainWindowSidebar)
#include "tst_main_window_sidebar.moc"
