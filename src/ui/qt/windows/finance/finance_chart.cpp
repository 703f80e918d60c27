/*
 * Turns monthly figures into bar charts, one band per currency, and draws them with the painter it
 * is given. Data goes from bands, which fills the gaps between months, to paint, which stacks the
 * bands, scales each to its own highest sum and asks month_labels where the axis texts fit. The
 * colours come in as a Colors value, made from a theme palette or fixed for paper.
 */
#include "ui/qt/windows/finance/finance_chart.h"

#include "core/constants/currencies.h"
#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/windows/finance/finance_texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace finance_chart {

// QColor's own parser takes names and # forms but not rgb() or rgba(), so those are matched first.
// The fourth number is a share from 0 to 1: "rgba(255,255,255,0.07)" gives white at 7% opacity.
// Without it the colour is opaque. A text that QColor does not know either gives an invalid
// colour.
QColor colour(const char* text) {
    const QString value = QString::fromUtf8(text).trimmed();
    static const QRegularExpression rgba(
        QStringLiteral(R"(^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([0-9.]+)\s*)?\)$)"));
    if (const QRegularExpressionMatch match = rgba.match(value); match.hasMatch()) {
        QColor parsed(match.captured(1).toInt(), match.captured(2).toInt(),
                      match.captured(3).toInt());
        if (match.hasCaptured(4))
            parsed.setAlphaF(std::clamp(match.captured(4).toFloat(), 0.0f, 1.0f));
        return parsed;
    }
    return QColor(value);
}

Colors screen_colors(const ThemePalette& palette) {
    Colors colors;
    colors.text = colour(palette.text);
    colors.muted = colour(palette.text_secondary);
    colors.grid = colors.muted;
    colors.grid.setAlphaF(0.35f);
    colors.bar = colour(palette.primary_button_start);
    return colors;
}

Colors paper_colors() {
    // In the member order of Colors: text, muted, grid, bar.
    return {QColor(0x11, 0x18, 0x27), QColor(0x4b, 0x55, 0x63), QColor(0xd1, 0xd5, 0xdb),
            QColor(0x25, 0x63, 0xeb)};
}

