// Reading the active sheet of a workbook: files saved by a spreadsheet
// program, small hand-made packages for each cell kind, and files that must
// be refused (damaged, foreign, oversized, hostile).

#include "core/errors.h"
#include "core/services/xlsx/xlsx_reader.h"
#include "support/test_env.h"
#include "support/workbook_parts.h"

#include <QBuffer>
#include <QDir>
#include <QtTest>

namespace {

using namespace workbook_parts;

// Callers that leave out the name all get book.xlsx, so a path from an earlier call may hold a
// later book; read each one before writing the next.
QString write_temp(const QByteArray& bytes, const QString& name = "book.xlsx") {
    QString path = QDir(test_env::temp_dir()).filePath(name);
    test_env::write_file(path, bytes);
    return path;
}

QString save_book(const Book& book) {
    return write_temp(make_zip(book_entries(book)));
}

// Every reported cell as "row:column=kind:text", in the order reported.
QString describe_path(const QString& path, const xlsx::ReadLimits& limits = {}) {
    // Cells are added as the callback delivers them and nothing is sorted here, so the string also
    // pins the order the reader reports. A sheet without cells gives an empty string, not an
    // error.
    QStringList parts;
    xlsx::read_active_sheet(
        path,
        [&](int row, const std::vector<xlsx::Cell>& cells) {
            for (const auto& cell : cells) {
                // The letter is picked by the numeric value of kind(), so this string must follow
                // the order of that enum. Adding or moving a kind means editing the string too, or
                // cells get the wrong letter.
                static const char kinds[] = "ETNBDF";
                // Integers are tested first and get their own letter: 42 shows as "I:42" while
                // 42.5 shows as "N:42.5".
                const char kind =
                    cell.value.is_integer() ? 'I' : kinds[static_cast<int>(cell.value.kind())];
                // Cell columns count from 0 and column_name() from 1, so column 0 prints as "A".
                // The cell text is filled in last because each arg() replaces the lowest marker
                // left, and a "%1" inside the text would otherwise be taken for one.
                parts << QString("%1:%2=%3:%4")
                             .arg(row)
                             .arg(xlsx::column_name(cell.column + 1))
                             .arg(kind)
                             .arg(cell.value.to_text());
            }
        },
        limits);
    return parts.join(" | ");
}

QString describe(const Book& book) {
    return describe_path(save_book(book));
}

QString read_error(const QString& path, const xlsx::ReadLimits& limits = {}) {
    // Only UserError is turned into text. Any other exception passes through to the test, so a
    // refusal raised as another type cannot match an expected message.
    try {
        describe_path(path, limits);
    } catch (const UserError& error) {
        return error.message();
    }
    // A marker for success: limits() compares against it, and refused_files() fails on it because
    // it lacks the common opening words.
    return "(no error)";
}

} // namespace

// Qt Test runs the private slots, calling each "_data" slot first to build the rows for the test
// of the same name. The pairs must therefore keep matching names.
class TestXlsxReader : public QObject {
    Q_OBJECT

private slots:
    void spreadsheet_program_file();
    void spreadsheet_program_1904_file();
    void workbook_at_cyrillic_path_and_in_memory();
    void old_format_file();
    void cells_data();
    void cells();
    void active_sheet_data();
    void active_sheet();
    void refused_files_data();
    void refused_files();
    void limits_data();
    void limits();
};

