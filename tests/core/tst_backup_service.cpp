// Backups: a round trip (backup, change, restore gives the backed-up register
// and documents back, with what was replaced kept aside), damaged or foreign
// zips refused with nothing changed, a restore failing part-way putting back
// what was there, and the daily copy (once a day, the newest seven kept,
// switched off by the setting, never the documents).

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/services/backup_service.h"
#include "core/services/zip_archive.h"
#include "core/storage/register_cache.h"
#include "core/storage/snapshots.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QSaveFile>
#include <QtTest>

#include <map>

namespace {

QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}
QString archive_path() {
    return storage::file_path(backup_service::ARCHIVE_FILE);
}

// These go through storage::serialize so that they have the layout the program itself writes; the
// restored files are then compared with them byte for byte.
const QByteArray CLIENTS = storage::serialize(Json::parse(
    R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"},
        {"number": "01/000002", "city_code": "01", "name": "Бета"}])"));
const QByteArray CITIES = storage::serialize(Json::parse(R"({"01": {"name": "Тбилиси"}})"));
const QByteArray ARCHIVE = storage::serialize(Json::parse(R"({"archived": [], "deleted": []})"));

// A folder's files and folders (relative path → content; folders end in
// "/"), so two trees compare as one value.
std::map<QString, QByteArray> tree(const QString& folder) {
    // A missing folder gives an empty map, the same value as an empty folder. The map also sorts
    // by path, so the order in which the iterator finds things does not matter.
    std::map<QString, QByteArray> found;
    if (!QFileInfo(folder).isDir())
        return found;
    const QDir root(folder);
    // Hidden entries are included, so a leftover file whose name starts with a dot makes two trees
    // differ.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = root.relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            found[relative + u'/'] = {};
        else
            found[relative] = test_env::read_file(it.filePath());
    }
    return found;
}

// Each case's own documents folder ("Kestro_Docs" in a folder of its own).
QString docs() {
    return backup_service::documents_folder();
}

// The three parts cover a name outside ASCII, a nested folder with a larger file, and an empty
// folder. The empty one has no file to imply it, so it survives a backup only if folders are
// recorded themselves.
void write_docs() {
    test_env::write_file(QDir(docs()).filePath("01_000001/договор.pdf"), "%PDF договор");
    test_env::write_file(QDir(docs()).filePath("01_000001/фото/план.png"), QByteArray(70000, 'x'));
    QVERIFY(QDir().mkpath(QDir(docs()).filePath("01_000002")));
}

void write_register() {
    test_env::write_file(clients_path(), CLIENTS);
    test_env::write_file(cities_path(), CITIES);
    test_env::write_file(archive_path(), ARCHIVE);
}

// Everything restore_backup may change, to see that a refused one did not.
struct State {
    QByteArray clients;
    QByteArray cities;
    QByteArray archive;
    std::map<QString, QByteArray> documents;
    // Only the names next to the documents folder, not their contents. A half-unpacked folder or a
    // set-aside one left by a refused restore shows up here.
    QStringList beside_documents;
    // Compares member by member, so a new field is covered as soon as state_now() fills it.
    bool operator==(const State&) const = default;
};

State state_now() {
    const QFileInfo base(docs());
    return {test_env::read_file(clients_path()), test_env::read_file(cities_path()),
            test_env::read_file(archive_path()), tree(docs()),
            base.dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot)};
}

// A zip of named entries, written with the same writer the backups use.
QString zip_of(const std::map<QString, QByteArray>& entries) {
    // The file name is the same on every call, and the data rows keep only the path, so each call
    // needs a folder of its own or a later zip would replace an earlier one.
    QString path = QDir(test_env::temp_dir()).filePath("made.zip");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    zip_archive::Writer zip(file, path);
    for (const auto& [name, bytes] : entries)
        zip.add(name, bytes, QDateTime::currentDateTime());
    // The zip has to be finished before commit(): commit() closes the file and gives it its final
    // name, after which nothing more can be written.
    zip.finish();
    file.commit();
    return path;
}

