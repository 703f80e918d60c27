// Workbook exchange: the exported layout, the import rules over a file saved
// by a spreadsheet program, round trips, files that cannot be read, and the
// in-memory import giving the very files a row-by-row import would.

#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_reader.h"
#include "core/services/xlsx/zip_package.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

using xlsx::CellValue;

// Lets QtTest keep a CellValue in a QVariant, which addColumn<CellValue> and QFETCH need for the
// data tables. It has to stand at global scope and before the first use of the type in those
// tables.
Q_DECLARE_METATYPE(CellValue)

namespace {

// Asked for anew on each call, never kept in a variable, because some tests switch to a fresh data
// folder half-way and must then see the path that storage uses from that moment.
QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}
void store(const QString& path, const char* text) {
    test_env::write_file(path, text);
}
// Parsing and dumping the expected text gives it the same layout as a dumped register, so blanks
// and line breaks in the literals do not count. The kind of a number does: 1500.0 and 1500 dump
// differently.
std::string dumped(const char* text) {
    return Json::parse(text).dump();
}

// Every cell of the active sheet as row -> column -> value.
std::map<int, std::map<int, CellValue>> sheet_cells(const QString& path) {
    // Rows are numbered from 1 and columns from 0, as the reader passes them. An entry arises only
    // when a cell is stored, so size() counts the rows that have at least one cell.
    std::map<int, std::map<int, CellValue>> rows;
    xlsx::read_active_sheet(path, [&](int row, const std::vector<xlsx::Cell>& cells) {
        for (const auto& cell : cells)
            rows[row][cell.column] = cell.value;
    });
    return rows;
}

// Only a UserError is turned into text; any other exception escapes and fails the test. The "(no
// error)" result matches none of the messages the callers look for, so an action that wrongly
// succeeds is noticed too.
QString user_error(const std::function<void()>& action) {
    try {
        action();
    } catch (const UserError& error) {
        return error.message();
    }
    return "(no error)";
}

// Hidden files are listed as well, so a temporary file left behind by a failed export shows up
// even when its name starts with a dot.
QStringList folder_entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The import as the register has always done it: each row through the
// stored services, which re-read and rewrite the files every time.
void import_row_by_row(const QString& path) {
    for (const excel_service::ImportRow& row : excel_service::read_excel_data(path)) {
        // The try block covers a single row: a refused row is dropped silently and the loop goes
        // on with the next one.
        try {
            QString number = excel_service::number_text(row[0]);
            if (number.isEmpty())
                throw UserError("Пустой номер");
            // A number without a slash belongs to branch 01 and is padded to six digits: 42
            // becomes "01/000042". Longer numbers are not cut.
            if (!number.contains('/'))
                number = "01/" + number.rightJustified(6, '0');
            // Only the branch code is padded, not the number itself: "5/12" gives the code "05"
            // while the client keeps the number "5/12".
            const QString code = number.section('/', 0, 0).rightJustified(2, '0');
            // The branch is created before the client is added. If add_client then refuses the
            // row, the new branch stays, and the in-memory import has to leave the same trace.
            if (!city_service::get_all_cities().contains(code.toStdString()))
                city_service::add_city(code, Json{{"name", ("Филиал " + code).toStdString()}});
            const CellValue& amount = row[7];
            Json data = Json::object();
            data["number"] = number.toStdString();
            data["city_code"] = code.toStdString();
            data["date"] = excel_service::date_text(row[1]).toStdString();
            data["name"] = excel_service::clean_text(row[2]).toStdString();
            data["id_code"] = excel_service::clean_text(row[3]).toStdString();
            data["address"] = excel_service::clean_text(row[4]).toStdString();
            data["phones"] = excel_service::normalize_excel_phones(row[5]);
            data["object_type"] = excel_service::clean_text(row[6]).toStdString();
            // The kind of the amount cell is kept on the way to the service: an integer stays an
            // integer, a fraction a double, and other content goes as its text. An empty cell is
            // passed as an empty string, not as null.
            data["amount"] = amount.is_empty()     ? Json("")
                             : amount.is_integer() ? Json(amount.integer())
                             : amount.kind() == CellValue::Kind::number
                                 ? Json(amount.number())
                                 : Json(amount.to_text().toStdString());
            client_service::add_client(data);
        } catch (const std::exception&) {
        }
    }
}

