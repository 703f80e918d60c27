// Branches: codes, adding, renaming and the two deletion tests.

#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// Puts the text in the register as it stands, past client_service, so a test can start from
// records that lack a city_code or whose code and number disagree.
void store_clients(const char* text) {
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), text);
}
void store_cities(const char* text) {
    test_env::write_file(storage::file_path(storage::CITIES_FILE), text);
}
// Raw bytes instead of parsed JSON, so a comparison also notices a change in member order,
// indentation or escaping.
QByteArray file_bytes(const char* name) {
    return test_env::read_file(storage::file_path(name));
}

// Turns the outcome into one value to compare: the message of a UserError, or an empty string when
// nothing was thrown. Any other exception type passes through to the test runner.
QString error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const UserError& error) {
        return error.message();
    }
    return {};
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data is no
// test of its own: it fills the table for the slot it is named after, so the two names must change
// together.
class TestBranchService : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so no row sees branches or
    // clients left by the one before it.
    void init() { test_env::fresh_data_dir(); }

    void code_generation_data();
    void code_generation();
    void add_then_next_code();
    void adding_a_taken_code_changes_nothing();
    void rename_keeps_other_members();
    void update_of_unknown_code();
    void listing_as_the_windows_show_it();
    void deletion_tests_data();
    void deletion_tests();
    void delete_allowed_after_client_removed();
    void delete_unknown_code_does_nothing();
};

// The expected code is one above the highest number in use, padded to at least two digits. The
// number may come from the branches in the first column or from the clients in the third.
void TestBranchService::code_generation_data() {
    QTest::addColumn<QByteArray>("cities");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("clients"); // stored in clients.json; none when empty
    QTest::newRow("no branches") << QByteArray("{}") << "01" << QByteArray();
    // Codes 03 and 04 are free, yet 5 + 1 gives 06: counting goes from the highest code, not the
    // first free one.
    QTest::newRow("gap not reused")
        << QByteArray(R"({"01":{},"02":{},"05":{}})") << "06" << QByteArray();
    // Two digits are a minimum width and not a limit: 9 + 1 fills both places, and in the next row
    // 99 + 1 grows to three.
    QTest::newRow("09 then 10") << QByteArray(R"({"09":{}})") << "10" << QByteArray();
    QTest::newRow("99 then 100") << QByteArray(R"({"99":{}})") << "100" << QByteArray();
    // 0100 counts as 100, the highest here. Its leading zero is not carried over to the new code.
    QTest::newRow("0100 then 101") << QByteArray(R"({"01":{},"0100":{}})") << "101" << QByteArray();
    QTest::newRow("07 and 007 read as 7")
        << QByteArray(R"({"007":{},"07":{}})") << "08" << QByteArray();
    QTest::newRow("imported code that is no number is passed over")
        << QByteArray(R"({"AB":{},"03":{}})") << "04" << QByteArray();
    QTest::newRow("only such codes") << QByteArray(R"({"AB":{}})") << "01" << QByteArray();
    // One more than this does not fit a signed 64-bit integer. The next code must still be the
    // next number up, not a negative or wrapped one.
    QTest::newRow("largest 64-bit code")
        << QByteArray(R"({"9223372036854775807":{}})") << "9223372036854775808" << QByteArray();
    // A branch that is gone (deleted, or its file damaged) still has clients:
    // its code is never handed out again, or they would join the new branch.
    QTest::newRow("codes clients still carry are skipped")
        << QByteArray("{}") << "04"
        << QByteArray(R"([{"number": "01/000001", "city_code": "01"}, {"number": "03/000007"}])");
    // The record carries two codes, 02 in its number and 07 in city_code. Both are taken into
    // account and the higher one decides: 7 + 1 gives 08.
    QTest::newRow("a client's code with another number prefix")
        << QByteArray(R"({"02":{}})") << "08"
        << QByteArray(R"([{"number": "02/000001", "city_code": "07"}])");
    // The city_code 9 is a JSON number and not text. Were it counted, the result would be 10
    // instead of 03. The numeric contract number and the bare 7 must not raise an error either.
    QTest::newRow("clients' codes that are no numbers are passed over")
        << QByteArray(R"({"02":{}})") << "03"
        << QByteArray(R"([{"number": "AB/000001", "city_code": 9}, {"number": 5}, 7])");
}

