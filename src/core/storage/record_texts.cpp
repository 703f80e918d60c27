/*
 * Splits a JSON list into the byte ranges of its elements without building values, and turns
 * single elements into values and back into text. split_list walks the list and hands each element
 * to its own Scanner, which finds the element's end and notes whether its bytes match the writer's
 * layout. parse then checks and builds one element's value, and count_members gives the figure to
 * hold against the scanner's own count. In the other direction, element_text writes a value as it
 * stands one level inside the list, and write_list adds the brackets, commas and first-line
 * indentation around such texts.
 */
#include "core/storage/record_texts.h"

#include "core/storage/json_reader.h"

#include <nlohmann/detail/conversions/to_chars.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace record_texts {

namespace {

// write_list spells the same four spaces out as a literal, so the two must change together.
constexpr int INDENT = 4;
// A newline and enough spaces for the deepest indentation the scanner
// accepts; the expected run of white space at a level is a prefix of it.
constexpr int MAX_INDENTED_DEPTH = 256;

// Static because line_at hands out views into this string, which must outlive each call.
const std::string& indentation() {
    static const std::string text = "\n" + std::string(size_t{INDENT} * MAX_INDENTED_DEPTH, ' ');
    return text;
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that is_hex accepts. Digits sort below letters, and | 0x20 makes a capital
// small: 'F' becomes 'f', giving 5 + 10 = 15.
int hex_value(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Walks one element's text, following the writer's layout as it goes.
class Scanner {
public:
    Scanner(const char* text, const char* end, int max_depth)
        : p(text), end(end), max_depth(max_depth) {}

    // After value() succeeds this stands just past the element, which is how split_list learns its
    // size.
    const char* p;
    const char* end;
    // Goes only from true to false; a departure from the layout does not stop the scan.
    bool as_written = true;
    int members = 0;

    void skip_space() {
        while (p < end && is_space(*p))
            ++p;
    }

    // Skips white space, noting whether it was exactly `expected`.
    void space_expected(std::string_view expected) {
        const char* start = p;
        skip_space();
        if (static_cast<std::size_t>(p - start) != expected.size() ||
            std::memcmp(start, expected.data(), expected.size()) != 0)
            as_written = false;
    }

    // The run of white space before a line at `level`.
    static std::string_view line_at(int level) {
        // Level 2 gives the newline and 8 spaces. The level check in container keeps the request
        // within the prepared text.
        return std::string_view(indentation())
            .substr(0, 1 + static_cast<std::size_t>(INDENT) * level);
    }

    // Expects p on the value's first byte, since leading white space is the caller's to skip.
    // `level` drives the expected indentation and `depth` the nesting limit.
    bool value(int level, int depth) {
        if (p >= end)
            return false;
        switch (*p) {
        case '{':
            return container(level, depth, '}');
        case '[':
            return container(level, depth, ']');
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

private:
    int max_depth;

    // What follows the word is not looked at here: in "nullx" the caller meets the x where it
    // needs a comma or a closing bracket, and refuses.
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size() ||
            std::memcmp(p, word.data(), word.size()) != 0)
            return false;
        p += word.size();
        return true;
    }

    bool container(int level, int depth, char closing) {
        // Also bounds the recursion. The outer list counts as one level: with max_depth 2, [{}]
        // passes but [{"a": []}] is refused.
        if (depth + 1 > max_depth || level + 1 > MAX_INDENTED_DEPTH)
            return false;
        const bool object = closing == '}';
        ++p;
        const char* before = p;
        skip_space();
        if (p < end && *p == closing) {
            if (p != before) // the writer writes an empty one as "{}" or "[]"
                as_written = false;
            ++p;
            return true;
        }
        // Steps back over the white space skipped while looking for an empty container, so that it
        // can be compared with the expected line start.
        p = before;
        space_expected(line_at(level + 1));
        for (;;) {
            if (object) {
                if (p >= end || *p != '"' || !string())
                    return false;
                // Counts a repeated name each time, while count_members sees only what the parsed
                // value kept.
                ++members;
                space_expected({});
                if (p >= end || *p != ':')
                    return false;
                ++p;
                space_expected(" ");
            }
            if (!value(level + 1, depth + 1))
                return false;
            const char* after = p;
            skip_space();
            if (p >= end)
                return false;
            if (*p == ',') {
                if (p != after)
                    as_written = false;
                ++p;
                space_expected(line_at(level + 1));
                // A closing bracket right after the comma fails as a name or value on the next
                // round, so a trailing comma is refused.
                continue;
            }
            if (*p != closing)
                return false;
            if (std::string_view(after, static_cast<std::size_t>(p - after)) != line_at(level))
                as_written = false;
            ++p;
            return true;
        }
    }

    bool string() {
        ++p;
        for (;;) {
            // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be
            // negative and look like control characters.
            while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
                ++p;
            if (p >= end || static_cast<unsigned char>(*p) < 0x20)
                return false;
            if (*p == '"') {
                ++p;
                return true;
            }
            // An escape: the writer writes only these, and \u only for the
            // other control characters, in small hexadecimal letters.
            if (end - p < 2)
                return false;
            const char kind = p[1];
            if (kind == 'u') {
                if (end - p < 6 || !is_hex(p[2]) || !is_hex(p[3]) || !is_hex(p[4]) || !is_hex(p[5]))
                    return false;
                const int code = (hex_value(p[2]) << 12) | (hex_value(p[3]) << 8) |
                                 (hex_value(p[4]) << 4) | hex_value(p[5]);
                const bool short_form =
                    code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r';
                const bool small_letters =
                    std::none_of(p + 2, p + 6, [](char c) { return c >= 'A' && c <= 'F'; });
                if (code >= 0x20 || short_form || !small_letters)
                    as_written = false;
                p += 6;
                continue;
            }
            // An escaped slash is valid JSON, but the writer leaves slashes bare. Below, strchr
            // would also match its own terminating zero, hence the separate test for a zero byte.
            if (kind == '/')
                as_written = false;
            else if (std::strchr("\"\\bfnrt", kind) == nullptr || kind == '\0')
                return false;
            p += 2;
        }
    }

    // Takes the whole run of number characters without checking its grammar: "1-2" passes with
    // as_written untouched. The flag therefore counts only for an element that parse accepts.
    bool number() {
        const char* start = p;
        bool real = false;
        while (p < end && ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.' ||
                           *p == 'e' || *p == 'E')) {
            real = real || *p == '.' || *p == 'e' || *p == 'E';
            ++p;
        }
        if (p == start)
            return false;
        const std::string_view token(start, static_cast<std::size_t>(p - start));
        if (!real) {
            // Whole numbers are written back as read, except a negative zero
            // and numbers too long to be sure they fit a whole-number type.
            const std::size_t digits = token.size() - (token[0] == '-' ? 1 : 0);
            // Any 18-digit number fits a signed 64-bit integer, whose limit has 19 digits.
            if (token == "-0" || digits > 18)
                as_written = false;
            return true;
        }
        double read = 0.0;
        const auto [last, error] = std::from_chars(start, p, read);
        // Not a refusal: the element is still split off, and parse decides what the token is.
        if (error != std::errc() || last != p || !std::isfinite(read)) {
            as_written = false;
            return true;
        }
        // Writes the number with the library's own routine and compares: 1.50 comes back as 1.5
        // and 1e2 as 100.0, so neither is as written.
        std::array<char, 64> written{};
        char* written_end =
            nlohmann::detail::to_chars(written.data(), written.data() + written.size(), read);
        if (std::string_view(written.data(),
                             static_cast<std::size_t>(written_end - written.data())) != token)
            as_written = false;
        return true;
    }
};

} // namespace

std::optional<std::vector<Element>> split_list(const char* text, std::size_t size, int max_depth) {
    Scanner top(text, text + size, max_depth);
    top.skip_space();
    if (top.p >= top.end || *top.p != '[')
        return std::nullopt;
    ++top.p;
    std::vector<Element> elements;
    top.skip_space();
    if (top.p < top.end && *top.p == ']') {
        ++top.p;
        top.skip_space();
        return top.p == top.end ? std::optional(std::move(elements)) : std::nullopt;
    }
    for (;;) {
        // A fresh scanner for each element keeps as_written and members from carrying over. White
        // space between elements is skipped by `top` and never clears the flag, as write_list
        // supplies its own.
        Scanner element(top.p, top.end, max_depth);
        if (!element.value(1, 1))
            return std::nullopt;
        elements.push_back({static_cast<std::size_t>(top.p - text),
                            static_cast<std::size_t>(element.p - top.p), element.as_written,
                            element.members});
        top.p = element.p;
        top.skip_space();
        if (top.p >= top.end)
            return std::nullopt;
        if (*top.p == ']')
            break;
        if (*top.p != ',')
            return std::nullopt;
        ++top.p;
        top.skip_space();
    }
    ++top.p;
    top.skip_space();
    // Anything but white space after the closing bracket means the text is not one list.
    if (top.p != top.end)
        return std::nullopt;
    return elements;
}

std::optional<Json> parse(std::string_view text) {
    if (std::optional<Json> quick = json_reader::read(text.data(), text.size()))
        return quick;
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Each member counts once, plus those inside its value: {"a": {"b": 1}} gives 2. For {"a": 1, "a":
// 2} the scanner counts 2 and the parsed value holds 1, which shows that the text cannot stand for
// the value.
int count_members(const Json& value) {
    int count = 0;
    if (value.is_object()) {
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
            count += 1 + count_members(member);
    } else if (value.is_array()) {
        for (const Json& element : value)
            count += count_members(element);
    }
    return count;
}

std::string element_text(const Json& value) {
    // The strict handler throws on text that is not valid UTF-8 instead of replacing bytes.
    const std::string flat = value.dump(INDENT, ' ', false, Json::error_handler_t::strict);
    // One level in: every line after the first gains one indentation (a
    // newline never stands inside a written string).
    std::string text;
    text.reserve(flat.size() + flat.size() / 8);
    for (const char c : flat) {
        text.push_back(c);
        // The first line gets no indentation here because write_list puts it in front. For {"a":
        // 1} the member line ends up with 8 spaces and the closing brace with 4, the same as
        // line_at(2) and line_at(1).
        if (c == '\n')
            text.append(INDENT, ' ');
    }
    return text;
}

void write_list(std::ostream& out, std::size_t count,
                const std::function<std::string_view(std::size_t)>& text_of) {
    if (count == 0) {
        out << "[]";
        return;
    }
    out << "[\n";
    const std::string_view indent = "    ";
    for (std::size_t i = 0; i < count; ++i) {
        // Asked for once per element, in order; the view must stay valid until it is written
        // below.
        const std::string_view text = text_of(i);
        out.write(indent.data(), static_cast<std::streamsize>(indent.size()));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (i + 1 < count)
            out.write(",\n", 2);
    }
    out << "\n]";
}

} // namespace record_texts
