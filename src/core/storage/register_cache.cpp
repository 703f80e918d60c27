#include "core/storage/register_cache.h"
#include "core/storage/register_cache_homes.h"

#include "core/errors.h"
#include "core/storage/client_records.h"
#include "core/storage/client_rows.h"
#include "core/storage/data_lock.h"
#include "core/storage/file_stamp.h"
#include "core/storage/record_texts.h"
#include "core/storage/register_rows.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"
#include "core/utils/large_pages.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace register_cache {

namespace {

using storage::FileStamp;
using storage::stamp_of;

// A file modified within the file system's timestamp granularity of the
// moment it was read may be modified again without its time changing (same
// size, same inode, same time). Such a stamp is not trusted: the next use
// reads the file again.
constexpr qint64 RACY_WINDOW_NS = 50'000'000;

bool is_racy(const FileStamp& stamp) {
    if (!stamp.exists)
        return false;
    const qint64 now_ns = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return now_ns - stamp.modified_ns < RACY_WINDOW_NS;
}

// One record as stored: a piece of clients.json as it was read, or a text
// of its own for a record written or brought up to date since.
struct Text {
    std::string_view view;
    std::unique_ptr<std::string> own;
};

Text text_of(const Json& record) {
    Text text;
    text.own = std::make_unique<std::string>(record_texts::element_text(record));
    text.view = *text.own;
    return text;
}

Json value_of(const Text& text) {
    std::optional<Json> value = record_texts::parse(text.view);
    return value ? std::move(*value) : Json();
}

struct State {
    bool loaded = false;
    QString clients_path;
    QString cities_path;
    FileStamp clients_stamp;
    FileStamp cities_stamp;
    bool clients_racy = false; // read too soon after a change to trust the stamp
    bool cities_racy = false;
    Json cities = Json::object();
    // The records' texts in file order, and what a listing needs of each.
    QByteArray base; // clients.json as read, which texts may point into
    std::vector<Text> texts;
    std::vector<Row> rows;
    QHash<QString, int> by_number; // first position of each contract number
    bool index_stale = true;
    // Records were brought up to date in memory and not yet written back;
    // the first listing writes them.
    bool migration_pending = false;
    int clients_reads = 0;
    quint64 generation = 0;
    WriteRunner runner;
    bool writing = false;
    bool reset_pending = false; // asked for while a write ran
};

State& state() {
    static State s;
    return s;
}

void forget(State& s) {
    ++s.generation;
    s.loaded = false;
    s.texts = std::vector<Text>();
    s.base = QByteArray();
    s.cities = Json::object();
    s.rows = std::vector<Row>();
    s.by_number.clear();
    s.index_stale = true;
    s.migration_pending = false;
    s.clients_racy = false;
    s.cities_racy = false;
}

// After the branches changed: the parts of each row that show a branch name.
void rename_branches(State& s) {
    RowMaker maker(s.cities);
    for (Row& r : s.rows)
        maker.rename(r);
}

// Makes the texts and rows of `records` (brought up to date first when
// `migrate`), freeing each value once it is made. Returns whether migration
// changed any.
bool fill_from_values(State& s, Json records, bool migrate) {
    s.texts = std::vector<Text>();
    s.rows = std::vector<Row>();
    s.base = QByteArray();
    s.index_stale = true;
    bool migrated = false;
    if (!records.is_array())
        return false;
    s.texts.reserve(records.size());
    s.rows.reserve(records.size());
    RowMaker maker(s.cities);
    for (Json& record : records) {
        if (migrate)
            migrated = client_records::migrate_client(record) || migrated;
        s.rows.push_back(maker.make(record));
        s.texts.push_back(text_of(record));
        record = Json();
    }
    return migrated;
}

// Splits clients.json as read into its records' texts and makes their rows,
// keeping the file's own bytes for every record written as the store writes
// it. False, with nothing changed, when the file is not one list of JSON
// values (the general reader then decides what it is).
bool take_file(State& s, const QByteArray& bytes, bool& migrated) {
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char* body = bytes.constData() + skip;
    const auto size = static_cast<std::size_t>(bytes.size() - skip);
    // JSON never holds a NUL byte; the general reader says what such a file is.
    if (std::memchr(body, 0, size) != nullptr)
        return false;
    std::optional<std::vector<record_texts::Element>> elements =
        record_texts::split_list(body, size, storage::MAX_NESTING);
    if (!elements)
        return false;
    std::vector<Text> texts;
    std::vector<Row> rows;
    texts.reserve(elements->size());
    rows.reserve(elements->size());
    RowMaker maker(s.cities);
    bool changed_any = false;
    bool kept_any = false;
    for (const record_texts::Element& element : *elements) {
        const std::string_view piece(body + element.begin, element.size);
        std::optional<Json> record = record_texts::parse(piece);
        if (!record)
            return false;
        const bool changed = client_records::migrate_client(*record);
        changed_any = changed_any || changed;
        rows.push_back(maker.make(*record));
        if (!changed && element.as_written &&
            element.members == record_texts::count_members(*record)) {
            texts.push_back({piece, nullptr});
            kept_any = true;
        } else {
            texts.push_back(text_of(*record));
        }
    }
    s.texts = std::move(texts);
    s.rows = std::move(rows);
    s.index_stale = true;
    if (kept_any)
        s.base = bytes;
    migrated = changed_any;
    return true;
}

void write_texts(const QString& path, const std::vector<Text>& texts) {
    const auto write = [&texts](std::ostream& out) {
        record_texts::write_list(out, texts.size(),
                                 [&texts](std::size_t i) { return texts[i].view; });
    };
    State& s = state();
    if (!s.runner || s.writing) {
        storage::save_data_streamed(path, Json::array(), write);
        return;
    }
    s.writing = true;
    try {
        storage::save_data_streamed(path, Json::array(), write, s.runner);
    } catch (...) {
        s.writing = false;
        throw;
    }
    s.writing = false;
    if (std::exchange(s.reset_pending, false))
        forget(s);
}

// A change asked for while a write runs (from the window's timers, which go
// on meanwhile) would change the texts being written: it is refused.
void refuse_while_writing(const State& s) {
    if (s.writing)
        throw StorageError(QStringLiteral("Идёт сохранение реестра, повторите через секунду"));
}

const QHash<QString, int>& number_index(State& s) {
    if (s.index_stale) {
        s.by_number.clear();
        s.by_number.reserve(static_cast<qsizetype>(s.rows.size()));
        for (int i = static_cast<int>(s.rows.size()) - 1; i >= 0; --i) {
            const Row& r = s.rows[static_cast<size_t>(i)];
            if (r.listed && r.number_is_text)
                s.by_number.insert(r.cells[NUMBER_COLUMN], i);
        }
        s.index_stale = false;
    }
    return s.by_number;
}

// Reads the records and brings older ones up to date in memory.
void read_clients(State& s) {
    // The old copy goes first, so that two registers are never held at once.
    s.rows = std::vector<Row>();
    s.texts = std::vector<Text>();
    s.base = QByteArray();
    s.by_number.clear();
    s.index_stale = true;
    s.clients_stamp = stamp_of(s.clients_path);
    if (s.clients_stamp.exists)
        large_pages::prepare(static_cast<std::size_t>(s.clients_stamp.size));
    s.clients_racy = is_racy(s.clients_stamp);
    bool migrated = false;
    std::optional<Json> read =
        storage::load_data_taken(s.clients_path, Json::array(), [&](const QByteArray& bytes) {
            return take_file(s, bytes, migrated);
        });
    if (read)
        migrated = fill_from_values(s, std::move(*read), true);
    ++s.clients_reads;
    s.migration_pending = migrated;
}

// A listing writes back what migration changed. A write that fails keeps the
// migrated records in memory (the file stays as it was, and so does its
// stamp) and tells the user once.
void write_back_migration(State& s) {
    if (!s.migration_pending)
        return;
    store::current().write_back_migrated();
}

} // namespace

