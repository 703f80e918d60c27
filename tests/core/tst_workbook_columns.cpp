// Workbooks read by their headers: Russian, English, shuffled and extra
// columns (sheets written by this program and by a spreadsheet program),
// the eight-column layout left as it was, the plan of an import (new,
// update, same, refused, branches to create) and its counts, and the full
// workbook's round trip giving back the same register.

#include "core/services/excel_service.h"
#include "core/services/import_service.h"
#include "core/services/sheet_columns.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

using sheet_columns::Field;
using xlsx::CellValue;

namespace {

// Both path helpers ask storage for the path at each call and keep none, so write_register() gets
// paths that belong to the folder it has just set up.
QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}

// Gives a case its own register. The order matters: the fresh folder comes first because the paths
// are looked up after it, and the cache is reset last so that the next read takes these files and
// not records held from an earlier case.
void write_register(const QByteArray& clients, const QByteArray& cities) {
    test_env::fresh_data_dir();
    test_env::write_file(clients_path(), clients);
    test_env::write_file(cities_path(), cities);
    register_cache::reset();
}

// Turns a literal of the test tables into a cell: 1500 becomes a number, "3" in quotes stays text,
// and an invalid or empty value becomes a default CellValue, which stands for a blank cell.
CellValue cell(const QVariant& value) {
    if (!value.isValid() || value.toString().isEmpty())
        return {};
    // Only int and double count as numbers here. A literal of another numeric type, such as a
    // 64-bit integer, would be written as text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
        return CellValue::from_number(value.toDouble());
    return CellValue::from_text(value.toString());
}

// A workbook with the header row and the rows given.
QString write_book(const QStringList& header, const QList<QVariantList>& rows) {
    // The random number in the name is there to keep books written by one run apart.
    QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("book%1.xlsx").arg(rand()));
    xlsx::SheetWriter writer(path, QStringLiteral("Лист1"));
    writer.write_header(header);
    for (const QVariantList& row : rows) {
        // A row may be shorter than the header: {"1", "", "…"} under eight headers writes three
        // cells and leaves the other five columns without any.
        std::vector<CellValue> cells;
        for (const QVariant& value : row)
            cells.push_back(cell(value));
        writer.write_row(cells);
    }
    // The writer must be committed before the path is handed out, since callers open the book at
    // once.
    writer.commit();
    return path;
}

// Records compared member by member, whatever their order.
nlohmann::json unordered(const Json& value) {
    // Parsing the dump into plain nlohmann::json sorts the members by key, so two records that
    // differ only in member order become equal. The order inside lists such as phones still
    // counts.
    return nlohmann::json::parse(value.dump());
}

// Reads the book and plans it against the register now in the cache. With update_existing left
// false, a row whose number is already stored is planned as refused.
import_service::ImportPlan plan_of(const QString& path, bool update_existing = false) {
    const import_service::SheetData sheet = excel_service::read_sheet(path);
    // A copy: the next call into the cache may read the files again.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const Json cities = register_cache::cities();
    // The cities are already a copy at this point, so clients() is the last call into the cache
    // and its result goes straight into the plan.
    return import_service::plan_import(sheet, register_cache::clients(), cities, {update_existing});
}

// The register without the members the program does not know.
Json known_members(Json clients) {
    // These are the members a full workbook must carry both ways. A member missing from this list
    // is cut from the expected records, so when the workbook learns to carry a new one it has to
    // be added here, or the round trip of every field fails.
    static const std::vector<std::string> known{"number",
                                                "city_code",
                                                "city_name",
                                                "date",
                                                "name",
                                                "id_code",
                                                "address",
                                                "emails",
                                                "phones",
                                                "object_type",
                                                "services",
                                                "amount",
                                                "totals_by_currency",
                                                "comment"};
    // The list was taken by value, so the caller's register stays whole while its copy is cut
    // down.
    for (Json& record : clients) {
        if (!record.is_object())
            continue;
        // The kept members are copied in the order the record has them, because the result is
        // compared directly and not through unordered().
        Json kept = Json::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) != known.end())
                kept[it.key()] = it.value();
        record = kept;
    }
    return clients;
}

