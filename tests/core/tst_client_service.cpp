// Client records: migration, the enriched listing, search, numbering, adding
// and deleting.

#include "core/errors.h"
#include "core/services/client_service.h"
#include "core/storage/client_records.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QtTest>

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// Writes the text straight to the register's file, past the storage's own save, so a test can
// plant records in an old shape or layout.
void store_clients(const char* text) {
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), text);
}
void store_cities(const char* text) {
    test_env::write_file(storage::file_path(storage::CITIES_FILE), text);
}
// Gives the raw file content, so that a rewrite shows even when the parsed records would be equal,
// for instance through different spacing.
QByteArray clients_bytes() {
    return test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
}

} // namespace

// The slots work on real files in a data folder. Most plant a register with store_clients, call
// the service and then look at its result, at the file, or at both.
class TestClientService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so records and
    // numbers planted by one case cannot reach the next.
    void init() { test_env::fresh_data_dir(); }

    void migration_data();
    void migration();
    void listing_writes_back_once();
    void listing_of_empty_register_writes_nothing();
    void listing_survives_failed_write_back();
    void listing_branch_names_data();
    void listing_branch_names();
    void search_and_filter_data();
    void search_and_filter();
    void contract_number_data();
    void contract_number();
    void add_client_rules_data();
    void add_client_rules();
    void add_client_refusals_data();
    void add_client_refusals();
    void add_client_member_order();
    void calculate_total_data();
    void calculate_total();
    void normalize_phones_data();
    void normalize_phones();
    void delete_client_removes_every_match();
};

// Each row gives a record, the same record after migration and whether migration reports a change.
// That report matters as much as the content, since a listing should leave an up-to-date file
// alone.
void TestClientService::migration_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("migrated");
    QTest::addColumn<bool>("changed");
    // The missing members are appended in a fixed order: city_code, phones, services, amount. The
    // old phone member stays beside the list made from it, and the amount of no services is an
    // integer 0.
    QTest::newRow("legacy phone, no lists, no amount")
        << QByteArray(R"({"number": "03/000017", "phone": "555 12 34"})")
        << QByteArray(R"({"number": "03/000017", "phone": "555 12 34", "city_code": "03",
              "phones": [{"code": "+995", "number": "555 12 34"}], "services": [], "amount": 0})")
        << true;
    // With no slash there is nothing to take a code from. No empty city_code is added either, so
    // the record counts as unchanged.
    QTest::newRow("number without slash keeps no code")
        << QByteArray(R"({"number": "17", "phones": [], "services": [], "amount": 0})")
        << QByteArray(R"({"number": "17", "phones": [], "services": [], "amount": 0})") << false;
    // An existing list wins over the old phone member even when it is empty; otherwise a number
    // the user removed would come back. The empty city_code is filled where it stands, without
    // moving to the end.
    QTest::newRow("empty phones list is left alone, empty code is filled")
        << QByteArray(R"({"number": "01/000001", "city_code": "", "phones": [], "phone": "5",
              "services": [], "amount": 5})")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "phones": [], "phone": "5",
              "services": [], "amount": 5})")
        << true;
    // The text price counts like a number: 100 + 50.5 = 150.5. The price itself stays text in the
    // record.
    QTest::newRow("amount from the services")
        << QByteArray(R"({"number": "02/000001", "city_code": "02", "phones": [],
              "services": [{"name": "Монтаж", "price": 100}, {"name": "Ремонт", "price": "50.5"}]})")
        << QByteArray(R"({"number": "02/000001", "city_code": "02", "phones": [],
              "services": [{"name": "Монтаж", "price": 100}, {"name": "Ремонт", "price": "50.5"}],
              "amount": 150.5})")
        << true;
    QTest::newRow("code taken before the first slash only")
        << QByteArray(R"({"number": "7/1/2", "phones": [], "services": [], "amount": 0})")
        << QByteArray(R"({"number": "7/1/2", "phones": [], "services": [], "amount": 0,
              "city_code": "7"})")
        << true;
    // A total nobody can vouch for is not stored: the readers' default applies.
    QTest::newRow("a price that is no number leaves the amount out")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "phones": [],
              "services": [{"price": "abc"}]})")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "phones": [],
              "services": [{"price": "abc"}]})")
        << false;
    // Each price fits a double, but their sum of 2e308 is beyond its largest value, about 1.8e308,
    // and becomes infinity. JSON has no way to write that number.
    QTest::newRow("prices too large to add up leave the amount out")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "phones": [],
              "services": [{"price": 1e308}, {"price": 1e308}]})")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "phones": [],
              "services": [{"price": 1e308}, {"price": 1e308}]})")
        << false;
    // A services member that is no list counts as no services, hence the amount 0. The numeric
    // number yields no code, and the existing city_code 7 is not replaced.
    QTest::newRow("members of another type are kept as they are")
        << QByteArray(R"({"number": 5, "city_code": 7, "phones": "555", "services": "x"})")
        << QByteArray(R"({"number": 5, "city_code": 7, "phones": "555", "services": "x",
              "amount": 0})")
        << true;
}

