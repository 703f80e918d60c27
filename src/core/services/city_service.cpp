#include "core/services/city_service.h"

#include "core/errors.h"
#include "core/storage/register_cache.h"
#include "core/utils/numbers.h"

namespace city_service {

Json get_all_cities() {
    return register_cache::cities();
}

QString generate_city_code(const Json& cities) {
    if (!cities.is_object() || cities.empty())
        return QStringLiteral("01");
    // A code that is not a whole number (an import may take any prefix of a
    // contract number as a code) is passed over, so the branch form still opens.
    std::optional<long long> highest;
    for (auto it = cities.begin(); it != cities.end(); ++it)
        if (const auto value = numbers::to_whole(it.key()))
            highest = highest ? std::max(*highest, *value) : *value;
    return numbers::next_padded(highest, 2);
}

QString add_city_to(Json& cities, const QString& code, const Json& data) {
    const std::string key = json_text::to_std(code);
    if (cities.contains(key))
        throw UserError(QStringLiteral("Филиал с таким кодом уже существует"));
    cities[key] = data;
    return code;
}

QString add_city(const QString& code, const Json& data) {
    Json cities = register_cache::cities();
    add_city_to(cities, code, data);
    register_cache::save_cities(std::move(cities));
    return code;
}

void update_city(const QString& code, const Json& data) {
    Json cities = register_cache::cities();
    const std::string key = json_text::to_std(code);
    if (!cities.contains(key))
        throw UserError(QStringLiteral("Филиал не найден"));
    Json& record = cities[key];
    if (!record.is_object())
        record = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it)
        record[it.key()] = it.value();
    register_cache::save_cities(std::move(cities));
}

void delete_city(const QString& code) {
    Json cities = register_cache::cities();
    const std::string key = json_text::to_std(code);
    if (!cities.contains(key))
        return;
    const std::string prefix = key + "/";
    for (const Json& client : register_cache::clients()) {
        if (!client.is_object() || !client.contains("number") || !client["number"].is_string())
            continue;
        if (client["number"].get_ref<const std::string&>().rfind(prefix, 0) == 0)
            throw UserError(QStringLiteral("Нельзя удалить филиал: есть объекты"));
    }
    cities.erase(key);
    register_cache::save_cities(std::move(cities));
}

} // namespace city_service
