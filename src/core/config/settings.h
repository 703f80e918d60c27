#pragma once
// The application settings in settings.json: the theme and the daily copy
// of the data files.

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

// Whether the data files are copied once a day into the data folder's
// backups (on unless switched off).
bool get_daily_backup();
// Stores the switch, keeping every other member (as set_theme does).
void set_daily_backup(bool on);

} // namespace settings
