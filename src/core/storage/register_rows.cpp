/*
 * Turns one client record into the Row a listing shows, searches and sorts by, along with the sums
 * the finance figures read. RowMaker::make gathers the members it needs in one pass, fills the
 * cells and sort values from them, and ends with the finance figures, which build on the date
 * value already set. Branches, text dates and floating-point amounts are remembered in the maker
 * by code, text and bit pattern, so repeated values are converted once. A remembered branch is not
 * looked up again, so a changed branch list needs a new maker. For such a change, rename refreshes
 * an existing row's branch texts without the record.
 */
#include "core/storage/register_rows.h"

#include "core/constants/currencies.h"
#include "core/utils/numbers.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace register_cache {

namespace {

// A text converted from UTF-8 and then held for long: without the spare
// room the conversion leaves (a Cyrillic text gets room for twice its
// letters), which would be a third of the rows' memory.
QString kept_text(const std::string& text) {
    QString kept = json_text::from_std(text);
    if (kept.capacity() > kept.size())
        kept.squeeze();
    return kept;
}

// What a record member shows (see client_rows::member_display).
QString display(const Json* value) {
    // A missing member and a null both show as an empty cell. Text is shown without its JSON
    // quotes; anything else appears as its JSON text, so the number 12 gives "12" and true gives
    // "true".
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return kept_text(value->get_ref<const std::string&>());
    return json_text::from_std(value->dump());
}

// The sort menu's number value; contract numbers are read straight from
// their stored text when the part after the "/" is plain digits.
qint64 number_key(const Json* number, const QString& number_text) {
    if (number && number->is_string()) {
        const std::string_view text = number->get_ref<const std::string&>();
        const size_t first = text.find('/');
        // A number without a "/" has no number part and sorts as 0.
        if (first == std::string_view::npos)
            return 0;
        std::string_view part = text.substr(first + 1);
        // A second "/" ends the part: "AB/0042/7" gives "0042", which reads as 42.
        part = part.substr(0, part.find('/'));
        // Eighteen digits at most, because the largest such value still fits a qint64; that is why
        // the result of from_chars needs no check. An empty part must be refused here, since
        // all_of accepts an empty range.
        const bool digits =
            !part.empty() && part.size() <= 18 &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            qint64 value = 0;
            std::from_chars(part.data(), part.data() + part.size(), value);
            return value;
        }
    }
    // Reached for a part that is empty, too long or not plain digits, and for a number that is not
    // text, where number_text is empty.
    return client_rows::number_sort_value(number_text);
}

} // namespace

// ---- What the finance figures read: the contract day and the sums per
// currency (see Row).
namespace {

// A currency code; the table's codes are shared by every row that uses them.
QString money_currency(const QString& code) {
    // Built once. Returning one of these strings shares its character data, so a row holding a
    // known currency allocates no text of its own.
    static const std::vector<QString> known = [] {
        std::vector<QString> codes;
        codes.reserve(std::size(currencies::CURRENCIES));
        for (const currencies::Currency& currency : currencies::CURRENCIES)
            codes.push_back(QString::fromLatin1(currency.code));
        return codes;
    }();
    // An empty code stands for the first currency of the table; a code the table lacks is returned
    // as it came.
    const QString& wanted = code.isEmpty() ? known.front() : code;
    for (const QString& shared : known)
        if (shared == wanted)
            return shared;
    return wanted;
}

// Takes the date as the number yyyymmdd: 20240315 splits into 2024, 3 and 15. A value such as
// 20240231 passes the year check but is no calendar day, so QDate rejects it and the result is 0.
qint64 contract_day(qint64 date_value) {
    if (date_value <= 0)
        return 0;
    const qint64 year = date_value / 10000;
    if (year < 1 || year > 9999)
        return 0;
    const QDate day(int(year), int(date_value / 100 % 100), int(date_value % 100));
    return day.isValid() ? day.toJulianDay() : 0;
}

// A value that is there but does not read as a number.
bool unreadable_number(const Json& value) {
    // Null counts as no value rather than an unreadable one, and numbers and booleans pass without
    // a conversion; what remains is unreadable when to_float finds no number in it.
    if (value.is_null() || value.is_number() || value.is_boolean())
        return false;
    return !numbers::to_float(value).has_value();
}

// Needs row.date_value to be set already. The money comes from one source: the sums of the service
// lines, or the stored amount when those give none.
void add_finance_figures(Row& row, const Json& record, const Json* services, const Json* amount) {
    row.contract_day = contract_day(row.date_value);
    if (services && services->is_array()) {
        for (const Json& line : *services)
            if (line.is_object())
                if (const auto price = line.find("price");
                    price != line.end() && unreadable_number(*price))
                    row.money_unreadable = true;
        // A line without a currency counts in the default one.
        for (const client_rows::CurrencyTotal& total : client_rows::totals_by_currency(*services)) {
            const QString code = money_currency(total.code);
            // Two totals can end up under one code, as when one has no code and another names the
            // default currency, so they are added together instead of listed twice.
            const auto same =
                std::find_if(row.money.begin(), row.money.end(),
                             [&](const Money& money) { return money.currency == code; });
            if (same != row.money.end())
                same->sum += total.total;
            else
                row.money.push_back({code, total.total});
        }
        // Sums from the service lines win over the stored amount. A price marked unreadable above
        // leaves its mark even when other lines gave a sum.
        if (!row.money.empty())
            return;
    }
    // No service line counts: the stored amount, in its currency.
    if (amount && unreadable_number(*amount)) {
        // The row then carries the mark and no sum, so the record is not taken for one worth zero.
        row.money_unreadable = true;
        return;
    }
    const client_rows::AmountCurrency currency = client_rows::amount_currency(record);
    // With several currencies the stored total of each is taken separately. A total that does not
    // read as a number marks the row, while zero and non-finite ones are skipped.
    if (currency.several) {
        const auto stored = record.find("totals_by_currency");
        if (stored != record.end() && stored->is_object())
            for (auto it = stored->begin(); it != stored->end(); ++it) {
                const std::optional<double> value = numbers::to_float(it.value());
                if (!value) {
                    row.money_unreadable = true;
                } else if (*value != 0.0 && std::isfinite(*value)) {
                    row.money.push_back(
                        {money_currency(QString::fromStdString(it.key()).trimmed()), *value});
                }
            }
        return;
    }
    // A zero amount adds no entry, so row.money can stay empty without the unreadable mark.
    const double value = client_rows::amount_sort_value(record);
    if (value != 0.0)
        row.money.push_back({money_currency(currency.code), value});
}

} // namespace

