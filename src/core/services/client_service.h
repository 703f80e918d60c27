#pragma once
// Client records in clients.json: reading with migration of older records,
// the branch-enriched listing, search and filter, numbering, adding, deleting.

#include "core/errors.h"
#include "core/json.h"

#include <QString>
#include <optional>

namespace client_service {

// Every record (migrated, written back when migration changed something)
// with "city_code" (null when none or not text) and "city_name" (the
// branch's current name, or "Unknown") set. File order. A failed write-back
// does not hide the listing (see client_records::write_back_migrated).
Json get_clients_with_city();
// The enriched records whose name, number or branch name contains `query`
// (case-insensitive) and whose branch is `city_code`; absent or empty
// arguments do not filter.
Json search_and_filter(const std::optional<QString>& query,
                       const std::optional<QString>& city_code);

// Removes every record with this number (rewrites the file in every case),
// keeping each among the archive's deleted clients for a while; returns the
// archive entry that can bring the (first) record back.
QString delete_client(const QString& number);
// Whether a stored client or an archived one holds `number` (other than
// `except`, the number of the record being edited).
bool number_taken(const QString& number, const std::optional<QString>& except = std::nullopt);

// What saving a record of the client form came to.
struct SavedClient {
    QString number; // the contract number the record is stored under
    bool drawn_again =
        false;             // an automatic number was drawn afresh and differs from the proposed one
    bool replaced = false; // a stored record was replaced (an edit)
};

// Raised by save_client_record when the record being edited is no longer as
// it was when the form opened: another program changed it or deleted it.
// Nothing is written then.
class EditConflict : public UserError {
public:
    enum class Kind { changed, deleted };
    EditConflict(Kind kind, Json current);
    Kind kind() const { return kind_; }
    // The stored record now; null when it was deleted.
    const Json& current() const { return current_; }

private:
    Kind kind_;
    Json current_;
};

// Stores a record made by the client form: under the data folder's lock and
// on the register as it is then (another program may have changed it since
// the form opened).
// - `opened`: for an edit, the record as it was when the form opened; the
//   stored record with that record's number is replaced, and only when it is
//   still exactly that record (otherwise EditConflict). No value for a new
//   record, which is appended.
// - `automatic_number`: the record's number was proposed by numbering (a new
//   record only). It is drawn again for the record's "city_code" under the
//   lock, so a number another program took meanwhile is never refused.
// Otherwise a number that another record holds is refused with UserError
// "Номер договора уже занят". FolderBusy and StorageError pass through.
SavedClient save_client_record(Json record, const std::optional<Json>& opened,
                               bool automatic_number);

// Adds a record; fills "number" (generated when empty), "phones", "services"
// and "amount" in `data` and returns it. UserError "Пожалуйста, выберите
// филиал" without a branch code, "Такой номер уже существует" for a taken number.
Json add_client(Json& data);
// The same rules over an array already in memory (nothing is read or written).
Json add_client_to(Json& clients, Json& data);

// The branch's next contract number: code + "/" + max + 1, at least six
// digits; the archived clients' numbers count as taken.
QString generate_contract_number(const QString& city_code);

// The record's phones, or one entry made from the legacy "phone" member.
Json normalize_phones(const Json& data);
// The sum of the services when there are any, else "amount" read as a number (0.0 if unreadable).
Json resolve_amount(const Json& data, const Json& services);
// The sum of the prices as a float; the integer 0 for no services. Raises on a price that is no
// number.
Json calculate_total(const Json& services);

} // namespace client_service
