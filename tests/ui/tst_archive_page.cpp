// The archive in the window, through object names and the keyboard: a
// client archived from its card's menu and returned from the archive page,
// a delete undone from its toast, the deleted list with a restore that asks
// for another number and a final delete that asks first, and the page's
// search.

#include "client_form_driver.h"
#include "core/services/archive_service.h"
#include "core/services/client_service.h"
#include "core/storage/store.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/archive/archive_page.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace window_fixture;
using namespace form_driver;

namespace {

// Drives the archive page as an operator would and compares toasts, table cells and the stored
// archive after the clicks. A test starts from the sample register set up in init(), opens a
// window and reaches the page's own widgets by object name. Yes-no and text dialogs are answered
// by callbacks, which have to be in place before the click that raises the question. Clients get
// into the archive either through the card menu or through the services, the latter before the
// window is opened.
template <typename T> T* named(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    // qFatal ends the whole run and names the missing widget, so callers use the result without a
    // null check.
    if (!found)
        qFatal("no %s in the window", name);
    return found;
}

QTableView* archive_table(QWidget& window) {
    return named<QTableView>(window, "table_archive");
}

// Picks `entry` in the selected client's card menu.
void card_menu(MainWindow& window, const QString& entry) {
    // The pick is registered before the click because the click is what opens the menu. The lambda
    // holds its own copy of the entry text.
    when_modal([entry](QWidget* menu) { pick_menu_entry(menu, entry); });
    ui(window).btn_more->click();
}

} // namespace

class TestArchivePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // The tests count on 05/000007 and 05/000012 being the two clients listed at the start.
    void init() { start_from_the_sample_register(); }
    // Runs after a failed test too, so callbacks that refer to a test's locals, such as `asked`
    // and `yes`, are dropped before another test starts.
    void cleanup() {
        dialogs::answer_yes_no({});
        dialogs::answer_text({});
    }

    void archived_from_the_card_and_returned();
    void delete_is_undone_from_its_toast();
    void deleted_list_asks_before_it_loses_anything();
    void search_narrows_the_list();
};

void TestArchivePage::archived_from_the_card_and_returned() {
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000007"));
    card_menu(*window, QStringLiteral("В архив"));
    QCOMPARE(toast(*window), QStringLiteral("Объект 05/000007 перенесён в архив"));
    // Two clients less the archived one leave a single row and a total of 1.
    QCOMPARE(column_texts(ui(window).table_clients, 0), QStringList{"05/000012"});
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 1"));

    ui(window).btn_archive->click();
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget()->objectName(),
             QStringLiteral("page_archive"));
    // Title, subtitle and search box are shared with the clients page, so opening the archive has
    // to rewrite them and hide the add button.
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Архив"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Объектов в архиве: 1"));
    QVERIFY(ui(window).btn_add->isHidden());
    QCOMPARE(ui(window).search_input->placeholderText(), QStringLiteral("Поиск в архиве..."));
    QTableView* table = archive_table(*window);
    QCOMPARE(row_texts(table, 0).mid(0, 4),
             (QStringList{"05/000007", "05.03.2024", "Альфа", "Центр"}));
    // The first row's card: every field kept, the services with their currency.
    const QString card = named<QLabel>(*window, "archive_card")->text();
    // A missing part is printed by name, since it doubles as the failure message.
    for (const char* part : {"Альфа", "ул. Пекина, 1", "Монтаж", "a@alpha.ge"})
        QVERIFY2(card.contains(QString::fromUtf8(part)), part);
    // Its number stays taken while it is archived.
    QCOMPARE(client_service::generate_contract_number(QStringLiteral("05")),
             QStringLiteral("05/000013"));

    // No row was clicked here: the button acts on the first row, the one whose card is shown.
    named<QPushButton>(*window, "btn_archive_restore")->click();
    QCOMPARE(row_count(table), 0);
    QCOMPARE(toast(*window), QStringLiteral("Объект 05/000007 возвращён в список клиентов"));
    ui(window).btn_clients->click();
    // The returned client is listed last, after the one that stayed.
    QCOMPARE(column_texts(ui(window).table_clients, 0), (QStringList{"05/000012", "05/000007"}));
}

void TestArchivePage::delete_is_undone_from_its_toast() {
    // Says yes to any question, so the menu entry goes straight on to the delete.
    dialogs::answer_yes_no([](const QString&, const QString&) { return true; });
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000012"));
    card_menu(*window, QStringLiteral("Удалить"));
    QCOMPARE(toast(*window), QStringLiteral("Клиент удалён"));
    // The pointer is kept for the last check of the test, so the same button has to outlive this
    // toast.
    auto* undo = named<QPushButton>(*window, notification::ACTION_BUTTON_NAME);
    QVERIFY(undo->isVisible());
    QCOMPARE(undo->text(), QStringLiteral("Отменить"));
    QCOMPARE(row_count(ui(window).table_clients), 1);
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(toast(*window), QStringLiteral("Удаление отменено"));
    QCOMPARE(column_texts(ui(window).table_clients, 0), (QStringList{"05/000007", "05/000012"}));
    // Undo must empty the deleted list as well as put the row back, or the client would be in both
    // places.
    QVERIFY(archive_service::entries(archive_service::State::deleted).empty());
    // A later toast has no button.
    click_row(*window, QStringLiteral("05/000007"));
    card_menu(*window, QStringLiteral("В архив"));
    QVERIFY(!undo->isVisible());
}

