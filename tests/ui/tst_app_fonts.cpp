// The fonts the program carries for its signs: together they hold every sign
// the program draws besides letters and digits; at start they follow the
// look's family in the application font's family list, which widgets with
// style sheets keep, and which tables, headers, menus and tool tips get even
// where the platform sets fonts of their own for them; and text in the
// application font draws each sign with a real glyph, whatever the system's
// fonts hold.

#include "ui/qt/qt_app.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/app_fonts.h"

#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRawFont>
#include <QStringList>
#include <QTableView>
#include <QTextLayout>
#include <QtTest>

class TestAppFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void carried_fonts_hold_every_sign();
    void application_font_lists_the_look_then_the_carried();
    void styled_widgets_keep_the_list();
    void platform_fonts_for_classes_give_way();
    void every_sign_gets_a_glyph();

private:
    QString look_family;
};

void TestAppFonts::initTestCase() {
    resources_rc::register_resources();
    look_family = QApplication::font().family();
    app_fonts::install(*qApp);
}

void TestAppFonts::carried_fonts_hold_every_sign() {
    QList<QRawFont> fonts;
    for (const QString& file : app_fonts::font_files()) {
        QFile data(file);
        QVERIFY2(data.open(QIODevice::ReadOnly), qPrintable(file));
        const QRawFont font(data.readAll(), 12);
        QVERIFY2(font.isValid(), qPrintable(file));
        fonts << font;
    }
    const QString signs = app_fonts::program_signs();
    QVERIFY(signs.contains(QStringLiteral("₾")) && signs.contains(QStringLiteral("·")));
    for (const char32_t sign : signs.toUcs4()) {
        bool held = false;
        for (const QRawFont& font : fonts)
            held = held || font.supportsCharacter(uint(sign));
        QVERIFY2(held, qPrintable(QStringLiteral("U+%1 %2")
                                      .arg(uint(sign), 4, 16, QLatin1Char('0'))
                                      .arg(QString::fromUcs4(&sign, 1))));
    }
}

void TestAppFonts::application_font_lists_the_look_then_the_carried() {
    const QStringList carried = app_fonts::carried_families();
    QCOMPARE(carried, QStringList({"DejaVu Sans", "Noto Sans", "Noto Sans Armenian"}));
    const QStringList families = QApplication::font().families();
    QCOMPARE(families.first(), look_family);
    for (const QString& family : carried)
        QCOMPARE(families.count(family), qsizetype(1));
    // A second start of the set-up changes nothing.
    app_fonts::install(*qApp);
    QCOMPARE(QApplication::font().families(), families);
}

void TestAppFonts::styled_widgets_keep_the_list() {
    QLabel label(QStringLiteral("₾ 1,500 · $ 200"));
    label.setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600;"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.font().pixelSize(), 11);
    QCOMPARE(label.font().families(), QApplication::font().families());
}

void TestAppFonts::platform_fonts_for_classes_give_way() {
    // As the Windows platform sets them: item views, menus and tool tips in
    // fonts of their own, which know nothing of the carried families. (The
    // window walk checks the tables on the real Windows platform, where
    // choosing the look puts these fonts back.)
    theme::use_program_style();
    const QFont platform_font(QStringLiteral("Courier"), 9);
    for (const char* name : {"QAbstractItemView", "QHeaderView", "QMenu", "QTipLabel"})
        QApplication::setFont(platform_font, name);
    QCOMPARE(QApplication::font("QAbstractItemView").families(), platform_font.families());

    qt_app::set_up_application(*qApp);
    const QStringList families = QApplication::font().families();
    QCOMPARE(families.first(), look_family);
    QTableView table;
    QMenu menu;
    QCOMPARE(table.font().families(), families);
    QCOMPARE(table.horizontalHeader()->font().families(), families);
    QCOMPARE(menu.font().families(), families);
    QCOMPARE(QApplication::font("QTipLabel").families(), families);
}

void TestAppFonts::every_sign_gets_a_glyph() {
    QFont font = QApplication::font();
    for (const int weight : {400, 600}) {
        font.setWeight(QFont::Weight(weight));
        for (const char32_t sign : app_fonts::program_signs().toUcs4()) {
            if (sign == 0xFE0F)
                continue; // a variation selector draws nothing of its own
            QTextLayout layout(QString::fromUcs4(&sign, 1), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            bool drawn = false;
            for (const QGlyphRun& run : layout.glyphRuns())
                for (const quint32 glyph : run.glyphIndexes())
                    drawn = drawn || glyph != 0;
            QVERIFY2(drawn, qPrintable(QStringLiteral("U+%1 at weight %2")
                                           .arg(uint(sign), 4, 16, QLatin1Char('0'))
                                           .arg(weight)));
        }
    }
}

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
