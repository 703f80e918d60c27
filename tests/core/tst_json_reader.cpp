// The quick JSON reader against the general parser: whatever it reads must
// be exactly what the general parser builds (same kinds of numbers, member
// order, written layout), and whatever the general parser refuses it must
// leave alone.

#include "core/storage/json_reader.h"
#include "core/storage/storage.h"

#include <QRandomGenerator>
#include <QtTest>

// Feeds the same bytes to the quick reader and to the general parser and compares the results.
// disagreement() is the centre: it turns each pair of results into an empty text or a description
// of the difference, and the tests apply it to a table of edge cases, to repeated members and to
// thousands of randomly damaged copies. The quick reader may decline a text that the general
// parser accepts, but it may not accept one that the parser refuses or build a different value.
// The table also fixes which texts it has to read itself.
class TestJsonReader : public QObject {
    Q_OBJECT

private slots:
    void agrees_with_the_general_parser_data();
    void agrees_with_the_general_parser();
    void reads_the_store_files();
    void repeated_members();
    void agrees_on_damaged_copies();
};

namespace {

// The length is passed along, so a zero byte inside the text does not count as its end.
std::optional<Json> quick(const QByteArray& text) {
    return json_reader::read(text.constData(), static_cast<size_t>(text.size()));
}

// With exceptions switched off, bad input gives a discarded value instead of a throw.
// disagreement() tests for that.
Json general(const QByteArray& text) {
    return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// The same value down to the kind of every number and the written bytes.
bool identical(const Json& a, const Json& b) {
    // The library's == treats 1 and 1.0 as equal. Comparing types first keeps signed, unsigned and
    // floating numbers apart.
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // Equal sizes are what make it sound to step `ib` along with `ia` while testing just `ia`
        // for the end.
        if (a.size() != b.size())
            return false;
        // Members are compared place by place, so the same members in another order count as a
        // difference.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !identical(ia.value(), ib.value()))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!identical(a[i], b[i]))
                return false;
        return true;
    }
    // Scalars are compared by their text, which tells -0.0 from 0.0 where == would not.
    return a.dump() == b.dump();
}

// What the quick reader must do with `text`: read the general parser's
// value, or nothing.
QString disagreement(const QByteArray& text) {
    const std::optional<Json> mine = quick(text);
    const Json theirs = general(text);
    // When the general parser refuses the text, the one right answer is no value at all.
    if (theirs.is_discarded())
        return mine ? QStringLiteral("read what the general parser refuses") : QString();
    // An empty `mine` beside a valid `theirs` passes: declining is allowed here, and the table's
    // read_here column decides where it is not.
    if (mine && !identical(*mine, theirs))
        return QStringLiteral("read another value: ") + QString::fromStdString(mine->dump());
    if (mine && storage::serialize(*mine) != storage::serialize(theirs))
        return QStringLiteral("is written otherwise");
    return QString();
}

// A raw string, so the backslash escapes reach the JSON readers and not the C++ compiler. The
// numbers include the limits of 64-bit integers, the smallest positive double (5e-324) and a sum
// that needs 17 digits. The escapes include a surrogate pair, which must join into one character.
const QByteArray SAMPLE = R"([
    {
        "number": "01/000001",
        "city_code": "01",
        "name": "ООО «Клиент» \"Альфа\" \\ \/ \b\f\n\r\t \u0041\u00e9\u0416\u20ac \ud83d\ude00",
        "emails": [{"type": "Основная", "email": "a@b.ge", "warning": false}],
        "phones": [],
        "services": [{"name": "Охрана", "price": 1500.0, "currency": "GEL"}],
        "amount": 1500.5,
        "totals_by_currency": {},
        "comment": null,
        "n": [0, -0, 1, -1, 18446744073709551615, -9223372036854775808, 1.5e3, 1E-7, -0.0,
              0.30000000000000004, 1e+16, 5e-324, 123456789012345678]
    },
    true, false, "🇬🇪 +995"
])";

} // namespace