// The description that entries_with() puts in by default. Rows that test the description itself
// replace it or leave it out.
const QByteArray MANIFEST = R"({"program": "Kestro", "format": 1, "documents": true})";

// A backup's entries with one data file replaced (or left out when empty).
std::map<QString, QByteArray> entries_with(const QString& name, const QByteArray& bytes) {
    std::map<QString, QByteArray> entries{{"kestro-backup.json", MANIFEST},
                                          {"data/clients.json", CLIENTS},
                                          {"data/cities.json", CITIES}};
    // Null and empty differ here. QByteArray() is null and leaves the entry out, as in the row "no
    // cities"; "" is empty but not null and gives an entry of zero bytes, as in "clients empty".
    if (bytes.isNull())
        entries.erase(name);
    else
        entries[name] = bytes;
    return entries;
}

// Flips one byte inside the stored data of entry `name` (the checksum then
// fails).
QByteArray damaged_entry(QByteArray zip, const QByteArray& name) {
    // Walks the local file headers by their signature. The same four bytes could also turn up
    // inside packed data, so a hit counts only when the name after it matches. The result is empty
    // when no entry has that name, which callers check before using it.
    for (qsizetype pos = zip.indexOf("PK\x03\x04"); pos >= 0;
         pos = zip.indexOf("PK\x03\x04", pos + 4)) {
        // Header numbers are stored low byte first. The uchar casts matter where char is signed: a
        // byte of 0x80 or more would otherwise turn negative and spoil the sum.
        const auto u16 = [&zip](qsizetype i) {
            return int(uchar(zip[i])) | (int(uchar(zip[i + 1])) << 8);
        };
        const int name_length = u16(pos + 26);
        const int extra_length = u16(pos + 28);
        if (zip.mid(pos + 30, name_length) != name)
            continue;
        // The fixed part of a header is 30 bytes, then come the name and the extra field. For
        // "data/clients.json" (17 bytes) with no extra field the data starts at pos + 47, and the
        // byte changed is pos + 52.
        const qsizetype data = pos + 30 + name_length + extra_length;
        // XOR with a value other than zero always changes the byte, whatever it was. The entry
        // needs at least six bytes of stored data for this index to fall inside it.
        zip[data + 5] = char(zip[data + 5] ^ 0x55);
        return zip;
    }
    return {};
}

} // namespace

// The documents folder and the installed store are shared by the whole process. init() sets the
// folder anew for each case but does not reset the store, so a case that installs another store
// has to put it back itself.
class TestBackupService : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too. The cache is reset after the folder changes, so no clients of
    // the previous case's folder are counted.
    void init() {
        test_env::fresh_data_dir();
        register_cache::reset();
        backup_service::set_documents_folder(QDir(test_env::temp_dir()).filePath("Kestro_Docs"));
        target = test_env::temp_dir();
    }
    void cleanupTestCase() { backup_service::set_documents_folder({}); }

    void backup_is_named_by_the_moment();
    void round_trip_gives_the_backed_up_register_and_documents();
    void backup_of_an_empty_folder_restores();
    void refused_backups_change_nothing_data();
    void refused_backups_change_nothing();
    void damaged_data_entry_is_refused();
    void damaged_document_stops_the_restore();
    void cancelled_restore_changes_nothing();
    void truncated_backup_is_refused();
    void failing_restore_puts_everything_back();
    void backup_into_an_unusable_folder_leaves_nothing();
    void cancelled_backup_leaves_nothing();
    void daily_copy_once_a_day_newest_seven();
    void daily_copy_switched_off();
    void daily_copy_restores_without_touching_documents();
    void server_home_has_no_daily_copy_and_no_restore();

private:
    QString target;
};

