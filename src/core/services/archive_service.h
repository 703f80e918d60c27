#pragma once
// The archive: clients taken out of work ("В архив") and clients deleted
// lately, each kept whole with the time it went there, and able to come
// back into the register. An archived client's contract number stays taken
// while it is archived; a deleted client's number is free again, and a
// deleted client is kept KEEP_DELETED_DAYS days.
//
// An entry is stored as {"id", "state": "archived" | "deleted", "at" (UTC,
// ISO 8601), "record"}; entries that do not read so are listed nowhere and
// kept as they are.

#include "core/errors.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace archive_service {

inline constexpr int KEEP_DELETED_DAYS = 30;

enum class State { archived, deleted };

struct Entry {
    QString id;
    State state = State::archived;
    QDateTime at;
    Json record;
};

// The readable entries of `state`, the latest first.
std::vector<Entry> entries(State state);
// The contract numbers of the archived clients.
std::vector<QString> archived_numbers();

// Takes the client numbered `number` out of the register into the archive.
// Raises UserError when no client has that number any more.
void archive_client(const QString& number);
// Deletes every client numbered `number`, keeping each among the deleted;
// returns the id of the first entry made (empty when there was none).
QString delete_client(const QString& number);

// Raised by restore() when the entry's contract number is held by another
// client (or another archived one): the user picks another.
class NumberTaken : public UserError {
public:
    explicit NumberTaken(QString number);
    const QString& number() const { return number_; }

private:
    QString number_;
};

// Puts the entry's client back into the register, under `number` when given
// (the entry's own number otherwise), and takes the entry out of the
// archive. Returns the number it was stored under. Raises NumberTaken, and
// UserError when the entry is gone or its branch no longer exists.
QString restore(const QString& id, const std::optional<QString>& number = std::nullopt);
// Removes the entry for good.
void drop(const QString& id);
// Removes the deleted clients kept longer than KEEP_DELETED_DAYS before
// `now`; returns how many. Nothing is written when none is due.
int drop_expired(const QDateTime& now);

} // namespace archive_service
