/*
 * Keeps track of which table is active and directs hover, scrolling and the floating scroll-to-top
 * button at it. The current pointer is the shared state: set_active_table changes it, and nearly
 * everything else reads it at the moment of the call. Pages register themselves through set_owner,
 * so callers can reach the row interface of whichever table is active. The button lives in window
 * coordinates above the tables, so its place is recalculated from the active table's viewport and
 * columns, while its visibility follows the vertical scroll position.
 */
#include "ui/qt/windows/components/active_table.h"

#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/components/table.h"

#include <QCursor>
#include <QEasingCurve>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

namespace {

// Halves rounding down for negative values too, where plain division rounds towards zero: -3 gives
// -2 instead of -1, and 3 gives 1.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

ActiveTable::ActiveTable(QWidget& window, const FormObjects& form)
    : window(window), form(form), current(form.table_clients) {
    btn_scroll_top = new QPushButton(&window);
    btn_scroll_top->setObjectName(QStringLiteral("btn_scroll_top"));
    btn_scroll_top->setIcon(resources::get_icon(QStringLiteral("chevron-up.svg")));
    btn_scroll_top->setIconSize(QSize(18, 18));
    // The fixed 42 px side together with the 21 px border radius in the style sheet makes the
    // button a circle.
    btn_scroll_top->setFixedSize(42, 42);
    btn_scroll_top->hide();
    btn_scroll_top->setCursor(QCursor(Qt::PointingHandCursor));
    btn_scroll_top->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(15,23,42,0.38); border: 1px solid #26314f;"
        " border-radius: 21px; color: rgba(255,255,255,0.62); }"
        " QPushButton:hover { background: rgba(15,23,42,0.78); border: 1px solid #33406a;"
        " color: white; }"));
    connect(btn_scroll_top, &QPushButton::clicked, this, [this] { scroll_to_top_smooth(); });
    connect(form.table_clients->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { update_scroll_button(); });
    // Stretched columns take their new widths only after a resize has been
    // handled; the button follows them then.
    for (QTableView* t : {form.table_clients, form.table_branch, form.table_staff})
        connect(t->horizontalHeader(), &QHeaderView::sectionResized, this, [this, t] {
            // All three headers are connected, but only the active table's columns may move the
            // button.
            if (current == t)
                update_scroll_button_position();
        });
}

// Only the address of the rows object is kept, so it must stay alive while it can be looked up.
// Registering a table again replaces its earlier owner.
void ActiveTable::set_owner(const QTableView* table, const TableRows& rows) {
    owners.insert(table, &rows);
}

const TableRows* ActiveTable::rows() const {
    return owners.value(current, nullptr);
}

int ActiveTable::row_count() const {
    return table::row_count(current);
}

void ActiveTable::scroll_to_row(int row) {
    // Rows outside the table, a missing model and a missing table are ignored, so a stale row
    // number does no harm here.
    if (current && current->model() && row >= 0 && row < row_count())
        current->scrollTo(current->model()->index(row, 0));
}

void ActiveTable::set_active_table(QTableView* target) {
    // Set before the page is switched, so whatever runs on the page change already sees the new
    // table. A target that is none of the three still becomes current, but the shown page stays.
    current = target;
    if (target == form.table_clients)
        form.stackedWidget_pages->setCurrentWidget(form.page_clients);
    else if (target == form.table_branch)
        form.stackedWidget_pages->setCurrentWidget(form.page_branch);
    else if (target == form.table_staff)
        form.stackedWidget_pages->setCurrentWidget(form.page_staff);
}

void ActiveTable::refresh_hover_under_mouse() {
    if (!current)
        return;
    QWidget* viewport = current->viewport();
    // indexAt expects viewport coordinates, so the global pointer position is converted first. A
    // pointer over no cell gives an invalid index, and the row becomes -1.
    const QPoint pos = viewport->mapFromGlobal(QCursor::pos());
    const QModelIndex index = current->indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    if (TableHoverFilter* filter = table::hover_filter(current)) {
        // The remembered row is cleared first, so the call below starts from no row even when the
        // band returns to the same one.
        filter->current_row = -1;
        filter->show_hover_for_row(row);
    }
    viewport->update();
}

void ActiveTable::refresh_selected_hover() {
    TableHoverFilter* filter = table::hover_filter(current);
    if (!filter)
        return;
    if (const std::optional<int> selected = table::selected_info_row(current)) {
        filter->current_row = -1;
        filter->show_hover_for_row(*selected);
    } else {
        refresh_hover_under_mouse();
    }
    current->viewport()->update();
}

void ActiveTable::update_scroll_button_position() {
    if (!btn_scroll_top || !current)
        return;
    QWidget* viewport = current->viewport();
    const int last = table::column_count(current) - 1;
    // Measured in the viewport, so the left edge goes negative when the table is scrolled
    // sideways. A table without columns gets a width of zero.
    const int left = current->columnViewportPosition(0);
    const int right =
        last >= 0 ? current->columnViewportPosition(last) + current->columnWidth(last) : left;
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    // With the viewport at x 200 and columns spanning 0 to 801, this gives 200 + 0 + 400 - 21 =
    // 579. The y below leaves 18 px between the button and the viewport's bottom edge.
    const int x =
        origin.x() + left + floor_half(right - left) - floor_half(btn_scroll_top->width());
    const int y = origin.y() + viewport->height() - btn_scroll_top->height() - 18;
    btn_scroll_top->move(x, y);
}

void ActiveTable::update_scroll_button() {
    if (!btn_scroll_top || !current)
        return;
    if (current->verticalScrollBar()->value() > 120) {
        btn_scroll_top->show();
        // The button is a sibling of other window content, so it has to be brought to the front to
        // stay visible and clickable.
        btn_scroll_top->raise();
    } else {
        btn_scroll_top->hide();
    }
}

void ActiveTable::scroll_to_top_smooth() {
    if (!current)
        return;
    // Two animations on one scroll bar would both set its value, so a running one is stopped
    // first. The guarded pointer becomes null once an animation is deleted, which makes this test
    // valid after a finished run as well.
    if (animation)
        animation->stop(); // deletes it
    QScrollBar* bar = current->verticalScrollBar();
    auto* scroll = new QPropertyAnimation(bar, "value", this);
    scroll->setDuration(450);
    scroll->setStartValue(bar->value());
    scroll->setEndValue(0);
    scroll->setEasingCurve(QEasingCurve::OutCubic);
    animation = scroll;
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
    // Sent as soon as the animation has started, not when the bar reaches 0 some 450 ms later.
    emit scrolled_to_top();
}