// Gives the texts for a branch code, looking it up in the branches on first use. A code without a
// named branch is remembered too: its cell stays empty while its city_name is "Unknown".
const RowMaker::Branch& RowMaker::branch(std::string_view code) {
    const auto found = branches.find(code);
    if (found != branches.end())
        return found->second;
    Branch made;
    made.code = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    made.city_name = QStringLiteral("Unknown");
    if (cities->is_object()) {
        const auto record = cities->find(std::string(code));
        if (record != cities->end() && record->is_object()) {
            const auto name = record->find("name");
            if (name != record->end() && name->is_string()) {
                made.cell = json_text::to_qstring(*name);
                made.city_name = made.cell;
            }
        }
    }
    return branches.emplace(std::string(code), std::move(made)).first->second;
}

const RowMaker::Branch& RowMaker::branch_of_number(const Json* number, const QString& number_cell) {
    if (number && number->is_string()) {
        const std::string_view text = number->get_ref<const std::string&>();
        // "AB/12" gives "AB"; without a "/" find returns npos and the whole text is the code.
        return branch(text.substr(0, text.find('/')));
    }
    return branch(client_rows::branch_code_of(number_cell));
}

RowMaker::Date RowMaker::date(const Json* value) {
    if (!value || !value->is_string()) {
        // Not text: shown as its JSON text; only text reads as a date.
        Date other;
        other.text = display(value);
        other.value = client_rows::date_sort_value(other.text);
        return other;
    }
    const std::string& key = value->get_ref<const std::string&>();
    const auto found = dates.find(key);
    if (found != dates.end())
        return found->second;
    Date made;
    made.text = json_text::to_qstring(*value);
    // Reads `count` digits starting at `from`, or gives -1 at the first character that is not a
    // digit.
    const auto digits = [&](size_t from, size_t count) {
        int number = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (key[i] < '0' || key[i] > '9')
                return -1;
            number = number * 10 + (key[i] - '0');
        }
        return number;
    };
    // The length is tested first so that the indexes stay inside the text, and a failed part stops
    // the later ones from being read. "05.03.2024" gives 5, 3 and 2024, while "5.3.2024" is too
    // short and takes the general route below.
    const int day = key.size() == 10 && key[2] == '.' && key[5] == '.' ? digits(0, 2) : -1;
    const int month = day >= 0 ? digits(3, 2) : -1;
    const int year = month >= 0 ? digits(6, 4) : -1;
    // The value is kept even for a day that does not exist: "31.02.2024" sorts as 20240231 by the
    // table header but has Julian day 0 for the sort menu.
    if (year >= 0) {
        // The usual dd.MM.yyyy, read directly.
        made.value = qint64(year) * 10000 + qint64(month) * 100 + day;
        const QDate parsed(year, month, day);
        made.julian = parsed.isValid() ? parsed.toJulianDay() : 0;
    } else {
        made.value = client_rows::date_sort_value(made.text);
        made.julian = client_rows::date_julian_value(made.text);
    }
    return dates.emplace(key, std::move(made)).first->second;
}

