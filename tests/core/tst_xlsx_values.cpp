// Workbook cell values: their text, which formats show dates, the date a
// serial number stands for, and moving shared formulas.

#include "core/services/xlsx/cell_value.h"
#include "core/services/xlsx/formula_shift.h"
#include "core/services/xlsx/number_format.h"

#include <QtTest>

using xlsx::CellValue;

// Qt Test keeps table values as QVariant, so CellValue has to be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(CellValue)

class TestXlsxValues : public QObject {
    Q_OBJECT

private slots:
    void text_and_presence_data();
    void text_and_presence();
    void date_format_codes_data();
    void date_format_codes();
    void builtin_date_formats();
    void serial_dates_data();
    void serial_dates();
    void shifted_formulas_data();
    void shifted_formulas();
};

// Presence is not the same as having text: zero and FALSE print something yet count as absent,
// while a single blank counts as present.
void TestXlsxValues::text_and_presence_data() {
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    // UTC keeps the expected text independent of the time zone of the machine running the test.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
    QTest::newRow("empty") << CellValue() << "" << false;
    QTest::newRow("empty text") << CellValue::from_text("") << "" << false;
    QTest::newRow("blank text counts") << CellValue::from_text(" ") << " " << true;
    QTest::newRow("text keeps line breaks")
        << CellValue::from_text("Иван\nПетров") << "Иван\nПетров" << true;
    QTest::newRow("integer") << CellValue::from_integer(42) << "42" << true;
    QTest::newRow("zero integer") << CellValue::from_integer(0) << "0" << false;
    QTest::newRow("zero number") << CellValue::from_number(0.0) << "0" << false;
    QTest::newRow("whole float has no fraction")
        << CellValue::from_number(1500.0) << "1500" << true;
    // 0.1 + 0.2 is not exactly 0.3 as a double; the text must be the shortest one that reads back
    // as the same value.
    QTest::newRow("fraction in shortest form")
        << CellValue::from_number(0.1 + 0.2) << "0.30000000000000004" << true;
    QTest::newRow("negative fraction") << CellValue::from_number(-2500.5) << "-2500.5" << true;
    // A whole value, yet too large to be written out in digits, so it keeps an exponent, unlike
    // 1500 above.
    QTest::newRow("huge float") << CellValue::from_number(1e20) << "1e+20" << true;
    QTest::newRow("true") << CellValue::from_boolean(true) << "TRUE" << true;
    QTest::newRow("false") << CellValue::from_boolean(false) << "FALSE" << false;
    QTest::newRow("date-time") << CellValue::from_date_time(moment) << "2024-03-05 14:30:00"
                               << true;
    // The fraction of a second appears only when it is not zero; the row above has none.
    QTest::newRow("date-time with milliseconds")
        << CellValue::from_date_time(moment.addMSecs(250)) << "2024-03-05 14:30:00.250" << true;
    QTest::newRow("formula") << CellValue::from_formula("=10+20") << "=10+20" << true;
}

void TestXlsxValues::text_and_presence() {
    QFETCH(CellValue, value);
    QFETCH(QString, text);
    QFETCH(bool, present);
    QCOMPARE(value.to_text(), text);
    QCOMPARE(value.is_present(), present);
}

void TestXlsxValues::date_format_codes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("is_date");
    QTest::newRow("day month year") << "dd\\.mm\\.yyyy" << true;
    QTest::newRow("upper case") << "MM/DD/YY" << true;
    QTest::newRow("time only") << "h:mm:ss" << true;
    QTest::newRow("elapsed hours") << "[h]:mm" << true;
    QTest::newRow("elapsed seconds") << "[ss]" << true;
    // The bracketed prefix is skipped and the letters after it decide. Only brackets with elapsed
    // time, such as "[h]" or "[ss]", count as a date by themselves.
    QTest::newRow("locale prefix then date") << "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy" << true;
    QTest::newRow("General") << "General" << false;
    QTest::newRow("money") << "#,##0.00" << false;
    // The "d" in "Red" is part of a colour name and must not be taken for a day.
    QTest::newRow("colour section") << "[Red]0.00" << false;
    QTest::newRow("currency section") << "[$₾-437]\\ #,##0.00" << false;
    QTest::newRow("quoted unit") << "0.00\" days\"" << false;
    QTest::newRow("escaped letters") << "0\\d\\m" << false;
    // "_" and "*" each take the next character as a literal, so the "m" and "s" here are not
    // minutes or seconds.
    QTest::newRow("padding and fill") << "_(0_m*s" << false;
    QTest::newRow("exponent") << "0.00E+00" << false;
    QTest::newRow("text") << "@" << false;
}

void TestXlsxValues::date_format_codes() {
    QFETCH(QString, code);
    QFETCH(bool, is_date);
    QCOMPARE(xlsx::is_date_format_code(code), is_date);
}

