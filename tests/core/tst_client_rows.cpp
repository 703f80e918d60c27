// What a client shows in a listing when its services use several currencies:
// the sum per currency in the amount cell and on the card, never one sum,
// while the stored amount stays the row's sort value.

#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"

#include <QMap>
#include <QtTest>

#include <algorithm>

using client_rows::Rounding;

// Covers the currency split on its own and the table row built from it. The records are literals
// written in the slots, so no slot depends on what another one left behind.
class TestClientRows : public QObject {
    Q_OBJECT

private slots:
    void amount_by_currency_data();
    void amount_by_currency();
    void mixed_row_keeps_the_stored_amount_for_sorting();
    void amount_sort_keeps_currencies_apart();
};

// Qt Test finds this slot by its _data suffix and runs amount_by_currency once per row. The cell
// column is the split rounded to whole units, the card column the same split with cents. A row
// where both are empty expects no split, because one currency or none leaves nothing to keep
// apart.
void TestClientRows::amount_by_currency_data() {
    QTest::addColumn<QByteArray>("services");
    QTest::addColumn<QString>("cell"); // "" for the stored amount as before
    QTest::addColumn<QString>("card");
    // Lari add up to 1000 + 250.5 = 1250.5 and come first because the first service is in lari. In
    // whole units the half goes to the even neighbour, 1,250, while 1234567.5 further down becomes
    // 1,234,568.
    QTest::newRow("two currencies, first-seen order")
        << QByteArray(R"([{"name": "Монтаж", "price": 1000, "currency": "GEL"},
                          {"name": "Доставка", "price": 300.0, "currency": "USD"},
                          {"name": "Ремонт", "price": 250.5, "currency": "GEL"}])")
        << "₾ 1,250 · $ 300"
        << "₾ 1,250.5 · $ 300";
    QTest::newRow("one currency looks as before")
        << QByteArray(R"([{"price": 1000, "currency": "GEL"}, {"price": 250, "currency": "GEL"}])")
        << ""
        << "";
    QTest::newRow("blanks around a code do not make another currency")
        << QByteArray(R"([{"price": 10, "currency": "USD"}, {"price": 5, "currency": " USD "}])")
        << ""
        << "";
    // Were the zero counted, the cell would turn into a split with an idle "$ 0" beside the lari.
    QTest::newRow("a zero price does not bring its currency in")
        << QByteArray(R"([{"price": 100, "currency": "GEL"}, {"price": 0, "currency": "USD"}])")
        << ""
        << "";
    QTest::newRow("a single service") << QByteArray(R"([{"price": 100, "currency": "EUR"}])") << ""
                                      << "";
    QTest::newRow("no services") << QByteArray("[]") << ""
                                 << "";
    QTest::newRow("not a list") << QByteArray(R"("Монтаж")") << ""
                                << "";
    // The euro sum is 50 - 20 = 30. The discount must not touch the lari, which stay at 100.
    QTest::newRow("negative price is subtracted in its own currency")
        << QByteArray(R"([{"price": 100, "currency": "GEL"}, {"price": 50, "currency": "EUR"},
                          {"price": -20, "currency": "EUR"}])")
        << "₾ 100 · € 30"
        << "₾ 100 · € 30";
    // The text "1500" counts as a number. The unreadable price adds nothing, so dollars come to
    // 2.25 alone, shown as 2 in whole units.
    QTest::newRow("price stored as text; unreadable price left out")
        << QByteArray(
               R"([{"price": "1500", "currency": "RUB"}, {"price": "много", "currency": "USD"},
                          {"price": 2.25, "currency": "USD"}])")
        << "₽ 1,500 · $ 2"
        << "₽ 1,500 · $ 2.25";
    // Services without a code form a group of their own, 3 + 1.5 = 4.5. In whole units that is 4,
    // again the even neighbour.
    QTest::newRow("code outside the table shows itself; no code shows the number alone")
        << QByteArray(R"([{"price": 7, "currency": "XYZ"}, {"price": 3}, {"price": 1.5}])")
        << "XYZ 7 · 4"
        << "XYZ 7 · 4.5";
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, and the card must not show the
    // excess digits. The lari group also stays in the cell when it rounds to 0: its exact sum is
    // what counts.
    QTest::newRow("cents of a sum that is not exact")
        << QByteArray(R"([{"price": 0.1, "currency": "GEL"}, {"price": 0.2, "currency": "GEL"},
                          {"price": 1234567.5, "currency": "USD"}])")
        << "₾ 0 · $ 1,234,568"
        << "₾ 0.3 · $ 1,234,567.5";
    QTest::newRow("entries that are not services are skipped")
        << QByteArray(
               R"([1, null, {"price": 5, "currency": "GEL"}, {"price": 6, "currency": "USD"}])")
        << "₾ 5 · $ 6"
        << "₾ 5 · $ 6";
}

