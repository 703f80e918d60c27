/*
 * Lays a report out on A4 pages with one QPainter and saves it as a PDF. write() opens the file,
 * the writer and the painter in that order, then places title, fields, table and drawing one below
 * another. Fields and table rows are measured in a font, given room by Pages::need() and drawn at
 * pages.y, which the drawing code itself then moves down. Lengths are device dots, converted from
 * millimetres by mm(). The painter has to end before the file is committed; a failure before the
 * commit leaves an older file at the path as it was.
 */
#include "ui/qt/utils/pdf_report.h"

#include "core/errors.h"
#include "ui/qt/utils/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace pdf_report {

namespace {

// The writer's resolution, mm() and the page area in Pages all use this value and must agree, or
// the layout would not match the paper.
constexpr int DPI = 300;
constexpr double MARGIN_MM = 15.0;

// An inch is 25.4 mm, so mm(25.4) is 300 dots and mm(15) about 177.
qreal mm(double millimetres) {
    return millimetres * DPI / 25.4;
}

const QColor INK(0x11, 0x18, 0x27);
const QColor MUTED(0x4b, 0x55, 0x63);
const QColor RULE(0xd1, 0xd5, 0xdb);
const QColor STRIPE(0xf3, 0xf4, 0xf6);

QFont font_of(qreal points, bool bold = false) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Draws pages top to bottom, starting a new page when the next block does
// not fit; every page gets its number at the foot.
class Pages {
public:
    // The area is worked out once, so the writer's page layout must be set before this runs. The 8
    // mm taken off the height hold the page number: foot() leaves 3 mm free and writes in the
    // other 5.
    Pages(QPdfWriter& writer, QPainter& painter) : writer(writer), painter(painter) {
        const QRect paint = writer.pageLayout().paintRectPixels(DPI);
        area = QRectF(0, 0, paint.width(), paint.height() - mm(8));
    }

    qreal width() const { return area.width(); }
    // Top of the free space on the current page, in dots. Callers add the height of what they
    // drew; only next_page() sets it back.
    qreal y = 0;

    // Room for `height` below y, on a new page when it does not fit here.
    // Returns true when a new page was started.
    bool need(qreal height) {
        // At the top of a page a block is accepted whatever its height: another page would offer
        // no more room and would leave this one blank.
        if (y + height <= area.bottom() || y == 0)
            return false;
        next_page();
        return true;
    }
    void next_page() {
        // The number goes on the page being left, so it has to be drawn before newPage() and
        // before the count goes up.
        foot();
        writer.newPage();
        ++count;
        y = 0;
    }
    void foot() {
        // A page can end between measuring a block and drawing it, so the caller's font and pen
        // are put back afterwards.
        painter.save();
        painter.setFont(font_of(8));
        painter.setPen(MUTED);
        painter.drawText(QRectF(0, area.bottom() + mm(3), area.width(), mm(5)),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Стр. %1").arg(count));
        painter.restore();
    }
    int pages() const { return count; }

private:
    QPdfWriter& writer;
    QPainter& painter;
    QRectF area;
    int count = 1;
};

// The height `text` takes wrapped into `width` in the painter's font.
qreal text_height(QPainter& painter, qreal width, const QString& text) {
    // The rectangle is far taller than a page, so that only the width limits the text. The font
    // must be set on the painter before the call.
    return painter.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text)
        .height();
}

// Column widths: each column's widest text (of a first share of the rows),
// made to fit the page; a column never narrower than its share of a tenth.
std::vector<qreal> column_widths(QPainter& painter, const Document& document, qreal page,
                                 qreal padding) {
    const int columns = static_cast<int>(document.columns.size());
    std::vector<qreal> widths(static_cast<size_t>(columns), 0.0);
    // Metrics are taken for the painter's device, so the widths come out in the PDF's dots and not
    // in screen pixels.
    const QFontMetricsF bold(font_of(9, true), painter.device());
    const QFontMetricsF plain(font_of(9), painter.device());
    for (int c = 0; c < columns; ++c)
        widths[size_t(c)] = bold.horizontalAdvance(document.columns[c]);
    // Only the first 2000 rows are measured, which bounds the work on long tables; a wider text
    // further down simply wraps in its cell.
    const size_t sample = std::min<size_t>(document.rows.size(), 2000);
    for (size_t r = 0; r < sample; ++r)
        for (int c = 0; c < columns && c < document.rows[r].size(); ++c)
            widths[size_t(c)] =
                std::max(widths[size_t(c)], plain.horizontalAdvance(document.rows[r][c]));
    qreal total = 0;
    for (qreal& width : widths) {
        // The cap keeps one long text from taking the whole page. With a page of 2000 and padding
        // of 20, texts of 1500 and 160 give 940 and 200, which the scaling below turns into about
        // 1649 and 351, together 2000.
        width = std::min(width, page * 0.45) + 2 * padding;
        total += width;
    }
    // Spread the page's width: more room to the columns that need it.
    for (qreal& width : widths)
        width = width / total * page;
    return widths;
}

} // namespace