// Exports the register in the data folder as the full workbook, imports it
// into an empty folder, and leaves that folder as the data folder.
void full_round_trip() {
    // The book lies in temp_dir() and has to outlive the fresh_data_dir() call below, as the
    // import reads it only after that. The caller must load the clients and cities it wants to
    // compare beforehand, because the data folder is replaced here.
    const QString book = QDir(test_env::temp_dir()).filePath(QStringLiteral("full.xlsx"));
    // A failed check in this helper returns from the helper only; the calling case goes on to its
    // own comparisons.
    QCOMPARE(excel_service::export_full_to_path(book).outcome,
             excel_service::ExportOutcome::written);
    test_env::fresh_data_dir();
    register_cache::reset();
    const excel_service::ImportResult result = excel_service::import_from_excel(book);
    // The target register is empty, so no row has a stored number to clash with, and a skipped row
    // means the export wrote something the import refuses.
    QCOMPARE(result.skipped, 0);
    register_cache::reset();
}

} // namespace

// Most cases follow one path: write a book or a register, import through excel_service, reset the
// cache, then compare what storage loads. The layout case stops earlier, at the reading of the
// header row, and the export case reads its books back without importing them.
class TestWorkbookColumns : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each case and before each data row, so imports start from an empty
    // register unless the case writes its own. The sink swallows import error messages, since
    // refused rows are expected here.
    void init() {
        write_register("[]", "{}");
        excel_service::set_import_error_sink([](const QString&) {});
    }
    // Puts an empty function in place of the silent sink, so that the sink set by init() does not
    // stay on after the case.
    void cleanup() { excel_service::set_import_error_sink({}); }

    void headers_name_fields_data();
    void headers_name_fields();
    void layout_of_first_row_data();
    void layout_of_first_row();
    void sheets_saved_by_a_spreadsheet_program_data();
    void sheets_saved_by_a_spreadsheet_program();
    void updates_replace_the_fields_the_file_holds();
    void plan_counts_are_the_import_counts();
    void full_workbook_round_trip_of_demo_register();
    void full_workbook_round_trip_of_every_field();
    void export_of_listed_clients_only();
};