// Needs the months in date order: the first and last entries set the span from which the index
// into the sums is counted, and a month outside it would write past them.
std::vector<Band> bands(const std::vector<finance_service::MonthFigures>& months) {
    std::vector<Band> result;
    if (months.empty())
        return result;
    // Months counted on one scale, so a span over New Year is a plain subtraction: November 2023
    // is 24286 and February 2024 is 24289, which makes 4 bars. Below, key / 12 and key % 12 + 1
    // turn a count back into year and month.
    const int first = months.front().year * 12 + months.front().month - 1;
    const int last = months.back().year * 12 + months.back().month - 1;
    const int count = last - first + 1;
    std::vector<QString> currencies;
    for (const finance_service::MonthFigures& month : months)
        for (const finance_service::CurrencyFigure& figure : month.sums)
            if (std::find(currencies.begin(), currencies.end(), figure.currency) ==
                currencies.end())
                currencies.push_back(figure.currency);
    // In the currency table's order, other codes after those.
    const auto rank = [](const QString& code) {
        const auto known = currencies::CURRENCIES;
        for (size_t i = 0; i < known.size(); ++i)
            if (code == QLatin1String(known[i].code))
                return static_cast<int>(i);
        // Codes not in the table share this last rank, and the stable sort leaves them in the
        // order they were first met.
        return static_cast<int>(known.size());
    };
    std::stable_sort(currencies.begin(), currencies.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    QStringList labels;
    for (int key = first; key <= last; ++key)
        labels << finance_texts::month_short(key / 12, key % 12 + 1);
    for (const QString& currency : currencies) {
        // Starting from zeros keeps a place for a month without this currency; adding up covers
        // several figures of one month.
        Band band{currency, labels, std::vector<double>(static_cast<size_t>(count), 0.0)};
        for (const finance_service::MonthFigures& month : months)
            for (const finance_service::CurrencyFigure& figure : month.sums)
                if (figure.currency == currency)
                    band.sums[static_cast<size_t>(month.year * 12 + month.month - 1 - first)] +=
                        figure.sum;
        result.push_back(std::move(band));
    }
    return result;
}

std::vector<std::pair<int, QRectF>> month_labels(int count, const QRectF& bars, qreal label_width,
                                                 qreal line) {
    std::vector<std::pair<int, QRectF>> labels;
    if (count <= 0)
        return labels;
    const qreal slot = bars.width() / qreal(count);
    // The step is rounded up so that neighbouring labels start at least label_width apart: bars
    // 600 wide, labels 60 wide and 24 months give fit 10, step 3 and labels every 75. A chart
    // narrower than one label has fit 1 and labels just the first month.
    const int fit = std::max(1, static_cast<int>(bars.width() / label_width));
    const int step = std::max(1, (count + fit - 1) / fit);
    for (int month = 0; month < count; month += step) {
        const qreal centre = bars.left() + slot * month + slot / 2;
        // The inner max below keeps clamp's upper bound from falling under its lower one when the
        // chart is narrower than a label.
        QRectF label(centre - label_width / 2, bars.bottom() + 2, label_width, line);
        // Kept inside the chart; the first one so moved may reach over the
        // next one's place, which then stays empty.
        label.moveLeft(std::clamp(label.left(), bars.left(),
                                  std::max(bars.left(), bars.right() - label_width)));
        // With the numbers above and bars starting at 0, month 0 is moved from -17.5 to 0 and ends
        // at 60; month 3 would start at 57.5, so it is skipped and month 6 comes next.
        if (!labels.empty() && label.left() < labels.back().second.right())
            continue;
        labels.emplace_back(month, label);
    }
    return labels;
}

void paint(QPainter& painter, const QRectF& area, const std::vector<Band>& bands,
           const Colors& colors, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont& small = font;
    painter.setFont(small);
    // Measured for the painter's device, so the layout follows the resolution of the screen or the
    // paper.
    const QFontMetricsF metrics(small, painter.device());
    const qreal line = metrics.height();

    if (bands.empty()) {
        painter.setPen(colors.muted);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Нет данных за период"));
        painter.restore();
        return;
    }

    // There is one gap fewer than bands: two bands in a height of 212 with a line of 15 get a gap
    // of 12 and are 100 high each.
    const qreal gap = line * 0.8;
    const qreal band_height = (area.height() - gap * qreal(bands.size() - 1)) / qreal(bands.size());
    qreal top = area.top();
    for (const Band& band : bands) {
        const QRectF box(area.left(), top, area.width(), band_height);
        top += band_height + gap;

        double highest = 0.0;
        double total = 0.0;
        for (const double sum : band.sums) {
            highest = std::max(highest, sum);
            total += sum;
        }
        // Title: the currency and its sum over the months shown.
        QFont bold = small;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(colors.text);
        painter.drawText(
            QRectF(box.left(), box.top(), box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
            band.currency + QStringLiteral(" · ") + finance_texts::money(band.currency, total));
        painter.setFont(small);
        painter.setPen(colors.muted);
        painter.drawText(QRectF(box.left(), box.top(), box.width(), line),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("макс. ") + finance_texts::money(band.currency, highest));

        // Leaves 1.3 lines above for the title and 1.3 below for the month labels: a band 100 high
        // with a line of 15 has bars up to 61 high, from 19.5 to 80.5. The floor of 4 keeps the
        // height positive in a very low band.
        const QRectF bars(box.left(), box.top() + line * 1.3, box.width(),
                          std::max<qreal>(4.0, box.height() - line * 2.6));
        painter.setPen(QPen(colors.grid, 1.0));
        painter.drawLine(QPointF(bars.left(), bars.bottom()), QPointF(bars.right(), bars.bottom()));

        const int count = static_cast<int>(band.sums.size());
        const qreal slot = bars.width() / qreal(std::max(count, 1));
        const qreal width = std::max<qreal>(1.0, slot * 0.7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.bar);
        for (int i = 0; i < count; ++i) {
            const double sum = band.sums[static_cast<size_t>(i)];
            // Zero and negative sums get no bar, though a negative one still lowers the total in
            // the title. The check also keeps a zero highest out of the division below.
            if (sum <= 0.0 || highest <= 0.0)
                continue;
            const qreal height = bars.height() * (sum / highest);
            const QRectF bar(bars.left() + slot * i + (slot - width) / 2, bars.bottom() - height,
                             width, height);
            const qreal radius = std::min<qreal>(width / 2, 3.0);
            QPainterPath path;
            path.addRoundedRect(bar, radius, radius);
            painter.drawPath(path);
        }

        // Text is drawn with the pen, which was switched off for the bars.
        painter.setPen(colors.muted);
        const qreal label_width = metrics.horizontalAdvance(QStringLiteral("мар 2024")) + line;
        for (const auto& [month, label] : month_labels(count, bars, label_width, line))
            painter.drawText(label, Qt::AlignCenter, band.months.value(month));
    }
    painter.restore();
}

} // namespace finance_chart
