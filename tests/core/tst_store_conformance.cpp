// Every case of the register's store, run against both homes: the data
// folder and a PostgreSQL server (a new database per case). Each case works
// through the services, then forgets the register cache and reads the
// register again from its home, so what is checked is what was stored.

#include "core/services/archive_service.h"
#include "core/services/branch_service.h"
#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "support/test_env.h"

#ifdef KESTRO_SERVER_STORE
#include "core/storage/server/server_store.h"
#include "support/test_server.h"
#endif

#include <QtTest>

#include <memory>

namespace {

// Builds a record with its members in a fixed order. An empty number leaves the member out
// altogether instead of storing an empty text, and that is how a test asks add_client to draw one.
Json client(const QString& number, const QString& code, const QString& name) {
    Json record = Json::object();
    if (!number.isEmpty())
        record["number"] = json_text::to_std(number);
    record["city_code"] = json_text::to_std(code);
    record["name"] = json_text::to_std(name);
    record["phones"] = Json::array();
    record["services"] = Json::array();
    record["amount"] = 0;
    return record;
}

// Everything but the name is fixed, so two calls with the same name give equal objects. Tests rely
// on that when they compare a stored branch with a newly built one.
Json branch(const QString& name) {
    return Json::object({{"name", json_text::to_std(name)},
                         {"date", "01.02.2024"},
                         {"address", "ул. Руставели, 1"},
                         {"branch_type", "Филиал"},
                         {"comment", ""}});
}

// The register as its home holds it now.
Json stored_clients() {
    // The reset has to come first: without it the next call would answer from memory, and a change
    // that never reached its home would go unnoticed. The result is a copy, so it outlives later
    // resets and writes.
    register_cache::reset();
    return register_cache::clients();
}

// Gives a reference into the cache, unlike stored_clients. Copy what must last beyond the next
// reset, as the branches test does with the branch it opened.
const Json& stored_cities() {
    register_cache::reset();
    return register_cache::cities();
}

QStringList stored_numbers() {
    QStringList numbers;
    // The numbers come in register order and are not sorted, so comparing the list also checks
    // where each record stands.
    for (const Json& record : stored_clients())
        numbers << json_text::member_text(record, "number");
    return numbers;
}

// Runs the action and gives the text the user would see. An action that does not throw gives an
// empty text, so a comparison with an expected message fails. Exceptions of other types pass
// through and fail the test.
QString message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const MessageError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Runs the same cases on each home, so that both stores are held to one behaviour. A _data slot
// lists the homes as rows, USE_HOME then puts the store on a new empty register or skips the row,
// and the test works through the services. Checks go through the stored_ helpers, which drop the
// cache before reading. The installed store is shared by the whole process, so cleanup puts the
// default back after each row.
class StoreConformance : public QObject {
    Q_OBJECT

    static void homes() {
        QTest::addColumn<QString>("home");
        // This row is present in every build; the server row exists only where the server store is
        // compiled in.
        QTest::newRow("folder") << QStringLiteral("folder");
#ifdef KESTRO_SERVER_STORE
        QTest::newRow("server") << QStringLiteral("server");
#endif
    }

    // Puts the store on a new, empty register in the row's home.
    static bool use_home(const QString& home) {
        // Done for the server row as well, so no row meets files from an earlier one. Installing
        // null puts the store back on the data folder, which is why the folder row is ready at
        // once.
        test_env::fresh_data_dir();
        store::install(nullptr);
        if (home == QLatin1String("folder"))
            return true;
#ifdef KESTRO_SERVER_STORE
        // False here means there is no server to connect to. The macro turns that into a skipped
        // row, not a failed one.
        if (test_server::server().isEmpty())
            return false;
        // Ownership of the new store passes to the store module, which holds it until the next
        // install.
        store::install(std::make_unique<store::ServerStore>(test_server::fresh_database()));
        return true;
#else
        return false;
#endif
    }

// Has to be a macro: QFETCH declares home in the test's own body, and QSKIP returns from the
// function it stands in. In a helper function it would leave only the helper, and the test would
// go on without its home.
#define USE_HOME()                                                                                 \
    QFETCH(QString, home);                                                                         \
    if (!use_home(home))                                                                           \
        QSKIP("No PostgreSQL test server (ctest starts one)");

private slots:
    void cleanup() {
        // QtTest calls this after a failed row too, so a server store never stays installed for
        // the next one.
        store::install(nullptr);
    }