// migrate_clients works in place on the whole array and returns whether it altered something, so
// the record is wrapped in an array of one.
void TestClientService::migration() {
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, migrated);
    QFETCH(bool, changed);
    Json clients = Json::array({Json::parse(record.constData())});
    QCOMPARE(client_records::migrate_clients(clients), changed);
    const Json expected = Json::parse(migrated.constData());
    // The text also tells 0 from 0.0, which compare equal as JSON numbers.
    QCOMPARE(clients[0].dump(), expected.dump()); // dump compares member order too
}

// The first listing migrates the old record and saves it; the second finds it up to date and must
// not touch the file.
void TestClientService::listing_writes_back_once() {
    store_clients(R"([{"number": "03/000017", "name": "Old", "phone": "555"}])");
    const Json listing = client_service::get_clients_with_city();
    QCOMPARE(listing.size(), size_t(1));
    const Json stored = storage::load_clients();
    // The record's own members keep their places and the new ones follow them.
    QCOMPARE(keys_of(stored[0]), (std::vector<std::string>{"number", "name", "phone", "city_code",
                                                           "phones", "services", "amount"}));
    QCOMPARE(stored[0]["phones"][0]["number"].get<std::string>(), std::string("555"));
    // With no services the total is the integer 0, not 0.0.
    QVERIFY(stored[0]["amount"].is_number_integer());

    const QDateTime written = QFileInfo(storage::file_path(storage::CLIENTS_FILE)).lastModified();
    const QByteArray bytes = clients_bytes();
    // Lets the clock move on, so that a second write would carry a later modification time. Equal
    // bytes alone would not reveal a rewrite of the same content.
    QTest::qWait(20);
    client_service::get_clients_with_city();
    QCOMPARE(clients_bytes(), bytes);
    QCOMPARE(QFileInfo(storage::file_path(storage::CLIENTS_FILE)).lastModified(), written);
}

// Covers both forms of an empty register: no file at all, which a listing must not create, and a
// file holding an empty list, which must stay byte for byte.
void TestClientService::listing_of_empty_register_writes_nothing() {
    QCOMPARE(client_service::get_clients_with_city(), Json::array());
    QVERIFY(!QFileInfo::exists(storage::file_path(storage::CLIENTS_FILE)));
    store_clients("[]");
    QCOMPARE(client_service::get_clients_with_city(), Json::array());
    QCOMPARE(clients_bytes(), QByteArray("[]"));
}

void TestClientService::listing_survives_failed_write_back() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    // A data folder that takes no writes (here: a file size limit of 0).
    store_clients(R"([{"number": "03/000017", "phone": "555"}, {"number": "03/000018"}])");
    // Keeps the unmigrated content for the comparison after both listings.
    const QByteArray before = clients_bytes();
    // Drops notices that are already waiting, so the count below covers these two listings alone.
    storage::take_notices();
    Json listing;
    Json again;
    // Lists twice under the limit. The file still holds the old records at the second call, so it
    // meets the same unsaved migration again, yet the user should be told once.
    test_env::with_file_size_limit(0, [&] {
        listing = client_service::get_clients_with_city();
        again = client_service::get_clients_with_city();
    });

    // Migrated in memory, listed in full, the file as it was, said once.
    QCOMPARE(listing.size(), size_t(2));
    QCOMPARE(listing[0]["phones"][0]["number"].get<std::string>(), std::string("555"));
    // The second listing has to be as complete as the first, although nothing of the first reached
    // the disk.
    QCOMPARE(QString::fromStdString(again.dump()), QString::fromStdString(listing.dump()));
    QCOMPARE(clients_bytes(), before);
    const QStringList notices = storage::take_notices();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("сохранить их не удалось"), qPrintable(notices.first()));
}

