#pragma once
// The branded look: dark navy and indigo over the background picture.

#include "ui/qt/themes/theme_palette.h"

extern const ThemePalette KESTRO_THEME;