    void numbers_are_drawn_and_never_given_twice_data() {
        homes();
    }
    // Follows one branch through the ways a number is given: drawn, typed, and proposed by a form.
    // A number already in use is either refused or drawn again, depending on who chose it.
    void numbers_are_drawn_and_never_given_twice() {
        USE_HOME();
        branch_service::add_branch(QStringLiteral("05"), branch(QStringLiteral("Пятый")));
        // Neither record has a number, so add_client has to draw one: the branch code, a slash and
        // six digits, counting up from 000001.
        Json first = client({}, QStringLiteral("05"), QStringLiteral("Первый"));
        Json second = client({}, QStringLiteral("05"), QStringLiteral("Второй"));
        QCOMPARE(client_service::add_client(first)["number"], Json("05/000001"));
        QCOMPARE(client_service::add_client(second)["number"], Json("05/000002"));

        // A number already in the record is taken as typed, so it is refused and not replaced by
        // the next one.
        Json taken = client(QStringLiteral("05/000001"), QStringLiteral("05"), QStringLiteral("Д"));
        QCOMPARE(message_of([&] { client_service::add_client(taken); }),
                 QStringLiteral("Такой номер уже существует"));
        // The form proposed a number another operator has taken since: it is
        // drawn again and said.
        const client_service::SavedClient saved = client_service::save_client_record(
            client(QStringLiteral("05/000002"), QStringLiteral("05"), QStringLiteral("Третий")),
            std::nullopt, true);
        QVERIFY(saved.drawn_again);
        QCOMPARE(saved.number, QStringLiteral("05/000003"));
        // A number typed by hand that is taken is refused.
        QCOMPARE(message_of([&] {
                     client_service::save_client_record(client(QStringLiteral("05/000003"),
                                                               QStringLiteral("05"),
                                                               QStringLiteral("Четвёртый")),
                                                        std::nullopt, false);
                 }),
                 QStringLiteral("Номер договора уже занят"));

        // The extra brackets keep the commas of the list from being read as separate arguments of
        // the macro.
        QCOMPARE(stored_numbers(), (QStringList{"05/000001", "05/000002", "05/000003"}));
        // The two refused clients used up no number: three are stored, so the next is 000004.
        QCOMPARE(client_service::generate_contract_number(QStringLiteral("05")),
                 QStringLiteral("05/000004"));
    }

    void an_edit_replaces_only_what_was_read_data() {
        homes();
    }
    // The caller hands back the record as it was read along with the edited one. The store
    // compares the former with what it holds now, so a form opened before someone else's change
    // cannot overwrite that change.
    void an_edit_replaces_only_what_was_read() {
        USE_HOME();
        // Three records, so that the one in the middle is edited and a change of place would show
        // on either side.
        for (const char* number : {"01/000001", "01/000002", "01/000003"}) {
            Json record = client(QString::fromLatin1(number), QStringLiteral("01"),
                                 QStringLiteral("Клиент ") + QString::fromLatin1(number));
            client_service::add_client(record);
        }
        // Kept as read, because it serves below as the base of both the first edit and the late
        // one.
        const Json opened = stored_clients()[1];
        Json edited = opened;
        edited["name"] = "Изменённый";
        edited["comment"] = "строка 1\nстрока 2";
        QVERIFY(client_service::save_client_record(edited, opened, false).replaced);
        QCOMPARE(stored_clients()[1], edited); // same place, whole record
        QCOMPARE(stored_numbers(), (QStringList{"01/000001", "01/000002", "01/000003"}));

        // The form still holds the record as it was before that edit.
        Json late = opened;
        late["name"] = "Поздняя правка";
        try {
            client_service::save_client_record(late, opened, false);
            QFAIL("an edit over a changed record was stored");
        } catch (const client_service::EditConflict& conflict) {
            QCOMPARE(conflict.kind(), client_service::EditConflict::Kind::changed);
            // The exception carries the record as it is stored now, so the form can show what the
            // other user wrote.
            QCOMPARE(conflict.current(), edited);
        }
        QCOMPARE(stored_clients()[1], edited);

        // A number changed to one another record holds.
        Json clash = edited;
        clash["number"] = "01/000003";
        QCOMPARE(message_of([&] { client_service::save_client_record(clash, edited, false); }),
                 QStringLiteral("Номер договора уже занят"));

        client_service::delete_client(QStringLiteral("01/000002"));
        try {
            // The base given is the record's last stored state, so the conflict can only come from
            // the delete.
            client_service::save_client_record(late, edited, false);
            QFAIL("an edit of a deleted record was stored");
        } catch (const client_service::EditConflict& conflict) {
            QCOMPARE(conflict.kind(), client_service::EditConflict::Kind::deleted);
        }
        QCOMPARE(stored_numbers(), (QStringList{"01/000001", "01/000003"}));
    }

