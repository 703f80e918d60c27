// The window's pointer handling: the modal guard of the settings panel and
// of an open form (and the windows it leaves alone), click-away, and the
// scroll-to-top button.

#include "tst_main_window_fixture.h"
#include "tst_workbook_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/table.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace window_fixture;

namespace {

// Numbers are made by adding 100000 and dropping the first digit, which leaves five digits with
// leading zeros: i = 7 gives 100007, then 01/00007. This holds up to i = 99999; beyond it numbers
// would repeat. A count of zero gives an empty array.
QByteArray many_clients(int count) {
    Json clients = Json::array();
    for (int i = 1; i <= count; ++i)
        clients.push_back(Json{{"number", "01/" + std::to_string(100000 + i).substr(1)},
                               {"city_code", "01"},
                               {"name", "Клиент " + std::to_string(i)}});
    return QByteArray::fromStdString(clients.dump());
}

// A widget's own geometry is relative to its parent, so the top-left corner is mapped to the
// screen here. Rectangles of widgets with different parents, or of separate windows, can then be
// compared.
QRect global_rect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Sends the event straight to the target and returns once it is handled, so the scroll bar can be
// read on the next line. A negative delta scrolls down; a usual wheel notch is 120, so -600 stands
// for five notches.
void wheel(QWidget* target, int delta) {
    const QPoint local = target->rect().center();
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The tests share no window: each writes the data it needs and builds its own through
// shown_window(). What outlives a window, namely the stored state, the application's style sheet
// and the prepared file answer, is put back by init() and cleanup().
class TestPointer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Qt Test calls this before each test function, and before each row of a data-driven one, so a
    // row never starts from what the row before it stored.
    void init() {
        reset_state();
        write_theme(QStringLiteral("kestro"));
    }
    // Runs after a failed test as well. The prepared answer and the style sheet belong to the
    // process rather than to a window, so left in place they would reach the next test.
    void cleanup() {
        dialogs::answer_open_path({});
        qApp->setStyleSheet(QString());
    }

    void settings_guard_blocks_the_window_outside_the_panel();
    void settings_guard_leaves_other_windows_alone();
    void settings_guard_lets_preview_and_theme_menu_be_clicked();
    void form_guard_keeps_pointer_in_form();
    void guard_keeps_the_keyboard_focus_data();
    void guard_keeps_the_keyboard_focus();
    void service_popup_cross_zones_data();
    void service_popup_cross_zones();
    void click_away_closes_the_card();
    void scroll_button_threshold();
    void scroll_button_position_after_resize();
    void scroll_to_top_is_smooth();

private:
    // Gives null when the window does not appear in time. QVERIFY cannot be used here, since it
    // returns without a value, so callers check the result before they touch it. Tests that need
    // records write the register before this call.
    std::unique_ptr<MainWindow> shown_window() {
        auto window = make_window();
        theme::apply_theme(*qApp);
        window->resize(1200, 700);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }
};

void TestPointer::settings_guard_blocks_the_window_outside_the_panel() {
    // Forty records make the table longer than its viewport. With a few rows the scroll bar would
    // stay at 0 whether or not the wheel was blocked, and the check below would prove nothing.
    write_register(many_clients(40), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    ui(window).btn_settings->click();
    QVERIFY(ui(window).settings_panel->isVisible());

    // A press for a sidebar button where the panel is not is consumed.
    const QPoint outside = global_rect(ui(window).table_clients).center();
    QVERIFY(!global_rect(ui(window).settings_panel).contains(outside));
    // The event is addressed to btn_home but carries a global position over the table, outside the
    // panel. It is sent directly, so the button would emit pressed if the event got as far as its
    // own handler.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(outside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QSignalSpy pressed(ui(window).btn_home, &QPushButton::pressed);
    QApplication::sendEvent(ui(window).btn_home, &press);
    QCOMPARE(pressed.count(), 0);
    // Stays connected to the end of the test: the single click counted there is the one made after
    // the panel has closed.
    QSignalSpy home(ui(window).btn_home, &QPushButton::clicked);
    QSignalSpy add(ui(window).btn_add, &QPushButton::clicked);
    QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
    QCOMPARE(add.count(), 0);

    // The wheel over the records table does not scroll it.
    wheel(ui(window).table_clients->viewport(), -600);
    QCOMPARE(ui(window).table_clients->verticalScrollBar()->value(), 0);

    // Inside the panel everything works.
    QTest::mouseClick(ui(window).btn_tables, Qt::LeftButton);
    QCOMPARE(ui(window).stackedWidget_3->currentWidget(), ui(window).page_settings_2);

    // Once the panel is closed the window answers again.
    window->settings_panel().close_settings();
    // The same wheel turn as before now moves the table, which shows that the earlier zero came
    // from the open panel and not from a table unable to scroll.
    wheel(ui(window).table_clients->viewport(), -600);
    QVERIFY(ui(window).table_clients->verticalScrollBar()->value() > 0);
    QTest::mouseClick(ui(window).btn_home, Qt::LeftButton);
    QCOMPARE(home.count(), 1);
}

// One row for each state that holds the pointer: the open settings panel and the open client form.
// The test body is shared and branches on this flag.
void TestPointer::guard_keeps_the_keyboard_focus_data() {
    QTest::addColumn<bool>("settings");
    QTest::newRow("settings panel") << true;
    QTest::newRow("client form") << false;
}

void TestPointer::guard_keeps_the_keyboard_focus() {
    QFETCH(bool, settings);
    write_register(many_clients(5), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    // Qt gives keyboard focus to widgets of the active window, so without this the focus checks
    // below would have nothing to compare.
    QApplication::setActiveWindow(window.get());
    ui(window).btn_clients->click();
    if (settings)
        ui(window).btn_settings->click();
    else
        ui(window).btn_add->click();
    // May be null when nothing has the focus. That is a valid state to return to, so the
    // comparison after the click accepts it, and the typing below has a fallback for it.
    QWidget* before = QApplication::focusWidget();
    QLineEdit* search = ui(window).search_input;
    QVERIFY(search->isVisible());

    // Qt gives the focus on the press, before any filter sees it: the guard
    // puts it back, so typing never reaches the list behind.
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(!search->hasFocus());
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier); // the search shortcut
    QVERIFY(!search->hasFocus());
    // Keys go where a user's typing would go: to the focused widget, or to the window when there
    // is none, as keyClicks needs a receiver.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                     "12");
    QVERIFY(search->text().isEmpty());
    // None of the five records has 12 in its number or name, so had the text reached the search
    // and filtered the list, fewer than five rows would be left.
    QCOMPARE(row_count(ui(window).table_clients), 5);
    // Inside the accepting widgets the focus moves as usual.
    QWidget* inside = settings ? static_cast<QWidget*>(ui(window).btn_tables)
                               : static_cast<QWidget*>(ui(window).input_address);
    inside->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), inside);

