// What only the register on a PostgreSQL server does: its schema steps and
// a newer schema refused, the copy from a data folder and back (record for
// record, byte for byte), a connection lost during a save and in the middle
// of an import, the server's notifications, and the messages that say what
// to fix. The cases every home shares are in tst_store_conformance.

#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/server/server_store.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The number is padded to six digits: client(2) is 01/000002 and client(250, "05") is 05/000250.
Json client(int i, const QString& code = QStringLiteral("01")) {
    return Json::object({{"number", json_text::to_std(QStringLiteral("%1/%2").arg(code).arg(
                                        i, 6, 10, QLatin1Char('0')))},
                         {"city_code", json_text::to_std(code)},
                         {"name", json_text::to_std(QStringLiteral("Клиент %1").arg(i))},
                         {"phones", Json::array()},
                         {"services", Json::array()},
                         {"amount", 0}});
}

// Asks the server directly, past the store and its cache, so it shows what was really committed.
// The table name is joined into the text because SQL cannot bind an identifier as a parameter.
qint64 count(const QString& conninfo, const char* table) {
    return test_server::query(conninfo,
                              QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table))
        .toLongLong();
}

// Gives an empty string when the action throws nothing, so a test that looks for a text in the
// message fails if the expected error did not come. Exceptions other than MessageError pass
// through.
QString message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const MessageError& error) {
        return error.message();
    }
    return {};
}

// Another program adds a client the way the store does: the row, the
// register's counter up, the announcement.
void added_by_another_program(const QString& conninfo, const QString& number) {
    // One arg() call fills every %1, so the number column and the number inside the JSON record
    // agree.
    test_server::query(
        conninfo, QStringLiteral("INSERT INTO clients (number, city_code, name, record) VALUES "
                                 "('%1', '01', 'Чужой', '{\"number\": \"%1\", \"name\": "
                                 "\"Чужой\"}')")
                      .arg(number));
    // The counter goes up before the announcement, because the payload sent below is read from it.
    test_server::query(conninfo, "UPDATE kestro_register SET change = change + 1");
    test_server::query(conninfo, "SELECT pg_notify('kestro_register', "
                                 "(SELECT change FROM kestro_register)::text)");
}

// Replaces the value of a key that is there and appends the pair if it is not: "host=a user=b"
// with user and clerk becomes "host=a user=clerk". A value is taken to end at the first space, so
// quoted values with spaces do not fit.
QString with(const QString& conninfo, const QString& key, const QString& value) {
    QString changed = conninfo;
    const QRegularExpression existing(key + QStringLiteral("=\\S+"));
    if (changed.contains(existing))
        changed.replace(existing, key + QLatin1Char('=') + value);
    else
        changed += QLatin1Char(' ') + key + QLatin1Char('=') + value;
    return changed;
}

} // namespace

