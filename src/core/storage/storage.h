#pragma once
// The JSON store: three files in one per-user data folder. Every load reads the
// whole file; every save replaces the whole file atomically.

#include "core/json.h"

#include <QString>
#include <QStringList>

namespace storage {

inline constexpr char CLIENTS_FILE[] = "clients.json";
inline constexpr char CITIES_FILE[] = "cities.json";
inline constexpr char SETTINGS_FILE[] = "settings.json";

// The data folder. Fixed by the first call of init_data_dir() (or data_dir()):
// the environment variable KESTRO_DATA_DIR when set (a developer's and the
// tests' override), otherwise "data" at the top of the source tree in a
// development run, otherwise "Kestro" in LOCALAPPDATA, or in the platform's
// per-user application-data folder when LOCALAPPDATA is unset.
QString DATA_DIR();
// Fixes the data folder and creates it with any missing parents.
void init_data_dir();
// Points the store at another folder (tests). Creates it.
void set_data_dir(const QString& folder);
// Full path of one of the three files.
QString file_path(const char* file_name);

// The parsed value, or `fallback` when the file is missing, malformed or of
// another top-level kind than `fallback`. Raises StorageError when the file
// cannot be opened or is not valid UTF-8. Never changes the file.
Json load_data(const QString& file_path, const Json& fallback);
// Writes `data` as the whole file, in the store's layout. A previous content
// that was malformed or of another top-level kind is first kept beside the
// file as "<name>.corrupt-<yyyyMMdd-HHmmss>". Raises StorageError on failure;
// the old file then stays as it was.
void save_data(const QString& file_path, const Json& data);

// The exact bytes save_data writes for `data`.
QByteArray serialize(const Json& data);

// Messages for the user about the data files (a damaged file kept aside, a
// write-back that failed), kept until the window takes them to show them.
void add_notice(const QString& text);
QStringList take_notices();

Json load_clients();
void save_clients(const Json& clients);
Json load_cities();
void save_cities(const Json& cities);
Json load_settings();
void save_settings(const Json& settings);

} // namespace storage
