// The data folder's lock on its own: where it lives, nesting, a lock held by
// another live program (wait, then busy; or wait, then go on), one left by a
// program that was killed, one left by another computer, and the start-up
// cleanup beside it. The other program is this test started again as a
// child process.

#include "core/services/client_service.h"
#include "core/storage/data_lock.h"
#include "core/storage/storage.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <chrono>
#include <vector>

using child_process::Child;
using namespace std::chrono_literals;

namespace {

// What the wait hook heard.
struct HookLog {
    std::vector<data_lock::WaitPhase> phases;
    int count(data_lock::WaitPhase phase) const {
        return static_cast<int>(std::count(phases.begin(), phases.end(), phase));
    }
};

Json one_client(const char* number) {
    return Json::object({{"number", number}, {"city_code", "01"}, {"name", "Тест"}});
}

// A lock file as another computer's program leaves it: its process, program
// name, host name, host and boot identities, one per line.
bool write_foreign_lock(const QString& path, qint64 age_ms) {
    test_env::write_file(path, "4242\nkestro\nother-office-pc\n0123456789abcdef\nboot-id\n");
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addMSecs(-age_ms),
                            QFileDevice::FileModificationTime);
}

} // namespace

class TestDataLock : public QObject {
    Q_OBJECT

private slots:
    void init() {
        data_dir = test_env::fresh_data_dir();
        data_lock::set_limits(0ms, 0ms);
        log = HookLog{};
        data_lock::set_wait_hook(
            [this](data_lock::WaitPhase phase) { log.phases.push_back(phase); });
    }
    void cleanup() { data_lock::set_wait_hook({}); }

    void lock_file_lives_in_the_data_folder_while_held();
    void holds_nest();
    void live_holder_makes_a_change_wait_then_busy();
    void live_holder_makes_a_save_wait_then_succeed();
    void killed_holders_lock_is_taken_over();
    void lock_left_by_another_computer_data();
    void lock_left_by_another_computer();
    void cleanup_at_start_spares_the_lock_and_others_saves();
    void held_lock_is_freshened_before_a_write();
    void lock_that_cannot_be_written_changes_nothing();

private:
    QString data_dir;
    HookLog log;
};

void TestDataLock::lock_file_lives_in_the_data_folder_while_held() {
    const QString path = QDir(data_dir).filePath(".kestro.lock");
    QCOMPARE(data_lock::lock_path(), path);
    QVERIFY(!data_lock::held());
    {
        const data_lock::Hold hold;
        QVERIFY(data_lock::held());
        QVERIFY(QFileInfo::exists(path));
    }
    QVERIFY(!data_lock::held());
    QVERIFY(!QFileInfo::exists(path));
    // A save takes it for its write and lets it go.
    storage::save_clients(Json::array({one_client("01/000001")}));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(log.phases.empty()); // nobody else held it: no wait
}