void TestXlsxReader::spreadsheet_program_file() {
    // Saved by a spreadsheet program: two sheets, the second one active.
    const QString text = describe_path(test_env::fixture("import_cases.xlsx"));
    // Each piece is searched for in the whole dump, so cells not listed here are not checked. A
    // piece holding several cells joined by " | " also fixes their order and that nothing stands
    // between them.
    const QStringList expected{
        "1:A=T:number",
        "2:A=I:42",
        "2:B=D:2024-03-05 00:00:00",
        "2:C=T:Иван\nПетров",
        "2:F=T:555 111 222, +995 599 000 111",
        "2:H=I:1500",
        "4:A=T:07/000003",
        "4:B=T:5.3.2024",
        "4:D=F:=10+20",
        "4:H=N:2500.5",
        // One row of the dump, split only to fit the line.
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "5:A=T:5/12 | 5:B=D:2024-12-31 00:00:00 | 5:C=T:Пётр | 5:D=T:12345 | 6:I=T:только за "
        "столбцом H | 7:A=T:08/000001",
        "7:I=T:девятая | 7:J=T:десятая | 8:C=T:Без номера",
        "10:A=T:123 | 10:B=D:2024-03-05 14:30:00",
    };
    for (const QString& piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + "\nnot in\n" + text));
    // This searches for bare characters, so a row 13 or a cell text containing "3:" would trip it
    // as well; keep that in mind when changing the fixture.
    QVERIFY(!text.contains("3:"));        // the empty row is not reported
    QVERIFY(!text.contains("99/999999")); // the first, inactive sheet is not read
}

// The day is the same as in the 1900-based fixture above, but its serial number is 1462 smaller
// (43894 against 45356). Ignoring the book's date system would give a date about four years off.
void TestXlsxReader::spreadsheet_program_1904_file() {
    const QString text = describe_path(test_env::fixture("date1904.xlsx"));
    QVERIFY2(text.contains("2:B=D:2024-03-05 00:00:00"), qPrintable(text));
}

void TestXlsxReader::workbook_at_cyrillic_path_and_in_memory() {
    // The package is read through Qt's file access, whatever letters the path has.
    const QByteArray bytes = test_env::read_file(test_env::fixture("date1904.xlsx"));
    const QString path =
        QDir(test_env::temp_dir()).filePath(QString::fromUtf8("Клиенты 2024/Выгрузка №1.xlsx"));
    test_env::write_file(path, bytes);
    QVERIFY2(describe_path(path).contains("2:B=D:2024-03-05 00:00:00"), qPrintable(path));

    // The same bytes go through the overload that takes a device, which is opened for reading
    // beforehand. Counting rows is enough here, since the content was checked through the path.
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    int rows = 0;
    xlsx::read_active_sheet(buffer, [&](int, const std::vector<xlsx::Cell>&) { ++rows; });
    QVERIFY(rows > 0);
}

// Both the reason and the advice are checked. The last row of refused_files_data() expects a
// different message for a compound file, so the two cases must stay distinct.
void TestXlsxReader::old_format_file() {
    // An old-format book saved by a spreadsheet program is refused, with advice.
    const QString message = read_error(test_env::fixture("old_format.xls"));
    QVERIFY2(message.contains("старого формата .xls"), qPrintable(message));
    QVERIFY2(message.contains("сохраните как книгу .xlsx"), qPrintable(message));
}

