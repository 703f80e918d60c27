// The settings panel's backup page, driven through its object names: a
// backup into the folder asked for (and remembered), a restore that asks
// first and lists the register again, a damaged backup refused with nothing
// changed, and the daily copy's switch stored in the settings.

#include "core/config/settings.h"
#include "core/services/backup_service.h"
#include "core/storage/register_cache.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/windows/settings/backup_settings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

using namespace window_fixture;

namespace {

// Makes and restores backups with real files in a temporary folder, and checks both the window and
// what is on disk. init() writes two clients, one city and one document, and answers the folder
// dialog with `target`; backup_page() then opens the page and backup_through() makes a zip there.
// Two of the restore tests change the register behind the window after the backup, so that a
// restore, or its absence, can be told from the file. Dialog callbacks must be installed before
// the button is clicked, because the answer is taken during the click.
const QByteArray CLIENTS = storage::serialize(Json::parse(
    R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"},
        {"number": "01/000002", "city_code": "01", "name": "Бета"}])"));
const QByteArray CITIES = storage::serialize(Json::parse(R"({"01": {"name": "Тбилиси"}})"));
// Put in place of CLIENTS after a backup. It differs in both the number of records and their
// numbers, so old and new data cannot be confused.
const QByteArray ONE_CLIENT = storage::serialize(
    Json::parse(R"([{"number": "01/000003", "city_code": "01", "name": "Гамма"}])"));

template <typename T> T* named(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

// Asks the service for the folder at each call, so it gives the test path just after init() has
// set that folder. The subfolder is the number 01/000001 with the slash turned into an underscore.
QString docs_file() {
    return QDir(backup_service::documents_folder()).filePath("01_000001/договор.txt");
}

// The contract numbers clients.json holds, in order.
QStringList numbers_in_file() {
    QStringList numbers;
    for (const Json& record :
         Json::parse(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)).toStdString()))
        numbers << QString::fromStdString(record.value("number", ""));
    return numbers;
}

} // namespace

class TestBackupPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() {
        // Both resets come before the writes below, so they cannot clear this test's own data.
        reset_state();
        register_cache::reset();
        write_theme(QStringLiteral("dark"));
        write_register(CLIENTS, CITIES);
        // Must come before docs_file() is used, as that path is built from this folder.
        backup_service::set_documents_folder(QDir(test_env::temp_dir()).filePath("Kestro_Docs"));
        test_env::write_file(docs_file(), "договор");
        target = test_env::temp_dir();
        // Reads `target` when the dialog is asked for, not when the callback is installed.
        dialogs::answer_folder([this](const QString&) { return target; });
    }
    // init() sets the folder again before each test, so clearing it once after the last one is
    // enough.
    void cleanupTestCase() { backup_service::set_documents_folder({}); }
    // Runs after a failed test too, so no callback is left holding a reference to a finished
    // test's locals.
    void cleanup() {
        dialogs::answer_folder({});
        dialogs::answer_open_path({});
        dialogs::answer_yes_no({});
    }

    void menu_entry_opens_the_page();
    void backup_button_writes_a_zip_and_remembers_the_folder();
    void restore_button_asks_then_restores_and_relists();
    void declined_restore_changes_nothing();
    void damaged_backup_is_refused_before_asking();
    void daily_switch_is_stored();

private:
    // A window with the backup page open.
    std::unique_ptr<MainWindow> backup_page() {
        // QVERIFY returns without a value and cannot be used in a function that returns a window,
        // so a failure is passed on as null for the caller to check.
        auto window = shown_window();
        if (!window)
            return nullptr;
        ui(window).btn_settings->click();
        named<QPushButton>(*window, "btn_backup")->click();
        return window;
    }
    QString toast(const MainWindow& window) const { return ui(window).label_notification->text(); }
    // Makes a backup through the page and returns its path.
    QString backup_through(MainWindow& window) {
        named<QPushButton>(window, "btn_backup_create")->click();
        // Exactly one backup must be in the folder afterwards. With none or several there is no
        // telling which file is meant, and the empty string returned makes the caller's check
        // fail.
        const QStringList made = QDir(target).entryList({"kestro-backup-*.zip"}, QDir::Files);
        return made.size() == 1 ? QDir(target).filePath(made[0]) : QString();
    }

    // The folder init()'s dialog answer gives, and the one backup_through() searches for the zip.
    QString target;
};

void TestBackupPage::menu_entry_opens_the_page() {
    auto window = backup_page();
    QVERIFY(window);
    const FormObjects form = ui(window);
    QCOMPARE(form.stackedWidget_3->currentWidget()->objectName(),
             QStringLiteral("backup_settings"));
    QCOMPARE(form.label_settings->text(), QStringLiteral("Резервные копии"));
    for (const char* name : {"btn_backup_create", "btn_backup_restore"})
        QVERIFY2(named<QPushButton>(*window, name)->isEnabled(), name);
    // Nothing in this test has touched the switch, so this is its default.
    QVERIFY(named<QCheckBox>(*window, "cb_daily_backup")->isChecked());
    QVERIFY(!named<QLabel>(*window, "backup_server_note")->isVisible());
    // The back button returns to the menu.
    form.btn_settings_back->click();
    QCOMPARE(form.stackedWidget_3->currentWidget(), form.page_menu_2);
}