    // Closed, the search field takes the focus again.
    if (settings)
        window->settings_panel().close_settings();
    else
        window->client_form().cancel_client_form();
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(search->hasFocus());
}

void TestPointer::settings_guard_leaves_other_windows_alone() {
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_settings->click();
    // A window of its own, away from the panel.
    QPushButton other(QStringLiteral("other"));
    // Placed over the main window yet not part of it: it starts 200 pixels left of the window's
    // right edge and is 120 wide, so it ends about 80 pixels short of that edge. Having no parent,
    // the button is a top-level window.
    other.setGeometry(global_rect(window.get()).right() - 200,
                      global_rect(window.get()).top() + 300, 120, 40);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // A precondition: a click inside the panel's rectangle would be let through anyway and would
    // say nothing about other windows.
    QVERIFY(!global_rect(ui(window).settings_panel).contains(global_rect(&other).center()));
    QSignalSpy clicked(&other, &QPushButton::clicked);
    QTest::mouseClick(&other, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestPointer::settings_guard_lets_preview_and_theme_menu_be_clicked() {
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])",
                   R"({"01": {"name": "Тбилиси"}})");
    const QString book = QDir(test_env::temp_dir()).filePath("book.xlsx");
    // The imported number starts with 02 while the register knows branch 01 alone. That is why the
    // notification expected below counts one added client and also one new branch.
    workbook_fixture::write_workbook(book, {{"02/000001", "", "Бета"}});
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_settings->click();

    // The preview is modal, so the click on btn_import returns after it has closed. The timer has
    // to be set before that click, to fire in the dialog's own event loop. A QVERIFY that fails in
    // the lambda leaves the lambda and not the test, hence this flag, checked afterwards.
    bool preview_seen = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        preview_seen = true;
        auto* import_button = preview->findChild<QPushButton*>("btn_preview_import");
        QTest::mouseClick(import_button, Qt::LeftButton);
    });
    QTest::mouseClick(ui(window).btn_import, Qt::LeftButton);
    QVERIFY(preview_seen);
    QCOMPARE(ui(window).label_notification->text(),
             QStringLiteral("Импорт: добавлено 1, пропущено 0, новых филиалов 1"));

    // A press without a release: the menu has to be the active popup as soon as the press has been
    // handled, and the next line takes it from there.
    QTest::mousePress(ui(window).settings_theme_item, Qt::LeftButton);
    auto* menu = qobject_cast<ModernMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Chosen by position: the third entry has to be the light theme. Reordering the menu means
    // changing this index.
    QAction* light = menu->actions().at(2);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(light).center());
    QCOMPARE(ui(window).label_theme_value->text(), QStringLiteral("Light"));
}

