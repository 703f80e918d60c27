#include "core/services/client_service.h"

#include "core/constants/phones.h"
#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "core/utils/numbers.h"

#include <cmath>
#include <stdexcept>

namespace client_service {

namespace {

// Loose truthiness of a member: absent, null, "", 0, false, [] and {} are empty.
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

std::string number_of(const Json& record) {
    auto it = record.find("number");
    if (it == record.end() || !it->is_string())
        return {};
    return it->get<std::string>();
}

bool has_number(const Json& clients, const Json& number) {
    for (const Json& client : clients)
        if (client.is_object() && client.contains("number") && client["number"] == number)
            return true;
    return false;
}

Json default_phone_entry(const Json& number) {
    Json entry = Json::object();
    entry["code"] = phones::DEFAULT_PHONE_CODE;
    entry["number"] = number;
    return entry;
}

// The sum of the prices, or the first price that does not read as a number.
struct Total {
    Json sum;
    Json bad_price;
    bool ok = true;
};

Total total_of(const Json& services) {
    if (!services.is_array() || services.empty())
        return {Json(0), Json(), true};
    double sum = 0.0;
    for (const Json& line : services) {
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

} // namespace

Json calculate_total(const Json& services) {
    Total total = total_of(services);
    if (!total.ok)
        throw std::invalid_argument("service price is not a number: " + total.bad_price.dump());
    return total.sum;
}

Json resolve_amount(const Json& data, const Json& services) {
    if (services.is_array() && !services.empty())
        return calculate_total(services);
    const Json amount = data.is_object() && data.contains("amount") ? data["amount"] : Json();
    return numbers::to_float(amount).value_or(0.0);
}

Json normalize_phones(const Json& data) {
    auto phones_it = data.find("phones");
    if (phones_it != data.end() && !phones_it->is_null())
        return *phones_it;
    if (is_empty_value(data, "phone"))
        return Json::array();
    const QString phone = numbers::to_text(data["phone"]).trimmed();
    if (phone.isEmpty())
        return Json::array();
    return Json::array({default_phone_entry(json_text::from_qstring(phone))});
}

bool migrate_clients(Json& clients) {
    bool changed = false;
    if (!clients.is_array())
        return false;
    for (Json& client : clients) {
        if (!client.is_object())
            continue;
        const std::string number = number_of(client);
        if (is_empty_value(client, "city_code") && number.find('/') != std::string::npos) {
            client["city_code"] = number.substr(0, number.find('/'));
            changed = true;
        }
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
            Total total = total_of(client["services"]);
            if (total.ok) {
                client["amount"] = std::move(total.sum);
                changed = true;
            }
        }
    }
    return changed;
}

void write_back_migrated(const Json& clients) {
    try {
        storage::save_clients(clients);
    } catch (const StorageError& error) {
        storage::add_notice(QStringLiteral("Записи клиентов обновлены до нового вида только в "
                                           "памяти: сохранить их не удалось (%1). Список показан "
                                           "полностью; файл остался прежним.")
                                .arg(error.message()));
    }
}

Json get_clients_with_city() {
    Json listing = Json::array();
    for (const int position : register_cache::all())
        listing.push_back(register_cache::enriched(position));
    return listing;
}

Json search_and_filter(const std::optional<QString>& query,
                       const std::optional<QString>& city_code) {
    Json result = Json::array();
    for (const int position : register_cache::search_and_filter(query.value_or(QString()),
                                                                city_code.value_or(QString())))
        result.push_back(register_cache::enriched(position));
    return result;
}

void delete_client(const QString& number) {
    register_cache::delete_clients(number); // under the data folder's lock
}

QString generate_contract_number_from(const Json& clients, const QString& city_code) {
    const std::string prefix = json_text::to_std(city_code) + "/";
    bool any = false;
    std::optional<long long> highest;
    for (const Json& client : clients) {
        if (!client.is_object())
            continue;
        const std::string number = number_of(client);
        if (number.rfind(prefix, 0) != 0)
            continue;
        any = true;
        const auto first = number.find('/');
        const auto second = number.find('/', first + 1);
        const std::string part = number.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (const auto value = numbers::to_whole(part))
            highest = highest ? std::max(*highest, *value) : *value;
    }
    if (!any)
        return city_code + QStringLiteral("/000001");
    return city_code + QLatin1Char('/') + numbers::next_padded(highest, 6);
}

QString generate_contract_number(const QString& city_code) {
    return register_cache::next_contract_number(city_code);
}

Json add_client_to(Json& clients, Json& data) {
    if (is_empty_value(data, "city_code"))
        throw UserError(QStringLiteral("Пожалуйста, выберите филиал"));
    Json number = data.contains("number") ? data["number"] : Json();
    if (is_empty_value(data, "number"))
        number = json_text::from_qstring(
            generate_contract_number_from(clients, numbers::to_text(data["city_code"])));
    if (has_number(clients, number))
        throw UserError(QStringLiteral("Такой номер уже существует"));

    data["number"] = number;
    Json services = is_empty_value(data, "services") ? Json::array() : data["services"];
    data["services"] = services;
    data["phones"] = normalize_phones(data);
    data["amount"] = resolve_amount(data, services);
    clients.push_back(data);
    return data;
}

EditConflict::EditConflict(Kind kind, Json current)
    : UserError(
          kind == Kind::deleted
              ? QStringLiteral("Объект удалён другим пользователем, пока вы его редактировали")
              : QStringLiteral("Объект изменён другим пользователем, пока вы его редактировали")),
      kind_(kind), current_(std::move(current)) {}

SavedClient save_client_record(Json record, const std::optional<Json>& opened,
                               bool automatic_number) {
    const data_lock::Hold hold;
    std::optional<QString> replacing;
    if (opened) {
        replacing = json_text::member_text(*opened, "number");
        const std::optional<int> position = register_cache::find(*replacing);
        if (!position)
            throw EditConflict(EditConflict::Kind::deleted, Json());
        const Json& stored = register_cache::clients()[static_cast<size_t>(*position)];
        if (stored != *opened)
            throw EditConflict(EditConflict::Kind::changed, stored);
    }
    SavedClient saved;
    saved.number = json_text::member_text(record, "number");
    if (automatic_number && !opened) {
        const QString drawn =
            register_cache::next_contract_number(json_text::member_text(record, "city_code"));
        saved.drawn_again = drawn != saved.number;
        saved.number = drawn;
        record["number"] = json_text::from_qstring(drawn);
    } else if (register_cache::number_taken(saved.number, replacing)) {
        throw UserError(QStringLiteral("Номер договора уже занят"));
    }
    register_cache::save_client(std::move(record), replacing);
    saved.replaced = replacing.has_value();
    return saved;
}

Json add_client(Json& data) {
    const data_lock::Hold hold;
    if (is_empty_value(data, "city_code"))
        throw UserError(QStringLiteral("Пожалуйста, выберите филиал"));
    if (is_empty_value(data, "number"))
        data["number"] = json_text::from_qstring(
            register_cache::next_contract_number(numbers::to_text(data["city_code"])));
    if (data["number"].is_string() && register_cache::find(json_text::to_qstring(data["number"])))
        throw UserError(QStringLiteral("Такой номер уже существует"));
    if (!data["number"].is_string() && has_number(register_cache::clients(), data["number"]))
        throw UserError(QStringLiteral("Такой номер уже существует"));
    Json services = is_empty_value(data, "services") ? Json::array() : data["services"];
    data["services"] = services;
    data["phones"] = normalize_phones(data);
    data["amount"] = resolve_amount(data, services);
    register_cache::save_client(data);
    return data;
}

} // namespace client_service