void TestXlsxReader::cells_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("shared_strings");
    QTest::addColumn<QString>("styles"); // "numFmts|cellXfs", empty for the default
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("expected");
    // Passed where a case needs no shared strings or styles; cells() then leaves the number
    // formats and cell styles of Book at their defaults.
    const QString none;

    QTest::newRow("inline string") << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Привет</t>"
                                      "</is></c></row>"
                                   << none << none << false << "1:A=T:Привет";
    // The cell holds index 0 into the shared strings. Its two runs join as "Ив" + "ан ", with the
    // trailing blank kept, while the "x" of the phonetic run is dropped.
    QTest::newRow("rich text runs, phonetic run left out")
        << "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c></row>"
        << "<si><r><t>Ив</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ан </t></r>"
           "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"
        << none << false << "1:B=T:Иван ";
    QTest::newRow("inline rich text") << "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>a"
                                         "</t></r><r><t>b</t></r></is></c></row>"
                                      << none << none << false << "1:A=T:ab";
    // "_x000D_" becomes a carriage return. "_x005F_" stands for the underscore itself, so
    // "_x005F_x0041_" must end as the literal "_x0041_" and not be decoded a second time into "A".
    // "_x00zz_" is not hexadecimal and stays as written.
    QTest::newRow("escapes") << "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                             << "<si><t>a_x000D_b_x005F_x0041_ _x00zz_</t></si>" << none << false
                             << "1:A=T:a\rb_x0041_ _x00zz_";
    // The way a number is written decides its kind: "1E3" is a whole value but has an exponent, so
    // it is reported as N with the text 1000. A zero is still reported as a cell.
    QTest::newRow("numbers: integers stay integers")
        << "<row r=\"1\"><c r=\"A1\"><v>42</v></c><c r=\"B1\" t=\"n\"><v>42.5</v></c>"
           "<c r=\"C1\"><v>1E3</v></c><c r=\"D1\"><v>-7</v></c><c r=\"E1\"><v>0</v></c></row>"
        << none << none << false << "1:A=I:42 | 1:B=N:42.5 | 1:C=N:1000 | 1:D=I:-7 | 1:E=I:0";
    QTest::newRow("booleans and errors")
        << "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
           "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c></row>"
        << none << none << false << "1:A=B:TRUE | 1:B=B:FALSE | 1:C=T:#DIV/0!";
    // When a cell has both a formula and a cached result, the formula wins and gains a leading
    // "=". C1 has the same string type as B1 but no formula, so its value is plain text.
    QTest::newRow("formula text, not the result")
        << "<row r=\"1\"><c r=\"A1\"><f>SUM(B1:B2)</f><v>3</v></c><c r=\"B1\" t=\"str\">"
           "<f>\"x\"&amp;C1</f><v>xy</v></c><c r=\"C1\" t=\"str\"><v>plain</v></c></row>"
        << none << none << false << "1:A=F:=SUM(B1:B2) | 1:B=F:=\"x\"&C1 | 1:C=T:plain";
    // Only A1 carries the text; the others refer to it by si="0" and get it moved by their
    // distance from A1. B1 is one column right, so C1*2 becomes D1*2; A2 is one row down, so it
    // becomes C2*2.
    QTest::newRow("shared formula moved to each cell")
        << "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:B2\" si=\"0\">C1*2</f><v>2</v></c>"
           "<c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row><row r=\"2\"><c r=\"A2\">"
           "<f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
        << none << none << false << "1:A=F:=C1*2 | 1:B=F:=D1*2 | 2:A=F:=C2*2";
    // The cells arrive as C, A, C and must leave sorted by column, with the later "c2" replacing
    // "c".
    QTest::newRow("cells in any order, duplicate column keeps the last")
        << "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>c</t></is></c><c r=\"A3\" "
           "t=\"inlineStr\"><is><t>a</t></is></c><c r=\"C3\" t=\"inlineStr\"><is><t>c2</t></is>"
           "</c></row>"
        << none << none << false << "3:A=T:a | 3:C=T:c2";
    // A missing reference means the position after the previous one. The first row is 1 and its
    // cells A and B; the second row is 2, and the cell after the explicit C2 lands in D.
    QTest::newRow("cells and rows without references")
        << "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>1</v></c></row>"
           "<row><c r=\"C2\"><v>2</v></c><c><v>3</v></c></row>"
        << none << none << false << "1:A=T:a | 1:B=I:1 | 2:C=I:2 | 2:D=I:3";
    // A1 has only a style and B1 an empty value element, so neither yields a cell.
    QTest::newRow("rows of empty cells are not reported")
        << "<row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\"><v></v></c></row><row r=\"2\"><c "
           "r=\"A2\"><v>5</v></c></row>"
        << none << none << false << "2:A=I:5";
    // The s attribute indexes the cellXfs list, which in turn names a number format. Style 4 leads
    // to 165, "[h]:mm", so 1.5 is noon of the first day. Style 5 leads to 166, where the "d" is
    // quoted and makes no date. Style 99 lies outside the list and leaves a plain number.
    QTest::newRow("built-in and custom date formats")
        << "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45356</v></c><c r=\"B1\" s=\"2\"><v>45356.5</v>"
           "</c><c r=\"C1\" s=\"3\"><v>45356</v></c><c r=\"D1\" s=\"4\"><v>1.5</v></c>"
           "<c r=\"E1\" s=\"5\"><v>45356</v></c><c r=\"F1\" s=\"99\"><v>45356</v></c></row>"
        << none
        << "<numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\\ hh:mm\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
           "<numFmt numFmtId=\"166\" formatCode=\"#,##0.00&quot; d&quot;\"/>"
           "|<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/>"
           "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
        << false
        << "1:A=D:2024-03-05 00:00:00 | 1:B=D:2024-03-05 12:00:00 | 1:C=I:45356 | "
           "1:D=D:1900-01-01 12:00:00 | 1:E=I:45356 | 1:F=I:45356";
    // The styles text starts with the bar, so there are no custom formats and style 1 uses
    // built-in format 14.
    QTest::newRow("1904 date system")
        << "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43894</v></c></row>" << none
        << "|<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>" << true << "1:A=D:2024-03-05 00:00:00";
    // The cells name no style: the type "d" alone makes them dates, and a date without a time
    // means midnight.
    QTest::newRow("ISO date cell")
        << "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-05T14:30:00</v></c><c r=\"B1\" t=\"d\">"
           "<v>2024-03-05</v></c></row>"
        << none << none << false << "1:A=D:2024-03-05 14:30:00 | 1:B=D:2024-03-05 00:00:00";
}

