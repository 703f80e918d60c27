#pragma once
// One theme's fixed table of colours, alphas and icon names.
//
// The keys are listed once, in their fixed order, in KESTRO_PALETTE_KEYS; the
// struct, the key list and the by-name lookup are all generated from it.
// X(type, key): text entries are colour texts (or icon-set file names) used
// verbatim in style sheets and by QColor; the two alphas are 0..255; the row
// card colour is red, green and blue.

#include <QString>

#include <array>
#include <string_view>
#include <vector>

using PaletteText = const char*;
using PaletteRgb = std::array<int, 3>;

// clang-format off
#define KESTRO_PALETTE_KEYS(X)                    \
    X(PaletteText, bg_main)                       \
    X(PaletteText, panel)                         \
    X(PaletteText, text)                          \
    X(PaletteText, border)                        \
    X(PaletteText, text_secondary)                \
    X(PaletteText, panel_hover)                   \
    X(PaletteText, button_hover_bg)               \
    X(PaletteText, button_hover_border)           \
    X(PaletteText, button_hover_text)             \
    X(PaletteText, sidebar_hover_bg)              \
    X(PaletteText, sidebar_active_bg)             \
    X(PaletteText, sidebar_active_hover_bg)       \
    X(PaletteText, sidebar_icon_hover)            \
    X(PaletteText, sidebar_icon_active)           \
    X(PaletteText, sidebar_active_text)           \
    X(PaletteText, sidebar_hover_text)            \
    X(PaletteText, button_pressed_bg)             \
    X(PaletteText, input_focus_bg)                \
    X(PaletteText, input_focus_border)            \
    X(PaletteText, checkbox_bg)                   \
    X(PaletteText, checkbox_border)               \
    X(PaletteText, checkbox_hover_bg)             \
    X(PaletteText, checkbox_hover_border)         \
    X(PaletteText, checkbox_checked_bg)           \
    X(PaletteText, checkbox_checked_border)       \
    X(PaletteText, checkbox_checked_hover_bg)     \
    X(PaletteText, checkbox_checked_hover_border) \
    X(PaletteText, plus_button_bg)                \
    X(PaletteText, plus_button_hover_bg)          \
    X(PaletteText, plus_button_pressed_bg)        \
    X(PaletteText, scrollbar_handle)              \
    X(PaletteText, scrollbar_hover)               \
    X(PaletteText, scrollbar_pressed)             \
    X(PaletteText, checkbox_icon)                 \
    X(PaletteText, dateedit_arrow)                \
    X(PaletteText, add_input_border)              \
    X(PaletteText, add_input_hover_border)        \
    X(PaletteText, add_input_focus_border)        \
    X(PaletteText, add_input_hover_bg)            \
    X(PaletteText, add_input_focus_bg)            \
    X(PaletteText, text_selection_bg)             \
    X(PaletteText, text_selection_text)           \
    X(PaletteText, menu_bg)                       \
    X(PaletteText, menu_text)                     \
    X(PaletteText, menu_hover_bg)                 \
    X(PaletteText, menu_selected_text)            \
    X(PaletteText, tooltip_bg)                    \
    X(PaletteText, combo_popup_bg)                \
    X(PaletteText, combo_popup_text)              \
    X(PaletteText, combo_item_hover_bg)           \
    X(PaletteText, combo_item_selected_bg)        \
    X(PaletteText, combo_item_selected_text)      \
    X(int, table_card_alpha)                      \
    X(int, table_card_hover_alpha)                \
    X(PaletteText, table_hover_start)             \
    X(PaletteText, table_hover_middle)            \
    X(PaletteText, table_hover_end)               \
    X(PaletteRgb, table_card_color)               \
    X(PaletteText, table_text)                    \
    X(PaletteText, table_hover_text)              \
    X(PaletteText, table_selected_text)           \
    X(PaletteText, primary_button_start)          \
    X(PaletteText, primary_button_end)            \
    X(PaletteText, primary_button_hover_start)    \
    X(PaletteText, primary_button_hover_end)      \
    X(PaletteText, primary_button_pressed_bg)     \
    X(PaletteText, danger_button_bg)              \
    X(PaletteText, danger_button_hover_bg)        \
    X(PaletteText, danger_button_pressed_bg)      \
    X(PaletteText, table_selection_bg)            \
    X(PaletteText, table_selection_text)          \
    X(PaletteText, menu_separator)                \
    X(PaletteText, combo_popup_border)            \
    X(PaletteText, icon_color)                    \
    X(PaletteText, sidebar_icon_default)
// clang-format on

struct ThemePalette {
#define KESTRO_PALETTE_FIELD(type, key) type key{};
    KESTRO_PALETTE_KEYS(KESTRO_PALETTE_FIELD)
#undef KESTRO_PALETTE_FIELD
};

// The keys in their fixed order.
std::vector<std::string_view> palette_keys();
// True when `key` is one of the keys.
bool has_palette_key(std::string_view key);
// An entry as text: a colour or file name as stored, an alpha as its number,
// the row card colour as "r, g, b". Throws std::out_of_range for an unknown key.
QString palette_value(const ThemePalette& palette, std::string_view key);