// The city_code column holds JSON text rather than a plain string, so a row can tell a null code
// from a quoted one.
void TestClientService::listing_branch_names_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("city_code");
    QTest::addColumn<QString>("city_name");
    // The stored city_name is outdated on purpose: the listing must show the name from the branch
    // table.
    QTest::newRow("current branch name, not the stored one")
        << QByteArray(R"({"number": "01/000001", "city_code": "01", "city_name": "Старое"})")
        << QByteArray(R"("01")") << "Тбилиси";
    QTest::newRow("code derived from the number")
        << QByteArray(R"({"number": "02/000005"})") << QByteArray(R"("02")") << "Батуми";
    // The missing code appears as null in the listing, while the name falls back to a visible
    // word.
    QTest::newRow("no slash, no code")
        << QByteArray(R"({"number": "17"})") << QByteArray("null") << "Unknown";
    QTest::newRow("branch missing")
        << QByteArray(R"({"number": "09/000001"})") << QByteArray(R"("09")") << "Unknown";
    QTest::newRow("branch without a name")
        << QByteArray(R"({"number": "03/000001"})") << QByteArray(R"("03")") << "Unknown";
}

void TestClientService::listing_branch_names() {
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, city_code);
    QFETCH(QString, city_name);
    // Branch 03 exists but has no name, and 09 is absent altogether. Both cases must end in the
    // same fallback name.
    store_cities(R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}, "03": {"date": ""}})");
    store_clients(("[" + record + "]").constData());
    const Json listing = client_service::get_clients_with_city();
    QCOMPARE(listing[0]["city_code"], Json::parse(city_code.constData()));
    QCOMPARE(json_text::to_qstring(listing[0]["city_name"]), city_name);
    // The enriched copy never goes back to the file.
    QVERIFY(!clients_bytes().contains("Тбилиси"));
}

// A null QString stands for an argument that is not given, an empty one for an argument given as
// empty text. Both must list the whole register.
void TestClientService::search_and_filter_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("city_code");
    QTest::addColumn<QStringList>("numbers");
    const QStringList all{"01/000001", "01/000002", "02/000001", "17"};
    QTest::newRow("nothing given") << QString() << QString() << all;
    QTest::newRow("empty query") << ""
                                 << "" << all;
    QTest::newRow("name, any case") << "иван" << QString() << QStringList{"01/000001"};
    // The query matches no client's own name. It finds 02/000001 through its branch, Батуми, so
    // the search has to run on the enriched listing.
    QTest::newRow("capital Cyrillic branch name") << "БАТ" << QString() << QStringList{"02/000001"};
    QTest::newRow("number part") << "0002" << QString() << QStringList{"01/000002"};
    // The fallback branch name is searched like a real one, which makes records without a branch
    // findable.
    QTest::newRow("the word Unknown finds clients without branch")
        << "unkn" << QString() << QStringList{"17"};
    QTest::newRow("branch filter") << QString() << "01" << QStringList{"01/000001", "01/000002"};
    // Lower-cased, the query is part of the surname Петров, so the row does not depend on ё and е
    // being treated alike. The branch filter has to hold as well.
    QTest::newRow("both tests") << "ПЕТР"
                                << "01" << QStringList{"01/000002"};
    // The query's trailing blank is part of the text sought, and the name Нино has none after it.
    QTest::newRow("no trimming") << "нино " << QString() << QStringList{};
}

void TestClientService::search_and_filter() {
    QFETCH(QString, query);
    QFETCH(QString, city_code);
    QFETCH(QStringList, numbers);
    store_cities(R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})");
    store_clients(R"([{"number": "01/000001", "name": "Иван Иванов"},
                      {"number": "01/000002", "name": "Пётр Петров"},
                      {"number": "02/000001", "name": "Нино"},
                      {"number": "17", "name": "Без филиала"}])");
    // Tests isNull and not isEmpty, since an empty string has to reach the service as a given
    // argument.
    const auto q = query.isNull() ? std::nullopt : std::optional<QString>(query);
    const auto c = city_code.isNull() ? std::nullopt : std::optional<QString>(city_code);
    QStringList found;
    for (const Json& client : client_service::search_and_filter(q, c))
        found << json_text::to_qstring(client["number"]);
    // Compares the order too: matches come in the order of the register.
    QCOMPARE(found, numbers);
}