// A register with the cases the export must handle: several phones (one
// blank), a legacy phone beside an empty list, a record from an earlier
// version (migrated by the listing), text starting with "=", escape-like
// and control characters.
QByteArray register_bytes() {
    // Several tests rely on this register holding exactly three records: the exported sheet has
    // four rows with the header, and the round trips expect three rows added or three skipped.
    return test_env::read_file(test_env::fixture("export_register.json"));
}

} // namespace

// QtTest runs the private slots in the order of declaration. A slot with a "_data" partner runs
// once for each row of that table, with init() before and cleanup() after each run, so no row sees
// the files or error lines of another. The "_data" slots themselves run before init() and
// therefore use only fixtures, not the data folder.
class TestExcelService : public QObject {
    Q_OBJECT

private slots:
    // Gives each run a new data folder and an empty error list, then routes the import's error
    // lines into that list. Tests that expect a refusal without row errors depend on the list
    // being cleared here.
    void init() {
        data_dir = test_env::fresh_data_dir();
        error_lines.clear();
        excel_service::set_import_error_sink([this](const QString& line) { error_lines << line; });
    }
    // The sink captures this object, so it is taken away after each run, also after a failed one.
    void cleanup() { excel_service::set_import_error_sink({}); }

    void export_layout();
    void export_streamed_and_loaded_registers_agree();
    void export_of_empty_register_writes_nothing();
    void export_replaces_target_only_when_complete();
    void export_to_missing_folder_fails_cleanly();
    void import_rules_on_spreadsheet_file();
    void read_rows_for_preview();
    void import_matches_row_by_row_files_data();
    void import_matches_row_by_row_files();
    void round_trip_into_empty_register();
    void round_trip_into_same_register_adds_nothing();
    void unreadable_files_change_nothing_data();
    void unreadable_files_change_nothing();
    void damaged_register_is_kept_before_import_writes();
    void clean_text_data();
    void clean_text();
    void date_text_data();
    void date_text();
    void phone_cells_data();
    void phone_cells();

private:
    // The folder in which the tests count the copies kept of damaged files. A test that starts a
    // second data folder and counts again must assign the new path here.
    QString data_dir;
    // Lines passed to the import error sink during the current run, in the order they came.
    QStringList error_lines;
};

