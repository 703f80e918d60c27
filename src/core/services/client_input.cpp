/*
 * Turns the client form's texts into a record to store, and a stored record back into the same
 * texts. check_client gathers the problems of the number, the phones and the services in one list
 * and builds the record only if that list stays empty. from_record fills a ClientInput from a
 * record and attaches a KeptAmount where the stored amount does not follow from the service lines.
 * From then on keeps_amount decides, for both check_client and running_total, whether that stored
 * amount still stands or the rows are summed afresh.
 */
#include "core/services/client_input.h"

#include "core/constants/currencies.h"
#include "core/storage/client_records.h"
#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"
#include "core/utils/numbers.h"
#include "core/utils/price.h"
#include "core/utils/validators.h"

#include <algorithm>

namespace client_input {

namespace {

const QString DEFAULT_PHONE_TYPE = QStringLiteral("Основной");
const QString DEFAULT_PHONE_CODE = QStringLiteral("🇬🇪 +995");
const QString DEFAULT_EMAIL_TYPE = QStringLiteral("Основная");

// The number's problem, if any: only the first rule it fails is told.
std::optional<QString> number_problem(const ClientInput& input) {
    switch (number_shape(number_part(input.number_field))) {
    case NumberShape::empty:
        return QStringLiteral("Номер договора обязателен");
    case NumberShape::not_digits:
        return QStringLiteral("Номер договора должен содержать только цифры");
    case NumberShape::wrong_length:
        return QStringLiteral("Номер договора должен содержать 6 цифр");
    case NumberShape::six_digits:
        break;
    }
    // Reached only by a number of six digits, and skipped for an automatic one. The cache is asked
    // about the full number with the branch's prefix, such as "01/000123", not about the digits
    // alone.
    if (!input.automatic_number &&
        register_cache::number_taken(contract_number(input.number_field, input.branch_code),
                                     input.editing_number))
        return QStringLiteral("Номер договора уже занят");
    return std::nullopt;
}

Json phone_entries(const std::vector<Phone>& phones, QStringList& problems) {
    Json entries = Json::array();
    for (const Phone& phone : phones) {
        // A row without a number is dropped without a problem, whatever its type and code say.
        if (phone.number.trimmed().isEmpty())
            continue;
        const std::optional<QString> digits = phone_digits(phone.number);
        if (!digits) {
            problems << QStringLiteral("Телефон должен содержать только цифры");
            // The loop goes on after a bad number, so two bad phones put the same message in the
            // list twice.
            continue;
        }
        entries.push_back({{"type", json_text::to_std(phone.type)},
                           {"code", json_text::to_std(phone.code.trimmed())},
                           {"number", json_text::to_std(*digits)}});
    }
    return entries;
}

// Addresses never block saving: one that looks wrong is kept with a warning.
Json email_entries(const std::vector<Email>& emails) {
    Json entries = Json::array();
    for (const Email& email : emails) {
        const QString address = email.address.trimmed();
        if (address.isEmpty())
            continue;
        entries.push_back({{"type", json_text::to_std(email.type)},
                           {"email", json_text::to_std(address)},
                           {"warning", validators::validate_email(address).has_value()}});
    }
    return entries;
}

struct Services {
    Json lines = Json::array();
    double amount = 0.0;          // every price, currencies ignored
    Json totals = Json::object(); // per non-empty currency code, in order of first use
};

Services service_lines(const std::vector<Service>& services, QStringList& problems) {
    Services taken;
    for (const Service& service : services) {
        const QString name = service.name.trimmed();
        const QString price_text = service.price.trimmed();
        // Without a price, a row is dropped silently when it has no name, or when it has one but
        // `filled_in` is false. A row with a price always goes on to the checks below.
        if (price_text.isEmpty() && (name.isEmpty() || !service.filled_in))
            continue;
        // Does not end the row: a nameless row with an unreadable price reports both problems.
        // With a readable price its line is still added, but check_client discards the lines once
        // any problem is listed.
        if (name.isEmpty())
            problems << QStringLiteral("У услуги должно быть название");
        const std::optional<double> value = price::read(price_text);
        if (!value) {
            problems << QStringLiteral("Цена услуги '") + name +
                            QStringLiteral("' должна быть числом");
            continue;
        }
        taken.lines.push_back({{"name", json_text::to_std(name)},
                               {"price", *value},
                               {"currency", json_text::to_std(service.currency)}});
        // Prices of 100 in USD and 50 in EUR give an amount of 150 and totals of 100 and 50 under
        // their codes. A row without a currency counts in the amount only. The totals' key is
        // trimmed, so " USD" and "USD" share one total.
        taken.amount += *value;
        const std::string code = json_text::to_std(service.currency.trimmed());
        if (!code.empty())
            taken.totals[code] = taken.totals.value(code, 0.0) + *value;
    }
    return taken;
}

// The text of a record's member; an absent member gives "".
QString member(const Json& record, const char* key) {
    if (!record.is_object())
        return {};
    const auto found = record.find(key);
    return found == record.end() ? QString() : numbers::to_text(*found);
}

QString member_or(const Json& entry, const char* key, const QString& fallback) {
    // The fallback stands in for an absent member or a bare-value entry; a member that is there is
    // used even if its text is empty.
    if (!entry.is_object() || !entry.contains(key))
        return fallback;
    return member(entry, key);
}

// An entry of a list that is a bare value rather than a record is its text.
QString entry_text(const Json& entry, const char* key) {
    // So a phone stored as plain "555123" reads the same as one stored as {"number": "555123"}.
    return entry.is_object() ? member(entry, key) : numbers::to_text(entry);
}

// A price as the price field shows it for editing.
QString price_text(const Json& entry) {
    if (!entry.is_object() || !entry.contains("price"))
        return {};
    const Json& value = entry["price"];
    // A price stored as something other than a number is shown as its own text, so the user sees
    // what the record holds.
    if (value.is_number())
        return price::to_text(value.get<double>());
    return numbers::to_text(value);
}

// The list of a record member, or an empty list.
const Json& list_member(const Json& record, const char* key) {
    // Static because a reference is returned: an ordinary local would be gone before the caller's
    // loop read it. In the other case the reference points into `record`, which must outlive its
    // use.
    static const Json empty = Json::array();
    if (!record.is_object())
        return empty;
    const auto found = record.find(key);
    return found != record.end() && found->is_array() ? *found : empty;
}

} // namespace

bool all_digits(const QString& text) {
    // True for an empty text, so number_shape and check_code test for emptiness or length first.
    // The explicit range keeps out digits of other scripts, which QChar::isDigit would accept.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Strips spaces, hyphens, dots and round brackets: "(555) 12-34.56" gives "555123456". Any other
// character refuses the whole text, so "+995 555" gives nothing, and so does a text of separators
// alone.
std::optional<QString> phone_digits(const QString& typed) {
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (!c.isSpace() && c != u'-' && c != u'.' && c != u'(' && c != u')')
            return std::nullopt;
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits;
}

// Cuts at the first slash: "01/000123" gives "000123", while "01/02/3" gives "02/3", which
// number_shape then refuses as not digits.
QString number_part(const QString& number_field) {
    const QString text = number_field.trimmed();
    const qsizetype slash = text.indexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

QString contract_number(const QString& number_field, const QString& branch_code) {
    if (branch_code.isEmpty())
        return number_field.trimmed();
    // The chosen branch's code replaces a prefix that was typed: "05/000123" under branch "01"
    // becomes "01/000123". Only without a branch does the typed prefix survive.
    return branch_code + u'/' + number_part(number_field);
}

NumberShape number_shape(const QString& part) {
    if (part.isEmpty())
        return NumberShape::empty;
    // Tested before the length, so "12a" is reported as not digits and "123" as the wrong length.
    if (!all_digits(part))
        return NumberShape::not_digits;
    if (part.size() != 6)
        return NumberShape::wrong_length;
    return NumberShape::six_digits;
}

// True while the rows that have a price match the kept services one for one, in the same order, by
// trimmed name, price and currency. A row without a price may be added without ending the match.
// Prices compare as texts, so retyping "100" as "100.0" ends it, as does swapping two different
// rows.
bool keeps_amount(const std::vector<Service>& services, const KeptAmount& kept) {
    std::vector<Service> priced;
    for (const Service& service : services)
        if (!service.price.trimmed().isEmpty())
            priced.push_back(service);
    if (priced.size() != kept.services.size())
        return false;
    for (size_t i = 0; i < priced.size(); ++i) {
        const Service& now = priced[i];
        const Service& then = kept.services[i];
        if (now.name.trimmed() != then.name.trimmed() ||
            now.price.trimmed() != then.price.trimmed() ||
            now.currency.trimmed() != then.currency.trimmed())
            return false;
    }
    return true;
}

CheckedClient check_client(const ClientInput& input) {
    CheckedClient checked;
    if (const std::optional<QString> problem = number_problem(input))
        checked.problems << *problem;
    // Runs even after a number problem, so the user gets the problems of the whole form at once
    // rather than one per attempt.
    Json phones = phone_entries(input.phones, checked.problems);
    Json emails = email_entries(input.emails);
    // A kept amount stays while the rows are as loaded: a row the record did
    // not have and that has no price is then no service.
    const bool keep = input.kept_amount && keeps_amount(input.services, *input.kept_amount);
    std::vector<Service> rows;
    for (const Service& service : input.services)
        if (!keep || !service.price.trimmed().isEmpty())
            rows.push_back(service);
    Services services = service_lines(rows, checked.problems);
    // The stored totals replace those service_lines has just summed. Where the stored ones are not
    // an object, as when the record had none, the summed ones stay.
    if (keep) {
        services.amount = 0.0;
        services.totals =
            input.kept_amount->totals.is_object() ? input.kept_amount->totals : services.totals;
    }
    // Returning here leaves `record` empty, which is how a caller tells refused input; past this
    // point nothing adds a problem.
    if (!checked.problems.isEmpty())
        return checked;

    Json record = Json::object();
    record["number"] = json_text::to_std(contract_number(input.number_field, input.branch_code));
    record["city_code"] = json_text::to_std(input.branch_code);
    record["city_name"] = json_text::to_std(input.branch_name);
    record["date"] = json_text::to_std(input.date);
    record["name"] = json_text::to_std(input.name.trimmed());
    record["id_code"] = json_text::to_std(input.id_code.trimmed());
    record["address"] = json_text::to_std(input.address.trimmed());
    record["emails"] = std::move(emails);
    record["phones"] = std::move(phones);
    record["object_type"] = json_text::to_std(input.object_type.trimmed());
    record["services"] = std::move(services.lines);
    // With 1000 stored beside lines that add up to 900, the record keeps 1000 until a priced row
    // changes; after that the sum of the rows is written.
    if (keep)
        record["amount"] = input.kept_amount->amount;
    else
        record["amount"] = services.amount;
    record["totals_by_currency"] = std::move(services.totals);
    record["comment"] = json_text::to_std(input.comment.trimmed());
    checked.record = std::move(record);
    return checked;
}

QString running_total(const std::vector<Service>& services) {
    double total = 0.0;
    QStringList codes;
    for (const Service& service : services) {
        // An unreadable price counts as 0 and is passed over with the zero and negative ones, so a
        // half-typed row neither disturbs the total nor adds its currency to `codes`.
        const double value = price::read(service.price).value_or(0.0);
        if (value <= 0.0)
            continue;
        total += value;
        const QString code = service.currency.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    if (total <= 0.0)
        return {};
    // A sum is shown only when exactly one currency code was met: 100 and 50 in the same currency
    // give its symbol followed by "150.0".
    if (codes.size() != 1)
        return QStringLiteral("Разные валюты");
    return QString::fromUtf8(currencies::symbol_for(codes.front().toUtf8().constData())) + u' ' +
           QString::number(total, 'f', 1);
}

QString running_total(const std::vector<Service>& services, const std::optional<KeptAmount>& kept) {
    // While the priced rows are as loaded, the stored amount's text is shown with a note that it
    // was kept. The first edit that breaks the match brings back the live sum, the same moment at
    // which check_client stops keeping the amount.
    if (kept && keeps_amount(services, *kept))
        return kept->text + QStringLiteral(" (сохранённая сумма)");
    return running_total(services);
}

ClientInput from_record(const Json& client) {
    ClientInput input;
    // The field gets only the part after the slash. The prefix is rebuilt on saving from
    // "city_code", so "01/000123" with code "01" comes back whole through contract_number.
    input.number_field = number_part(member(client, "number"));
    input.branch_code = member(client, "city_code");
    input.branch_name = member(client, "city_name");
    input.date = member(client, "date");
    input.name = member(client, "name");
    input.id_code = member(client, "id_code");
    input.address = member(client, "address");
    input.object_type = member(client, "object_type");
    input.comment = member(client, "comment");
    for (const Json& entry : list_member(client, "phones"))
        input.phones.push_back({member_or(entry, "type", DEFAULT_PHONE_TYPE),
                                member_or(entry, "code", DEFAULT_PHONE_CODE),
                                entry_text(entry, "number")});
    for (const Json& entry : list_member(client, "emails"))
        input.emails.push_back(
            {member_or(entry, "type", DEFAULT_EMAIL_TYPE), entry_text(entry, "email")});
    for (const Json& entry : list_member(client, "services"))
        input.services.push_back(
            {member(entry, "name"), price_text(entry), member(entry, "currency")});

    // An amount the service lines do not give is kept (and shown) as stored.
    const auto amount = client.is_object() ? client.find("amount") : Json::const_iterator();
    // The object test comes first because for any other value `amount` is a default iterator,
    // which must not be compared with one of `client`. An amount that is not a number is never
    // kept.
    if (client.is_object() && amount != client.end() && amount->is_number()) {
        const client_records::PriceTotal total =
            client_records::price_total(list_member(client, "services"));
        const double stored = amount->get<double>();
        // `total.ok` guards the read of the sum. The comparison has no tolerance, so a stored
        // amount that is off by a rounding difference is kept as well. Where lines and amount
        // agree, nothing is attached and saving sums the rows again.
        const bool from_lines = total.ok && total.sum.get<double>() == stored;
        if (!from_lines) {
            KeptAmount kept;
            kept.amount = *amount;
            // Null marks absent totals, for which check_client falls back on the summed ones.
            kept.totals =
                client.contains("totals_by_currency") ? client["totals_by_currency"] : Json();
            // Must follow the loop that fills the services: keeps_amount later compares the form's
            // rows with this copy, so both sides have to carry prices in the text form price_text
            // gave them.
            kept.services = input.services;
            // The text by currency is preferred; where none can be given, the plain stored amount
            // is shown with the client's amount currency.
            kept.text = client_rows::record_amount_by_currency(client, client_rows::Rounding::cents)
                            .value_or(client_rows::with_currency(
                                price::to_text(stored), client_rows::amount_currency(client).code));
            input.kept_amount = std::move(kept);
        }
    }
    return input;
}

} // namespace client_input