// Each row gives one header line, one line of cells and the whole record that must be stored, so a
// member too many fails the case just as a missing one does.
void TestWorkbookColumns::headers_name_fields_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QByteArray>("expected");

    // The branch code 05 is the part of the number before the slash, while the branch name comes
    // from its own column. A bare phone number gets the code +995, a bare e-mail gets a type, and
    // the currency column turns the amount into a total for GEL.
    QTest::newRow("Russian headers in another order, with currency")
        << QStringList{"Номер договора", "Дата",   "Название", "Телефон",
                       "E-mail",         "Филиал", "Сумма",    "Валюта"}
        << QVariantList{"05/000012",    "05.03.2024", "ООО «Альфа»", "555 12 34 56",
                        "info@alfa.ge", "Рустави",    1500,          "GEL"}
        << QByteArray(R"({"number": "05/000012", "city_code": "05", "city_name": "Рустави",
             "date": "05.03.2024", "name": "ООО «Альфа»",
             "emails": [{"type": "Основная", "email": "info@alfa.ge", "warning": false}],
             "phones": [{"code": "+995", "number": "555 12 34 56"}],
             "amount": 1500.0, "services": [], "totals_by_currency": {"GEL": 1500}})");
    // A number without a branch code goes to branch 01, so "000777" is stored as 01/000777. The
    // bookkeeper's column leaves no trace in the record, and with no currency given there are no
    // totals by currency. An empty services list is stored although the sheet has no such column,
    // but no emails list is.
    QTest::newRow("English headers shuffled, an extra column")
        << QStringList{"amount", "Примечание бухгалтера", "name", "number", "phone", "address"}
        << QVariantList{250, "не загружать", "Бета", "000777", "599 000 111", "Батуми"}
        << QByteArray(R"({"number": "01/000777", "city_code": "01", "name": "Бета",
             "address": "Батуми", "phones": [{"code": "+995", "number": "599 000 111"}],
             "amount": 250.0, "services": []})");
    // The branch code column completes the number: "3" with "04" gives 04/000003, padded to six
    // digits. "₾ 1 200,50" is read with a blank between thousands and a decimal comma, giving
    // 1200.5, and its symbol gives the GEL total.
    QTest::newRow("the window's names, symbol currency in the amount")
        << QStringList{"Тип объекта", "Номер", "ID", "Адрес", "Комментарий", "Сумма", "Код филиала"}
        << QVariantList{"Офис",         "3", "204567", "ул. Пекина, 1", "Звонить\nпосле 18:00",
                        "₾ 1 200,50", "04"}
        << QByteArray(R"({"number": "04/000003", "city_code": "04", "id_code": "204567",
             "address": "ул. Пекина, 1", "object_type": "Офис", "amount": 1200.5,
             "comment": "Звонить\nпосле 18:00", "services": [], "phones": [],
             "totals_by_currency": {"GEL": 1200.5}})");
    // One cell holds a list, an entry to a line, with parts split by a bar. A phone line that
    // starts with the bar has no type, so that member is left out. The text that is no address is
    // kept with warning set to true. The amount adds up across currencies, 150 + 20.5 = 170.5,
    // while the totals keep them apart.
    QTest::newRow("full workbook lists")
        << QStringList{"Номер договора", "Телефоны", "Электронная почта", "Услуги", "Сумма"}
        << QVariantList{"02/000001", "Рабочий | 🇬🇪 +995 | 555123456\n| +995 | 599",
                        "Бухгалтерия | buh@x.ge\nЛичная | not-an-address",
                        "Монтаж | 150 | GEL\nОбслуживание | 20.5 | USD", "150 GEL\n20.5 USD"}
        << QByteArray(R"({"number": "02/000001", "city_code": "02",
             "emails": [{"type": "Бухгалтерия", "email": "buh@x.ge", "warning": false},
                        {"type": "Личная", "email": "not-an-address", "warning": true}],
             "phones": [{"type": "Рабочий", "code": "🇬🇪 +995", "number": "555123456"},
                        {"code": "+995", "number": "599"}],
             "services": [{"name": "Монтаж", "price": 150.0, "currency": "GEL"},
                          {"name": "Обслуживание", "price": 20.5, "currency": "USD"}],
             "amount": 170.5, "totals_by_currency": {"GEL": 150, "USD": 20.5}})");
}

void TestWorkbookColumns::headers_name_fields() {
    QFETCH(QStringList, header);
    QFETCH(QVariantList, row);
    QFETCH(QByteArray, expected);
    const QString book = write_book(header, {row});
    const excel_service::ImportResult result = excel_service::import_from_excel(book);
    QCOMPARE(result.added, 1);
    register_cache::reset();
    // The comparison uses what storage loads after the import, so a record that was counted as
    // added but not saved would fail.
    const Json clients = storage::load_clients();
    QCOMPARE(clients.size(), size_t(1));
    // Members compared as values (150 and 150.0 are one number).
    QVERIFY2(unordered(clients[0]) == unordered(Json::parse(expected)),
             qPrintable(QString::fromStdString(unordered(clients[0]).dump())));
}

