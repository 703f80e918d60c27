// Reports as PDF: the file is a PDF on A4 paper, its text is real text whose
// characters (Cyrillic included) are mapped back to Unicode, so it can be
// selected and searched; long tables flow over pages; a file that cannot be
// written is said, and an old file stays as it was.

#include "core/errors.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/utils/app_fonts.h"
#include "ui/qt/utils/pdf_report.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <zlib.h>

namespace {

// The contents of every compressed stream of a PDF file.
QList<QByteArray> inflated_streams(const QByteArray& pdf) {
    QList<QByteArray> streams;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        qsizetype begin = at + 6;
        if (pdf.mid(begin, 2) == "\r\n")
            begin += 2;
        else if (pdf.at(begin) == '\n')
            begin += 1;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        const QByteArray packed = pdf.mid(begin, end - begin);
        QByteArray out(qMax<qsizetype>(packed.size() * 20, 1 << 16), '\0');
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.constData()),
                       static_cast<uLong>(packed.size())) == Z_OK)
            streams << out.left(static_cast<qsizetype>(size));
        else
            streams << packed;
        at = end + 9;
    }
    return streams;
}

// Every Unicode character the PDF's fonts map their glyphs back to (their
// ToUnicode maps): the characters a reader can select and copy. Every
// four-digit code of the maps' bfchar and bfrange blocks is taken (glyph
// numbers among them, which are small and never Cyrillic).
QSet<char16_t> mapped_characters(const QByteArray& pdf) {
    QSet<char16_t> characters;
    static const QRegularExpression block(
        QStringLiteral(R"(begin(bfchar|bfrange)(.*?)endbf(char|range))"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    QList<QByteArray> texts = inflated_streams(pdf);
    texts << pdf; // maps written without compression
    for (const QByteArray& stream : texts) {
        const QString text = QString::fromLatin1(stream);
        for (auto blocks = block.globalMatch(text); blocks.hasNext();) {
            const QString inside = blocks.next().captured(2);
            for (auto codes = code.globalMatch(inside); codes.hasNext();)
                characters.insert(
                    static_cast<char16_t>(codes.next().captured(1).toUShort(nullptr, 16)));
        }
    }
    return characters;
}

// The pages' sizes in points, from their media boxes.
QList<QSizeF> page_sizes(const QByteArray& pdf) {
    QList<QSizeF> sizes;
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

int page_count(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page[^s])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

pdf_report::Document card() {
    pdf_report::Document document;
    document.title = QStringLiteral("Клиент 01/000123");
    document.subtitle = QStringLiteral("Сформирован 05.03.2024 10:00");
    document.fields = {{QStringLiteral("Название"), QStringLiteral("ООО «Жёлтый ёж»")},
                       {QStringLiteral("Услуги"),
                        QStringLiteral("• Охрана — ₾ 150\n• Монтаж — $ 40")},
                       {QStringLiteral("Комментарий"), QString()}};
    return document;
}

} // namespace

class TestPdfReport : public QObject {
    Q_OBJECT

private slots:
    // The program's fonts, as the program has them (the currency signs).
    void initTestCase() {
        resources_rc::register_resources();
        app_fonts::install(*qApp);
    }
    void card_is_a4_with_selectable_cyrillic();
    void long_table_flows_over_pages_data();
    void long_table_flows_over_pages();
    void drawing_is_drawn();
    void unwritable_file_is_said();
};

void TestPdfReport::card_is_a4_with_selectable_cyrillic() {
    const QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("карточка.pdf"));
    QCOMPARE(pdf_report::write(path, card()), 1);
    if (qEnvironmentVariableIsSet("KESTRO_KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("KESTRO_KEEP_PDF"));
    const QByteArray pdf = test_env::read_file(path);
    QVERIFY(pdf.startsWith("%PDF-1."));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    const QList<QSizeF> sizes = page_sizes(pdf);
    QVERIFY(!sizes.isEmpty());
    for (const QSizeF& size : sizes) {
        // A4: 210 × 297 mm, 595.3 × 841.9 points, upright.
        QVERIFY2(qAbs(size.width() - 595.3) < 1.0, qPrintable(QString::number(size.width())));
        QVERIFY2(qAbs(size.height() - 841.9) < 1.0, qPrintable(QString::number(size.height())));
    }
    QCOMPARE(page_count(pdf), 1);
    // Text, not pictures of it: the fonts map their glyphs back to every
    // letter written, the Cyrillic ones and the currency signs among them.
    QVERIFY(pdf.contains("/ToUnicode"));
    const QSet<char16_t> mapped = mapped_characters(pdf);
    const QString written = QStringLiteral(
        "КлиентНазваниеЖёлтыйёжУслугиОхрана₾Монтаж$"
        "Комментарий—");
    for (const QChar c : written)
        QVERIFY2(mapped.contains(c.unicode()), qPrintable(QString(c)));
}

void TestPdfReport::long_table_flows_over_pages_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("a few") << 10 << 1;
    QTest::newRow("many") << 300 << 4;
}

void TestPdfReport::long_table_flows_over_pages() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    pdf_report::Document document;
    document.title = QStringLiteral("Клиенты");
    document.subtitle = QStringLiteral("05.03.2024 · всего: %1").arg(rows);
    document.columns = {QStringLiteral("Номер"), QStringLiteral("Название"),
                        QStringLiteral("Адрес")};
    for (int i = 0; i < rows; ++i)
        document.rows.push_back({QStringLiteral("01/%1").arg(i, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("Клиент %1").arg(i),
                                 QStringLiteral("г. Тбилиси, ул. Руставели, %1").arg(i)});
    const QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("список.pdf"));
    const int written = pdf_report::write(path, document);
    const QByteArray pdf = test_env::read_file(path);
    QCOMPARE(page_count(pdf), written);
    QVERIFY2(written >= pages && written <= pages * 3, qPrintable(QString::number(written)));
    QCOMPARE(page_sizes(pdf).size(), written);
}

void TestPdfReport::drawing_is_drawn() {
    pdf_report::Document document = card();
    bool drawn = false;
    QRectF given;
    document.drawing_height = 50;
    document.drawing = [&](QPainter& painter, const QRectF& area) {
        drawn = true;
        given = area;
        painter.drawText(area, QStringLiteral("График"));
    };
    const QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("график.pdf"));
    pdf_report::write(path, document);
    QVERIFY(drawn);
    // 50 mm at the writer's 300 dots per inch.
    QVERIFY(qAbs(given.height() - 50 * 300 / 25.4) < 1.0);
    QVERIFY(mapped_characters(test_env::read_file(path)).contains(u'ф'));
}

void TestPdfReport::unwritable_file_is_said() {
    const QString folder = test_env::temp_dir();
    const QString kept = QDir(folder).filePath(QStringLiteral("старый.pdf"));
    test_env::write_file(kept, "old");
    // A folder in the way of the file: nothing written, the error said.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("папка.pdf")));
    QVERIFY_THROWS_EXCEPTION(
        UserError, pdf_report::write(QDir(folder).filePath(QStringLiteral("папка.pdf")), card()));
    QVERIFY_THROWS_EXCEPTION(
        UserError,
        pdf_report::write(QDir(folder).filePath(QStringLiteral("нет/файл.pdf")), card()));
    QCOMPARE(test_env::read_file(kept), QByteArray("old"));
}

QTEST_MAIN(TestPdfReport)
#include "tst_pdf_report.moc"