// The branches go in as an argument, but the clients are looked up in the data directory, so their
// file has to be written before the call.
void TestBranchService::code_generation() {
    QFETCH(QByteArray, cities);
    QFETCH(QString, code);
    QFETCH(QByteArray, clients);
    if (!clients.isEmpty())
        test_env::write_file(storage::file_path(storage::CLIENTS_FILE), clients);
    QCOMPARE(branch_service::generate_branch_code(Json::parse(cities.constData())), code);
}

void TestBranchService::add_then_next_code() {
    const QString first = branch_service::generate_branch_code(branch_service::get_all_branches());
    QCOMPARE(branch_service::add_branch(first, Json{{"name", "Тбилиси"}}), QString("01"));
    QCOMPARE(branch_service::generate_branch_code(branch_service::get_all_branches()),
             QString("02"));
}

// The refusal has to come before anything is stored, hence the byte comparison of the file around
// the failed call.
void TestBranchService::adding_a_taken_code_changes_nothing() {
    branch_service::add_branch("03", Json{{"name", "Первый"}});
    const QByteArray before = file_bytes(storage::CITIES_FILE);
    QCOMPARE(error_of([] {
                 branch_service::add_branch("03", Json{{"name", "Второй"}});
             }),
             QString("Филиал с таким кодом уже существует"));
    QCOMPARE(file_bytes(storage::CITIES_FILE), before);
    // Codes compare as text: 3 is not 03.
    branch_service::add_branch("3", Json{{"name", "Третий"}});
    // The two are 03 and 3; the refused second 03 must not have added a third.
    QCOMPARE(branch_service::get_all_branches().size(), size_t(2));
}

void TestBranchService::rename_keeps_other_members() {
    store_cities(R"({"01": {"name": "A", "date": "01.02.2024", "address": "ул. 1",
                            "branch_type": "Склад", "comment": "к"}})");
    // The blanks around the new name are trimmed before it is stored.
    branch_service::rename_branch("01", QStringLiteral("  Б "));
    // Pins the exact file format as well as the data: members in their stored order, four spaces
    // of indentation, Cyrillic letters unescaped and no line break at the end.
    QCOMPARE(file_bytes(storage::CITIES_FILE),
             QByteArray("{\n    \"01\": {\n        \"name\": \"Б\",\n        \"date\": "
                        "\"01.02.2024\",\n        \"address\": \"ул. 1\",\n        "
                        "\"branch_type\": \"Склад\",\n        \"comment\": \"к\"\n    }\n}"));
}

// An update never creates a branch: a code that is not stored is reported to the user.
void TestBranchService::update_of_unknown_code() {
    QCOMPARE(error_of([] {
                 branch_service::update_branch("09", Json{{"name", "X"}});
             }),
             QString("Филиал не найден"));
}

void TestBranchService::listing_as_the_windows_show_it() {
    // Besides one ordinary record there are a blank name, a numeric name with a null comment, and
    // an entry that is no object at all. Each of them must still be listed.
    store_cities(R"({"03": {"name": "Запад", "branch_type": "Склад", "date": "01.02.2024"},
                     "01": {"name": "  ", "address": "ул. 1"},
                     "07": {"name": 5, "comment": null}, "09": "не запись"})");
    const std::vector<branch_service::Branch> branches = branch_service::list_branches();
    QStringList codes, titles;
    for (const branch_service::Branch& branch : branches) {
        codes << branch.code;
        titles << branch.title();
    }
    // In stored order; a blank name or one that is no text is titled by the code.
    QCOMPARE(codes, (QStringList{"03", "01", "07", "09"}));
    QCOMPARE(titles, (QStringList{"Запад", "01", "07", "09"}));
    QCOMPARE(branches[0].texts.branch_type, QString("Склад"));
    QCOMPARE(branches[0].texts.date, QString("01.02.2024"));
    QCOMPARE(branches[1].texts.address, QString("ул. 1"));
    QCOMPARE(branches[2].texts.comment, QString());

    const std::optional<branch_service::Branch> found = branch_service::find_branch("03");
    QVERIFY(found);
    QCOMPARE(found->texts.name, QString("Запад"));
    // Lookup compares codes as text, just as adding does, so 3 does not find 03.
    QVERIFY(!branch_service::find_branch("3"));
    QVERIFY(!branch_service::find_branch(""));
}

