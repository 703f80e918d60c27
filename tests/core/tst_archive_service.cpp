// The archive in the data folder: what a damaged or unwritable archive file
// does to the register (nothing), and what cannot come back. The round trip
// on both homes is in tst_store_conformance; two programs at once in
// tst_shared_folder.

#include "core/services/archive_service.h"
#include "core/services/branch_service.h"
#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

using archive_service::State;

namespace {

QString archive_path() {
    return storage::file_path(storage::ARCHIVE_FILE);
}

// Resets the cache before reading, so the list comes from the store and not from records an
// earlier call left in memory. The order is the register's own, and the tests compare it as it is.
QStringList stored_numbers() {
    register_cache::reset();
    QStringList numbers;
    for (const Json& record : register_cache::clients())
        numbers << json_text::member_text(record, "number");
    return numbers;
}

} // namespace

// Each test starts from the register that init() builds, changes it through the services, and then
// looks both at what the services list and at the raw files.
class TestArchiveService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each data row, so no case sees
    // another's damaged archive. The fresh folder comes first because the branch and the clients
    // below are stored in it.
    void init() {
        test_env::fresh_data_dir();
        store::install(nullptr);
        register_cache::reset();
        branch_service::add_branch(QStringLiteral("07"),
                                   Json::object({{"name", "Седьмой"}, {"address", "ул. 1"}}));
        // No number is given here. The tests count on them being handed out in this order:
        // "Первый" becomes 07/000001 and "Второй" 07/000002.
        for (const char* name : {"Первый", "Второй"}) {
            Json record = Json::object({{"city_code", "07"}, {"name", name}});
            client_service::add_client(record);
        }
    }

    void damaged_archive_is_kept_aside_and_blocks_nothing_data();
    void damaged_archive_is_kept_aside_and_blocks_nothing();
    void failed_archive_write_leaves_the_register();
    void foreign_entries_are_kept_and_not_listed();
    void restore_needs_the_branch();
};

void TestArchiveService::damaged_archive_is_kept_aside_and_blocks_nothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The rows fail at different depths: a list cut off in the middle, well-formed JSON of the
    // wrong kind (an archive is a list), and the bytes FF FE, which cannot occur in UTF-8.
    QTest::newRow("not JSON") << QByteArray("[{\"id\": ");
    QTest::newRow("an object") << QByteArray("{\"id\": \"x\"}");
    QTest::newRow("not UTF-8") << QByteArray("[\"\xff\xfe\"]");
}

void TestArchiveService::damaged_archive_is_kept_aside_and_blocks_nothing() {
    QFETCH(QByteArray, bytes);
    // Notices are drained after this write and before the first read, so the one checked below can
    // only come from reading the damaged file.
    test_env::write_file(archive_path(), bytes);
    (void)storage::take_notices();
    // Listed as empty, said once, the bytes kept aside as they were.
    QVERIFY(archive_service::entries(State::archived).empty());
    QVERIFY(!storage::take_notices().isEmpty());
    const QDir folder(storage::DATA_DIR());
    // The pattern leaves the end of the copy's name open. Exactly one match also shows that a
    // single read does not set the same bytes aside twice.
    const QStringList copies = folder.entryList({"archive.json.corrupt-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(test_env::read_file(folder.filePath(copies[0])), bytes);
    // Work goes on: the next archive write starts a new archive.
    archive_service::archive_client(QStringLiteral("07/000001"));
    QCOMPARE(stored_numbers(), QStringList{"07/000002"});
    QCOMPARE(archive_service::entries(State::archived).size(), size_t(1));
    // Compared a second time because the new archive has been written since: it must not touch the
    // copy.
    QCOMPARE(test_env::read_file(folder.filePath(copies[0])), bytes);
}

void TestArchiveService::failed_archive_write_leaves_the_register() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    // The raw bytes are compared later, so even a rewrite with the same records in another layout
    // would show.
    const QByteArray clients = test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
    // 16 bytes are too few for an archive holding even one client record, so the write has to
    // fail. Archiving and deleting are both tried, since each puts the client into the archive
    // before the register may lose it.
    test_env::with_file_size_limit(16, [] {
        try {
            archive_service::archive_client(QStringLiteral("07/000001"));
            QFAIL("the archive write did not fail");
        } catch (const StorageError&) {
        }
        try {
            client_service::delete_client(QStringLiteral("07/000002"));
            QFAIL("the archive write did not fail");
        } catch (const StorageError&) {
        }
    });
    // The clients stay where they were; no half-written archive.
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), clients);
    QVERIFY(!QFile::exists(archive_path()));
    QCOMPARE(stored_numbers(), (QStringList{"07/000001", "07/000002"}));
}

// The three entries are an unknown state, a bare number, and an object that says "archived" but
// has neither id nor record. The last shows that the state alone is not enough to be listed.
void TestArchiveService::foreign_entries_are_kept_and_not_listed() {
    // Entries another version wrote (or a hand edit): kept as they are.
    const Json foreign =
        Json::array({Json::object({{"id", "a"}, {"state", "later"}, {"record", Json::object()}}),
                     42, Json::object({{"state", "archived"}})});
    // Written straight to the file, because the service itself would not produce such entries.
    storage::save_data(archive_path(), foreign);
    archive_service::archive_client(QStringLiteral("07/000002"));
    const Json stored = store::current().archive();
    QCOMPARE(stored.size(), size_t(4));
    // Compared by position: the foreign entries stay at 0 to 2 and the newly archived client
    // follows at 3, which makes the four counted above.
    for (size_t i = 0; i < foreign.size(); ++i)
        QCOMPARE(stored[i], foreign[i]);
    QCOMPARE(archive_service::entries(State::archived).size(), size_t(1));
    QVERIFY(archive_service::entries(State::deleted).empty());
}

void TestArchiveService::restore_needs_the_branch() {
    // Both clients leave the register first, so the branch has none left when it is deleted.
    archive_service::archive_client(QStringLiteral("07/000001"));
    archive_service::archive_client(QStringLiteral("07/000002"));
    branch_service::delete_branch(QStringLiteral("07"));
    // restore() takes the archive entry's own id, not the client's number.
    const QString id = archive_service::entries(State::archived)[0].id;
    try {
        archive_service::restore(id);
        QFAIL("a client came back without its branch");
    } catch (const UserError& refusal) {
        QVERIFY(refusal.message().contains(QStringLiteral("07")));
    }
    // A refused restore must not use up the entry: both clients are still there to be restored
    // later.
    QCOMPARE(archive_service::entries(State::archived).size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestArchiveService)
#include "tst_archive_service.moc"
