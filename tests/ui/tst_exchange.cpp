// The workbook commands of the settings page: the import preview with its
// red duplicate rows and counts, importing or cancelling, files that cannot
// be read, the copy kept before an import, and export with its messages.

#include "core/services/import_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/snapshots.h"
#include "tst_main_window_fixture.h"
#include "tst_workbook_fixture.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace window_fixture;

namespace {

// Kept as bytes because the tests compare the files with it exactly: even a rewrite with the same
// records but other spacing would fail.
const QByteArray CLIENTS = R"([
    {"number": "01/000001", "city_code": "01", "name": "Альфа"},
    {"number": "01/000002", "city_code": "01", "name": "Бета"}
])";
// Only branch 01 exists. The rows below also use the prefixes 02 and 03, so importing them has to
// create two branches.
const QByteArray CITIES = R"({"01": {"name": "Тбилиси"}})";

// Five rows, the second and fourth with numbers already stored.
const std::vector<QStringList> FIVE_ROWS{
    {"02/000001", "05.03.2024", "Гамма", "204567", "ул. Пекина, 1", "555 111 222", "Офис", "150"},
    {"01/000001", "05.03.2024", "Альфа снова"},
    {"03/000001", "06.03.2024", "Дельта", "", "ул. Агмашенебели, 5"},
    {"01/000002", "", "Бета снова"},
    {"01/000003", "07.03.2024", "Эпсилон", "", "", "", "", "1200"},
};

QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}

// The name is the same on each call, so a later workbook replaces an earlier one in the same
// folder.
QString workbook(const std::vector<QStringList>& rows) {
    QString path = QDir(test_env::temp_dir()).filePath("book.xlsx");
    workbook_fixture::write_workbook(path, rows);
    return path;
}

// Runs `act` on the preview once it is on screen; `start` opens it. The
// preview is closed afterwards in any case, so a failed check cannot leave
// the test waiting on it.
bool with_modal(const char* name, const std::function<void()>& start,
                const std::function<void(QDialog*)>& act) {
    // `start` is expected to block while the dialog is open, and the timer fires inside the
    // dialog's event loop. If no such dialog appears, `start` simply returns and the result is
    // false, which some tests rely on to show that no preview opened.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A modal window with another name is left alone and polling goes on.
        if (!dialog || dialog->objectName() != QLatin1String(name))
            return;
        // Stopped before `act` runs, because `act` may let events through and a further tick would
        // run it a second time.
        poll.stop();
        seen = true;
        // A dialog that `act` has already closed is no longer visible, so its result is not
        // overwritten by a rejection.
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        act(dialog);
    });
    // The timer must be running before `start` is called, since nothing after that call runs until
    // the dialog has closed.
    poll.start();
    start();
    return seen;
}

bool with_preview(const std::function<void()>& start, const std::function<void(QDialog*)>& act) {
    return with_modal("import_preview", start, act);
}

void press(QDialog* dialog, const char* button) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

