#include "core/services/branch_service.h"

#include "core/services/city_service.h"
#include "core/services/client_service.h"

namespace branch_service {

Json get_all_branches() {
    return city_service::get_all_cities();
}

QString generate_branch_code(const Json& cities) {
    return city_service::generate_city_code(cities);
}

QString add_branch(const QString& code, const Json& data) {
    return city_service::add_city(code, data);
}

void update_branch(const QString& code, const Json& data) {
    city_service::update_city(code, data);
}

void delete_branch(const QString& code) {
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
