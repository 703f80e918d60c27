// The keyboard over the tables, through the window's objects and keys: the
// arrows move the selected row and its card follows, Enter and a double
// click open the edit form, Delete asks first (and "Нет" is what a stray
// Enter answers), Ctrl+N adds on the clients and branches pages, Enter
// presses a focused button.

#include "client_form_driver.h"

#include <QHeaderView>
#include <QtTest>

using namespace window_fixture;
using namespace form_driver;

namespace {

QTableView* clients(MainWindow& window) {
    return ui(window).table_clients;
}

// The card shows the client of this number.
QString card_number(MainWindow& window) {
    return window.info_panel().get_selected_client_number().value_or(QString());
}

// Presses `key` on the widget with the keyboard focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        qFatal("nothing has the keyboard focus");
    QTest::keyClick(focus, key, modifiers);
}

} // namespace

class TestTableKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() {
        start_from_the_sample_register();
        window = make_window();
        show(*window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ui(window).btn_clients->click();
        window->setFocus();
    }
    void cleanup() { window.reset(); }

    void arrows_move_the_selection_and_the_card();
    void enter_and_double_click_open_the_edit_form();
    void delete_asks_and_no_is_the_default();
    void ctrl_n_adds_on_the_page_shown();
    void enter_presses_the_focused_button();
    void discard_question_defaults_to_no();

private:
    std::unique_ptr<MainWindow> window;
};

void TestTableKeys::arrows_move_the_selection_and_the_card() {
    // Down from the search field enters the table on its first row.
    ui(window).search_input->setFocus();
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), clients(*window));
    QCOMPARE(card_number(*window), QStringLiteral("05/000007"));
    QVERIFY(!ui(window).info_panel->isHidden());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Альфа"));

    press(Qt::Key_Down);
    QCOMPARE(card_number(*window), QStringLiteral("05/000012"));
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Бета"));
    press(Qt::Key_Down); // the last row stays
    QCOMPARE(card_number(*window), QStringLiteral("05/000012"));
    press(Qt::Key_Up);
    QCOMPARE(card_number(*window), QStringLiteral("05/000007"));
    press(Qt::Key_End);
    QCOMPARE(card_number(*window), QStringLiteral("05/000012"));

    // A row clicked gives the table the keyboard.
    QTableView* table = clients(*window);
    ui(window).search_input->setFocus();
    const QRect first = table->visualRect(cell(table, 0, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(card_number(*window), QStringLiteral("05/000007"));
    QCOMPARE(QApplication::focusWidget(), table);
    press(Qt::Key_Down);
    QCOMPARE(card_number(*window), QStringLiteral("05/000012"));
}

void TestTableKeys::enter_and_double_click_open_the_edit_form() {
    QTableView* table = clients(*window);
    table->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QCOMPARE(window->form_mode(), FormMode::edit);
    QCOMPARE(window->client_form().editing_client_number(),
             std::optional<QString>(QStringLiteral("05/000012")));
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Бета"));
    ui(window).btn_cancel->click();
    QCOMPARE(window->form_mode(), FormMode::view);

    // A double click on a row that is not selected edits that row.
    // (The first click of a double click arrives as a click of its own.)
    const QRect first = table->visualRect(cell(table, 0, 2));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_COMPARE(window->form_mode(), FormMode::edit);
    QCOMPARE(window->client_form().editing_client_number(),
             std::optional<QString>(QStringLiteral("05/000007")));
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Альфа"));
}

void TestTableKeys::delete_asks_and_no_is_the_default() {
    clients(*window)->setFocus();
    press(Qt::Key_Down);
    const QByteArray before = clients_file();

    // The question shows with "Нет" as its default: Enter keeps the client.
    QString question;
    when_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        question = box ? box->text() : QString();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    press(Qt::Key_Delete);
    QCOMPARE(question, QStringLiteral("Удалить объект 05/000007 — Альфа?"));
    QCOMPARE(clients_file(), before);
    QCOMPARE(row_count(clients(*window)), 2);

    // "Да" deletes it and says so.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    when_modal([](QWidget* modal) { press_message_button(modal, QMessageBox::Yes); });
    clients(*window)->setFocus();
    press(Qt::Key_Delete);
    QCOMPARE(row_count(clients(*window)), 1);
    QCOMPARE(clients_json().size(), size_t(1));
    QCOMPARE(toast(*window), QStringLiteral("Клиент удалён"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 1"));
}

void TestTableKeys::ctrl_n_adds_on_the_page_shown() {
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window->form_mode(), FormMode::add);
    // Inside the open form Ctrl+N adds nothing more.
    ui(window).btn_cancel->click();
    QCOMPARE(window->form_mode(), FormMode::view);

    ui(window).btn_branch->click();
    window->setFocus();
    press(Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(window->form_mode(), FormMode::add_branch);
}

void TestTableKeys::enter_presses_the_focused_button() {
    QPushButton* filter = ui(window).btn_filter;
    bool opened = false;
    when_modal([&opened](QWidget* menu) {
        opened = menu->objectName() == QLatin1String("filter_menu");
        menu->close();
    });
    filter->setFocus();
    press(Qt::Key_Return);
    QTRY_VERIFY(opened);
}

void TestTableKeys::discard_question_defaults_to_no() {
    // A form with typed changes, Escape, and a stray Enter: the form stays.
    open_add_form(*window);
    type_into(line(window.get(), "input_name"), QStringLiteral("Гамма"));
    bool no_by_default = false;
    when_modal([&no_by_default](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        no_by_default = box && box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    line(window.get(), "input_name")->setFocus();
    press(Qt::Key_Escape);
    QVERIFY(no_by_default);
    QCOMPARE(window->form_mode(), FormMode::add);
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Гамма"));
}

QTEST_MAIN(TestTableKeys)
#include "tst_table_keys.moc"