// The widget is not asked for its kind; a toast is recognised by finding this background in its
// style sheet. That tells two kinds apart only while their backgrounds differ.
QString toast_kind_background(notification::ToastKind kind) {
    return QString::fromUtf8(notification::toast_style(kind).background);
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // The theme is written before a test makes its window. The sink swallows import errors, so the
    // unreadable workbooks are judged by the toast alone.
    void init() {
        reset_state();
        write_theme(QStringLiteral("dark"));
        excel_service::set_import_error_sink([](const QString&) {});
    }
    // The answers and the sink are set through free functions and would stay in force for the next
    // test, so they are all emptied here.
    void cleanup() {
        excel_service::set_import_error_sink({});
        dialogs::answer_open_path({});
        dialogs::answer_save_path({});
    }

    void preview_marks_duplicates_and_import_counts();
    void cancel_leaves_files_as_they_were();
    void import_marks_duplicates_again_when_it_runs();
    void import_under_the_settings_panel_counts_the_list();
    void unreadable_workbook_gives_error_data();
    void unreadable_workbook_gives_error();
    void cancelled_file_dialog_does_nothing();
    void export_writes_the_register();
    void exported_register_imports_as_all_taken();
    void export_of_empty_register_writes_nothing();
    void failed_export_keeps_previous_file();
    void export_dialog_full_workbook_of_listed_clients();
    void preview_takes_stored_numbers_as_updates_when_chosen();

private:
    // Returns null when the window could not be shown, so each caller checks the result before
    // using it.
    std::unique_ptr<MainWindow> settings_window() {
        auto window = shown_window();
        if (window)
            ui(window).btn_settings->click();
        return window;
    }
    // A failed check here returns only from this helper. The test is marked as failed, but the
    // caller carries on with its next line.
    void expect_toast(const MainWindow& window, const QString& text, notification::ToastKind kind) {
        QVERIFY(ui(window).notification_widget->isVisible());
        QCOMPARE(ui(window).label_notification->text(), text);
        QVERIFY(ui(window).notification_widget->styleSheet().contains(toast_kind_background(kind)));
    }
};

void TestExchange::preview_marks_duplicates_and_import_counts() {
    write_register(CLIENTS, CITIES);
    const QString book = workbook(FIVE_ROWS);
    // Any other title gets an empty path, which counts as cancelling. The preview would then not
    // open and the check of `seen` would fail.
    dialogs::answer_open_path([book](const QString& title) {
        return title == QStringLiteral("Выберите файл") ? book : QString();
    });
    auto window = settings_window();
    QVERIFY(window);

    const bool seen = with_preview(
        [&] { QTest::mouseClick(ui(window).btn_import, Qt::LeftButton); },
        [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Предпросмотр импорта"));
            QCOMPARE(dialog->size(), QSize(900, 500));
            auto* table = dialog->findChild<QTableView*>("preview_table");
            QCOMPARE(row_count(table), 5);
            // The eight columns under the window's names, then what becomes of the row.
            QCOMPARE(column_count(table), 9);
            // Columns 0 to 7 come from the workbook, with the amount last; column 8 is added by
            // the preview.
            QCOMPARE(header_text(table, 7), QStringLiteral("Сумма"));
            QCOMPARE(header_text(table, 8), QStringLiteral("Итог"));
            QCOMPARE(cell_text(table, 0, 2), QStringLiteral("Гамма"));
            QCOMPARE(cell_text(table, 0, 8), QStringLiteral("Новый"));
            QVERIFY(cell_text(table, 1, 8).contains(QStringLiteral("номер уже есть в реестре")));
            // Enabled and nothing more: a cell can be neither selected nor edited.
            QCOMPARE(table->model()->flags(cell(table, 0, 0)), Qt::ItemIsEnabled);
            // Rows are counted from zero, so these are the second and the fourth. The loop checks
            // both ways: every cell of these rows has a background and no cell of the others has
            // one.
            const QList<int> red{1, 3};
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 9; ++column)
                    QCOMPARE(cell_background(table, row, column).style() != Qt::NoBrush,
                             red.contains(row));
            // Five rows less the two stored numbers, 01/000001 and 01/000002, leaves three new
            // ones.
            QCOMPARE(dialog->findChild<QLabel*>("preview_counts")->text(),
                     QStringLiteral("Всего: 5 | Новые: 3 | Не будут импортированы: 2"));
            // FIVE_ROWS has no heading row, so the columns can only be matched by their position.
            QVERIFY(dialog->findChild<QLabel*>("preview_mapping")
                        ->text()
                        .contains(QStringLiteral("по порядку")));
            // The codes come from the numbers 02/000001 and 03/000001. The workbook gives no names
            // for them, so the names are built from the codes.
            QCOMPARE(dialog->findChild<QLabel*>("preview_branches")->text(),
                     QStringLiteral("Будут созданы филиалы: 02 «Филиал 02», 03 «Филиал 03»"));
            press(dialog, "btn_preview_import");
        });
    // Checks inside the lambda never run if the preview does not open, so its appearance is
    // checked separately.
    QVERIFY(seen);

    expect_toast(*window, QStringLiteral("Импорт: добавлено 3, пропущено 2, новых филиалов 2"),
                 notification::ToastKind::info);
    // Two stored clients and three added make five, and one stored branch and two created make
    // three. The window has also moved to the clients page.
    QCOMPARE(row_count(ui(window).table_clients), 5);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
    QCOMPARE(register_cache::cities().size(), size_t(3));

    // What was there before the import is kept beside the files.
    const QStringList stamps = snapshots::stamps();
    // One import leaves one stamp, and under it both files exactly as they were before the import.
    QCOMPARE(stamps.size(), 1);
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CLIENTS_FILE, stamps[0])), CLIENTS);
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CITIES_FILE, stamps[0])), CITIES);
}

