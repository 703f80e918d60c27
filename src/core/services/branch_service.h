#pragma once
// The branch operations under the interface's names, plus the deletion guard.

#include "core/json.h"

#include "core/errors.h"

#include <QString>

#include <optional>

namespace branch_service {

Json get_all_branches();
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
// Under the data folder's lock, on the clients as they are then: refused
// with "Нельзя удалить филиал: есть объекты" while any client carries the
// code (as "city_code" or as its number's prefix).
void delete_branch(const QString& code);
// False while any client's "city_code" is this code (migrates the listing first).
bool can_delete_branch(const QString& code);

} // namespace branch_service