void TestArchivePage::deleted_list_asks_before_it_loses_anything() {
    // Captured by reference, so changing it between clicks changes the answer without installing
    // another callback.
    bool yes = false;
    QStringList asked;
    dialogs::answer_yes_no([&](const QString& title, const QString&) {
        asked << title;
        return yes;
    });
    // The order of these two deletes decides the order of the list below.
    client_service::delete_client(QStringLiteral("05/000007"));
    client_service::delete_client(QStringLiteral("05/000012"));
    // Another operator gives the first number to a new client meanwhile.
    Json taker = Json::object({{"number", "05/000007"}, {"city_code", "05"}, {"name", "Новый"}});
    client_service::add_client(taker);

    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_archive->click();
    // The page opens on the archived clients, and deleted ones are not among them.
    QCOMPARE(row_count(archive_table(*window)), 0);
    named<QPushButton>(*window, "btn_archive_deleted")->click();
    QCOMPARE(ui(window).page_subtitle->text(),
             QStringLiteral("Удалённых объектов: 2 (хранятся 30 дней)"));
    QTableView* table = archive_table(*window);
    // The latest first.
    QCOMPARE(column_texts(table, 0), (QStringList{"05/000012", "05/000007"}));

    // A restore over a taken number asks for another; cancelled, nothing moves.
    QString proposed;
    // An empty optional stands for a cancelled dialog; a value is given before the second try.
    std::optional<QString> answer;
    dialogs::answer_text([&](const QString&, const QString&, const QString& initial) {
        proposed = initial;
        return answer;
    });
    // Row 1 is 05/000007, whose number the new client now holds.
    click_cell(table, 1);
    named<QPushButton>(*window, "btn_archive_restore")->click();
    QCOMPARE(proposed, QStringLiteral("05/000007"));
    QCOMPARE(row_count(table), 2);
    // The row is still selected after the cancelled try, so the second click restores the same
    // client under the free number.
    answer = QStringLiteral("05/000050");
    named<QPushButton>(*window, "btn_archive_restore")->click();
    QCOMPARE(column_texts(table, 0), QStringList{"05/000012"});
    QCOMPARE(toast(*window), QStringLiteral("Объект 05/000050 возвращён в список клиентов"));

    // The final delete asks; "Нет" keeps the client.
    click_cell(table, 0);
    named<QPushButton>(*window, "btn_archive_drop")->click();
    // One title in the list shows that the restores did not use the yes-no question.
    QCOMPARE(asked, QStringList{"Удалить навсегда"});
    QCOMPARE(row_count(table), 1);
    yes = true;
    named<QPushButton>(*window, "btn_archive_drop")->click();
    QCOMPARE(row_count(table), 0);
    // Neither the restored client nor the dropped one may leave an entry in the store.
    QCOMPARE(store::current().archive(), Json::array());

    ui(window).btn_clients->click();
    // The first number belongs to the other operator's client, the second to the restored one.
    QCOMPARE(column_texts(ui(window).table_clients, 0), (QStringList{"05/000007", "05/000050"}));
}

void TestArchivePage::search_narrows_the_list() {
    // Archived before the window exists, so the page finds both when it is opened.
    archive_service::archive_client(QStringLiteral("05/000007"));
    archive_service::archive_client(QStringLiteral("05/000012"));
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_archive->click();
    QTableView* table = archive_table(*window);
    QCOMPARE(row_count(table), 2);
    ui(window).search_input->setFocus();
    QTest::keyClicks(ui(window).search_input, QStringLiteral("012"));
    // "012" occurs in 05/000012 and not in 05/000007, so the row of Бета is left.
    QCOMPARE(column_texts(table, 2), QStringList{"Бета"});
    QTest::keyClick(ui(window).search_input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ui(window).search_input, Qt::Key_Backspace);
    QCOMPARE(row_count(table), 2);
    // Another section leaves no search behind.
    QTest::keyClicks(ui(window).search_input, QStringLiteral("07"));
    // A filter that hides a row is needed here; without it the full list after coming back would
    // prove nothing.
    QCOMPARE(row_count(table), 1);
    ui(window).btn_clients->click();
    ui(window).btn_archive->click();
    QVERIFY(ui(window).search_input->text().isEmpty());
    QCOMPARE(row_count(archive_table(*window)), 2);
}

// QTEST_MAIN supplies main() with an application object; the .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestArchivePage)
#include "tst_archive_page.moc"
