#include "ui/qt/utils/resources.h"

#include "core/config/paths.h"
#include "ui/qt/theme.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace resources {

namespace {

constexpr int kIconSide = 24;
const char* const kDeleteRed = "#ef4444";

// An icon of a file of the assets folder as it is; empty when there is none.
QIcon asset_icon(const QString& name) {
    const QString path = asset_path(name);
    if (!QFileInfo(path).isFile())
        return QIcon();
    return QIcon(path);
}

} // namespace

QString get_base_dir() {
    return paths::base_dir();
}

QString asset_path(const QString& name) {
    return QDir::cleanPath(get_base_dir() + QStringLiteral("/assets/") + name);
}

QString ui_path(const QString& name) {
    return QDir::cleanPath(get_base_dir() + QStringLiteral("/ui/") + name);
}

QString resource_path(const QString& name) {
    return QStringLiteral(":/assets/") + name;
}

QIcon colorize_svg(const QString& path, const QString& color) {
    const QString fallback_name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        return asset_icon(fallback_name);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return asset_icon(fallback_name);

    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, kIconSide, kIconSide));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), QColor(color));
    painter.end();
    return QIcon(pixmap);
}

QIcon get_icon(const QString& name, const QString& color) {
    const QString path = resource_path(name);
    if (!color.isEmpty())
        return colorize_svg(path, color);
    if (name == QLatin1String("delete.svg"))
        return colorize_svg(path, QString::fromLatin1(kDeleteRed));
    if (name.endsWith(QLatin1String(".ico")) || name.endsWith(QLatin1String(".png"))) {
        // QIcon of a missing file is not null on every Qt version: ask the
        // collection itself.
        if (QFileInfo::exists(path))
            return QIcon(path);
        return asset_icon(name);
    }
    if (name.endsWith(QLatin1String(".svg")))
        return colorize_svg(path, QString::fromUtf8(theme::current_palette().icon_color));
    return QIcon();
}

} // namespace resources