void TestExcelService::export_layout() {
    test_env::write_file(clients_path(), register_bytes());
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    const auto result = excel_service::export_to_path(target);
    QCOMPARE(result.outcome, excel_service::ExportOutcome::written);
    QCOMPARE(result.path, target);

    const xlsx::ZipPackage package(target, 1 << 20);
    const QString workbook = QString::fromUtf8(package.read("xl/workbook.xml"));
    // The blank after "<sheet" matters: without it the enclosing "<sheets>" element would be
    // counted as well.
    QCOMPARE(workbook.count("<sheet "), 1);
    QVERIFY(workbook.contains("name=\"Clients\""));

    auto rows = sheet_cells(target);
    QCOMPARE(rows.size(), size_t(4));
    // The map iterates by column number, so the comparison checks the order of the headings as
    // well as their text.
    QStringList header;
    for (const auto& [column, value] : rows[1])
        header << value.to_text();
    QCOMPARE(header, QStringList({"number", "date", "name", "id_code", "address", "phone",
                                  "object_type", "amount"}));

    auto& first = rows[2];
    QCOMPARE(first[0].to_text(), QString("01/000001"));
    QCOMPARE(first[2].to_text(), QString("Иван\nПетров"));
    // Several phones share one cell, one per line, and the blank one leaves no empty line behind.
    QCOMPARE(first[5].to_text(), QString("555111222\n599 000 111"));
    QCOMPARE(first[7].kind(), CellValue::Kind::number);
    QCOMPARE(first[7].number(), 1500.5);

    auto& second = rows[3];
    QCOMPARE(second[2].kind(), CellValue::Kind::text); // never written as a formula
    QCOMPARE(second[2].to_text(), QString("=HYPERLINK(\"http://x\")"));
    // In a workbook's XML "_x0041_" is an escape that reads back as "A". The text survives only if
    // the export escapes it once more.
    QCOMPARE(second[3].to_text(), QString("_x0041_"));
    // XML 1.0 does not allow the character U+0001, so it can reach the sheet only in escaped form
    // and must come back as the character itself.
    QCOMPARE(second[4].to_text(), QString("a\u0001b"));
    QCOMPARE(second[5].to_text(), QString("555 000")); // empty list: the legacy phone
    // For a column without a cell the map's operator[] supplies a default, empty value. The check
    // therefore holds whether the cell is absent or blank.
    QCOMPARE(second[6].kind(), CellValue::Kind::empty);
    QCOMPARE(second[7].kind(), CellValue::Kind::number);

    auto& third = rows[4];
    QCOMPARE(third[1].kind(), CellValue::Kind::empty);
    QCOMPARE(third[5].to_text(), QString("777")); // migrated from the legacy phone
    QCOMPARE(third[6].kind(), CellValue::Kind::empty);
    QCOMPARE(third[7].to_text(), QString("42"));
}

void TestExcelService::export_streamed_and_loaded_registers_agree() {
    // The first export loads the register (a record needs migration) and
    // writes it back migrated; the second reads the migrated file as it is
    // parsed. Both sheets must be the same.
    test_env::write_file(clients_path(), register_bytes());
    const QString folder = test_env::temp_dir();
    excel_service::export_to_path(folder + "/loaded.xlsx");
    // Proves that the first export did write the migrated register back. If it had not, the second
    // export would face the same unmigrated file and the two ways of reading would not both be
    // tried.
    QVERIFY(test_env::read_file(clients_path()) != register_bytes());
    const QByteArray migrated = test_env::read_file(clients_path());
    excel_service::export_to_path(folder + "/streamed.xlsx");
    // The second export must only read: the migrated file stays the same byte for byte.
    QCOMPARE(test_env::read_file(clients_path()), migrated);

    const auto loaded = sheet_cells(folder + "/loaded.xlsx");
    const auto streamed = sheet_cells(folder + "/streamed.xlsx");
    // Equal sizes together with the lookups below prove that both sheets have the same rows and
    // cells. A missing row or column makes at() throw, which also fails the test.
    QCOMPARE(streamed.size(), loaded.size());
    for (const auto& [row, cells] : loaded) {
        QCOMPARE(streamed.at(row).size(), cells.size());
        for (const auto& [column, value] : cells) {
            QCOMPARE(streamed.at(row).at(column).kind(), value.kind());
            QCOMPARE(streamed.at(row).at(column).to_text(), value.to_text());
        }
    }
}

void TestExcelService::export_of_empty_register_writes_nothing() {
    const QString target = QDir(test_env::temp_dir()).filePath("export.xlsx");
    const auto result = excel_service::export_to_path(target);
    QCOMPARE(result.outcome, excel_service::ExportOutcome::empty_register);
    QVERIFY(!QFileInfo::exists(target));
    // Looks at the whole folder, not just the target, so that a leftover temporary file counts as
    // something written.
    QVERIFY(folder_entries(QFileInfo(target).path()).isEmpty());
}

