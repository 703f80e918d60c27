// Asset paths, the compiled-in icon set, its build-time masks, tinted icons
// and the shipped pictures. Where Qt Svg is there (Linux), the masks and the
// style sheet's pictures are also held against the SVGs themselves.

#include "core/config/paths.h"
#include "core/config/settings.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/utils/system_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

#ifdef KESTRO_HAVE_QT_SVG
#include <QSvgRenderer>
#endif

using system_theme::Answer;

// Lets Answer travel through QVariant, as a column of test data does. The macro has to stand at
// global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

namespace {

// The 36 files of the compiled-in set.
const QStringList kIconSet = {"add.svg",        "archive.svg",    "arrow-down-white.svg",
                              "back.svg",       "building.svg",   "check.svg",
                              "chevron-up.svg", "clear.svg",      "delete.svg",
                              "edit.svg",       "error.svg",      "export.svg",
                              "filter.svg",     "finance.svg",    "folder.svg",
                              "home.svg",       "import.svg",     "info.svg",
                              "language.svg",   "menu_close.svg", "menu_open.svg",
                              "minus.svg",      "more.svg",       "plus.svg",
                              "reset.svg",      "search.svg",     "settings.svg",
                              "sort.svg",       "sort_down.svg",  "sort_up.svg",
                              "staff.svg",      "success.svg",    "table.svg",
                              "theme.svg",      "users.svg",      "warning.svg"};

QImage picture_of(const QIcon& icon) {
    return icon.pixmap(QSize(24, 24)).toImage();
}

// Every fully covered pixel has exactly `colour`, and there is at least one.
bool drawn_in(const QImage& image, const QColor& colour) {
    // Counted so that an empty picture fails: with no opaque pixel there is nothing to contradict
    // the colour, and the loop alone would accept it.
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Edges are smoothed and partly transparent, and their stored colour may be rounded,
            // so the exact comparison is kept to fully covered pixels. A drawing in a translucent
            // colour has none of these and therefore gives false.
            if (pixel.alpha() != 255)
                continue;
            if (pixel.rgb() != colour.rgb())
                return false;
            ++opaque;
        }
    return opaque > 0;
}

// Whether `a` and `b` are the same size and no channel of a pixel differs by
// more than `tolerance`; the first difference goes to the test log.
bool alike(const QImage& a, const QImage& b, int tolerance) {
    // Checked first, because the loops below use the coordinates of one picture to read the other.
    if (a.size() != b.size()) {
        qWarning() << "sizes" << a.size() << b.size();
        return false;
    }
    // The pictures may be stored in different formats, some with colour multiplied by alpha.
    // Bringing both to plain ARGB makes the channel values comparable; the tolerance then takes up
    // the rounding this leaves.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance) {
                qWarning() << "pixel" << column << row << Qt::hex << p << q;
                return false;
            }
        }
    return true;
}

