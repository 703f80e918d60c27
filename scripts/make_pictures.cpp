// Draws the program's own pictures into assets/: the brand mark (icon.png),
// the window icon in several sizes (app.ico) and the branded background
// (backgrounds/main_bg.png); and into packaging/ the same mark for the
// desktop's icon theme, as SVG and as PNGs. Run through
// scripts/make-pictures; the results are committed, so neither the build nor
// CI runs this.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The brand mark: an indigo-to-violet rounded square with a white "K" whose
// upper arm sweeps up like a wing.
void paint_brand_mark(QPainter& painter, double s) {
    // Every measure below is a share of the side `s`, so one drawing serves the smallest icon and
    // the SVG alike. The painter's origin must be the corner of the picture.
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(s * 0.02, s * 0.02, s * 0.96, s * 0.96);
    const double radius = s * 0.24;
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0.0, QColor("#4f46e5"));
    fill.setColorAt(0.55, QColor("#6d28d9"));
    fill.setColorAt(1.0, QColor("#a855f7"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);

    // A soft light from the top-left corner.
    QRadialGradient light(QPointF(s * 0.25, s * 0.15), s * 0.75);
    light.setColorAt(0.0, QColor(255, 255, 255, 70));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(light);
    // Draws the same rounded shape again, so the light does not spill past the tile's corners.
    painter.drawRoundedRect(tile, radius, radius);

    // The lower limit of 1.6 counts only for sides under 14; at 16 the pen is already 1.84 wide.
    QPen pen(Qt::white, std::max(1.6, s * 0.115), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this the path below would be filled with the light's gradient, since drawPath fills
    // open paths too.
    painter.setBrush(Qt::NoBrush);
    const QPointF stem_top(s * 0.34, s * 0.24);
    const QPointF stem_bottom(s * 0.34, s * 0.76);
    const QPointF joint(s * 0.36, s * 0.53);
    painter.drawLine(stem_top, stem_bottom);
    QPainterPath wing(joint);
    wing.cubicTo(QPointF(s * 0.48, s * 0.42), QPointF(s * 0.58, s * 0.30),
                 QPointF(s * 0.70, s * 0.24));
    painter.drawPath(wing);
    // The leg starts inside the wing's stroke, not at the stem, so the two join without a gap.
    painter.drawLine(QPointF(s * 0.47, s * 0.46), QPointF(s * 0.70, s * 0.76));
}

QImage brand_mark(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the mark leaves the corners and the margin
    // unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint_brand_mark(painter, size);
    // Ends the painting before the image is handed out.
    painter.end();
    return image;
}

bool write_brand_mark_svg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRectF(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Kestro"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    // The side matches the view box, so the mark fills the SVG just as it fills a PNG.
    paint_brand_mark(painter, 256);
    return painter.end();
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An .ico file holding one PNG-compressed picture per size.
QByteArray ico_file(const std::vector<int>& sizes) {
    // All pictures are encoded first, because the directory written ahead of them needs their
    // lengths.
    std::vector<QByteArray> pictures;
    for (int size : sizes)
        pictures.push_back(png_bytes(brand_mark(size).convertToFormat(QImage::Format_ARGB32)));
    QByteArray out;
    // These two write the low byte first on any machine, as the format requires.
    auto put16 = [&out](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto put32 = [&out](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    };
    put16(0);
    put16(1); // icon
    put16(quint16(sizes.size()));
    // The data begins after the 6-byte header and one 16-byte entry per picture: with seven sizes
    // the first picture is at 6 + 112 = 118.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int side = sizes[i] >= 256 ? 0 : sizes[i]; // 0 stands for 256
        out.append(char(side));
        out.append(char(side));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(pictures[i].size()));
        put32(offset);
        offset += quint32(pictures[i].size());
    }
    // Must follow the order of the entries above, whose offsets were added up in that order.
    for (const QByteArray& picture : pictures)
        out.append(picture);
    return out;
}

// Rises from 0 at edge0 to 1 at edge1 with flat ends, and stays at 0 or 1 outside them: a quarter
// of the way gives about 0.16, halfway 0.5. The edges must differ.
double smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Channels run from 0 to 255 but keep their fractions, which the dithering in background needs.
struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A soft glow of `colour` around (cx, cy), `reach` in picture widths.
Rgb glow(Rgb base, Rgb colour, double strength, double x, double y, double cx, double cy,
         double reach, double aspect) {
    const double dx = x - cx;
    const double dy = (y - cy) / aspect;
    // 1 at the edge of the glow, where the weight below reaches 0, so the glow ends without a
    // visible rim. A reach of 0.55 is 1056 pixels in a picture 1920 wide.
    const double d = std::sqrt(dx * dx + dy * dy) / reach;
    const double w = strength * (1.0 - smooth(0.0, 1.0, d));
    return mix(base, colour, w);
}

// Dark navy in the top-left corner to indigo in the bottom-right, with two
// soft glows; dithered so the dark gradient shows no bands.
QImage background(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const Rgb navy{9, 14, 33};
    const Rgb deep{15, 23, 42};
    const Rgb indigo{49, 40, 120};
    const Rgb violet{88, 48, 160};
    const Rgb blue{37, 56, 140};
    // Holds each of 0 to 15 once, so a 4 by 4 block spreads its thresholds evenly.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double aspect = double(height) / width;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Dividing by height - 1 makes the last row exactly 1; both sides must be at least 2
        // pixels.
        const double v = double(y) / (height - 1);
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / (width - 1);
            const double t = smooth(0.0, 1.0, 0.55 * u + 0.45 * v);
            // The two blends overlap: indigo starts to come in at 0.35, before navy has fully
            // turned into `deep` at 0.5, so no seam shows between them.
            Rgb c = mix(mix(navy, deep, smooth(0.0, 0.5, t)), indigo, smooth(0.35, 1.0, t));
            // `v * aspect` puts the height in picture widths like `u`, which keeps the glows
            // round; that is why the last argument is 1.
            c = glow(c, blue, 0.45, u, v * aspect, 0.80, 0.12 * aspect, 0.55, 1.0);
            c = glow(c, violet, 0.35, u, v * aspect, 0.95, 0.95 * aspect, 0.45, 1.0);
            c = glow(c, navy, 0.5, u, v * aspect, 0.05, 0.05 * aspect, 0.35, 1.0);
            const double dither = (bayer[y & 3][x & 3] + 0.5) / 16.0;
            auto channel = [dither](double value) {
                // Rounds up on a share of the pixels equal to the fraction: 20.25 becomes 21 where
                // the matrix holds 12 to 15, a quarter of them, and 20 elsewhere.
                return std::clamp(int(std::floor(value + dither)), 0, 255);
            };
            line[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
        }
    }
    return image;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures ASSETS_FOLDER PACKAGING_FOLDER\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    assets.mkpath(QStringLiteral("backgrounds"));
    bool ok = write(assets.filePath(QStringLiteral("icon.png")), png_bytes(brand_mark(128)));
    // write stands to the left of `&& ok`, here and below, so each picture is still attempted
    // after an earlier one has failed, and the exit code remembers the failure. The sizes go from
    // small to large, and the appearance preview counts on the largest being last.
    ok = write(assets.filePath(QStringLiteral("app.ico")),
               ico_file({16, 24, 32, 48, 64, 128, 256})) &&
         ok;
    ok = write(assets.filePath(QStringLiteral("backgrounds/main_bg.png")),
               png_bytes(background(1920, 1080))) &&
         ok;
    const QDir packaging(QString::fromLocal8Bit(argv[2]));
    packaging.mkpath(QStringLiteral("icons"));
    ok = write_brand_mark_svg(packaging.filePath(QStringLiteral("org.kestro.Kestro.svg"))) && ok;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = write(packaging.filePath(QStringLiteral("icons/%1.png").arg(size)),
                   png_bytes(brand_mark(size).convertToFormat(QImage::Format_ARGB32))) &&
             ok;
    return ok ? 0 : 1;
}
