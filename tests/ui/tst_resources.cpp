// Asset paths, the compiled-in icon set, tinted icons and the shipped pictures.

#include "core/config/paths.h"
#include "core/config/settings.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/utils/system_theme.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using system_theme::Answer;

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
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() != 255)
                continue;
            if (pixel.rgb() != colour.rgb())
                return false;
            ++opaque;
        }
    return opaque > 0;
}

QImage render_svg(const QString& path, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(path).render(&painter);
    return image;
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() { test_env::fresh_data_dir(); }
    void cleanup() { system_theme::force_answer(std::nullopt); }

    void paths_hang_off_the_base_folder();
    void icon_set_is_compiled_in_and_shipped();
    void own_drawings_keep_their_colours_data();
    void own_drawings_keep_their_colours();
    void tint_data();
    void tint();
    void tinted_picture_is_always_24_pixels();
    void pictures_come_from_the_assets_folder_data();
    void pictures_come_from_the_assets_folder();
    void unknown_names_give_empty_icons_data();
    void unknown_names_give_empty_icons();
    void broken_svg_falls_back_to_the_assets_file();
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
    const QStringList compiled = QDir(":/assets").entryList(QDir::Files, QDir::Name);
    QStringList expected = kIconSet;
    expected.sort();
    QCOMPARE(compiled, expected);
    for (const QString& name : kIconSet) {
        const QByteArray embedded = test_env::read_file(resources::resource_path(name));
        QCOMPARE(test_env::read_file(resources::asset_path(name)), embedded);
        QSvgRenderer renderer(resources::resource_path(name));
        QVERIFY2(renderer.isValid(), qPrintable(name));
    }
    QVERIFY(QFileInfo(resources::asset_path("LICENSE-lucide")).isFile());
}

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
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(QPoint, on_stroke);
    QFETCH(QPoint, off_stroke);
    QFETCH(QColor, colour);
    const QImage image = render_svg(resources::resource_path(name), side);
    QCOMPARE(image.pixelColor(on_stroke), colour);
    QCOMPARE(image.pixelColor(off_stroke).alpha(), 0);
}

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
    QTest::newRow("add, system dark") << "system" << Answer::Dark << "add.svg"
                                      << "" << white;
    QTest::newRow("add, system light") << "system" << Answer::Light << "add.svg"
                                       << "" << black;
    QTest::newRow("add, system silent") << "system" << Answer::None << "add.svg"
                                        << "" << black;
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
    settings::set_theme(setting);
    system_theme::force_answer(desktop);
    const QIcon icon = resources::get_icon(name, colour);
    QVERIFY(!icon.isNull());
    QVERIFY(drawn_in(picture_of(icon), expected));
}

void TestResources::tinted_picture_is_always_24_pixels() {
    const QIcon icon = resources::get_icon("search.svg", "#9ca3af");
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
    QCOMPARE(icon.pixmap(QSize(24, 24)).size(), QSize(24, 24));
    // Qt scales the one picture for smaller sizes; it is never redrawn larger.
    QCOMPARE(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    QCOMPARE(icon.pixmap(QSize(30, 30)).size(), QSize(24, 24));
    QCOMPARE(resources::colorize_svg(":/assets/plus.svg", "#ffffff").availableSizes(),
             QList<QSize>{QSize(24, 24)});
}

void TestResources::pictures_come_from_the_assets_folder_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("window icon") << "app.ico";
    QTest::newRow("brand picture") << "icon.png";
}

void TestResources::pictures_come_from_the_assets_folder() {
    QFETCH(QString, name);
    QVERIFY(!QFileInfo::exists(resources::resource_path(name)));
    QVERIFY(QFileInfo(resources::asset_path(name)).isFile());
    const QIcon icon = resources::get_icon(name);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(QSize(32, 32)).isNull());
}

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
    QVERIFY(resources::get_icon(name, colour).isNull());
}

void TestResources::broken_svg_falls_back_to_the_assets_file() {
    const QString broken = QDir(test_env::temp_dir()).filePath("add.svg");
    test_env::write_file(broken, "<svg this is not");
    const QIcon icon = resources::colorize_svg(broken, "#ff0000");
    QVERIFY(!icon.isNull());
    // The assets file as it is: its strokes in their own colour (black), not red.
    QVERIFY(drawn_in(picture_of(icon), QColor("#000000")));
}

void TestResources::window_icon_holds_several_sizes() {
    QImageReader reader(resources::asset_path("app.ico"));
    QVERIFY(reader.canRead());
    QList<int> sides;
    do {
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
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
    QVERIFY(image.width() >= 1920);
    QVERIFY(image.height() >= 1080);
    // Dark navy at the top-left, bluer and lighter towards the bottom-right.
    const QColor top_left = image.pixelColor(0, 0);
    const QColor bottom_right = image.pixelColor(image.width() - 1, image.height() - 1);
    QVERIFY(top_left.lightness() < 40);
    QVERIFY(bottom_right.lightness() > top_left.lightness());
    QVERIFY(bottom_right.blue() > bottom_right.green());
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
