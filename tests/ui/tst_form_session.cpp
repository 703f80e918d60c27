// One opening of the client or branch form: it opens at its top with the
// cursor in its first field; the clear button ignores the second click of a
// double click and asks before throwing typed changes away; the keyboard:
// Tab and Shift+Tab (out of the comment box too), Enter on a button,
// Ctrl+Enter and Ctrl+S to save, Escape to leave.

#include "client_form_driver.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/windows/forms/form_session.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleHints>

using namespace window_fixture;
using namespace form_driver;

namespace {

// Says both which form is opened and whether it starts empty or from a record, so one test body
// can run over the different ways in.
enum class Opening { new_client, edit_client, new_branch, edit_branch };

// Opens the form the way the user does.
void open(MainWindow& window, Opening opening) {
    // In the edit cases a row must be selected first, and only then btn_edit opens the form. Once
    // the form is open, the same button is the clear button.
    switch (opening) {
    case Opening::new_client:
        open_add_form(window);
        break;
    case Opening::edit_client:
        ui(window).btn_clients->click();
        click_row(window, QStringLiteral("05/000007"));
        ui(window).btn_edit->click();
        break;
    case Opening::new_branch:
        ui(window).btn_branch->click();
        ui(window).btn_add->click();
        break;
    case Opening::edit_branch:
        ui(window).btn_branch->click();
        click_cell(ui(window).table_branch, 0);
        ui(window).btn_edit->click();
        break;
    }
    // Lets pending layout and focus work finish, so that the tests can read scroll positions and
    // the focused widget right after open().
    QCoreApplication::processEvents();
}

// The scroll bar belongs to the window, so the pointer is good only as long as the window lives.
QScrollBar* form_scroll(MainWindow& window) {
    return find<QScrollArea>(&window, "scrollArea_4")->verticalScrollBar();
}

QScrollBar* card_scroll(MainWindow& window) {
    return find<QScrollArea>(&window, "info_scroll_area")->verticalScrollBar();
}

// Questions asked through the yes/no dialog, answered with `answer`.
struct Questions {
    // The texts in the order they were asked. Tests check the size to tell that a question came up
    // once or not at all.
    QStringList asked;
    // The installed answer holds a pointer to this object, so the object must stay where it was
    // made and be the only one alive at a time.
    explicit Questions(bool answer) {
        dialogs::answer_yes_no([this, answer](const QString&, const QString& text) {
            asked << text;
            return answer;
        });
    }
    // Takes the answer out before the object it points to is gone.
    ~Questions() { dialogs::answer_yes_no({}); }
};

// The interval is a setting of the whole application, not of one window, so a changed value lasts
// into the next test until cleanup() puts it back.
void set_double_click_interval(int ms) {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
}

} // namespace

// Needed for Opening to be used as a column type in the data tables and with QFETCH. The macro has
// to stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Opening)

class TestFormSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() {
        start_from_the_sample_register();
        // Zero makes each click count on its own. The tests click the clear button immediately
        // after opening the form, and with a normal interval that click would be ignored as part
        // of a double click.
        set_double_click_interval(0);
    }
    void cleanup() {
        dialogs::answer_yes_no({});
        set_double_click_interval(400);
    }

    void opens_at_top_with_cursor_in_first_field_data();
    void opens_at_top_with_cursor_in_first_field();
    void card_opens_at_top();
    void second_click_of_double_click_does_not_clear();
    void clear_asks_before_dropping_typed_changes_data();
    void clear_asks_before_dropping_typed_changes();
    void tab_leaves_the_comment_box_data();
    void tab_leaves_the_comment_box();
    void tab_order_follows_the_form();
    void tab_goes_round_the_branch_form();
    void enter_presses_the_focused_button();
    void save_keys_data();
    void save_keys();
    void escape_leaves_data();
    void escape_leaves();

private:
    // The size is small so that the form and the card have something to scroll. The window is
    // shown and made active because QApplication::focusWidget() reports a widget only for the
    // active window, and most tests here depend on it.
    std::unique_ptr<MainWindow> small_window() {
        auto window = make_window();
        window->resize(1000, 600);
        show(*window);
        QApplication::setActiveWindow(window.get());
        return window;
    }
};