    // The archive: out of the register and back, the deleted kept, numbers
    // held while archived, a number taken meanwhile, the expiry.
    void archive_round_trip_data() {
        homes();
    }
    // One long story in which each step rests on the one before, so the numbers and places below
    // depend on the order of the calls.
    void archive_round_trip() {
        USE_HOME();
        using archive_service::State;
        branch_service::add_branch(QStringLiteral("03"), branch(QStringLiteral("Третий")));
        // The clients have no number, so they get 03/000001, 03/000002 and 03/000003 in this
        // order.
        for (const char* name : {"Первый", "Второй", "Третий"}) {
            Json record = client({}, QStringLiteral("03"), QString::fromUtf8(name));
            client_service::add_client(record);
        }
        // A copy of the third client, compared later with the archived record and again with the
        // restored one: neither move may change a member.
        Json kept = stored_clients()[2];
        archive_service::archive_client(QStringLiteral("03/000003"));
        QCOMPARE(stored_numbers(), (QStringList{"03/000001", "03/000002"}));
        std::vector<archive_service::Entry> archived = archive_service::entries(State::archived);
        QCOMPARE(archived.size(), size_t(1));
        QCOMPARE(archived[0].record, kept);
        QVERIFY(archived[0].at.isValid());
        // The archived number stays taken: not drawn, not typed.
        QCOMPARE(client_service::generate_contract_number(QStringLiteral("03")),
                 QStringLiteral("03/000004"));
        Json typed = client(QStringLiteral("03/000003"), QStringLiteral("03"), QStringLiteral("Т"));
        QCOMPARE(message_of([&] { client_service::add_client(typed); }),
                 QStringLiteral("Такой номер уже существует"));

        // A delete keeps the client among the deleted; its number is free.
        const QString deleted = client_service::delete_client(QStringLiteral("03/000002"));
        QVERIFY(!deleted.isEmpty());
        QCOMPARE(stored_numbers(), QStringList{"03/000001"});
        QCOMPARE(archive_service::entries(State::deleted).size(), size_t(1));
        // Takes over the freed number, which sets up the clash for the restore that follows.
        Json reuse = client(QStringLiteral("03/000002"), QStringLiteral("03"), QStringLiteral("Н"));
        client_service::add_client(reuse);
        // Its restore finds the number taken and asks for another.
        try {
            // The failed restore must leave the entry among the deleted, since the next call
            // restores it by the same id.
            archive_service::restore(deleted);
            QFAIL("a restore over a taken number was stored");
        } catch (const archive_service::NumberTaken& taken) {
            QCOMPARE(taken.number(), QStringLiteral("03/000002"));
        }
        // The second argument replaces the number the record was deleted with, so the two clients
        // can stand side by side.
        QCOMPARE(archive_service::restore(deleted, QStringLiteral("03/000010")),
                 QStringLiteral("03/000010"));
        QCOMPARE(stored_numbers(), (QStringList{"03/000001", "03/000002", "03/000010"}));
        QVERIFY(archive_service::entries(State::deleted).empty());

        // The archived one comes back under its own number.
        QCOMPARE(archive_service::restore(archived[0].id), QStringLiteral("03/000003"));
        // The restored client goes to the end and not back to its old place: the order is now
        // 000001, 000002, 000010, 000003, hence index 3.
        QCOMPARE(stored_clients()[3], kept);
        QVERIFY(archive_service::entries(State::archived).empty());
        // Uses the same id a second time, as a user would whose list still shows an entry another
        // user has restored.
        QCOMPARE(message_of([&] { archive_service::restore(archived[0].id); }),
                 QStringLiteral("Запись уже убрана из архива другим пользователем"));

        // The deleted are kept for their days, then dropped; archived ones stay.
        client_service::delete_client(QStringLiteral("03/000001"));
        archive_service::archive_client(QStringLiteral("03/000002"));
        // The time is an argument of drop_expired, so days can pass without waiting. At 29 days
        // the deleted entry stays and nothing is counted; at 31 days it goes and the count is 1.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(archive_service::drop_expired(now.addDays(29)), 0);
        QCOMPARE(archive_service::drop_expired(now.addDays(31)), 1);
        QVERIFY(archive_service::entries(State::deleted).empty());
        const std::vector<archive_service::Entry> left = archive_service::entries(State::archived);
        QCOMPARE(left.size(), size_t(1));
        // An archived entry does not run out, so it goes only when it is dropped by its id.
        archive_service::drop(left[0].id);
        QCOMPARE(store::current().archive(), Json::array());
    }