#ifdef KESTRO_HAVE_QT_SVG
// The SVG at `path` drawn into a transparent side x side picture, tinted
// with `colour` when one is given: what the program drew before the masks.
QImage render_svg(const QString& path, int side, const QColor& colour = QColor()) {
    // A new QImage has undefined contents, so it is cleared before anything is drawn on it.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(path).render(&painter, QRectF(0, 0, side, side));
    if (colour.isValid()) {
        // SourceIn puts the colour where something is already drawn and multiplies its alpha by
        // the alpha found there. A smoothed edge at alpha 128 keeps 128 under an opaque tint, and
        // the transparent background stays transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}
#endif

// Whether Qt here reads SVG files at run time (its plugins, on Linux).
bool svg_plugin_present() {
    // Asked at run time and separate from KESTRO_HAVE_QT_SVG: that macro says whether the tests
    // can use QSvgRenderer, this says whether QIcon and QImage can open an SVG by themselves.
    return QImageReader::supportedImageFormats().contains("svg");
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // A tint test stores a theme setting, so each test and each data row starts from a fresh data
    // folder.
    void init() { test_env::fresh_data_dir(); }
    // Takes back the desktop answer that a tint row forces, also when the row fails, so that later
    // rows do not inherit it.
    void cleanup() { system_theme::force_answer(std::nullopt); }

    void paths_hang_off_the_base_folder();
    void icon_set_is_compiled_in_and_shipped();
    void own_drawings_keep_their_colours_data();
    void own_drawings_keep_their_colours();
    void tint_data();
    void tint();
    void tinted_picture_is_24_pixels_and_48_at_double_density();
    void masks_tint_like_the_svgs_data();
    void masks_tint_like_the_svgs();
    void style_sheet_pictures_data();
    void style_sheet_pictures();
    void style_sheet_pictures_draw_as_the_svgs_did();
    void pictures_come_from_the_assets_folder_data();
    void pictures_come_from_the_assets_folder();
    void unknown_names_give_empty_icons_data();
    void unknown_names_give_empty_icons();
    void broken_svg_falls_back_to_the_assets_file();
    void assets_copy_of_an_icon_is_tinted();
    void window_icon_holds_several_sizes();
    void background_is_large_enough();
};

void TestResources::paths_hang_off_the_base_folder() {
    const QString base = resources::get_base_dir();
    QCOMPARE(base, paths::base_dir());
    // Tests run from the build tree: a development run reads the source tree.
    QCOMPARE(base, QDir::cleanPath(KESTRO_SOURCE_DIR));
    QCOMPARE(resources::asset_path("backgrounds/main_bg.png"),
             base + "/assets/backgrounds/main_bg.png");
    QCOMPARE(resources::asset_path("add.svg"), base + "/assets/add.svg");
    QCOMPARE(resources::ui_path("qt/windows/main_window.ui"),
             base + "/ui/qt/windows/main_window.ui");
    QCOMPARE(resources::resource_path("add.svg"), QString(":/assets/add.svg"));
    QCOMPARE(resources::resource_path("backgrounds/x.png"), QString(":/assets/backgrounds/x.png"));
}

void TestResources::icon_set_is_compiled_in_and_shipped() {
    // Listed from the compiled-in folder and compared whole with the expected names, so a file too
    // many fails as well as a missing one. Both lists are sorted, which makes the order in
    // kIconSet irrelevant.
    const QStringList compiled = QDir(":/assets").entryList(QDir::Files, QDir::Name);
    QStringList expected = kIconSet;
    expected.sort();
    QCOMPARE(compiled, expected);
    QStringList masks;
    for (const QString& name : kIconSet) {
        const QByteArray embedded = test_env::read_file(resources::resource_path(name));
        // The shipped copy has to match the compiled-in one byte for byte. A change to an icon
        // must therefore reach both.
        QCOMPARE(test_env::read_file(resources::asset_path(name)), embedded);
#ifdef KESTRO_HAVE_QT_SVG
        QSvgRenderer renderer(resources::resource_path(name));
        QVERIFY2(renderer.isValid(), qPrintable(name));
#endif
        // Its masks: white, the coverage as alpha, 24 and 48 pixels.
        for (int scale : {1, 2}) {
            const QImage mask(resources::mask_path(name, scale));
            // Scale 1 gives 24 by 24 and scale 2 gives 48 by 48.
            QCOMPARE(mask.size(), QSize(24, 24) * scale);
            bool drawn = false;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x) {
                    const QColor pixel = mask.pixelColor(x, y);
                    // A fully transparent pixel shows no colour, so what it stores is not checked.
                    // The flag set below makes sure that the mask is not made of such pixels
                    // alone.
                    if (pixel.alpha() == 0)
                        continue;
                    drawn = true;
                    QVERIFY2(pixel.rgb() == QColor(Qt::white).rgb(), qPrintable(name));
                }
            QVERIFY2(drawn, qPrintable(name));
            masks << QFileInfo(resources::mask_path(name, scale)).fileName();
        }
    }
    QVERIFY(QFileInfo(resources::asset_path("LICENSE-lucide")).isFile());
    masks.sort();
    // The 36 icons with two masks each make 72 names, and the folder must hold exactly these. A
    // mask left behind by a removed icon fails here.
    QCOMPARE(QDir(":/icon_masks").entryList(QDir::Files, QDir::Name), masks);
}

// Each drawing is rendered at the size of its view box, so one unit of the SVG is one pixel and
// the points can be read straight from the drawing. Each row has a point on a stroke, where the
// colour is expected, and one in the empty background.
void TestResources::own_drawings_keep_their_colours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<QPoint>("on_stroke");
    QTest::addColumn<QPoint>("off_stroke");
    QTest::addColumn<QColor>("colour");
    // Points on the strokes of the drawings at their own view box size.
    QTest::newRow("check mark") << "check.svg" << 24 << QPoint(14, 11) << QPoint(4, 4)
                                << QColor("#ffffff");
    QTest::newRow("date arrow") << "arrow-down-white.svg" << 20 << QPoint(10, 12) << QPoint(10, 4)
                                << QColor("#c3c8fe");
}

