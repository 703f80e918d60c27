#pragma once
// Paths of the program's read-only files and the theme-tinted icons.
// Nothing is cached: every call returns a fresh value.

#include <QIcon>
#include <QString>

namespace resources {

// The folder holding assets/ and ui/: the source tree in a development run,
// the installed share folder in a packaged run.
QString get_base_dir();
// <base>/assets/<name>; `name` may hold a sub-folder ("backgrounds/main_bg.png").
QString asset_path(const QString& name);
// <base>/ui/<name>, e.g. ui_path("qt/windows/main_window.ui").
QString ui_path(const QString& name);
// ":/assets/<name>", the compiled-in icon set.
QString resource_path(const QString& name);

// ":/icon_masks/<name>.png", or "<name>@2x.png" for `scale` 2: the white mask
// of the icon-set SVG `name` (its coverage as alpha), made at build time at
// 24x24 and 48x48.
QString mask_path(const QString& name, int scale = 1);

// The icon-set SVG at `path` tinted with `color`: the colour painted through
// its build-time mask, a 24x24 picture (and a 48x48 one for screens at twice
// the density), keeping each pixel's coverage. `path` is a compiled-in icon
// or a file holding exactly one's drawing (its assets-folder copy); anything
// else (missing, broken, not of the set) gives the untinted same-named file
// of the assets folder, or an empty icon.
QIcon colorize_svg(const QString& path, const QString& color);

// An icon of the compiled-in set or the assets folder, first match wins:
// a given colour tints the SVG with it; "delete.svg" is red; .ico and .png come
// from the set or else the assets folder; other .svg take the current theme's
// icon colour; any other name gives an empty icon.
QIcon get_icon(const QString& name, const QString& color = QString());

} // namespace resources