void TestFormSession::opens_at_top_with_cursor_in_first_field_data() {
    QTest::addColumn<Opening>("opening");
    QTest::newRow("new client") << Opening::new_client;
    QTest::newRow("edit client") << Opening::edit_client;
    QTest::newRow("new branch") << Opening::new_branch;
    QTest::newRow("edit branch") << Opening::edit_branch;
}

void TestFormSession::opens_at_top_with_cursor_in_first_field() {
    QFETCH(Opening, opening);
    auto window = small_window();
    // A form left scrolled to its bottom, with the cursor further down.
    open_add_form(*window);
    // Three more service rows make the form long enough to scroll.
    for (int i = 0; i < 3; ++i)
        button(window.get(), "btn_add_service")->click();
    // The scroll range is updated by the layout, so maximum() would still be the old value without
    // this.
    QCoreApplication::processEvents();
    form_scroll(*window)->setValue(form_scroll(*window)->maximum());
    // Guards the test itself: if nothing could be scrolled, the zero expected later would prove
    // nothing.
    QVERIFY(form_scroll(*window)->value() > 0);
    find<QTextEdit>(window.get(), "input_comment")->setFocus();
    button(window.get(), "btn_cancel")->click();

    // Opened in the same window, so the scroll position and focus left behind above are still
    // there to be reset.
    open(*window, opening);
    QVERIFY(window->form_mode() != FormMode::view);
    QCOMPARE(form_scroll(*window)->value(), 0);
    QCOMPARE(card_scroll(*window)->value(), 0);
    QCOMPARE(QApplication::focusWidget(), line(window.get(), "input_name"));
    // Typing goes into the name, whatever the page showed before.
    QTest::keyClicks(QApplication::focusWidget(), "Nika");
    // endsWith fits both kinds of opening: a new form has an empty name, an edited one already
    // holds a name in front of the typed letters.
    QVERIFY(line(window.get(), "input_name")->text().endsWith(QStringLiteral("Nika")));
}

void TestFormSession::card_opens_at_top() {
    // A comment of 2000 characters makes the first client's card taller than its area, with a
    // space put in at index 30. The second client has no comment, so the two cards differ in
    // height.
    write_register(R"([{"number": "05/000001", "city_code": "05", "name": "Длинный",
        "comment": ")" +
                       QByteArray(2000, 'x').replace(30, 1, " ") +
                       R"("}, {"number": "05/000002", "city_code": "05", "name": "Второй"}])",
                   CITIES);
    auto window = small_window();
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000001"));
    QCoreApplication::processEvents();
    // Without a range to scroll in, the checks for zero below would pass for the wrong reason.
    QVERIFY(card_scroll(*window)->maximum() > 0);
    card_scroll(*window)->setValue(card_scroll(*window)->maximum());
    click_row(*window, QStringLiteral("05/000002"));
    QCOMPARE(card_scroll(*window)->value(), 0);
    // Going back to the long card is the stricter check. Here the old position could be reached
    // again, and events are processed first so that a late layout cannot move the card unnoticed.
    click_row(*window, QStringLiteral("05/000001"));
    QCoreApplication::processEvents();
    QCOMPARE(card_scroll(*window)->value(), 0);
}

void TestFormSession::second_click_of_double_click_does_not_clear() {
    auto window = small_window();
    // Answers yes, so a question that came up by mistake would also let the form be cleared and be
    // noticed twice, in the name and in the list.
    Questions questions(true);
    // One hour, set before the form is opened, so the test does not depend on how fast the machine
    // is.
    set_double_click_interval(60 * 60 * 1000); // the second click always follows at once
    // The last click inside open() is on btn_edit and counts as the first of the double click. The
    // button then turns into the clear button under the mouse.
    open(*window, Opening::edit_client);
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Очистить"));
    ui(window).btn_edit->click(); // the second click of the double click
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Альфа"));
    QVERIFY(questions.asked.isEmpty());

    // Once the interval has passed, the button clears.
    set_double_click_interval(0);
    // Nothing was typed, so the form is emptied without a question.
    ui(window).btn_edit->click();
    QVERIFY(line(window.get(), "input_name")->text().isEmpty());
    // Clearing empties the fields but stays in the edit mode; it neither closes the form nor turns
    // it into a new record.
    QCOMPARE(window->form_mode(), FormMode::edit);
}