// Checks the split in both roundings, then passes the same services through a whole record and
// through make_row.
void TestClientRows::amount_by_currency() {
    QFETCH(QByteArray, services);
    QFETCH(QString, cell);
    QFETCH(QString, card);
    const Json list = Json::parse(services.toStdString());
    const std::optional<QString> whole = client_rows::amount_by_currency(list, Rounding::whole);
    const std::optional<QString> cents = client_rows::amount_by_currency(list, Rounding::cents);
    // value_or turns "no split" into an empty string, which is how the data rows spell it.
    QCOMPARE(whole.value_or(QString()), cell);
    QCOMPARE(cents.value_or(QString()), card);

    Json record = Json::object();
    record["number"] = "01/000001";
    record["services"] = list;
    // The stored amount is the same for every data row, whatever its services add up to. A cell
    // showing 1,550 therefore comes from this member and not from the service lines.
    record["amount"] = 1550.5;
    QCOMPARE(client_rows::record_amount_by_currency(record, Rounding::cents), cents);
    // The table's cell is made once, with the row; an amount in one currency
    // carries its symbol (one that names none is in lari, the default).
    static const QMap<QString, QString> one_currency{
        {"one currency looks as before", "₾ 1,550"},
        {"blanks around a code do not make another currency", "$ 1,550"},
        {"a zero price does not bring its currency in", "₾ 1,550"},
        {"a single service", "€ 1,550"},
        {"no services", "₾ 1,550"},
        {"not a list", "₾ 1,550"},
    };
    const register_cache::Row row = register_cache::make_row(record, Json::object());
    // The map is looked up by the data row's name. A new row with an empty cell column needs an
    // entry there under exactly the same name, otherwise value() gives an empty string and the
    // comparison fails.
    QCOMPARE(row.cells[register_cache::AMOUNT_COLUMN],
             cell.isEmpty() ? one_currency.value(QString::fromUtf8(QTest::currentDataTag()))
                            : cell);
}

void TestClientRows::mixed_row_keeps_the_stored_amount_for_sorting() {
    const Json record = Json::parse(R"({"number": "01/000002", "amount": 1550.0,
        "services": [{"price": 1250, "currency": "GEL"}, {"price": 300, "currency": "USD"}]})");
    const register_cache::Row row = register_cache::make_row(record, Json::object());
    QCOMPARE(row.cells[register_cache::AMOUNT_COLUMN], QStringLiteral("₾ 1,250 · $ 300"));
    QCOMPARE(row.amount_value, std::optional<double>(1550.0)); // the header's sort value
    // The sort menu never ranks a sum of several currencies as one number:
    // such records go last, in their stored order.
    QCOMPARE(row.amount_rank, client_rows::currency_rank({QString(), true}));
    // Mixed records share one rank and one key, so a stable sort has nothing to reorder them by.
    QCOMPARE(row.amount_key, 0.0);
    // Stored totals in several currencies (no service lines) show per currency too.
    const Json imported = Json::parse(R"({"number": "01/000003", "amount": 1700.0,
        "services": [], "totals_by_currency": {"GEL": 1500, "USD": 200}})");
    QCOMPARE(
        register_cache::make_row(imported, Json::object()).cells[register_cache::AMOUNT_COLUMN],
        QStringLiteral("₾ 1,500 · $ 200"));
}

void TestClientRows::amount_sort_keeps_currencies_apart() {
    // By currency (the currency table's order, several last), then by amount.
    const char* records[] = {
        R"({"number": "01/1", "amount": 500, "services": [{"price": 500, "currency": "USD"}]})",
        R"({"number": "01/2", "amount": 100, "services": [{"price": 100, "currency": "GEL"}]})",
        R"({"number": "01/3", "amount": 9000, "services": [{"price": 9000, "currency": "GEL"},
                                                          {"price": 1, "currency": "EUR"}]})",
        R"({"number": "01/4", "amount": 2000, "services": []})",
        R"({"number": "01/5", "amount": 50, "services": [{"price": 50, "currency": "USD"}]})",
    };
    // Pairs compare member by member: the rank decides first, and the amount matters only between
    // equal ranks.
    std::vector<std::pair<std::pair<int, double>, QString>> keyed;
    for (const char* text : records) {
        const Json record = Json::parse(text);
        const register_cache::Row row = register_cache::make_row(record, Json::object());
        keyed.push_back({{row.amount_rank, row.amount_key},
                         QString::fromStdString(record["number"].get<std::string>())});
    }
    // Compares the key alone. Comparing whole entries would let the contract number settle ties
    // that should keep the stored order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList order;
    for (const auto& entry : keyed)
        order << entry.second;
    // Lari come first, 100 before 2000; 01/4 has no services and counts as lari. Dollars follow,
    // 50 before 500, and the mixed 01/3 is last although its 9000 is the largest amount.
    QCOMPARE(order, QStringList({"01/2", "01/4", "01/5", "01/1", "01/3"}));
}

QTEST_GUILESS_MAIN(TestClientRows)
#include "tst_client_rows.moc"
