#pragma once
// Light grey with blue accents.

#include "ui/qt/themes/theme_palette.h"

extern const ThemePalette LIGHT_THEME;
