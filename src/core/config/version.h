#pragma once

#include <QString>

namespace version {

// The text of the first version.txt found (trimmed); when there is none, the
// version the program was built as (built_version). "0.0.0" when the file
// found cannot be read as UTF-8 text. Never fails.
QString get_version();

// The content of the source tree's version.txt when the program was built.
QString built_version();

} // namespace version
