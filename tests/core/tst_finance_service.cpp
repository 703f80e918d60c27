// The finance figures: per branch and per currency the clients and their
// sums, per month the sums per currency, for a period of contract dates and
// optionally one branch. A table of registers and what they come to.

#include "core/services/finance_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QtTest>

namespace {

// Gives "GEL 2×175.00, USD 1×40.00" for two figures and an empty text for none. The order is that
// of the vector, so the expected texts also fix the order of the currencies.
QString money(const std::vector<finance_service::CurrencyFigure>& figures) {
    QStringList parts;
    for (const finance_service::CurrencyFigure& figure : figures)
        parts << QStringLiteral("%1 %2×%3")
                     .arg(figure.currency)
                     .arg(figure.clients)
                     .arg(figure.sum, 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

// The figures in one line: the counts, each branch, the totals, the months.
QString describe(const finance_service::Figures& figures) {
    QStringList parts;
    parts << QStringLiteral("clients %1, without sum %2, undated %3, unreadable %4")
                 .arg(figures.clients)
                 .arg(figures.without_sum)
                 .arg(figures.undated)
                 .arg(figures.unreadable);
    // Branches appear in the order the service returns them. One without a name leaves a blank
    // before the colon, as in "07 : 1 (0 without) [GEL 1×100.00]".
    for (const finance_service::BranchFigures& branch : figures.branches)
        parts << QStringLiteral("%1 %2: %3 (%4 without) [%5]")
                     .arg(branch.code, branch.name)
                     .arg(branch.clients)
                     .arg(branch.without_sum)
                     .arg(money(branch.currencies));
    // The totals are written even when there are none, as "total []", while branches and months
    // without an entry leave no trace in the line.
    parts << QStringLiteral("total [%1]").arg(money(figures.totals));
    // The month is padded to two digits, so March 2024 reads "2024-03".
    for (const finance_service::MonthFigures& month : figures.months)
        parts << QStringLiteral("%1-%2 [%3]")
                     .arg(month.year)
                     .arg(month.month, 2, 10, QLatin1Char('0'))
                     .arg(money(month.sums));
    return parts.join(QStringLiteral(" | "));
}

// Codes 05 and 07 are left out on purpose of this list: the rows about an unknown branch and about
// a branch with no clients depend on it.
const char* const CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";

// An empty text means an open end of the period. A null QByteArray also works, since its
// constData() points to a terminating zero. A text that does not fit the format would give an
// invalid QDate inside the optional, not an open end, so the rows have to spell their bounds with
// two-digit days and months.
std::optional<QDate> day(const char* text) {
    if (!*text)
        return std::nullopt;
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class TestFinanceService : public QObject {
    Q_OBJECT

private slots:
    void init() {
        test_env::fresh_data_dir();
        // The cache belongs to the process and not to the data directory, so a new directory is
        // not enough to part one row from the next.
        register_cache::reset();
    }

    void figures_data();
    void figures();
    void follows_the_register();
    void periods_of_the_page();
};

void TestFinanceService::figures_data() {
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("expected");

    // Both branches of CITIES are missing from the expected line: a branch without clients in the
    // period is left out, not shown with zeros.
    QTest::newRow("empty register")
        << QByteArray("[]") << QByteArray() << QByteArray() << QString()
        << "clients 0, without sum 0, undated 0, unreadable 0 | total []";

    // The third client has two service lines, 50 + 25 = 75, but counts once: branch 01 comes to
    // 100 + 75 = 175 for 2 clients. By month the same sums fall differently, 100 + 250.5 = 350.5
    // in March and 75 in April.
    QTest::newRow("one currency, two branches")
        << QByteArray(R"([
            {"number": "01/000001", "city_code": "01", "date": "05.03.2024",
             "services": [{"name": "Охрана", "price": 100.0, "currency": "GEL"}], "amount": 100.0},
            {"number": "02/000002", "city_code": "02", "date": "20.03.2024",
             "services": [{"name": "Охрана", "price": 250.5, "currency": "GEL"}], "amount": 250.5},
            {"number": "01/000003", "city_code": "01", "date": "01.04.2024",
             "services": [{"name": "Монтаж", "price": 50.0, "currency": "GEL"},
                          {"name": "Охрана", "price": 25.0, "currency": "GEL"}], "amount": 75.0}
        ])")
        << QByteArray() << QByteArray() << QString()
        << "clients 3, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 2 (0 without) [GEL "
           "2×175.00] | 02 Батуми: 1 (0 without) [GEL 1×250.50] | total [GEL 3×425.50] | 2024-03 "
           "[GEL 2×350.50] | 2024-04 [GEL 1×75.00]";

    // The stored amount of a record in two currencies is their plain sum; it
    // is never what is counted.
    QTest::newRow("mixed currencies are never added")
        << QByteArray(R"([
            {"number": "01/000001", "city_code": "01", "date": "05.03.2024",
             "services": [{"name": "Охрана", "price": 100.0, "currency": "GEL"},
                          {"name": "Монтаж", "price": 300.0, "currency": "USD"},
                          {"name": "Пульт", "price": 20.0, "currency": "GEL"}], "amount": 420.0},
            {"number": "01/000002", "city_code": "01", "date": "06.03.2024",
             "services": [{"name": "Монтаж", "price": 50.0, "currency": "EUR"},
                          {"name": "Охрана", "price": 10.0, "currency": "USD"}], "amount": 60.0}
        ])")
        << QByteArray() << QByteArray() << QString()
        << "clients 2, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 2 (0 without) [GEL "
           "1×120.00, USD 2×310.00, EUR 1×50.00] | total [GEL 1×120.00, USD 2×310.00, EUR "
           "1×50.00] | 2024-03 [GEL 1×120.00, USD 2×310.00, EUR 1×50.00]";

    // An empty currency, a missing one and " GEL " with blanks around it all fall into one GEL
    // figure, 100 + 5 + 7 = 112, and the client counts in it once, not three times.
    QTest::newRow("a line without a currency counts in the default one")
        << QByteArray(R"([
            {"number": "01/000001", "city_code": "01", "date": "05.03.2024",
             "services": [{"name": "Охрана", "price": 100.0, "currency": ""},
                          {"name": "Пульт", "price": 5.0}, 
                          {"name": "Монтаж", "price": 7.0, "currency": " GEL "}], "amount": 112.0}
        ])")
        << QByteArray() << QByteArray() << QString()
        << "clients 1, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 1 (0 without) [GEL "
           "1×112.00] | total [GEL 1×112.00] | 2024-03 [GEL 1×112.00]";

    // The three unreadable values are "сто", [1] and, where there are no services to go by, the
    // stored amount "много". The text "40" is read as a number. The first client therefore has a
    // sum in USD and only the other two are without one; branch 02 is still listed, with no
    // currencies.
    QTest::newRow("unreadable prices add nothing, the client still counts")
        << QByteArray(R"([
            {"number": "01/000001", "city_code": "01", "date": "05.03.2024",
             "services": [{"name": "Охрана", "price": "сто", "currency": "GEL"},
                          {"name": "Монтаж", "price": "40", "currency": "USD"}], "amount": 0},
            {"number": "01/000002", "city_code": "01", "date": "05.03.2024",
             "services": [{"name": "Охрана", "price": [1], "currency": "GEL"}], "amount": 0},
            {"number": "02/000003", "city_code": "02", "date": "05.03.2024",
             "services": [], "amount": "много"}
        ])")
        << QByteArray() << QByteArray() << QString()
        << "clients 3, without sum 2, undated 0, unreadable 3 | 01 Тбилиси: 2 (1 without) [USD "
           "1×40.00] | 02 Батуми: 1 (1 without) [] | total [USD 1×40.00] | 2024-03 [USD 1×40.00]";

