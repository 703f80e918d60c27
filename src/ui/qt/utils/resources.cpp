#include "ui/qt/utils/resources.h"

#include "core/config/paths.h"
#include "ui/qt/theme.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace resources {

namespace {

const char* const kDeleteRed = "#ef4444";

// An icon of a file of the assets folder as it is; empty when there is none.
QIcon asset_icon(const QString& name) {
    const QString path = asset_path(name);
    if (!QFileInfo(path).isFile())
        return QIcon();
    return QIcon(path);
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The file name of the compiled-in icon whose drawing `path` holds: the
// icon itself, or a file with exactly its bytes (the shipped assets copy);
// empty for anything else.
QString compiled_icon_of(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (!name.endsWith(QLatin1String(".svg")) || !QFileInfo::exists(mask_path(name)))
        return QString();
    const QString embedded = resource_path(name);
    if (QDir::cleanPath(path) == embedded)
        return name;
    const QByteArray bytes = file_bytes(path);
    if (bytes.isEmpty() || bytes != file_bytes(embedded))
        return QString();
    return name;
}

// The mask at `path` with `color` painted through it, at `scale` device
// pixels per pixel.
QPixmap paint_through(const QString& path, const QColor& color, qreal scale) {
    QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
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

QString mask_path(const QString& name, int scale) {
    return QStringLiteral(":/icon_masks/") + name +
           (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}

QIcon colorize_svg(const QString& path, const QString& color) {
    const QString name = compiled_icon_of(path);
    if (name.isEmpty())
        return asset_icon(QFileInfo(path).fileName());
    const QColor tint(color);
    QIcon icon;
    icon.addPixmap(paint_through(mask_path(name, 1), tint, 1));
    icon.addPixmap(paint_through(mask_path(name, 2), tint, 2));
    return icon;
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
