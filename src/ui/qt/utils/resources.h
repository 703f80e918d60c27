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

// The SVG at `path` drawn into a 24x24 picture and tinted with `color` (keeping
// each pixel's coverage). A file that is missing or does not parse gives the
// untinted same-named file of the assets folder, or an empty icon.
QIcon colorize_svg(const QString& path, const QString& color);

// An icon of the compiled-in set or the assets folder, first match wins:
// a given colour tints the SVG with it; "delete.svg" is red; .ico and .png come
// from the set or else the assets folder; other .svg take the current theme's
// icon colour; any other name gives an empty icon.
QIcon get_icon(const QString& name, const QString& color = QString());

} // namespace resources
