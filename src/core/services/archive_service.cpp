/*
 * Moves clients between the register and an archive, where each record is wrapped with its own id,
 * a state and a time. Archiving and deleting copy every register record found under a number into
 * new entries and then remove that number from the register; restoring goes the other way once the
 * branch and the number have been checked. These three do their reading and changing inside one
 * store::Session and commit last, so an exception on the way leaves before the commit. Archive
 * reads pass through read_entry, which skips malformed entries.
 */
#include "core/services/archive_service.h"

#include "core/storage/register_cache.h"
#include "core/storage/store.h"

#include <QUuid>

#include <algorithm>

namespace archive_service {

namespace {

constexpr char ARCHIVED[] = "archived";
constexpr char DELETED[] = "deleted";

std::optional<Entry> read_entry(const Json& stored) {
    if (!stored.is_object())
        return std::nullopt;
    const auto id = stored.find("id");
    const auto state = stored.find("state");
    const auto record = stored.find("record");
    if (id == stored.end() || !id->is_string() || state == stored.end() || record == stored.end() ||
        !record->is_object())
        return std::nullopt;
    Entry entry;
    entry.id = json_text::to_qstring(*id);
    // A state that is not text equals neither name, so it ends in the last branch and the entry is
    // skipped.
    if (*state == ARCHIVED)
        entry.state = State::archived;
    else if (*state == DELETED)
        entry.state = State::deleted;
    else
        return std::nullopt;
    // A missing or unreadable time leaves `at` invalid but keeps the entry; drop_expired then
    // never counts it as due.
    entry.at = QDateTime::fromString(json_text::member_text(stored, "at"), Qt::ISODate);
    entry.record = *record;
    return entry;
}

std::vector<Entry> read_all() {
    std::vector<Entry> all;
    for (const Json& stored : store::current().archive())
        if (std::optional<Entry> entry = read_entry(stored))
            all.push_back(std::move(*entry));
    return all;
}

// The id is new for each entry because a number can occur on several records, so restore and drop
// need something else to tell them apart. The time is written in UTC, which makes it independent
// of the computer's time zone.
Json stored_entry(const Json& record, State state) {
    Json entry = Json::object();
    entry["id"] = json_text::to_std(QUuid::createUuid().toString(QUuid::WithoutBraces));
    entry["state"] = state == State::archived ? ARCHIVED : DELETED;
    entry["at"] = json_text::to_std(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    entry["record"] = record;
    return entry;
}

// The register's records numbered `number`, in file order.
std::vector<Json> records_numbered(const QString& number) {
    std::vector<Json> found;
    for (int position = 0; position < register_cache::size(); ++position) {
        const register_cache::Row& row = register_cache::row(position);
        if (row.listed && row.number_is_text && row.cells[register_cache::NUMBER_COLUMN] == number)
            found.push_back(register_cache::record(position));
    }
    return found;
}

} // namespace

NumberTaken::NumberTaken(QString number)
    : UserError(QStringLiteral("Номер договора %1 уже занят другим объектом").arg(number)),
      number_(std::move(number)) {}

std::vector<Entry> entries(State state) {
    std::vector<Entry> chosen;
    for (Entry& entry : read_all())
        if (entry.state == state)
            chosen.push_back(std::move(entry));
    // Turns the stored order round, so the entry stored last comes first.
    std::reverse(chosen.begin(), chosen.end());
    return chosen;
}

std::vector<QString> archived_numbers() {
    std::vector<QString> numbers;
    for (const Entry& entry : read_all())
        if (entry.state == State::archived)
            numbers.push_back(json_text::member_text(entry.record, "number"));
    return numbers;
}

void archive_client(const QString& number) {
    store::Session session;
    const std::vector<Json> records = records_numbered(number);
    if (records.empty())
        throw UserError(QStringLiteral("Объект %1 уже удалён другим пользователем").arg(number));
    // The entries first: should the register's write fail, the client is in
    // both places rather than in neither.
    for (const Json& record : records)
        session.change().add_to_archive(stored_entry(record, State::archived));
    session.change().delete_client(number);
    session.commit();
}

// Returns the id of the first entry made, which restore accepts to bring that record back. Unlike
// archive_client, an unknown number is no error here: nothing is archived and the returned id is
// empty.
QString delete_client(const QString& number) {
    store::Session session;
    QString first;
    for (const Json& record : records_numbered(number)) {
        const Json entry = stored_entry(record, State::deleted);
        if (first.isEmpty())
            first = json_text::member_text(entry, "id");
        session.change().add_to_archive(entry);
    }
    session.change().delete_client(number);
    session.commit();
    return first;
}

QString restore(const QString& id, const std::optional<QString>& number) {
    store::Session session;
    const std::vector<Entry> all = read_all();
    const auto found =
        std::find_if(all.begin(), all.end(), [&id](const Entry& entry) { return entry.id == id; });
    if (found == all.end())
        throw UserError(QStringLiteral("Запись уже убрана из архива другим пользователем"));
    Json record = found->record;
    const QString code = json_text::member_text(record, "city_code");
    if (!register_cache::cities().contains(json_text::to_std(code)))
        throw UserError(QStringLiteral("Филиала с кодом %1 больше нет: создайте его снова, затем "
                                       "верните объект")
                            .arg(code));
    // A number given by the caller replaces the recorded one, even when it is blank, and a blank
    // one is refused below. Spaces around it are dropped: " 01/000002 " becomes "01/000002".
    QString wanted = number.value_or(json_text::member_text(record, "number")).trimmed();
    if (wanted.isEmpty())
        throw NumberTaken(wanted);
    // Archived clients keep their numbers reserved, deleted ones do not. The entry being restored
    // is left out, or an archived client could not return under its own number.
    const bool archived_elsewhere = std::any_of(all.begin(), all.end(), [&](const Entry& entry) {
        return entry.id != id && entry.state == State::archived &&
               json_text::member_text(entry.record, "number") == wanted;
    });
    if (register_cache::number_taken(wanted) || archived_elsewhere)
        throw NumberTaken(wanted);
    record["number"] = json_text::to_std(wanted);
    session.change().add_client(record);
    session.change().remove_from_archive(id);
    session.commit();
    return wanted;
}

void drop(const QString& id) {
    store::write([&id](store::Change& change) { change.remove_from_archive(id); });
}

// The comparison is strict: an entry exactly KEEP_DELETED_DAYS old stays until the next moment.
// Archived entries never expire. Returns how many ids were due, and writes nothing when there are
// none.
int drop_expired(const QDateTime& now) {
    std::vector<QString> due;
    for (const Entry& entry : read_all())
        if (entry.state == State::deleted && entry.at.isValid() &&
            entry.at.addDays(KEEP_DELETED_DAYS) < now)
            due.push_back(entry.id);
    if (due.empty())
        return 0;
    store::write([&due](store::Change& change) {
        for (const QString& id : due)
            change.remove_from_archive(id);
    });
    return static_cast<int>(due.size());
}

} // namespace archive_service