// In the untouched rows the answer is no and the form is cleared all the same, which shows that no
// answer was needed. In the typed rows the outcome follows the answer.
void TestFormSession::clear_asks_before_dropping_typed_changes_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("new client untouched") << Opening::new_client << false << false << true;
    QTest::newRow("new client typed, no") << Opening::new_client << true << false << false;
    QTest::newRow("new client typed, yes") << Opening::new_client << true << true << true;
    QTest::newRow("edit client untouched") << Opening::edit_client << false << false << true;
    QTest::newRow("edit client typed, no") << Opening::edit_client << true << false << false;
    QTest::newRow("new branch typed, no") << Opening::new_branch << true << false << false;
    QTest::newRow("edit branch typed, yes") << Opening::edit_branch << true << true << true;
}

void TestFormSession::clear_asks_before_dropping_typed_changes() {
    QFETCH(Opening, opening);
    QFETCH(bool, typed);
    QFETCH(bool, answer);
    QFETCH(bool, cleared);
    auto window = small_window();
    Questions questions(answer);
    open(*window, opening);
    // Filling the form from a record does not count as typing, so an edited client starts out as
    // untouched as a new one.
    QVERIFY(!window->form_session().has_typed_changes());
    if (typed)
        type_into(line(window.get(), "input_address"), QStringLiteral("ул. Новая, 5"));
    QCOMPARE(window->form_session().has_typed_changes(), typed);
    ui(window).btn_edit->click();
    // Exactly one question for typed changes and none otherwise; a second question for the same
    // click would fail here.
    QCOMPARE(questions.asked.size(), typed ? 1 : 0);
    if (typed)
        QCOMPARE(questions.asked.first(),
                 QStringLiteral("Очистить форму? Введённые данные будут потеряны."));
    // The address is the field that was typed into, so it is empty after a yes and still holds the
    // text after a no.
    QCOMPARE(line(window.get(), "input_address")->text().isEmpty(), cleared);
    QVERIFY(window->form_mode() != FormMode::view);
    // Cleared, the form counts as untouched again.
    if (cleared)
        QVERIFY(!window->form_session().has_typed_changes());
}

void TestFormSession::tab_leaves_the_comment_box_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("forward");
    QTest::newRow("client, Tab") << Opening::new_client << true;
    QTest::newRow("client, Shift+Tab") << Opening::new_client << false;
    QTest::newRow("branch, Tab") << Opening::new_branch << true;
    QTest::newRow("branch, Shift+Tab") << Opening::new_branch << false;
}

void TestFormSession::tab_leaves_the_comment_box() {
    QFETCH(Opening, opening);
    QFETCH(bool, forward);
    auto window = small_window();
    open(*window, opening);
    auto* comment = find<QTextEdit>(window.get(), "input_comment");
    comment->setFocus();
    // Typed first, so that a tab character put into the text by the key would show in the
    // comparison below.
    QTest::keyClicks(comment, "abc");
    if (forward)
        QTest::keyClick(comment, Qt::Key_Tab);
    else
        QTest::keyClick(comment, Qt::Key_Backtab, Qt::ShiftModifier);
    // A QTextEdit normally takes Tab as text. The unchanged "abc" shows that the key only moved
    // the focus.
    QCOMPARE(comment->toPlainText(), QStringLiteral("abc"));
    QVERIFY(!comment->hasFocus());
    // Forward, both forms go to the cancel button. Backward, the client form has its services
    // before the comment, while the branch form goes straight to the address. The casts give the
    // branches of the conditional one common pointer type.
    QWidget* expected = forward ? static_cast<QWidget*>(ui(window).btn_cancel)
                        : opening == Opening::new_client
                            ? static_cast<QWidget*>(ui(window).btn_add_service)
                            : static_cast<QWidget*>(ui(window).input_address);
    QCOMPARE(QApplication::focusWidget(), expected);
}

