#include "core/storage/register_cache.h"

#include "core/errors.h"
#include "core/services/client_rows.h"
#include "core/services/client_service.h"
#include "core/storage/storage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace register_cache {

namespace {

// What identifies one state of a file without reading it.
struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modified_ns = -1;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born_ms = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const QString& path) {
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modified_ns = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL +
                        static_cast<qint64>(info.st_mtim.tv_nsec);
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000LL;
    stamp.born_ms = info.birthTime().toMSecsSinceEpoch();
#endif
    return stamp;
}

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

struct State {
    bool loaded = false;
    QString clients_path;
    QString cities_path;
    FileStamp clients_stamp;
    FileStamp cities_stamp;
    bool clients_racy = false; // read too soon after a change to trust the stamp
    bool cities_racy = false;
    Json clients = Json::array();
    Json cities = Json::object();
    std::vector<Row> rows;
    QHash<QString, int> by_number; // first position of each contract number
    bool index_stale = true;
    // Records were brought up to date in memory and not yet written back;
    // the first listing writes them.
    bool migration_pending = false;
    int clients_reads = 0;
};

State& state() {
    static State s;
    return s;
}

void forget(State& s) {
    s.loaded = false;
    s.clients = Json::array();
    s.cities = Json::object();
    s.rows.clear();
    s.by_number.clear();
    s.index_stale = true;
    s.migration_pending = false;
    s.clients_racy = false;
    s.cities_racy = false;
}

void rebuild_rows(State& s) {
    s.rows.clear();
    s.rows.reserve(s.clients.size());
    for (const Json& record : s.clients)
        s.rows.push_back(make_row(record, s.cities));
    s.index_stale = true;
}

const QHash<QString, int>& number_index(State& s) {
    if (s.index_stale) {
        s.by_number.clear();
        s.by_number.reserve(static_cast<qsizetype>(s.clients.size()));
        for (int i = static_cast<int>(s.clients.size()) - 1; i >= 0; --i) {
            const Json& record = s.clients[static_cast<size_t>(i)];
            if (!record.is_object())
                continue;
            const auto number = record.find("number");
            if (number != record.end() && number->is_string())
                s.by_number.insert(json_text::to_qstring(*number), i);
        }
        s.index_stale = false;
    }
    return s.by_number;
}

// Reads the records and brings older ones up to date in memory.
void read_clients(State& s) {
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = is_racy(s.clients_stamp);
    s.clients = storage::load_data(s.clients_path, Json::array());
    ++s.clients_reads;
    s.migration_pending = client_service::migrate_clients(s.clients);
}

// A listing writes back what migration changed. A write that fails keeps the
// migrated records in memory (the file stays as it was, and so does its
// stamp) and tells the user once.
void write_back_migration(State& s) {
    if (!s.migration_pending)
        return;
    s.migration_pending = false;
    client_service::write_back_migrated(s.clients);
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = false;
}

// What this module writes it knows exactly, so its own stamps are trusted.
void write_clients(State& s) {
    storage::save_data(s.clients_path, s.clients);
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

// The current name of the record's branch, "Unknown" when there is none.
QString branch_name(const Json& cities, const Row& row) {
    if (!row.has_city_code || !cities.is_object())
        return QStringLiteral("Unknown");
    const auto branch = cities.find(json_text::to_std(row.city_code));
    if (branch == cities.end() || !branch->is_object())
        return QStringLiteral("Unknown");
    const auto name = branch->find("name");
    if (name == branch->end() || !name->is_string())
        return QStringLiteral("Unknown");
    return json_text::to_qstring(*name);
}

// After the branches changed: the parts of each row that show a branch name.
void rename_branches(State& s) {
    for (Row& r : s.rows) {
        if (!r.listed)
            continue;
        r.cells[BRANCH_COLUMN] = client_rows::branch_cell(s.cities, r.cells[NUMBER_COLUMN]);
        r.city_name = branch_name(s.cities, r);
        r.search.truncate(r.search_breaks[1]);
        r.search += r.city_name.toLower();
    }
}

} // namespace

Row make_row(const Json& record, const Json& cities) {
    Row row;
    if (!record.is_object())
        return row;
    row.listed = true;
    const QString number = client_rows::member_display(record, "number");
    const QString date = client_rows::member_display(record, "date");
    row.cells[NUMBER_COLUMN] = number;
    row.cells[DATE_COLUMN] = date;
    row.cells[NAME_COLUMN] = client_rows::member_display(record, "name");
    row.cells[ADDRESS_COLUMN] = client_rows::member_display(record, "address");
    row.cells[PHONE_COLUMN] = client_rows::phone_cell(record);
    client_rows::AmountCell amount = client_rows::amount_cell(record);
    row.cells[AMOUNT_COLUMN] = std::move(amount.text);
    row.amount_value = amount.value;
    row.cells[BRANCH_COLUMN] = client_rows::branch_cell(cities, number);
    row.date_value = client_rows::date_sort_value(date);

    const auto code = record.find("city_code");
    row.has_city_code = code != record.end() && code->is_string();
    row.city_code = row.has_city_code ? json_text::to_qstring(*code) : QString();
    row.city_name = branch_name(cities, row);

    const QString name = json_text::member_text(record, "name").toLower();
    const QString number_text = json_text::member_text(record, "number").toLower();
    row.search = name + number_text + row.city_name.toLower();
    row.search_breaks = {name.size(), name.size() + number_text.size()};

    row.number_key = client_rows::number_sort_value(json_text::member_text(record, "number"));
    row.date_key = client_rows::date_julian_value(json_text::member_text(record, "date"));
    row.amount_key = client_rows::amount_sort_value(record);
    return row;
}