void TestExchange::import_marks_duplicates_again_when_it_runs() {
    write_register(CLIENTS, CITIES);
    const QString book = workbook(FIVE_ROWS);
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = settings_window();
    QVERIFY(window);
    QVERIFY(with_preview([&] { window->exchange().import_data(); },
                         [&](QDialog* dialog) {
                             // These counts belong to the register as it was when the preview
                             // opened. The write below does not go through the program, so the
                             // preview still offers 01/000003 as new.
                             QCOMPARE(dialog->findChild<QLabel*>("preview_counts")->text(),
                                      QStringLiteral("Всего: 5 | Новые: 3 | Не будут "
                                                     "импортированы: 2"));
                             // While the preview shows, another operator stores
                             // one of the file's new numbers.
                             test_env::write_file(clients_path(), R"([
    {"number": "01/000001", "city_code": "01", "name": "Альфа"},
    {"number": "01/000002", "city_code": "01", "name": "Бета"},
    {"number": "01/000003", "city_code": "01", "name": "Чужой"}
])");
                             press(dialog, "btn_preview_import");
                         }));
    // The rows are matched against the file once more: 01/000003 is now taken, so three new rows
    // become two and two skipped become three. The number in brackets tells the operator why the
    // result differs from the preview.
    expect_toast(*window,
                 QStringLiteral("Импорт: добавлено 2, пропущено 3, новых филиалов 2 (занято после "
                                "предпросмотра: 1)"),
                 notification::ToastKind::info);
    // Three clients now in the file plus two added. The other operator's record is among them, so
    // the import has not written an older list over it.
    QCOMPARE(row_count(ui(window).table_clients), 5);
}

void TestExchange::import_under_the_settings_panel_counts_the_list() {
    write_register(CLIENTS, CITIES);
    const QString book = workbook(FIVE_ROWS);
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = shown_window();
    QVERIFY(window);
    // The clients page is opened before the panel, so that it is the page underneath when the
    // import runs.
    ui(window).btn_clients->click();
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 2"));
    // The settings panel opens over the clients page, whose table and
    // header stay in sight beside it.
    ui(window).btn_settings->click();
    QVERIFY(ui(window).settings_panel->isVisible());
    QVERIFY(with_preview([&] { window->exchange().import_data(); },
                         [&](QDialog* dialog) { press(dialog, "btn_preview_import"); }));
    QCOMPARE(row_count(ui(window).table_clients), 5);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Клиенты"));
    // The header has to follow the table: 2 before the import, 5 after it.
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 5"));

    // Over another page the import leaves that page's header alone.
    window->settings_panel().close_settings();
    ui(window).btn_branch->click();
    // Remembered before the panel opens, to be compared after the import.
    const QString branches = ui(window).page_subtitle->text();
    ui(window).btn_settings->click();
    // The same workbook again: its five numbers are all stored by now, so this run has no client
    // to add. What matters is that the title and subtitle still belong to the branches page.
    QVERIFY(with_preview([&] { window->exchange().import_data(); },
                         [&](QDialog* dialog) { press(dialog, "btn_preview_import"); }));
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Филиалы"));
    QCOMPARE(ui(window).page_subtitle->text(), branches);
}