void TestClientService::contract_number_data() {
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // Readable numbers are 7 and 3, so the next is 8, padded to six digits. The record need not be
    // the last one, and "abc" neither counts nor stops the search.
    QTest::newRow("highest plus one, unreadable skipped")
        << QByteArray(R"([{"number": "01/000007"}, {"number": "01/000003"}, {"number": "01/abc"}])")
        << "01"
        << "01/000008";
    QTest::newRow("no record of the branch") << QByteArray(R"([{"number": "01/000007"}])") << "02"
                                             << "02/000001";
    // Six digits are a minimum width: 999999 + 1 gains a seventh digit instead of being cut or
    // starting over.
    QTest::newRow("seven digits after six nines")
        << QByteArray(R"([{"number": "01/999999"}])") << "01"
        << "01/1000000";
    // "011/000050" also begins with "01", so the branch has to be compared up to the slash. A bare
    // prefix test would give 01/000051 here.
    QTest::newRow("branch 01 ignores branch 011")
        << QByteArray(R"([{"number": "011/000050"}, {"number": "01/000002"}])") << "01"
        << "01/000003";
    QTest::newRow("only unreadable numbers") << QByteArray(R"([{"number": "05/x"}])") << "05"
                                             << "05/000001";
    // The number part lies between the first and the second slash. Its blanks are ignored, so " 41
    // " is read as 41 and followed by 42.
    QTest::newRow("part up to the second slash, spaces allowed")
        << QByteArray(R"([{"number": "03/ 41 /2"}])") << "03"
        << "03/000042";
    // This is the largest signed 64-bit value. Adding one in that type would overflow, so the
    // increment needs a wider range.
    QTest::newRow("largest 64-bit number part")
        << QByteArray(R"([{"number": "01/9223372036854775807"}])") << "01"
        << "01/9223372036854775808";
    // The next number is 10 + 1 = 11, not the free 2. A number that once belonged to a deleted
    // contract is thus not handed out while a higher one exists.
    QTest::newRow("gaps are not reused")
        << QByteArray(R"([{"number": "04/000001"}, {"number": "04/000010"}])") << "04"
        << "04/000011";
}

void TestClientService::contract_number() {
    QFETCH(QByteArray, clients);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    store_clients(clients.constData());
    QCOMPARE(client_service::generate_contract_number(code), expected);
}

// The expected amount is JSON text, because a new client's amount is stored as a floating-point
// number: 1500.0, not 1500.
void TestClientService::add_client_rules_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("amount");
    QTest::newRow("amount text 1500")
        << QByteArray(R"({"city_code": "05", "amount": "1500"})") << QByteArray("1500.0");
    // Text that is not a number as a whole counts as 0. It is read neither as 1, up to the blank,
    // nor as 1500.
    QTest::newRow("amount text with a space")
        << QByteArray(R"({"city_code": "05", "amount": "1 500"})") << QByteArray("0.0");
    // Services override the amount that was typed in: 100 + 50 = 150, and the 9 is dropped.
    QTest::newRow("amount follows the services") << QByteArray(R"({"city_code": "05", "amount": "9",
              "services": [{"name": "Монтаж", "price": 100}, {"name": "Ремонт", "price": 50}]})")
                                                 << QByteArray("150.0");
    QTest::newRow("empty amount") << QByteArray(R"({"city_code": "05", "amount": ""})")
                                  << QByteArray("0.0");
    QTest::newRow("exponent and blanks")
        << QByteArray(R"({"city_code": "05", "amount": " 1e3 "})") << QByteArray("1000.0");
    // 1e400 is beyond the range of a double and would be read as infinity, so it is treated like
    // unreadable text.
    QTest::newRow("infinity is no amount")
        << QByteArray(R"({"city_code": "05", "amount": "1e400"})") << QByteArray("0.0");
}

// The data rows carry no number, so add_client has to assign one: the register holds 05/000004,
// and the new record gets 05/000005.
void TestClientService::add_client_rules() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, amount);
    store_clients(R"([{"number": "05/000004"}])");
    Json record = Json::parse(data.constData());
    const Json stored = client_service::add_client(record);
    QCOMPARE(stored["number"].get<std::string>(), std::string("05/000005"));
    QCOMPARE(record["number"].get<std::string>(),
             std::string("05/000005")); // the caller's record is updated
    // Compares the text, as 150 and 150.0 would pass for equal as numbers.
    QCOMPARE(stored["amount"].dump(), Json::parse(amount.constData()).dump());
    const Json clients = storage::load_clients();
    QCOMPARE(clients.size(), size_t(2));
    // The new record goes to the end of the register, and the returned copy matches the stored one
    // member for member.
    QCOMPARE(clients[1].dump(), stored.dump());
}

void TestClientService::add_client_refusals_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    // The number starts with "01", but no branch is derived from it here, unlike in the migration.
    // Adding a client requires the branch to be given.
    QTest::newRow("no branch") << QByteArray(R"({"number": "01/000009"})")
                               << "Пожалуйста, выберите филиал";
    QTest::newRow("empty branch") << QByteArray(R"({"city_code": "", "number": "01/000009"})")
                                  << "Пожалуйста, выберите филиал";
    QTest::newRow("number taken") << QByteArray(R"({"city_code": "01", "number": "01/000001"})")
                                  << "Такой номер уже существует";
}