int write(const QString& path, const Document& document) {
    // QSaveFile collects the output apart from the target and replaces it only in commit(), so an
    // exception on the way discards the new data.
    QSaveFile file(path);
    const auto fail = [&path](const QString& reason) {
        // The two-argument arg() fills both places at once, so a "%2" inside a file name is not
        // taken for a place marker.
        throw UserError(QStringLiteral("Не удалось сохранить PDF «%1»: %2")
                            .arg(QFileInfo(path).fileName(), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());

    QPdfWriter writer(&file);
    writer.setResolution(DPI);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MARGIN_MM, MARGIN_MM, MARGIN_MM, MARGIN_MM),
                                     QPageLayout::Millimeter));
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Kestro"));

    // Declared after the writer and the file, so that when an exception unwinds the painter goes
    // first, while its device still exists.
    QPainter painter;
    if (!painter.begin(&writer))
        fail(QStringLiteral("файл не открывается для записи"));
    Pages pages(writer, painter);
    const qreal width = pages.width();

    // The title and the line under it.
    painter.setPen(INK);
    painter.setFont(font_of(16, true));
    qreal height = text_height(painter, width, document.title);
    painter.drawText(QRectF(0, pages.y, width, height), Qt::TextWordWrap, document.title);
    pages.y += height + mm(1.5);
    if (!document.subtitle.isEmpty()) {
        painter.setFont(font_of(9));
        painter.setPen(MUTED);
        height = text_height(painter, width, document.subtitle);
        painter.drawText(QRectF(0, pages.y, width, height), Qt::TextWordWrap, document.subtitle);
        pages.y += height;
    }
    pages.y += mm(5);

    // The fields.
    const qreal label_width = mm(42);
    for (const auto& [label, value] : document.fields) {
        painter.setFont(font_of(10));
        // An empty value is shown as a dash, so the label does not stand alone.
        const QString shown = value.isEmpty() ? QStringLiteral("—") : value;
        height = std::max(text_height(painter, width - label_width, shown),
                          text_height(painter, label_width, label));
        // The taller of label and value decides, and the gap below is reserved too; a field
        // therefore moves to the next page whole.
        pages.need(height + mm(2));
        painter.setPen(MUTED);
        painter.drawText(QRectF(0, pages.y, label_width - mm(2), height), Qt::TextWordWrap, label);
        painter.setPen(INK);
        painter.drawText(QRectF(label_width, pages.y, width - label_width, height),
                         Qt::TextWordWrap, shown);
        pages.y += height + mm(2);
    }
    if (!document.fields.empty())
        pages.y += mm(3);

    // The table.
    if (!document.columns.isEmpty()) {
        const qreal padding = mm(1.5);
        const std::vector<qreal> widths = column_widths(painter, document, width, padding);
        // Leaves `font` set on the painter. value(c) gives an empty text for a row with too few
        // cells, so short rows are allowed. The result is good only for drawing in the same font.
        const auto row_height = [&](const QStringList& cells, const QFont& font) {
            painter.setFont(font);
            qreal tallest = 0;
            for (int c = 0; c < document.columns.size(); ++c)
                tallest = std::max(
                    tallest, text_height(painter, widths[size_t(c)] - 2 * padding, cells.value(c)));
            return tallest + 2 * padding;
        };
        const auto draw_row = [&](const QStringList& cells, const QFont& font, qreal h,
                                  const QColor* fill) {
            // The fill comes first, or it would cover the texts.
            if (fill)
                painter.fillRect(QRectF(0, pages.y, width, h), *fill);
            painter.setFont(font);
            painter.setPen(INK);
            qreal x = 0;
            for (int c = 0; c < document.columns.size(); ++c) {
                painter.drawText(QRectF(x + padding, pages.y + padding,
                                        widths[size_t(c)] - 2 * padding, h - 2 * padding),
                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                                 cells.value(c));
                // Each cell starts where the one before it ends; the widths add up to the page's
                // width, so the last cell ends at the right edge.
                x += widths[size_t(c)];
            }
            pages.y += h;
        };
        const QFont header_font = font_of(9, true);
        const QFont cell_font = font_of(9);
        const auto header = [&] {
            const qreal h = row_height(document.columns, header_font);
            draw_row(document.columns, header_font, h, nullptr);
            painter.setPen(QPen(RULE, mm(0.3)));
            // draw_row() has already moved y, so the line falls on the lower edge of the titles.
            painter.drawLine(QPointF(0, pages.y), QPointF(width, pages.y));
        };
        // Counting the first row in starts the table on a new page when only the titles would
        // still fit on this one.
        const qreal first =
            row_height(document.columns, header_font) +
            (document.rows.empty() ? 0 : row_height(document.rows.front(), cell_font));
        pages.need(first);
        header();
        for (size_t r = 0; r < document.rows.size(); ++r) {
            const bool bold = std::find(document.bold_rows.begin(), document.bold_rows.end(),
                                        static_cast<int>(r)) != document.bold_rows.end();
            const QFont& font = bold ? header_font : cell_font;
            // Column widths are the same on all pages, so the height stays valid if the row moves
            // to a new page.
            const qreal h = row_height(document.rows[r], font);
            if (pages.need(h))
                header();
            // Rows 1, 3, 5 counted from 0 are striped. The index runs on over page breaks, so the
            // stripes keep alternating.
            draw_row(document.rows[r], font, h, r % 2 == 1 ? &STRIPE : nullptr);
        }
        pages.y += mm(5);
    }

    // The drawing.
    if (document.drawing && document.drawing_height > 0) {
        const qreal h = mm(document.drawing_height);
        pages.need(h);
        // The callback may change the pen, the transform or the clipping; without the restore
        // these would carry over to the page number drawn below.
        painter.save();
        document.drawing(painter, QRectF(0, pages.y, width, h));
        painter.restore();
        pages.y += h;
    }

    // next_page() numbers only the pages it leaves, so the last one gets its number here.
    pages.foot();
    // Ending the painter writes out the rest of the PDF, so it must come before commit().
    if (!painter.end())
        fail(QStringLiteral("файл не записан"));
    if (!file.commit())
        fail(file.errorString());
    return pages.pages();
}

void offer_to_open(QWidget* parent, const QString& path) {
    // The question shows the path with the system's own separators, while the URL is built from
    // the path as given; fromLocalFile() escapes characters such as "#".
    if (dialogs::ask_yes_no(parent, QStringLiteral("Сохранить в PDF"),
                            QStringLiteral("Файл сохранён:\n%1\n\nОткрыть его?")
                                .arg(QDir::toNativeSeparators(path))))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace pdf_report
