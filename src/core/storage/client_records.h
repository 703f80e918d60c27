#pragma once
// The stored client record's shape, below the services: older records
// brought up to date when the register is read (and written back), the sum
// of a record's prices, and a branch's next contract number over an array
// of records. The register cache and the client service both build on it.

#include "core/json.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace client_records {

// Loose truthiness of a member: absent, null, "", 0, false, [] and {} are empty.
bool is_empty_value(const Json& record, const char* key);

// A phone entry with the default code: {"code": "+995", "number": number}.
Json default_phone_entry(const Json& number);

// The sum of the prices (the integer 0 for no services), or the first price
// that does not read as a number (`ok` false; for prices too large to add
// up, `bad_price` is the whole list).
struct PriceTotal {
    Json sum;
    Json bad_price;
    bool ok = true;
};
PriceTotal price_total(const Json& services);

// Brings older records up to date in place; true when anything changed.
// Never raises: a record whose total cannot be computed (a price that is no
// number) keeps no "amount", and members of another type than the records
// use are left as they are.
bool migrate_clients(Json& clients);
// The same for one record.
bool migrate_client(Json& client);

// Saves migrated records through `write`; when that fails, a notice says so
// and the records stay migrated in memory only.
void write_back_migrated(const std::function<void()>& write);

// The branch's next contract number among `clients`: code + "/" + the
// largest whole number between the first and second "/" of the branch's
// numbers + 1, at least six digits; code + "/000001" when it has none.
QString next_contract_number(const Json& clients, const QString& city_code);
// The same, seeing the numbers one at a time (numbers that are texts only).
class NextNumber {
public:
    explicit NextNumber(const QString& city_code);
    void see(std::string_view number);
    QString next() const;

private:
    QString code;
    std::string prefix;
    bool any = false;
    std::optional<long long> highest;
};

} // namespace client_records
