// Prices typed into the client form: what the running total and saving accept
// (one rule for both, a point or a comma before the decimals), and how a stored price is shown for
// editing (it must read back unchanged).

#include "core/utils/price.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Checks the two directions of price conversion separately and then together. price::read turns
// typed text into a number or into nothing, and price::to_text turns a number into text for
// editing. The last test chains them, to_text first and read second, and asks for exactly the same
// double back, which ties the format of one to the grammar of the other.
class TestPrice : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void to_text_data();
    void to_text();
    void shown_price_reads_back_data();
    void shown_price_reads_back();
};

void TestPrice::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("value");
    // In rows that must be refused, the 0.0 is a filler for the column; read() compares the value
    // just when there is one.
    QTest::newRow("whole") << "150" << true << 150.0;
    QTest::newRow("point") << "12.5" << true << 12.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("comma, cents") << "1250,50" << true << 1250.5;
    QTest::newRow("minus") << "-5" << true << -5.0;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("trailing point") << "3." << true << 3.0;
    QTest::newRow("trailing comma") << "3," << true << 3.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("leading comma") << ",5" << true << 0.5;
    QTest::newRow("signed leading point") << "-.5" << true << -0.5;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("blanks around") << "  99.99 " << true << 99.99;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    // Refused, although Qt's own number conversion accepts it. The rows for inf, nan and 0x10
    // likewise keep the input to plain decimal notation.
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    // Two different separators are refused and not taken as thousands and decimals, whichever
    // comes first.
    QTest::newRow("thousands comma and point") << "1,000.5" << false << 0.0;
    QTest::newRow("thousands point and comma") << "1.000,5" << false << 0.0;
    QTest::newRow("inner blank") << "1 000" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("comma alone") << "," << false << 0.0;
    QTest::newRow("two signs") << "+-1" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("arabic-indic digits") << "١٢" << false << 0.0;
    // A one and 400 zeros is well formed, but the largest double is about 1.8e308.
    QTest::newRow("beyond a double") << "1" + QString(400, u'0') << false << 0.0;
}

void TestPrice::read() {
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(double, value);
    const std::optional<double> read = price::read(text);
    // Checked before the value, so a wrongly accepted or refused text fails here whatever number
    // came with it.
    QCOMPARE(read.has_value(), reads);
    if (read)
        QCOMPARE(*read, value);
}

void TestPrice::to_text_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole gets a decimal") << 150.0 << "150.0";
    QTest::newRow("shortest") << 0.1 << "0.1";
    // The shortest text that still gives this very double needs 17 digits. Rounding it to 0.3
    // would read back as another number.
    QTest::newRow("sum that is not exact") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -5.0 << "-5.0";
    // Written out in full because price::read refuses exponents: "1e+16" could not be saved again.
    QTest::newRow("large, no exponent") << 1e16 << "10000000000000000.0";
    QTest::newRow("small, no exponent") << 1e-7 << "0.0000001";
    QTest::newRow("zero") << 0.0 << "0.0";
}

void TestPrice::to_text() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(price::to_text(value), text);
}

void TestPrice::shown_price_reads_back_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("cents") << 99.99;
    QTest::newRow("third") << 1.0 / 3.0;
    // The largest finite double, whose plain notation runs to 309 digits before the point. The
    // next row is the smallest positive one.
    QTest::newRow("huge") << 1.7976931348623157e308;
    QTest::newRow("tiny") << 5e-324;
    QTest::newRow("minus zero") << -0.0;
}

void TestPrice::shown_price_reads_back() {
    QFETCH(double, value);
    const std::optional<double> back = price::read(price::to_text(value));
    QVERIFY(back.has_value());
    // -0.0 == 0.0 is true, so the sign has to be compared on its own.
    QCOMPARE(std::signbit(*back), std::signbit(value));
    // Plain == on purpose: QCOMPARE allows doubles a small tolerance and would accept a price that
    // is slightly off.
    QVERIFY(*back == value);
}

QTEST_GUILESS_MAIN(TestPrice)
#include "tst_price.moc"