void TestPointer::form_guard_keeps_pointer_in_form() {
    write_register("[]", R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    ui(window).btn_add->click();
    QCOMPARE(window->form_mode(), FormMode::add);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    QVERIFY(ui(window).info_panel->isVisible());

    // Hovering the sidebar still recolours its icons.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5),
                      ui(window).btn_clients->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(ui(window).btn_clients, &enter);
    // QIcon has no equality operator, so the drawn pixels are compared with the same icon made in
    // the hover colour.
    QVERIFY(ui(window).btn_clients->icon().pixmap(24, 24).toImage() ==
            resources::get_icon("users.svg", window->sidebar().icon_hover_color())
                .pixmap(24, 24)
                .toImage());

    // Pressing it does nothing; the sidebar toggle still works.
    QSignalSpy clients(ui(window).btn_clients, &QPushButton::clicked);
    QTest::mouseClick(ui(window).btn_clients, Qt::LeftButton);
    QCOMPARE(clients.count(), 0);
    QTest::mouseClick(ui(window).btn_toggle_menu, Qt::LeftButton);
    QVERIFY(!window->sidebar().menu_expanded());

    // The form's own buttons take the pointer.
    QSignalSpy save(ui(window).btn_save, &QPushButton::clicked);
    // The form is still empty. The click signal is counted, not a saved record, so the outcome of
    // saving plays no part.
    QTest::mouseClick(ui(window).btn_save, Qt::LeftButton);
    QCOMPARE(save.count(), 1);
}

// For a saved own name the area that forgets it is wider than the area with the hand cursor: 10
// pixels from the right edge has both, 30 forgets under an arrow cursor, 40 does neither. The
// other two entries keep the arrow even at 10, and a press there forgets nothing.
void TestPointer::service_popup_cross_zones_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("from_right"); // where the pointer is, from the entry's right edge
    QTest::addColumn<bool>("hand");      // the cursor over that point
    QTest::addColumn<bool>("forgotten"); // a press there forgets the entry
    QTest::newRow("own name, on the cross") << "Мойка окон" << 10 << true << true;
    QTest::newRow("own name, beside the cross") << "Мойка окон" << 30 << false << true;
    QTest::newRow("own name, away from it") << "Мойка окон" << 40 << false << false;
    QTest::newRow("built-in name") << "Монтаж" << 10 << true << false;
    QTest::newRow("own name entry") << "Свой вариант..." << 10 << true << false;
}

