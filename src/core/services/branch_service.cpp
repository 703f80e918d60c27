#include "core/services/branch_service.h"

#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"

namespace branch_service {

Json get_all_branches() {
    return city_service::get_all_cities();
}

QString generate_branch_code(const Json& cities) {
    return city_service::generate_city_code(cities);
}

QString add_branch(const QString& code, const Json& data, bool automatic_code) {
    const data_lock::Hold hold;
    const QString stored =
        automatic_code ? city_service::generate_city_code(register_cache::cities()) : code;
    return city_service::add_city(stored, data);
}

BranchChanged::BranchChanged(Json current)
    : UserError(QStringLiteral("Филиал изменён другим пользователем")),
      current_(std::move(current)) {}

void update_branch(const QString& code, const Json& data, const std::optional<Json>& opened) {
    const auto name = data.find("name");
    if (name != data.end() &&
        (!name->is_string() ||
         json_text::from_std(name->get_ref<const std::string&>()).trimmed().isEmpty()))
        throw UserError(QStringLiteral("Введите название филиала"));
    const data_lock::Hold hold;
    if (opened) {
        const Json& cities = register_cache::cities();
        const auto stored = cities.find(json_text::to_std(code));
        if (stored != cities.end() && *stored != *opened)
            throw BranchChanged(*stored);
    }
    city_service::update_city(code, data);
}

void delete_branch(const QString& code) {
    const data_lock::Hold hold;
    // The guard the window asked before its question, asked again on what
    // is stored now: another program may have filed a client under the
    // branch meanwhile.
    if (register_cache::cities().contains(json_text::to_std(code)) &&
        register_cache::branch_code_in_use(code))
        throw UserError(QStringLiteral("Нельзя удалить филиал: есть объекты"));
    city_service::delete_city(code);
}

bool can_delete_branch(const QString& code) {
    const Json wanted = json_text::from_qstring(code);
    for (const Json& client : client_service::get_clients_with_city())
        if (client["city_code"] == wanted)
            return false;
    return true;
}

} // namespace branch_service