void write_back_migration_to_files() {
    State& s = state();
    if (!s.migration_pending)
        return;
    // Under the data folder's lock, on the records as they are now: another
    // program may have written them since they were read. A folder locked
    // elsewhere is not waited for (a listing never waits); the next listing
    // tries again.
    std::optional<data_lock::Hold> hold;
    try {
        hold.emplace(data_lock::Wait::none);
    } catch (const data_lock::FolderBusy&) {
        return;
    } catch (const StorageError&) {
        // No lock can be made here: the write below fails as well and says so.
    }
    refresh_from_files();
    if (!s.migration_pending)
        return;
    s.migration_pending = false;
    client_records::write_back_migrated([&s] { write_texts(s.clients_path, s.texts); });
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = false;
}

namespace {

// What this module writes it knows exactly, so its own stamps are trusted.
void write_clients(State& s) {
    write_texts(s.clients_path, s.texts);
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = false;
    s.migration_pending = false;
}

int position_of(State& s, const std::optional<QString>& number) {
    if (!number)
        return -1;
    const auto& index = number_index(s);
    const auto it = index.constFind(*number);
    return it == index.constEnd() ? -1 : it.value();
}

} // namespace

void refresh() {
    if (state().writing)
        return;
    store::current().refresh();
}

void set_write_runner(WriteRunner runner) {
    state().runner = std::move(runner);
}

