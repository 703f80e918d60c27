#pragma once
// What the store makes of a data file's bytes, and the copies it keeps of a
// damaged one. Internal to the store.

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <ostream>

namespace storage::file_check {

enum class Problem {
    none,
    empty,      // no bytes at all
    not_utf8,   // bytes that are no UTF-8 text
    not_json,   // text that is no JSON
    too_deep,   // nesting beyond MAX_NESTING
    wrong_kind, // JSON of another top-level kind than expected
};

struct Checked {
    Json value;
    Problem problem = Problem::none;
};

// Parses `bytes` (a leading byte-order mark is allowed) as a value of the
// same top-level kind as `expected` (an array or an object).
Checked parse_content(const QByteArray& bytes, const Json& expected);

// True when brackets outside strings nest deeper than `limit` (a cheap scan
// made before parsing, so a hostile file is never built as a value).
bool nesting_exceeds(const QByteArray& bytes, int limit);

// The reason shown to the user, e.g. "это не JSON".
QString describe(Problem problem, const Json& expected);

// Replaces the file at `path` with `bytes` as one step: the bytes go to a
// temporary file beside it, which takes the file's place only once all of
// them are written and on disk. Raises StorageError with a message for the
// user on failure; the old file then stays as it was.
void write_atomically(const QString& path, const QByteArray& bytes);
// The same for what `produce` writes into the stream it is given: it goes
// to the temporary file in large pieces as it is made, so a large register
// is never held twice in memory. An exception from `produce` leaves the old
// file as it was and is passed on.
void write_atomically(const QString& path, const std::function<void(std::ostream&)>& produce);

// A free name beside `path` for keeping something aside:
// "<path>.corrupt-<yyyyMMdd-HHmmss>", with "-2", "-3"... when taken.
QString aside_name(const QString& path);

// Keeps `bytes` (the content of `path`) in a copy beside it and returns the
// copy's path; an identical copy kept earlier is reused. Raises StorageError
// when no copy can be written.
QString keep_copy(const QString& path, const QByteArray& bytes);

} // namespace storage::file_check