void TestResources::own_drawings_keep_their_colours() {
#ifndef KESTRO_HAVE_QT_SVG
    QSKIP("no Qt Svg in this build to draw the SVGs with");
#else
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(QPoint, on_stroke);
    QFETCH(QPoint, off_stroke);
    QFETCH(QColor, colour);
    // No colour is passed, so the drawing is not tinted and shows the colours written in the SVG.
    const QImage image = render_svg(resources::resource_path(name), side);
    // An exact comparison, so the point has to lie where the stroke covers the pixel fully; an
    // edge pixel would carry partial alpha.
    QCOMPARE(image.pixelColor(on_stroke), colour);
    QCOMPARE(image.pixelColor(off_stroke).alpha(), 0);
#endif
}

// An empty colour asks for the default tint. The delete icon is red in each of the three themes
// tried; the others are white under kestro and dark and black under light. A colour given by the
// caller goes before both rules.
void TestResources::tint_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Answer>("desktop");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("expected");
    const QColor red("#ef4444");
    const QColor white("#ffffff");
    const QColor black("#000000");
    QTest::newRow("delete, kestro") << "kestro" << Answer::None << "delete.svg"
                                    << "" << red;
    QTest::newRow("delete, dark") << "dark" << Answer::None << "delete.svg"
                                  << "" << red;
    QTest::newRow("delete, light") << "light" << Answer::None << "delete.svg"
                                   << "" << red;
    QTest::newRow("delete, asked grey") << "light" << Answer::None << "delete.svg"
                                        << "#9ca3af" << QColor("#9ca3af");
    QTest::newRow("add, kestro") << "kestro" << Answer::None << "add.svg"
                                 << "" << white;
    QTest::newRow("add, dark") << "dark" << Answer::None << "add.svg"
                               << "" << white;
    QTest::newRow("add, light") << "light" << Answer::None << "add.svg"
                                << "" << black;
    // With the system setting the desktop's answer decides, and a desktop that gives none counts
    // as light, so the icon is black.
    QTest::newRow("add, system dark") << "system" << Answer::Dark << "add.svg"
                                      << "" << white;
    QTest::newRow("add, system light") << "system" << Answer::Light << "add.svg"
                                       << "" << black;
    QTest::newRow("add, system silent") << "system" << Answer::None << "add.svg"
                                        << "" << black;
    // A setting that names no known theme gives the white tint, as kestro does, and not the black
    // of a silent desktop.
    QTest::newRow("add, unknown setting") << "sepia" << Answer::None << "add.svg"
                                          << "" << white;
    QTest::newRow("explicit colour wins") << "light" << Answer::None << "add.svg"
                                          << "#c084fc" << QColor("#c084fc");
    QTest::newRow("own drawing tinted too") << "dark" << Answer::None << "check.svg"
                                            << "#22c55e" << QColor("#22c55e");
    QTest::newRow("filled dots tinted") << "light" << Answer::None << "theme.svg"
                                        << "" << black;
}