bool writing() {
    return state().writing;
}

void refresh_from_files() {
    State& s = state();
    if (s.writing)
        return;
    const QString clients_path = storage::file_path(storage::CLIENTS_FILE);
    const QString cities_path = storage::file_path(storage::CITIES_FILE);
    const bool same_folder = s.loaded && s.clients_path == clients_path;
    const bool clients_current =
        same_folder && !s.clients_racy && stamp_of(clients_path) == s.clients_stamp;
    const bool cities_current =
        same_folder && !s.cities_racy && stamp_of(cities_path) == s.cities_stamp;
    if (clients_current && cities_current)
        return;

    s.loaded = false;
    ++s.generation;
    s.clients_path = clients_path;
    s.cities_path = cities_path;
    try {
        if (!cities_current) {
            s.cities_stamp = stamp_of(cities_path);
            s.cities_racy = is_racy(s.cities_stamp);
            s.cities = storage::load_data(cities_path, Json::object());
        }
        if (!clients_current)
            read_clients(s);
    } catch (...) {
        forget(s);
        throw;
    }
    if (clients_current)
        rename_branches(s);
    s.loaded = true;
}

void reset() {
    State& s = state();
    // The texts being written stay until the write is over.
    if (s.writing) {
        s.reset_pending = true;
        return;
    }
    forget(s);
}

int clients_reads() {
    return state().clients_reads;
}

quint64 generation() {
    return state().generation;
}

Json clients() {
    refresh();
    Json records = Json::array();
    for (const Text& text : state().texts)
        records.push_back(value_of(text));
    return records;
}

Json record(int position) {
    return value_of(state().texts.at(static_cast<size_t>(position)));
}

const Json& cities() {
    refresh();
    return state().cities;
}

const Row& row(int position) {
    return state().rows.at(static_cast<size_t>(position));
}

int size() {
    refresh();
    return static_cast<int>(state().rows.size());
}

Listing all() {
    refresh();
    write_back_migration(state());
    Listing listing;
    const auto& rows = state().rows;
    listing.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].listed)
            listing.push_back(static_cast<int>(i));
    return listing;
}

namespace {

// Whether `text`, lower-cased as QString::toLower does, contains `needle`
// (already lower-cased). Latin, Cyrillic and Georgian texts are lowered on
// the way, without making a lower-cased copy.
bool contains_lowered(const QString& text, const QString& needle) {
    constexpr qsizetype ROOM = 256;
    const qsizetype size = text.size();
    if (size <= ROOM) {
        char16_t lowered[ROOM];
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t lower = client_rows::lower_simple(chars[i]);
            if (lower == 0)
                break;
            lowered[i] = lower;
        }
        if (i == size)
            return QStringView(lowered, size).contains(needle);
    }
    return client_rows::search_lower(text).contains(needle);
}

