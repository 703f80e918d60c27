// What an import leaves behind: the copies of the data files kept before it
// writes (the newest five), and an import that is stopped or fails part-way
// leaving both files as they were.

#include "core/errors.h"
#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/register_cache.h"
#include "core/storage/snapshots.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

using xlsx::CellValue;

namespace {

// Looked up on every call and not held in a constant, because init() switches to a fresh data
// directory before each test.
QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}

// As the program writes them.
const QByteArray CLIENTS = storage::serialize(
    Json::parse(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])"));
// Holds branch 01 alone, while workbook() uses codes from 10 up, so an import brings in branches
// this file does not have.
const QByteArray CITIES = storage::serialize(Json::parse(R"({"01": {"name": "Тбилиси"}})"));

// A workbook of `count` rows numbered 10/000001 and up, each under a branch
// of its own once `branch_each` is set.
QString workbook(int count, bool branch_each = false) {
    QString path = QDir(test_env::temp_dir()).filePath("rows.xlsx");
    xlsx::SheetWriter writer(path, "Clients");
    writer.write_header(
        {"number", "date", "name", "id_code", "address", "phone", "object_type", "amount"});
    for (int i = 1; i <= count; ++i) {
        // With branch_each, row i gets code 10 + i: row 1 is 11/000001 and row 60 is 70/000060.
        // Without it the code stays 10 and just the six-digit part counts up.
        const QString code = branch_each ? QString::number(10 + i) : QStringLiteral("10");
        // Cells follow the header's order. The empty braces leave id_code, phone and object_type
        // blank.
        writer.write_row(
            {CellValue::from_text(code + "/" + QString::number(i).rightJustified(6, '0')),
             CellValue::from_text("05.03.2024"),
             CellValue::from_text("Клиент с довольно длинным названием " + QString::number(i)),
             {},
             CellValue::from_text("ул. Руставели, " + QString::number(i)),
             {},
             {},
             CellValue::from_integer(100)});
    }
    writer.commit();
    return path;
}

// Writes the prepared bytes straight to disk, past the cache, so that later checks can compare the
// files with CLIENTS and CITIES byte for byte.
void store_register() {
    test_env::write_file(clients_path(), CLIENTS);
    test_env::write_file(cities_path(), CITIES);
}

} // namespace

// The tests run real imports on a small register and compare both data files, byte for byte, with
// what they held before. Snapshots are taken by the test through the before_write hook, and
// imports are stopped through the progress hook or by an exception.
class TestImportSnapshots : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each data row. The cache is reset after the directory
    // changes, so records held from the previous test are not carried into the new one. Import
    // errors go to a sink that drops them.
    void init() {
        data_dir = test_env::fresh_data_dir();
        register_cache::reset();
        excel_service::set_import_error_sink([](const QString&) {});
    }
    void cleanup() { excel_service::set_import_error_sink({}); }

    void snapshot_copies_both_files_exactly();
    void snapshot_of_missing_files_is_the_empty_register();
    void only_the_newest_five_stay();
    void import_keeps_a_snapshot_before_writing();
    void import_writing_nothing_keeps_no_snapshot();
    void stopped_import_writes_nothing_data();
    void stopped_import_writes_nothing();
    void failed_snapshot_stops_import();
    void failed_record_write_takes_new_branches_back();

private:
    QString data_dir;
};

void TestImportSnapshots::snapshot_copies_both_files_exactly() {
    // Bytes the store would not write itself survive the copy unchanged.
    const QByteArray odd_clients = "[ {\"number\":\"01/000001\"} ]\n\n";
    test_env::write_file(clients_path(), odd_clients);
    test_env::write_file(cities_path(), CITIES);

    // The moment is fixed, so the stamp is known in advance: 5 March 2024, 14:25:01 gives
    // 20240305-142501, which is also the ending of both copies' names.
    const QString stamp = snapshots::take(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)));
    QCOMPARE(stamp, QStringLiteral("20240305-142501"));
    QCOMPARE(test_env::read_file(clients_path() + ".before-import-20240305-142501"), odd_clients);
    QCOMPARE(test_env::read_file(cities_path() + ".before-import-20240305-142501"), CITIES);
    QCOMPARE(test_env::read_file(clients_path()), odd_clients);
}

void TestImportSnapshots::snapshot_of_missing_files_is_the_empty_register() {
    // Without a given moment the stamp cannot be predicted, so the returned one is used to find
    // the copies.
    const QString stamp = snapshots::take();
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CLIENTS_FILE, stamp)), "[]");
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CITIES_FILE, stamp)), "{}");
    // Taking a snapshot must not create the missing register file as a side effect.
    QVERIFY(!QFile::exists(clients_path()));
}

void TestImportSnapshots::only_the_newest_five_stay() {
    store_register();
    const QDateTime start(QDate(2024, 3, 5), QTime(9, 0, 0));
    QStringList taken;
    // Seven stamps a minute apart, 09:00:00 to 09:06:00. The eighth below repeats the last second
    // and gets the suffix -2.
    for (int i = 0; i < 7; ++i)
        taken << snapshots::take(start.addSecs(60LL * i));
    // Two imports within one second keep both.
    taken << snapshots::take(start.addSecs(60LL * 6));
    QCOMPARE(taken.last(), QStringLiteral("20240305-090600-2"));

    // Newest first, with the -2 stamp ahead of the plain one of the same second. Of the eight
    // taken, numbers 0 to 2 are gone.
    const QStringList expected{taken[7], taken[6], taken[5], taken[4], taken[3]};
    QCOMPARE(snapshots::stamps(), expected);
    QStringList files = QDir(data_dir).entryList(QDir::Files);
    // The two register files plus a clients copy and a cities copy for each of the five kept
    // stamps: 2 + 2 * 5 = 12. The count also catches leftover clients copies, which the loop below
    // does not look for.
    QCOMPARE(files.size(), 2 + 2 * snapshots::KEEP);
    for (const QString& old : {taken[0], taken[1], taken[2]})
        QVERIFY(!QFile::exists(snapshots::path_of(storage::CITIES_FILE, old)));
}

