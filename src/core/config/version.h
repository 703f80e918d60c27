#pragma once

#include <QString>

namespace version {

// The text of the first version.txt found (trimmed), or "0.0.0". Never fails.
QString get_version();

} // namespace version