void TestBackupService::backup_is_named_by_the_moment() {
    // A fixed moment makes the whole name predictable: 10:30:05 becomes 10-30-05, as Windows does
    // not allow colons in file names.
    QCOMPARE(backup_service::backup_name(QDateTime(QDate(2026, 12, 18), QTime(10, 30, 5))),
             QStringLiteral("kestro-backup-2026-12-18_10-30-05.zip"));
    write_register();
    // Two backups in a row usually fall within the same second, so the moment alone cannot keep
    // their names apart. The second must not replace the first.
    const QString first = backup_service::create_backup(target);
    const QString second = backup_service::create_backup(target);
    QVERIFY(first != second);
    QVERIFY(QFileInfo(first).fileName().startsWith("kestro-backup-"));
    QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
    // Nothing but the two zips: no temporary file left.
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), 2);
}

void TestBackupService::round_trip_gives_the_backed_up_register_and_documents() {
    write_register();
    write_docs();
    const State backed_up = state_now();
    // -1 is a value no progress report gives, so a callback that was never called cannot pass for
    // a finished one.
    qint64 last_done = -1;
    qint64 last_total = -1;
    // Returning true lets the backup go on; false cancels it, as the cancelling tests below use
    // it.
    const QString zip = backup_service::create_backup(target, [&](qint64 done, qint64 total) {
        last_done = done;
        last_total = total;
        return true;
    });
    // The total counts bytes, documents included: the picture alone has 70000, and the register
    // adds to that. The last report must then reach the total exactly.
    QVERIFY(last_total > 70000);
    QCOMPARE(last_done, last_total);
    QVERIFY2(backup_service::check_backup(zip).isEmpty(),
             qPrintable(backup_service::check_backup(zip).join('\n')));

    // Changes after the backup: a client, the branches, the archive gone,
    // a document changed, one added, one folder removed.
    const QByteArray changed_clients = storage::serialize(
        Json::parse(R"([{"number": "01/000003", "city_code": "01", "name": "Гамма"}])"));
    test_env::write_file(clients_path(), changed_clients);
    test_env::write_file(cities_path(), "{}");
    QVERIFY(QFile::remove(archive_path()));
    test_env::write_file(QDir(docs()).filePath("01_000001/договор.pdf"), "изменён");
    test_env::write_file(QDir(docs()).filePath("01_000003/новый.txt"), "новый");
    QVERIFY(QDir(QDir(docs()).filePath("01_000002")).removeRecursively());
    // Taken after all the changes, because this is the tree that the restore has to set aside
    // whole.
    const auto changed_docs = tree(docs());
    // Besides checking the count, this loads the one-client register into the cache. The 2 after
    // the restore therefore shows that apply() does not leave the old clients in memory.
    QCOMPARE(register_cache::size(), 1);

    backup_service::Restore restore(zip);
    QVERIFY(restore.has_documents());
    restore.apply();

    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QCOMPARE(test_env::read_file(cities_path()), CITIES);
    QCOMPARE(test_env::read_file(archive_path()), ARCHIVE);
    QVERIFY(tree(docs()) == backed_up.documents);
    QCOMPARE(register_cache::size(), 2);

    // What the restore replaced is kept: the data files as copies, the
    // documents folder whole under another name.
    const QStringList stamps = snapshots::stamps(snapshots::RESTORE_MARK);
    QCOMPARE(stamps.size(), 1);
    QCOMPARE(stamps[0], restore.kept_stamp());
    // The kept copies hold what was there just before the restore, the changed client and the
    // "{}", and not the backed-up contents.
    QCOMPARE(test_env::read_file(
                 snapshots::path_of(storage::CLIENTS_FILE, stamps[0], snapshots::RESTORE_MARK)),
             changed_clients);
    QCOMPARE(test_env::read_file(
                 snapshots::path_of(storage::CITIES_FILE, stamps[0], snapshots::RESTORE_MARK)),
             QByteArray("{}"));
    QVERIFY(!restore.kept_documents().isEmpty());
    QVERIFY(tree(restore.kept_documents()) == changed_docs);
    // Nothing unpacked is left behind.
    const QStringList beside =
        QFileInfo(docs()).dir().entryList({"Kestro_Docs*"}, QDir::AllEntries);
    // The two names are the documents folder and the one set aside. A third would be an unpacking
    // folder that was not removed.
    QCOMPARE(beside.size(), 2);
}

