#pragma once
// Neutral near-black with blue accents, green check boxes and plus buttons.

#include "ui/qt/themes/theme_palette.h"

extern const ThemePalette DARK_THEME;
