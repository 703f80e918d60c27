#pragma once
// Branches in cities.json (stored under the name "cities"): code -> record.

#include "core/json.h"

#include <QString>

namespace city_service {

Json get_all_cities();
// The next code: the largest whole-number code + 1, at least two digits;
// "01" for no branches. Codes that are not whole numbers are passed over.
QString generate_city_code(const Json& cities);
// UserError "Филиал с таким кодом уже существует" when the code is taken.
QString add_city(const QString& code, const Json& data);
// The same rule over an object already in memory (nothing is read or written).
QString add_city_to(Json& cities, const QString& code, const Json& data);
// Merges `data` into the branch. UserError "Филиал не найден".
void update_city(const QString& code, const Json& data);
// UserError "Нельзя удалить филиал: есть объекты" while a contract number
// starts with the code and "/"; an unknown code is no error.
void delete_city(const QString& code);

} // namespace city_service
