#include "core/config/settings.h"

#include "core/storage/data_lock.h"
#include "core/storage/storage.h"

namespace settings {

Json get_settings() {
    Json loaded = storage::load_settings();
    if (!loaded.is_object())
        return Json::object();
    return loaded;
}

QString get_theme() {
    const Json current = get_settings();
    auto it = current.find("theme");
    if (it == current.end())
        return QStringLiteral("system");
    if (it->is_string())
        return json_text::to_qstring(*it);
    // Any other stored value is no known theme name; the theme rule maps it
    // to the branded look.
    return QString::fromStdString(it->dump());
}

namespace {

// Sets one member, read and written under the data folder's lock, so a
// setting another program stored meanwhile is kept.
void set_member(const char* key, Json value) {
    const data_lock::Hold hold;
    Json current = get_settings();
    current[key] = std::move(value);
    storage::save_settings(current);
}

} // namespace

void set_theme(const QString& theme) {
    set_member("theme", json_text::from_qstring(theme));
}

bool get_daily_backup() {
    const Json current = get_settings();
    auto it = current.find("daily_backup");
    // Only an explicit false switches it off.
    return it == current.end() || !it->is_boolean() || it->get<bool>();
}

void set_daily_backup(bool on) {
    set_member("daily_backup", on);
}

} // namespace settings
