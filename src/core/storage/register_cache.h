#pragma once
// The one in-memory copy of the register: clients.json parsed and migrated,
// cities.json, and per record what a listing needs (the seven cell texts and
// the sort values). A listing is a list of positions into it, never a copy of
// the records.
//
// The files stay the truth. Every use compares both files' size,
// modification time and identity with those the copy was read from (a stat,
// not a read) and reads them again when anything differs, so a change made
// outside the program is seen at the next action. Writes made through this
// module go to disk through the store's atomic save first and then change
// the copy in place; a failed write leaves both the file and the copy as
// they were.

#include "core/json.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace register_cache {

enum Column : int {
    NUMBER_COLUMN = 0,
    DATE_COLUMN,
    NAME_COLUMN,
    ADDRESS_COLUMN,
    PHONE_COLUMN,
    AMOUNT_COLUMN,
    BRANCH_COLUMN,
    COLUMN_COUNT
};

// ---- Finance figures: one currency's sum in a record.
struct Money {
    QString currency; // a currency code
    double sum = 0.0;
};

// What one record shows and sorts by.
struct Row {
    bool listed = false; // false for an entry that is not a record (not an object)
    bool has_city_code = false;
    // Whether the name and the number are texts (the search reads only texts).
    bool name_is_text = false;
    bool number_is_text = false;
    std::array<QString, COLUMN_COUNT> cells;
    QString city_code; // the record's branch code ("" when it has none)
    QString city_name; // the branch's current name, "Unknown" when there is none
    // The table header's sort values (date cell, amount cell).
    qint64 date_value = 0;
    std::optional<double> amount_value;
    // The sort menu's values.
    qint64 number_key = 0;
    qint64 date_key = 0;
    double amount_key = 0.0;
    // The amount sort's currency group (client_rows::currency_rank): sums in
    // different currencies are never ranked against each other.
    int amount_rank = 0;

    // ---- What the finance figures read (finance_service).
    // The contract date as a Julian day; 0 when it is not a real date.
    qint64 contract_day = 0;
    // The record's sums per currency: its service lines that count, or
    // without such lines its stored amount in its currency. A line without
    // a currency counts in the default one.
    std::vector<Money> money;
    // A price or a stored amount that does not read as a number.
    bool money_unreadable = false;
};

// Positions into clients(), in the order they are to be shown.
using Listing = std::vector<int>;

// The row of one record under the given branches.
Row make_row(const Json& record, const Json& cities);

// Brings the copy up to date with the files, reading only what changed.
// A file the store cannot use counts as empty (the store keeps it aside).
void refresh();
// Forgets the copy; the next use reads the files again.
void reset();
// How many times clients.json has been read and parsed (tests, benchmarks).
int clients_reads();

// The migrated records in file order (entries that are not records included,
// as stored), parsed from their stored texts: a whole copy of the register,
// for the export and the import only. A listing reads the rows.
Json clients();
// One record, parsed from its stored text.
Json record(int position);
// The branches. Valid until the next call into this module.
const Json& cities();
const Row& row(int position);
int size();

// Every record, file order.
Listing all();
// Records whose name, number or branch name contains `query` (all three
// lower-cased as QString::toLower does) and, when `city_code` is not empty,
// whose branch is that code. File order.
Listing search_and_filter(const QString& query, const QString& city_code);
// What the sort menu orders by, and which way. By amount the records go by
// currency first (the currency table's order, several currencies last, in
// either direction), then by their amount within the currency (records in
// several currencies keep their order).
enum class SortKey { number, date, name, amount };
enum class SortOrder { ascending, descending };
// Every record ordered by `key`, stable.
Listing sorted(SortKey key, SortOrder order);
// Orders a listing by `key`, stable (records with equal values keep their
// order in both directions), on the rows' sort values. The listing is one
// made since the copy was last brought up to date (nothing is read here).
void sort_listing(Listing& listing, SortKey key, SortOrder order);

// A number that changes whenever the copy changes: a file read again (a
// change made outside the program) or a write made through this module.
// A listing that remembers it can tell later whether it still shows the
// register as it is (after refresh()).
quint64 generation();

// The first record holding exactly this contract number.
std::optional<int> find(const QString& number);
// Whether a record holds `number` and that number is not `except`.
bool number_taken(const QString& number, const std::optional<QString>& except = std::nullopt);
// The branch's next free contract number (the largest number part + 1),
// counting `also_taken` (numbers held outside the register) as well.
QString next_contract_number(const QString& city_code,
                             const std::vector<QString>& also_taken = {});
// The branch codes records carry: their "city_code" texts and their
// numbers' prefixes (with repeats).
std::vector<std::string> codes_in_use();
// Whether any record still carries this branch code (as "city_code", or as
// its number's prefix).
bool branch_code_in_use(const QString& code);
// A copy of the record with "city_code" (null when none) and "city_name".
Json enriched(int position);

// How a write of clients.json is run. By default at once, on the calling
// thread. The window hands a runner that does it on another thread while
// the window keeps painting and takes no input; the runner returns once
// the write is done and passes its exception on. While a write runs the
// copy is not brought up to date (refresh() does nothing), so that what is
// being written and what is shown stay one register.
using WriteRunner = std::function<void(const std::function<void()>& write)>;
void set_write_runner(WriteRunner runner);
// Whether a write of clients.json is running.
bool writing();

// The writes below each take the data folder's lock (data_lock) and bring
// the copy up to date before changing it. A caller whose change depends on
// what it read (a rule checked, a number drawn, a whole register or branch
// list built) holds the lock from before that read, so that no other program
// writes in between.

// Replaces the first record numbered `replacing`, or appends when there is
// none (or no number is given); one write. Returns the record's position.
int save_client(const Json& record, const std::optional<QString>& replacing = std::nullopt);
// Removes every record with this number; one write (even when none is found).
void delete_clients(const QString& number);
// Writes a whole new register; `records` becomes the copy.
void save_all_clients(Json records);
// Replaces the first record holding each of `updates`' numbers and appends
// `additions` (an import); one write.
void save_changes(const Json& updates, const Json& additions);
// Writes the branches; `branches` becomes the copy.
void save_cities(Json branches);

} // namespace register_cache