    void deleting_data() {
        homes();
    }
    void deleting() {
        USE_HOME();
        for (const char* number : {"02/000001", "02/000002"}) {
            Json record =
                client(QString::fromLatin1(number), QStringLiteral("02"), QStringLiteral("К"));
            client_service::add_client(record);
        }
        client_service::delete_client(QStringLiteral("02/000001"));
        client_service::delete_client(QStringLiteral("02/999999")); // none: no error
        QCOMPARE(stored_numbers(), QStringList{"02/000002"});
        // A deleted number is drawn again only as the branch's next one.
        QCOMPARE(client_service::generate_contract_number(QStringLiteral("02")),
                 QStringLiteral("02/000003"));
    }

    void an_import_batch_lands_whole_data() {
        homes();
    }
    // One batch brings new branches and 600 clients into a register that already has one of each.
    // Nothing may be missing, doubled or moved afterwards.
    void an_import_batch_lands_whole() {
        USE_HOME();
        branch_service::add_branch(QStringLiteral("01"), branch(QStringLiteral("Первый")));
        Json existing = client(QStringLiteral("01/000001"), QStringLiteral("01"), "Был");
        client_service::add_client(existing);
        // Code 07 stands before 03 so that the order of adding can be told from sorted order.
        Json branches = Json::object({{"07", Json::object({{"name", "Филиал 07"}})},
                                      {"03", Json::object({{"name", "Филиал 03"}})}});
        Json records = Json::array();
        // The number is padded with zeros to six digits, so i = 42 gives 07/000042.
        for (int i = 1; i <= 600; ++i)
            records.push_back(client(QStringLiteral("07/%1").arg(i, 6, 10, QLatin1Char('0')),
                                     QStringLiteral("07"), QStringLiteral("Импорт %1").arg(i)));
        // The arguments are the branches, the new clients and the updated ones; the last list is
        // empty here.
        store::write(
            [&](store::Change& change) { change.import_batch(branches, records, Json::array()); });

        // The reference keeps the returned copy alive to the end of the test, so the reset inside
        // stored_cities below does not touch it.
        const Json& clients = stored_clients();
        QCOMPARE(clients.size(), size_t(601));
        QCOMPARE(clients[0], existing);
        // The client that was there first holds index 0, so the last of the 600 is at index 600.
        QCOMPARE(clients[600], records[599]);
        QStringList codes;
        for (const auto& [code, record] : stored_cities().items())
            codes << QString::fromStdString(code);
        QCOMPARE(codes, (QStringList{"01", "07", "03"})); // in the order they were added
    }

    void an_import_batch_updates_in_place_data() {
        homes();
    }
    void an_import_batch_updates_in_place() {
        USE_HOME();
        branch_service::add_branch(QStringLiteral("01"), branch(QStringLiteral("Первый")));
        Json first = client(QStringLiteral("01/000001"), QStringLiteral("01"), "Первый");
        Json second = client(QStringLiteral("01/000002"), QStringLiteral("01"), "Второй");
        Json third = client(QStringLiteral("01/000003"), QStringLiteral("01"), "Третий");
        // The loop goes over pointers because a braced list of the records themselves would hold
        // copies.
        for (Json* record : {&first, &second, &third})
            client_service::add_client(*record);
        Json updated_third = third;
        updated_third["name"] = "Третий, обновлён";
        // The comment is a new member, so an update must be able to add to a record and not only
        // change what it has.
        updated_third["comment"] = "из книги";
        Json updated_first = first;
        updated_first["name"] = "Первый, обновлён";
        Json added = client(QStringLiteral("01/000004"), QStringLiteral("01"), "Новый");
        store::write([&](store::Change& change) {
            // The updates come in the reverse of register order, the third client before the
            // first, so they have to be matched to their clients and cannot be applied by
            // position. The second client is in neither list and must stay as it was.
            change.import_batch(Json::object(), Json::array({added}),
                                Json::array({updated_third, updated_first}));
        });
        // Each updated record stands where its client stood; the new one last.
        QCOMPARE(stored_clients(), Json::array({updated_first, second, updated_third, added}));
    }