void TestWorkbookColumns::layout_of_first_row_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("by_header");
    QTest::addColumn<QStringList>("not_loaded");

    // These names are all known, yet by_header is false: the eight names in exactly this order
    // select the old layout.
    QTest::newRow("the eight English headers in order: the old layout")
        << QStringList{"number",  "date",  "name",        "id_code",
                       "address", "phone", "object_type", "amount"}
        << false << QStringList{};
    QTest::newRow("no header the program knows: the old layout")
        << QStringList{"01/000001", "05.03.2024", "Альфа"} << false << QStringList{};
    // Only "Номер" is recognised here. Reading by position is kept in that case, so a data row
    // that happens to contain one header word is not taken for a header.
    QTest::newRow("one known header is not enough")
        << QStringList{"Номер", "Что-то", "Ещё"} << false << QStringList{};
    // Three known names are enough to read by header, and the columns for the other fields may be
    // missing.
    QTest::newRow("English headers shuffled")
        << QStringList{"date", "number", "name"} << true << QStringList{};
    // Case and outer blanks do not matter in a header. "Телефон" and "Телефоны" name the same
    // field, so the first one is loaded and the second is reported as repeated.
    QTest::newRow("extra and repeated columns are not loaded")
        << QStringList{"  номер ДОГОВОРА ", "Цвет", "Телефон", "Телефоны"} << true
        << QStringList{"Цвет", "Телефоны"};
}

void TestWorkbookColumns::layout_of_first_row() {
    QFETCH(QStringList, header);
    QFETCH(bool, by_header);
    QFETCH(QStringList, not_loaded);
    std::vector<xlsx::Cell> cells;
    cells.reserve(static_cast<size_t>(header.size()));
    // The cell's own column index is set here, as the layout is worked out from cells that carry
    // their position.
    for (int i = 0; i < header.size(); ++i)
        cells.push_back({i, CellValue::from_text(header[i])});
    const sheet_columns::Layout layout = sheet_columns::layout_of(cells);
    QCOMPARE(layout.by_header, by_header);
    QStringList unknown;
    // A column is not loaded when no field matches its header or when an earlier column already
    // took that field. In the old layout the headers mean nothing, so nothing is gathered and the
    // expected list is empty.
    for (const sheet_columns::HeaderColumn& column : layout.columns)
        if (layout.by_header && (!column.field || column.repeated))
            unknown << column.header;
    QCOMPARE(unknown, not_loaded);
    // The old layout has eight fields whatever the width of the first row; one of the rows above
    // has just three cells.
    if (!by_header)
        QCOMPARE(layout.field_of_column.size(), size_t(8));
}

void TestWorkbookColumns::sheets_saved_by_a_spreadsheet_program_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("addresses");
    // Saved by LibreOffice Calc (sources under tests/data/sources).
    QTest::newRow("Russian headers shuffled, extra column")
        << "headers_russian.xlsx" << QStringList{"ООО «Альфа»", "Бета"}
        << QStringList{"Тбилиси, ул. Руставели 1", ""};
    QTest::newRow("English headers shuffled")
        << "headers_english.xlsx" << QStringList{"Гамма"} << QStringList{"Кутаиси"};
}

void TestWorkbookColumns::sheets_saved_by_a_spreadsheet_program() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, names);
    QFETCH(QStringList, addresses);
    const QString path = test_env::fixture(fixture);
    // The skip ends only the current data row, so one absent fixture does not keep the other from
    // being tested.
    if (!QFileInfo::exists(path))
        QSKIP("fixture not made");
    const excel_service::ImportResult result = excel_service::import_from_excel(path);
    QCOMPARE(result.added, static_cast<int>(names.size()));
    register_cache::reset();
    const Json clients = storage::load_clients();
    // The register was empty before the import, so record i must come from data row i of the
    // sheet. This also checks that the import keeps the order of the rows.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(json_text::member_text(clients[static_cast<size_t>(i)], "name"), names[i]);
        QCOMPARE(json_text::member_text(clients[static_cast<size_t>(i)], "address"), addresses[i]);
    }
}

