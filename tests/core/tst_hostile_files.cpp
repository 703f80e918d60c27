// Damaged and hostile data files through what the program does with them:
// the loads of start-up, the clients listing and search, the export and the
// saves of a client, a branch and a theme. Whatever the file holds, nothing
// fails, what could be read is all there, a damaged file is kept aside
// byte for byte, and the user is told which file it was.

#include "core/config/settings.h"
#include "core/services/branch_service.h"
#include "core/services/client_service.h"
#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_reader.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <set>

namespace {

// A small register as the client form and an earlier version left it.
const QByteArray BASE_CLIENTS = R"([
    {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси", "date": "05.03.2024",
     "name": "Иван Петров", "id_code": "01001", "address": "ул. Руставели, 1", "emails": [],
     "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555111222"}],
     "object_type": "Квартира", "services": [{"name": "Охрана", "price": 1500.0, "currency": "GEL"}],
     "amount": 1500.0, "totals_by_currency": {"GEL": 1500.0}, "comment": ""},
    {"number": "01/000002", "city_code": "01", "city_name": "Тбилиси", "date": "06.03.2024",
     "name": "Пётр Иванов", "id_code": "01002", "address": "", "emails": [], "phones": [],
     "object_type": "", "services": [], "amount": 0, "totals_by_currency": {}, "comment": ""},
    {"number": "02/000001", "name": "Нино", "phone": "599 000 111"}
])";
const QByteArray BASE_CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";
const QByteArray BASE_SETTINGS = R"({"theme": "dark"})";
// A marker, not file content: damaged_file() compares the row's content with it and then makes a
// folder of that name instead of writing these bytes.
const QByteArray A_FOLDER = "(a folder in the file's place)";

// Takes the text of one or more records without the outer brackets and sets it in front of the
// base ones; mid(1) drops the "[" of BASE_CLIENTS. The text must not be empty, or the result would
// begin with "[," and be malformed.
QByteArray with_records_before(const QByteArray& records) {
    return "[" + records + "," + BASE_CLIENTS.mid(1);
}

QString path_of(const QString& file) {
    return QDir(storage::DATA_DIR()).filePath(file);
}

