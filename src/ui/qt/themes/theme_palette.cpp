/*
 * Expands the header's key list three times, into a list of names, a membership test and a lookup
 * by name, so a key added to it reaches all three. The lookup relies on overloads to turn each
 * field's type into text.
 */
#include "ui/qt/themes/theme_palette.h"

#include <stdexcept>
#include <string>

namespace {

// A field left unset is a null pointer and reads as empty text.
QString as_text(PaletteText value) {
    return QString::fromUtf8(value ? value : "");
}
QString as_text(int value) {
    return QString::number(value);
}
QString as_text(const PaletteRgb& value) {
    return QStringLiteral("%1, %2, %3").arg(value[0]).arg(value[1]).arg(value[2]);
}

} // namespace

std::vector<std::string_view> palette_keys() {
#define KESTRO_PALETTE_NAME(type, key) std::string_view(#key),
    return {KESTRO_PALETTE_KEYS(KESTRO_PALETTE_NAME)};
#undef KESTRO_PALETTE_NAME
}

bool has_palette_key(std::string_view key) {
#define KESTRO_PALETTE_MATCH(type, name)                                                           \
    if (key == #name)                                                                              \
        return true;
    KESTRO_PALETTE_KEYS(KESTRO_PALETTE_MATCH)
#undef KESTRO_PALETTE_MATCH
    return false;
}

// Names are compared in key order and case-sensitively; one that matches none falls through to the
// throw.
QString palette_value(const ThemePalette& palette, std::string_view key) {
#define KESTRO_PALETTE_LOOKUP(type, name)                                                          \
    if (key == #name)                                                                              \
        return as_text(palette.name);
    KESTRO_PALETTE_KEYS(KESTRO_PALETTE_LOOKUP)
#undef KESTRO_PALETTE_LOOKUP
    throw std::out_of_range("no palette entry named " + std::string(key));
}