void TestBackupService::backup_of_an_empty_folder_restores() {
    // No data files and no documents yet: the backup holds the empty register.
    const QString zip = backup_service::create_backup(target);
    QVERIFY(backup_service::check_backup(zip).isEmpty());
    write_register();
    write_docs();
    // The folder is full by now, so an empty backup really has to replace something: the lists
    // become empty, and the archive file, which the backup does not hold, goes away.
    backup_service::restore_backup(zip);
    QCOMPARE(test_env::read_file(clients_path()), QByteArray("[]"));
    QCOMPARE(test_env::read_file(cities_path()), QByteArray("{}"));
    QVERIFY(!QFileInfo::exists(archive_path()));
    QVERIFY(tree(docs()).empty());
}

// Qt Test calls this once, before init() and before the first row runs. All the zips are therefore
// made ahead, and they must outlast the fresh data folder that init() sets up for each row.
void TestBackupService::refused_backups_change_nothing_data() {
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("problem");
    // The problem text is only a part of the expected message; the test looks for it inside the
    // joined list of problems.
    const auto add = [](const char* tag, const std::map<QString, QByteArray>& entries,
                        const QString& problem) {
        QTest::newRow(tag) << zip_of(entries) << problem;
    };
    add("clients not JSON", entries_with("data/clients.json", "[{\"number\": "),
        "Файл clients.json в копии не читается: это не JSON");
    add("clients an object", entries_with("data/clients.json", "{}"),
        "Файл clients.json в копии не читается: в нём не список записей");
    add("cities a list", entries_with("data/cities.json", "[]"),
        "Файл cities.json в копии не читается: в нём не набор записей");
    add("clients empty", entries_with("data/clients.json", ""),
        "Файл clients.json в копии не читается: файл пуст");
    add("clients not UTF-8", entries_with("data/clients.json", "[\"\xff\"]"),
        "Файл clients.json в копии не читается: это не текст в кодировке UTF-8");
    // The default entries have no archive file, so a backup without one is no reason to refuse.
    // This row adds one to show that it is still examined when present.
    add("archive a number", entries_with("data/archive.json", "5"),
        "Файл archive.json в копии не читается");
    add("no cities", entries_with("data/cities.json", QByteArray()),
        "В копии нет файла cities.json");
    add("no description", entries_with("kestro-backup.json", QByteArray()),
        "это не резервная копия Kestro");
    add("another program's description",
        entries_with("kestro-backup.json", R"({"program": "Other", "format": 1})"),
        "описание копии");
    // The description used elsewhere says format 1. A higher number must be refused and not read
    // as far as it can be understood.
    add("a newer format",
        entries_with("kestro-backup.json", R"({"program": "Kestro", "format": 9})"),
        "более новой версией");
    // The first ".." leaves "documents" and the second leaves the folder above it, so unpacking
    // would write outside the place meant for it. The message gives the name as it stands in the
    // zip.
    add("a path out of the folder", entries_with("documents/../../escape.txt", "x"),
        "Недопустимое имя в архиве: «documents/../../escape.txt»");
    // Once "documents/" is taken off, "/etc/passwd" remains, and joining an absolute path to a
    // folder gives that path itself.
    add("an absolute path", entries_with("documents//etc/passwd", "x"), "Недопустимое имя");
    // The lambda is called on the spot, so that the row can create its file while it is being
    // added.
    QTest::newRow("not a zip") << [] {
        QString path = QDir(test_env::temp_dir()).filePath("plain.zip");
        test_env::write_file(path, "это просто текст, а не архив");
        return path;
    }() << "не zip-архив";
    QTest::newRow("missing file") << QDir(test_env::temp_dir()).filePath("none.zip")
                                  << "Не удалось открыть файл";
}

