/*
 * The style sheet built here is empty whatever the palette holds.
 */
#include "ui/qt/theme.h"

namespace theme {

QString build_qss(const ThemePalette&) {
    return QString();
}

} // namespace theme
