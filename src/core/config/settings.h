#pragma once
// The application settings in settings.json (the theme, for now).

#include "core/json.h"

#include <QString>

namespace settings {

// The settings object; an empty object when the file holds anything else.
Json get_settings();
// "kestro", "dark", "light" or "system" (the default).
QString get_theme();
// Stores the theme, keeping every other member of the settings (read again
// under the data folder's lock). Two programs sharing the folder: the last
// theme chosen wins.
void set_theme(const QString& theme);

} // namespace settings
