// Another program's changes to the data folder while the clients or the
// branches page shows: the file watcher (and, where it does not fire, the
// next user action) lists the page again keeping the search, the filter,
// the sort, the selected record and where it stood; the program's own saves
// list once; an open form is never listed under.

#include "core/storage/register_cache.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/outside_changes.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace window_fixture;

namespace {

const QByteArray CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";

// Clients 01/000001 … 01/000080 in branch 01 (names "Клиент N"), with every
// fifth in branch 02 instead; dates and amounts rise with N.
Json make_register(int count) {
    Json records = Json::array();
    for (int n = 1; n <= count; ++n) {
        const std::string code = n % 5 == 0 ? "02" : "01";
        Json record = Json::object();
        record["number"] =
            code + QStringLiteral("/%1").arg(n, 6, 10, QLatin1Char('0')).toStdString();
        record["city_code"] = code;
        record["name"] = QStringLiteral("Клиент %1").arg(n).toStdString();
        record["date"] =
            QDate(2024, 1, 1).addDays(n).toString(QStringLiteral("dd.MM.yyyy")).toStdString();
        record["amount"] = 10.0 * n;
        records.push_back(record);
    }
    return records;
}

// Writes a data file as another program does: a new file renamed over the
// old one.
void replace_outside(const char* file, const Json& value) {
    QSaveFile out(storage::file_path(file));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(value.dump(4)));
    QVERIFY(out.commit());
}

void backdate(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                             QFileDevice::FileModificationTime));
}

Json stored(const char* file) {
    return Json::parse(test_env::read_file(storage::file_path(file)).toStdString());
}

// Scrolls so that the row shows a little below the table's top.
void scroll_to(QTableView* table, int row) {
    QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0); // laid out
    table->verticalScrollBar()->setValue(table->verticalHeader()->sectionPosition(row) - 100);
}

void click_row(QTableView* table, int row) {
    const QPoint at = table->visualRect(cell(table, row, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
}

int viewport_y(const QTableView* table, int row) {
    return table->verticalHeader()->sectionViewportPosition(row);
}

} // namespace

class TestOutsideChanges : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init();
    void cleanup();

    void clients_page_keeps_view_selection_and_place();
    void next_action_when_the_watcher_does_not_fire();
    void record_gone_closes_its_card();
    void own_saves_list_once();
    void open_form_is_not_listed_under();
    void branches_page_keeps_selection();

private:
    // The clients page, filtered to branch 01 and searched for "клиент",
    // newest first.
    void open_clients_with_view();

    std::unique_ptr<MainWindow> window;
};

