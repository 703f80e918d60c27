#pragma once
// The branch operations under the interface's names, plus the deletion guard.

#include "core/json.h"

#include "core/errors.h"
#include "core/services/branch_input.h"

#include <QString>

#include <optional>
#include <vector>

namespace branch_service {

Json get_all_branches();

// A stored branch as the windows show it.
struct Branch {
    QString code;
    branch_input::BranchInput texts;
    // The name, or the code where the name is blank.
    QString title() const;
};
// The stored branches in their stored order, through the register cache.
std::vector<Branch> list_branches();
// The stored branch under `code`, if there is one.
std::optional<Branch> find_branch(const QString& code);

QString generate_branch_code(const Json& cities);
// Adds the branch under `code` and returns the code it was stored under.
// With `automatic_code` (the code was proposed by generate_branch_code) the
// code is drawn again under the data folder's lock, so a code another
// program took meanwhile is never refused; otherwise a taken code is refused
// with "Филиал с таким кодом уже существует".
QString add_branch(const QString& code, const Json& data, bool automatic_code = false);
// Raised by update_branch when the branch being edited was changed by
// another program since the form showed it; `current()` is the stored
// record now.
class BranchChanged : public UserError {
public:
    explicit BranchChanged(Json current);
    const Json& current() const { return current_; }

private:
    Json current_;
};

// Merges `data` into the stored branch under the data folder's lock, on the
// branches as they are then: refused with "Филиал не найден" when the code
// is gone and with "Введите название филиала" when `data` gives a blank
// name. With `opened` (the record as the form showed it), refused with
// BranchChanged when the stored record is no longer that record.
void update_branch(const QString& code, const Json& data,
                   const std::optional<Json>& opened = std::nullopt);
// update_branch with only the name: `name` trimmed.
void rename_branch(const QString& code, const QString& name);
// Under the data folder's lock, on the clients as they are then: refused
// with "Нельзя удалить филиал: есть объекты" while the branch is in use.
void delete_branch(const QString& code);
// False while the branch is in use: any client carries the code, as its
// "city_code" or as its number's prefix (register_cache::branch_code_in_use,
// the one such check, which the deletion asks again).
bool can_delete_branch(const QString& code);

} // namespace branch_service
