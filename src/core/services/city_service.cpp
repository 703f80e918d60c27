/*
 * Hands out new branch codes and adds, merges and deletes branch records. The three changing
 * functions follow one path: open a session, read the register cache, check, note a single change
 * on the session, commit. Refusals are thrown before a change is noted. Both code generators feed
 * the codes they meet through keep_highest and differ only in where the clients' codes come from.
 */
#include "core/services/city_service.h"

#include "core/errors.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "core/utils/numbers.h"

#include <algorithm>
#include <string_view>

namespace city_service {

Json get_all_cities() {
    return register_cache::cities();
}

namespace {

// Codes compare as numbers here, so "10" beats "9", which it would not as text. An empty `highest`
// means no whole number has been met yet.
void keep_highest(std::optional<long long>& highest, std::string_view code) {
    if (const auto value = numbers::to_whole(code))
        highest = highest ? std::max(*highest, *value) : *value;
}

} // namespace

QString generate_city_code(const Json& cities, const Json& clients) {
    // A code that is not a whole number (an import may take any prefix of a
    // contract number as a code) is passed over, so the branch form still opens.
    std::optional<long long> highest;
    if (cities.is_object())
        for (auto it = cities.begin(); it != cities.end(); ++it)
            keep_highest(highest, it.key());
    // Codes that clients still carry are never handed out again: a new branch
    // would silently take over their records.
    if (clients.is_array())
        for (const Json& client : clients) {
            if (!client.is_object())
                continue;
            auto code = client.find("city_code");
            if (code != client.end() && code->is_string())
                keep_highest(highest, code->get_ref<const std::string&>());
            // The prefix counts beside "city_code", not instead of it: a client with code "03" and
            // number "07/000123" raises the highest to at least 7. A number without a slash adds
            // nothing.
            auto number = client.find("number");
            if (number != client.end() && number->is_string()) {
                const std::string& text = number->get_ref<const std::string&>();
                const auto slash = text.find('/');
                if (slash != std::string::npos)
                    keep_highest(highest, std::string_view(text).substr(0, slash));
            }
        }
    // Gaps are not filled: "01", "02" and "07" give "08". After "99" comes "100", since two digits
    // are only the minimum.
    return numbers::next_padded(highest, 2);
}

QString generate_city_code(const Json& cities) {
    std::optional<long long> highest;
    if (cities.is_object())
        for (auto it = cities.begin(); it != cities.end(); ++it)
            keep_highest(highest, it.key());
    for (const std::string& code : register_cache::codes_in_use())
        keep_highest(highest, code);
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
    store::Session session;
    Json cities = register_cache::cities();
    // Called for its duplicate check: the insertion lands in the local copy, which is then
    // dropped. What the session commits is the change noted below.
    add_city_to(cities, code, data);
    session.change().add_branch(code, data);
    session.commit();
    return code;
}

void update_city(const QString& code, const Json& data) {
    store::Session session;
    Json cities = register_cache::cities();
    const std::string key = json_text::to_std(code);
    if (!cities.contains(key))
        throw UserError(QStringLiteral("Филиал не найден"));
    Json& record = cities[key];
    // Members cannot be set by key on a text or a number, so such a record is replaced by an empty
    // object and its old value is lost.
    if (!record.is_object())
        record = Json::object();
    // The merge is one level deep: a member in `data` replaces the stored one whole, and members
    // `data` does not name stay. The session below is given the full merged record, not `data`
    // alone.
    for (auto it = data.begin(); it != data.end(); ++it)
        record[it.key()] = it.value();
    session.change().update_branch(code, record);
    session.commit();
}

void delete_city(const QString& code) {
    store::Session session;
    const std::string key = json_text::to_std(code);
    // Tested before the use check, so a code that is not stored returns quietly even if clients
    // still carry it.
    if (!register_cache::cities().contains(key))
        return;
    if (register_cache::branch_code_in_use(code))
        throw UserError(QStringLiteral("Нельзя удалить филиал: есть объекты"));
    session.change().delete_branch(code);
    session.commit();
}

} // namespace city_service
