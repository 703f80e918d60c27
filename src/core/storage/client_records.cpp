/*
 * Brings stored client records up to the current shape in place, adds up their service prices and
 * works out the next contract number of a branch. The migration fills in what is absent step by
 * step, later steps using members that earlier ones added, and its result tells whether there is
 * anything to save. Unreadable prices come back as a failed result, not an exception, so one bad
 * record does not stop the others. Numbering gathers state over the records: all of them must be
 * seen before the next number is asked for.
 */
#include "core/storage/client_records.h"

#include "core/constants/phones.h"
#include "core/errors.h"
#include "core/storage/storage.h"
#include "core/utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace client_records {

namespace {

// An absent or non-text number becomes "", which holds no "/" and so gives no city code and
// matches no branch.
std::string number_of(const Json& record) {
    auto it = record.find("number");
    if (it == record.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

} // namespace

bool is_empty_value(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return true;
    if (it->is_string())
        return it->get_ref<const std::string&>().empty();
    if (it->is_boolean())
        return !it->get<bool>();
    if (it->is_number())
        return it->get<double>() == 0.0;
    return it->empty();
}

Json default_phone_entry(const Json& number) {
    Json entry = Json::object();
    entry["code"] = phones::DEFAULT_PHONE_CODE;
    entry["number"] = number;
    return entry;
}

PriceTotal price_total(const Json& services) {
    if (!services.is_array() || services.empty())
        return {Json(0), Json(), true};
    double sum = 0.0;
    for (const Json& line : services) {
        // The contains check must come first, because operator[] on a const object needs an
        // existing key.
        const Json price = line.is_object() && line.contains("price") ? line["price"] : Json();
        const std::optional<double> value = numbers::to_float(price);
        if (!value)
            return {Json(), price, false};
        sum += *value;
    }
    if (!std::isfinite(sum)) // prices too large to add up
        return {Json(), services, false};
    return {Json(sum), Json(), true};
}

bool migrate_client(Json& client) {
    if (!client.is_object())
        return false;
    bool changed = false;
    const std::string number = number_of(client);
    // A record without a city code and with the number "TB/000012" gets "TB".
    if (is_empty_value(client, "city_code") && number.find('/') != std::string::npos) {
        client["city_code"] = number.substr(0, number.find('/'));
        changed = true;
    }
    // Tests for absence, not emptiness, so a stored empty list is kept and does not count as a
    // change.
    if (!client.contains("phones")) {
        if (!is_empty_value(client, "phone"))
            client["phones"] = Json::array({default_phone_entry(client["phone"])});
        else
            client["phones"] = Json::array();
        changed = true;
    }
    if (!client.contains("services")) {
        client["services"] = Json::array();
        changed = true;
    }
    // A price that is no number leaves the amount to the readers' default
    // rather than storing a total nobody can vouch for.
    if (!client.contains("amount")) {
        // Runs after "services" has been filled in, so a record that had none gets the amount 0.
        PriceTotal total = price_total(client["services"]);
        if (total.ok) {
            client["amount"] = std::move(total.sum);
            changed = true;
        }
    }
    return changed;
}

bool migrate_clients(Json& clients) {
    bool changed = false;
    if (!clients.is_array())
        return false;
    // The call stands left of || so that it runs for each record; the other way round, the first
    // change would skip the rest.
    for (Json& client : clients)
        changed = migrate_client(client) || changed;
    return changed;
}

void write_back_migrated(const std::function<void()>& write) {
    try {
        write();
    } catch (const StorageError& error) {
        storage::add_notice(QStringLiteral("Записи клиентов обновлены до нового вида только в "
                                           "памяти: сохранить их не удалось (%1). Список показан "
                                           "полностью; файл остался прежним.")
                                .arg(error.message()));
    }
}

NextNumber::NextNumber(const QString& city_code)
    : code(city_code), prefix(json_text::to_std(city_code) + "/") {}

void NextNumber::see(std::string_view number) {
    // The prefix includes the slash, so branch "T" does not claim "TB/000001".
    if (number.substr(0, prefix.size()) != prefix)
        return;
    any = true;
    const auto first = number.find('/');
    // "TB/000012/2" gives the part "000012"; without a second slash the part runs to the end.
    const auto second = number.find('/', first + 1);
    const std::string_view part = number.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    // Keeps the maximum, so the order of the records does not matter: 7 followed by 3 stays 7.
    if (const auto value = numbers::to_whole(part))
        highest = highest ? std::max(*highest, *value) : *value;
}

QString NextNumber::next() const {
    if (!any)
        return code + QStringLiteral("/000001");
    return code + QLatin1Char('/') + numbers::next_padded(highest, 6);
}

QString next_contract_number(const Json& clients, const QString& city_code) {
    NextNumber next(city_code);
    for (const Json& client : clients)
        if (client.is_object())
            next.see(number_of(client));
    return next.next();
}

} // namespace client_records
