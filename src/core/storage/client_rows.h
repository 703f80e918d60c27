#pragma once
// What a client record shows in a listing: the texts of the seven table cells
// and the values the table's header and the sort menu order by. Pure
// functions of the stored record (and the branch map for the branch cell).

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace client_rows {

// The text a record member shows: text as it is, nothing for a missing or
// null member, the JSON text of anything else.
QString member_display(const Json& record, const char* key);
// The phone summary: the first non-blank number, followed by "..." when
// there are more; the legacy "phone" member when the list is absent or empty.
QString format_phones(const Json& client);
// Every phone number of the record that is not blank, trimmed, in list
// order; the legacy "phone" member when the list is absent or empty.
QStringList phone_numbers(const Json& client);
// The phone cell: the summary without the Georgian flag and its blank.
QString phone_cell(const Json& client);

// The amount as a whole number (halves to even) with "," between thousands.
QString format_amount(double value);
struct AmountCell {
    QString text;
    std::optional<double> value; // the header's sort value; none for unreadable text
};
// A missing, null, empty or zero amount shows 0; text that reads as a number
// counts as that number; any other value is shown as stored.
AmountCell amount_cell(const Json& client);

// A record's services summed per currency: the trimmed currency code ("" for
// services without one) and the sum of its prices, in the order the codes
// first appear. Prices that do not read as numbers, and prices of 0, leave
// their currency out.
struct CurrencyTotal {
    QString code;
    double total = 0.0;
};
std::vector<CurrencyTotal> totals_by_currency(const Json& services);

// How the amounts of a per-currency text are written: whole numbers as the
// table's amount column shows them, or to the cent as the card shows them.
enum class Rounding { whole, cents };
// Where a record's services use more than one currency, its amount as a sum
// per currency: each currency's symbol, a blank and its sum, joined by
// " · " ("₾ 1,250 · $ 300"); nothing where they use one currency or none,
// so the stored amount (their plain sum) can be shown. `services` is the
// record's "services" member.
std::optional<QString> amount_by_currency(const Json& services, Rounding rounding);
// The same for a whole record.
std::optional<QString> record_amount_by_currency(const Json& client, Rounding rounding);

// The currency a record's amount is in: the one currency of its service
// lines that count (a price other than 0), else the one of its stored
// "totals_by_currency", else the default currency (the first of the
// currency table, GEL), which an amount that names none is taken to be in.
// `several` when the lines (or the totals) use more than one.
struct AmountCurrency {
    QString code;
    bool several = false;
};
AmountCurrency amount_currency(const Json& client);
// Where the amount sort puts a currency: its place in the currency table,
// codes outside the table after those, several currencies last.
int currency_rank(const AmountCurrency& currency);
// An amount text after its currency's symbol: "₾ 1,500".
QString with_currency(const QString& amount_text, const QString& code);

// year * 10000 + month * 100 + day of a "d.m.y" date, 0 when it is not one.
qint64 date_sort_value(const QString& date);
// The branch code of a contract number: the part before the first "/".
QString branch_code_of(const QString& number);

// `text` in lower case, as QString::toLower gives it; Latin, Cyrillic and
// Georgian text is lowered here directly, which is several times quicker.
QString search_lower(const QString& text);
// The lower-case form of a Latin, Cyrillic or Georgian letter or of a sign
// that has none; 0 for any other character (QString::toLower decides those).
char16_t lower_simple(char16_t c);

// The sort menu's values: the whole number between the first and the second
// "/" of the contract number, the Julian day of a dd.MM.yyyy date, the amount
// as a number; 0 for whatever does not read.
qint64 number_sort_value(const QString& number);
qint64 date_julian_value(const QString& date);
double amount_sort_value(const Json& client);

} // namespace client_rows
