// The window on a register kept on a PostgreSQL server: another program's
// change is listed by itself (the server's notification), with the search,
// the filter, the sort, the selected client and where it stood kept, and the
// window's own save lists once; a server that does not answer at start is
// said in a box that offers to try again, to work with the folder or to quit,
// and no register is shown until one is reached. The cases of the store
// itself are the core's tests; here only the window's wiring is checked.

#include "client_form_driver.h"
#include "core/storage/home_choice.h"
#include "core/storage/register_cache.h"
#include "core/storage/server/server_store.h"
#include "core/storage/store.h"
#include "support/test_server.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/qt_app.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/outside_changes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace window_fixture;

namespace {

const char* const CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";

// Clients 01/000001 … in branch 01 (names "Клиент N"), every fifth in
// branch 02 instead; dates and amounts rise with N.
Json client(int n) {
    const std::string code = n % 5 == 0 ? "02" : "01";
    Json record = Json::object();
    record["number"] = code + QStringLiteral("/%1").arg(n, 6, 10, QLatin1Char('0')).toStdString();
    record["city_code"] = code;
    record["name"] = QStringLiteral("Клиент %1").arg(n).toStdString();
    record["date"] =
        QDate(2024, 1, 1).addDays(n).toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    record["phones"] = Json::array();
    record["services"] = Json::array();
    record["amount"] = 10.0 * n;
    return record;
}

Json make_register(int count) {
    Json records = Json::array();
    for (int n = 1; n <= count; ++n)
        records.push_back(client(n));
    return records;
}

// A new database holding `count` clients and the two branches.
QString database_with(int count) {
    QString conninfo = test_server::fresh_database();
    store::ServerStore filler(conninfo);
    filler.copy_in(make_register(count), Json::parse(CITIES));
    return conninfo;
}

QVariant text_of(const Json& record) {
    return QString::fromStdString(record.dump());
}

void click_row(QTableView* table, int row) {
    const QPoint at = table->visualRect(cell(table, row, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
}

int viewport_y(const QTableView* table, int row) {
    return table->verticalHeader()->sectionViewportPosition(row);
}

// What one box of the start-up question showed, and the window under it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    bool window_on_home_page = false;
    int clients_listed = -1;
};

// Answers the next box that opens: notes what it shows, runs `before` (the
// world changes while the user reads), then presses the button `press`.
void answer_next_box(QList<SeenBox>& seen, MainWindow& window, const QString& press,
                     const std::function<void()>& before = {}) {
    form_driver::when_modal([&seen, &window, press, before](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            qFatal("expected a message box");
        SeenBox shown;
        shown.title = box->windowTitle();
        shown.text = box->text();
        for (QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        shown.window_on_home_page =
            window.page_mode() == PageMode::home &&
            ui(window).stackedWidget_pages->currentWidget() == ui(window).page_empty &&
            ui(window).label_empty_title->text() == QStringLiteral("Добро пожаловать в Kestro");
        shown.clients_listed = row_count(ui(window).table_clients);
        seen << shown;
        if (before)
            before();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press) {
                button->click();
                return;
            }
        qFatal("no button %s", qPrintable(press));
    });
}

const QString RETRY = QStringLiteral("Повторить");
const QString USE_FOLDER = QStringLiteral("Работать с папкой на этом компьютере");
const QString QUIT = QStringLiteral("Выйти");

} // namespace

class TestServerWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() {
        reset_state();
        qunsetenv(home_choice::DATABASE_VARIABLE);
        home_choice::store({});
        store::install(nullptr);
    }
    void cleanup() {
        window.reset();
        qunsetenv("PGSERVICEFILE");
        home_choice::store({});
        store::install(nullptr);
        qApp->setStyleSheet(QString());
    }

    void another_programs_change_is_listed_and_own_save_lists_once();
    void start_with_the_server_unreachable_then_retry();
    void start_with_the_server_unreachable_then_the_folder();
    void start_with_the_server_unreachable_then_quit();

private:
    void show_window();
    // The window put on the server as the start does, with the server not
    // answering yet; returns the message of the failed start.
    QString start_unreachable(const QString& conninfo);
    // Writes the service file: the server's port when it is to answer,
    // otherwise one nobody listens on.
    void write_service(bool answering);

    std::unique_ptr<MainWindow> window;
    QString service_file;
    QString server_conninfo;
};