void TestExcelService::export_replaces_target_only_when_complete() {
    const QString folder = test_env::temp_dir();
    const QString target = QDir(folder).filePath("export.xlsx");
    test_env::write_file(target, "old content");

    // A text longer than a cell can hold stops the export half-way.
    const std::string long_name(40000, 'x');
    Json records = Json::array();
    records.push_back({{"number", "01/000001"}, {"name", "ok"}});
    records.push_back({{"number", "01/000002"}, {"name", long_name}});
    storage::save_clients(records);
    const QString message = user_error([&] { excel_service::export_to_path(target); });
    QVERIFY2(message.contains("32 767"), qPrintable(message));
    // The earlier file must survive a failed export untouched, and the folder listing after it
    // shows that no partial file remains beside it.
    QCOMPARE(test_env::read_file(target), QByteArray("old content"));
    QCOMPARE(folder_entries(folder), QStringList{"export.xlsx"});

    // With the overlong record gone the same export succeeds over the existing file. Sheet row 2,
    // column 2 is then the name of the one record left.
    records.erase(1);
    storage::save_clients(records);
    excel_service::export_to_path(target);
    QCOMPARE(sheet_cells(target)[2][2].to_text(), QString("ok"));
    QCOMPARE(folder_entries(folder), QStringList{"export.xlsx"});
}

void TestExcelService::export_to_missing_folder_fails_cleanly() {
    test_env::write_file(clients_path(), register_bytes());
    const QString target = QDir(test_env::temp_dir()).filePath("missing/export.xlsx");
    // The failure must arrive as a UserError with a readable message. The missing folder is not
    // created on the way, which the last check covers, since the target could not exist without
    // it.
    const QString message = user_error([&] { excel_service::export_to_path(target); });
    QVERIFY2(message.startsWith("Не удалось сохранить файл"), qPrintable(message));
    QVERIFY(!QFileInfo::exists(target));
}

// The data folder starts without a register or branches, so everything compared below comes from
// the import. The eight rows read split into five added and three skipped.
void TestExcelService::import_rules_on_spreadsheet_file() {
    const auto result = excel_service::import_from_excel(test_env::fixture("import_cases.xlsx"));
    QCOMPARE(result.added, 5);
    QCOMPARE(result.skipped, 3);

    // Each branch is created at need and named after its two-digit code: the number "5/12" leads
    // to "05". Rows without a number create none.
    QCOMPARE(storage::load_cities().dump(),
             dumped(R"({"01": {"name": "Филиал 01"}, "07": {"name": "Филиал 07"},
                        "05": {"name": "Филиал 05"}, "08": {"name": "Филиал 08"}})"));
    // The stored form of the five accepted rows. Phones are split into code and number, each
    // record gets an empty service list, and amounts are stored as doubles, which the text
    // comparison checks through "100.0" against "100".
    QCOMPARE(storage::load_clients().dump(), dumped(R"([
        {"number": "01/000042", "city_code": "01", "date": "05.03.2024", "name": "Иван Петров",
         "id_code": "01001", "address": "Тбилиси, ул. Руставели 1",
         "phones": [{"code": "+995", "number": "555 111 222"},
                    {"code": "+995", "number": "599 000 111"}],
         "object_type": "Квартира", "amount": 1500.0, "services": []},
        {"number": "07/000003", "city_code": "07", "date": "5.3.2024", "name": "ООО «Ромашка»",
         "id_code": "=10+20", "address": "Батуми", "phones": [{"code": "+995", "number": "599 000 111"}],
         "object_type": "Офис", "amount": 2500.5, "services": []},
        {"number": "5/12", "city_code": "05", "date": "31.12.2024", "name": "Пётр",
         "id_code": "12345", "address": "", "phones": [], "object_type": "", "amount": 0.0,
         "services": []},
        {"number": "08/000001", "city_code": "08", "date": "", "name": "Десять ячеек",
         "id_code": "1", "address": "адрес", "phones": [{"code": "+995", "number": "555"}],
         "object_type": "тип", "amount": 100.0, "services": []},
        {"number": "01/000123", "city_code": "01", "date": "05.03.2024", "name": "Текстовый номер",
         "id_code": "", "address": "", "phones": [], "object_type": "", "amount": 0.0,
         "services": []}
    ])"));

    // The row numbers are those of the sheet, so the empty row 3 still counts although it is not
    // read. Each line shows the eight values as read; row 8 is refused for its empty number
    // although it has a name and an id code.
    QCOMPARE(
        error_lines,
        QStringList({
            R"(IMPORT ERROR: Пустой номер | row 6: ["","","","","","","",""])",
            R"(IMPORT ERROR: Пустой номер | row 8: ["","","Без номера","777","","","",""])",
            R"(IMPORT ERROR: Такой номер уже существует | row 9: ["07/000003","","Повтор номера","","","","",""])",
        }));
}

