#pragma once
// Reports on A4 paper as PDF files (QPdfWriter and QPainter): a title, a
// line under it (the date, a count), then fields as "label: value" lines, a
// table whose rows flow over as many pages as they need (the column titles
// again on every page), and a drawing below (a chart). The text is real
// text in an embedded font, so it can be selected and searched, Cyrillic
// included. Plain data in, a file out: the pages hand over texts only.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QWidget;
class QRectF;

namespace pdf_report {

struct Document {
    QString title;
    QString subtitle; // under the title, e.g. the date and the count
    // Label and value, one per line; a value may hold line breaks.
    std::vector<std::pair<QString, QString>> fields;
    // The table: column titles and rows of as many texts; no table when
    // there are no columns.
    QStringList columns;
    std::vector<QStringList> rows;
    // Rows drawn in bold (e.g. totals), by index into `rows`.
    std::vector<int> bold_rows;
    // A drawing after the table, `drawing_height` millimetres high, on a
    // page of its own when it does not fit below.
    std::function<void(QPainter& painter, const QRectF& area)> drawing;
    double drawing_height = 0.0;
};

// Writes `document` to `path` (replacing it). Raises UserError with a
// Russian message when the file cannot be written. Returns the page count.
int write(const QString& path, const Document& document);

// What "Сохранить в PDF" does after a file is written: offers to open it.
// `ask_open` goes through dialogs::ask_yes_no; the file opens with the
// desktop's PDF viewer.
void offer_to_open(QWidget* parent, const QString& path);

} // namespace pdf_report