void TestResources::tint() {
    QFETCH(QString, setting);
    QFETCH(Answer, desktop);
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QFETCH(QColor, expected);
    // The setting and the desktop answer are put in place before the icon is asked for, since the
    // default tint depends on them.
    settings::set_theme(setting);
    system_theme::force_answer(desktop);
    const QIcon icon = resources::get_icon(name, colour);
    QVERIFY(!icon.isNull());
    QVERIFY(drawn_in(picture_of(icon), expected));
}

void TestResources::tinted_picture_is_24_pixels_and_48_at_double_density() {
    const QIcon icon = resources::get_icon("search.svg", "#9ca3af");
    // The icon holds two pictures, one for each density. The sizes asked for below are served from
    // these two.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(24, 24), QSize(48, 48)}));
    QCOMPARE(icon.pixmap(QSize(24, 24)).size(), QSize(24, 24));
    // Qt scales the 24-pixel picture for smaller sizes; it is never redrawn
    // larger, nor taken from the 48-pixel one on a screen of normal density.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    // QIcon scales down but not up, so asking for 30 or 48 gives back the 24-pixel picture.
    QCOMPARE(icon.pixmap(QSize(30, 30)).size(), QSize(24, 24));
    QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(24, 24));
    // At twice the density: the 48-pixel picture, scaled like the other.
    const QPixmap sharp = icon.pixmap(QSize(24, 24), 2.0);
    // Size counts real pixels: 24 logical pixels at a ratio of 2 are 48 real ones. In the same way
    // 18 becomes 36 below, scaled down from the 48-pixel picture.
    QCOMPARE(sharp.size(), QSize(48, 48));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(icon.pixmap(QSize(18, 18), 2.0).size(), QSize(36, 36));
    QVERIFY(drawn_in(sharp.toImage(), QColor("#9ca3af")));
    // Calling colorize_svg directly with a compiled-in path has to give the same pair of sizes as
    // get_icon.
    QCOMPARE(resources::colorize_svg(":/assets/plus.svg", "#ffffff").availableSizes(),
             (QList<QSize>{QSize(24, 24), QSize(48, 48)}));
}

void TestResources::masks_tint_like_the_svgs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    // Every icon in a tint of the window, and a few in the other colours of
    // the program (red, white, an accent, a translucent one).
    for (const QString& name : kIconSet)
        QTest::newRow(qPrintable(name + " grey")) << name << "#9ca3af";
    QTest::newRow("delete red") << "delete.svg"
                                << "#ef4444";
    QTest::newRow("plus white") << "plus.svg"
                                << "#ffffff";
    QTest::newRow("sort accent") << "sort_up.svg"
                                 << "#c084fc";
    // Qt reads eight digits as alpha, red, green, blue: alpha 0x80, which is 128, and the colour
    // #112233. The tint's alpha combines with the coverage, so even a fully covered pixel comes
    // out at 128.
    QTest::newRow("palette translucent") << "theme.svg"
                                         << "#80112233";
    QTest::newRow("check mark black") << "check.svg"
                                      << "#000000";
}

void TestResources::masks_tint_like_the_svgs() {
#ifndef KESTRO_HAVE_QT_SVG
    QSKIP("no Qt Svg in this build to draw the SVGs with");
#else
    QFETCH(QString, name);
    QFETCH(QString, colour);
    const QIcon icon = resources::get_icon(name, colour);
    const QString svg = resources::resource_path(name);
    // The icon is made from the masks and the reference is drawn from the SVG, so the two reach
    // the picture by different ways. A difference of 2 in a channel is allowed for rounding.
    QVERIFY(alike(icon.pixmap(QSize(24, 24)).toImage(), render_svg(svg, 24, QColor(colour)), 2));
    // At double density the reference is drawn at 48 pixels, not enlarged from 24, so this holds
    // the second mask against the SVG by itself.
    QVERIFY(
        alike(icon.pixmap(QSize(24, 24), 2.0).toImage(), render_svg(svg, 48, QColor(colour)), 2));
#endif
}