void TestExcelService::read_rows_for_preview() {
    const auto rows = excel_service::read_excel_data(test_env::fixture("import_cases.xlsx"));
    // Rows 2, 4, 5, 6, 7, 8, 9 and 10: the empty row 3 is left out, row 6 with
    // its only value beyond column H is read as eight empty values.
    QCOMPARE(rows.size(), size_t(8));
    // Preview values are the raw cells: this one is still "42" and becomes "01/000042" only in the
    // import.
    QCOMPARE(rows[0][0].to_text(), QString("42"));
    QCOMPARE(excel_service::date_text(rows[0][1]), QString("05.03.2024"));
    // Index 3 is sheet row 6, because row 3 was left out: the indices 0 to 3 stand for the rows 2,
    // 4, 5 and 6.
    for (const CellValue& value : rows[3])
        QVERIFY(value.is_empty());
    QCOMPARE(rows[4][7].to_text(), QString("100")); // ten cells cut to eight
    QCOMPARE(rows[7][0].to_text(), QString("123"));
}

void TestExcelService::import_matches_row_by_row_files_data() {
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<QByteArray>("cities");
    // A null byte array means that the file is not created at all, which differs from an existing
    // but empty file.
    QTest::newRow("no files") << QByteArray() << QByteArray();
    // Number 07/000003 is taken, so even its first row in the workbook is refused. The entry that
    // is no object and the record without a number must not stop either import, and both must
    // treat them alike.
    QTest::newRow("register with taken numbers and branches")
        << QByteArray(R"([{"number": "07/000003", "city_code": "07", "name": "занят"},
                          {"number": "01/000123"}, "not a record", {"name": "без номера"}])")
        << QByteArray(R"({"07": {"name": "Батуми", "date": "01.01.2020"}, "99": {"name": "x"}})");
    // Both files are valid but compact JSON. Since the results are compared by bytes, an import
    // that kept the old layout or formatted it differently would be noticed.
    QTest::newRow("files in another layout are rewritten alike")
        << QByteArray(R"([{"number":"01/000042"}])") << QByteArray(R"({"05":{"name":"Пять"}})");
    QTest::newRow("malformed files are kept aside alike")
        << QByteArray("[{\"number\": ") << QByteArray("not json");
}

void TestExcelService::import_matches_row_by_row_files() {
    QFETCH(QByteArray, clients);
    QFETCH(QByteArray, cities);
    const QString fixture = test_env::fixture("import_cases.xlsx");
    // Run once for each of the two imports, so that both start from the same files.
    auto prepare = [&] {
        if (!clients.isNull())
            test_env::write_file(clients_path(), clients);
        if (!cities.isNull())
            test_env::write_file(cities_path(), cities);
    };

    // The row-by-row import goes first and its files become the expectation; nothing is written
    // out by hand here, so the two ways are held only to each other.
    prepare();
    import_row_by_row(fixture);
    const QByteArray expected_clients = test_env::read_file(clients_path());
    const QByteArray expected_cities = test_env::read_file(cities_path());
    const int expected_copies = QDir(data_dir).entryList({"*.corrupt-*"}, QDir::Files).size();

    // The second import needs a folder untouched by the first, otherwise it would find every
    // number already taken. The new path also goes into data_dir, so the copies are counted in the
    // right place.
    data_dir = test_env::fresh_data_dir();
    prepare();
    excel_service::import_from_excel(fixture);
    QCOMPARE(test_env::read_file(clients_path()), expected_clients);
    QCOMPARE(test_env::read_file(cities_path()), expected_cities);
    // Only the number of kept copies is compared, not their names.
    QCOMPARE(QDir(data_dir).entryList({"*.corrupt-*"}, QDir::Files).size(), expected_copies);
}

