#pragma once
// Reads the records the export writes straight from clients.json while the
// file is parsed, without building the whole register in memory. For a large
// register this is several times faster and smaller than loading it; the
// export falls back to loading the register whenever this reader declines.

#include "core/json.h"

#include <QString>
#include <functional>

namespace export_reader {

// Calls `on_record` for every record of the file, in store order, with a
// compact copy holding the members the export writes ("number", "date",
// "name", "id_code", "address", "object_type", "amount", "phone", and
// "phones" with each entry's "number") plus the ones migration looks at.
// Returns false, possibly after some calls, when the file cannot be read
// this way: it is missing, unreadable, no JSON array or nested deeper than
// the store accepts, a record would be changed by migration, or a member the
// export writes holds a list or an object. Never changes the file.
bool read_export_records(const QString& file_path,
                         const std::function<void(const Json& record)>& on_record);

} // namespace export_reader