void TestBackupService::refused_backups_change_nothing() {
    QFETCH(QString, zip);
    QFETCH(QString, problem);
    write_register();
    write_docs();
    const State before = state_now();

    const QStringList problems = backup_service::check_backup(zip);
    QVERIFY(!problems.isEmpty());
    QVERIFY2(problems.join('\n').contains(problem), qPrintable(problems.join('\n')));
    // restore_backup() is called although the check has already found problems: it has to refuse
    // by itself, whether or not the caller checked first.
    QVERIFY_THROWS_EXCEPTION(UserError, backup_service::restore_backup(zip));
    QVERIFY(state_now() == before);
    // No copies under the restore mark means the refusal came before the step that sets the
    // current files aside.
    QVERIFY(snapshots::stamps(snapshots::RESTORE_MARK).isEmpty());
}

void TestBackupService::damaged_data_entry_is_refused() {
    write_register();
    const QString zip = backup_service::create_backup(target);
    // The backup is a good one until this point. One changed byte leaves its structure readable,
    // so only the entry's checksum can tell.
    const QByteArray bytes = damaged_entry(test_env::read_file(zip), "data/clients.json");
    QVERIFY(!bytes.isEmpty());
    test_env::write_file(zip, bytes);
    const State before = state_now();
    const QStringList problems = backup_service::check_backup(zip);
    // The problem must name the entry, so that the user learns which file in the backup is
    // damaged.
    QVERIFY2(problems.join('\n').contains("data/clients.json"), qPrintable(problems.join('\n')));
    QVERIFY_THROWS_EXCEPTION(UserError, backup_service::restore_backup(zip));
    QVERIFY(state_now() == before);
}

void TestBackupService::damaged_document_stops_the_restore() {
    write_register();
    write_docs();
    const QString zip = backup_service::create_backup(target);
    const QByteArray bytes =
        damaged_entry(test_env::read_file(zip), "documents/01_000001/фото/план.png");
    QVERIFY(!bytes.isEmpty());
    test_env::write_file(zip, bytes);
    // The register now differs from the backed-up one. Without this, a restore that had already
    // put the clients back would leave the same bytes and go unnoticed.
    test_env::write_file(clients_path(), "[]");
    const State before = state_now();
    // The data files are fine, so the check passes; unpacking finds the
    // damage before anything is replaced, and leaves nothing unpacked.
    QVERIFY(backup_service::check_backup(zip).isEmpty());
    QVERIFY_THROWS_EXCEPTION(UserError, backup_service::restore_backup(zip));
    QVERIFY(state_now() == before);
    QVERIFY(snapshots::stamps(snapshots::RESTORE_MARK).isEmpty());
}