void TestExcelService::round_trip_into_empty_register() {
    test_env::write_file(clients_path(), register_bytes());
    // Taken before the export and through the listing, so that the old-version record is already
    // migrated and can be compared with what comes back.
    const Json original = client_service::get_clients_with_city();
    // A Cyrillic folder and file name, as a user's documents have them (on
    // Windows the name reaches the file system as UTF-16).
    const QString folder = QDir(test_env::temp_dir()).filePath("Выгрузки клиентов");
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath("реестр №1.xlsx");
    excel_service::export_to_path(file);

    // From here on the register is empty again; the exported file is outside the data folder and
    // stays.
    test_env::fresh_data_dir();
    const auto result = excel_service::import_from_excel(file);
    QCOMPARE(result.added, 3);
    QCOMPARE(result.skipped, 0);
    const Json imported = storage::load_clients();
    QCOMPARE(imported.size(), original.size());
    // Collects the phones that are expected to survive: blank entries are left out and the ends
    // trimmed, as the cell holds only phones with text. The country code is not compared.
    auto phone_numbers = [](const Json& record) {
        QStringList numbers;
        for (const Json& entry : record["phones"])
            if (!json_text::member_text(entry, "number").trimmed().isEmpty())
                numbers << json_text::member_text(entry, "number").trimmed();
        return numbers;
    };
    // Records are compared by position, so the import must also keep their order.
    for (size_t i = 0; i < original.size(); ++i) {
        const Json& before = original[i];
        const Json& after = imported[i];
        for (const char* key : {"number", "date", "id_code", "address", "object_type"})
            QCOMPARE(json_text::member_text(after, key), json_text::member_text(before, key));
        // Names are one line after an import.
        QCOMPARE(json_text::member_text(after, "name"),
                 json_text::member_text(before, "name").replace('\n', ' '));
        // Compared as doubles, because an amount that was an integer before may come back as a
        // floating-point number: 42 and 42.0 count as equal.
        QCOMPARE(after["amount"].get<double>(), before["amount"].get<double>());
        QStringList expected_phones = phone_numbers(before);
        // A record with an empty list but a legacy phone is exported with that phone, so after the
        // import "555 000" is found in the list instead.
        if (expected_phones.isEmpty() && before.contains("phone"))
            expected_phones << json_text::member_text(before, "phone");
        QCOMPARE(phone_numbers(after), expected_phones);
    }
}

void TestExcelService::round_trip_into_same_register_adds_nothing() {
    test_env::write_file(clients_path(), register_bytes());
    store(cities_path(), R"({"01": {"name": "Тбилиси"}, "05": {"name": "Пять"}})");
    const QString file = QDir(test_env::temp_dir()).filePath("round.xlsx");
    excel_service::export_to_path(file);
    // Must be read after the export, which writes the migrated register back. Bytes taken earlier
    // would differ even if the import changed nothing.
    const QByteArray clients_before = test_env::read_file(clients_path());

    const auto result = excel_service::import_from_excel(file);
    QCOMPARE(result.added, 0);
    QCOMPARE(result.skipped, 3);
    // Every refused row leaves one line of its own.
    QCOMPARE(error_lines.size(), 3);
    QCOMPARE(test_env::read_file(clients_path()), clients_before);
    // Branch 02 was missing: it is created although its row is refused.
    QCOMPARE(storage::load_cities().dump(),
             dumped(R"({"01": {"name": "Тбилиси"}, "05": {"name": "Пять"},
                        "02": {"name": "Филиал 02"}})"));
}

