#pragma once
// The branch operations under the interface's names, plus the deletion guard.

#include "core/json.h"

#include <QString>

namespace branch_service {

Json get_all_branches();
QString generate_branch_code(const Json& cities);
QString add_branch(const QString& code, const Json& data);
void update_branch(const QString& code, const Json& data);
void delete_branch(const QString& code);
// False while any client's "city_code" is this code (migrates the listing first).
bool can_delete_branch(const QString& code);

} // namespace branch_service
