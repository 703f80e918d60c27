/*
 * Adds up clients and sums in one pass over the rows of the register cache, refreshed once at the
 * start. A row that passes the period and branch filters goes into its branch's bucket, into the
 * overall totals and, when it has both a real date and a sum, into its month. Currencies stay
 * apart throughout and are put in order after the pass.
 */
#include "core/services/finance_service.h"

#include "core/constants/currencies.h"
#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <map>

namespace finance_service {

namespace {

// Where a currency goes among the figures: the currency table's order,
// other codes after those, by code.
int currency_rank(const QString& code) {
    const int known = static_cast<int>(currencies::CURRENCIES.size());
    for (int i = 0; i < known; ++i)
        if (code == QLatin1String(currencies::CURRENCIES[static_cast<size_t>(i)].code))
            return i;
    // One past the last table index, so all unknown codes share a rank and order_currencies falls
    // back to comparing the codes themselves.
    return known;
}

void order_currencies(std::vector<CurrencyFigure>& figures) {
    std::sort(figures.begin(), figures.end(), [](const CurrencyFigure& a, const CurrencyFigure& b) {
        const int rank_a = currency_rank(a.currency);
        const int rank_b = currency_rank(b.currency);
        return rank_a != rank_b ? rank_a < rank_b : a.currency < b.currency;
    });
}

// Adds one client's sum in `currency` to `figures`.
void add(std::vector<CurrencyFigure>& figures, const register_cache::Money& money) {
    // Each call counts the client once more, so the counts are right as long as a row holds one
    // Money per currency.
    for (CurrencyFigure& figure : figures)
        if (figure.currency == money.currency) {
            ++figure.clients;
            figure.sum += money.sum;
            return;
        }
    figures.push_back({money.currency, 1, money.sum});
}

// The branch a record counts under.
QString branch_of(const register_cache::Row& row) {
    return row.has_city_code
               ? row.city_code
               : client_rows::branch_code_of(row.cells[register_cache::NUMBER_COLUMN]);
}

} // namespace

Period this_month(const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    // The day before the next month's first, which gets the month's length right: for February
    // 2024, 1 March less one day is 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

Period this_year(const QDate& today) {
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

Figures figures(const Period& period, const std::optional<QString>& branch) {
    register_cache::refresh();
    Figures result;

    const bool bounded = period.bounded();
    // An end that is missing or invalid is open. The lower default is 1 because a contract_day of
    // 0 marks a row without a real date.
    const qint64 first_day = period.from && period.from->isValid() ? period.from->toJulianDay() : 1;
    const qint64 last_day = period.to && period.to->isValid() ? period.to->toJulianDay()
                                                              : std::numeric_limits<qint64>::max();

    // The branches of the branch list first, in its order.
    QHash<QString, int> branch_index;
    const Json& cities = register_cache::cities();
    std::vector<BranchFigures> branches;
    if (cities.is_object())
        for (auto it = cities.begin(); it != cities.end(); ++it) {
            BranchFigures figures;
            figures.code = QString::fromStdString(it.key());
            if (it->is_object())
                if (const auto name = it->find("name"); name != it->end() && name->is_string())
                    figures.name = json_text::to_qstring(*name);
            branch_index.insert(figures.code, static_cast<int>(branches.size()));
            branches.push_back(std::move(figures));
        }

    std::map<int, std::vector<CurrencyFigure>> months; // year * 12 + month - 1
    const int size = register_cache::size();
    for (int position = 0; position < size; ++position) {
        const register_cache::Row& row = register_cache::row(position);
        if (!row.listed)
            continue;
        if (bounded &&
            (row.contract_day == 0 || row.contract_day < first_day || row.contract_day > last_day))
            continue;
        const QString code = branch_of(row);
        if (branch && code != *branch)
            continue;

        // A code outside the branch list gets a bucket without a name; entering it in the index
        // lets later rows with that code share it.
        auto found = branch_index.constFind(code);
        if (found == branch_index.constEnd()) {
            BranchFigures unknown;
            unknown.code = code;
            found = branch_index.insert(code, static_cast<int>(branches.size()));
            branches.push_back(std::move(unknown));
        }
        // Taken only after the push_back above, which may move the vector's elements.
        BranchFigures& figures = branches[static_cast<size_t>(*found)];
        ++figures.clients;
        ++result.clients;
        if (row.money_unreadable)
            ++result.unreadable;
        if (row.money.empty()) {
            ++figures.without_sum;
            ++result.without_sum;
        }
        for (const register_cache::Money& money : row.money) {
            add(figures.currencies, money);
            add(result.totals, money);
        }
        if (row.contract_day == 0) {
            // Reached only with an unbounded period, since a bounded one has already skipped
            // undated rows.
            ++result.undated;
        } else if (!row.money.empty()) {
            const qint64 value = row.date_value; // year * 10000 + month * 100 + day
            // 20240315 gives 2024 * 12 + 3 - 1 = 24290. Counting months from 0 keeps December in
            // its own year when the key is divided again.
            const int key =
                static_cast<int>(value / 10000) * 12 + static_cast<int>(value / 100 % 100) - 1;
            std::vector<CurrencyFigure>& sums = months[key];
            for (const register_cache::Money& money : row.money)
                add(sums, money);
        }
    }

    for (BranchFigures& figures : branches)
        if (figures.clients > 0) {
            order_currencies(figures.currencies);
            result.branches.push_back(std::move(figures));
        }
    order_currencies(result.totals);
    // The map yields its keys in ascending order, hence oldest month first. 24290 turns back into
    // year 24290 / 12 = 2024 and month 24290 % 12 + 1 = 3.
    for (auto& [key, sums] : months) {
        order_currencies(sums);
        result.months.push_back({key / 12, key % 12 + 1, std::move(sums)});
    }
    return result;
}

} // namespace finance_service