void TestImportSnapshots::import_keeps_a_snapshot_before_writing() {
    store_register();
    int calls = 0;
    excel_service::ImportHooks hooks;
    hooks.before_write = [&] {
        ++calls;
        snapshots::take();
    };
    const auto result = excel_service::import_from_excel(workbook(3), hooks);
    QCOMPARE(result.added, 3);
    // One call for the whole import of three rows, not one for each row or file.
    QCOMPARE(calls, 1);
    const QStringList stamps = snapshots::stamps();
    QCOMPARE(stamps.size(), 1);
    // Copies equal to the starting bytes show that the hook ran before either file was written.
    // The last check shows that the import did write afterwards.
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CLIENTS_FILE, stamps[0])), CLIENTS);
    QCOMPARE(test_env::read_file(snapshots::path_of(storage::CITIES_FILE, stamps[0])), CITIES);
    QVERIFY(test_env::read_file(clients_path()) != CLIENTS);
}

void TestImportSnapshots::import_writing_nothing_keeps_no_snapshot() {
    store_register();
    const QString path = workbook(2);
    // The first import stores both rows. The bytes it leaves are the baseline for the second one.
    excel_service::import_from_excel(path);
    const QByteArray clients = test_env::read_file(clients_path());
    const QByteArray cities = test_env::read_file(cities_path());

    // The same rows again: every one is taken, nothing is to be written.
    bool asked = false;
    excel_service::ImportHooks hooks;
    hooks.before_write = [&] {
        asked = true;
    };
    const auto result = excel_service::import_from_excel(path, hooks);
    QCOMPARE(result.added, 0);
    QCOMPARE(result.skipped, 2);
    QVERIFY(!asked);
    QCOMPARE(test_env::read_file(clients_path()), clients);
    QCOMPARE(test_env::read_file(cities_path()), cities);
}

void TestImportSnapshots::stopped_import_writes_nothing_data() {
    QTest::addColumn<int>("stop_at_call");
    QTest::newRow("while reading the file") << 1;
    QTest::newRow("while adding the rows") << 3;
    // The column counts progress calls, not rows. The test takes the smaller of this number and
    // the counted total, so 1000 means the last call as long as a full run makes fewer.
    QTest::newRow("after the last row") << 1000;
}

void TestImportSnapshots::stopped_import_writes_nothing() {
    QFETCH(int, stop_at_call);
    store_register();
    const QString path = workbook(600);
    int calls = 0;
    int last_call = 0;
    {
        // Count the calls a full run makes, to stop at the last one.
        excel_service::ImportHooks counting;
        // The counter is at least 1 after the increment, so this returns true at every call: it
        // counts without stopping the import.
        counting.progress = [&](int, int) {
            return ++last_call > 0;
        };
        // Throwing here ends the counting run before anything is written, so the second run starts
        // from the same register.
        counting.before_write = [] {
            throw StorageError("stop");
        };
        QVERIFY_THROWS_EXCEPTION(StorageError, excel_service::import_from_excel(path, counting));
    }
    const int stop = std::min(stop_at_call, last_call);
    excel_service::ImportHooks hooks;
    hooks.progress = [&](int, int) {
        // Returns false at call number `stop`: with 3, the first two calls let the import go on
        // and the third stops it.
        return ++calls < stop;
    };
    QVERIFY_THROWS_EXCEPTION(excel_service::ImportCancelled,
                             excel_service::import_from_excel(path, hooks));
    // An equal count means that progress was not asked again once it had returned false.
    QCOMPARE(calls, stop);
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
    QVERIFY(snapshots::stamps().isEmpty());
}

void TestImportSnapshots::failed_snapshot_stops_import() {
    store_register();
    // A folder where the copy of cities.json should go makes the copy fail.
    const QDateTime moment(QDate(2024, 3, 5), QTime(10, 0, 0));
    // The folder's stamp has to match `moment`, 10:00:00 on the same day, or the copy would go to
    // another name and succeed.
    QVERIFY(QDir().mkpath(snapshots::path_of(storage::CITIES_FILE, "20240305-100000")));
    excel_service::ImportHooks hooks;
    hooks.before_write = [&] {
        snapshots::take(moment);
    };
    // The error from snapshots::take passes through the hook and out of the import, which must
    // leave both files as they were.
    QVERIFY_THROWS_EXCEPTION(StorageError, excel_service::import_from_excel(workbook(2), hooks));
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
}

void TestImportSnapshots::failed_record_write_takes_new_branches_back() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    store_register();
    // Sixty rows bring sixty new branches, 11 to 70. The workbook is made before the limit below
    // applies, so its own size does not matter.
    const QString path = workbook(60, true);
    // A file-size limit lets the small branch file through and stops the
    // larger record file part-way, as a full disk would.
    bool raised = false;
    // The limit has to lie between the sizes of the two files as written. A change to the row
    // count or to the texts in workbook() means checking 6000 again.
    test_env::with_file_size_limit(6000, [&] {
        try {
            excel_service::import_from_excel(path);
        } catch (const StorageError&) {
            // Caught inside the callback, so the exception does not have to travel through
            // with_file_size_limit.
            raised = true;
        }
    });

    QVERIFY(raised);
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
    // Drops what is held in memory, so that the count below comes from the file: branch 01 alone,
    // without the sixty new ones.
    register_cache::reset();
    QCOMPARE(register_cache::cities().size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestImportSnapshots)
#include "tst_import_snapshots.moc"