void TestDataLock::holds_nest() {
    const QString path = data_lock::lock_path();
    {
        const data_lock::Hold outer;
        {
            const data_lock::Hold inner;
            storage::save_clients(Json::array()); // takes it a third time
        }
        QVERIFY(data_lock::held());
        QVERIFY(QFileInfo::exists(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void TestDataLock::live_holder_makes_a_change_wait_then_busy() {
    storage::save_clients(Json::array({one_client("01/000001")}));
    const QByteArray before = test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
    Child holder(QStringLiteral("hold"), {data_dir});
    QVERIFY(holder.wait_for_line(QStringLiteral("held")));
    data_lock::set_limits(300ms, 0ms);

    // One try only: busy at once, without waiting.
    QVERIFY_THROWS_EXCEPTION(data_lock::FolderBusy, data_lock::Hold{data_lock::Wait::none});
    QVERIFY(log.phases.empty());

    // A change waits its bounded time, keeping the hook busy, then says why.
    Json added = one_client("");
    QString message;
    try {
        client_service::add_client(added);
    } catch (const data_lock::FolderBusy& busy) {
        message = busy.message();
    }
    QCOMPARE(message, QStringLiteral("Папка данных занята другим пользователем, повторите через "
                                     "несколько секунд"));
    QVERIFY(log.count(data_lock::WaitPhase::waiting) > 1);
    QCOMPARE(log.phases.front(), data_lock::WaitPhase::started);
    QCOMPARE(log.phases.back(), data_lock::WaitPhase::finished);
    QCOMPARE(log.count(data_lock::WaitPhase::finished), 1);
    // Nothing was written, and the other program's lock is still there.
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), before);
    QVERIFY(QFileInfo::exists(data_lock::lock_path()));
}

void TestDataLock::live_holder_makes_a_save_wait_then_succeed() {
    storage::save_clients(Json::array({one_client("01/000001")}));
    Child holder(QStringLiteral("hold"), {data_dir, QStringLiteral("400")});
    QVERIFY(holder.wait_for_line(QStringLiteral("held")));
    data_lock::set_limits(30s, 0ms);

    Json added = one_client("");
    client_service::add_client(added);
    QCOMPARE(added["number"].get<std::string>(), std::string("01/000002"));
    QVERIFY(log.count(data_lock::WaitPhase::waiting) > 0);
    QCOMPARE(log.phases.back(), data_lock::WaitPhase::finished);
    QVERIFY(holder.finish());
    QCOMPARE(storage::load_clients().size(), size_t(2));
}

void TestDataLock::killed_holders_lock_is_taken_over() {
    Child holder(QStringLiteral("hold"), {data_dir});
    QVERIFY(holder.wait_for_line(QStringLiteral("held")));
    holder.kill();
    // The dead program's lock file stays behind...
    QVERIFY(QFileInfo::exists(data_lock::lock_path()));
    // ...and is taken over: its process is gone from this computer. The wait
    // limit is far beyond what the take-over needs, and far below the age at
    // which a lock counts as abandoned in any case.
    data_lock::set_limits(10s, 10min);
    Json added = one_client("");
    client_service::add_client(added);
    QCOMPARE(added["number"].get<std::string>(), std::string("01/000001"));
    QVERIFY(!QFileInfo::exists(data_lock::lock_path()));
}

void TestDataLock::lock_left_by_another_computer_data() {
    QTest::addColumn<qint64>("age_ms");
    QTest::addColumn<bool>("taken_over");
    QTest::newRow("fresh: its program may be saving") << qint64(0) << false;
    QTest::newRow("older than the stale age: abandoned") << qint64(60'000) << true;
}

void TestDataLock::lock_left_by_another_computer() {
    QFETCH(qint64, age_ms);
    QFETCH(bool, taken_over);
    // Another computer's process cannot be asked whether it lives: its lock
    // counts as abandoned once it is older than the stale age.
    QVERIFY(write_foreign_lock(data_lock::lock_path(), age_ms));
    data_lock::set_limits(300ms, 10s);
    bool taken = false;
    try {
        const data_lock::Hold hold;
        taken = true;
    } catch (const data_lock::FolderBusy&) {
    }
    QCOMPARE(taken, taken_over);
    QCOMPARE(QFileInfo::exists(data_lock::lock_path()), !taken_over);
}

void TestDataLock::cleanup_at_start_spares_the_lock_and_others_saves() {
    const QDir folder(data_dir);
    const QString temp = folder.filePath("clients.json.kWsZpQ");
    test_env::write_file(temp, "[");
    {
        // Another program holds the lock: its save may be writing that file.
        Child holder(QStringLiteral("hold"), {data_dir});
        QVERIFY(holder.wait_for_line(QStringLiteral("held")));
        QCOMPARE(storage::remove_stale_temp_files(), 0);
        QVERIFY(QFileInfo::exists(temp));
        QVERIFY(QFileInfo::exists(data_lock::lock_path()));
        holder.kill();
    }
    // Nobody holds it: what is left is from an interrupted save. The lock
    // file of the program that was killed is no temporary file of a save.
    QCOMPARE(storage::remove_stale_temp_files(), 1);
    QVERIFY(!QFileInfo::exists(temp));
    QVERIFY(log.phases.empty()); // the cleanup never waits
}

void TestDataLock::held_lock_is_freshened_before_a_write() {
#ifndef Q_OS_UNIX
    QSKIP("a held lock file cannot be removed on Windows, whatever its age");
#endif
    const data_lock::Hold hold;
    QFile lock(data_lock::lock_path());
    QVERIFY(lock.open(QIODevice::ReadOnly));
    const QDateTime hour_ago = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(lock.setFileTime(hour_ago, QFileDevice::FileModificationTime));
    storage::save_clients(Json::array());
    QVERIFY(QFileInfo(data_lock::lock_path()).lastModified() > hour_ago.addSecs(3000));
}

void TestDataLock::lock_that_cannot_be_written_changes_nothing() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    storage::save_clients(Json::array({one_client("01/000001")}));
    const QByteArray before = test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
    QString message;
    // A full disk: not even the lock's few bytes can be written.
    test_env::with_file_size_limit(0, [&] {
        try {
            Json added = one_client("");
            client_service::add_client(added);
        } catch (const StorageError& error) {
            message = error.message();
        }
    });
    QVERIFY2(message.startsWith("Не удалось записать файл блокировки"), qPrintable(message));
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), before);
    QVERIFY(!QFileInfo::exists(data_lock::lock_path()));
    QVERIFY(log.phases.empty()); // nothing to wait for
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const child_process::Roles roles{{QStringLiteral("hold"), child_process::hold_role}};
    if (const std::optional<int> status =
            child_process::run_if_child(QCoreApplication::arguments(), roles))
        return *status;
    TestDataLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_data_lock.moc"