void TestWorkbookColumns::updates_replace_the_fields_the_file_holds() {
    // The first record has a comment and an own_note that the book has no columns for; both must
    // survive the update. The second lacks most members, which checks that absent values compare
    // equal to blank ones.
    write_register(R"([
        {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси", "date": "01.02.2023",
         "name": "Альфа", "id_code": "1", "address": "Старый адрес", "emails": [], "phones": [],
         "object_type": "Офис", "services": [], "amount": 5000.0, "totals_by_currency": {},
         "comment": "важный", "own_note": "keep"},
        {"number": "01/000002", "city_code": "01", "name": "Бета", "address": "Батуми"}
    ])",
                   R"({"01": {"name": "Тбилиси"}})");
    // One row for each outcome: a stored client with a new address, a stored client as it is, a
    // row without a number, and a new number in branch 09, which the register does not have.
    const QString book =
        write_book({"Адрес", "Номер договора", "Сумма"}, {{"Новый адрес", "01/000001", 5000},
                                                          {"Батуми", "01/000002", ""},
                                                          {"Кутаиси", "", 10},
                                                          {"Зугдиди", "09/000001", 10}});

    // By default stored numbers are refused, as they always were.
    import_service::ImportPlan plan = plan_of(book);
    // Rows 0 and 1 are refused for their stored numbers and row 2 for having none. Row 3 remains,
    // and it alone calls for a branch, whose name is made from its code because the book gives no
    // branch name.
    QCOMPARE(plan.count(import_service::RowStatus::refused), 3);
    QCOMPARE(plan.rows[2].reason, QStringLiteral("Пустой номер"));
    QCOMPARE(plan.rows[0].detail, QStringLiteral("номер уже есть в реестре"));
    QCOMPARE(plan.branches.size(), size_t(1));
    QCOMPARE(plan.branches[0].code, QStringLiteral("09"));
    QCOMPARE(json_text::member_text(plan.branches[0].record, "name"), QStringLiteral("Филиал 09"));

    plan = plan_of(book, true);
    QCOMPARE(plan.rows[0].status, import_service::RowStatus::updated);
    // The address is the one change: the amount 5000 in the book equals the stored 5000.0, and the
    // number only finds the record.
    QCOMPARE(plan.rows[0].changes.size(), size_t(1));
    QCOMPARE(plan.rows[0].changes[0].field, QStringLiteral("Адрес"));
    QCOMPARE(plan.rows[0].changes[0].before, QStringLiteral("Старый адрес"));
    QCOMPARE(plan.rows[0].changes[0].after, QStringLiteral("Новый адрес"));
    // The second row holds what is stored (its empty amount reads as 0, the
    // amount a record without one has).
    QCOMPARE(plan.rows[1].status, import_service::RowStatus::same);
    QCOMPARE(plan.rows[3].status, import_service::RowStatus::added);

    excel_service::ImportHooks hooks;
    hooks.update_existing = true;
    const excel_service::ImportResult result = excel_service::import_from_excel(book, hooks);
    // The four rows are spread over the four counts, the row without a number being the skipped
    // one.
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.same, 1);
    QCOMPARE(result.added, 1);
    QCOMPARE(result.skipped, 1);
    register_cache::reset();
    const Json clients = storage::load_clients();
    Json expected = Json::parse(R"(
        {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси", "date": "01.02.2023",
         "name": "Альфа", "id_code": "1", "address": "Новый адрес", "emails": [], "phones": [],
         "object_type": "Офис", "services": [], "amount": 5000.0, "totals_by_currency": {},
         "comment": "важный", "own_note": "keep"})");
    // The record is compared whole and at its old place in the list, so an update must neither
    // move it nor drop or reorder its members.
    QCOMPARE(clients[0], expected);

    // The same file again: nothing changes, and the rows say so.
    plan = plan_of(book, true);
    // The cache was reset after the import, so this plan sees the saved records. Row 3, added a
    // moment ago, is now found as stored and unchanged.
    QCOMPARE(plan.rows[0].status, import_service::RowStatus::same);
    QCOMPARE(plan.rows[1].status, import_service::RowStatus::same);
    QCOMPARE(plan.rows[3].status, import_service::RowStatus::same);
}

