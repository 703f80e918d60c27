#pragma once
// Branches in cities.json (stored under the name "cities"): code -> record.
// Each change reads, checks and writes under the data folder's lock
// (data_lock), on the branches and clients as they are then.

#include "core/json.h"

#include <QString>

namespace city_service {

Json get_all_cities();
// The next code: the largest whole-number code + 1, at least two digits;
// "01" when there is none. Codes that are not whole numbers are passed over.
// Besides the branches' codes, every code a client still carries counts (its
// "city_code" and its number's part before the first "/"), so a new branch
// never takes over records of a branch that is gone. The one-argument form
// reads the clients from the store.
QString generate_city_code(const Json& cities, const Json& clients);
QString generate_city_code(const Json& cities);
// UserError "Филиал с таким кодом уже существует" when the code is taken.
QString add_city(const QString& code, const Json& data);
// The same rule over an object already in memory (nothing is read or written).
QString add_city_to(Json& cities, const QString& code, const Json& data);
// Merges `data` into the branch. UserError "Филиал не найден".
void update_city(const QString& code, const Json& data);
// UserError "Нельзя удалить филиал: есть объекты" while the branch is in
// use (register_cache::branch_code_in_use); an unknown code is no error.
void delete_city(const QString& code);

} // namespace city_service