void TestExcelService::unreadable_files_change_nothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray fixture = test_env::read_file(test_env::fixture("import_cases.xlsx"));
    QByteArray damaged = fixture;
    // Changes every 97th byte but spares the first 200 and the last 300, so the start and the end
    // of the archive look intact and the damage is met inside. XOR with a value other than zero
    // changes the byte for certain.
    for (qsizetype i = 200; i < damaged.size() - 300; i += 97)
        damaged[i] = char(damaged[i] ^ 0x5a);
    QTest::newRow("damaged workbook") << damaged;
    // Cutting the file takes away its end, where a ZIP archive keeps the directory of its entries.
    QTest::newRow("cut short") << fixture.left(3000);
    QTest::newRow("not a workbook") << QByteArray("number;date;name\n01/000001;;x\n");
    QTest::newRow("old-format book renamed")
        << test_env::read_file(test_env::fixture("old_format.xls"));
    // The eight signature bytes of a compound file, followed by filler, so there is a recognisable
    // start but no readable book. The length is given because the bytes are not ordinary text.
    QTest::newRow("encrypted or unknown compound file")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(1024, '\x01');
}

void TestExcelService::unreadable_files_change_nothing() {
    QFETCH(QByteArray, bytes);
    store(clients_path(), R"([{"number": "01/000001"}])");
    store(cities_path(), R"({"01": {"name": "Тбилиси"}})");
    const QByteArray clients_before = test_env::read_file(clients_path());
    const QByteArray cities_before = test_env::read_file(cities_path());
    const QString file = QDir(test_env::temp_dir()).filePath("bad.xlsx");
    test_env::write_file(file, bytes);

    // The preview and the import must refuse the file in the same way, each with the common prefix
    // in its message.
    for (const auto& action :
         std::vector<std::function<void()>>{[&] { excel_service::read_excel_data(file); },
                                            [&] {
                                                excel_service::import_from_excel(file);
                                            }}) {
        const QString message = user_error(action);
        QVERIFY2(message.startsWith("Не удалось прочитать файл Excel: "), qPrintable(message));
    }
    QCOMPARE(test_env::read_file(clients_path()), clients_before);
    QCOMPARE(test_env::read_file(cities_path()), cities_before);
    // A file that cannot be read is reported by the exception alone; the sink is for single rows.
    QVERIFY(error_lines.isEmpty());
}

void TestExcelService::damaged_register_is_kept_before_import_writes() {
    // A register that is no UTF-8 text reads as empty, like any damaged file;
    // its content is kept in a copy before the import writes the new one.
    const QByteArray damaged = "[{\"number\": \"\xff\"}]";
    test_env::write_file(clients_path(), damaged);
    store(cities_path(), R"({"01": {"name": "Тбилиси"}})");
    const excel_service::ImportResult result =
        excel_service::import_from_excel(test_env::fixture("import_cases.xlsx"));
    QVERIFY(result.added > 0);
    // Nothing of the damaged register is carried over: the new one holds just the added rows.
    QCOMPARE(storage::load_clients().size(), size_t(result.added));
    const QDir folder = QFileInfo(clients_path()).dir();
    const QStringList copies = folder.entryList({"clients.json.corrupt-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // The copy has to match byte for byte, including the invalid byte, so that nothing of the old
    // content is lost.
    QCOMPARE(test_env::read_file(folder.filePath(copies.first())), damaged);
}

void TestExcelService::clean_text_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << CellValue() << "";
    // A line break inside the text becomes a blank, while blanks and breaks at the ends are
    // dropped.
    QTest::newRow("two lines") << CellValue::from_text("  Иван\nПетров \n") << "Иван Петров";
    QTest::newRow("integer") << CellValue::from_integer(1001) << "1001";
    // A whole number stored as floating point loses its ".0", so an id code typed as a number
    // reads like the same code typed as text.
    QTest::newRow("whole float") << CellValue::from_number(42.0) << "42";
    QTest::newRow("fraction") << CellValue::from_number(2.5) << "2.5";
    QTest::newRow("formula") << CellValue::from_formula("=A1") << "=A1";
    // In a plain text column a date keeps its time, even midnight. UTC keeps the local time zone
    // from shifting it.
    QTest::newRow("date-time") << CellValue::from_date_time(
                                      QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC))
                               << "2024-03-05 00:00:00";
}