// Remembers the result by the amount alone, which relies on amount_cell and amount_sort_value
// giving the same answer for any two records with the same floating-point amount. Whole numbers,
// texts and missing amounts are worked out each time.
RowMaker::Amount RowMaker::amount(const Json& record, const Json* value) {
    if (!value || !value->is_number_float())
        return {client_rows::amount_cell(record), client_rows::amount_sort_value(record)};
    const double number = value->get<double>();
    // The bits serve as the key because equality of doubles would not do: a NaN never equals
    // itself, and 0.0 equals -0.0 although their texts may differ.
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    const auto found = amounts.find(bits);
    if (found != amounts.end())
        return found->second;
    Amount made{client_rows::amount_cell(record), client_rows::amount_sort_value(record)};
    return amounts.emplace(bits, made).first->second;
}

Row RowMaker::make(const Json& record) {
    Row row;
    // An entry that is not an object keeps the default row, with listed false, so positions still
    // match the stored entries.
    if (!record.is_object())
        return row;
    row.listed = true;

    // One pass over the members instead of a search for each.
    const Json* number = nullptr;
    const Json* date_member = nullptr;
    const Json* name = nullptr;
    const Json* address = nullptr;
    const Json* city_code = nullptr;
    const Json* amount_member = nullptr;
    const Json* services = nullptr;
    // Members that are absent leave their pointer null, which the steps below treat as no value.
    for (const auto& [key, value] : record.get_ref<const Json::object_t&>()) {
        // By length first: most members are none of these.
        switch (key.size()) {
        case 4:
            if (key == "date")
                date_member = &value;
            else if (key == "name")
                name = &value;
            break;
        case 6:
            if (key == "number")
                number = &value;
            else if (key == "amount")
                amount_member = &value;
            break;
        case 7:
            if (key == "address")
                address = &value;
            break;
        case 8:
            if (key == "services")
                services = &value;
            break;
        case 9:
            if (key == "city_code")
                city_code = &value;
            break;
        default:
            break;
        }
    }

    const QString number_cell = display(number);
    row.cells[NUMBER_COLUMN] = number_cell;
    const Date day = date(date_member);
    row.cells[DATE_COLUMN] = day.text;
    row.date_value = day.value;
    row.date_key = day.julian;
    row.cells[NAME_COLUMN] = display(name);
    row.cells[ADDRESS_COLUMN] = display(address);
    row.cells[PHONE_COLUMN] = client_rows::phone_cell(record);
    Amount money = amount(record, amount_member);
    // Amounts in different currencies are never added up on screen: such a
    // record shows its sum per currency (and still sorts by its stored amount).
    std::optional<QString> by_currency =
        services ? client_rows::amount_by_currency(*services, client_rows::Rounding::whole)
                 : std::nullopt;
    // The service lines have the first say on a text per currency; the record's own totals are
    // used when they give none and the record has several currencies.
    const client_rows::AmountCurrency currency = client_rows::amount_currency(record);
    if (!by_currency && currency.several)
        by_currency = client_rows::record_amount_by_currency(record, client_rows::Rounding::whole);
    // A readable amount in one currency carries that currency's symbol.
    row.cells[AMOUNT_COLUMN] = by_currency ? std::move(*by_currency)
                               : money.cell.value && !currency.several
                                   ? client_rows::with_currency(money.cell.text, currency.code)
                                   : std::move(money.cell.text);
    row.amount_value = money.cell.value;
    row.amount_rank = client_rows::currency_rank(currency);
    // Sums in several currencies are no one number to rank by.
    row.amount_key = currency.several ? 0.0 : money.key;
    // The branch cell follows the number's prefix, while city_name below follows "city_code". A
    // record numbered "AB/7" with the code "CD" therefore shows the name of AB in the cell and
    // holds that of CD in city_name.
    row.cells[BRANCH_COLUMN] = branch_of_number(number, number_cell).cell;

    row.has_city_code = city_code && city_code->is_string();
    row.name_is_text = name && name->is_string();
    row.number_is_text = number && number->is_string();
    // Left empty when the number is not text, although the cell still shows its JSON text.
    const QString number_text = number && number->is_string() ? number_cell : QString();
    row.number_key = number_key(number, number_text);
    if (row.has_city_code) {
        const Branch& own = branch(city_code->get_ref<const std::string&>());
        row.city_code = own.code;
        row.city_name = own.city_name;
    } else {
        row.city_name = QStringLiteral("Unknown");
    }

    add_finance_figures(row, record, services, amount_member);
    return row;
}

// Replaces the branch texts alone, taking the prefix from the number cell because the record is
// not at hand. A row without a city code keeps its "Unknown".
void RowMaker::rename(Row& row) {
    if (!row.listed)
        return;
    row.cells[BRANCH_COLUMN] = branch(client_rows::branch_code_of(row.cells[NUMBER_COLUMN])).cell;
    if (row.has_city_code)
        row.city_name = branch(row.city_code).city_name;
}

// The maker lasts for this one record, so nothing is remembered between calls; for many records,
// one RowMaker kept throughout saves the repeated conversions.
Row make_row(const Json& record, const Json& cities) {
    RowMaker maker(cities);
    return maker.make(record);
}

} // namespace register_cache
