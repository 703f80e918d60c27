#pragma once
// The JSON store: three files in one per-user data folder. Every load reads the
// whole file; every save replaces the whole file atomically.

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

namespace storage {

inline constexpr char CLIENTS_FILE[] = "clients.json";
inline constexpr char CITIES_FILE[] = "cities.json";
inline constexpr char SETTINGS_FILE[] = "settings.json";
// The clients taken out of work and those deleted lately (a file of its own
// beside the three).
inline constexpr char ARCHIVE_FILE[] = "archive.json";

// Nesting deeper than this is refused as damaged: the records use four
// levels, and a value nested without bound would exhaust the stack when it
// is written back.
inline constexpr int MAX_NESTING = 64;

// The data folder. Fixed by the first call of init_data_dir() (or data_dir()):
// the environment variable KESTRO_DATA_DIR when set (a developer's and the
// tests' override), otherwise "data" at the top of the source tree in a
// development run, otherwise "Kestro" in LOCALAPPDATA, or in the platform's
// per-user application-data folder when LOCALAPPDATA is unset.
QString DATA_DIR();
// The data folder inside the per-user application-data folder `local`, given
// as the system gives it (LOCALAPPDATA: on Windows a drive letter and
// backslashes are fine).
QString data_dir_under(const QString& local);
// Fixes the data folder and creates it with any missing parents.
void init_data_dir();
// Points the store at another folder (tests): creates it and forgets what
// the store knew about the old one, notices included.
void set_data_dir(const QString& folder);
// Full path of one of the three files.
QString file_path(const char* file_name);

// The parsed value, or `fallback` when the file is missing or unusable. Never
// raises and never changes the file. An unusable file is one that is not
// valid UTF-8, not JSON, nested deeper than MAX_NESTING, of another top-level
// kind than `fallback`, empty, a folder or otherwise no regular file, or that
// cannot be read. For one with content a copy is kept beside it as
// "<name>.corrupt-<yyyyMMdd-HHmmss>" (an identical earlier copy is reused),
// and a notice tells the user which file it was and where the copy is.
Json load_data(const QString& file_path, const Json& fallback);
// Reads a data file for a reader that keeps its bytes rather than a value
// (the register cache). `take` is handed the whole file, as read, when it has
// content, and answers whether it took it; the file then counts as read and
// good, and nothing is returned. A file `take` does not take is read as
// load_data reads it, and that value is returned.
std::optional<Json> load_data_taken(const QString& file_path, const Json& fallback,
                                    const std::function<bool(const QByteArray&)>& take);
// Writes `data` as the whole file, in the store's layout, under the data
// folder's lock when the file is one of the data folder's (see data_lock; may
// raise its FolderBusy). Whatever would be lost is kept first: a content that
// is unusable (see load_data) is copied beside the file, a folder in the
// file's place is renamed aside. A file that exists but cannot be read is not
// replaced. Raises StorageError with a message for the user on failure; the
// old file then stays as it was.
void save_data(const QString& file_path, const Json& data);
// The same, for a file whose text `write` streams (a value of `kind`'s
// top-level kind, in the store's layout). `run`, when given, is handed the
// writing of the bytes alone (to run it elsewhere and wait for it): the lock,
// the checks and the bookkeeping stay on the calling thread.
void save_data_streamed(const QString& file_path, const Json& kind,
                        const std::function<void(std::ostream&)>& write,
                        const std::function<void(const std::function<void()>&)>& run = {});

// The exact bytes save_data writes for `data`.
QByteArray serialize(const Json& data);
// The same bytes, streamed into `out` as they are made.
void serialize_into(std::ostream& out, const Json& data);

// Messages for the user about the data files (a damaged file kept aside, a
// write-back that failed), kept until the window takes them to show them.
// A text is given once per run: adding it again later is ignored.
void add_notice(const QString& text);
QStringList take_notices();
// Called (on the adding thread) whenever a new notice waits to be taken; an
// empty function removes the listener.
void set_notice_listener(std::function<void()> listener);

// Removes the temporary files that interrupted saves left in the data folder
// (an atomic save writes "<name>.XXXXXX" beside the file and renames it over
// the file at the end). Only while this program holds the data folder's lock
// (taken without waiting), so never a file that another program sharing the
// folder is writing now; the lock file itself is never touched. Returns how
// many were removed (0 while the folder is locked elsewhere).
int remove_stale_temp_files();

Json load_clients();
void save_clients(const Json& clients);
Json load_cities();
void save_cities(const Json& cities);
Json load_settings();
void save_settings(const Json& settings);

} // namespace storage
