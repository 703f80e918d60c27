// Reading the exported members while clients.json is parsed: the copies it
// hands out must hold what loading the register gives, and it must decline
// every register that needs the general path.

#include "core/services/export_reader.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// "phones" is not in this list because the copies need not hold whole phone entries. Only the
// "number" of each entry has to agree, and that is compared through phone_numbers().
const char* const EXPORTED[] = {"number",      "date",   "name",  "id_code",  "address",
                                "object_type", "amount", "phone", "city_code"};

// The phone numbers as the export reads them: the "number" of each entry
// that is an object, null for any other entry.
Json phone_numbers(const Json& record) {
    const auto phones = record.find("phones");
    // A missing list and a list of the wrong type stay apart: no member gives the text "absent",
    // while null or "555" come back as they are, so a copy that drops such a member or turns it
    // into [] fails.
    if (phones == record.end() || !phones->is_array())
        return phones == record.end() ? Json("absent") : *phones;
    Json numbers = Json::array();
    // Each entry keeps its place, so lengths and positions are compared too: ["555", 7, {"code":
    // "+995"}, {"number": 12, "x": [1]}, {"number": null}] becomes [null, null, null, 12, null].
    for (const Json& entry : *phones)
        numbers.push_back(entry.is_object() && entry.contains("number") ? entry["number"] : Json());
    return numbers;
}

} // namespace

class TestExportReader : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row, not once per function, so a row does not start
    // with the register of the row before it.
    void init() { test_env::fresh_data_dir(); }
    void copies_match_the_loaded_register_data();
    void copies_match_the_loaded_register();
    void declines_what_needs_the_general_path_data();
    void declines_what_needs_the_general_path();
};

void TestExportReader::copies_match_the_loaded_register_data() {
    QTest::addColumn<QByteArray>("content");
    // Holds just the members whose absence or emptiness makes the reader decline, so the rows
    // built around it are decided by what surrounds the record.
    const QByteArray record = R"({"number": "01/000001", "city_code": "01", "phones": [],
        "services": [], "amount": 0})";
    QTest::newRow("form-saved record") << QByteArray(R"([{"number": "01/000001", "city_code": "01",
        "city_name": "Т", "date": "01.02.2024", "name": "Иван", "id_code": "1", "address": "ул.",
        "emails": [{"type": "Основная", "email": "a@b.c", "warning": false}],
        "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555"}],
        "object_type": "Дом", "services": [{"name": "Монтаж", "price": 10.0, "currency": "GEL"}],
        "amount": 10.0, "totals_by_currency": {"GEL": 10.0}, "comment": "к"}])");
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[" + record + "]";
    // One copy is expected: the {} inside the nested array is not an element of the register and
    // must not be handed out as a record.
    QTest::newRow("elements that are no records") << "[1, \"x\", [2, {}], null, " + record + "]";
    // The second list has to replace the first, not extend it: the phone numbers are ["2"], the
    // name "b" and the amount 2.5.
    QTest::newRow("last of repeated members wins")
        << QByteArray(R"([{"number": "01/1", "city_code": "01", "name": "a", "name": "b",
            "phones": [{"number": "1"}], "phones": [{"number": "2"}], "services": [],
            "amount": 1, "amount": 2.5}])");
    // "services" only has to be present: null and {} are accepted. The last amount is 2^64 - 1,
    // the largest unsigned 64-bit value, which would lose digits if it passed through a double.
    QTest::newRow("odd phone lists")
        << QByteArray(R"([{"number": "01/1", "city_code": "01", "phones": null, "phone": 5,
                           "services": null, "amount": "7"},
                          {"number": "01/2", "city_code": "01", "phones": "555", "services": {},
                           "amount": true},
                          {"number": "01/3", "city_code": "01",
                           "phones": ["555", 7, {"code": "+995"}, {"number": 12, "x": [1]},
                                      {"number": null}],
                           "services": [], "amount": 18446744073709551615}])");
    // Success without a single copy: the reader has to return true here, which keeps an empty
    // register apart from a declined one.
    QTest::newRow("empty register") << QByteArray("[]");
}

void TestExportReader::copies_match_the_loaded_register() {
    QFETCH(QByteArray, content);
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    test_env::write_file(path, content);

    Json copies = Json::array();
    QVERIFY(export_reader::read_export_records(path,
                                               [&](const Json& copy) { copies.push_back(copy); }));
    Json loaded = Json::array();
    // Loading keeps elements that are no objects, but the reader hands out no copy for them, so
    // they are dropped here before the two sides are matched by index.
    for (const Json& record : storage::load_clients())
        if (record.is_object())
            loaded.push_back(record);

    // A failed QCOMPARE leaves the function, so the loop below can index both arrays with i.
    QCOMPARE(copies.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        // The default "absent" tells a missing member from one that is null, so a copy may not add
        // a null that the loaded record lacks.
        for (const char* key : EXPORTED)
            QCOMPARE(copies[i].value(key, Json("absent")), loaded[i].value(key, Json("absent")));
        QCOMPARE(phone_numbers(copies[i]), phone_numbers(loaded[i]));
    }
    QCOMPARE(test_env::read_file(path), content); // reading never writes
}

void TestExportReader::declines_what_needs_the_general_path_data() {
    QTest::addColumn<QByteArray>("content");
    // False leaves no file at all. Empty content with true would be an empty file, which is
    // another case.
    QTest::addColumn<bool>("write_file");
    const auto row = [](const char* name, const char* text) {
        QTest::newRow(name) << QByteArray(text) << true;
    };
    row("no amount", R"([{"number": "01/1", "city_code": "01", "phones": [], "services": []}])");
    row("no phones", R"([{"number": "01/1", "city_code": "01", "services": [], "amount": 0}])");
    row("no services", R"([{"number": "01/1", "city_code": "01", "phones": [], "amount": 0}])");
    // The member is there but empty, so its presence alone is not enough for the reader to accept
    // the record.
    row("branch code to derive",
        R"([{"number": "01/1", "city_code": "", "phones": [], "services": [], "amount": 0}])");
    row("a list where a value is exported", R"([{"number": "01/1", "city_code": "01",
        "name": ["a"], "phones": [], "services": [], "amount": 0}])");
    row("an object as a phone number", R"([{"number": "01/1", "city_code": "01",
        "phones": [{"number": {"n": 1}}], "services": [], "amount": 0}])");
    // An object is declined here although null and the text "555" are accepted as "phones" in the
    // other table, and {} is accepted as "services".
    row("phones as an object", R"([{"number": "01/1", "city_code": "01", "phones": {},
        "services": [], "amount": 0}])");
    row("an object register", R"({"a": 1})");
    row("a text register", R"("x")");
    row("malformed", R"([{"number": "01/1",)");
    // An ordinary literal, because \x is not an escape inside a raw string. The byte C0 cannot
    // occur in valid UTF-8.
    row("invalid UTF-8", "[{\"number\": \"\xC0\xAF\"}]");
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestExportReader::declines_what_needs_the_general_path() {
    QFETCH(QByteArray, content);
    QFETCH(bool, write_file);
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    if (write_file)
        test_env::write_file(path, content);
    // Only the return value counts; copies handed out before the refusal are not looked at.
    QVERIFY(!export_reader::read_export_records(path, [](const Json&) {}));
    if (write_file)
        QCOMPARE(test_env::read_file(path), content);
}

QTEST_GUILESS_MAIN(TestExportReader)
#include "tst_export_reader.moc"
