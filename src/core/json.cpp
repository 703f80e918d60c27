/*
 * Converts between Qt text and the UTF-8 strings that JSON values hold. Reading checks the type
 * first, so a value that is not text gives an empty string or the fallback instead of an
 * exception.
 */
#include "core/json.h"

namespace json_text {

QString to_qstring(const Json& value) {
    if (!value.is_string())
        return {};
    return from_std(value.get_ref<const std::string&>());
}

QString member_text(const Json& record, const char* key, const QString& fallback) {
    if (!record.is_object())
        return fallback;
    auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return fallback;
    return to_qstring(*it);
}

Json from_qstring(const QString& text) {
    return Json(to_std(text));
}

std::string to_std(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The size is passed explicitly, so a null character inside the text does not cut it short.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString from_std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace json_text
