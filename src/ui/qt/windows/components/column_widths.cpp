#include "ui/qt/windows/components/column_widths.h"

#include "core/storage/register_cache.h"
#include "ui/qt/windows/components/table.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <array>

namespace column_widths {

namespace {

using namespace register_cache;

const char* const FITTER = "_column_fitter";

bool shares_spare_width(int column) {
    return column == NAME_COLUMN || column == ADDRESS_COLUMN;
}

// When the table is too narrow for every column's text, these give way
// first, in this order, down to their header's width, so that the name and
// the address keep their share.
constexpr std::array<int, 3> GIVING_WAY{AMOUNT_COLUMN, BRANCH_COLUMN, PHONE_COLUMN};

// The room the row painter leaves around a cell's text (see RowCardDelegate),
// with a little air.
int room_around_text(const QTableView* table, int column) {
    const int margins =
        (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) * 2;
    int insets = 0;
    switch (column) {
    case NUMBER_COLUMN:
        insets = 18 + 8;
        break;
    case PHONE_COLUMN:
        insets = 12 + 12;
        break;
    case BRANCH_COLUMN:
        insets = 8 + 18;
        break;
    default:
        break;
    }
    return margins + insets + 16;
}

class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* table) : QObject(table), table(table) {
        table->viewport()->installEventFilter(this);
    }

    void measure() {
        const QFontMetrics metrics(table->font());
        const QHeaderView* header = table->horizontalHeader();
        const QAbstractItemModel* model = table->model();
        const int rows = ::table::row_count(table);
        const int columns = ::table::column_count(table);
        const int step = std::max(1, rows / SAMPLE_ROWS);
        for (int column = 0; column < columns && column < COLUMN_COUNT; ++column) {
            int width = header->sectionSizeHint(column);
            header_width[column] = width;
            if (shares_spare_width(column)) {
                needed[column] = std::max(width, MIN_SHARED_WIDTH);
                continue;
            }
            int widest_text = 0;
            for (int row = 0; row < rows; row += step)
                widest_text = std::max(
                    widest_text,
                    metrics.horizontalAdvance(model->index(row, column).data().toString()));
            if (widest_text > 0)
                width = std::max(width, widest_text + room_around_text(table, column));
            needed[column] = width;
        }
        measured = true;
    }

    void spread() {
        if (!measured || !table)
            return;
        QHeaderView* header = table->horizontalHeader();
        const int columns = std::min(::table::column_count(table), int(COLUMN_COUNT));
        int taken = 0;
        std::array<int, 2> shared{};
        int sharing = 0;
        for (int column = 0; column < columns; ++column) {
            if (table->isColumnHidden(column))
                continue;
            if (shares_spare_width(column))
                shared[sharing++] = column;
            else
                taken += needed[column];
        }
        std::array<int, COLUMN_COUNT> width = needed;
        // Name and address keep their share of the table: the columns that
        // give way give up their room (down to their header) before the
        // two shrink below it.
        const int share = sharing * table->viewport()->width() * SHARED_PERCENT / 200;
        int missing = share - (table->viewport()->width() - taken);
        for (const int column : GIVING_WAY) {
            if (missing <= 0)
                break;
            if (column >= columns || table->isColumnHidden(column))
                continue;
            const int given = std::clamp(needed[column] - header_width[column], 0, missing);
            width[column] -= given;
            taken -= given;
            missing -= given;
        }
        const int spare = table->viewport()->width() - taken;
        if (sharing == 2) {
            // The name gets a little more of the spare room than the address.
            const int name = spare * 55 / 100;
            width[NAME_COLUMN] = std::max(needed[NAME_COLUMN], name);
            width[ADDRESS_COLUMN] = std::max(needed[ADDRESS_COLUMN], spare - name);
        } else if (sharing == 1) {
            width[shared[0]] = std::max(needed[shared[0]], spare);
        } else {
            // Neither shown: the shown columns share the spare room alike.
            int shown = 0;
            for (int column = 0; column < columns; ++column)
                shown += table->isColumnHidden(column) ? 0 : 1;
            int rest = std::max(0, spare);
            for (int column = 0; column < columns && shown > 0; ++column) {
                if (table->isColumnHidden(column))
                    continue;
                const int extra = rest / shown--;
                width[column] += extra;
                rest -= extra;
            }
        }
        header->setStretchLastSection(false);
        // Every column fixed before the first is resized: a resize lays the
        // header out, and a column still sized to its contents would then
        // measure a thousand rows' texts for a width set a moment later.
        for (int column = 0; column < columns; ++column)
            header->setSectionResizeMode(column, QHeaderView::Fixed);
        for (int column = 0; column < columns; ++column)
            header->resizeSection(column, width[column]);
        laid_out_width = table->viewport()->width();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && table && watched == table->viewport() &&
            table->viewport()->width() != laid_out_width)
            spread();
        return false;
    }

private:
    QPointer<QTableView> table;
    std::array<int, COLUMN_COUNT> needed{};
    std::array<int, COLUMN_COUNT> header_width{};
    bool measured = false;
    int laid_out_width = -1;
};

ColumnFitter* fitter_of(QTableView* table, bool make) {
    auto* fitter = static_cast<ColumnFitter*>(table->property(FITTER).value<QObject*>());
    if (!fitter && make) {
        fitter = new ColumnFitter(table);
        table->setProperty(FITTER, QVariant::fromValue<QObject*>(fitter));
    }
    return fitter;
}

} // namespace

void fit(QTableView* table) {
    ColumnFitter* fitter = fitter_of(table, true);
    fitter->measure();
    fitter->spread();
}

void spread(QTableView* table) {
    if (ColumnFitter* fitter = fitter_of(table, false))
        fitter->spread();
}

} // namespace column_widths
