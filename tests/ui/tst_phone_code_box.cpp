// The phone codes as the boxes and the card show them: a flag the font
// draws fairly stays a flag; one it measures far wider than text (as a
// system whose fallback font measures flags wrongly does) becomes its two
// letters, so the code beside it is always seen. (The boxes and their lists
// on the real window system: tst_window_walk.)

#include "ui/qt/resources_rc.h"
#include "ui/qt/windows/forms/phone_code_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QtTest>

namespace {

// A font whose flags measure many times wider than text: the same font with
// a wide letter spacing, added to every glyph.
QFont wrongly_measuring_font() {
    QFont font = QApplication::font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 400);
    return font;
}

} // namespace

class TestPhoneCodeBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void shown_text_data();
    void shown_text();
};

void TestPhoneCodeBox::shown_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrong_flags");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a fair flag stays") << "🇬🇪 +995" << false << "🇬🇪 +995";
    QTest::newRow("a wrongly measured flag becomes its letters") << "🇬🇪 +995" << true << "GE +995";
    QTest::newRow("a code without a flag") << "+995" << true << "+995";
    QTest::newRow("flags inside the card's lines")
        << "• Основной — 🇬🇪 +995 555111222\n• Рабочий — 🇦🇲 +374 77123456" << true
        << "• Основной — GE +995 555111222\n• Рабочий — AM +374 77123456";
    QTest::newRow("a lone regional indicator is no flag") << "🇬 +995" << true << "🇬 +995";
    QTest::newRow("empty") << "" << true << "";
}

void TestPhoneCodeBox::shown_text() {
    QFETCH(QString, text);
    QFETCH(bool, wrong_flags);
    QFETCH(QString, shown);
    const QFontMetrics metrics(wrong_flags ? wrongly_measuring_font() : QApplication::font());
    if (!wrong_flags && metrics.horizontalAdvance(QStringLiteral("🇬🇪")) > 2 * metrics.height())
        QSKIP("this system's fonts measure flags wrongly themselves");
    QCOMPARE(phone_code_box::shown_text(text, metrics), shown);
}

QTEST_MAIN(TestPhoneCodeBox)
#include "tst_phone_code_box.moc"