void TestServerWindow::show_window() {
    window = make_window();
    window->resize(1200, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestServerWindow::another_programs_change_is_listed_and_own_save_lists_once() {
    SKIP_WITHOUT_SERVER();
    const QString conninfo = database_with(80);
    store::install(std::make_unique<store::ServerStore>(conninfo));
    show_window();
    const FormObjects form = ui(window);
    QTableView* table = form.table_clients;

    // The clients page filtered to branch 01, searched, newest first.
    form.btn_clients->click();
    form.search_input->setText(QStringLiteral("клиент"));
    choose_in_menu(form.btn_filter, "filter_menu", QStringLiteral("Тбилиси"));
    choose_in_menu(form.btn_sort, "sort_menu", QStringLiteral("Дата (сначала новые)"));
    QCOMPARE(row_count(table), 64);
    QCOMPARE(cell_text(table, 0, 0), QStringLiteral("01/000079"));

    // A client far down is selected, the table scrolled to it.
    const int row = column_texts(table, 0).indexOf(QStringLiteral("01/000031"));
    QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0); // laid out
    table->verticalScrollBar()->setValue(table->verticalHeader()->sectionPosition(row) - 100);
    click_row(table, row);
    QCOMPARE(window->info_panel().get_selected_client_number(),
             std::optional<QString>(QStringLiteral("01/000031")));
    QVERIFY(table->verticalScrollBar()->value() > 0);
    const int y = viewport_y(table, row);

    // Another program, in one transaction: renames the selected client,
    // adds three newer clients of branch 01 (listed above it) and one of
    // branch 02 (not listed), and announces its change as the store does.
    Json renamed = client(31);
    renamed["name"] = "Клиент 31 переименован";
    Json other = client(82);
    other["number"] = "02/000090";
    other["city_code"] = "02";
    QVariantList values{QString::fromStdString(renamed["name"].get<std::string>()),
                        text_of(renamed), QStringLiteral("01/000031")};
    for (const Json& record : {client(81), client(82), client(83), other})
        values << QString::fromStdString(record["number"].get<std::string>())
               << QString::fromStdString(record["city_code"].get<std::string>())
               << QString::fromStdString(record["name"].get<std::string>()) << text_of(record);
    test_server::query(
        conninfo,
        QStringLiteral(
            "WITH renamed AS (UPDATE clients SET name = ?, record = ? WHERE number = ?), "
            "added AS (INSERT INTO clients (number, city_code, name, record) VALUES "
            "(?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?)), "
            "bumped AS (UPDATE kestro_register SET change = change + 1 "
            "RETURNING change) "
            "SELECT pg_notify('%1', change::text) FROM bumped")
            .arg(QLatin1String(store::NOTIFY_CHANNEL)),
        values);

    // Listed by itself, the view as it stood.
    QTRY_COMPARE(window->outside_changes().refreshes(), 1);
    QCOMPARE(form.search_input->text(), QStringLiteral("клиент"));
    QCOMPARE(form.btn_filter->text(), QStringLiteral("Тбилиси"));
    QCOMPARE(form.btn_sort->text(), QStringLiteral("Дата"));
    QCOMPARE(row_count(table), 67);
    QCOMPARE(form.page_subtitle->text(), QStringLiteral("Всего: 67"));
    QCOMPARE(column_texts(table, 0).mid(0, 4),
             QStringList({"01/000083", "01/000082", "01/000081", "01/000079"}));
    const int moved = column_texts(table, 0).indexOf(QStringLiteral("01/000031"));
    QCOMPARE(moved, row + 3);
    QCOMPARE(window->info_panel().get_selected_client_number(),
             std::optional<QString>(QStringLiteral("01/000031")));
    QCOMPARE(form.label_value_name->text(), QStringLiteral("Клиент 31 переименован"));
    QCOMPARE(viewport_y(table, moved), y);

    // The window's own save: listed once, by the save; the server's
    // announcement of it brings no second listing and no second read.
    form_driver::button(window.get(), "btn_edit")->click();
    QCOMPARE(window->form_mode(), FormMode::edit);
    form_driver::type_into(form_driver::line(window.get(), "input_name"),
                           QStringLiteral("Клиент 31 свой"));
    form_driver::button(window.get(), "btn_save")->click();
    QCOMPARE(window->form_mode(), FormMode::view);
    QVERIFY(column_texts(table, 2).contains(QStringLiteral("Клиент 31 свой")));
    const quint64 generation = register_cache::generation();
    QTest::qWait(3 * OutsideChanges::SETTLE_MS); // the announcement has come and gone
    QTRY_VERIFY(!window->outside_changes().check_waiting());
    QCOMPARE(window->outside_changes().refreshes(), 1);
    QCOMPARE(register_cache::generation(), generation);
    QCOMPARE(test_server::query(conninfo, "SELECT name FROM clients WHERE number = '01/000031'")
                 .toString(),
             QStringLiteral("Клиент 31 свой"));
}

QString TestServerWindow::start_unreachable(const QString& conninfo) {
    // The program is pointed at a PostgreSQL service whose file names a port
    // nobody listens on; libpq reads the file again at every connection, so
    // writing the server's own port there makes the server answer (over a
    // socket or TCP alike).
    service_file = QDir(test_env::temp_dir()).filePath(QStringLiteral("pg_service.conf"));
    qputenv("PGSERVICEFILE", QFile::encodeName(service_file));
    server_conninfo = conninfo;
    write_service(false);
    home_choice::store({true, QStringLiteral("service=kestro_window"), false});
    const std::optional<QString> problem = home_choice::open(home_choice::current());
    if (!problem)
        qFatal("the server answered");
    return *problem;
}

void TestServerWindow::write_service(bool answering) {
    QString lines = QStringLiteral("[kestro_window]\n");
    for (const QString& pair : server_conninfo.split(u' ', Qt::SkipEmptyParts)) {
        if (!answering && pair.startsWith(QLatin1String("port=")))
            lines += QStringLiteral("port=1\n");
        else
            lines += pair + u'\n';
    }
    test_env::write_file(service_file, lines.toUtf8());
}

void TestServerWindow::start_with_the_server_unreachable_then_retry() {
    SKIP_WITHOUT_SERVER();
    const QString conninfo = database_with(3);
    const QString problem = start_unreachable(conninfo);
    QVERIFY2(problem.contains(QStringLiteral("недоступен")), qPrintable(problem));
    show_window();

    const auto server_answers = [&] {
        write_service(true);
    };

    // Tried again while nobody answers: asked again; then the server answers.
    QList<SeenBox> seen;
    answer_next_box(seen, *window, RETRY,
                    [&] { answer_next_box(seen, *window, RETRY, server_answers); });
    qt_app::offer_reconnect(*window, problem);
    QTRY_COMPARE(seen.size(), 2);
    QTRY_COMPARE(store::current().home(), store::Home::server);
    QVERIFY(dynamic_cast<store::ServerStore*>(&store::current()));

    for (const SeenBox& shown : seen) {
        QCOMPARE(shown.title, QStringLiteral("Реестр недоступен"));
        QVERIFY2(shown.text.contains(QStringLiteral("недоступен")), qPrintable(shown.text));
        QVERIFY(shown.text.contains(QStringLiteral("реестр не показывается")));
        QCOMPARE(shown.buttons.size(), 3);
        for (const QString& button : {RETRY, USE_FOLDER, QUIT})
            QVERIFY2(shown.buttons.contains(button), qPrintable(button));
        // No register under the box, not even an empty one: the welcome page.
        QVERIFY(shown.window_on_home_page);
        QCOMPARE(shown.clients_listed, 0);
    }
    QCOMPARE(seen[0].text.left(problem.size()), problem);

    // Once connected, the window lists the server's register.
    QTRY_COMPARE(row_count(ui(window).table_clients), 3);
    QVERIFY(home_choice::current().server);
    QVERIFY(window->isVisible());
}

void TestServerWindow::start_with_the_server_unreachable_then_the_folder() {
    SKIP_WITHOUT_SERVER();
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "В папке"}])",
                   R"({"01": {"name": "Первый"}})");
    const QString problem = start_unreachable(test_server::fresh_database());
    show_window();
    QList<SeenBox> seen;
    answer_next_box(seen, *window, USE_FOLDER);
    qt_app::offer_reconnect(*window, problem);
    QTRY_COMPARE(store::current().home(), store::Home::folder);
    QCOMPARE(seen.size(), 1);
    QVERIFY(!home_choice::current().server); // the choice is this computer's from now on
    QTRY_COMPARE(row_count(ui(window).table_clients), 1);
    QCOMPARE(cell_text(ui(window).table_clients, 0, 0), QStringLiteral("01/000001"));
}

void TestServerWindow::start_with_the_server_unreachable_then_quit() {
    SKIP_WITHOUT_SERVER();
    const QString problem = start_unreachable(test_server::fresh_database());
    show_window();
    QList<SeenBox> seen;
    answer_next_box(seen, *window, QUIT);
    qt_app::offer_reconnect(*window, problem);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(seen.size(), 1);
    QVERIFY(home_choice::current().server); // the choice stays for the next start
    QCOMPARE(store::current().home(), store::Home::server);
    QVERIFY(!dynamic_cast<store::ServerStore*>(&store::current())); // nothing was reached
}

QTEST_MAIN(TestServerWindow)
#include "tst_server_window.moc"