    void branches_data() {
        homes();
    }
    // Takes a branch through its life: added, renamed, changed by two users, refused a delete
    // while it has a client, and deleted once it has none.
    void branches() {
        USE_HOME();
        QCOMPARE(branch_service::add_branch(QStringLiteral("03"), branch("Третий")),
                 QStringLiteral("03"));
        QCOMPARE(
            message_of([] { branch_service::add_branch(QStringLiteral("03"), branch("Ещё")); }),
            QStringLiteral("Филиал с таким кодом уже существует"));
        // A code proposed by the form and taken meanwhile is drawn again.
        QCOMPARE(branch_service::add_branch(QStringLiteral("03"), branch("Четвёртый"), true),
                 QStringLiteral("04"));

        // A copy made before the rename, so it is out of date by the time update_branch receives
        // it.
        const Json opened = stored_cities()["03"];
        // The spaces around the name are cut off before storing, as the comparison with the bare
        // name shows.
        branch_service::rename_branch(QStringLiteral("03"), QStringLiteral("  Тбилиси  "));
        Json renamed = branch("Тбилиси");
        QCOMPARE(stored_cities()["03"], renamed); // other members and their order kept
        // The record passed as opened still has the old name while the stored one has the new, so
        // the update is refused and not laid over the rename.
        QVERIFY_THROWS_EXCEPTION(branch_service::BranchChanged,
                                 branch_service::update_branch(QStringLiteral("03"),
                                                               Json::object({{"name", "Другое"}}),
                                                               opened));
        QCOMPARE(message_of([] {
                     branch_service::update_branch(QStringLiteral("99"),
                                                   Json::object({{"name", "Нет"}}));
                 }),
                 QStringLiteral("Филиал не найден"));

        // The client belongs to the branch through its city_code, and that link is what blocks the
        // delete.
        Json member = client(QStringLiteral("03/000001"), QStringLiteral("03"), "Клиент");
        client_service::add_client(member);
        QVERIFY(!branch_service::can_delete_branch(QStringLiteral("03")));
        QCOMPARE(message_of([] { branch_service::delete_branch(QStringLiteral("03")); }),
                 QStringLiteral("Нельзя удалить филиал: есть объекты"));
        // The refused delete must leave the branch in its home, not just report an error.
        QVERIFY(stored_cities().contains("03"));

        // A deleted client is still kept for a time, but it no longer holds its branch back.
        client_service::delete_client(QStringLiteral("03/000001"));
        branch_service::delete_branch(QStringLiteral("03"));
        branch_service::delete_branch(QStringLiteral("42")); // none: nothing
        QVERIFY(!stored_cities().contains("03"));
        QVERIFY(stored_cities().contains("04"));
    }

    void hostile_texts_round_trip_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("text");
        // Texts that go wrong when they are pasted into SQL or into an array literal, cut at a
        // zero character, or escaped once too often. PostgreSQL text cannot hold the character
        // U+0000, so the nul row needs care of its own on the server.
        const QList<QPair<const char*, QString>> texts = {
            {"quotes", QStringLiteral("O'Brien \"Ко\" `x` \\ \\\\")},
            {"drop table", QStringLiteral("'; DROP TABLE clients; --")},
            {"nul", QStringLiteral("до") + QChar(u'\0') + QStringLiteral("после")},
            {"long", QString(10000, QChar(u'Ж'))},
            {"emoji", QStringLiteral("🇬🇪 ✅ 👩‍👩‍👧 𝄞")},
            {"controls", QStringLiteral("a\tb\r\nc\u2028d\u0001e")},
            {"placeholders", QStringLiteral("? $1 :name %s")},
            {"array syntax", QStringLiteral("{\"a\",NULL},{} \\\" ) ,")},
            {"null word", QStringLiteral("NULL")},
        };
        // homes() cannot be used here: it adds rows with a home alone, and these rows need a text
        // as well.
        QStringList homes_here{QStringLiteral("folder")};
#ifdef KESTRO_SERVER_STORE
        homes_here << QStringLiteral("server");
#endif
        // Pairs each home with each of the nine texts: nine rows for the folder alone, eighteen
        // when the server store is built in.
        for (const QString& home : homes_here)
            for (const auto& [name, text] : texts)
                QTest::addRow("%s %s", qPrintable(home), name) << home << text;
    }
    // Puts the text in each place a user can type it and expects the same characters back from the
    // home, not only from the cache.
    void hostile_texts_round_trip() {
        USE_HOME();
        QFETCH(QString, text);
        branch_service::add_branch(QStringLiteral("01"), branch(text));
        Json record = client({}, QStringLiteral("01"), text);
        record["address"] = json_text::to_std(text);
        record["comment"] = json_text::to_std(text);
        // The text is the name of a member here and not just its value, one level down in a member
        // the program does not know.
        record["unknown member"] = Json::object({{json_text::to_std(text), Json::array({1, 2.5})}});
        const Json added = client_service::add_client(record);
        const Json& clients = stored_clients();
        QCOMPARE(clients.size(), size_t(1));
        // Compared with what add_client returned and not with record, because the returned one has
        // the drawn number.
        QCOMPARE(clients[0], added);
        QCOMPARE(stored_cities()["01"], branch(text));
        // Found by its name, as any other.
        if (!text.contains(QChar(u'\0')))
            QCOMPARE(client_service::search_and_filter(text.left(50), std::nullopt).size(),
                     size_t(1));
    }

