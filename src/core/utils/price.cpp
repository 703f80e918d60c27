/*
 * Reads a typed price into a double and writes a double back as editable text, independently of
 * the system's locale. Reading goes through a strict character check before the conversion,
 * because from_chars alone would also take exponents, "inf" and "nan". Writing uses the shortest
 * fixed form, so a price survives the round trip unchanged.
 */
#include "core/utils/price.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace price {

namespace {

// Optional sign, then digits with at most one point somewhere, at least one digit.
bool plain_decimal(const QString& text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace

std::optional<double> read(const QString& text) {
    QString candidate = text.trimmed();
    // A comma is always a decimal separator: "1,234" reads as 1.234, and "1,234.5" ends up with
    // two points and is refused.
    candidate.replace(u',', u'.');
    if (!plain_decimal(candidate))
        return std::nullopt;
    const std::string bytes = candidate.toStdString();
    const char* first = bytes.data();
    // from_chars refuses a leading plus. Looking at the first character is fine because
    // plain_decimal has ensured at least one digit.
    if (*first == '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString to_text(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    // The longest fixed form of a double is about 330 characters.
    std::array<char, 400> buffer{};
    // Without a precision argument to_chars writes just the digits needed to read the same double
    // back.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(value, 'f');
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // Whole numbers come out without a point: 150 is written "150" and becomes "150.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace price