void TestFormSession::tab_order_follows_the_form() {
    auto window = small_window();
    open(*window, Opening::new_client);
    // click() from code does not move the focus, so the cursor is still in the name and the first
    // Tab below starts from there.
    button(window.get(), "btn_add_phone")->click(); // an added row comes in its place
    QCoreApplication::processEvents();
    // Row 1 is the added one, counting from 0, and item 2 in it is the number, after the type and
    // the code.
    const auto* added_phone = in_row<QLineEdit>(window.get(), "phones_container_layout", 1, 2);
    QList<QWidget*> seen;
    // Twelve presses cover the seven stops listed below and leave five more, enough to pass
    // through the three fields of the added row.
    for (int i = 0; i < 12; ++i) {
        // Each key goes to the widget that has the focus at that moment, so the presses follow the
        // chain as a user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget();
    }
    const QList<QWidget*> expected = {ui(window).input_id,         ui(window).input_type,
                                      ui(window).input_address,    ui(window).input_phone_type,
                                      ui(window).input_phone_code, ui(window).input_phone,
                                      ui(window).btn_add_phone};
    // The name is missing from the list because it is the starting point, not a stop.
    QCOMPARE(seen.mid(0, expected.size()), expected);
    // The added row's type, code and number follow the first row.
    QVERIFY(seen.contains(const_cast<QLineEdit*>(added_phone)));
    // Being reached is not enough: the number must come after the first row's button, not before
    // it.
    QVERIFY(seen.indexOf(const_cast<QLineEdit*>(added_phone)) >
            seen.indexOf(ui(window).btn_add_phone));
    // Every stop is a field of the form.
    for (QWidget* stop : seen)
        QVERIFY2(ui(window).page_add->isAncestorOf(stop), qPrintable(stop->objectName()));
}

void TestFormSession::tab_goes_round_the_branch_form() {
    auto window = small_window();
    open(*window, Opening::new_branch);
    ui(window).btn_save->setFocus();
    QTest::keyClick(ui(window).btn_save, Qt::Key_Tab);
    // Save is the last stop, so Tab wraps round to the first field, and Shift+Tab from there leads
    // back to Save.
    QCOMPARE(QApplication::focusWidget(), ui(window).input_number);
    QTest::keyClick(ui(window).input_number, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), ui(window).btn_save);
    // Hidden client fields are passed over.
    ui(window).input_name->setFocus();
    // In the client form input_id stands between the name and the type; here the focus goes from
    // the name directly to the type.
    QTest::keyClick(ui(window).input_name, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui(window).input_type);
}

void TestFormSession::enter_presses_the_focused_button() {
    auto window = small_window();
    open(*window, Opening::new_client);
    ui(window).btn_add_phone->setFocus();
    // A QPushButton outside a dialog reacts to Space but not to Enter by itself, so this behaviour
    // has to be kept on purpose.
    QTest::keyClick(ui(window).btn_add_phone, Qt::Key_Return);
    // One row from the start and one added: the key pressed the button once, not twice.
    QCOMPARE(rows(window.get(), "phones_container_layout"), 2);
    ui(window).btn_cancel->setFocus();
    // Enter on the keypad is a different key in Qt, Key_Enter with the keypad modifier, so
    // handling Key_Return alone would miss it.
    QTest::keyClick(ui(window).btn_cancel, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(window->form_mode(), FormMode::view);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
}

// The focus is in a different kind of widget in each client row, since a text box, a line edit or
// a combo box might take the key before the form sees it.
void TestFormSession::save_keys_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("message");
    // Keys and modifiers travel as int because the columns are declared so; save_keys() turns them
    // back into Qt types.
    const int ctrl = Qt::ControlModifier;
    const QString added = QStringLiteral("Клиент добавлен");
    QTest::newRow("Ctrl+Enter in the comment")
        << Opening::new_client << "input_comment" << int(Qt::Key_Return) << ctrl << added;
    // The keypad modifier comes along with Ctrl, so a check for Ctrl alone by equality would not
    // match this row.
    QTest::newRow("Ctrl+keypad Enter in the name")
        << Opening::new_client << "input_name" << int(Qt::Key_Enter)
        << int(Qt::ControlModifier | Qt::KeypadModifier) << added;
    QTest::newRow("Ctrl+S in the price")
        << Opening::new_client << "input_service_price" << int(Qt::Key_S) << ctrl << added;
    QTest::newRow("Ctrl+S on the branch box")
        << Opening::new_client << "input_branch" << int(Qt::Key_S) << ctrl << added;
    QTest::newRow("Ctrl+S in the branch form")
        << Opening::new_branch << "input_address" << int(Qt::Key_S) << ctrl
        << QStringLiteral("Филиал добавлен");
    QTest::newRow("Ctrl+Enter editing a branch")
        << Opening::edit_branch << "input_comment" << int(Qt::Key_Return) << ctrl
        << QStringLiteral("Филиал обновлен");
}

