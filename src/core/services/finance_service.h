#pragma once
// The finance figures: for a period of contract dates and optionally one
// branch, per branch and per currency how many clients there are and what
// their services come to, and per month the sums per currency. Amounts in
// different currencies are never added together.
//
// The figures are read from the register cache's compact rows (the sums per
// currency and the contract day each row keeps), never from the records.
//
// How records count:
//  - a record's sums are its service lines that read as a number other than
//    0, per currency (a line without a currency counts in the default one);
//    a record without such lines counts its stored amount in its currency;
//  - a price or amount that does not read adds nothing; the record is still
//    counted as a client, and among `unreadable`;
//  - a record with no sum at all is counted as a client of its branch
//    (`without_sum`), in no currency;
//  - a date that is not a real day.month.year date is counted when the
//    period is unbounded (and among `undated`, in no month), and is outside
//    any bounded period;
//  - a record's branch is its "city_code", or without one the part of its
//    contract number before the "/".

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace finance_service {

// Contract dates from `from` to `to`, both included; an end that is not
// given is open. Neither given: every record, damaged dates included.
struct Period {
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool bounded() const { return from.has_value() || to.has_value(); }
};

struct CurrencyFigure {
    QString currency; // a currency code
    int clients = 0;  // the clients with a sum in this currency
    double sum = 0.0;
};

struct BranchFigures {
    QString code;
    QString name; // the branch's name; "" when there is no such branch
    int clients = 0;
    int without_sum = 0;                    // clients with no sum in any currency
    std::vector<CurrencyFigure> currencies; // the currency table's order, other codes after
};

struct MonthFigures {
    int year = 0;
    int month = 0;                    // 1..12
    std::vector<CurrencyFigure> sums; // as in BranchFigures
};

struct Figures {
    // The branches of the branch list in its order, then codes no branch
    // has, in the order met; only branches with clients in the period.
    std::vector<BranchFigures> branches;
    std::vector<CurrencyFigure> totals; // every branch together, per currency
    std::vector<MonthFigures> months;   // months with sums, oldest first
    int clients = 0;
    int without_sum = 0;
    int undated = 0;    // counted clients whose date is not a real date
    int unreadable = 0; // counted clients with a price or amount that does not read
};

// The figures of the register as it is now (the cache is brought up to
// date first). `branch`, when given, counts only that branch's clients.
Figures figures(const Period& period = {}, const std::optional<QString>& branch = std::nullopt);

// The periods the finance page offers, for the day `today`.
Period this_month(const QDate& today);
Period this_year(const QDate& today);

} // namespace finance_service
