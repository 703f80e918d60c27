// The settings panel's storage page: the menu entry opens it; the fields make
// the connection string; the connection test answers in Russian; applying
// puts the window on the server's register and lists it; an administrator's
// KESTRO_DATABASE fixes the choice; the folder's register goes to an empty
// database and the server's comes back as the three files. The cases of the
// store itself are the core's tests.

#include "core/storage/home_choice.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "support/test_server.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/settings/storage_settings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

using namespace window_fixture;

namespace {

// Drives the storage page through its own widgets, mostly without a main window, and checks the
// answer label, the installed store and the saved choice after each step. The environment
// variable, the saved choice and the store outlive a single test, so they are reset around every
// case. Cases that need a database are guarded by SKIP_WITHOUT_SERVER and take a connection string
// from test_server, which this helper splits into the page's fields. The longest case runs in a
// fixed order: copy the folder's register, apply the server, copy back, fail on a dead address,
// return to the folder.
void fill(StorageSettings& page, const QString& conninfo) {
    const home_choice::ServerFields fields = home_choice::fields_of(conninfo);
    page.server_choice()->setChecked(true);
    page.host_field()->setText(fields.host);
    page.port_field()->setText(fields.port);
    page.database_field()->setText(fields.dbname);
    page.user_field()->setText(fields.user);
}

} // namespace

class TestStorageSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // The variable is cleared as well as the saved choice, because while it is set it overrides
    // that choice and disables the folder button.
    void init() {
        reset_state();
        qunsetenv(home_choice::DATABASE_VARIABLE);
        home_choice::store({});
        store::install(nullptr);
    }
    // Runs after a failed test too, so a variable, a server store or a style sheet left by one
    // case cannot reach the next.
    void cleanup() {
        qunsetenv(home_choice::DATABASE_VARIABLE);
        store::install(nullptr);
        qApp->setStyleSheet(QString());
    }

    void the_menu_entry_opens_the_page() {
        auto window = make_window();
        theme::apply_theme(*qApp);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ui(window).btn_settings->click();
        auto* entry = window->findChild<QPushButton*>(QStringLiteral("btn_storage"));
        QVERIFY(entry);
        // A widget is visible only when all its ancestors are, so this also fails if the click on
        // the settings button left the menu hidden.
        QVERIFY(entry->isVisible());
        entry->click();
        // Looked up only after the click, so the test holds whether the page exists from the start
        // or is made on demand.
        auto* page = window->findChild<StorageSettings*>();
        QVERIFY(page);
        QCOMPARE(ui(window).stackedWidget_3->currentWidget(), page);
        QCOMPARE(ui(window).label_settings->text(), QStringLiteral("Хранилище"));
        QVERIFY(page->folder_choice()->isChecked()); // the default
        QTest::mouseClick(ui(window).btn_settings_back, Qt::LeftButton);
        QCOMPARE(ui(window).stackedWidget_3->currentWidget(), ui(window).page_menu_2);
    }

    // Plain values stay bare, while a space or an apostrophe forces quotes: o'neil becomes
    // 'o\'neil' with the apostrophe escaped. Parsing the string back must give the typed values
    // again.
    void fields_make_the_connection_string() {
        StorageSettings page;
        page.server_choice()->setChecked(true);
        page.host_field()->setText(QStringLiteral("db.example.ge"));
        page.port_field()->setText(QStringLiteral("5433"));
        page.database_field()->setText(QStringLiteral("реестр офиса"));
        page.user_field()->setText(QStringLiteral("o'neil"));
        // findData gives -1 for an unknown mode, which would clear the selection, so the sslmode
        // part checked below also proves that the entry exists.
        page.tls_field()->setCurrentIndex(
            page.tls_field()->findData(QStringLiteral("verify-full")));
        const QString conninfo = page.connection();
        QCOMPARE(conninfo, QStringLiteral("host=db.example.ge port=5433 dbname='реестр офиса' "
                                          "user='o\\'neil' sslmode=verify-full"));
        const home_choice::ServerFields back = home_choice::fields_of(conninfo);
        QCOMPARE(back.dbname, QStringLiteral("реестр офиса"));
        QCOMPARE(back.user, QStringLiteral("o'neil"));
        // The string must carry no password, not even an empty one.
        QVERIFY(!conninfo.contains(QStringLiteral("password")));
    }

    void an_administrators_server_fixes_the_choice() {
        // Set before the page is built, since nothing afterwards tells the page to read the choice
        // again.
        qputenv(home_choice::DATABASE_VARIABLE, "host=central.example.ge dbname=kestro");
        StorageSettings page;
        QVERIFY(page.server_choice()->isChecked());
        QCOMPARE(page.host_field()->text(), QStringLiteral("central.example.ge"));
        QVERIFY(!page.folder_choice()->isEnabled());
        QVERIFY(!page.apply_button()->isEnabled());
    }

    void the_connection_test_answers() {
        SKIP_WITHOUT_SERVER();
        StorageSettings page;
        fill(page, test_server::fresh_database());
        page.test_button()->click();
        QVERIFY2(page.answer_label()->text().startsWith(QStringLiteral("Подключение установлено")),
                 qPrintable(page.answer_label()->text()));
        // Port 1 on the local machine normally has no listener, so the attempt is refused quickly
        // instead of running into a timeout.
        page.port_field()->setText(QStringLiteral("1"));
        page.host_field()->setText(QStringLiteral("127.0.0.1"));
        page.test_button()->click();
        QVERIFY2(page.answer_label()->text().contains(QStringLiteral("недоступен")),
                 qPrintable(page.answer_label()->text()));
    }

    void applying_puts_the_window_on_the_server() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        // One client and one branch, so a register of size 1 later shows that the copied data is
        // what the window reads.
        write_register(R"([{"number": "01/000001", "city_code": "01", "name": "В папке"}])",
                       R"({"01": {"name": "Первый"}})");
        StorageSettings page;
        fill(page, conninfo);
        // The folder's register into the empty database, then the window on it.
        page.copy_folder_to_server();
        QVERIFY2(page.answer_label()->text().contains(QStringLiteral("скопирован")),
                 qPrintable(page.answer_label()->text()));
        // Attached after the copy, so the count of one belongs to apply() alone.
        QSignalSpy changed(&page, &StorageSettings::home_changed);
        QVERIFY(page.apply());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store::current().home(), store::Home::server);
        QVERIFY(home_choice::current().server);
        QCOMPARE(register_cache::size(), 1);

        // A second copy is refused: the database holds a register now.
        page.copy_folder_to_server();
        QVERIFY(page.answer_label()->text().contains(QStringLiteral("уже есть реестр")));

        // A separate directory, so the files found there can only come from the server and not
        // from the register written at the start.
        const QString back = QDir(test_env::temp_dir()).filePath(QStringLiteral("back"));
        QDir().mkpath(back);
        page.save_server_to_folder(back);
        QVERIFY(QFileInfo::exists(QDir(back).filePath(QStringLiteral("clients.json"))));
        QVERIFY(QFileInfo::exists(QDir(back).filePath(QStringLiteral("cities.json"))));

        // A server that does not answer: said, and the window stays where it was.
        page.port_field()->setText(QStringLiteral("1"));
        page.host_field()->setText(QStringLiteral("127.0.0.1"));
        // The failed attempt must leave the working store installed: the home is still the server
        // and the cache still holds its one client.
        QVERIFY(!page.apply());
        QVERIFY(page.answer_label()->text().contains(QStringLiteral("недоступен")));
        QCOMPARE(store::current().home(), store::Home::server);
        QCOMPARE(register_cache::size(), 1);

        // The fields still name the dead address here, so applying the folder must succeed without
        // reaching that server.
        page.folder_choice()->setChecked(true);
        QVERIFY(page.apply());
        QCOMPARE(store::current().home(), store::Home::folder);
        QVERIFY(!home_choice::current().server);
    }
};

// Supplies the QApplication that the widgets and qApp need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStorageSettings)
#include "tst_storage_settings.moc"
