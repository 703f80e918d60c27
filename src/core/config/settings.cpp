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

void set_theme(const QString& theme) {
    // Read and written under the data folder's lock, so a setting another
    // program stored meanwhile is kept.
    const data_lock::Hold hold;
    Json current = get_settings();
    current["theme"] = json_text::from_qstring(theme);
    storage::save_settings(current);
}

} // namespace settings
