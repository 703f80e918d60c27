#pragma once
// A quick reader for the store's JSON files. It builds the same ordered
// values as the general parser (member order, duplicate members, number
// kinds, text) about twice as fast and without spare room in objects and
// arrays, but it only reads what it is sure of: anything unusual (an error,
// a number it cannot place exactly, deep nesting) makes it answer nothing,
// and the caller then parses with the general parser, which decides.

#include "core/json.h"

#include <cstddef>
#include <optional>

namespace json_reader {

// The value held by `size` bytes at `text` (without a byte-order mark), or
// nothing when the general parser is to read them.
std::optional<Json> read(const char* text, std::size_t size);

} // namespace json_reader