void TestPointer::service_popup_cross_zones() {
    QFETCH(QString, entry);
    QFETCH(int, from_right);
    QFETCH(bool, hand);
    QFETCH(bool, forgotten);
    write_register("[]", R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    // Saved before the form is opened, so that the name is in the list when the popup shows.
    window->client_form().rows().save_custom_services({QStringLiteral("Мойка окон")});
    ui(window).btn_clients->click();
    QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
    QCOMPARE(window->form_mode(), FormMode::add);

    QComboBox* box = ui(window).input_service_name;
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const int row = box->findText(entry);
    QVERIFY(row >= 0);
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    // In viewport coordinates, measured back from the entry's right edge: for an entry at x = 0
    // with a width of 200, a distance of 10 gives x = 190. The vertical centre keeps the point
    // inside the row.
    const QPoint point(rect.x() + rect.width() - from_right, rect.center().y());

    QMouseEvent move(QEvent::MouseMove, QPointF(point),
                     view->viewport()->mapToGlobal(QPointF(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QCOMPARE(view->viewport()->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    // Checked in every row: a press on another entry, or on the name itself away from the cross,
    // must leave the saved name in place.
    QCOMPARE(
        window->client_form().rows().get_custom_services().contains(QStringLiteral("Мойка окон")),
        !forgotten);
    if (forgotten) {
        // The list stays open, without the entry.
        QVERIFY(view->isVisible());
        QCOMPARE(box->findText(entry), -1);
    } else if (entry == QLatin1String("Монтаж")) {
        // Any other press chooses the entry as usual.
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(box->currentText(), entry);
    }
    // Some rows leave the list open, so it is closed here before the window goes.
    box->hidePopup();
}

void TestPointer::click_away_closes_the_card() {
    write_register(many_clients(3), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    ui(window).info_panel->show();

    // Inside the panel or the table the card stays.
    QTest::mouseClick(ui(window).label_value_number, Qt::LeftButton);
    QVERIFY(ui(window).info_panel->isVisible());
    // Near the bottom edge of the viewport rather than on the first rows: the whole table area
    // counts as inside, not just its records.
    QTest::mouseClick(ui(window).table_clients->viewport(), Qt::LeftButton, {},
                      QPoint(40, ui(window).table_clients->viewport()->height() - 5));
    QVERIFY(ui(window).info_panel->isVisible());

    // An empty part of the page closes it.
    QTest::mouseClick(ui(window).page_title, Qt::LeftButton);
    QVERIFY(!ui(window).info_panel->isVisible());

    // With a form open nothing is closed.
    ui(window).btn_add->click();
    QCOMPARE(window->form_mode(), FormMode::add);
    // The same click that closed the card above; the open form is what makes the difference.
    QTest::mouseClick(ui(window).page_title, Qt::LeftButton);
    QVERIFY(ui(window).info_panel->isVisible());
}

void TestPointer::scroll_button_threshold() {
    write_register(many_clients(40), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    QScrollBar* bar = ui(window).table_clients->verticalScrollBar();
    // The range is known once the table has been laid out. setValue() limits a value to the
    // maximum, so with a range below 121 the threshold could not be reached.
    QTRY_VERIFY(bar->maximum() > 200);
    QVERIFY(window->active_table().scroll_button()->isHidden());
    // The limit is checked from both sides: 121 shows the button, and going back to 120 hides it
    // again.
    bar->setValue(121);
    QVERIFY(window->active_table().scroll_button()->isVisible());
    bar->setValue(120);
    QVERIFY(window->active_table().scroll_button()->isHidden());
}

void TestPointer::scroll_button_position_after_resize() {
    write_register(many_clients(40), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    for (const QSize size : {QSize(1400, 850), QSize(1000, 600)}) {
        window->resize(size);
        // A resize may be carried out later by the window system, so the size is waited for before
        // anything is measured.
        QTRY_COMPARE(window->size(), size);
        QTableView* table = ui(window).table_clients;
        QWidget* viewport = table->viewport();
        // Measured anew on each call, so that the waiting check below follows the layout as it
        // settles. The target is the middle of columns 0 to 6, not of the viewport: with the
        // viewport at x = 250 and the columns from 0 to 1000, it is 750. One pixel of difference
        // is allowed for halving whole numbers.
        const auto centre_offset = [&] {
            const QPoint origin = viewport->mapTo(window.get(), QPoint(0, 0));
            const int left = table->columnViewportPosition(0);
            const int right = table->columnViewportPosition(6) + table->columnWidth(6);
            return qAbs(window->active_table().scroll_button()->geometry().center().x() -
                        (origin.x() + (left + right) / 2));
        };
        QTRY_VERIFY(centre_offset() <= 1);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The gap to the
        // viewport's lower edge is 18 pixels: a viewport at y = 100 with a height of 600 puts the
        // button's end at 682.
        QCOMPARE(window->active_table().scroll_button()->geometry().bottom() + 1,
                 viewport->mapTo(window.get(), QPoint(0, 0)).y() + viewport->height() - 18);
    }
}

void TestPointer::scroll_to_top_is_smooth() {
    write_register(many_clients(40), R"({"01": {"name": "Тбилиси"}})");
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    QScrollBar* bar = ui(window).table_clients->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 200);
    bar->setValue(bar->maximum());
    QTest::mouseClick(window->active_table().scroll_button(), Qt::LeftButton);
    QVERIFY(window->active_table().scroll_animation());
    QCOMPARE(window->active_table().scroll_animation()->duration(), 450);
    QCOMPARE(window->active_table().scroll_animation()->easingCurve().type(),
             QEasingCurve::OutCubic);
    // Read right after the click: a jump straight to the top would already give 0 here.
    QVERIFY(bar->value() > 0);
    // The limit is well above the 450 ms of the animation, to leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 2000);
    QVERIFY(window->active_table().scroll_button()->isHidden());
}

// Creates the QApplication that widgets need and runs the test slots in the order of their
// declaration.
QTEST_MAIN(TestPointer)
#include "tst_pointer.moc"
