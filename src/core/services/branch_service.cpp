/*
 * Serves the windows' branch operations: reads come from the register cache and become Branch
 * values through branch_input::from_record, while writes pass on to city_service, which merges,
 * refuses and notes the change. add_branch and update_branch open a session of their own first, so
 * that what they read beforehand and what is then written are one piece of work under the lock.
 */
#include "core/services/branch_service.h"

#include "core/errors.h"
#include "core/services/branch_input.h"
#include "core/services/city_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"

namespace branch_service {

Json get_all_branches() {
    return city_service::get_all_cities();
}

QString Branch::title() const {
    return texts.name.trimmed().isEmpty() ? code : texts.name;
}

std::vector<Branch> list_branches() {
    const Json& cities = register_cache::cities();
    std::vector<Branch> branches;
    branches.reserve(cities.size());
    for (const auto& [code, record] : cities.items())
        branches.push_back({json_text::from_std(code), branch_input::from_record(record)});
    return branches;
}

std::optional<Branch> find_branch(const QString& code) {
    const Json& cities = register_cache::cities();
    const auto found = cities.find(json_text::to_std(code));
    if (found == cities.end())
        return std::nullopt;
    return Branch{code, branch_input::from_record(*found)};
}

QString generate_branch_code(const Json& cities) {
    return city_service::generate_city_code(cities);
}

QString add_branch(const QString& code, const Json& data, bool automatic_code) {
    store::Session session;
    // The code is drawn after the session opens, on the branches as they are then. If "03" was
    // proposed and another program has stored "03" since, "04" is drawn, so callers must go on
    // with the returned code and not the one they passed.
    QString stored =
        automatic_code ? city_service::generate_city_code(register_cache::cities()) : code;
    city_service::add_city(stored, data);
    session.commit();
    return stored;
}

BranchChanged::BranchChanged(Json current)
    : UserError(QStringLiteral("Филиал изменён другим пользователем")),
      current_(std::move(current)) {}

void update_branch(const QString& code, const Json& data, const std::optional<Json>& opened) {
    // A name given must be one the form would take; a name that is no text is none.
    if (const auto name = data.find("name"); name != data.end())
        if (const std::optional<QString> problem = branch_input::name_problem(
                name->is_string() ? json_text::to_qstring(*name) : QString()))
            throw UserError(*problem);
    store::Session session;
    if (opened) {
        const Json& cities = register_cache::cities();
        const auto stored = cities.find(json_text::to_std(code));
        // The whole record is compared, so a change to a member the user never touched counts too.
        // A branch that is gone passes this test on purpose of the message: update_city below
        // refuses it as not found.
        if (stored != cities.end() && *stored != *opened)
            throw BranchChanged(*stored);
    }
    city_service::update_city(code, data);
    session.commit();
}

void rename_branch(const QString& code, const QString& name) {
    Json change = Json::object();
    change["name"] = json_text::from_qstring(name.trimmed());
    // No `opened` record is passed, so another program's edit does not stop a rename; the merge in
    // update_city leaves the members other than the name as stored.
    update_branch(code, change);
}

void delete_branch(const QString& code) {
    // The guard the window asked before its question is asked again on what
    // is stored now: another program may have filed a client under the
    // branch meanwhile.
    city_service::delete_city(code);
}

bool can_delete_branch(const QString& code) {
    return !register_cache::branch_code_in_use(code);
}

} // namespace branch_service