// What was kept beside the file: "<file>.corrupt-..." files and folders.
QStringList kept_aside(const QString& file) {
    // Folders are listed too, because a folder found in the file's place is set aside as a folder.
    return QDir(storage::DATA_DIR())
        .entryList({file + ".corrupt-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

int exported_rows(const QString& path) {
    int rows = 0;
    xlsx::read_active_sheet(path, [&](int row, const std::vector<xlsx::Cell>&) {
        // Row 1 is left out as the heading, so the result can be compared with the number of
        // listed records.
        if (row > 1)
            ++rows;
    });
    return rows;
}

// Collects the branch codes that clients still refer to, from city_code and from the part of the
// number before the slash: "02/000001" gives "02". This works without cities.json, so it also
// tells which codes are taken when the branch list is lost.
std::set<std::string> codes_carried(const Json& listing) {
    std::set<std::string> codes;
    for (const Json& client : listing) {
        // The type is tested first because get<std::string>() throws on any other type. Indexing a
        // const Json needs the key to exist, so the listing has to give every client a city_code.
        if (client["city_code"].is_string())
            codes.insert(client["city_code"].get<std::string>());
        const QString number = json_text::member_text(client, "number");
        if (number.contains('/'))
            codes.insert(json_text::to_std(number.section('/', 0, 0)));
    }
    return codes;
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void damaged_file_data();
    void damaged_file();
};

void TestHostileFiles::damaged_file_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("listed");   // records in the clients listing
    QTest::addColumn<bool>("damaged"); // kept aside and reported

    const QString clients = "clients.json";
    // Cut at a fixed number of bytes, so the array is never closed. Nothing is listed from a
    // register that cannot be parsed as a whole.
    QTest::newRow("clients: truncated") << clients << BASE_CLIENTS.left(300) << 0 << true;
    // The register before the NUL bytes is complete, yet the bytes after it make the whole file
    // damaged, and none of its three records is listed.
    QTest::newRow("clients: NUL bytes after the register")
        << clients << BASE_CLIENTS + QByteArray(3, '\0') << 0 << true;
    QTest::newRow("clients: nothing but NUL bytes") << clients << QByteArray(64, '\0') << 0 << true;
    // The byte FF never occurs in UTF-8. A single one inside a name is enough to have the whole
    // file set aside.
    QTest::newRow("clients: one byte that is not UTF-8")
        << clients << QByteArray(BASE_CLIENTS).replace("Нино", "Ни\xffно") << 0 << true;
    QTest::newRow("clients: a folder") << clients << A_FOLDER << 0 << true;
    // Valid JSON of the wrong kind is treated like a file that cannot be parsed, down to the copy
    // kept aside and the notice.
    QTest::newRow("clients: an object where the array belongs")
        << clients << QByteArray(R"({"01/000001": {"name": "Иван"}})") << 0 << true;
    // The brackets balance, so only the depth is at issue: handling this with one nested call per
    // level could exhaust the stack.
    QTest::newRow("clients: nested 200,000 arrays deep")
        << clients << QByteArray(200000, '[') + QByteArray(200000, ']') << 0 << true;
    // A double ends near 1.8e308, so 1e400 cannot be held. The three good records after it are not
    // listed either.
    QTest::newRow("clients: a number beyond the range of numbers")
        << clients << with_records_before(R"({"number": "01/000009", "amount": 1e400})") << 0
        << true;
    // No bytes at all count as an empty register: nothing is kept aside and nothing reported.
    QTest::newRow("clients: empty file") << clients << QByteArray() << 0 << false;
    QTest::newRow("clients: byte-order mark")
        << clients << "\xEF\xBB\xBF" + BASE_CLIENTS << 3 << false;
    // Wrong types inside a record do not make the file damaged. The record is listed beside the
    // three base ones, which gives 4.
    QTest::newRow("clients: members of the wrong types")
        << clients << with_records_before(R"({"number": 42, "name": ["Иван"], "city_code": {"a": 1},
              "phones": "555", "emails": 5, "services": {"x": 1}, "amount": "много",
              "date": true, "totals_by_currency": [], "comment": null})")
        << 4 << false;
    // The word "дорого" also serves as a mark: damaged_file() searches the records for it to check
    // that this one was given no amount.
    QTest::newRow("clients: no amount and a price that is no number")
        << clients << with_records_before(R"({"number": "01/000009", "city_code": "01",
              "services": [{"name": "Охрана", "price": "дорого", "currency": "GEL"}]})")
        << 4 << false;
    // The text closes one object and opens another, so two records are added and 3 + 2 = 5 are
    // listed. The two prices of 1e308 are each valid, but their sum is beyond the range of a
    // double.
    QTest::newRow("clients: huge numbers")
        << clients << with_records_before(R"({"number": "01/000009", "amount": 18446744073709551615,
              "services": [{"price": 1e308}, {"price": 1e308}], "id_code": -9223372036854775808},
              {"number": "01/000010", "amount": 1.7976931348623157e308, "phones": [],
              "services": [], "city_code": "01"})")
        << 5 << false;
    // The five elements are not listed, but they must still be in the register after the save at
    // the end of damaged_file().
    QTest::newRow("clients: elements that are no records")
        << clients << with_records_before(R"(1, "текст", null, [], true)") << 3 << false;

    // From here on clients.json is the intact base register, so 3 records must be listed whatever
    // has become of the branches or the settings.
    const QString cities = "cities.json";
    QTest::newRow("cities: not UTF-8")
        << cities << QByteArray("{\"01\": {\"name\": \"\xC0\"}}") << 3 << true;
    QTest::newRow("cities: a folder") << cities << A_FOLDER << 3 << true;
    QTest::newRow("cities: an array")
        << cities << QByteArray(R"([{"name": "Тбилиси"}])") << 3 << true;
    QTest::newRow("cities: truncated") << cities << BASE_CITIES.left(20) << 3 << true;
    QTest::newRow("cities: members of the wrong types")
        << cities << QByteArray(R"({"01": "Тбилиси", "02": {"name": 5}, "03": null})") << 3
        << false;

    const QString settings = "settings.json";
    QTest::newRow("settings: not UTF-8")
        << settings << QByteArray("{\"theme\": \"\xFF\"}") << 3 << true;
    QTest::newRow("settings: a folder") << settings << A_FOLDER << 3 << true;
    // The first 9 bytes are {"theme": with no value after the colon.
    QTest::newRow("settings: truncated") << settings << BASE_SETTINGS.left(9) << 3 << true;
    QTest::newRow("settings: a theme of the wrong type")
        << settings << QByteArray(R"({"theme": ["dark"]})") << 3 << false;
}

