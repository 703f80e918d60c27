#pragma once
// The finance page's monthly bar chart: one band of bars per currency (sums
// in different currencies never share an axis), a bar per month from the
// first month with a sum to the last, drawn with QPainter in the colours it
// is given: the look's on screen, dark ink on white paper in the PDF.

#include "core/services/finance_service.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <utility>
#include <vector>

class QPainter;
struct ThemePalette;

namespace finance_chart {

struct Colors {
    QColor text;  // titles
    QColor muted; // axis texts
    QColor grid;  // the base line
    QColor bar;
};

// A colour text of a palette ("#2563eb", "rgba(255,255,255,0.07)").
QColor colour(const char* text);
Colors screen_colors(const ThemePalette& palette);
Colors paper_colors();

// One currency's bars.
struct Band {
    QString currency;
    QStringList months;       // "мар 2024"
    std::vector<double> sums; // one per month
};
// The bands of the months' figures: currencies in the figures' order, every
// month from the first to the last (months without a sum give 0).
std::vector<Band> bands(const std::vector<finance_service::MonthFigures>& months);

// Where the month labels of `count` bars spread over `bars` go, `label_width`
// wide and `line` high under them: as many as fit, evenly spaced, each over
// its month's bar as far as the chart's edges allow, none over another; the
// first month's always. Pairs of a month's index and its label's box.
std::vector<std::pair<int, QRectF>> month_labels(int count, const QRectF& bars, qreal label_width,
                                                 qreal line);

// Draws the bands into `area`; "Нет данных за период" when there are none.
// `font` is the font of the texts.
void paint(QPainter& painter, const QRectF& area, const std::vector<Band>& bands,
           const Colors& colors, const QFont& font);

} // namespace finance_chart