void TestXlsxReader::cells() {
    QFETCH(QString, sheet);
    QFETCH(QString, shared_strings);
    QFETCH(QString, styles);
    QFETCH(bool, date1904);
    QFETCH(QString, expected);
    Book book;
    book.sheets = {sheet};
    book.shared_strings = shared_strings;
    book.date1904 = date1904;
    // Everything before the first bar goes to num_fmts and all the rest to cell_xfs. Without the
    // check, an empty column would overwrite the defaults of Book with empty lists.
    if (!styles.isEmpty()) {
        book.num_fmts = styles.section('|', 0, 0);
        book.cell_xfs = styles.section('|', 1);
    }
    QCOMPARE(describe(book), expected);
}

// Tabs count from 0, so 1 is the second sheet. With three sheets, 7 points at nothing and must
// fall back to the first sheet instead of failing.
void TestXlsxReader::active_sheet_data() {
    QTest::addColumn<int>("active_tab");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no view: the first sheet") << -1 << "1:A=I:1";
    QTest::newRow("second sheet active") << 1 << "1:A=I:2";
    QTest::newRow("third sheet active") << 2 << "1:A=I:3";
    QTest::newRow("out of range: the first sheet") << 7 << "1:A=I:1";
}

void TestXlsxReader::active_sheet() {
    QFETCH(int, active_tab);
    QFETCH(QString, expected);
    Book book;
    // Each sheet holds its own number in A1, so the result shows which one was read.
    book.sheets = {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                   "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>",
                   "<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>"};
    book.active_tab = active_tab;
    QCOMPARE(describe(book), expected);
}

