#pragma once
// Records are plain ordered JSON values that mirror the data files.

#include <QString>
#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

namespace json_text {

// The text of a JSON string value (empty for null or anything else).
QString to_qstring(const Json& value);
// The text of a string member, or `fallback` when it is absent, null or not text.
QString member_text(const Json& record, const char* key, const QString& fallback = {});
// A JSON string holding `text` (always valid UTF-8).
Json from_qstring(const QString& text);
std::string to_std(const QString& text);
QString from_std(const std::string& text);

} // namespace json_text