void TestOutsideChanges::init() {
    reset_state();
    write_theme(QStringLiteral("dark"));
    write_register(QByteArray::fromStdString(make_register(80).dump(4)), CITIES);
    // Files written a moment before they are read are read again at the next
    // check (their time may not show a change made within the same tick), as
    // another program's would be; the register here is an older one.
    for (const char* file : {storage::CLIENTS_FILE, storage::CITIES_FILE})
        backdate(storage::file_path(file));
    window = make_window();
    window->resize(1200, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestOutsideChanges::cleanup() {
    window.reset();
    qApp->setStyleSheet(QString());
}

void TestOutsideChanges::open_clients_with_view() {
    const FormObjects form = ui(window);
    form.btn_clients->click();
    form.search_input->setText(QStringLiteral("клиент"));
    choose_in_menu(form.btn_filter, "filter_menu", QStringLiteral("Тбилиси"));
    choose_in_menu(form.btn_sort, "sort_menu", QStringLiteral("Дата (сначала новые)"));
    QCOMPARE(row_count(form.table_clients), 64);
    QCOMPARE(cell_text(form.table_clients, 0, 0), QStringLiteral("01/000079"));
}

void TestOutsideChanges::clients_page_keeps_view_selection_and_place() {
    open_clients_with_view();
    const FormObjects form = ui(window);
    QTableView* table = form.table_clients;
    // Watched: the folder and both files.
    QCOMPARE(window->outside_changes().watched().size(), 3);

    // A record far down is selected; its card shows.
    const int row = column_texts(table, 0).indexOf(QStringLiteral("01/000031"));
    scroll_to(table, row);
    click_row(table, row);
    QCOMPARE(window->info_panel().get_selected_client_number(),
             std::optional<QString>(QStringLiteral("01/000031")));
    QVERIFY(table->verticalScrollBar()->value() > 0);
    const int y = viewport_y(table, row);

    // Another program renames it and adds two newer records of branch 01
    // (listed above it) and one of branch 02 (not listed).
    Json records = stored(storage::CLIENTS_FILE);
    for (Json& record : records)
        if (record["number"] == "01/000031")
            record["name"] = "Клиент 31 переименован";
    Json newer = make_register(83);
    records.push_back(newer[80]);
    records.push_back(newer[81]);
    records.push_back(newer[82]); // 01/000083 is branch 01 too
    Json other = newer[81];
    other["number"] = "02/000090";
    other["city_code"] = "02";
    records.push_back(other);
    replace_outside(storage::CLIENTS_FILE, records);

    QTRY_COMPARE(window->outside_changes().refreshes(), 1);
    // The view stands: search, filter, sort, the count of what is listed.
    QCOMPARE(form.search_input->text(), QStringLiteral("клиент"));
    QCOMPARE(form.btn_filter->text(), QStringLiteral("Тбилиси"));
    QCOMPARE(form.btn_sort->text(), QStringLiteral("Дата"));
    QCOMPARE(row_count(table), 67);
    QCOMPARE(form.page_subtitle->text(), QStringLiteral("Всего: 67"));
    QCOMPARE(column_texts(table, 0).mid(0, 4),
             QStringList({"01/000083", "01/000082", "01/000081", "01/000079"}));
    // The selected record is still selected, where it stood, its card new.
    const int moved = column_texts(table, 0).indexOf(QStringLiteral("01/000031"));
    QCOMPARE(moved, row + 3);
    QCOMPARE(window->info_panel().get_selected_client_number(),
             std::optional<QString>(QStringLiteral("01/000031")));
    QVERIFY(form.info_panel->isVisible());
    QCOMPARE(form.label_value_name->text(), QStringLiteral("Клиент 31 переименован"));
    QCOMPARE(viewport_y(table, moved), y);

    // The watcher follows the file that replaced the watched one.
    QTRY_VERIFY(
        window->outside_changes().watched().contains(storage::file_path(storage::CLIENTS_FILE)));
    replace_outside(storage::CLIENTS_FILE, make_register(80));
    QTRY_COMPARE(window->outside_changes().refreshes(), 2);
    QCOMPARE(row_count(table), 64);
}

void TestOutsideChanges::next_action_when_the_watcher_does_not_fire() {
    open_clients_with_view();
    window->outside_changes().set_watching(false);
    QVERIFY(window->outside_changes().watched().isEmpty());
    // A check the window's activation asked for has run.
    QTRY_VERIFY(!window->outside_changes().check_waiting());
    const FormObjects form = ui(window);

    Json records = stored(storage::CLIENTS_FILE);
    records.push_back(make_register(81)[80]);
    replace_outside(storage::CLIENTS_FILE, records);
    QCoreApplication::processEvents();
    QCOMPARE(window->outside_changes().refreshes(), 0);
    QCOMPARE(row_count(form.table_clients), 64);

    // The user's next action in the window looks at the files.
    QTest::mouseClick(form.page_title, Qt::LeftButton);
    QTRY_COMPARE(window->outside_changes().refreshes(), 1);
    QCOMPARE(row_count(form.table_clients), 65);
    QCOMPARE(cell_text(form.table_clients, 0, 0), QStringLiteral("01/000081"));
    QCOMPARE(form.btn_filter->text(), QStringLiteral("Тбилиси"));
    QCOMPARE(form.search_input->text(), QStringLiteral("клиент"));
}

void TestOutsideChanges::record_gone_closes_its_card() {
    open_clients_with_view();
    const FormObjects form = ui(window);
    click_row(form.table_clients, 2);
    const std::optional<QString> number = window->info_panel().get_selected_client_number();
    QVERIFY(number);
    QVERIFY(form.info_panel->isVisible());

    Json kept = Json::array();
    for (Json& record : stored(storage::CLIENTS_FILE))
        if (record["number"] != number->toStdString())
            kept.push_back(record);
    replace_outside(storage::CLIENTS_FILE, kept);

    QTRY_COMPARE(window->outside_changes().refreshes(), 1);
    QCOMPARE(row_count(form.table_clients), 63);
    QVERIFY(!column_texts(form.table_clients, 0).contains(*number));
    QVERIFY(!window->info_panel().selected_row());
    QVERIFY(!form.info_panel->isVisible());
}

void TestOutsideChanges::own_saves_list_once() {
    open_clients_with_view();
    const int reads = register_cache::clients_reads();
    // As the window saves and deletes: through the register cache, then
    // the page lists once.
    register_cache::save_client(make_register(81)[80]);
    window->refresh_data();
    QCOMPARE(row_count(ui(window).table_clients), 65);
    register_cache::delete_clients(QStringLiteral("01/000081"));
    window->refresh_data();

    // The watcher saw the folder change; its check finds nothing new. So
    // does the check after the user's next action.
    QTRY_VERIFY(window->outside_changes().check_waiting());
    QTRY_VERIFY(!window->outside_changes().check_waiting());
    QTest::mouseClick(ui(window).page_title, Qt::LeftButton);
    QVERIFY(window->outside_changes().check_waiting());
    QTRY_VERIFY(!window->outside_changes().check_waiting());
    QCOMPARE(window->outside_changes().refreshes(), 0);
    QCOMPARE(register_cache::clients_reads(), reads);
    QCOMPARE(row_count(ui(window).table_clients), 64);
}

void TestOutsideChanges::open_form_is_not_listed_under() {
    open_clients_with_view();
    const FormObjects form = ui(window);
    form.btn_add->click();
    QCOMPARE(window->form_mode(), FormMode::add);
    form.input_name->setText(QStringLiteral("Набираемое имя"));

    Json records = stored(storage::CLIENTS_FILE);
    records.push_back(make_register(81)[80]);
    replace_outside(storage::CLIENTS_FILE, records);
    window->outside_changes().check_now();
    QCOMPARE(window->outside_changes().refreshes(), 0);
    QCOMPARE(form.input_name->text(), QStringLiteral("Набираемое имя"));
    QCOMPARE(window->form_mode(), FormMode::add);

    // Leaving the form lists the page with the change and the kept view.
    form.btn_cancel->click();
    QCOMPARE(window->form_mode(), FormMode::view);
    QCOMPARE(cell_text(form.table_clients, 0, 0), QStringLiteral("01/000081"));
    QCOMPARE(form.btn_filter->text(), QStringLiteral("Тбилиси"));
    QCOMPARE(form.btn_sort->text(), QStringLiteral("Дата"));
}

void TestOutsideChanges::branches_page_keeps_selection() {
    const FormObjects form = ui(window);
    form.btn_branch->click();
    QTableView* table = form.table_branch;
    QCOMPARE(column_texts(table, 0), QStringList({"01", "02"}));
    click_row(table, 1);
    QVERIFY(form.info_panel->isVisible());
    QCOMPARE(form.label_value_name->text(), QStringLiteral("Батуми"));

    // Another program adds a branch before it and renames it.
    replace_outside(storage::CITIES_FILE,
                    Json::parse(R"({"00": {"name": "Гори"}, "01": {"name": "Тбилиси"},
                                    "02": {"name": "Батуми-2"}})"));
    QTRY_COMPARE(window->outside_changes().refreshes(), 1);
    QCOMPARE(column_texts(table, 0), QStringList({"00", "01", "02"}));
    QCOMPARE(form.page_subtitle->text(), QStringLiteral("Всего: 3"));
    QCOMPARE(window->info_panel().selected_row(), std::optional<int>(2));
    QVERIFY(form.info_panel->isVisible());
    QCOMPARE(form.label_value_name->text(), QStringLiteral("Батуми-2"));
}

QTEST_MAIN(TestOutsideChanges)
#include "tst_outside_changes.moc"
