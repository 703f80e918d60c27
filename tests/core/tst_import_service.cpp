// Duplicate marks for the import preview.

#include "core/services/excel_service.h"
#include "core/services/import_service.h"
#include "support/test_env.h"

#include <QtTest>

using xlsx::CellValue;

namespace {

// Assigns cells 0 and 2 alone. The name is the same in every row, so the rows of a test differ in
// nothing but their number.
excel_service::ImportRow row_numbered(const CellValue& number) {
    excel_service::ImportRow row;
    row[0] = number;
    row[2] = CellValue::from_text("имя");
    return row;
}

// Flattens the entries into one text in their own order, so that a single comparison covers marks,
// numbers, count and sequence. An empty number leaves a bare "new:" or "dup:".
QString marks(const std::vector<import_service::ImportAnalysisEntry>& entries) {
    QStringList out;
    for (const auto& entry : entries)
        out << (entry.is_duplicate ? "dup:" : "new:") + entry.number;
    return out.join(", ");
}

} // namespace

class TestImportService : public QObject {
    Q_OBJECT

private slots:
    void duplicates_data();
    void duplicates();
    void entries_carry_their_rows();
    void spreadsheet_file();
};

void TestImportService::duplicates_data() {
    QTest::addColumn<QList<CellValue>>("numbers");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    const auto text = [](const char* value) {
        return CellValue::from_text(value);
    };

    QTest::newRow("two of five stored")
        << QList<CellValue>{text("01/000001"), text("01/000002"), text("01/000003"),
                            text("01/000004"), text("01/000005")}
        << QStringList{"01/000002", "01/000005"}
        << "new:01/000001, dup:01/000002, new:01/000003, new:01/000004, dup:01/000005";
    // Nothing is stored here, so the mark on the second row can come just from the first row of
    // the same batch.
    QTest::newRow("a new number twice: the second is marked")
        << QList<CellValue>{text("07/000003"), text("07/000003")} << QStringList{}
        << "new:07/000003, dup:07/000003";
    // "123" is not padded or given a branch, so it does not match the stored 01/000123. The
    // integer cell 42 turns into the text "42" and misses 01/000042 in the same way.
    QTest::newRow("compared as written, not completed")
        << QList<CellValue>{text("123"), CellValue::from_integer(42)}
        << QStringList{"01/000123", "01/000042"} << "new:123, new:42";
    QTest::newRow("trimmed before comparing")
        << QList<CellValue>{text("  07/000003 ")} << QStringList{"07/000003"} << "dup:07/000003";
    QTest::newRow("case matters") << QList<CellValue>{text("ab/000001")} << QStringList{"AB/000001"}
                                  << "new:ab/000001";
    // An unset cell and a cell holding one blank both end up as "", so the second counts as a
    // repeat of the first.
    QTest::newRow("empty numbers repeat like any other")
        << QList<CellValue>{CellValue(), text(" ")} << QStringList{} << "new:, dup:";
}

void TestImportService::duplicates() {
    QFETCH(QList<CellValue>, numbers);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    std::vector<excel_service::ImportRow> rows;
    for (const CellValue& number : numbers)
        rows.push_back(row_numbered(number));
    const QSet<QString> stored(existing.begin(), existing.end());
    QCOMPARE(marks(import_service::analyze_import_data(rows, stored)), expected);
}

void TestImportService::entries_carry_their_rows() {
    const std::vector<excel_service::ImportRow> rows{row_numbered(CellValue::from_integer(5))};
    const auto entries = import_service::analyze_import_data(rows, {});
    QCOMPARE(entries.size(), size_t(1));
    // The entry has to hold the whole source row, name included, not just the number taken from
    // it.
    QVERIFY(entries[0].row == rows[0]);
    QCOMPARE(entries[0].number, QString("5"));
}

void TestImportService::spreadsheet_file() {
    const auto rows = excel_service::read_excel_data(test_env::fixture("import_cases.xlsx"));
    // One number is passed as stored, which marks both 07/000003 rows, the second and the seventh.
    // The sixth is marked because the fourth was already empty.
    const auto entries = import_service::analyze_import_data(rows, {"07/000003"});
    QCOMPARE(marks(entries), QString("new:42, dup:07/000003, new:5/12, new:, new:08/000001, "
                                     "dup:, dup:07/000003, new:123"));
}

QTEST_GUILESS_MAIN(TestImportService)
#include "tst_import_service.moc"