void TestExchange::cancel_leaves_files_as_they_were() {
    write_register(CLIENTS, CITIES);
    const QString book = workbook(FIVE_ROWS);
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = settings_window();
    QVERIFY(window);
    QVERIFY(with_preview([&] { window->exchange().import_data(); },
                         [](QDialog* dialog) { press(dialog, "btn_preview_cancel"); }));
    // Both files are compared byte by byte. No copy is kept and no toast shown either, so a
    // cancelled preview leaves no trace.
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
    QVERIFY(snapshots::stamps().isEmpty());
    QVERIFY(!ui(window).notification_widget->isVisible());
}

// Qt Test calls this once, before init() runs for the individual rows. The rows therefore carry
// the bytes themselves, and the test writes its own file from them.
void TestExchange::unreadable_workbook_gives_error_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a workbook") << QByteArray("number;date;name\n01/000009;;Зета\n");
    QTest::newRow("empty file") << QByteArray();
    // An .xlsx file is a zip archive with its directory at the end. The first half still starts
    // like a real workbook, but the directory is lost.
    QByteArray cut = test_env::read_file(workbook(FIVE_ROWS));
    cut.truncate(cut.size() / 2);
    QTest::newRow("cut short") << cut;
}

void TestExchange::unreadable_workbook_gives_error() {
    QFETCH(QByteArray, bytes);
    write_register(CLIENTS, CITIES);
    const QString book = QDir(test_env::temp_dir()).filePath("broken.xlsx");
    test_env::write_file(book, bytes);
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = settings_window();
    QVERIFY(window);

    // The preview must not open. The lambda runs only if it does, and closes it so that the test
    // fails instead of waiting.
    QVERIFY(!with_preview([&] { window->exchange().import_data(); },
                          [](QDialog* dialog) { dialog->reject(); }));
    QVERIFY(ui(window).notification_widget->isVisible());
    // The message may differ between the three kinds of file, so only its kind is checked, and
    // that it is not empty.
    QVERIFY(ui(window).notification_widget->styleSheet().contains(
        toast_kind_background(notification::ToastKind::error)));
    QVERIFY(!ui(window).label_notification->text().isEmpty());
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
}

void TestExchange::cancelled_file_dialog_does_nothing() {
    write_register(CLIENTS, CITIES);
    // An empty path stands for a cancelled dialog, for opening and saving alike.
    dialogs::answer_open_path([](const QString&) { return QString(); });
    dialogs::answer_save_path([](const QString&) { return QString(); });
    auto window = settings_window();
    QVERIFY(window);
    QVERIFY(!with_preview([&] { window->exchange().import_data(); },
                          [](QDialog* dialog) { dialog->reject(); }));
    // export_as() takes the choice as its argument and goes straight to the save dialog, without
    // the export_choice window that the button opens.
    window->exchange().export_as({});
    QVERIFY(!ui(window).notification_widget->isVisible());
}

void TestExchange::export_writes_the_register() {
    write_register(CLIENTS, CITIES);
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    // The file is written only if the dialog has the expected title; otherwise the empty path
    // cancels the export.
    dialogs::answer_save_path([target](const QString& title) {
        return title == QStringLiteral("Сохранить файл") ? target : QString();
    });
    auto window = settings_window();
    QVERIFY(window);
    // The button asks what to export: the eight-column table of the whole
    // register is the choice already made.
    QVERIFY(with_modal(
        "export_choice", [&] { QTest::mouseClick(ui(window).btn_export, Qt::LeftButton); },
        [](QDialog* dialog) {
            // Nothing is changed in the window before OK is pressed, so the export below runs on
            // the choices it opens with.
            QVERIFY(dialog->findChild<QRadioButton*>("export_kind_table")->isChecked());
            QCOMPARE(dialog->findChild<QRadioButton*>("export_scope_all")->text(),
                     QStringLiteral("Весь реестр (клиентов: 2)"));
            press(dialog, "btn_export_ok");
        }));
    expect_toast(*window, QStringLiteral("Файл успешно экспортирован: весь реестр, клиентов: 2"),
                 notification::ToastKind::success);
    QCOMPARE(excel_service::read_excel_data(target).size(), size_t(2));
}