// Whether a search matches a row's branch name. Rows share their branch's
// name text, so each name is lowered and compared once per search.
class BranchMatches {
public:
    explicit BranchMatches(const QString& needle) : needle(needle) {}
    bool operator()(const QString& name) {
        const auto found = known.constFind(name.constData());
        if (found != known.constEnd())
            return *found;
        const bool match = contains_lowered(name, needle);
        known.insert(name.constData(), match);
        return match;
    }

private:
    const QString& needle;
    QHash<const QChar*, bool> known;
};

bool matches(const Row& row, const QString& needle, BranchMatches& branch_matches) {
    return (row.name_is_text && contains_lowered(row.cells[NAME_COLUMN], needle)) ||
           (row.number_is_text && contains_lowered(row.cells[NUMBER_COLUMN], needle)) ||
           branch_matches(row.city_name);
}

} // namespace

Listing search_and_filter(const QString& query, const QString& city_code) {
    refresh();
    write_back_migration(state());
    const QString needle = client_rows::search_lower(query);
    BranchMatches branch_matches(needle);
    Listing listing;
    const auto& rows = state().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!r.listed)
            continue;
        if (!city_code.isEmpty() && r.city_code != city_code)
            continue;
        if (!needle.isEmpty() && !matches(r, needle, branch_matches))
            continue;
        listing.push_back(static_cast<int>(i));
    }
    return listing;
}

Listing sorted(SortKey key, SortOrder order) {
    Listing listing = all();
    sort_listing(listing, key, order);
    return listing;
}

namespace {

// A name orders without regard to letter case.
struct NameKey {
    QString text;
    bool operator<(const NameKey& other) const {
        return QString::compare(text, other.text, Qt::CaseInsensitive) < 0;
    }
    bool operator>(const NameKey& other) const { return other < *this; }
};

} // namespace

void sort_listing(Listing& listing, SortKey key, SortOrder order) {
    const auto& rows = state().rows;
    const bool descending = order == SortOrder::descending;
    // The values are gathered beside their positions first: sorting pairs
    // that lie together is several times quicker than reaching into the
    // rows at every comparison.
    const auto order_by = [&](auto value, bool reversed) {
        using Value = decltype(value(std::declval<const Row&>()));
        std::vector<std::pair<Value, int>> keyed;
        keyed.reserve(listing.size());
        for (const int position : listing)
            keyed.emplace_back(value(rows.at(static_cast<size_t>(position))), position);
        if (reversed)
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
        else
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            listing[i] = keyed[i].second;
    };
    switch (key) {
    case SortKey::number:
        order_by([](const Row& r) { return r.number_key; }, descending);
        break;
    case SortKey::date:
        order_by([](const Row& r) { return r.date_key; }, descending);
        break;
    case SortKey::name:
        order_by([](const Row& r) { return NameKey{r.cells[NAME_COLUMN]}; }, descending);
        break;
    case SortKey::amount:
        // The currency group ascends both ways; the amount turns within it.
        order_by(
            [descending](const Row& r) {
                return std::pair<int, double>(r.amount_rank,
                                              descending ? -r.amount_key : r.amount_key);
            },
            false);
        break;
    }
}

std::optional<int> find(const QString& number) {
    refresh();
    const int position = position_of(state(), number);
    return position < 0 ? std::nullopt : std::optional<int>(position);
}

bool number_taken(const QString& number, const std::optional<QString>& except) {
    if (except && *except == number)
        return false;
    return find(number).has_value();
}

QString next_contract_number(const QString& city_code, const std::vector<QString>& also_taken) {
    refresh();
    client_records::NextNumber next(city_code);
    for (const Row& r : state().rows)
        if (r.listed && r.number_is_text)
            next.see(json_text::to_std(r.cells[NUMBER_COLUMN]));
    for (const QString& number : also_taken)
        next.see(json_text::to_std(number));
    return next.next();
}

std::vector<std::string> codes_in_use() {
    refresh();
    std::vector<std::string> codes;
    for (const Row& r : state().rows) {
        if (!r.listed)
            continue;
        if (r.has_city_code)
            codes.push_back(json_text::to_std(r.city_code));
        const qsizetype slash = r.number_is_text ? r.cells[NUMBER_COLUMN].indexOf(u'/') : -1;
        if (slash >= 0)
            codes.push_back(json_text::to_std(r.cells[NUMBER_COLUMN].left(slash)));
    }
    return codes;
}

