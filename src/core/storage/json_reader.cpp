/*
 * Reads JSON text in one forward pass into a Json value and gives up at the first thing it does
 * not take. Control descends recursively from the document into values, containers, strings and
 * numbers, all of which move one shared cursor. Giving up does not prove the text malformed: deep
 * nesting and numbers out of range are refused too, so a caller has to pass refused text on to the
 * general parser. A partly read value is never returned.
 */
#include "core/storage/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json_reader {

namespace {

// The store's records nest four deep; anything deeper is left to the
// general parser (and to whatever limits it sets).
constexpr int MAX_DEPTH = 32;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool in_range(const char* p, unsigned char low, unsigned char high) {
    // char may be signed, and the byte 0xC3 would then compare as -61; the cast makes the bounds
    // apply to byte values.
    const auto c = static_cast<unsigned char>(*p);
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence (RFC 3629) that starts with a
// byte >= 0x80 at `p`, or 0.
int utf8_length(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p);
    const auto continuation = [&](int count, unsigned char low, unsigned char high) {
        // `count` is the number of bytes after the lead, so count + 1 must be left: a three-byte
        // sequence with two bytes remaining is refused before they are read.
        if (end - p <= count)
            return false;
        if (!in_range(p + 1, low, high))
            return false;
        for (int i = 2; i <= count; ++i)
            if (!in_range(p + i, 0x80, 0xBF))
                return false;
        return true;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1, 0x80, 0xBF) ? 2 : 0;
    // After E0, ED, F0 and F4 the second byte has a narrower range. This rules out overlong forms
    // (E0 80, F0 80), surrogates (ED A0) and code points above U+10FFFF (F4 90).
    if (lead == 0xE0)
        return continuation(2, 0xA0, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return continuation(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xED)
        return continuation(2, 0x80, 0x9F) ? 3 : 0;
    if (lead == 0xF0)
        return continuation(3, 0x90, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return continuation(3, 0x80, 0xBF) ? 4 : 0;
    if (lead == 0xF4)
        return continuation(3, 0x80, 0x8F) ? 4 : 0;
    return 0;
}

// What a byte means inside a string: most bytes are plain and are passed
// over in a tight loop.
enum ByteKind : unsigned char { PLAIN, QUOTE, BACKSLASH, CONTROL, LEAD_OF_TWO, OTHER };

// The constexpr table below is filled at compile time, so classifying a byte costs one lookup.
// Bytes 0x80 to 0xC1 also land in OTHER although none can start a sequence; utf8_length returns 0
// for them.
struct ByteKinds {
    unsigned char kind[256];
    constexpr ByteKinds() : kind() {
        for (int c = 0; c < 256; ++c)
            kind[c] = c < 0x20                   ? CONTROL
                      : c == '"'                 ? QUOTE
                      : c == '\\'                ? BACKSLASH
                      : c < 0x80                 ? PLAIN
                      : (c >= 0xC2 && c <= 0xDF) ? LEAD_OF_TWO
                                                 : OTHER;
    }
};

constexpr ByteKinds BYTE_KINDS;

// Surrogates must be joined or refused beforehand, as escape does; nothing here checks for them.
// U+00E9 takes the second branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Reader {
public:
    // Depth counts from 1 inside containers, and one nested too deep picks its slot before items
    // refuses it, so index MAX_DEPTH + 1 must exist. The outer vectors are never resized, which
    // keeps the references held by object and array valid during the recursion.
    Reader(const char* begin, const char* end)
        : p(begin), end(end), members(MAX_DEPTH + 2), elements(MAX_DEPTH + 2) {}

    bool document(Json& out) {
        skip_blanks();
        if (!value(out, 0))
            return false;
        skip_blanks();
        // Only blanks may follow the value, so a text like "1 2" is refused.
        return p == end;
    }

private:
    const char* p;
    const char* const end;
    // Members and elements of the object or array being read at each depth,
    // moved into a value of exactly their size when it closes.
    std::vector<std::vector<std::pair<std::string, Json>>> members;
    std::vector<std::vector<Json>> elements;

    void skip_blanks() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }

    // Expects blanks to be skipped already. `depth` is the number of containers around the value,
    // 0 at the top.
    bool value(Json& out, int depth) {
        if (p == end)
            return false;
        switch (*p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            std::string text;
            if (!string(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            // The assignment runs only after the word has matched, and the comma makes the result
            // true whatever was assigned, which matters for false and null.
            return literal("true", 4) && (out = true, true);
        case 'f':
            return literal("false", 5) && (out = false, true);
        case 'n':
            return literal("null", 4) && (out = nullptr, true);
        default:
            return number(out);
        }
    }

    bool literal(const char* word, std::ptrdiff_t length) {
        // The length is tested first, so the view never reaches past the end. In truex the first
        // four letters pass, and the caller then refuses the x.
        if (end - p < length || std::string_view(p, static_cast<size_t>(length)) != word)
            return false;
        p += length;
        return true;
    }

    // Reads the items of an object or an array, `read_item` reading one,
    // up to and including `close`.
    template <class ReadItem> bool items(char close, int depth, const ReadItem& read_item) {
        // Checked before anything inside is read, so the recursion stays bounded however deep the
        // text nests.
        if (depth > MAX_DEPTH)
            return false;
        ++p;
        skip_blanks();
        // This is the only place an empty container is accepted. After a comma the loop demands
        // another item, so [1,] fails when the item reader meets the bracket.
        if (p < end && *p == close) {
            ++p;
            return true;
        }
        while (true) {
            skip_blanks();
            if (!read_item())
                return false;
            skip_blanks();
            if (p == end)
                return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != close)
                return false;
            ++p;
            return true;
        }
    }

    bool object(Json& out, int depth) {
        // A nested object uses the next depth's slot and cannot disturb this list. Clearing keeps
        // the capacity, so later objects at the same depth reuse the memory.
        auto& read = members[static_cast<size_t>(std::min(depth, MAX_DEPTH + 1))];
        read.clear();
        const bool whole = items('}', depth, [&] {
            if (p == end || *p != '"')
                return false;
            std::string key;
            if (!string(key))
                return false;
            skip_blanks();
            if (p == end || *p != ':')
                return false;
            ++p;
            skip_blanks();
            Json member;
            if (!value(member, depth))
                return false;
            // A repeated member keeps its first place and takes the last value.
            auto same = read.begin();
            // For {"a":1,"b":2,"a":3} the third member finds the first, and the result is a = 3,
            // then b = 2.
            while (same != read.end() && same->first != key)
                ++same;
            if (same != read.end())
                same->second = std::move(member);
            else
                read.emplace_back(std::move(key), std::move(member));
            return true;
        });
        if (!whole)
            return false;
        out = Json(Json::value_t::object);
        auto& stored = out.get_ref<Json::object_t&>();
        stored.reserve(read.size());
        // The keys are distinct by now, so each pair is appended without looking for an earlier
        // one.
        for (auto& [key, member] : read)
            stored.emplace_back(std::move(key), std::move(member));
        read.clear();
        return true;
    }

    bool array(Json& out, int depth) {
        auto& read = elements[static_cast<size_t>(std::min(depth, MAX_DEPTH + 1))];
        read.clear();
        const bool whole = items(']', depth, [&] {
            // The element is read in place. The reference from back() holds because a nested array
            // grows the next depth's slot, not this one.
            read.emplace_back();
            return value(read.back(), depth);
        });
        if (!whole)
            return false;
        out = Json(Json::value_t::array);
        auto& stored = out.get_ref<Json::array_t&>();
        stored.reserve(read.size());
        for (Json& element : read)
            stored.push_back(std::move(element));
        read.clear();
        return true;
    }

    bool hex4(std::uint32_t& code) {
        if (end - p < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(p[i]);
            if (digit < 0)
                return false;
            // For the digits 00e9 the code goes 0, 0, 14, then 14 * 16 + 9 = 233.
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        p += 4;
        return true;
    }

    // Starts just past the backslash and appends the character that the escape stands for.
    bool escape(std::string& out) {
        if (p == end)
            return false;
        const char c = *p++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u': {
            std::uint32_t code = 0;
            if (!hex4(code))
                return false;
            // A low surrogate counts only as the second half of a pair, so one that comes first is
            // refused.
            if (code >= 0xDC00 && code <= 0xDFFF)
                return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                std::uint32_t low = 0;
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                    return false;
                p += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                // Each half carries ten bits. For D83D followed by DE00 this is 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, code);
            return true;
        }
        default:
            return false;
        }
    }

    bool string(std::string& out) {
        ++p;
        // `run` marks the first byte not yet copied. Plain bytes are appended in one piece at an
        // escape or at the closing quote, so a string without escapes is copied once.
        const char* run = p;
        while (p < end) {
            switch (BYTE_KINDS.kind[static_cast<unsigned char>(*p)]) {
            case PLAIN:
                ++p;
                break;
            case QUOTE:
                out.append(run, static_cast<size_t>(p - run));
                ++p;
                return true;
            case BACKSLASH:
                out.append(run, static_cast<size_t>(p - run));
                ++p;
                if (!escape(out))
                    return false;
                run = p;
                break;
            case CONTROL:
                return false;
            case LEAD_OF_TWO:
                // The table has already vetted the lead byte, so only the second is left to check.
                // Cyrillic letters take this path and are spared the call to utf8_length.
                if (end - p < 2 || !in_range(p + 1, 0x80, 0xBF))
                    return false;
                p += 2;
                break;
            default: {
                const int length = utf8_length(p, end);
                if (length == 0)
                    return false;
                p += length;
            }
            }
        }
        return false;
    }

    bool number(Json& out) {
        const char* start = p;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        if (p == end)
            return false;
        // A leading zero stands alone: in 01 the cursor stops at the 1, and the caller refuses it
        // for not being a comma, a closing bracket or the end.
        if (*p == '0')
            ++p;
        else if (*p >= '1' && *p <= '9')
            while (p < end && is_digit(*p))
                ++p;
        else
            return false;
        bool whole = true;
        if (p < end && *p == '.') {
            whole = false;
            ++p;
            if (p == end || !is_digit(*p))
                return false;
            while (p < end && is_digit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || !is_digit(*p))
                return false;
            while (p < end && is_digit(*p))
                ++p;
        }
        // Whole numbers that do not fit 64 bits and floating-point numbers
        // out of range are the general parser's to judge.
        if (whole && negative) {
            // Negative whole numbers are read as signed and the others as unsigned, which covers
            // -9223372036854775808 up to 18446744073709551615. `start` lies before the minus, so
            // from_chars sees the sign.
            std::int64_t parsed = 0;
            const auto [last, error] = std::from_chars(start, p, parsed);
            if (error != std::errc() || last != p)
                return false;
            out = parsed;
        } else if (whole) {
            std::uint64_t parsed = 0;
            const auto [last, error] = std::from_chars(start, p, parsed);
            if (error != std::errc() || last != p)
                return false;
            out = parsed;
        } else {
            double parsed = 0;
            const auto [last, error] = std::from_chars(start, p, parsed);
            // For 1e999 from_chars reports a range error, so the text is refused instead of an
            // infinity being stored.
            if (error != std::errc() || last != p || !std::isfinite(parsed))
                return false;
            out = parsed;
        }
        return true;
    }
};

} // namespace

// The text needs no terminating NUL, since the cursor is checked against the end given by `size`.
std::optional<Json> read(const char* text, std::size_t size) {
    Json value;
    Reader reader(text, text + size);
    if (!reader.document(value))
        return std::nullopt;
    return value;
}

} // namespace json_reader