    void hostile_texts_round_trip_through_an_import_data() {
        hostile_texts_round_trip_data();
    }
    // The import writes by another path than add_client, so the same texts are sent through it as
    // well.
    void hostile_texts_round_trip_through_an_import() {
        USE_HOME();
        QFETCH(QString, text);
        Json existing = client(QStringLiteral("05/000001"), QStringLiteral("05"), "Был");
        // A first batch sets up the branch and the client that the second batch will update.
        store::write([&](store::Change& change) {
            change.import_batch(Json::object({{"05", branch(QStringLiteral("Пятый"))}}),
                                Json::array({existing}), Json::array());
        });
        // Hostile texts in every place an import writes: a branch, new
        // clients (one of them without a number or a name) and an update.
        Json records = Json::array();
        Json named = client(QStringLiteral("06/000001"), QStringLiteral("06"), text);
        named["comment"] = json_text::to_std(text);
        // Here the text is the name of a member at the top level of the record.
        named[json_text::to_std(text)] = json_text::to_std(text);
        records.push_back(named);
        // Has neither a number nor a name, and the comparison at the end expects it back without
        // them: nothing may be filled in.
        Json bare = Json::object({{"city_code", "06"},
                                  {"comment", json_text::to_std(text)},
                                  {"phones", Json::array()},
                                  {"services", Json::array()},
                                  {"amount", 0}});
        records.push_back(bare);
        // The text itself, up to 40 characters of it, serves as the number, so a number need not
        // have the form of a code and six digits.
        Json numbered = client(text.left(40), QStringLiteral("06"), QStringLiteral("Номер"));
        records.push_back(numbered);
        Json updated = existing;
        updated["name"] = json_text::to_std(text);
        updated["address"] = json_text::to_std(text);
        store::write([&](store::Change& change) {
            change.import_batch(Json::object({{"06", branch(text)}}), records,
                                Json::array({updated}));
        });
        // The updated client keeps the first place, and the new ones follow in the order of the
        // batch.
        QCOMPARE(stored_clients(), Json::array({updated, named, bare, numbered}));
        QCOMPARE(stored_cities()["06"], branch(text));
    }

    void members_the_program_does_not_know_are_kept_data() {
        homes();
    }
    // The unknown members stand before, between and after the known ones, so their order is at
    // stake as well as their values.
    void members_the_program_does_not_know_are_kept() {
        USE_HOME();
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: read as one, it would come
        // back as a neighbouring number. The sign of -0.0 and the point in 1500.0 are just as
        // easily lost.
        Json record = Json::parse(R"({"number": "09/000001", "city_code": "09",
            "zeta": {"nested": [1, 2.5, null, true, "x"], "empty": {}},
            "name": "Клиент", "amount": 1500.0, "phones": [], "services": [],
            "big": 9007199254740993, "small": -0.0, "float": 0.30000000000000004})");
        Json copy = record;
        client_service::add_client(copy);
        // The texts are compared because comparing values is too lenient: 1500 equals 1500.0 and
        // -0.0 equals 0.0, but their texts differ.
        QCOMPARE(stored_clients()[0].dump(), copy.dump());
    }
};

QTEST_GUILESS_MAIN(StoreConformance)
#include "tst_store_conformance.moc"
