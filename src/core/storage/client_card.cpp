/*
 * Turns a client's stored JSON record into the texts of a card, with the cells of a table row
 * filling in for values the record lacks. Most members go through given_or(), lists are turned
 * into one line per entry, and the name and the amount follow rules of their own. The three public
 * functions meet in one: a missing record is passed on as null JSON, which is treated as an empty
 * object, so the cells alone supply the texts.
 */
#include "core/storage/client_card.h"

#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"
#include "core/utils/numbers.h"

#include <QStringList>

#include <optional>

namespace client_card {

namespace {

// Whether a stored value counts as given. (A JSON string is never empty()
// to nlohmann: its text is what counts.)
bool given(const Json& value) {
    // Zero, false, "  " and [] do not count as given, but the text "0" does, since a string is
    // judged only by whether it has a character other than white space.
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return value.get_ref<const std::string&>().find_first_not_of(" \t\n\r\f\v") !=
               std::string::npos;
    if (value.is_array() || value.is_object())
        return !value.empty();
    return true;
}

// The member's text when it is given, else `fallback`.
QString given_or(const Json& record, const char* key, const QString& fallback = {}) {
    // A member that is present but not given, such as a null or blank one, also yields the
    // fallback.
    const auto found = record.find(key);
    return found != record.end() && given(*found) ? numbers::to_text(*found) : fallback;
}

// Unlike given_or(), the fallback is used only when the entry is not an object or lacks the key; a
// blank value stays as it is.
QString entry_text(const Json& entry, const char* key, const QString& fallback = {}) {
    if (!entry.is_object() || !entry.contains(key))
        return fallback;
    return numbers::to_text(entry[key]);
}

// The lines of a non-empty list member joined, or no value.
std::optional<QString> lines_of(const Json& record, const char* key,
                                QString (*line)(const Json& entry)) {
    // No value means that there is no list or that it is empty, and lets the caller choose a
    // fallback. A list whose entries give blank lines still yields a text, so the fallback is not
    // used then.
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array() || found->empty())
        return std::nullopt;
    QStringList lines;
    for (const Json& entry : *found)
        lines << line(entry);
    return lines.join(u'\n');
}

QString phone_line(const Json& entry) {
    // An entry that is not an object is taken as the whole phone number.
    if (!entry.is_object())
        return numbers::to_text(entry).trimmed();
    // Trimming removes the joining space when one half is absent: no code and number "555" gives
    // "555".
    return (entry_text(entry, "code") + u' ' + entry_text(entry, "number")).trimmed();
}

QString email_line(const Json& entry) {
    if (!entry.is_object())
        return numbers::to_text(entry);
    return entry_text(entry, "type", QStringLiteral("Основная")) + QStringLiteral(": ") +
           entry_text(entry, "email");
}

// "• Монтаж — ₾ 150.0": a price carries its currency's symbol.
QString service_line(const Json& entry) {
    return QStringLiteral("• ") + entry_text(entry, "name") + QStringLiteral(" — ") +
           client_rows::with_currency(entry_text(entry, "price"),
                                      entry_text(entry, "currency").trimmed());
}

} // namespace

Texts card_texts(const Json& record, const RowCells& cells) {
    static const Json no_record = Json::object();
    const Json& client = record.is_object() ? record : no_record;
    Texts card;
    const auto name = client.find("name");
    // A name that is present wins even when it is blank; the cell is used only when the record has
    // no such member.
    card.name = name != client.end() ? numbers::to_text(*name) : cells.name;
    card.id = given_or(client, "id_code");
    card.number = given_or(client, "number", cells.number);
    card.date = given_or(client, "date", cells.date);
    card.branch = given_or(client, "city_name", cells.branch);
    card.address = given_or(client, "address", cells.address);
    card.type = given_or(client, "object_type");
    // Phones fall back to the row's cell. E-mails and services have no cell in RowCells, so
    // without a list they are empty.
    card.phones = lines_of(client, "phones", phone_line).value_or(cells.phone);
    card.email = lines_of(client, "emails", email_line).value_or(QString());
    card.services = lines_of(client, "services", service_line).value_or(QString());
    // Services in several currencies show their sum per currency, never the
    // stored amount that adds them up.
    // An amount in one currency carries its symbol.
    if (std::optional<QString> several =
            client_rows::record_amount_by_currency(client, client_rows::Rounding::cents)) {
        card.amount = *several;
    } else if (const auto amount = client.find("amount");
               amount != client.end() && !amount->is_boolean() &&
               numbers::to_float(*amount).has_value()) {
        // Reached when there is no sum per currency and the amount reads as a number. Booleans are
        // ruled out beforehand, so that true or false is not shown as a sum of money.
        card.amount = client_rows::with_currency(numbers::to_text(*amount).trimmed(),
                                                 client_rows::amount_currency(client).code);
    } else {
        // Left for an amount that is absent, boolean or not numeric: a given one is shown as
        // stored, without a symbol, and otherwise the row's cell is used.
        card.amount = given_or(client, "amount", cells.amount);
    }
    card.comment = given_or(client, "comment");
    return card;
}

Texts card_texts(const RowCells& cells) {
    // Null JSON is not an object, so every value comes from the cells or is empty.
    return card_texts(Json(), cells);
}

Texts stored_card_texts(const RowCells& cells) {
    // The row's contract number is the key. The position found is used at once to fetch the
    // record, and the cells go along to fill its gaps.
    if (const std::optional<int> position = register_cache::find(cells.number))
        return card_texts(register_cache::record(*position), cells);
    return card_texts(cells);
}

} // namespace client_card