    // Without services the stored amount counts in GEL (500, and "15" as text) unless
    // totals_by_currency names currencies. The third client is split into USD 60 and EUR 30, and
    // its amount of 90 is not added to either. An amount of 0 makes a client without sum. Over
    // both branches this gives GEL 500 + 15 = 515 and USD 70.5 + 60 = 130.5.
    QTest::newRow("no services, a stored amount in its currency")
        << QByteArray(R"([
            {"number": "01/000001", "city_code": "01", "date": "05.03.2024", "amount": 500},
            {"number": "01/000002", "city_code": "01", "date": "05.03.2024", "services": [],
             "amount": 70.5, "totals_by_currency": {"USD": 70.5}},
            {"number": "02/000003", "city_code": "02", "date": "05.03.2024", "services": [],
             "amount": 90, "totals_by_currency": {"USD": 60, "EUR": 30}},
            {"number": "02/000004", "city_code": "02", "date": "05.03.2024", "amount": "15"},
            {"number": "02/000005", "city_code": "02", "date": "05.03.2024", "amount": 0}
        ])")
        << QByteArray() << QByteArray() << QString()
        << "clients 5, without sum 1, undated 0, unreadable 0 | 01 Тбилиси: 2 (0 without) [GEL "
           "1×500.00, USD 1×70.50] | 02 Батуми: 3 (1 without) [GEL 1×15.00, USD 1×60.00, EUR "
           "1×30.00] | total [GEL 2×515.00, USD 2×130.50, EUR 1×30.00] | 2024-03 [GEL 2×515.00, "
           "USD 2×130.50, EUR 1×30.00]";

    // The amounts are different powers of ten, so a sum shows which records were counted: 10110 is
    // the second, third and fifth. The last date has a one-digit day and month and still has to be
    // read as 5 March.
    const QByteArray dated = R"([
        {"number": "01/000001", "city_code": "01", "date": "28.02.2024", "amount": 1},
        {"number": "01/000002", "city_code": "01", "date": "01.03.2024", "amount": 10},
        {"number": "02/000003", "city_code": "02", "date": "31.03.2024", "amount": 100},
        {"number": "02/000004", "city_code": "02", "date": "01.04.2024", "amount": 1000},
        {"number": "01/000005", "city_code": "01", "date": "5.3.2024", "amount": 10000}
    ])";
    // Both ends belong to the period: the contracts of 1 March and 31 March count, those of 28
    // February and 1 April do not.
    QTest::newRow("dates outside the period")
        << dated << QByteArray("01.03.2024") << QByteArray("31.03.2024") << QString()
        << "clients 3, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 2 (0 without) [GEL "
           "2×10010.00] | 02 Батуми: 1 (0 without) [GEL 1×100.00] | total [GEL 3×10110.00] | "
           "2024-03 [GEL 3×10110.00]";
    // The first day is included again, so 100 + 1000 = 1100, spread over two months.
    QTest::newRow("open end") << dated << QByteArray("31.03.2024") << QByteArray() << QString()
                              << "clients 2, without sum 0, undated 0, unreadable 0 | 02 Батуми: "
                                 "2 (0 without) [GEL 2×1100.00] | total [GEL 2×1100.00] | 2024-03 "
                                 "[GEL 1×100.00] | 2024-04 [GEL 1×1000.00]";
    // Only the contract of 28 February is left; the one of 1 March lies a day after the bound,
    // 2024 being a leap year.
    QTest::newRow("open start") << dated << QByteArray() << QByteArray("29.02.2024") << QString()
                                << "clients 1, without sum 0, undated 0, unreadable 0 | 01 "
                                   "Тбилиси: 1 (0 without) [GEL 1×1.00] | total [GEL 1×1.00] | "
                                   "2024-02 [GEL 1×1.00]";

    // In turn a day that does not exist, an empty text, another date format, no member and a
    // number. Only the last record has a date that can be read, and the powers of ten again show
    // which ones were counted.
    const QByteArray damaged = R"([
        {"number": "01/000001", "city_code": "01", "date": "31.02.2024", "amount": 1},
        {"number": "01/000002", "city_code": "01", "date": "", "amount": 10},
        {"number": "01/000003", "city_code": "01", "date": "2024-03-05", "amount": 100},
        {"number": "01/000004", "city_code": "01", "amount": 1000},
        {"number": "01/000005", "city_code": "01", "date": 20240305, "amount": 10000},
        {"number": "01/000006", "city_code": "01", "date": "05.03.2024", "amount": 100000}
    ])";
    // With no bounds the five undated clients stay in the branch and in the total, 111111, while
    // the months hold only the 100000 of the dated one. The months need not add up to the total.
    QTest::newRow("damaged dates count under all, in no month")
        << damaged << QByteArray() << QByteArray() << QString()
        << "clients 6, without sum 0, undated 5, unreadable 0 | 01 Тбилиси: 6 (0 without) [GEL "
           "6×111111.00] | total [GEL 6×111111.00] | 2024-03 [GEL 1×100000.00]";
    // The bound lies before every date here, so it shuts out no dated client. The other five drop
    // out because they cannot be placed in a period, and they are not reported as undated either:
    // that count covers only the clients taken in.
    QTest::newRow("damaged dates are outside a bounded period")
        << damaged << QByteArray("01.01.1900") << QByteArray() << QString()
        << "clients 1, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 1 (0 without) [GEL "
           "1×100000.00] | total [GEL 1×100000.00] | 2024-03 [GEL 1×100000.00]";

    // The fourth record has no city_code, and its branch comes from the "02" before the slash in
    // its number. The text at the end is no record and is counted nowhere.
    const QByteArray branches = R"([
        {"number": "01/000001", "city_code": "01", "date": "05.03.2024", "amount": 1},
        {"number": "02/000002", "city_code": "02", "date": "05.03.2024", "amount": 10},
        {"number": "07/000003", "city_code": "07", "date": "05.03.2024", "amount": 100},
        {"number": "02/000004", "date": "05.03.2024", "amount": 1000},
        "not a record"
    ])";
    // The filter works on the derived branch code as well, hence 10 + 1000 = 1010 for two clients.
    // The totals and months cover only the chosen branch.
    QTest::newRow("branch filter")
        << branches << QByteArray() << QByteArray() << QStringLiteral("02")
        << "clients 2, without sum 0, undated 0, unreadable 0 | 02 "
           "Батуми: 2 (0 without) [GEL 2×1010.00] | total [GEL "
           "2×1010.00] | 2024-03 [GEL 2×1010.00]";
    // Clients of a branch that CITIES lacks are not lost: 07 gets a line of its own with an empty
    // name, and its 100 is part of the total of 1111.
    QTest::newRow("a branch no longer in the list comes last")
        << branches << QByteArray() << QByteArray() << QString()
        << "clients 4, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 1 (0 without) [GEL "
           "1×1.00] | 02 Батуми: 2 (0 without) [GEL 2×1010.00] | 07 : 1 (0 without) [GEL "
           "1×100.00] | total [GEL 4×1111.00] | 2024-03 [GEL 4×1111.00]";
    // Code 05 is neither in CITIES nor in the register. The result is empty figures, not an error
    // and not a branch line with zeros.
    QTest::newRow("a branch with no clients")
        << branches << QByteArray() << QByteArray() << QStringLiteral("05")
        << "clients 0, without sum 0, undated 0, "
           "unreadable 0 | total []";
}

