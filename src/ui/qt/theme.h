#pragma once
// The theme engine: turns the stored theme setting into a Qt palette and the
// application style sheet.
//
// The theme rule: "kestro", "dark" and "light" name their tables; "system"
// follows the desktop (dark gives DARK_THEME, light or no answer LIGHT_THEME);
// any other value gives the branded KESTRO_THEME.

#include "ui/qt/themes/theme_palette.h"

#include <QApplication>
#include <QString>

namespace theme {

// The table for a theme setting, by the theme rule (asks the desktop for "system").
const ThemePalette& palette_for(const QString& setting);
// The table for the stored theme setting, read afresh on every call.
const ThemePalette& current_palette();
// Whether a setting takes the dark Qt palette: "dark" and "kestro" do, "system"
// when the desktop answers dark; everything else is light.
bool is_dark(const QString& setting);

// Texts that carry a meaning of their own keep their hue in every look, in a
// shade that reads on that look's backgrounds (4.5:1 at least): the live
// checks under the form's fields (orange a format problem, red a number or
// code taken, green a free one, yellow an odd e-mail address) and the text
// and icon of an active filter or sort (white text and a violet icon in the
// dark looks, violet in the light one).
enum class Accent { format, taken, free, email, active, active_icon };
// The accent's colour text in the look of `palette`.
const char* accent_color(const ThemePalette& palette, Accent accent);
// The same in the current look.
QString accent_color(Accent accent);
// The resting colour of an icon beside a text (the settings' entries): the
// current look's secondary text colour, which stands out from its panels.
QString muted_icon_color();
// The own style of a live check's label: the accent's colour in the current
// look, 11 px, left padding 6 px.
QString check_label_style(Accent accent);

// The one style the looks are drawn over on every system (Fusion), so that a
// field is as wide on Windows as on Linux. Choosing a style puts back the
// platform's fonts for single classes, so it comes before the program's
// fonts are installed (qt_app::set_up_application).
void use_program_style();
// Installs the program's style, and the Qt palette and the style sheet of the
// stored theme, on `app`.
void apply_theme(QApplication& app);
void apply_dark_palette(QApplication& app);
void apply_light_palette(QApplication& app);
// The application style sheet for a table. Pure: depends on `theme_data` only.
QString build_qss(const ThemePalette& theme_data);

} // namespace theme