bool branch_code_in_use(const QString& code) {
    refresh();
    const QString prefix = code + QLatin1Char('/');
    for (const Row& r : state().rows)
        if (r.listed && (r.city_code == code || r.cells[NUMBER_COLUMN].startsWith(prefix)))
            return true;
    return false;
}

Json enriched(int position) {
    refresh();
    const State& s = state();
    Json copy = value_of(s.texts.at(static_cast<size_t>(position)));
    if (!copy.is_object())
        return copy;
    const Row& r = s.rows.at(static_cast<size_t>(position));
    // A code that is no text counts as none.
    const auto code = copy.find("city_code");
    copy["city_code"] = code != copy.end() && code->is_string() ? *code : Json();
    copy["city_name"] = json_text::to_std(r.city_name);
    return copy;
}

namespace {

// Puts a record in the copy (replacing the first one numbered `replacing`,
// or appending) and has `persist` store the copy; a failed `persist` puts
// the copy back as it was.
int put_client(State& s, const Json& record, const std::optional<QString>& replacing,
               const std::function<void()>& persist) {
    const int position = position_of(s, replacing);
    Text text = text_of(record);
    if (position >= 0) {
        const auto at = static_cast<size_t>(position);
        Text previous = std::exchange(s.texts[at], std::move(text));
        try {
            persist();
        } catch (...) {
            s.texts[at] = std::move(previous);
            throw;
        }
        s.rows[at] = make_row(record, s.cities);
        // The index stays right when the number stayed (the usual edit).
        const Row& now = s.rows[at];
        if (!(now.number_is_text && now.cells[NUMBER_COLUMN] == *replacing))
            s.index_stale = true;
        ++s.generation;
        return position;
    }
    s.texts.push_back(std::move(text));
    try {
        persist();
    } catch (...) {
        s.texts.pop_back();
        throw;
    }
    s.rows.push_back(make_row(record, s.cities));
    const int appended = static_cast<int>(s.rows.size()) - 1;
    // An appended number joins the index unless an earlier record holds it
    // (the index names each number's first record).
    const Row& now = s.rows.back();
    if (!s.index_stale && now.number_is_text) {
        if (!s.by_number.contains(now.cells[NUMBER_COLUMN]))
            s.by_number.insert(now.cells[NUMBER_COLUMN], appended);
    } else if (record.is_object() && record.contains("number")) {
        s.index_stale = true;
    }
    ++s.generation;
    return appended;
}

// Removes every record numbered `number` from the copy and has `persist`
// store the copy; a failed `persist` puts the records back.
void drop_clients(State& s, const QString& number, const std::function<void()>& persist) {
    std::vector<size_t> doomed;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const Row& r = s.rows[i];
        if (r.listed && r.number_is_text && r.cells[NUMBER_COLUMN] == number)
            doomed.push_back(i);
    }
    // The texts are moved, not copied; a failed write puts them back.
    std::vector<Text> all = std::move(s.texts);
    s.texts = std::vector<Text>();
    s.texts.reserve(all.size() - doomed.size());
    std::vector<Text> removed;
    for (size_t i = 0, next = 0; i < all.size(); ++i) {
        if (next < doomed.size() && doomed[next] == i) {
            removed.push_back(std::move(all[i]));
            ++next;
        } else {
            s.texts.push_back(std::move(all[i]));
        }
    }
    try {
        persist();
    } catch (...) {
        for (size_t i = 0, kept = 0, next = 0; i < all.size(); ++i) {
            if (next < doomed.size() && doomed[next] == i)
                all[i] = std::move(removed[next++]);
            else
                all[i] = std::move(s.texts[kept++]);
        }
        s.texts = std::move(all);
        throw;
    }
    if (doomed.empty())
        return;
    std::vector<Row> rows;
    rows.reserve(s.rows.size() - doomed.size());
    for (size_t i = 0, next = 0; i < s.rows.size(); ++i) {
        if (next < doomed.size() && doomed[next] == i) {
            ++next;
            continue;
        }
        rows.push_back(std::move(s.rows[i]));
    }
    s.rows = std::move(rows);
    s.index_stale = true;
    ++s.generation;
}

} // namespace