// Every test except the one on message texts connects to a server and starts with
// SKIP_WITHOUT_SERVER. The tests share no register: each makes its own database, and init and
// cleanup leave no store installed between them.
class ServerStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a row cannot
    // see the files or the store of the row before it.
    void init() {
        test_env::fresh_data_dir();
        store::install(nullptr);
    }
    // Runs after a failed check too, so a store left installed by a test that returned early is
    // still removed.
    void cleanup() { store::install(nullptr); }

    void an_empty_database_gets_the_schema_and_a_newer_one_is_refused() {
        SKIP_WITHOUT_SERVER();
        // The braces below end the store's life at once, so the next one opens the database as a
        // program started later would.
        const QString conninfo = test_server::fresh_database();
        { store::ServerStore made(conninfo); }
        QCOMPARE(test_server::query(conninfo, "SELECT version FROM kestro_schema").toInt(),
                 store::SCHEMA_VERSION);
        { store::ServerStore again(conninfo); } // nothing to do the second time
        // One row of data, so that the count after the refusal can show that nothing was cleared.
        test_server::query(conninfo, "INSERT INTO clients (number, record) VALUES ('x', '{}')");
        test_server::query(conninfo, "UPDATE kestro_schema SET version = 99");
        // The table names are joined in sorted order into one string, so comparing two strings
        // shows whether the refused start made or dropped a table.
        const QString before =
            test_server::query(conninfo, "SELECT string_agg(tablename, ',' ORDER BY tablename) "
                                         "FROM pg_tables WHERE schemaname = 'public'")
                .toString();

        // The refusal comes from the constructor, so no store object exists afterwards. The
        // message must say both that the schema is newer and that nothing was changed.
        const QString message = message_of([&] { store::ServerStore newer(conninfo); });
        QVERIFY2(message.contains(QStringLiteral("более новой версией")), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("ничего не изменено")));
        // The version must still be 99: a start that wrote its own version first and refused
        // afterwards would be caught here.
        QCOMPARE(test_server::query(conninfo, "SELECT version FROM kestro_schema").toInt(), 99);
        QCOMPARE(count(conninfo, "clients"), qint64(1));
        QCOMPARE(test_server::query(conninfo, "SELECT string_agg(tablename, ',' ORDER BY "
                                              "tablename) FROM pg_tables WHERE schemaname = "
                                              "'public'")
                     .toString(),
                 before);
    }

    void folder_to_server_and_back_is_equal_byte_for_byte() {
        SKIP_WITHOUT_SERVER();
        // A register as several versions of the program and other tools left
        // it: an old record with "phone" only, members the program does not
        // know, an entry that is no record, branches in no sorted order.
        const Json clients = Json::parse(R"([
            {"number": "10/000001", "city_code": "10", "name": "Старый", "phone": "555 12 34"},
            {"number": "02/000007", "city_code": "02", "city_name": "Батуми", "date": "01.02.2023",
             "name": "O\u0027Brien; DROP TABLE clients", "emails": [{"type": "Основная",
             "email": "a@b.ge", "warning": false}], "phones": [{"type": "Основной",
             "code": "🇬🇪 +995", "number": "555000000"}], "object_type": "Офис",
             "services": [{"name": "Охрана", "price": 1500.0, "currency": "GEL"}],
             "amount": 1500.0, "totals_by_currency": {"GEL": 1500.0}, "comment": "а\nб",
             "extra": {"deep": [1, 2.5, null]}},
            17,
            {"name": "Без номера"}
        ])");
        // The keys stand as 10, 02, 7, which is neither text nor number order. A copy that sorted
        // them would fail the byte comparison at the end.
        const Json cities = Json::parse(R"({"10": {"name": "Тбилиси"}, "02": {"name": "Батуми",
            "date": "", "address": "", "branch_type": "Филиал", "comment": ""}, "7": {"name": "7"}})");
        // The register is written through storage first, so the bytes kept for comparison have the
        // program's own formatting and not that of the literals above.
        storage::save_clients(clients);
        storage::save_cities(cities);
        const QByteArray clients_bytes =
            test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
        const QByteArray cities_bytes =
            test_env::read_file(storage::file_path(storage::CITIES_FILE));

        const QString conninfo = test_server::fresh_database();
        store::ServerStore server(conninfo);
        int calls = 0;
        // The progress callback is counted to show that the copy reports at all. How often it is
        // called is left open.
        store::copy_folder_to_server(server, [&calls](int, int) {
            ++calls;
            return true;
        });
        QVERIFY(calls > 0);
        // Checks the way to the server on its own, so a fault there is not mistaken for one in
        // writing the files.
        QCOMPARE(server.contents().clients, clients);
        QCOMPARE(server.contents().cities, cities);
        // The server holds a register by now, so a second copy must be refused. The message is
        // compared in full, and a copy that went through would give an empty string.
        QCOMPARE(message_of([&] { store::copy_folder_to_server(server); }),
                 QStringLiteral("В базе данных на сервере уже есть реестр: копировать можно "
                                "только в пустую базу."));

        // A second folder, so the files written back do not replace the ones the register came
        // from.
        const QString back = test_env::temp_dir();
        store::save_register_as_files(server, back);
        QCOMPARE(test_env::read_file(QDir(back).filePath("clients.json")), clients_bytes);
        QCOMPARE(test_env::read_file(QDir(back).filePath("cities.json")), cities_bytes);
        // No settings were saved by this test, so only the file's presence is checked, not its
        // bytes.
        QVERIFY(QFileInfo::exists(QDir(back).filePath("settings.json")));
    }

    void a_folder_with_one_number_twice_is_not_copied() {
        SKIP_WITHOUT_SERVER();
        // The repeated number comes last, after two entries that are fine on their own. The
        // message must name it, so the user can find it in the folder.
        storage::save_clients(Json::array({client(1), client(2), client(1)}));
        const QString conninfo = test_server::fresh_database();
        store::ServerStore server(conninfo);
        QVERIFY(message_of([&] {
                    store::copy_folder_to_server(server);
                }).contains(QStringLiteral("01/000001")));
        // The entries before the repeated one must not stay behind: a part-filled register would
        // also block the next copy, which needs an empty database.
        QVERIFY(server.empty_register());
    }

    void a_copy_cut_off_half_way_leaves_nothing() {
        SKIP_WITHOUT_SERVER();
        Json clients = Json::array();
        // 1200 records are enough for the progress to pass 500 while rows are still to be sent.
        for (int i = 1; i <= 1200; ++i)
            clients.push_back(client(i));
        storage::save_clients(clients);
        storage::save_cities(Json::object({{"01", Json::object({{"name", "Первый"}})}}));
        const QString conninfo = test_server::fresh_database();
        store::ServerStore server(conninfo);
        const QString message = message_of([&] {
            // The callback runs inside the copy, so cutting the connection here hits it between
            // two steps of its work, without threads or timing.
            store::copy_folder_to_server(server, [&](int done, int) {
                if (done >= 500) // part of the rows are sent: the server goes
                    test_server::drop_connections(conninfo);
                return true;
            });
        });
        QVERIFY2(message.contains(QStringLiteral("Связь с сервером")), qPrintable(message));
        // Clients and branches are counted separately, because the copy writes both tables and
        // either could be left part-filled.
        QCOMPARE(count(conninfo, "clients"), qint64(0));
        QCOMPARE(count(conninfo, "branches"), qint64(0));
        QVERIFY(server.empty_register()); // connected again by itself
    }

    void an_import_cut_off_in_the_middle_writes_nothing() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        store::install(std::make_unique<store::ServerStore>(conninfo));
        // This client is committed before the import and must outlive its failure. It is not const
        // because add_client takes a record it can change, and the result is compared with the
        // register at the end.
        Json kept = client(1);
        client_service::add_client(kept);
        Json first = Json::array();
        Json second = Json::array();
        // Numbers 2 to 249 go into the first batch and 250 to 500 into the second, all in branch
        // 05.
        for (int i = 2; i <= 500; ++i)
            (i < 250 ? first : second).push_back(client(i, QStringLiteral("05")));
        const QString message = message_of([&] {
            // Both batches belong to one write, so the failure of the second must also undo the
            // first, which had already been handed over.
            store::write([&](store::Change& change) {
                change.import_batch(Json::object({{"05", Json::object({{"name", "Пятый"}})}}),
                                    first, Json::array());
                // The cut falls between the batches: the first call has returned and the second
                // finds the connection gone.
                test_server::drop_connections(conninfo);
                change.import_batch(Json::object(), second, Json::array());
            });
        });
        QVERIFY2(message.contains(QStringLiteral("Связь с сервером")), qPrintable(message));
        QCOMPARE(count(conninfo, "clients"), qint64(1));
        // Branch 05 came with the first batch and must be gone too. The kept client's own branch
        // was not added as a row, so the right count is zero.
        QCOMPARE(count(conninfo, "branches"), qint64(0));
        register_cache::reset();
        QCOMPARE(register_cache::clients(), Json::array({kept})); // read again after reconnecting
    }

    void a_save_during_a_lost_connection_fails_and_the_next_one_reconnects() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        store::install(std::make_unique<store::ServerStore>(conninfo));
        Json first = client(1);
        client_service::add_client(first);
        // The cut comes between two saves, so the store learns of it only when the next save uses
        // the connection.
        test_server::drop_connections(conninfo);

        const Json typed = client(2);
        const QString message =
            message_of([&] { client_service::save_client_record(typed, std::nullopt, false); });
        // The message must say that the change was not saved, and the count below confirms it:
        // still one row, so the failed save was not quietly repeated.
        QVERIFY2(message.contains(QStringLiteral("изменение не сохранено")), qPrintable(message));
        QCOMPARE(count(conninfo, "clients"), qint64(1));
        // The form still holds `typed`; saving it again works.
        client_service::save_client_record(typed, std::nullopt, false);
        QCOMPARE(count(conninfo, "clients"), qint64(2));
    }

    void other_programs_changes_are_announced_and_own_ones_are_not() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        auto owned = std::make_unique<store::ServerStore>(conninfo);
        // Asked before the move: afterwards the pointer is empty and the store belongs to the
        // installed slot.
        QVERIFY(owned->listening());
        store::install(std::move(owned));
        int heard = 0;
        store::set_change_listener([&heard] { ++heard; });

        Json own = client(1);
        client_service::add_client(own);
        // qWait keeps the event loop running, so an announcement of the program's own change would
        // have time to arrive and be counted. A plain sleep would prove nothing.
        QTest::qWait(300);
        QCOMPARE(heard, 0);

        added_by_another_program(conninfo, QStringLiteral("01/000002"));
        // Polls until the call arrives, for at most two seconds, since the notification comes at a
        // moment the test does not control.
        QTRY_COMPARE_WITH_TIMEOUT(heard, 1, 2000);
        QCOMPARE(register_cache::size(), 2); // the next listing reads it
        // The listener holds a reference to the local heard, so it must be taken away before the
        // function returns.
        store::set_change_listener({});
    }

    void an_edit_after_another_programs_change_asks_data() {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed") << false;
        QTest::newRow("deleted") << true;
    }
    // Runs once for each row above. The edit begins from a copy that is out of date, the save must
    // refuse it and tell which case it is, and a second save that starts from the current state
    // must go through.
    void an_edit_after_another_programs_change_asks() {
        SKIP_WITHOUT_SERVER();
        QFETCH(bool, deleted);
        const QString conninfo = test_server::fresh_database();
        store::install(std::make_unique<store::ServerStore>(conninfo));
        for (int i = 1; i <= 3; ++i) {
            Json record = client(i);
            client_service::add_client(record);
        }
        // The form opens client 2; meanwhile another program changes or
        // deletes it (and the register's counter goes up, as the store does).
        const Json opened = register_cache::clients()[1];
        // Built from the opened record, so the two versions differ in the name alone and the
        // conflict's record can be compared whole.
        Json theirs = opened;
        theirs["name"] = "Их правка";
        if (deleted)
            test_server::query(conninfo, "DELETE FROM clients WHERE number = '01/000002'");
        else
            test_server::query(conninfo, "UPDATE clients SET record = ?, name = ? WHERE number = ?",
                               {QString::fromStdString(theirs.dump()), QStringLiteral("Их правка"),
                                QStringLiteral("01/000002")});
        // The counter goes up but no notification is sent, so the save itself has to find the
        // change and cannot rely on having been told.
        test_server::query(conninfo, "UPDATE kestro_register SET change = change + 1");

        Json mine = opened;
        mine["name"] = "Моя правка";
        try {
            client_service::save_client_record(mine, opened, false);
            // Reached only if the save did not throw. Without it the test would go on as if the
            // conflict had been reported.
            QFAIL("an edit over another program's change was stored");
        } catch (const client_service::EditConflict& conflict) {
            QCOMPARE(conflict.kind(), deleted ? client_service::EditConflict::Kind::deleted
                                              : client_service::EditConflict::Kind::changed);
            // A deleted client has no current record to show, so the record in the conflict is
            // checked only for the changed case.
            if (!deleted)
                QCOMPARE(conflict.current(), theirs);
        }
        // Saving over it (as the form does when asked to) stores the edit.
        client_service::save_client_record(
            mine, deleted ? std::nullopt : std::optional<Json>(theirs), false);
        register_cache::reset();
        // In its place, or added anew when it was gone.
        QCOMPARE(register_cache::clients()[deleted ? 2 : 1], mine);
        // Three in both cases: three rows with one replaced, or the two left after the delete and
        // the one added again. In the second case the edit stands last, at index 2, behind clients
        // 1 and 3.
        QCOMPARE(count(conninfo, "clients"), qint64(3));
    }

    void after_reconnecting_each_change_is_heard_once() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        store::install(std::make_unique<store::ServerStore>(conninfo));
        // The cast is valid because the store installed on the line above is a ServerStore. It is
        // needed to ask listening() after the store has been handed over.
        auto& server = static_cast<store::ServerStore&>(store::current());
        int heard = 0;
        store::set_change_listener([&heard] { ++heard; });
        Json first = client(1);
        client_service::add_client(first);

        // The connection is cut twice; each time the save that finds it gone
        // fails and the next one connects again.
        for (int cut = 0; cut < 2; ++cut) {
            test_server::drop_connections(conninfo);
            // The same number is used for the failing save and the one that follows, 10 in the
            // first pass and 11 in the second. Had the failed save stored its row after all, the
            // repeat would meet a number already taken.
            const QString message = message_of(
                [&] { client_service::save_client_record(client(10 + cut), std::nullopt, false); });
            QVERIFY2(message.contains(QStringLiteral("Связь с сервером")), qPrintable(message));
            client_service::save_client_record(client(10 + cut), std::nullopt, false);
            // In PostgreSQL LISTEN belongs to the session and ends with it, so a new connection
            // must ask for the notifications again. Without that, saves would work while other
            // programs' changes went unheard.
            QVERIFY(server.listening());
        }
        QTest::qWait(300);
        QCOMPARE(heard, 0); // the program's own saves

        added_by_another_program(conninfo, QStringLiteral("01/000099"));
        // This check stops at the first call, so a second one from a subscription made twice would
        // go unnoticed. That is why a further wait and a second comparison follow.
        QTRY_COMPARE_WITH_TIMEOUT(heard, 1, 2000);
        QTest::qWait(300); // no second call follows
        QCOMPARE(heard, 1);
        // The four are numbers 1, 10 and 11 from this program and 99 from the other.
        QCOMPARE(register_cache::size(), 4);
        store::set_change_listener({});
    }

    void connection_faults_name_what_to_fix_data() {
        // A change is one or more key=value pairs separated by spaces. They are laid over a
        // conninfo that works, so only the named part is wrong in each row.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such database") << "dbname=no_such_database"
                                          << "нет такой базы данных";
        QTest::newRow("no such user") << "user=no_such_user"
                                      << "нет такого пользователя";
        // The address is the local computer, so the host is found and the fault is the port where
        // nothing answers. The next row has the opposite fault: names under .invalid are reserved
        // and do not resolve.
        QTest::newRow("nobody listens") << "host=127.0.0.1 port=1"
                                        << "недоступен";
        QTest::newRow("no such host") << "host=no-such-host.invalid"
                                      << "недоступен";
        // The test server takes TLS with a certificate of its own: one that
        // must be checked against a root this computer does not have fails.
        QTest::newRow("TLS certificate not checkable")
            << "host=127.0.0.1 sslmode=verify-full sslrootcert=no-such-root.crt"
            << "Защищённое соединение (TLS)";
    }
    void connection_faults_name_what_to_fix() {
        SKIP_WITHOUT_SERVER();
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QString conninfo = test_server::fresh_database();
        for (const QString& part : change.split(QLatin1Char(' '))) {
            const qsizetype equals = part.indexOf(QLatin1Char('='));
            conninfo = with(conninfo, part.left(equals), part.mid(equals + 1));
        }
        // The constructor connects, so making the store is enough to bring out the fault.
        const QString message = message_of([&] { store::ServerStore failing(conninfo); });
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void missing_rights_are_named() {
        SKIP_WITHOUT_SERVER();
        const QString conninfo = test_server::fresh_database();
        // Roles belong to the whole server and outlast a fresh database, so clerk may be there
        // from an earlier run. PostgreSQL has no IF NOT EXISTS for CREATE ROLE, hence the block.
        test_server::query(conninfo, "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                     "rolname = 'clerk') THEN CREATE ROLE clerk LOGIN; END IF; "
                                     "END $$");
        // The role may log in but is granted nothing here, so the failure is meant to come from
        // its rights in the database and not from the login.
        const QString message =
            message_of([&] { store::ServerStore clerk(with(conninfo, "user", "clerk")); });
        QVERIFY2(message.contains(QStringLiteral("Недостаточно прав")), qPrintable(message));
    }

    void server_messages_are_told_apart_data() {
        // The rows pair a server's text with its SQLSTATE. An empty state stands for faults that
        // come without one, where only the text can decide.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password") << "FATAL:  password authentication failed for user \"u\""
                                  << ""
                                  << "не принял пароль";
        QTest::newRow("no password") << "fe_sendauth: no password supplied"
                                     << ""
                                     << "не принял пароль";
        QTest::newRow("pg_hba") << "FATAL:  no pg_hba.conf entry for host \"10.0.0.5\""
                                << ""
                                << "pg_hba.conf";
        QTest::newRow("certificate") << "SSL error: certificate verify failed"
                                     << ""
                                     << "TLS";
        // 42501 is PostgreSQL's code for insufficient privilege.
        QTest::newRow("rights") << "ERROR:  permission denied for table clients"
                                << "42501"
                                << "Недостаточно прав";
        QTest::newRow("refused") << "Connection refused\n\tIs the server running"
                                 << ""
                                 << "недоступен";
        QTest::newRow("lost") << "server closed the connection unexpectedly"
                              << ""
                              << "Связь с сервером";
        // The text mentions SSL, but the server ended the session: 57P01 is its code for a
        // shutdown by the administrator. It must be told as a lost connection, not as a TLS fault.
        QTest::newRow("lost over TLS")
            << "FATAL:  terminating connection due to administrator command\n"
               "SSL connection has been closed unexpectedly"
            << "57P01"
            << "Связь с сервером";
        // The same trap without a state: SSL stands in the text, yet the end of the stream means
        // that the connection is gone.
        QTest::newRow("TLS closed under a statement") << "SSL SYSCALL error: EOF detected"
                                                      << ""
                                                      << "Связь с сервером";
        // A text that matches none of the known cases must point the user to the log.
        QTest::newRow("other") << "ERROR:  something else"
                               << "XX000"
                               << "журнал";
    }
    void server_messages_are_told_apart() {
        QFETCH(QString, text);
        QFETCH(QString, state);
        QFETCH(QString, expected);
        // Works on strings alone, so this test needs no server. The name of the server must come
        // back in the message whatever the fault, so the user knows which connection is meant.
        const QString message = store::describe_server_error(text, state, "сервер db:5432/k");
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("сервер db:5432/k")));
    }
};

// Makes a QCoreApplication without a GUI. The tests that wait for notifications need its event
// loop.
QTEST_GUILESS_MAIN(ServerStoreTest)
#include "tst_server_store.moc"
