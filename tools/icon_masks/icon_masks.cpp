// Renders the program's SVG icons into PNG pictures at build time, so the
// program itself draws no SVG (the Windows build has no SVG support):
//
//   icon_masks OUT_DIR SIDE [--drawn NAME.svg:SIDE]... ICON.svg...
//
// Every ICON (say add.svg) becomes a white mask whose alpha is the drawing's
// coverage, OUT_DIR/masks/add.svg.png at SIDE x SIDE and add.svg@2x.png at
// twice that; the program paints a colour through it. Every --drawn NAME (one
// of the ICONs) is also written as drawn, in its own colours, to
// OUT_DIR/drawn/NAME.png and NAME@2x.png at its own SIDE, for the style
// sheet, which shows pictures as they are. Any file that is not a valid SVG
// fails the run, naming the file.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// The SVG at its whole view box drawn into a transparent side x side picture;
// a mask keeps only the coverage, in white.
QImage render(QSvgRenderer& renderer, int side, bool mask) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    if (mask) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), Qt::white);
    }
    painter.end();
    return image;
}

bool write_pair(QSvgRenderer& renderer, const QString& folder, const QString& name, int side,
                bool mask) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "icon_masks: cannot create %s\n", qPrintable(folder));
        return false;
    }
    // "add.svg" -> add.svg.png and add.svg@2x.png (Qt finds the @2x one itself).
    const QString one = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const QString two = folder + QLatin1Char('/') + name + QStringLiteral("@2x.png");
    if (!render(renderer, side, mask).save(one, "PNG") ||
        !render(renderer, 2 * side, mask).save(two, "PNG")) {
        std::fprintf(stderr, "icon_masks: cannot write %s\n", qPrintable(one));
        return false;
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: icon_masks OUT_DIR SIDE [--drawn NAME.svg:SIDE]... ICON.svg...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        return usage();
    const QString out_dir = args.takeFirst();
    bool side_ok = false;
    const int side = args.takeFirst().toInt(&side_ok);
    if (!side_ok || side <= 0)
        return usage();

    QHash<QString, int> drawn; // file name -> side
    QStringList icons;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg != QLatin1String("--drawn")) {
            icons << arg;
            continue;
        }
        if (args.isEmpty())
            return usage();
        const QStringList parts = args.takeFirst().split(QLatin1Char(':'));
        bool ok = false;
        const int drawn_side = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
        if (!ok || drawn_side <= 0)
            return usage();
        drawn.insert(parts[0], drawn_side);
    }

    int left = static_cast<int>(drawn.size());
    for (const QString& path : icons) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "icon_masks: %s is not a valid SVG\n", qPrintable(path));
            return 1;
        }
        const QFileInfo file(path);
        if (!write_pair(renderer, out_dir + QStringLiteral("/masks"), file.fileName(), side, true))
            return 1;
        const auto it = drawn.constFind(file.fileName());
        if (it == drawn.constEnd())
            continue;
        if (!write_pair(renderer, out_dir + QStringLiteral("/drawn"), file.fileName(), it.value(),
                        false))
            return 1;
        --left;
    }
    if (left != 0) {
        std::fprintf(stderr, "icon_masks: a --drawn name is none of the icons\n");
        return 1;
    }
    return 0;
}