int save_client(const Json& record, const std::optional<QString>& replacing) {
    refuse_while_writing(state());
    const data_lock::Hold hold;
    refresh_from_files();
    State& s = state();
    return put_client(s, record, replacing, [&s] { write_clients(s); });
}

void delete_clients(const QString& number) {
    refuse_while_writing(state());
    const data_lock::Hold hold;
    refresh_from_files();
    State& s = state();
    drop_clients(s, number, [&s] { write_clients(s); });
}

void save_all_clients(Json records) {
    refuse_while_writing(state());
    const data_lock::Hold hold;
    refresh_from_files();
    State& s = state();
    // The new copy is made beside the old one, which stays if the write fails.
    State made;
    made.cities = s.cities;
    fill_from_values(made, std::move(records), false);
    write_texts(s.clients_path, made.texts);
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = false;
    s.migration_pending = false;
    s.texts = std::move(made.texts);
    s.rows = std::move(made.rows);
    s.base = QByteArray();
    s.index_stale = true;
    ++s.generation;
}

void save_changes(const Json& updates, const Json& additions) {
    refuse_while_writing(state());
    const data_lock::Hold hold;
    refresh_from_files();
    State& s = state();
    std::vector<std::pair<size_t, Text>> replaced;
    std::vector<std::pair<size_t, const Json*>> updated;
    for (const Json& record : updates) {
        const int position =
            position_of(s, json_text::from_std(record.value("number", std::string())));
        if (position < 0)
            continue;
        const auto at = static_cast<size_t>(position);
        replaced.emplace_back(at, std::exchange(s.texts[at], text_of(record)));
        updated.emplace_back(at, &record);
    }
    const size_t kept = s.texts.size();
    for (const Json& record : additions)
        s.texts.push_back(text_of(record));
    try {
        write_clients(s);
    } catch (...) {
        s.texts.erase(s.texts.begin() + static_cast<std::ptrdiff_t>(kept), s.texts.end());
        // Latest first, so a position replaced twice gets its first text back.
        for (size_t i = replaced.size(); i-- > 0;)
            s.texts[replaced[i].first] = std::move(replaced[i].second);
        throw;
    }
    RowMaker maker(s.cities);
    for (const auto& [at, record] : updated)
        s.rows[at] = maker.make(*record);
    for (const Json& record : additions)
        s.rows.push_back(maker.make(record));
    s.index_stale = true;
    ++s.generation;
}

void save_cities(Json branches) {
    refuse_while_writing(state());
    const data_lock::Hold hold;
    refresh_from_files();
    State& s = state();
    storage::save_data(s.cities_path, branches);
    s.cities_stamp = stamp_of(s.cities_path);
    s.cities_racy = false;
    s.cities = std::move(branches);
    rename_branches(s);
    ++s.generation;
}

void adopt(Json clients, Json branches) {
    refuse_while_writing(state());
    State& s = state();
    forget(s);
    // Not the data folder's files: a later use on the folder reads them.
    s.clients_path.clear();
    s.cities_path.clear();
    s.cities = std::move(branches);
    ++s.clients_reads;
    s.migration_pending = fill_from_values(s, std::move(clients), true);
    s.loaded = true;
}

void adopt_client(const Json& record, const std::optional<QString>& replacing) {
    refuse_while_writing(state());
    put_client(state(), record, replacing, [] {});
}

void adopt_deleted(const QString& number) {
    refuse_while_writing(state());
    drop_clients(state(), number, [] {});
}

void adopt_appended(const Json& records) {
    refuse_while_writing(state());
    State& s = state();
    RowMaker maker(s.cities);
    for (const Json& record : records) {
        s.rows.push_back(maker.make(record));
        s.texts.push_back(text_of(record));
    }
    s.index_stale = true;
    ++s.generation;
}

void adopt_cities(Json branches) {
    refuse_while_writing(state());
    State& s = state();
    s.cities = std::move(branches);
    rename_branches(s);
    ++s.generation;
}

bool loaded() {
    return state().loaded;
}

} // namespace register_cache
