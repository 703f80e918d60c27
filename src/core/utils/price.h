#pragma once
// Prices as the client form reads and shows them. One reader serves both the
// running total and saving: a plain decimal (optional sign, digits, at most
// one decimal separator, which may be a point or a comma).

#include <QString>
#include <optional>

namespace price {

// The number a trimmed price text holds ("12.5", "12,5", "-5", "+3.", ".5"),
// or no value when it is not a plain decimal (empty, letters, an exponent, a
// thousands separator, several separators) or does not fit a double.
std::optional<double> read(const QString& text);

// A price as the form shows it for editing: the shortest decimal that reads
// back to the same number, never with an exponent, with at least one digit
// after the point (150 -> "150.0", 0.1 -> "0.1", 1e16 -> "10000000000000000.0").
QString to_text(double value);

} // namespace price