// Runs the plan and the import over the same book and register and compares their counts, with
// updates off and then on, so the preview cannot promise something the import does not do.
void TestWorkbookColumns::plan_counts_are_the_import_counts() {
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])",
                   R"({"01": {"name": "Тбилиси"}})");
    // The headers are the eight of the old layout in order, so this book is read by position.
    const QString book = write_book(
        {"number", "date", "name", "id_code", "address", "phone", "object_type", "amount"},
        {{"01/000001", "", "Альфа"},
         {"01/000002", "", "Бета"},
         {"01/000002", "", "Бета дважды"},
         {"", "", "Без номера"},
         {"1", "", "Номер 01/000001 без кода"}});
    for (const bool updates : {false, true}) {
        // The register is written again for each pass. The first import stores 01/000002, and
        // without this the second pass would start from a different register.
        write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"}])",
                       R"({"01": {"name": "Тбилиси"}})");
        // The plan has to be made before the import, because the import changes the register it is
        // compared with.
        const import_service::ImportPlan plan = plan_of(book, updates);
        excel_service::ImportHooks hooks;
        hooks.update_existing = updates;
        const excel_service::ImportResult result = excel_service::import_from_excel(book, hooks);
        QCOMPARE(result.added, plan.count(import_service::RowStatus::added));
        QCOMPARE(result.updated, plan.count(import_service::RowStatus::updated));
        QCOMPARE(result.same, plan.count(import_service::RowStatus::same));
        QCOMPARE(result.skipped, plan.count(import_service::RowStatus::refused));
        // Each of the five rows must fall under exactly one count, so none is lost or counted
        // twice.
        QCOMPARE(result.added + result.updated + result.same + result.skipped, 5);
        // The completed number 01/000001 counts as stored in the preview too.
        QCOMPARE(plan.rows[4].number, QStringLiteral("01/000001"));
        // The row is refused with updates on as well, though its number is stored: row 0 of the
        // same book already has that number.
        QCOMPARE(plan.rows[4].status, import_service::RowStatus::refused);
    }
}

// Needs the demo tool's path at build time; without it the case is skipped and not failed.
void TestWorkbookColumns::full_workbook_round_trip_of_demo_register() {
#ifndef KESTRO_DEMO_TOOL
    QSKIP("the demo register tool is not built here");
#else
    const QString folder = test_env::fresh_data_dir();
    QProcess tool;
    tool.start(QStringLiteral(KESTRO_DEMO_TOOL), {folder, QStringLiteral("120")});
    // This is also false when the tool cannot be started, so a wrong path fails here and not at
    // the exit code.
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    // The tool writes the files from another process, which the cache cannot notice.
    register_cache::reset();
    const Json clients = storage::load_clients();
    const Json cities = storage::load_cities();
    // A floor, not the exact 120 asked for; it guards against a round trip of a nearly empty
    // register passing for a good one.
    QVERIFY(clients.size() >= 100);
    full_round_trip();
    // The records are compared without known_members(), so the demo register must hold only
    // members that the full workbook carries.
    QCOMPARE(storage::load_clients(), clients);
    QCOMPARE(storage::load_cities(), cities);
#endif
}