void TestExcelService::clean_text() {
    QFETCH(CellValue, value);
    QFETCH(QString, expected);
    QCOMPARE(excel_service::clean_text(value), expected);
}

void TestExcelService::date_text_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("expected");
    // The time is cut off, not rounded: one minute before midnight still gives the same day.
    QTest::newRow("date cell") << CellValue::from_date_time(
                                      QDateTime(QDate(2024, 3, 5), QTime(23, 59), Qt::UTC))
                               << "05.03.2024";
    QTest::newRow("date typed as text") << CellValue::from_text("5.3.2024") << "5.3.2024";
    // Unlike clean_text, text in the date column is passed on exactly as it stands, with its
    // blanks and line breaks.
    QTest::newRow("text keeps blanks and breaks") << CellValue::from_text(" a\nb ") << " a\nb ";
    QTest::newRow("empty") << CellValue() << "";
    // A plain number is not taken for a date serial; it becomes a date only when the cell itself
    // holds one.
    QTest::newRow("number") << CellValue::from_integer(45356) << "45356";
}

void TestExcelService::date_text() {
    QFETCH(CellValue, value);
    QFETCH(QString, expected);
    QCOMPARE(excel_service::date_text(value), expected);
}

void TestExcelService::phone_cells_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("empty") << CellValue() << QStringList();
    QTest::newRow("blank text") << CellValue::from_text(" \n ") << QStringList();
    // The comma separates phones, blanks inside a number do not. A leading +995 is taken off the
    // number because it is stored as the code.
    QTest::newRow("comma and default code") << CellValue::from_text("555 111 222, +995 599 000 111")
                                            << QStringList{"555 111 222", "599 000 111"};
    QTest::newRow("semicolon") << CellValue::from_text("+995 555 12 34 56; 599 000 111")
                               << QStringList{"555 12 34 56", "599 000 111"};
    // Flags go from either side of a number, and pieces left blank by "\r\n", the empty line or
    // the final semicolon give no entry: three lines yield only "555" and "599".
    QTest::newRow("lines and flags")
        << CellValue::from_text("🇬🇪 +995 555\r\n\n 🇬🇪599🇬🇪 ;") << QStringList{"555", "599"};
    // A foreign prefix stays inside the number, and the entry still gets the code +995, as
    // phone_cells checks for each entry.
    QTest::newRow("other country code stays")
        << CellValue::from_text("+7 900 000") << QStringList{"+7 900 000"};
    QTest::newRow("number cell") << CellValue::from_integer(555111222) << QStringList{"555111222"};
}

void TestExcelService::phone_cells() {
    QFETCH(CellValue, value);
    QFETCH(QStringList, numbers);
    // The result is an array even for an empty or blank cell; the loop then does not run and the
    // empty list is compared.
    const Json phones = excel_service::normalize_excel_phones(value);
    QStringList got;
    for (const Json& entry : phones) {
        QCOMPARE(entry.size(), size_t(2)); // code and number, no type
        QCOMPARE(json_text::member_text(entry, "code"), QString("+995"));
        got << json_text::member_text(entry, "number");
    }
    QCOMPARE(got, numbers);
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExcelService)
#include "tst_excel_service.moc"