void TestXlsxReader::refused_files_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message_part");

    const QString not_workbook = "не является книгой Excel";
    const QByteArray fixture = test_env::read_file(test_env::fixture("import_cases.xlsx"));
    // An empty fixture would make "cut short" just another empty file, and that row would pass
    // without testing anything.
    QVERIFY(!fixture.isEmpty());
    QTest::newRow("empty file") << QByteArray() << not_workbook;
    QTest::newRow("plain text") << QByteArray("number;date\n1;2\n") << not_workbook;
    // A zip archive keeps its directory at the end, so the first half has lost the list of its
    // parts.
    QTest::newRow("cut short") << fixture.left(fixture.size() / 2) << not_workbook;

    Book book;
    book.sheets = {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a text long enough to "
                   "damage</t></is></c></row>"};
    auto entries = book_entries(book);
    // Applies one change to a copy of the good entries and packs it at once, so damage made for
    // one row cannot leak into the next.
    auto with = [&](const std::function<void(QList<ZipEntry>&)>& change) {
        QList<ZipEntry> copy = entries;
        change(copy);
        return make_zip(copy);
    };
    // Returns a reference into the list, good only until entries are added or removed. If the
    // sheet part gets another name, the first entry is changed instead, so the name here must
    // match what book_entries() produces.
    auto sheet_of = [](QList<ZipEntry>& list) -> ZipEntry& {
        for (auto& entry : list)
            if (entry.name == "xl/worksheets/sheet1.xml")
                return entry;
        return list.first();
    };
    // The part is stored without compression so that the altered data reaches the checksum
    // comparison. The next row keeps compression and so expects only the general word for damage.
    QTest::newRow("checksum mismatch") << with([&](auto& list) {
        sheet_of(list).deflate = false;
        sheet_of(list).corrupt_after_checksum = true;
    }) << "контрольная сумма";
    QTest::newRow("damaged compressed data")
        << with([&](auto& list) { sheet_of(list).corrupt_after_checksum = true; }) << "повреждён";
    // The sheet text is longer than 40 bytes, so unpacking yields more than the entry announced.
    QTest::newRow("size claimed smaller than the data")
        << with([&](auto& list) { sheet_of(list).claimed_size = 40; }) << "повреждён";
    QTest::newRow("encrypted part")
        << with([&](auto& list) { sheet_of(list).encrypted_flag = true; }) << "защищён паролем";
    QTest::newRow("no workbook part") << with([&](auto& list) {
        list.removeIf([](const ZipEntry& e) { return e.name == "xl/workbook.xml"; });
    }) << not_workbook;
    // All part names stay in place and only the root element is foreign, so finding
    // xl/workbook.xml is not enough to accept the file.
    QTest::newRow("other office document") << with([&](auto& list) {
        for (auto& e : list)
            if (e.name == "xl/workbook.xml")
                e.data = xml("<document/>");
    }) << not_workbook;
    // The workbook still lists the sheet, hence a message about the sheet and not about the whole
    // file.
    QTest::newRow("sheet part missing") << with([&](auto& list) {
        list.removeIf([](const ZipEntry& e) { return e.name == "xl/worksheets/sheet1.xml"; });
    }) << "не найден активный лист";
    QTest::newRow("malformed XML") << with([&](auto& list) {
        sheet_of(list).data = xml("<worksheet><sheetData><row></sheetData>");
    }) << "ошибка XML";
    // The expected word is "DTD", so the refusal must come from the declaration and not from a
    // failed attempt to load the entity.
    QTest::newRow("external entity") << with([&](auto& list) {
        sheet_of(list).data = xml("<!DOCTYPE w [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                  "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&x;</t>"
                                  "</is></c></row></sheetData></worksheet>");
    }) << "DTD";
    // The sheet never uses the entities: declaring them has to be enough for a refusal, before
    // anything is expanded.
    QTest::newRow("entity expansion") << with([&](auto& list) {
        sheet_of(list).data = xml("<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                  "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><worksheet/>");
    }) << "DTD";
    // The book defines no shared strings of its own, so index 5 has nothing to point to.
    QTest::newRow("shared string out of range") << with([&](auto& list) {
        sheet_of(list).data = xml(QString("<worksheet xmlns=\"%1\"><sheetData><row><c t=\"s\">"
                                          "<v>5</v></c></row></sheetData></worksheet>")
                                      .arg(MAIN_NS));
    }) << "несуществующую строку";
    QTest::newRow("bad cell reference") << with([&](auto& list) {
        sheet_of(list).data = xml("<worksheet><sheetData><row><c r=\"1A\"><v>1</v></c></row>"
                                  "</sheetData></worksheet>");
    }) << "неверная ссылка";
    // The last column is XFD, number 16384; XFE is 16385, one too many.
    QTest::newRow("cell past the last column") << with([&](auto& list) {
        sheet_of(list).data = xml("<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row>"
                                  "</sheetData></worksheet>");
    }) << "неверная ссылка";
    // 8 signature bytes and 504 zeros make 512 bytes, with no real content behind the signature.
    QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += QByteArray(504, '\0');
    QTest::newRow("password-protected book (a compound file)") << compound << "защищённый паролем";
}