// In the first record the amount is 1500 + 200.25 - 5 + 0.5 = 1695.75, and the GEL total is 1500 -
// 5 = 1495; the line without a currency counts in the amount but in no total. The second keeps its
// own branch name although the branch is called otherwise. Leading zeros in "012345" and "0033"
// must come back, so these cannot pass through numbers.
void TestWorkbookColumns::full_workbook_round_trip_of_every_field() {
    // Every field the form stores, values the form would not make (a price
    // that is text, entries without a type or code, a wrong address kept
    // with its warning, an amount that no service line gives, several
    // currencies, line breaks, blanks), members the program does not know,
    // and a branch without clients.
    write_register(R"([
        {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси", "date": "05.03.2024",
         "name": "ООО «Альфа» | Бета", "id_code": "012345", "address": "ул. Руставели, 1",
         "emails": [{"type": "Основная", "email": "a@b.ge", "warning": false},
                    {"type": "Личная", "email": "кривой адрес", "warning": true}],
         "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555123456"},
                    {"code": "+995", "number": "599 000 111"}],
         "object_type": "Офис",
         "services": [{"name": "Монтаж", "price": 1500.0, "currency": "GEL"},
                      {"name": "Обслуживание", "price": 200.25, "currency": "USD"},
                      {"name": "Скидка", "price": -5.0, "currency": "GEL"},
                      {"name": "Без валюты", "price": 0.5, "currency": ""}],
         "amount": 1695.75, "totals_by_currency": {"GEL": 1495.0, "USD": 200.25},
         "comment": "Первая строка\nвторая строка", "own_note": "не переносится"},
        {"number": "02/000007", "city_code": "02", "city_name": "Старое имя", "date": "",
         "name": "Импортированный", "id_code": "", "address": "", "emails": [], "phones": [],
         "object_type": "", "services": [], "amount": 5000.0, "totals_by_currency": {},
         "comment": ""},
        {"number": "02/000008", "city_code": "02", "city_name": "Рустави", "date": "1.2.2020",
         "name": "Одна валюта", "id_code": "9", "address": "a", "emails": [], "phones": [],
         "object_type": "b", "services": [], "amount": 300.0,
         "totals_by_currency": {"USD": 300.0}, "comment": "c"},
        {"number": "02/000009", "city_code": "02", "city_name": "Рустави", "date": "",
         "name": "Цена текстом", "id_code": "", "address": "", "emails": [],
         "phones": [{"type": "Рабочий", "code": "+7", "number": "9161234567"}],
         "object_type": "", "services": [{"name": "Монтаж", "price": "договорная", "currency": "GEL"}],
         "amount": 0.0, "totals_by_currency": {}, "comment": ""}
    ])",
                   R"({"01": {"name": "Тбилиси", "date": "12.01.2021", "address": "пр. Руставели",
                              "branch_type": "Головной офис", "comment": "два\nряда"},
                       "02": {"name": "Рустави", "date": "", "address": "", "branch_type": "",
                              "comment": ""},
                       "0033": {"name": "Пустой филиал", "date": "", "address": "",
                                "branch_type": "", "comment": ""}})");
    // Loaded before the round trip, which replaces the data folder.
    const Json clients = storage::load_clients();
    const Json cities = storage::load_cities();
    full_round_trip();
    const Json back = storage::load_clients();
    // Only own_note is cut from the expected clients; the branches below are compared as they are.
    QCOMPARE(back, known_members(clients));
    QCOMPARE(storage::load_cities(), cities);
}

void TestWorkbookColumns::export_of_listed_clients_only() {
    write_register(R"([{"number": "01/000001", "city_code": "01", "name": "Альфа"},
                       {"number": "01/000002", "city_code": "01", "name": "Бета"},
                       {"number": "01/000003", "city_code": "01", "name": "Гамма"}])",
                   R"({"01": {"name": "Тбилиси"}})");
    const QString book = QDir(test_env::temp_dir()).filePath(QStringLiteral("listed.xlsx"));
    // The list holds positions in the register counted from 0, and the sheet follows the list's
    // order, so {2, 0} gives the third client and then the first.
    excel_service::export_to_path(book, std::vector<int>{2, 0});
    const std::vector<excel_service::ImportRow> rows = excel_service::read_excel_data(book);
    QCOMPARE(rows.size(), size_t(2));
    // Column 2 is the name in the eight-column layout, after number and date.
    QCOMPARE(rows[0][2].to_text(), QStringLiteral("Гамма"));
    QCOMPARE(rows[1][2].to_text(), QStringLiteral("Альфа"));
    // Writes to the same path again, so the single row read below also shows that the earlier
    // two-row book was replaced.
    excel_service::export_full_to_path(book, std::vector<int>{1});
    const import_service::SheetData sheet = excel_service::read_sheet(book);
    QCOMPARE(sheet.rows.size(), size_t(1));
    // The full workbook has other columns, so the name is looked up by field and not by position.
    QCOMPARE(sheet_columns::value(sheet.rows[0].values, Field::name).to_text(),
             QStringLiteral("Бета"));
    QCOMPARE(sheet.branches.size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestWorkbookColumns)
#include "tst_workbook_columns.moc"
