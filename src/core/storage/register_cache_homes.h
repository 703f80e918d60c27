#pragma once
// The register cache as the stores fill it (see store.h): the data folder's
// store reads its files into it; a store that keeps the register elsewhere
// (the server) hands it the records it read, or changes it in place after it
// stored a change. Nothing is written from here. Only the stores use these.

#include "core/json.h"

#include <QString>

#include <optional>

namespace register_cache {

// The data folder's part of refresh(): brings the copy up to date with the
// files, reading only what changed. A file the store cannot use counts as
// empty (the store keeps it aside).
void refresh_from_files();
// Writes back to clients.json what migration changed in the copy (the data
// folder's part of the first listing after an upgrade).
void write_back_migration_to_files();

// The whole register as read (migrated on the way).
void adopt(Json clients, Json branches);
// A record stored in place of the first one numbered `replacing`, or appended.
void adopt_client(const Json& record, const std::optional<QString>& replacing);
// Every record with this number removed.
void adopt_deleted(const QString& number);
// Records appended (an import).
void adopt_appended(const Json& records);
// The branches as they are now.
void adopt_cities(Json branches);
// Whether the copy holds a register (false after reset()).
bool loaded();

} // namespace register_cache
