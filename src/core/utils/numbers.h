#pragma once
// Reading numbers and texts out of stored values the way the data files have
// always been read: tolerant of text, strict about what counts as a number.

#include "core/json.h"

#include <QString>
#include <optional>
#include <string_view>

namespace numbers {

// A value as a floating-point number: null and "" give 0.0, numbers and
// booleans their value, text a decimal number (optionally with an exponent,
// white space around it allowed). No value for anything else, and for text
// whose value overflows.
std::optional<double> to_float(const Json& value);
// A whole decimal number with optional surrounding white space and sign.
std::optional<long long> to_whole(std::string_view text);
// `value` in decimal, zero-padded to `width` characters (a sign counts).
QString zero_padded(long long value, int width);
// One more than `value` (1 when there is none), zero-padded to `width`;
// exact for the largest value too.
QString next_padded(std::optional<long long> value, int width);
// A stored value as text: text as it is, numbers in their JSON form,
// booleans as "True"/"False", null as "".
QString to_text(const Json& value);

} // namespace numbers
