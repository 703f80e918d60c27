/*
 * Converts stored JSON values and plain text to numbers, and numbers back to text. Text is trimmed
 * first and then has to match as a whole, so "12abc" gives no value rather than 12. The padding
 * functions build on each other: next_padded adds one and leaves sign and width to zero_padded,
 * except at the top of the range.
 */
#include "core/utils/numbers.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace numbers {

namespace {

// The result is a view into the caller's characters and must not outlive them.
std::string_view trimmed(std::string_view text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<double> to_float(const Json& value) {
    if (value.is_null())
        return 0.0;
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const std::string_view text = trimmed(value.get_ref<const std::string&>());
    // The untrimmed text is tested: "" gives 0.0, while a lone space goes on to the pattern, has
    // no digit and gives no value.
    if (value.get_ref<const std::string&>().empty())
        return 0.0;
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString candidate = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (!decimal.match(candidate).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = candidate.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<long long> to_whole(std::string_view text) {
    text = trimmed(text);
    // from_chars takes no leading plus, so it is dropped here; without the inner check "+-5" would
    // read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.5" stops at the point, short of the end, and is refused.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The sign uses up one place: -5 at width 4 pads "5" to "005" and gives "-005". Longer numbers are
// not cut.
QString zero_padded(long long value, int width) {
    const QString digits = QString::number(value < 0 ? -value : value);
    const int sign = value < 0 ? 1 : 0;
    const QString padded = digits.rightJustified(width - sign, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + padded : padded;
}

QString next_padded(std::optional<long long> value, int width) {
    // Adding one to the largest signed value would overflow, so this sum is done unsigned.
    if (value && *value == std::numeric_limits<long long>::max())
        return QString::number(static_cast<unsigned long long>(*value) + 1)
            .rightJustified(width, QLatin1Char('0'));
    return zero_padded(value ? *value + 1 : 1, width);
}

QString to_text(const Json& value) {
    if (value.is_null())
        return {};
    // Must come before dump(), which would put quotes around the text.
    if (value.is_string())
        return json_text::to_qstring(value);
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return json_text::from_std(value.dump());
}

} // namespace numbers