void refresh() {
    State& s = state();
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
    if (!clients_current)
        rebuild_rows(s);
    else
        rename_branches(s);
    s.loaded = true;
}

void reset() {
    forget(state());
}

int clients_reads() {
    return state().clients_reads;
}

const Json& clients() {
    refresh();
    return state().clients;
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

// Whether `needle` occurs inside one of the three parts of the search text
// (never across the place where two parts meet).
bool matches(const Row& row, const QString& needle) {
    qsizetype from = 0;
    while ((from = row.search.indexOf(needle, from)) >= 0) {
        const qsizetype end = from + needle.size();
        const bool crosses = (from < row.search_breaks[0] && end > row.search_breaks[0]) ||
                             (from < row.search_breaks[1] && end > row.search_breaks[1]);
        if (!crosses)
            return true;
        ++from;
    }
    return false;
}

} // namespace

Listing search_and_filter(const QString& query, const QString& city_code) {
    refresh();
    write_back_migration(state());
    const QString needle = query.toLower();
    Listing listing;
    const auto& rows = state().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!r.listed)
            continue;
        if (!city_code.isEmpty() && r.city_code != city_code)
            continue;
        if (!needle.isEmpty() && !matches(r, needle))
            continue;
        listing.push_back(static_cast<int>(i));
    }
    return listing;
}

Listing sorted(const QString& key, const QString& direction) {
    Listing listing = all();
    const auto& rows = state().rows;
    const bool descending = direction == QLatin1String("desc");
    const auto order_by = [&](auto value) {
        if (descending)
            std::stable_sort(listing.begin(), listing.end(),
                             [&](int a, int b) { return value(rows[a]) > value(rows[b]); });
        else
            std::stable_sort(listing.begin(), listing.end(),
                             [&](int a, int b) { return value(rows[a]) < value(rows[b]); });
    };
    if (key == QLatin1String("number"))
        order_by([](const Row& r) { return r.number_key; });
    else if (key == QLatin1String("date"))
        order_by([](const Row& r) { return r.date_key; });
    else if (key == QLatin1String("amount"))
        order_by([](const Row& r) { return r.amount_key; });
    return listing;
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

QString next_contract_number(const QString& city_code) {
    return client_service::generate_contract_number_from(clients(), city_code);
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
    Json copy = s.clients.at(static_cast<size_t>(position));
    if (!copy.is_object())
        return copy;
    const Row& r = s.rows.at(static_cast<size_t>(position));
    // A code that is no text counts as none.
    const auto code = copy.find("city_code");
    copy["city_code"] = code != copy.end() && code->is_string() ? *code : Json();
    copy["city_name"] = json_text::to_std(r.city_name);
    return copy;
}

int save_client(Json record, const std::optional<QString>& replacing) {
    refresh();
    State& s = state();
    const int position = position_of(s, replacing);
    if (position >= 0) {
        Json previous = std::exchange(s.clients[static_cast<size_t>(position)], std::move(record));
        try {
            write_clients(s);
        } catch (...) {
            s.clients[static_cast<size_t>(position)] = std::move(previous);
            throw;
        }
        s.rows[static_cast<size_t>(position)] =
            make_row(s.clients[static_cast<size_t>(position)], s.cities);
        s.index_stale = true;
        return position;
    }
    s.clients.push_back(std::move(record));
    try {
        write_clients(s);
    } catch (...) {
        s.clients.erase(s.clients.end() - 1);
        throw;
    }
    s.rows.push_back(make_row(s.clients.back(), s.cities));
    s.index_stale = true;
    return static_cast<int>(s.clients.size()) - 1;
}

void delete_clients(const QString& number) {
    refresh();
    State& s = state();
    const Json wanted = json_text::from_qstring(number);
    const auto doomed = [&](const Json& record) {
        if (!record.is_object())
            return false;
        const auto found = record.find("number");
        return found != record.end() && *found == wanted;
    };
    // The records are moved, not copied; a failed write puts them back.
    Json::array_t& records = s.clients.get_ref<Json::array_t&>();
    Json::array_t kept;
    kept.reserve(records.size());
    std::vector<std::pair<size_t, Json>> removed;
    for (size_t i = 0; i < records.size(); ++i) {
        if (doomed(records[i]))
            removed.emplace_back(i, std::move(records[i]));
        else
            kept.push_back(std::move(records[i]));
    }
    records.swap(kept); // `kept` now holds the moved-from shells
    try {
        write_clients(s);
    } catch (...) {
        Json::array_t restored;
        restored.reserve(kept.size());
        size_t next_kept = 0;
        size_t next_removed = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (next_removed < removed.size() && removed[next_removed].first == i)
                restored.push_back(std::move(removed[next_removed++].second));
            else
                restored.push_back(std::move(records[next_kept++]));
        }
        records.swap(restored);
        throw;
    }
    if (removed.empty())
        return;
    std::vector<Row> rows;
    rows.reserve(s.rows.size() - removed.size());
    size_t next_removed = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        if (next_removed < removed.size() && removed[next_removed].first == i) {
            ++next_removed;
            continue;
        }
        rows.push_back(std::move(s.rows[i]));
    }
    s.rows = std::move(rows);
    s.index_stale = true;
}

void save_all_clients(Json records) {
    refresh();
    State& s = state();
    storage::save_data(s.clients_path, records);
    s.clients_stamp = stamp_of(s.clients_path);
    s.clients_racy = false;
    s.migration_pending = false;
    s.clients = std::move(records);
    rebuild_rows(s);
}

void save_cities(Json branches) {
    refresh();
    State& s = state();
    storage::save_data(s.cities_path, branches);
    s.cities_stamp = stamp_of(s.cities_path);
    s.cities_racy = false;
    s.cities = std::move(branches);
    rename_branches(s);
}

} // namespace register_cache
