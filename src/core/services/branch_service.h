#pragma once
// The branch operations under the interface's names, plus the deletion guard.

#include "core/json.h"

#include <QString>

namespace branch_service {

Json get_all_branches();
QString generate_branch_code(const Json& cities);
// Adds the branch under `code` and returns the code it was stored under.
// With `automatic_code` (the code was proposed by generate_branch_code) the
// code is drawn again under the data folder's lock, so a code another
// program took meanwhile is never refused; otherwise a taken code is refused
// with "Филиал с таким кодом уже существует".
QString add_branch(const QString& code, const Json& data, bool automatic_code = false);
void update_branch(const QString& code, const Json& data);
// Under the data folder's lock, on the clients as they are then: refused
// with "Нельзя удалить филиал: есть объекты" while any client carries the
// code (as "city_code" or as its number's prefix).
void delete_branch(const QString& code);
// False while any client's "city_code" is this code (migrates the listing first).
bool can_delete_branch(const QString& code);

} // namespace branch_service