// All rows ask about branch 12. The guard and the deletion have a column each, so a row shows
// which of the two departs from the expected answer.
void TestBranchService::deletion_tests_data() {
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<bool>("guard_allows");
    QTest::addColumn<bool>("delete_allows");
    QTest::newRow("no clients") << QByteArray("[]") << true << true;
    QTest::newRow("client numbered under the branch")
        << QByteArray(R"([{"number": "12/000001", "city_code": "12"}])") << false << false;
    // The text 123/000001 does begin with 12, so a plain prefix comparison would wrongly keep the
    // branch. The code has to be compared up to the slash.
    QTest::newRow("prefix 123 is another branch")
        << QByteArray(R"([{"number": "123/000001", "city_code": "123"}])") << true << true;
    // The deletion asks the guard's question again itself (another operator
    // may have filed the client after the guard was asked).
    QTest::newRow("filed under the branch by code only")
        << QByteArray(R"([{"number": "05/000001", "city_code": "12"}])") << false << false;
    // The guard and the deletion ask one question: a number that still
    // begins with the code keeps the branch, whatever the record's code says.
    QTest::newRow("numbered under the branch, filed under another")
        << QByteArray(R"([{"number": "12/000001", "city_code": "05"}])") << false << false;
    QTest::newRow("no code, prefix only: migration makes the guard see it")
        << QByteArray(R"([{"number": "12/000007"}])") << false << false;
}

void TestBranchService::deletion_tests() {
    QFETCH(QByteArray, clients);
    QFETCH(bool, guard_allows);
    QFETCH(bool, delete_allows);
    store_cities(R"({"12": {"name": "Двенадцать"}, "05": {"name": "Пять"}})");
    store_clients(clients.constData());
    QCOMPARE(branch_service::can_delete_branch("12"), guard_allows);

    // Taken after the guard has been asked, so that only what the deletion itself does to the
    // clients file is compared.
    const QByteArray clients_before = file_bytes(storage::CLIENTS_FILE);
    const QString error = error_of([] { branch_service::delete_branch("12"); });
    QCOMPARE(error.isEmpty(), delete_allows);
    if (!delete_allows)
        QCOMPARE(error, QString("Нельзя удалить филиал: есть объекты"));
    // A refused deletion leaves the branch in place and an allowed one removes it, so the result
    // must be the opposite of the flag.
    QCOMPARE(branch_service::get_all_branches().contains("12"), !delete_allows);
    QCOMPARE(file_bytes(storage::CLIENTS_FILE), clients_before); // clients never touched
}

void TestBranchService::delete_allowed_after_client_removed() {
    store_cities(R"({"01": {"name": "A"}})");
    store_clients(R"([{"number": "01/000001", "city_code": "01"}])");
    QVERIFY(!branch_service::can_delete_branch("01"));
    // The guard has already answered once for this branch. Its next answer must follow the changed
    // register and not repeat the first.
    client_service::delete_client("01/000001");
    QVERIFY(branch_service::can_delete_branch("01"));
    branch_service::delete_branch("01");
    QCOMPARE(branch_service::get_all_branches(), Json::object());
}

void TestBranchService::delete_unknown_code_does_nothing() {
    // Without this precondition the same check after the deletion would not show that the call
    // created no file.
    QVERIFY(!QFile::exists(storage::file_path(storage::CITIES_FILE)));
    branch_service::delete_branch("42");
    QVERIFY(!QFile::exists(storage::file_path(storage::CITIES_FILE)));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBranchService)
#include "tst_branch_service.moc"
