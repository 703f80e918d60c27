/*
 * Turns a stored client record into the texts of a listing and into plain numbers to sort by,
 * without changing the record. Phone texts and phone lists share one reading of the entries, and
 * the currency functions share one pass that sums the services per currency, so they agree on
 * which service lines count. That pass hands out views into the record, which must stay alive and
 * unchanged while they are used. Sort functions answer 0 for unreadable input, so a bad record
 * still gets a place in the order.
 */
#include "core/storage/client_rows.h"

#include "core/constants/currencies.h"
#include "core/utils/numbers.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace client_rows {

namespace {

// Text comes out without JSON quotes, null as nothing, and a phone stored as the number 5551234 as
// "5551234".
QString value_text(const Json& value) {
    if (value.is_string())
        return json_text::to_qstring(value);
    if (value.is_null())
        return QString();
    return json_text::from_std(value.dump());
}

// Optional sign and decimal digits, with blanks around.
std::optional<qint64> whole_number(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Skips one leading sign; a sign with nothing after it is refused just below.
    qsizetype start = (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-')) ? 1 : 0;
    if (start == trimmed.size())
        return std::nullopt;
    for (qsizetype i = start; i < trimmed.size(); ++i)
        if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // The text is known to be digits by now, so a failure here means a value outside the 64-bit
    // range.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString member_display(const Json& record, const char* key) {
    if (!record.is_object())
        return QString();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return QString();
    if (it->is_string())
        return json_text::to_qstring(*it);
    return json_text::from_std(it->dump());
}

namespace {

// The record's phone list when it has a non-empty one.
const Json* phone_list(const Json& client) {
    if (!client.is_object())
        return nullptr;
    const auto found = client.find("phones");
    // The pointer leads into the record itself, so it holds only while the record is alive and
    // unchanged.
    return found != client.end() && found->is_array() && !found->empty() ? &*found : nullptr;
}

// The trimmed number of a phone entry (an entry that is not a map is its
// number itself).
QString entry_number(const Json& entry) {
    const Json* value = &entry;
    if (entry.is_object()) {
        const auto member = entry.find("number");
        // A map without "number" counts as a blank entry, which the callers skip.
        value = member != entry.end() ? &*member : nullptr;
    }
    return value ? value_text(*value).trimmed() : QString();
}

} // namespace

QString format_phones(const Json& client) {
    if (const Json* list = phone_list(client)) {
        // The first number that is not blank, and whether another follows.
        QString first;
        // Stops at the second non-blank number, since one is enough to decide on the dots: "",
        // "555 1", "555 2" gives "555 1...". A list holding only blanks gives "" and does not fall
        // back to the old "phone" member.
        for (const Json& entry : *list) {
            const QString number = entry_number(entry);
            if (number.isEmpty())
                continue;
            if (!first.isEmpty())
                return first + QStringLiteral("...");
            first = number;
        }
        return first;
    }
    return member_display(client, "phone").trimmed();
}

QStringList phone_numbers(const Json& client) {
    QStringList numbers;
    if (const Json* list = phone_list(client)) {
        for (const Json& entry : *list)
            if (const QString number = entry_number(entry); !number.isEmpty())
                numbers << number;
        return numbers;
    }
    const QString legacy = member_display(client, "phone").trimmed();
    if (!legacy.isEmpty())
        numbers << legacy;
    return numbers;
}

QString phone_cell(const Json& client) {
    QString text = format_phones(client);
    // The blank belongs to the searched text, so "🇬🇪 555" becomes "555" with no leading blank.
    static const QString flag = QStringLiteral("🇬🇪 ");
    if (text.contains(flag))
        text.remove(flag);
    return text;
}

namespace {

QString not_finite_text(double value) {
    return std::isnan(value) ? QStringLiteral("nan")
                             : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
}

// A number printed by printf ("-1234567.5") with "," between the thousands
// of its whole part ("-1,234,567.5").
QString grouped(const char* printed) {
    QString digits = QString::fromLatin1(printed);
    // The sign is set aside before grouping; otherwise it would count as a digit and "-123" would
    // become "-,123".
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = digits.size();
    // Goes from right to left so that an insertion does not shift the places still to come. For
    // "1234567.5" the point is at 7, commas go in at 4 and then 1, giving "1,234,567.5". The test
    // i > 0 keeps "123" from starting with a comma.
    for (qsizetype i = point - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return negative ? QStringLiteral("-") + digits : digits;
}

// The amount to the cent, without trailing zeros: 1250.5 -> "1,250.5",
// 300 -> "300", 0.1 + 0.2 -> "0.3".
QString format_cents(double value) {
    if (!std::isfinite(value))
        return not_finite_text(value);
    // The largest finite double has 309 digits before the point, so sign, point, two decimals and
    // the end mark fit as well.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string printed(buffer);
    // "%.2f" prints a point, and the loop stops there at the latest: "300.00" becomes "300." and
    // then "300", with the zeros of the whole part kept.
    while (printed.back() == '0')
        printed.pop_back();
    if (printed.back() == '.')
        printed.pop_back();
    // A small negative such as -0.001 prints as "-0.00" and is trimmed to "-0", so the sign is
    // dropped here.
    if (printed == "-0")
        printed = "0";
    return grouped(printed.c_str());
}

constexpr std::string_view BLANKS = " \t\n\r\f\v";

// The price of a service line when it reads as a number other than 0.
std::optional<double> counted_price(const Json& line) {
    if (!line.is_object())
        return std::nullopt;
    const auto price = line.find("price");
    if (price == line.end())
        return std::nullopt;
    std::optional<double> value;
    // Only numbers and texts can count; a price of true or null leaves the value unset and the
    // line out.
    if (price->is_number())
        value = price->get<double>();
    else if (price->is_string())
        value = numbers::to_float(*price);
    // Zero is left out so that a free service does not make its currency appear in the totals.
    // Infinity and NaN would spoil the whole sum.
    if (!value || *value == 0.0 || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The trimmed currency code of a service line; "" when it has none.
std::string_view currency_of(const Json& line) {
    // Called once counted_price has accepted the line, so the line is known to be an object.
    const auto currency = line.find("currency");
    if (currency == line.end() || !currency->is_string())
        return {};
    std::string_view code = currency->get_ref<const std::string&>();
    const size_t first = code.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return {};
    // The result is a view into the record's own string, so trimming copies nothing.
    return code.substr(first, code.find_last_not_of(BLANKS) - first + 1);
}

} // namespace

QString format_amount(double value) {
    if (!std::isfinite(value))
        return not_finite_text(value);
    // Nearest whole number, ties to even (the default rounding mode), then
    // printed exactly.
    char buffer[400];
    // Ties go to the even neighbour: 1250.5 shows as "1,250" and 1251.5 as "1,252".
    std::snprintf(buffer, sizeof buffer, "%.0f", std::nearbyint(value));
    return grouped(buffer);
}

namespace {

struct RawTotal {
    std::string_view code; // into the record
    double total = 0.0;
};

// The sums per currency without making any text; `mixed` tells whether more
// than one currency was met.
std::vector<RawTotal> raw_totals(const Json& services, bool& mixed) {
    std::vector<RawTotal> totals;
    mixed = false;
    if (!services.is_array())
        return totals;
    for (const Json& line : services) {
        const std::optional<double> price = counted_price(line);
        if (!price)
            continue;
        const std::string_view code = currency_of(line);
        // A linear search keeps the codes in order of first appearance. Lines of 100 GEL, 50 USD
        // and 25 GEL give GEL 125, then USD 50. Codes are compared exactly, so "gel" and "GEL" are
        // two entries.
        const auto found =
            std::find_if(totals.begin(), totals.end(),
                         [code](const RawTotal& total) { return total.code == code; });
        if (found != totals.end()) {
            found->total += *price;
        } else {
            totals.push_back({code, *price});
        }
    }
    // Lines without a code form an entry of their own under "", so a GEL line beside one without a
    // currency also counts as mixed.
    mixed = totals.size() > 1;
    return totals;
}

} // namespace

std::vector<CurrencyTotal> totals_by_currency(const Json& services) {
    bool mixed = false;
    std::vector<CurrencyTotal> totals;
    // Codes are copied into QStrings here, so unlike the raw totals the result may outlive the
    // services.
    for (const RawTotal& raw : raw_totals(services, mixed))
        totals.push_back(
            {QString::fromUtf8(raw.code.data(), static_cast<qsizetype>(raw.code.size())),
             raw.total});
    return totals;
}

std::optional<QString> amount_by_currency(const Json& services, Rounding rounding) {
    // Most records have one service: no text is made for them.
    if (!services.is_array() || services.size() < 2)
        return std::nullopt;
    bool mixed = false;
    const std::vector<RawTotal> totals = raw_totals(services, mixed);
    // Two or more services can still share one currency, or have no price that counts; the caller
    // then shows the stored amount.
    if (!mixed)
        return std::nullopt;
    QString text;
    for (const RawTotal& total : totals) {
        if (!text.isEmpty())
            text += QStringLiteral(" · ");
        // A sum without a code is written bare, with no symbol or blank before it.
        if (!total.code.empty()) {
            // symbol_for takes a C string, and a view into the record need not end with a zero
            // byte, hence the copy.
            const std::string code(total.code);
            text += QString::fromUtf8(currencies::symbol_for(code.c_str()));
            text += u' ';
        }
        text +=
            rounding == Rounding::whole ? format_amount(total.total) : format_cents(total.total);
    }
    return text;
}

AmountCurrency amount_currency(const Json& client) {
    const QString fallback = QString::fromUtf8(currencies::CURRENCIES.front().code);
    if (!client.is_object())
        return {fallback, false};
    const auto services = client.find("services");
    if (services != client.end()) {
        bool mixed = false;
        const std::vector<RawTotal> totals = raw_totals(*services, mixed);
        if (mixed)
            return {QString(), true};
        // A single total with an empty code does not settle the question, so the stored totals
        // below are asked next.
        if (totals.size() == 1 && !totals.front().code.empty())
            return {QString::fromUtf8(totals.front().code.data(),
                                      static_cast<qsizetype>(totals.front().code.size())),
                    false};
    }
    const auto stored = client.find("totals_by_currency");
    if (stored != client.end() && stored->is_object() && !stored->empty()) {
        // More than one stored key means several currencies, whatever their sums are; the values
        // are not read here.
        if (stored->size() > 1)
            return {QString(), true};
        const QString code = QString::fromStdString(stored->begin().key()).trimmed();
        if (!code.isEmpty())
            return {code, false};
    }
    return {fallback, false};
}

int currency_rank(const AmountCurrency& currency) {
    const int known = static_cast<int>(currencies::CURRENCIES.size());
    // With a table of three currencies the known codes rank 0 to 2, an unknown code 3 and several
    // currencies 4. This test comes first because the code is empty when several is set.
    if (currency.several)
        return known + 1;
    for (int i = 0; i < known; ++i)
        if (currency.code == QLatin1String(currencies::CURRENCIES[static_cast<size_t>(i)].code))
            return i;
    return known;
}

QString with_currency(const QString& amount_text, const QString& code) {
    if (code.isEmpty())
        return amount_text;
    // Kept in a variable so that the bytes outlive the pointer passed to symbol_for.
    const QByteArray bytes = code.toUtf8();
    return QString::fromUtf8(currencies::symbol_for(bytes.constData())) + u' ' + amount_text;
}

std::optional<QString> record_amount_by_currency(const Json& client, Rounding rounding) {
    if (!client.is_object())
        return std::nullopt;
    const auto services = client.find("services");
    if (services != client.end()) {
        if (std::optional<QString> text = amount_by_currency(*services, rounding))
            return text;
        bool mixed = false;
        // Lines that count but share one currency end the search here, so stored totals cannot
        // contradict them. The stored ones are reached only when no line counts.
        if (!raw_totals(*services, mixed).empty())
            return std::nullopt;
    }
    // Without service lines that count, the stored totals in several currencies.
    const auto stored = client.find("totals_by_currency");
    if (stored == client.end() || !stored->is_object() || stored->size() < 2)
        return std::nullopt;
    QString text;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        const std::optional<double> value = numbers::to_float(it.value());
        // One unreadable total drops the whole text, since leaving it out would show a partial
        // amount as if it were complete.
        if (!value)
            return std::nullopt;
        if (!text.isEmpty())
            text += QStringLiteral(" · ");
        text += with_currency(rounding == Rounding::whole ? format_amount(*value)
                                                          : format_cents(*value),
                              QString::fromStdString(it.key()).trimmed());
    }
    return text;
}

// A missing, null, empty or zero amount shows 0. A text that reads as a
// number counts as that number; any other text is shown as stored.
AmountCell amount_cell(const Json& client) {
    // The type check guards value(), which throws on anything but an object; a non-object record
    // shows 0.
    const Json amount = client.is_object() ? client.value("amount", Json()) : Json();
    double value = 0.0;
    if (amount.is_number()) {
        value = amount.get<double>();
    } else if (amount.is_boolean()) {
        value = amount.get<bool>() ? 1.0 : 0.0;
    } else if (amount.is_string()) {
        const QString text = json_text::to_qstring(amount).trimmed();
        if (!text.isEmpty()) {
            bool ok = false;
            value = text.toDouble(&ok);
            // Unreadable text is shown untrimmed, with no sort value, so it can be told apart from
            // a real 0.
            if (!ok)
                return {json_text::to_qstring(amount), std::nullopt};
        }
    } else if ((amount.is_array() || amount.is_object()) && !amount.empty()) {
        return {json_text::from_std(amount.dump()), std::nullopt};
    }
    // The text is rounded but the value is not: 1250.5 shows "1,250" and still sorts above 1250.
    return {format_amount(value), value};
}

qint64 date_sort_value(const QString& date) {
    const QStringList parts = date.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return 0;
    const std::optional<qint64> day = whole_number(parts[0]);
    const std::optional<qint64> month = whole_number(parts[1]);
    const std::optional<qint64> year = whole_number(parts[2]);
    if (!day || !month || !year)
        return 0;
    qint64 value = 0;
    qint64 scaled_year = 0;
    qint64 scaled_month = 0;
    // Signed overflow is undefined in C++, so each step is checked: a year of 19 digits gives 0
    // instead of a meaningless order. For "5.3.2024" the steps are 20240000, 300 and 5, making
    // 20240305, so later dates compare greater.
    if (__builtin_mul_overflow(*year, qint64(10000), &scaled_year) ||
        __builtin_mul_overflow(*month, qint64(100), &scaled_month) ||
        __builtin_add_overflow(scaled_year, scaled_month, &value) ||
        __builtin_add_overflow(value, *day, &value))
        return 0;
    return value;
}

QString branch_code_of(const QString& number) {
    const qsizetype slash = number.indexOf(QLatin1Char('/'));
    // Without a slash the whole text is taken as the code.
    return slash < 0 ? number : number.left(slash);
}

char16_t lower_simple(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
    // The capitals А to Я lie 0x20 below their small letters: 0x410 becomes 0x430.
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    // The second block of capitals, with Ё, lies 0x50 below: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Characters with no other lower-case form: Latin-1 signs, small
    // Cyrillic letters, Georgian letters, general punctuation.
    if ((c <= 0xBF) || (c >= 0x430 && c <= 0x45F) || (c >= 0x10D0 && c <= 0x10FF) ||
        (c >= 0x2000 && c <= 0x206F))
        return c;
    // Not a character but a signal that this table cannot decide, as for "É" (0xC9); search_lower
    // then leaves the whole text to Qt.
    return 0;
}

QString search_lower(const QString& text) {
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype first = 0;
    // Passes over the part that is already lower case. A character the table does not know gives
    // 0, which differs from it, so the scan stops there too.
    while (first < size && lower_simple(chars[first]) == chars[first])
        ++first;
    // Nothing to change: the returned QString shares its data with the argument, so no characters
    // are copied.
    if (first == size)
        return text;
    QString lower = text;
    // The non-const data() detaches the copy, so writing through this pointer leaves the caller's
    // text untouched.
    char16_t* out = reinterpret_cast<char16_t*>(lower.data());
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = lower_simple(out[i]);
        // Starts again from the original text, discarding what was lowered so far, because the
        // full conversion may change the length.
        if (c == 0)
            return text.toLower();
        out[i] = c;
    }
    return lower;
}

qint64 number_sort_value(const QString& number) {
    const qsizetype first = number.indexOf(QLatin1Char('/'));
    if (first < 0)
        return 0;
    const qsizetype second = number.indexOf(QLatin1Char('/'), first + 1);
    // "TB/000123/2" gives "000123" and sorts as 123, so the padding does not affect the order.
    const QString part =
        second < 0 ? number.mid(first + 1) : number.mid(first + 1, second - first - 1);
    return whole_number(part).value_or(0);
}

qint64 date_julian_value(const QString& date) {
    // QDate also checks the calendar, so "31.02.2024" gives 0. "01.01.2000" gives 2451545, and
    // consecutive days differ by 1.
    const QDate parsed = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    return parsed.isValid() ? parsed.toJulianDay() : 0;
}

double amount_sort_value(const Json& client) {
    if (!client.is_object())
        return 0.0;
    const auto it = client.find("amount");
    if (it == client.end() || it->is_null())
        return 0.0;
    const std::optional<double> value = numbers::to_float(*it);
    // NaN compares false with everything and would break the ordering a sort relies on, so values
    // that are not finite count as 0.
    return value && std::isfinite(*value) ? *value : 0.0;
}

} // namespace client_rows