// A refusal must come before the register is written, so the file is compared byte for byte as
// well as the message.
void TestClientService::add_client_refusals() {
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    store_clients(R"([{"number": "01/000001"}])");
    const QByteArray before = clients_bytes();
    Json record = Json::parse(data.constData());
    try {
        client_service::add_client(record);
        // Reached when add_client accepts the record. QFAIL records the failure and ends the slot,
        // since without it a missing exception would pass unnoticed.
        QFAIL("no error raised");
    } catch (const UserError& error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(clients_bytes(), before);
}

// Members keep the order in which the caller gave them, and the amount is rewritten in place. The
// missing services list is added at the end.
void TestClientService::add_client_member_order() {
    Json record = parse(R"({"number": "07/000003", "city_code": "07", "date": "05.03.2024",
        "name": "N", "id_code": "", "address": "", "phones": [], "object_type": "", "amount": ""})");
    client_service::add_client(record);
    QCOMPARE(keys_of(storage::load_clients()[0]),
             (std::vector<std::string>{"number", "city_code", "date", "name", "id_code", "address",
                                       "phones", "object_type", "amount", "services"}));
}

void TestClientService::calculate_total_data() {
    QTest::addColumn<QByteArray>("services");
    QTest::addColumn<QByteArray>("total");
    // An empty list gives the integer 0, while a single service already makes the total floating
    // point, as the next row shows with 0.0.
    QTest::newRow("none: integer zero") << QByteArray("[]") << QByteArray("0");
    // A missing, an empty and a null price all add zero. This differs from text such as "abc",
    // which leaves a migrated record without an amount.
    QTest::newRow("missing and empty prices count as zero")
        << QByteArray(R"([{"name": "a"}, {"name": "b", "price": ""}, {"price": null}])")
        << QByteArray("0.0");
    QTest::newRow("text and numbers")
        << QByteArray(R"([{"price": "10.5"}, {"price": 2}])") << QByteArray("12.5");
}

void TestClientService::calculate_total() {
    QFETCH(QByteArray, services);
    QFETCH(QByteArray, total);
    QCOMPARE(client_service::calculate_total(Json::parse(services.constData())).dump(),
             Json::parse(total.constData()).dump());
}

// Shows which source wins: a phones list if there is one, even an empty one, and otherwise the old
// phone member.
void TestClientService::normalize_phones_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("phones");
    QTest::newRow("phones kept even when empty")
        << QByteArray(R"({"phones": [], "phone": "555"})") << QByteArray("[]");
    // Blanks around the number go, the one inside stays, and the list entry gets the code +995.
    QTest::newRow("legacy phone trimmed") << QByteArray(R"({"phone": "  555 1  "})")
                                          << QByteArray(R"([{"code": "+995", "number": "555 1"}])");
    // Null counts as no list, unlike the empty list above.
    QTest::newRow("null phones use the legacy phone")
        << QByteArray(R"({"phones": null, "phone": "7"})")
        << QByteArray(R"([{"code": "+995", "number": "7"}])");
    // A phone of blanks is empty after trimming and must not become an entry without a number.
    QTest::newRow("nothing") << QByteArray(R"({"phone": "   "})") << QByteArray("[]");
}

// normalize_phones returns the list alone, not the record it was read from.
void TestClientService::normalize_phones() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, phones);
    QCOMPARE(client_service::normalize_phones(Json::parse(data.constData())).dump(),
             Json::parse(phones.constData()).dump());
}

// Two records share a number, one on either side of the record to keep. Deleting the first match
// alone, or everything after it, would both fail here.
void TestClientService::delete_client_removes_every_match() {
    // Records in the current shape, so that nothing but the deletion changes the file.
    const char* kept = R"({"number": "01/000002", "city_code": "01", "phones": [],
                           "services": [], "amount": 0})";
    store_clients(QByteArray("[") +
                  R"({"number": "01/000001", "city_code": "01", "name": "a", "phones": [],
                      "services": [], "amount": 0},)" +
                  kept + "," +
                  R"({"number": "01/000001", "city_code": "01", "name": "b", "phones": [],
                      "services": [], "amount": 0}])");
    client_service::delete_client("01/000001");
    QCOMPARE(storage::load_clients().dump(), Json::array({Json::parse(kept)}).dump());
    client_service::delete_client("99/999999"); // not found: no error, file rewritten as is
    QCOMPARE(storage::load_clients().size(), size_t(1));
}

// Supplies main() with a QCoreApplication, so the test runs without a display. The .moc file has
// to be included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestClientService)
#include "tst_client_service.moc"