void TestXlsxValues::builtin_date_formats() {
    QList<int> dates;
    // Custom formats start at 164, so this walks the whole range below it. Comparing the full list
    // also catches an id wrongly accepted, not just one missing.
    for (int id = 0; id < 164; ++id)
        if (xlsx::is_builtin_date_format(id))
            dates << id;
    QCOMPARE(dates, (QList<int>{14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47}));
}

void TestXlsxValues::serial_dates_data() {
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("expected"); // empty: no date
    QTest::newRow("1900: 5 March 2024") << 45356.0 << false << "2024-03-05 00:00:00";
    // The fraction 0.6041666667 of 24 hours is 14.5 hours, that is 14:30.
    QTest::newRow("1900: with time") << 45356.6041666667 << false << "2024-03-05 14:30:00";
    QTest::newRow("1900: first day") << 1.0 << false << "1900-01-01 00:00:00";
    // The 1900 system counts a 29 February 1900 that never existed, as serial 60. From 61 on, days
    // count from 1899-12-30; 1 to 59 need one more day, so 59 is 28 February.
    QTest::newRow("1900: before the missing leap day") << 59.0 << false << "1900-02-28 00:00:00";
    QTest::newRow("1900: after it") << 61.0 << false << "1900-03-01 00:00:00";
    // A serial below 1 does not get that extra day and stays on 1899-12-30.
    QTest::newRow("1900: time only") << 0.5 << false << "1899-12-30 12:00:00";
    // The value is less than a millisecond short of midnight, so rounding must carry into the date
    // and not stop at 24:00.
    QTest::newRow("1900: rounds up to the next day")
        << 45356.999999999 << false << "2024-03-06 00:00:00";
    QTest::newRow("1904: 5 March 2024") << 43894.0 << true << "2024-03-05 00:00:00";
    QTest::newRow("1904: first day") << 0.0 << true << "1904-01-01 00:00:00";
    QTest::newRow("beyond year 9999") << 3000000.0 << false << "";
    // Far outside any integer type, so the range has to be checked on the double before it is
    // converted.
    QTest::newRow("absurd") << 1e300 << false << "";
}

void TestXlsxValues::serial_dates() {
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, expected);
    const auto moment = xlsx::serial_to_date_time(serial, date1904);
    // No result becomes an empty string, which is what the rows without a date expect.
    QCOMPARE(moment ? moment->toString("yyyy-MM-dd HH:mm:ss") : QString(), expected);
}

void TestXlsxValues::shifted_formulas_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    // With one row and one column of offset, only the parts without "$" move: A1 becomes B2, B$2
    // becomes C$2, $C3 becomes $C4, and $D$4 stays.
    QTest::newRow("relative and absolute parts")
        << "A1+B$2+$C3+$D$4" << 1 << 1 << "B2+C$2+$C4+$D$4";
    QTest::newRow("range in a function") << "SUM(A1:A3)*2" << 2 << 0 << "SUM(A3:A5)*2";
    // LOG10 has the shape of column LOG, row 10; the bracket after it marks a function.
    QTest::newRow("function name like a cell") << "LOG10(A1)" << 1 << 0 << "LOG10(A2)";
    QTest::newRow("text in quotes stays") << "\"A1\"&A1" << 1 << 0 << "\"A1\"&A2";
    // A doubled quote does not end the text, so the first B2 is still inside it and only the one
    // after "&" moves.
    QTest::newRow("doubled quote in text")
        << "\"say \"\"B2\"\"\"&B2" << 0 << 1 << "\"say \"\"B2\"\"\"&C2";
    QTest::newRow("other sheet") << "Sheet2!A1+'My Sheet'!B2" << 1 << 0
                                 << "Sheet2!A2+'My Sheet'!B3";
    // A whole-column range has no row to move, so the offset of 5 rows has no effect; the next row
    // shows the same for whole rows.
    QTest::newRow("whole columns") << "SUM(A:B)" << 5 << 1 << "SUM(B:C)";
    QTest::newRow("whole rows") << "SUM(1:2)" << 1 << 3 << "SUM(2:3)";
    // The "E3" inside 1.5E3 looks like a cell but belongs to the number.
    QTest::newRow("numbers stay") << "A1*1.5E3+2" << 1 << 0 << "A2*1.5E3+2";
    // One row up from A1 is row 0, which does not exist, so that reference alone becomes #REF! and
    // B2 still moves to B1.
    QTest::newRow("off the sheet") << "A1+B2" << -1 << 0 << "#REF!+B1";
    QTest::newRow("no offset") << "A1" << 0 << 0 << "A1";
}

void TestXlsxValues::shifted_formulas() {
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QCOMPARE(xlsx::shift_formula(formula, rows, columns), expected);
}

QTEST_GUILESS_MAIN(TestXlsxValues)
#include "tst_xlsx_values.moc"