void TestFormSession::save_keys() {
    QFETCH(Opening, opening);
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, message);
    auto window = small_window();
    open(*window, opening);
    type_into(line(window.get(), "input_name"), QStringLiteral("Гамма"));
    if (opening == Opening::new_client)
        type_into(line(window.get(), "input_service_price"), QStringLiteral("100"));
    // The temporary byte array lives until the end of the whole statement, so the pointer is valid
    // for the length of the call.
    QWidget* target = find<QWidget>(window.get(), field.toLatin1().constData());
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(toast(*window), message);
    // The form is closed by the save, not only confirmed with a toast.
    QCOMPARE(window->form_mode(), FormMode::view);
    // Ctrl+Enter in the comment must save without also leaving a line break in the text.
    if (auto* comment = qobject_cast<QTextEdit*>(target))
        QVERIFY(!comment->toPlainText().contains(u'\n'));
}

// As with clearing, the untouched rows leave although the answer is no, because nothing is asked.
// Both forms are covered with a stay and a leave.
void TestFormSession::escape_leaves_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("left");
    QTest::newRow("client untouched") << Opening::new_client << false << false << true;
    QTest::newRow("client typed, stay") << Opening::new_client << true << false << false;
    QTest::newRow("client typed, leave") << Opening::new_client << true << true << true;
    QTest::newRow("edit untouched") << Opening::edit_client << false << false << true;
    QTest::newRow("branch typed, stay") << Opening::new_branch << true << false << false;
    QTest::newRow("branch edit typed, leave") << Opening::edit_branch << true << true << true;
}

void TestFormSession::escape_leaves() {
    QFETCH(Opening, opening);
    QFETCH(bool, typed);
    QFETCH(bool, answer);
    QFETCH(bool, left);
    auto window = small_window();
    Questions questions(answer);
    // Taken before the form is opened, so a write at any point up to the end of the test would
    // show.
    const QByteArray clients_before = clients_file();
    open(*window, opening);
    if (typed)
        type_into(line(window.get(), "input_address"), QStringLiteral("ул. Новая, 5"));
    // Sent to the field with the cursor and not to the window, as that is where the key arrives
    // when the user is typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(questions.asked.size(), typed ? 1 : 0);
    if (typed)
        QCOMPARE(questions.asked.first(),
                 QStringLiteral("Закрыть форму без сохранения? Введённые данные будут потеряны."));
    QCOMPARE(window->form_mode() == FormMode::view, left);
    if (left) {
        // A form returns to the list of its own kind, whether it was opened for a new record or an
        // existing one.
        const bool branch = opening == Opening::new_branch || opening == Opening::edit_branch;
        QCOMPARE(ui(window).stackedWidget_pages->currentWidget(),
                 branch ? ui(window).page_branch : ui(window).page_clients);
    } else {
        // Staying keeps the typed text: the question alone must not change the form.
        QCOMPARE(line(window.get(), "input_address")->text(), QStringLiteral("ул. Новая, 5"));
    }
    QCOMPARE(clients_file(), clients_before); // nothing written either way
}

// Creates the application object that the widgets, the focus and the style hints above rely on,
// then runs the private slots.
QTEST_MAIN(TestFormSession)
#include "tst_form_session.moc"