// The side is the size at normal density; the picture for double density has to be twice that, so
// 17 goes with 34 and 16 with 32.
void TestResources::style_sheet_pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<QColor>("colour");
    // The sizes the style sheet draws them at (the indicator, the arrow).
    QTest::newRow("check mark") << "check.svg" << 17 << QColor("#ffffff");
    QTest::newRow("date arrow") << "arrow-down-white.svg" << 16 << QColor("#c3c8fe");
}

void TestResources::style_sheet_pictures() {
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(QColor, colour);
    // In their own colours, at the drawn size and twice that.
    const QString path = ":/icon_pictures/" + name + ".png";
    const QImage one(path);
    const QImage two(":/icon_pictures/" + name + "@2x.png");
    QCOMPARE(one.size(), QSize(side, side));
    QCOMPARE(two.size(), QSize(2 * side, 2 * side));
    QVERIFY(drawn_in(one, colour));
    QVERIFY(drawn_in(two, colour));
    // Named by the style sheet of every look.
    QVERIFY(theme::build_qss(theme::current_palette()).contains("url(" + path + ")"));
#ifdef KESTRO_HAVE_QT_SVG
    const QString svg = resources::resource_path(name);
    QVERIFY(alike(one, render_svg(svg, side), 2));
    QVERIFY(alike(two, render_svg(svg, 2 * side), 2));
#endif
}

void TestResources::style_sheet_pictures_draw_as_the_svgs_did() {
    if (!svg_plugin_present())
        QSKIP("Qt reads no SVG files here");
    // A checked box and a date box of the client form under the style sheet
    // as it is, and as it was when it named the SVGs.
    QWidget panel;
    // Style sheet selectors can match a widget by its object name, so the two boxes sit in a
    // parent named like the form's panel.
    panel.setObjectName("add_panel");
    auto* box = new QCheckBox(&panel);
    // The check mark is drawn in the checked state, so an unchecked box would leave nothing to
    // compare.
    box->setChecked(true);
    auto* date = new QDateEdit(&panel);
    // With a calendar popup the date box shows a drop-down arrow in place of the two spin buttons,
    // and that arrow is the picture under test.
    date->setCalendarPopup(true);
    date->setGeometry(40, 0, 150, 40);
    const QString sheet = theme::build_qss(theme::current_palette());
    QString old_sheet = sheet;
    for (const QString name : {"check.svg", "arrow-down-white.svg"})
        old_sheet.replace(":/icon_pictures/" + name + ".png", resources::resource_path(name));
    // If the replacement found nothing, the two sheets would be the same and the comparison below
    // would pass without testing anything.
    QVERIFY(old_sheet != sheet);
    // The sheet is set on the whole application and both boxes are then drawn into images; grab()
    // does this without the panel being on the screen.
    const auto looks = [&](const QString& style) {
        qApp->setStyleSheet(style);
        return QList<QImage>{box->grab().toImage(), date->grab().toImage()};
    };
    const QList<QImage> before = looks(old_sheet);
    const QList<QImage> now = looks(sheet);
    // Taken off before the comparisons: a failed QVERIFY leaves the function at once, and the
    // sheet would stay on for the following tests.
    qApp->setStyleSheet(QString());
    QVERIFY(alike(now[0], before[0], 2));
    QVERIFY(alike(now[1], before[1], 2));
}

void TestResources::pictures_come_from_the_assets_folder_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("window icon") << "app.ico";
    QTest::newRow("brand picture") << "icon.png";
}

void TestResources::pictures_come_from_the_assets_folder() {
    QFETCH(QString, name);
    // Shows first that the picture is not compiled in, so an icon that does load below has to come
    // from the assets folder.
    QVERIFY(!QFileInfo::exists(resources::resource_path(name)));
    QVERIFY(QFileInfo(resources::asset_path(name)).isFile());
    const QIcon icon = resources::get_icon(name);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
}