void TestExchange::exported_register_imports_as_all_taken() {
    write_register(CLIENTS, CITIES);
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    dialogs::answer_save_path([target](const QString&) { return QString(target); });
    dialogs::answer_open_path([target](const QString&) { return QString(target); });
    auto window = settings_window();
    QVERIFY(window);
    window->exchange().export_as({});
    // Taken after the export and before the import, so the comparison at the end covers the import
    // alone.
    const QByteArray clients = test_env::read_file(clients_path());

    const bool seen = with_preview(
        [&] { window->exchange().import_data(); },
        [](QDialog* dialog) {
            auto* table = dialog->findChild<QTableView*>("preview_table");
            QCOMPARE(row_count(table), 2);
            for (int row = 0; row < 2; ++row)
                QVERIFY(cell_background(table, row, 0).style() != Qt::NoBrush);
            // Both numbers were exported from this very register, so none is new. The import
            // button must still work with nothing to add, as the toast below depends on it.
            QCOMPARE(dialog->findChild<QLabel*>("preview_counts")->text(),
                     QStringLiteral("Всего: 2 | Новые: 0 | Не будут импортированы: 2"));
            press(dialog, "btn_preview_import");
        });
    QVERIFY(seen);
    // With no branches to create, the message leaves that part out.
    expect_toast(*window, QStringLiteral("Импорт: добавлено 0, пропущено 2"),
                 notification::ToastKind::info);
    // An import that adds nothing does not rewrite the file and keeps no copy.
    QCOMPARE(test_env::read_file(clients_path()), clients);
    QVERIFY(snapshots::stamps().isEmpty());
}

void TestExchange::export_of_empty_register_writes_nothing() {
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    // Shows that the save dialog is opened even though the register is empty; the warning comes
    // only after a path has been chosen.
    bool asked = false;
    dialogs::answer_save_path([&](const QString&) {
        asked = true;
        return QString(target);
    });
    auto window = settings_window();
    QVERIFY(window);
    window->exchange().export_as({});
    QVERIFY(asked);
    expect_toast(*window, QStringLiteral("Нет данных для экспорта"),
                 notification::ToastKind::warning);
    QVERIFY(!QFile::exists(target));
}

void TestExchange::failed_export_keeps_previous_file() {
    // A name longer than a cell may hold stops the export part-way.
    write_register(QByteArray(R"([{"number": "01/000001", "name": ")") + QByteArray(40000, 'x') +
                       "\"}]",
                   CITIES);
    // An Excel cell holds at most 32,767 characters and the name above has 40,000, so the record
    // can be stored in the register but not in a workbook.
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    // The target already exists, so the test can tell whether a failed export has damaged or
    // replaced it.
    test_env::write_file(target, "previous file");
    dialogs::answer_save_path([target](const QString&) { return QString(target); });
    auto window = settings_window();
    QVERIFY(window);
    window->exchange().export_as({});
    QVERIFY(ui(window).notification_widget->styleSheet().contains(
        toast_kind_background(notification::ToastKind::error)));
    QVERIFY(!ui(window).label_notification->text().isEmpty());
    // The old content has to survive in full, so a partly written workbook must never take its
    // place.
    QCOMPARE(test_env::read_file(target), QByteArray("previous file"));

    // A folder that does not exist: an error, and no file anywhere.
    const QString missing = QDir(test_env::temp_dir()).filePath("gone/export.xlsx");
    dialogs::answer_save_path([missing](const QString&) { return QString(missing); });
    window->exchange().export_as({});
    QVERIFY(ui(window).notification_widget->styleSheet().contains(
        toast_kind_background(notification::ToastKind::error)));
    QVERIFY(!QFile::exists(missing));
}