void TestXlsxReader::refused_files() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message_part);
    const QString message = read_error(write_temp(bytes));
    // The common opening is checked apart from the reason, so every refusal must carry both.
    QVERIFY2(message.startsWith("Не удалось прочитать файл Excel: "), qPrintable(message));
    QVERIFY2(message.contains(message_part), qPrintable(message));
}

void TestXlsxReader::limits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("max_rows");
    QTest::addColumn<QString>("message_part"); // empty: read without error

    // Three rows pass with a limit of 3 and fail with 2, so the limit itself is still allowed.
    Book rows;
    rows.sheets = {"<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>"
                   "<row r=\"3\"><c><v>1</v></c></row>"};
    QTest::newRow("rows up to the limit") << make_zip(book_entries(rows)) << 3 << QString();
    QTest::newRow("one row too many") << make_zip(book_entries(rows)) << 2 << "больше 2 строк";
    // The sheet has a single row element, but its number is 1048576 + 1. Counting rows would not
    // catch it; the row number must be held to the limit too.
    Book far;
    far.sheets = {"<row r=\"1048577\"><c><v>1</v></c></row>"};
    QTest::newRow("row number past the sheet")
        << make_zip(book_entries(far)) << xlsx::MAX_ROW << "больше 1048576 строк";
    // The opposite case: the number never exceeds 2, but three row elements arrive, so the count
    // must be held to the limit as well.
    Book repeated;
    repeated.sheets = {"<row r=\"2\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>"
                       "<row r=\"2\"><c><v>1</v></c></row>"};
    QTest::newRow("repeated row numbers count too")
        << make_zip(book_entries(repeated)) << 2 << "больше 2 строк";

    // 8 MB of blanks inside the sheet: a few kilobytes compressed.
    Book bomb;
    bomb.sheets = {QString(qsizetype(8) * 1024 * 1024, ' ')};
    QTest::newRow("part inflating past the limit")
        << make_zip(book_entries(bomb)) << xlsx::MAX_ROW << "больше 4 МБ";
    // The claimed 1024 bytes are well under the part limit, so a check of the announced size alone
    // would let the part in. The excess has to be noticed while unpacking.
    auto lying = book_entries(bomb);
    for (auto& entry : lying)
        if (entry.name.startsWith("xl/worksheets/"))
            entry.claimed_size = 1024;
    QTest::newRow("part claiming a small size") << make_zip(lying) << xlsx::MAX_ROW << "повреждён";
}

void TestXlsxReader::limits() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, max_rows);
    QFETCH(QString, message_part);
    xlsx::ReadLimits limits;
    limits.max_rows = max_rows;
    // The 8 MB part and the expected "больше 4 МБ" in limits_data() both depend on this value;
    // change them together.
    limits.max_part_bytes = qint64(4) * 1024 * 1024;
    const QString message = read_error(write_temp(bytes), limits);
    // An empty message_part needs its own branch, because contains() is true for an empty string
    // and would accept any error.
    if (message_part.isEmpty())
        QCOMPARE(message, QString("(no error)"));
    else
        QVERIFY2(message.contains(message_part), qPrintable(message));
}

// Runs the tests without a GUI application. The .moc file must be included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsx_reader.moc"