// read_here false covers two kinds of text: those that are not JSON, and valid ones the quick
// reader leaves to the general parser, such as the numbers beyond 64 bits and the deep nesting.
void TestJsonReader::agrees_with_the_general_parser_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read_here");
    QTest::newRow("records") << SAMPLE << true;
    QTest::newRow("empty array") << QByteArray("[]") << true;
    QTest::newRow("empty object, blanks") << QByteArray(" \t\r\n{ }\n") << true;
    QTest::newRow("scalar") << QByteArray("42") << true;
    QTest::newRow("nothing") << QByteArray("") << false;
    QTest::newRow("blanks only") << QByteArray("   ") << false;
    QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
    QTest::newRow("trailing text") << QByteArray("[1] x") << false;
    QTest::newRow("two values") << QByteArray("[1] [2]") << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("plus sign") << QByteArray("[+1]") << false;
    QTest::newRow("bare point") << QByteArray("[1.]") << false;
    QTest::newRow("point first") << QByteArray("[.5]") << false;
    QTest::newRow("empty exponent") << QByteArray("[1e]") << false;
    QTest::newRow("too large") << QByteArray("[1e400]") << false;
    // One more than the largest unsigned 64-bit number. The general parser falls back to a double
    // here, and the quick reader gives no value. The next row is the same case at the negative
    // end.
    QTest::newRow("beyond 64 bits") << QByteArray("[18446744073709551616]") << false;
    QTest::newRow("below 64 bits") << QByteArray("[-9223372036854775809]") << false;
    QTest::newRow("single quotes") << QByteArray("['a']") << false;
    QTest::newRow("unclosed text") << QByteArray("[\"abc]") << false;
    QTest::newRow("raw tab in text") << QByteArray("[\"a\tb\"]") << false;
    QTest::newRow("raw line break in text") << QByteArray("[\"a\nb\"]") << false;
    QTest::newRow("unknown escape") << QByteArray(R"(["\x41"])") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u41"])") << false;
    QTest::newRow("lone high surrogate") << QByteArray(R"(["\ud83d"])") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\ude00"])") << false;
    QTest::newRow("high then text") << QByteArray(R"(["\ud83dx"])") << false;
    QTest::newRow("escaped nul") << QByteArray(R"(["a\u0000b"])") << true;
    QTest::newRow("invalid utf-8") << QByteArray("[\"\xff\"]") << false;
    // The bytes C0 AF spell "/" in two bytes where one is enough, which UTF-8 forbids. The next
    // two rows encode U+D800, a surrogate, and U+110000, one past the last code point.
    QTest::newRow("overlong utf-8") << QByteArray("[\"\xc0\xaf\"]") << false;
    QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << false;
    QTest::newRow("beyond unicode") << QByteArray("[\"\xf4\x90\x80\x80\"]") << false;
    // D0 announces a two-byte character, but the closing quote follows in place of the second
    // byte.
    QTest::newRow("cut sequence") << QByteArray("[\"\xd0\"]") << false;
    QTest::newRow("utf-8 outside text") << QByteArray("[\xd0\x96]") << false;
    QTest::newRow("comment") << QByteArray("[1 /* one */]") << false;
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
    QTest::newRow("number key") << QByteArray(R"({1: 1})") << false;
    QTest::newRow("misspelt literal") << QByteArray("[tru]") << false;
    // Well-formed JSON, 200 arrays deep. The row below is ten levels deep (eight arrays, an
    // object, an array) and has to be read.
    QTest::newRow("deep nesting") << QByteArray(200, '[') + QByteArray(200, ']') << false;
    QTest::newRow("nesting the store uses")
        << QByteArray(8, '[') + QByteArray("{\"a\": [1]}") + QByteArray(8, ']') << true;
}

void TestJsonReader::agrees_with_the_general_parser() {
    QFETCH(QByteArray, text);
    QFETCH(bool, read_here);
    QCOMPARE(disagreement(text), QString());
    // Without this check, a quick reader that gave up on every text would still pass the
    // comparison above.
    QCOMPARE(quick(text).has_value(), read_here);
}

void TestJsonReader::reads_the_store_files() {
    // What the store writes, read back: the general parser's value, written
    // back to the same bytes.
    const QByteArray bytes = storage::serialize(general(SAMPLE));
    const std::optional<Json> read = quick(bytes);
    QVERIFY(read);
    QVERIFY(identical(*read, general(bytes)));
    QCOMPARE(storage::serialize(*read), bytes);
}

void TestJsonReader::repeated_members() {
    // The first place, the last value, as the general parser does.
    const QByteArray text = R"({"a": 1, "b": 2, "a": {"c": 3}})";
    QCOMPARE(disagreement(text), QString());
    QCOMPARE(quick(text)->dump(), std::string(R"({"a":{"c":3},"b":2})"));
}

void TestJsonReader::agrees_on_damaged_copies() {
    // Copies of a store file with one byte changed, removed or repeated at
    // random places: the two readers never disagree.
    const QByteArray bytes = storage::serialize(general(SAMPLE));
    // Mostly characters with a meaning in JSON, plus bytes that break text: a control character, a
    // lone UTF-8 continuation byte and a lone lead byte.
    const char replacements[] = {'"', '\\', ',', ':', '[',  ']',  '{',    '}',    '0',    '-',
                                 'e', '.',  ' ', 'u', '\n', '\t', '\x01', '\x80', '\xd0', 'n'};
    // The fixed seed gives the same sequence of damage in every run, so a failure can be
    // reproduced.
    QRandomGenerator random(20240305);
    for (int i = 0; i < 20000; ++i) {
        // Each round starts from the intact bytes, so damage does not pile up and a failing copy
        // differs by one edit.
        QByteArray copy = bytes;
        const int at = static_cast<int>(random.bounded(copy.size()));
        switch (random.bounded(3)) {
        case 0:
            // The array holds single bytes, so sizeof is also its number of entries. The chosen
            // byte may equal the old one, and the copy then simply stays intact.
            copy[at] = replacements[random.bounded(int(sizeof replacements))];
            break;
        case 1:
            copy.remove(at, 1);
            break;
        default:
            // Doubles the byte in place: a comma becomes two commas, the digit 1 becomes 11.
            copy.insert(at, copy[at]);
            break;
        }
        // Many copies remain valid JSON, for example when a digit changes, so both the accepting
        // and the refusing side of disagreement() are exercised.
        const QString problem = disagreement(copy);
        if (!problem.isEmpty())
            QFAIL(qPrintable(problem + QStringLiteral(" in: ") + QString::fromUtf8(copy)));
    }
}

QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
