#pragma once
// Client records in clients.json: reading with migration of older records,
// the branch-enriched listing, search and filter, numbering, adding, deleting.

#include "core/json.h"

#include <QString>
#include <optional>

namespace client_service {

// Brings older records up to date in place; true when anything changed.
// Never raises: a record whose total cannot be computed (a price that is no
// number) keeps no "amount", and members of another type than the records
// use are left as they are.
bool migrate_clients(Json& clients);

// Saves migrated records; when that fails, a notice says so and the records
// stay migrated in memory only.
void write_back_migrated(const Json& clients);

// Every record (migrated, written back when migration changed something)
// with "city_code" (null when none or not text) and "city_name" (the
// branch's current name, or "Unknown") set. File order. A failed write-back
// does not hide the listing (see write_back_migrated).
Json get_clients_with_city();
// The enriched records whose name, number or branch name contains `query`
// (case-insensitive) and whose branch is `city_code`; absent or empty
// arguments do not filter.
Json search_and_filter(const std::optional<QString>& query,
                       const std::optional<QString>& city_code);

// Removes every record with this number (rewrites the file in every case).
void delete_client(const QString& number);

// Adds a record; fills "number" (generated when empty), "phones", "services"
// and "amount" in `data` and returns it. UserError "Пожалуйста, выберите
// филиал" without a branch code, "Такой номер уже существует" for a taken number.
Json add_client(Json& data);
// The same rules over an array already in memory (nothing is read or written).
Json add_client_to(Json& clients, Json& data);

// The branch's next contract number: code + "/" + max + 1, at least six digits.
QString generate_contract_number(const QString& city_code);
QString generate_contract_number_from(const Json& clients, const QString& city_code);

// The record's phones, or one entry made from the legacy "phone" member.
Json normalize_phones(const Json& data);
// The sum of the services when there are any, else "amount" read as a number (0.0 if unreadable).
Json resolve_amount(const Json& data, const Json& services);
// The sum of the prices as a float; the integer 0 for no services. Raises on a price that is no
// number.
Json calculate_total(const Json& services);

} // namespace client_service