// The names differ from real ones in one way each: add is not completed to add.svg, and add.txt is
// not taken for it. The last row shows that asking for a colour does not make an icon out of a
// missing file.
void TestResources::unknown_names_give_empty_icons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::newRow("no extension") << "add"
                                  << "";
    QTest::newRow("other extension") << "add.txt"
                                     << "";
    QTest::newRow("svg in neither place") << "missing.svg"
                                          << "";
    QTest::newRow("png in neither place") << "missing.png"
                                          << "";
    QTest::newRow("ico in neither place") << "missing.ico"
                                          << "";
    QTest::newRow("tinted, in neither place") << "missing.svg"
                                              << "#ffffff";
}

void TestResources::unknown_names_give_empty_icons() {
    QFETCH(QString, name);
    QFETCH(QString, colour);
    // The icon has to be null, not merely blank, so that callers can test for it with isNull().
    QVERIFY(resources::get_icon(name, colour).isNull());
}

void TestResources::broken_svg_falls_back_to_the_assets_file() {
    if (!svg_plugin_present())
        QSKIP("Qt reads no SVG files here, so the untinted file shows nothing");
    // The damaged file carries the name of a shipped icon on purpose: the fallback needs a file of
    // that name in the assets folder.
    const QString broken = QDir(test_env::temp_dir()).filePath("add.svg");
    test_env::write_file(broken, "<svg this is not");
    const QIcon icon = resources::colorize_svg(broken, "#ff0000");
    QVERIFY(!icon.isNull());
    // The assets file as it is: its strokes in their own colour (black), not red.
    QVERIFY(drawn_in(picture_of(icon), QColor("#000000")));
}

void TestResources::assets_copy_of_an_icon_is_tinted() {
    // The shipped copy holds the same drawing as the compiled-in icon.
    const QIcon icon = resources::colorize_svg(resources::asset_path("add.svg"), "#ff0000");
    QVERIFY(drawn_in(picture_of(icon), QColor("#ff0000")));
    // Another drawing under a name of the set is not taken for it.
    const QString other = QDir(test_env::temp_dir()).filePath("add.svg");
    // The file is called add.svg but holds the minus drawing. What it contains has to decide,
    // because going by the name would give a red plus.
    test_env::write_file(other, test_env::read_file(resources::resource_path("minus.svg")));
    // Rules out a drawing in full red and nothing more: an empty picture or one in another colour
    // passes too, so the result may depend on whether Qt can read SVG files here.
    QVERIFY(!drawn_in(picture_of(resources::colorize_svg(other, "#ff0000")), QColor("#ff0000")));
}

void TestResources::window_icon_holds_several_sizes() {
    QImageReader reader(resources::asset_path("app.ico"));
    QVERIFY(reader.canRead());
    QList<int> sides;
    // The reader starts at the first picture of the file, so it reads before it moves on. The loop
    // ends when there is no further picture to jump to.
    do {
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Each picture has to be square, which is why the width alone is noted as its size.
        QCOMPARE(image.width(), image.height());
        sides << image.width();
    } while (reader.jumpToNextImage());
    QVERIFY(sides.contains(16));
    QVERIFY(sides.contains(32));
    QVERIFY(sides.contains(48));
    QVERIFY(sides.contains(256));
}

void TestResources::background_is_large_enough() {
    const QImage image(resources::asset_path("backgrounds/main_bg.png"));
    // A file that is absent or cannot be read gives an image of width 0, so the test ends here and
    // does not go on to ask for pixels.
    QVERIFY(image.width() >= 1920);
    QVERIFY(image.height() >= 1080);
    // Dark navy at the top-left, bluer and lighter towards the bottom-right.
    const QColor top_left = image.pixelColor(0, 0);
    // Coordinates start at 0, so the last pixel is at width - 1 and height - 1.
    const QColor bottom_right = image.pixelColor(image.width() - 1, image.height() - 1);
    // Lightness runs from 0 to 255, so a value below 40 is close to black.
    QVERIFY(top_left.lightness() < 40);
    QVERIFY(bottom_right.lightness() > top_left.lightness());
    QVERIFY(bottom_right.blue() > bottom_right.green());
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