void TestBackupService::cancelled_restore_changes_nothing() {
    write_register();
    write_docs();
    const QString zip = backup_service::create_backup(target);
    test_env::write_file(clients_path(), "[]");
    const State before = state_now();
    bool thrown = false;
    try {
        // Goes on while nothing is done yet and cancels at the first report of progress, so the
        // restore is stopped after its work has begun and not before it.
        backup_service::restore_backup(zip, [](qint64 done, qint64) { return done == 0; });
    } catch (const backup_service::Cancelled&) {
        // The flag is needed because a restore that simply ran to its end would also leave the try
        // block without an error.
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(state_now() == before);
}

void TestBackupService::truncated_backup_is_refused() {
    write_register();
    write_docs();
    const QString zip = backup_service::create_backup(target);
    // Half the file is cut off. A zip keeps its list of entries at the end, so the list is lost
    // even though the first entries are still whole.
    test_env::write_file(zip, test_env::read_file(zip).left(QFileInfo(zip).size() / 2));
    const State before = state_now();
    QVERIFY(!backup_service::check_backup(zip).isEmpty());
    QVERIFY_THROWS_EXCEPTION(UserError, backup_service::restore_backup(zip));
    QVERIFY(state_now() == before);
}

void TestBackupService::failing_restore_puts_everything_back() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    // A large register in the backup, a small one now: writing the large one
    // fails on a "full disk" after the documents were swapped.
    Json many = Json::array();
    // Each record takes over 40 bytes, so 2000 of them make more than 80000, far above the limit
    // of 20000 set below. The small register written afterwards fits under it, so it can be put
    // back.
    for (int i = 1; i <= 2000; ++i)
        many.push_back({{"number", "01/" + std::to_string(100000 + i)}, {"name", "Клиент"}});
    test_env::write_file(clients_path(), storage::serialize(many));
    test_env::write_file(cities_path(), CITIES);
    write_docs();
    const QString zip = backup_service::create_backup(target);

    test_env::write_file(clients_path(), CLIENTS);
    // This document exists only in the current folder, not in the backup. Finding it again
    // afterwards shows that the old documents came back and not the restored ones.
    test_env::write_file(QDir(docs()).filePath("01_000009/новый.txt"), "новый");
    const State before = state_now();

    // Built before the limit is set, so that only apply() runs under it. The states are read once
    // the limit is gone.
    backup_service::Restore restore(zip);
    test_env::with_file_size_limit(
        20000, [&restore] { QVERIFY_THROWS_EXCEPTION(StorageError, restore.apply()); });
    QCOMPARE(state_now().clients, before.clients);
    QCOMPARE(state_now().cities, before.cities);
    QVERIFY(state_now().documents == before.documents);
}

void TestBackupService::backup_into_an_unusable_folder_leaves_nothing() {
    write_register();
    const QString file = QDir(target).filePath("a file");
    // An ordinary file stands where the folder should be, so nothing can be created inside it,
    // whatever rights the user running the test has.
    test_env::write_file(file, "x");
    QVERIFY_THROWS_EXCEPTION(StorageError, backup_service::create_backup(file));
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{"a file"});
}

