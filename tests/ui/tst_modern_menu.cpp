// The popup menu: window flags, width rule, placement and closing after the
// pointer leaves.

#include "ui/qt/widgets/modern_menu.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QtTest>

// Checks a popup menu in two ways. The placement functions are static and get plain numbers, so
// their arithmetic is tested without a screen; then real menus are opened to see that showing them
// uses the same width and position. The closing test sends leave and enter events by hand and
// watches the hide timer between them.
class TestModernMenu : public QObject {
    Q_OBJECT

private slots:
    void is_a_frameless_popup();
    void width_is_widest_text_plus_room_data();
    void width_is_widest_text_plus_room();
    void centered_position_data();
    void centered_position();
    void right_position_data();
    void right_position();
    void shows_under_a_widget();
    void hides_after_the_pointer_leaves();
};

void TestModernMenu::is_a_frameless_popup() {
    QWidget parent;
    // Declared after its parent, so it is destroyed first; the other way round the parent would
    // try to delete an object on the stack.
    ModernMenu menu(&parent);
    QCOMPARE(menu.parentWidget(), &parent);
    const Qt::WindowFlags flags = menu.windowFlags();
    // Popup shares bits with other window types, so the type is compared under the mask instead of
    // being tested as a single flag.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Popup);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::NoDropShadowWindowHint));
    QVERIFY(!menu.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(menu.hide_timer);
    QVERIFY(menu.hide_timer->isSingleShot());
    QVERIFY(!menu.hide_timer->isActive());
}

// An empty text and no actions at all both have a widest text of 0, so the menu is exactly the
// extra 95 px wide.
void TestModernMenu::width_is_widest_text_plus_room_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one action") << QStringList{"Удалить"};
    QTest::newRow("widest in the middle") << QStringList{"Все", "Тбилиси — центральный", "Батуми"};
    QTest::newRow("empty text") << QStringList{""};
    QTest::newRow("no actions") << QStringList{};
}

void TestModernMenu::width_is_widest_text_plus_room() {
    QFETCH(QStringList, texts);
    ModernMenu menu;
    QFont font = menu.font();
    // A fixed pixel size makes the menu and the test's own QFontMetrics measure with the same font
    // on every system.
    font.setPixelSize(17);
    menu.setFont(font);
    int widest = 0;
    for (const QString& text : texts) {
        menu.addAction(text);
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(text));
    }
    QCOMPARE(menu.menu_width(), widest + 95);
}

// x is left + widget / 2 - menu / 2, y is 10 px below the widget. For the first row: 200 + 60 - 97
// = 163, with 195 / 2 rounded down.
void TestModernMenu::centered_position_data() {
    QTest::addColumn<QPoint>("bottom_left");
    QTest::addColumn<int>("widget_width");
    QTest::addColumn<int>("menu_width");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("120 px button, 195 px menu")
        << QPoint(200, 100) << 120 << 195 << QPoint(163, 110);
    QTest::newRow("odd widths round each half down")
        << QPoint(200, 100) << 121 << 195 << QPoint(163, 110);
    QTest::newRow("menu narrower than the widget") << QPoint(0, 0) << 300 << 100 << QPoint(100, 10);
    // 10 + 10 - 100 = -80: the function does not keep the result on the screen.
    QTest::newRow("may start left of the screen") << QPoint(10, 50) << 20 << 200 << QPoint(-80, 60);
}

void TestModernMenu::centered_position() {
    QFETCH(QPoint, bottom_left);
    QFETCH(int, widget_width);
    QFETCH(int, menu_width);
    QFETCH(QPoint, expected);
    QCOMPARE(ModernMenu::centered_position(bottom_left, widget_width, menu_width), expected);
}

// The menu's right edge meets the widget's: 500 - 195 = 305, and y is 8 px below.
void TestModernMenu::right_position_data() {
    QTest::addColumn<QPoint>("bottom_right");
    QTest::addColumn<int>("menu_width");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("widest text 100 px") << QPoint(500, 300) << 195 << QPoint(305, 308);
    QTest::newRow("at the origin") << QPoint(0, 0) << 95 << QPoint(-95, 8);
}

void TestModernMenu::right_position() {
    QFETCH(QPoint, bottom_right);
    QFETCH(int, menu_width);
    QFETCH(QPoint, expected);
    QCOMPARE(ModernMenu::right_position(bottom_right, menu_width), expected);
}

void TestModernMenu::shows_under_a_widget() {
    QWidget window;
    window.setGeometry(50, 40, 500, 300);
    auto* button = new QPushButton("Фильтр", &window);
    button->setGeometry(150, 30, 120, 32);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The y of height() is the first row of pixels below the button, the point from which the 10
    // px gap is counted.
    const QPoint bottom_left = button->mapToGlobal(QPoint(0, button->height()));

    {
        ModernMenu menu(&window);
        menu.addAction("Все филиалы");
        menu.addAction("Тбилиси");
        // Taken before showing, to compare with the minimum width that showing sets.
        const int width = menu.menu_width();
        menu.show_centered(button);
        QVERIFY(menu.isVisible());
        QCOMPARE(menu.minimumWidth(), width);
        QCOMPARE(menu.pos(), ModernMenu::centered_position(bottom_left, 120, width));
        QCOMPARE(menu.pos().y(), bottom_left.y() + 10);
    }
    {
        // The first menu is destroyed with its scope, so two popups are not open at once.
        ModernMenu menu(&window);
        menu.addAction("Тема");
        const int width = menu.menu_width();
        menu.show_right(button);
        QVERIFY(menu.isVisible());
        QCOMPARE(menu.minimumWidth(), width);
        const QPoint bottom_right = button->mapToGlobal(QPoint(120, 32));
        QCOMPARE(menu.pos(), QPoint(bottom_right.x() - width, bottom_right.y() + 8));
    }
}

// Leaving starts a 180 ms countdown instead of closing at once, and entering again cancels it.
void TestModernMenu::hides_after_the_pointer_leaves() {
    ModernMenu menu;
    menu.addAction("Документы");
    menu.popup(QPoint(100, 100));
    QVERIFY(menu.isVisible());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&menu, &leave);
    // No events are processed between sending and checking, so the timer cannot have fired yet.
    QVERIFY(menu.hide_timer->isActive());
    QCOMPARE(menu.hide_timer->interval(), 180);

    // Coming back in time keeps it open.
    QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), QPointF(105, 105));
    QCoreApplication::sendEvent(&menu, &enter);
    QVERIFY(!menu.hide_timer->isActive());
    QVERIFY(menu.isVisible());

    // Staying out closes it.
    QCoreApplication::sendEvent(&menu, &leave);
    QVERIFY(menu.hide_timer->isActive());
    // Runs the event loop while it waits; a plain check would fail because the timer could not
    // fire.
    QTRY_VERIFY(!menu.isVisible());
}

QTEST_MAIN(TestModernMenu)
#include "tst_modern_menu.moc"
