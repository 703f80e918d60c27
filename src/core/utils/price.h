#pragma once
// Prices as the client form reads and shows them. One reader serves both the
// running total (which also takes a comma for the decimal point) and saving
// (a plain decimal: optional sign, digits, at most one point).

#include <QString>
#include <optional>

namespace price {

enum class Separators {
    point,         // saving: "12.5", "-5", "+3.", ".5"
    point_or_comma // the running total: also "12,5"
};

// The number a trimmed price text holds, or no value when it is not a plain
// decimal (empty, letters, an exponent, a thousands separator, several
// points) or does not fit a double.
std::optional<double> read(const QString& text, Separators separators);

// A price as the form shows it for editing: the shortest decimal that reads
// back to the same number, never with an exponent, with at least one digit
// after the point (150 -> "150.0", 0.1 -> "0.1", 1e16 -> "10000000000000000.0").
QString to_text(double value);

} // namespace price
