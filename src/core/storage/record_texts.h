#pragma once
// The register's records kept as the text the store writes for them, the way
// the register cache holds them: clients.json is split into its records'
// texts without building values for the whole file, and written back by
// joining them. A record's text is exactly what the store's writer gives
// for it inside the list (four spaces per level, one level in), so a file
// joined from them is byte for byte the file the writer makes of the values.

#include "core/json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace record_texts {

struct Element {
    std::size_t begin = 0; // byte offset of the element's first byte
    std::size_t size = 0;
    // Whether the bytes are written as the writer writes the element's value
    // (spacing, escapes, number forms). False does not mean damaged: the
    // value must then be written out again to get its text.
    bool as_written = true;
    // How many object members the text holds, at any depth (a parsed value
    // holding fewer had a member named twice).
    int members = 0;
};

// The elements of the JSON list in `text`, or nothing when the text is not
// a list this scanner can split (no list, a syntax fault, nesting deeper
// than `max_depth`); the general reader then decides what the text is.
// Each element's value is checked only when it is parsed.
std::optional<std::vector<Element>> split_list(const char* text, std::size_t size, int max_depth);

// The value of one element's text, or nothing when it is no JSON.
std::optional<Json> parse(std::string_view text);

// How many object members `value` holds, at any depth.
int count_members(const Json& value);

// The text the writer gives `value` as an element of the list.
std::string element_text(const Json& value);

// Writes a list of `count` elements, the text of each given by `text_of`,
// as the writer writes a list.
void write_list(std::ostream& out, std::size_t count,
                const std::function<std::string_view(std::size_t)>& text_of);

} // namespace record_texts