void TestBackupPage::backup_button_writes_a_zip_and_remembers_the_folder() {
    QString asked_title;
    // Replaces the answer from init() to catch the dialog's title; the folder given stays the
    // same.
    dialogs::answer_folder([&](const QString& title) {
        asked_title = title;
        return target;
    });
    auto window = backup_page();
    QVERIFY(window);
    const QString zip = backup_through(*window);
    QVERIFY(!zip.isEmpty());
    QCOMPARE(asked_title, QStringLiteral("Папка для резервной копии"));
    // An empty result means the service found nothing against the zip.
    QVERIFY(backup_service::check_backup(zip).isEmpty());
    QCOMPARE(toast(*window),
             QStringLiteral("Резервная копия создана: ") + QFileInfo(zip).fileName());
    // Read through a separate QSettings object, so it is the stored value that is compared and not
    // one the page holds.
    QCOMPARE(QSettings("Kestro", "MainWindow").value(BackupSettings::FOLDER_KEY).toString(),
             target);
    QVERIFY(named<QLabel>(*window, "backup_folder_note")
                ->text()
                .contains(QDir::toNativeSeparators(target)));

    // A cancelled folder dialog writes nothing.
    dialogs::answer_folder([](const QString&) { return QString(); });
    named<QPushButton>(*window, "btn_backup_create")->click();
    // QDir::Files leaves out the documents folder, which also lies under `target`, so the one
    // entry is the first zip.
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), 1);
}

void TestBackupPage::restore_button_asks_then_restores_and_relists() {
    auto window = backup_page();
    QVERIFY(window);
    const QString zip = backup_through(*window);
    QVERIFY(!zip.isEmpty());

    // Changed after the backup, outside the program.
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), ONE_CLIENT);
    test_env::write_file(docs_file(), "изменён");
    // Brings the window to the one-client register first. Otherwise the table would still show two
    // rows from the start and the count after the restore would prove nothing.
    window->refresh_data();
    QCOMPARE(ui(window).table_clients->model()->rowCount(), 1);

    dialogs::answer_open_path([zip](const QString&) { return QString(zip); });
    QString question;
    dialogs::answer_yes_no([&](const QString&, const QString& text) {
        question = text;
        return true;
    });
    named<QPushButton>(*window, "btn_backup_restore")->click();
    QVERIFY(question.contains(QFileInfo(zip).fileName()));
    // The backed-up records (the window may have brought them up to date
    // and written them back since).
    QCOMPARE(numbers_in_file(), (QStringList{"01/000001", "01/000002"}));
    // The documents come back along with the register.
    QCOMPARE(test_env::read_file(docs_file()), QByteArray("договор"));
    // refresh_data() is not called after the restore: going from one row to two is the page's own
    // work.
    QCOMPARE(ui(window).table_clients->model()->rowCount(), 2);
    QCOMPARE(toast(*window),
             QStringLiteral("Данные восстановлены из копии «%1»").arg(QFileInfo(zip).fileName()));
}

void TestBackupPage::declined_restore_changes_nothing() {
    auto window = backup_page();
    QVERIFY(window);
    const QString zip = backup_through(*window);
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), ONE_CLIENT);
    dialogs::answer_open_path([zip](const QString&) { return QString(zip); });
    dialogs::answer_yes_no([](const QString&, const QString&) { return false; });
    named<QPushButton>(*window, "btn_backup_restore")->click();
    // The file must still hold the record written after the backup, not the two records inside the
    // zip.
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), ONE_CLIENT);
}

void TestBackupPage::damaged_backup_is_refused_before_asking() {
    auto window = backup_page();
    QVERIFY(window);
    const QString zip = QDir(target).filePath("broken.zip");
    // Plain text under a .zip name, so the file is found but cannot be read as an archive.
    test_env::write_file(zip, "не архив");
    dialogs::answer_open_path([zip](const QString&) { return QString(zip); });
    bool asked = false;
    dialogs::answer_yes_no([&](const QString&, const QString&) {
        // The answer is yes on purpose: if the question did come up, the restore would go ahead
        // and the checks on the files would see it too.
        asked = true;
        return true;
    });
    named<QPushButton>(*window, "btn_backup_restore")->click();
    QVERIFY(!asked);
    // Just the start of the toast is fixed here; on failure the whole text is printed.
    QVERIFY2(toast(*window).startsWith(
                 QStringLiteral("Копия «broken.zip» не подходит для восстановления")),
             qPrintable(toast(*window)));
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), CLIENTS);
    QCOMPARE(test_env::read_file(docs_file()), QByteArray("договор"));
}

void TestBackupPage::daily_switch_is_stored() {
    auto window = backup_page();
    QVERIFY(window);
    auto* box = named<QCheckBox>(*window, "cb_daily_backup");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());
    QVERIFY(!settings::get_daily_backup());
    // The service is asked directly, which shows that the daily copy obeys the stored switch and
    // not just the check box.
    QCOMPARE(backup_service::daily_copy().outcome, backup_service::DailyOutcome::switched_off);

    // A new window shows the stored choice.
    window.reset();
    // The old window is destroyed before this one is built, so its state can come from the
    // settings alone. The old `box` pointer went with it and has to be looked up again.
    window = backup_page();
    QVERIFY(window);
    box = named<QCheckBox>(*window, "cb_daily_backup");
    QVERIFY(!box->isChecked());
    // Without a position QTest clicks the centre of the widget, which on a wide check box can miss
    // the indicator and its text. This point, 8 pixels from the left at half height, is on the
    // indicator's side.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(settings::get_daily_backup());
}

// The .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestBackupPage)
#include "tst_backup_page.moc"