void TestFinanceService::figures() {
    QFETCH(QByteArray, clients);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, branch);
    QFETCH(QString, expected);
    test_env::write_file(storage::file_path(storage::CITIES_FILE), CITIES);
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), clients);

    const finance_service::Period period{day(from.constData()), day(to.constData())};
    // An empty text in the table means all branches and has to become nullopt, so that it is not
    // taken for a branch code. The explicit optional is needed because nullopt and a QString have
    // no common type for the conditional operator.
    const finance_service::Figures figures = finance_service::figures(
        period, branch.isEmpty() ? std::nullopt : std::optional<QString>(branch));
    QCOMPARE(describe(figures), expected);
}

// A client saved through the cache is in the next figures; one changed
// outside the program too.
void TestFinanceService::follows_the_register() {
    test_env::write_file(storage::file_path(storage::CITIES_FILE), CITIES);
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), "[]");
    // This call matters beyond its result: it has the empty register read once, so the later
    // figures are right only if the changes after it are noticed.
    QCOMPARE(finance_service::figures().clients, 0);

    // The record goes in through the cache alone, with no write of clients.json by the test, and
    // the next figures must show it.
    register_cache::save_client(Json::parse(R"({"number": "01/000001", "city_code": "01",
        "date": "05.03.2024", "services": [{"name": "Охрана", "price": 80.0, "currency": "USD"}],
        "amount": 80.0})"));
    QCOMPARE(
        describe(finance_service::figures()),
        QStringLiteral("clients 1, without sum 0, undated 0, unreadable 0 | 01 Тбилиси: 1 (0 "
                       "without) [USD 1×80.00] | total [USD 1×80.00] | 2024-03 [USD 1×80.00]"));

    // Puts some time between the save above and the write below, so that the two states of the
    // file do not share one modification time.
    QTest::qWait(50);
    // The outside write replaces the register and does not add to it: the USD 80 saved above must
    // be gone, and only 5 + 6 = 11 in GEL remains, for branch 02.
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE),
                         R"([{"number": "02/000009", "city_code": "02", "date": "01.01.2023",
                              "amount": 5}, {"number": "02/000010", "city_code": "02",
                              "date": "01.01.2023", "amount": 6}])");
    QCOMPARE(describe(finance_service::figures()),
             QStringLiteral("clients 2, without sum 0, undated 0, unreadable 0 | 02 Батуми: 2 (0 "
                            "without) [GEL 2×11.00] | total [GEL 2×11.00] | 2023-01 [GEL "
                            "2×11.00]"));
}

void TestFinanceService::periods_of_the_page() {
    // A day in the middle of February of a leap year: the month has to end on the 29th, and both
    // periods run to the end of the calendar month or year, not to today.
    const QDate today(2024, 2, 14);
    const finance_service::Period month = finance_service::this_month(today);
    QCOMPARE(month.from, QDate(2024, 2, 1));
    QCOMPARE(month.to, QDate(2024, 2, 29));
    const finance_service::Period year = finance_service::this_year(today);
    QCOMPARE(year.from, QDate(2024, 1, 1));
    QCOMPARE(year.to, QDate(2024, 12, 31));
    // A default Period has neither end. The rows with damaged dates show what depends on this:
    // such clients count without bounds and drop out once there is one.
    QVERIFY(!finance_service::Period{}.bounded());
}

QTEST_GUILESS_MAIN(TestFinanceService)
#include "tst_finance_service.moc"