void TestHostileFiles::damaged_file() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, listed);
    QFETCH(bool, damaged);

    test_env::fresh_data_dir();
    test_env::write_file(path_of("clients.json"), BASE_CLIENTS);
    test_env::write_file(path_of("cities.json"), BASE_CITIES);
    test_env::write_file(path_of("settings.json"), BASE_SETTINGS);
    // The base file has to go first, since a folder cannot be made under a name that a file still
    // holds.
    QFile::remove(path_of(file));
    if (content == A_FOLDER)
        test_env::write_file(path_of(file) + "/inside.txt", "kept");
    else
        test_env::write_file(path_of(file), content);

    // Start-up and the clients page: what the window reads.
    storage::load_clients();
    settings::get_theme();
    const Json listing = client_service::get_clients_with_city();
    storage::load_cities();
    QCOMPARE(int(listing.size()), listed);

    // Search and the branch filter work on what was listed.
    QCOMPARE(client_service::search_and_filter(QString(), std::nullopt), listing);
    // The query is in capitals and the names are not, so the match has to ignore case for Cyrillic
    // too. With nothing listed the loop simply does not run.
    for (const Json& client : client_service::search_and_filter(QString("ИВАН"), QString("01"))) {
        QVERIFY(json_text::member_text(client, "name").contains("Иван"));
        QCOMPARE(client["city_code"].get<std::string>(), std::string("01"));
    }

    // The export writes every listed record.
    const QString workbook = QDir(test_env::temp_dir()).filePath("export.xlsx");
    const auto exported = excel_service::export_to_path(workbook);
    // With no listed records the outcome is checked instead of a workbook.
    if (listed == 0)
        QCOMPARE(exported.outcome, excel_service::ExportOutcome::empty_register);
    else
        QCOMPARE(exported_rows(workbook), listed);

    // A damaged file is kept aside at once, and the user is told which it was.
    const QStringList notices = storage::take_notices();
    const QStringList aside = kept_aside(file);
    if (damaged) {
        QVERIFY2(notices.join('\n').contains(file), qPrintable(notices.join('\n')));
        // Ties the test to the wording shown to the user: a notice for a damaged file has to keep
        // this phrase.
        QVERIFY2(notices.join('\n').contains("ничего не"), qPrintable(notices.join('\n')));
        // A folder has no bytes to compare; its inside.txt is read at the end instead. For a file
        // the count is checked before first(), which needs a list that is not empty.
        if (content != A_FOLDER) {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(test_env::read_file(path_of(aside.first())), content);
        }
    } else {
        QCOMPARE(aside, QStringList());
    }
    // The state to measure the saves against, taken before any of them. dump() leaves Cyrillic
    // letters unescaped by default, which lets the search for "дорого" find the record.
    const Json readable_before = storage::load_clients();
    // A record whose total cannot be computed is listed, but never given one.
    for (const Json& record : readable_before)
        if (record.is_object() && record.contains("services") &&
            record.dump().find("дорого") != std::string::npos)
            QVERIFY(!record.contains("amount"));

    // The saves: a client the way the form saves one, a branch, a theme.
    Json clients = storage::load_clients();
    const QString number = client_service::generate_contract_number("01");
    clients.push_back(Json{{"number", json_text::to_std(number)}, {"city_code", "01"}});
    storage::save_clients(clients);
    const QString code = branch_service::generate_branch_code(branch_service::get_all_branches());
    // With cities.json lost the branch list no longer shows 01 and 02, but clients still carry
    // them. A new branch given one of those codes would take over the clients of the old one.
    QVERIFY2(!codes_carried(listing).count(json_text::to_std(code)), qPrintable(code));
    branch_service::add_branch(code, Json{{"name", "Новый"}});
    settings::set_theme("light");

    // Everything that could be read is still there, with the new record.
    Json expected = readable_before;
    // The whole register is compared, not just its size, so elements that are no records, members
    // of wrong types and huge numbers have to survive the save and the load unchanged.
    expected.push_back(clients.back());
    QCOMPARE(storage::load_clients(), expected);
    QCOMPARE(client_service::get_clients_with_city().size(), size_t(listed + 1));
    QVERIFY(branch_service::get_all_branches().contains(json_text::to_std(code)));
    QCOMPARE(settings::get_theme(), QString("light"));

    // What was kept aside is still as it was; nothing else lies about.
    const QStringList kept = kept_aside(file);
    // Still one at most: the saves and loads since the first check must not set the same file
    // aside again.
    QCOMPARE(kept.size(), damaged ? 1 : 0);
    if (content == A_FOLDER)
        QCOMPARE(test_env::read_file(path_of(kept.first()) + "/inside.txt"), QByteArray("kept"));
    else if (damaged)
        QCOMPARE(test_env::read_file(path_of(kept.first())), content);
    // Names the full content of the data directory, so a temporary file left by a save fails the
    // test, and so would a workbook exported into this directory. The list is sorted because
    // entryList() returns names in order, with the kept copy among the others.
    QStringList files = QStringList{"cities.json", "clients.json", "settings.json"} + kept;
    files.sort();
    QCOMPARE(QDir(storage::DATA_DIR()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             files);
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