void TestBackupService::cancelled_backup_leaves_nothing() {
    write_register();
    write_docs();
    bool thrown = false;
    try {
        // Cancels at the first report with bytes done, when the zip is already being written and
        // there is something to clean up.
        backup_service::create_backup(target, [](qint64 done, qint64) { return done == 0; });
    } catch (const backup_service::Cancelled&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Hidden files are listed too, because a temporary file may have a name that starts with a
    // dot.
    QVERIFY(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestBackupService::daily_copy_once_a_day_newest_seven() {
    write_register();
    write_docs();
    // The moments are passed in, so nine days go by at once and the result does not depend on the
    // clock.
    const QDateTime first(QDate(2026, 12, 1), QTime(9, 0));
    for (int day = 0; day < 9; ++day) {
        const QDateTime now = first.addDays(day);
        const backup_service::DailyResult made = backup_service::daily_copy(now);
        QCOMPARE(made.outcome, backup_service::DailyOutcome::made);
        QVERIFY(QFileInfo::exists(made.path));
        // Later the same day: nothing more.
        QCOMPARE(backup_service::daily_copy(now.addSecs(3600)).outcome,
                 backup_service::DailyOutcome::already_today);
    }
    QStringList expected;
    // Days 0 to 8 gave nine copies. The newest seven are days 2 to 8, that is 2026-12-03 to
    // 2026-12-09; the first two are gone.
    for (int day = 2; day < 9; ++day)
        expected << "kestro-daily-" + first.addDays(day).toString("yyyy-MM-dd") + ".zip";
    QCOMPARE(QDir(backup_service::daily_folder()).entryList(QDir::Files, QDir::Name), expected);

    // A daily copy carries the data files, not the documents.
    const QString newest = QDir(backup_service::daily_folder()).filePath(expected.last());
    {
        // Another computer sharing the folder wrote one the same day: the day
        // counts once when the old ones go.
        const QString day8 = first.addDays(8).toString("yyyy-MM-dd");
        const QString twin = "kestro-daily-" + day8 + "-2.zip";
        QVERIFY(QFile::copy(newest, QDir(backup_service::daily_folder()).filePath(twin)));
        // The folder now covers the eight days 2 to 9, so day 2 goes. Eight files remain for seven
        // days, as day 8 has two. Counting files instead of days would also have dropped day 3.
        backup_service::write_daily_copy(first.addDays(9));
        QStringList now;
        for (int day = 3; day < 10; ++day) {
            now << "kestro-daily-" + first.addDays(day).toString("yyyy-MM-dd") + ".zip";
            if (day == 8)
                now << twin;
        }
        // The loop adds the twin after the plain name, but "-" sorts before ".", so
        // "2026-12-09-2.zip" comes ahead of "2026-12-09.zip" in the folder's list.
        std::sort(now.begin(), now.end());
        QCOMPARE(QDir(backup_service::daily_folder()).entryList(QDir::Files, QDir::Name), now);
    }
    QVERIFY(backup_service::check_backup(newest).isEmpty());
    QFile file(newest);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The reader works on the open file, so the file has to stay open for as long as the reader is
    // used.
    const zip_archive::Reader reader(file, newest);
    QVERIFY(reader.contains("data/clients.json"));
    QVERIFY(reader.contains("data/archive.json"));
    for (const zip_archive::Entry& entry : reader.entries())
        QVERIFY2(!entry.name.startsWith("documents/"), qPrintable(entry.name));
}

void TestBackupService::daily_copy_switched_off() {
    write_register();
    // The data folder is new and nothing has been set, so this checks that the daily copy is on by
    // default.
    QVERIFY(settings::get_daily_backup());
    settings::set_daily_backup(false);
    QVERIFY(!settings::get_daily_backup());
    QCOMPARE(backup_service::daily_copy().outcome, backup_service::DailyOutcome::switched_off);
    // Switched off means that not even the folder for the copies is created.
    QVERIFY(!QFileInfo::exists(backup_service::daily_folder()));
    settings::set_daily_backup(true);
    // The result is "made" and not "already_today": a call made while the copy is off does not
    // count as that day's copy.
    QCOMPARE(backup_service::daily_copy().outcome, backup_service::DailyOutcome::made);
}

void TestBackupService::daily_copy_restores_without_touching_documents() {
    write_register();
    const backup_service::DailyResult made = backup_service::daily_copy();
    test_env::write_file(clients_path(), "[]");
    // The documents are written only after the copy was made, so the backup knows nothing of them.
    // A restore that took "no documents in the zip" for "no documents" would delete them.
    write_docs();
    const auto documents = tree(docs());
    backup_service::Restore restore(made.path);
    QVERIFY(!restore.has_documents());
    restore.apply();
    QCOMPARE(test_env::read_file(clients_path()), CLIENTS);
    QVERIFY(tree(docs()) == documents);
    // Nothing was replaced in the documents folder, so there is no set-aside folder to report.
    QVERIFY(restore.kept_documents().isEmpty());
}

void TestBackupService::server_home_has_no_daily_copy_and_no_restore() {
    write_register();
    // Made while the data folder is still in use, so the zip is a good one and the refusal below
    // can only be due to the store.
    const QString zip = backup_service::create_backup(target);
    store::install(std::make_unique<store::UnavailableStore>(store::Home::server, "сервер",
                                                             "Сервер недоступен"));
    // A failed check returns from the function at once. The guard puts the folder store back on
    // that way out too, which init() in this class would not do for the next case.
    const auto back_home = qScopeGuard([] { store::install(nullptr); });
    QCOMPARE(backup_service::daily_copy().outcome, backup_service::DailyOutcome::not_folder);
    test_env::write_file(clients_path(), "[]");
    // Opening the backup works with the server store as well; it is apply() that refuses. The "[]"
    // written just before would turn into two clients if it went ahead.
    backup_service::Restore restore(zip);
    QVERIFY_THROWS_EXCEPTION(UserError, restore.apply());
    QCOMPARE(test_env::read_file(clients_path()), QByteArray("[]"));
}

QTEST_GUILESS_MAIN(TestBackupService)
#include "tst_backup_service.moc"