void TestExchange::export_dialog_full_workbook_of_listed_clients() {
    write_register(CLIENTS, CITIES);
    const QString target = QDir(test_env::temp_dir()).filePath("full.xlsx");
    dialogs::answer_save_path([target](const QString&) { return QString(target); });
    auto window = shown_window();
    QVERIFY(window);
    ui(window).btn_clients->click();
    // The clients page lists what the search finds.
    ui(window).search_input->setText(QStringLiteral("Бета"));
    // The search may reach the table a little later than the text is set, so this waits for the
    // one matching row before the export is opened.
    QTRY_COMPARE(row_count(ui(window).table_clients), 1);
    QVERIFY(with_modal(
        "export_choice", [&] { window->exchange().export_data(); },
        [](QDialog* dialog) {
            // The label gives both counts and the search text, so the operator can see why only
            // one client of two would be exported.
            QCOMPARE(dialog->findChild<QRadioButton*>("export_scope_listed")->text(),
                     QStringLiteral("Показанные в списке клиентов (1 из 2: поиск "
                                    "«Бета»)"));
            // What to export and which clients are separate choices: ticking the second must not
            // clear the first. The toast below names both.
            dialog->findChild<QRadioButton*>("export_kind_full")->setChecked(true);
            dialog->findChild<QRadioButton*>("export_scope_listed")->setChecked(true);
            press(dialog, "btn_export_ok");
        }));
    expect_toast(*window,
                 QStringLiteral("Полная выгрузка сохранена: показанные в списке, клиентов: 1"),
                 notification::ToastKind::success);
    const import_service::SheetData sheet = excel_service::read_sheet(target);
    // The full workbook is read by its headings, unlike FIVE_ROWS, which is read by position. It
    // holds the one listed client and one branch.
    QVERIFY(sheet.layout.by_header);
    QCOMPARE(sheet.rows.size(), size_t(1));
    QCOMPARE(sheet.branches.size(), size_t(1));
}

void TestExchange::preview_takes_stored_numbers_as_updates_when_chosen() {
    write_register(CLIENTS, CITIES);
    const QString book = workbook(FIVE_ROWS);
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    auto window = settings_window();
    QVERIFY(window);
    QVERIFY(with_preview(
        [&] { window->exchange().import_data(); },
        [](QDialog* dialog) {
            // Ticking the box works out the rows again while the preview is open. The two stored
            // numbers move from "not imported" to "updates", and the total stays the same: 3 + 2 +
            // 0 + 0 = 5.
            dialog->findChild<QCheckBox*>("preview_update_existing")->setChecked(true);
            QCOMPARE(dialog->findChild<QLabel*>("preview_counts")->text(),
                     QStringLiteral("Всего: 5 | Новые: 3 | Обновления: 2 | Без "
                                    "изменений: 0 | Не будут импортированы: 0"));
            auto* table = dialog->findChild<QTableView*>("preview_table");
            // For an update the outcome column shows the old value and the new one, field by
            // field.
            QVERIFY2(
                cell_text(table, 1, 8).contains(QStringLiteral("Название: Альфа → Альфа снова")),
                qPrintable(cell_text(table, 1, 8)));
            QVERIFY(cell_background(table, 1, 0).color() != QColor(Qt::red));
            press(dialog, "btn_preview_import");
        }));
    // The result repeats the counts of the preview: nothing is skipped, and branches 02 and 03 are
    // created as in a plain import.
    expect_toast(*window,
                 QStringLiteral("Импорт: добавлено 3, обновлено 2, без изменений 0, пропущено 0, "
                                "новых филиалов 2"),
                 notification::ToastKind::info);
    // find() gives an optional index into the cache, so it is checked before it is used to fetch
    // the record.
    const std::optional<int> updated = register_cache::find(QStringLiteral("01/000001"));
    QVERIFY(updated);
    // Read from the cache, so the new name has to be in force in the running program after the
    // import.
    QCOMPARE(
        json_text::member_text(register_cache::record(*updated), "name"),
        QStringLiteral("Альфа снова"));
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
