// The window's pointer handling: the application-wide event filter (the
// modal guard of the settings panel and the open forms, hover icons, tool
// tips, the settings items as buttons), click-away, re-placing the table's
// hover band and the scroll-to-top button.

#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/components/service_combo.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEasingCurve>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QWheelEvent>

namespace {

// The resting colour that button and settings icons return to when the pointer leaves.
const QString GREY = QStringLiteral("#9ca3af");

// Names the events the modal guard may hold back. Enter and Leave are not among them, so hover
// effects pass the guard even while a form is open.
bool is_pointer_input(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The event must be one of the types is_pointer_input accepts: the casts are unchecked, and apart
// from the wheel everything is taken for a mouse event.
QPoint global_position(QEvent* event) {
    if (event->type() == QEvent::Wheel)
        return static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
    return static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
}

// A null or hidden widget contains nothing, so callers can pass optional widgets. The far edges
// are exclusive: a widget that starts at x = 100 and is 50 wide covers 100 to 149.
bool contains_global(const QWidget* widget, const QPoint& global) {
    return widget && widget->isVisible() &&
           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
}

// Changes a dynamic property that style sheet rules can select on. Qt does not re-evaluate such
// rules when a property changes, hence the unpolish and polish; the early return spares that work
// when nothing changed. An unset property reads as false.
void set_hover_property(QWidget* item, bool hover) {
    if (item->property("hover").toBool() == hover)
        return;
    item->setProperty("hover", hover);
    item->style()->unpolish(item);
    item->style()->polish(item);
    item->update();
}

// Halves towards minus infinity, where plain division rounds towards zero: -3 gives -((3 + 1) / 2)
// = -2 instead of -1, while 3 gives 1.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

bool MainWindow::is_form_mode() const {
    return info_mode == QLatin1String("add") || info_mode == QLatin1String("edit") ||
           info_mode == QLatin1String("add_branch");
}

// While the settings panel or a form is open, pointer input for the window
// reaches only the panel, or the form, the information panel and the
// sidebar toggle. Events for any other top-level window (dialogs, message
// boxes, popup menus, combo box lists) are not the guard's business.
bool MainWindow::guard_blocks(QObject* obj, QEvent* event) const {
    // The widget check must come before the cast below, because an application-wide filter also
    // sees objects that are not widgets, such as native window objects.
    if (!is_pointer_input(event->type()) || !obj->isWidgetType())
        return false;
    if (static_cast<QWidget*>(obj)->window() != this)
        return false;
    // The areas that still take input. The settings panel is tested first, so when it is open over
    // a form the form is blocked too.
    QList<const QWidget*> accepting;
    if (settings_panel && settings_panel->isVisible())
        accepting = {settings_panel};
    else if (is_form_mode())
        accepting = {page_add, info_panel, btn_toggle_menu};
    else
        return false;
    // The position decides, not the receiving object, so the children of an accepted area pass
    // without being listed.
    const QPoint global = global_position(event);
    for (const QWidget* widget : accepting)
        if (contains_global(widget, global))
            return false;
    return true;
}

// The popup list of a service name box: the hand cursor over the cross of
// an entry of the user's own, and a press there forgets the entry. The press
// zone is wider than the cursor's, so a press just beside the cross counts.
bool MainWindow::handle_service_popup(QObject* obj, QEvent* event) {
    // Returns true just for a press that removed an entry; in each other case the event goes on to
    // the list as usual.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    // The marker property doubles as the link back to the box that owns the popup. Objects without
    // it leave here, before any view is touched.
    const QVariant property = obj->property(service_combo::SERVICE_COMBO);
    if (!property.isValid() || !obj->isWidgetType())
        return false;
    auto* box = qobject_cast<QComboBox*>(property.value<QObject*>());
    if (!box)
        return false;
    auto* viewport = static_cast<QWidget*>(obj);
    QAbstractItemView* view = box->view();
    // The position is relative to obj, the list's viewport, which is the coordinate system indexAt
    // and visualRect work in.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = view->indexAt(pos);
    const QRect entry = index.isValid() ? view->visualRect(index) : QRect();
    // Measures the zone from the entry's right edge: for an entry at x = 0 that is 200 wide, a
    // zone of 30 starts at 170. The index check matters because an empty rectangle would put the
    // start at a negative x and accept any position inside the list.
    const auto in_zone = [&](int width) {
        return index.isValid() && pos.x() >= entry.x() + entry.width() - width;
    };
    if (type == QEvent::MouseMove) {
        viewport->setCursor(in_zone(service_combo::CROSS_HOVER_ZONE) ? Qt::PointingHandCursor
                                                                     : Qt::ArrowCursor);
        return false;
    }
    if (!in_zone(service_combo::CROSS_PRESS_ZONE) ||
        !service_combo::has_cross(index, service_combo::default_services()))
        return false;
    // The text is copied out first, because refilling the box below can leave the index pointing
    // at nothing or at another entry.
    const QString text = index.data().toString();
    delete_custom_service(text);
    // Read before the refill, which may change what the box shows.
    const QString noted = box->currentText().trimmed();
    load_service_items(box);
    // The box was showing the entry just forgotten, so it falls back to the last service used.
    if (noted == text.trimmed())
        box->setCurrentText(get_last_service());
    // Opens the list again with the remaining entries. Returning true afterwards keeps the press
    // from also choosing an entry.
    box->showPopup();
    return true;
}

// Returning true swallows an event and false passes it on. The filter sees the events of the whole
// application, so the types it has no use for leave at the first test. The service popups and then
// the guard must come before the hover code, since both may end the handling.
bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && !is_pointer_input(type))
        return false;

    // Service name popups come first: their crosses work wherever the
    // popup lies.
    if (handle_service_popup(obj, event))
        return true;

    // Modal guard.
    if (guard_blocks(obj, event))
        return true;
    // Moves, releases, double clicks and wheel turns mattered to the two steps above alone.
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::MouseButtonPress)
        return false;
    const bool enter = type == QEvent::Enter;
    const bool leave = type == QEvent::Leave;
    auto* button = qobject_cast<QPushButton*>(obj);

    // Sidebar icons.
    if (button && sidebar_icons.contains(button)) {
        // On leave a checked button returns to the active colour, so the current section stays
        // marked.
        if (enter)
            set_sidebar_icon_color(button, icon_hover_color);
        else if (leave)
            set_sidebar_icon_color(button,
                                   button->isChecked() ? icon_active_color : icon_default_color);
    }

    // Settings and top-bar buttons; an active filter or sort keeps its own icon.
    if (button && settings_button_icons.contains(button)) {
        // This return skips the remaining steps too, so nothing below runs for such a button.
        if ((button == btn_sort && sort_active) || (button == btn_filter && filter_active))
            return false;
        if (enter || leave)
            button->setIcon(resources::get_icon(settings_button_icons.value(button),
                                                enter ? icon_hover_color : GREY));
    }

    // Settings items: their icon and their hover look.
    if (obj->isWidgetType()) {
        // Looked up by the widget itself; the entry holds the label to repaint and its icon file.
        auto* item = static_cast<QWidget*>(obj);
        const auto found = settings_label_icons.constFind(item);
        if (found != settings_label_icons.constEnd() && (enter || leave)) {
            const auto& [label, file] = found.value();
            label->setPixmap(
                resources::get_icon(file, enter ? icon_hover_color : GREY).pixmap(18, 18));
            set_hover_property(item, enter);
        }
    }

    // Sidebar toggle.
    if (obj == btn_toggle_menu && (enter || leave))
        on_toggle_hover(enter);

    // The information panel's more button.
    if (obj == btn_more && (enter || leave)) {
        btn_more->setIcon(enter ? icon_more_white : icon_more_gray);
        if (enter)
            show_tooltip(btn_more, QStringLiteral("Действия"), QStringLiteral("left"));
        else if (tooltip)
            tooltip->hide();
    }

    // The settings panel's back button.
    if (obj == btn_settings_back && (enter || leave)) {
        btn_settings_back->setIcon(enter ? icon_back_white : icon_back_gray);
        if (enter) {
            // The same button leaves the panel from its menu page and goes one step back from
            // other pages, and the tip says which.
            const bool on_menu = stackedWidget_3->currentWidget() == page_menu_2;
            show_tooltip(btn_settings_back,
                         on_menu ? QStringLiteral("Выход") : QStringLiteral("Назад"),
                         QStringLiteral("bottom"));
        } else if (tooltip) {
            tooltip->hide();
        }
    }

    // The settings items open their menus.
    if (type == QEvent::MouseButtonPress) {
        // The press is consumed here, so the item gets no press of its own after its menu has
        // opened.
        if (obj == settings_theme_item) {
            open_theme_menu();
            return true;
        }
        if (obj == settings_language_item) {
            open_language_menu();
            return true;
        }
    }

    // Tool tips of the collapsed sidebar.
    if (button && tooltip_map.contains(button)) {
        // Tips appear while the sidebar is collapsed, but leaving hides them in either state, so
        // one shown before the sidebar expanded does not linger.
        if (enter && !menu_expanded)
            show_tooltip(button, tooltip_map.value(button), QStringLiteral("right"));
        else if (leave && tooltip)
            tooltip->hide();
    }
    return false;
}

// Gets the presses that no child widget accepted, since Qt passes an ignored press up to the
// parent. It drops the search focus and, for a press away from the table and the information
// panel, the selection.
void MainWindow::mousePressEvent(QMouseEvent* event) {
    QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
    if (under != search_input) {
        search_input->clearFocus();
        setFocus();
    }
    // An open form is left alone: a stray press must not clear the selection while the user is
    // adding or editing.
    if (info_panel->isVisible() && !is_form_mode()) {
        // isAncestorOf is false for the widget itself, hence the extra comparison. A null area or
        // no widget under the pointer counts as outside.
        const auto inside = [under](QWidget* area) {
            return area && under && (under == area || area->isAncestorOf(under));
        };
        if (!inside(table) && !inside(info_panel))
            clear_selection();
    }
    QMainWindow::mousePressEvent(event);
}

// Works from the cursor's present position instead of an event, so it also serves when the rows
// have moved under a resting pointer.
void MainWindow::refresh_hover_under_mouse() {
    if (!table)
        return;
    QWidget* viewport = table->viewport();
    const QPoint pos = viewport->mapFromGlobal(QCursor::pos());
    const QModelIndex index = table->indexAt(pos);
    // -1 stands for no row, as when the pointer is beside or below the rows.
    const int row = index.isValid() ? index.row() : -1;
    if (TableHoverFilter* filter = table::hover_filter(table)) {
        // The remembered row is dropped first, so the band is placed afresh even when the row
        // number has not changed.
        filter->current_row = -1;
        filter->show_hover_for_row(row);
    }
    viewport->update();
}

// The selected row takes precedence over the pointer; without a selection the band goes to the row
// under the mouse.
void MainWindow::refresh_selected_hover() {
    TableHoverFilter* filter = table::hover_filter(table);
    if (!filter)
        return;
    if (const std::optional<int> selected = table::selected_info_row(table)) {
        filter->current_row = -1;
        filter->show_hover_for_row(*selected);
    } else {
        refresh_hover_under_mouse();
    }
    table->viewport()->update();
}

// Centres the button under the columns, not under the whole viewport. With the viewport at x = 10,
// columns from 0 to 601 and a button 41 wide, x is 10 + 0 + 300 - 20 = 290.
void MainWindow::update_scroll_button_position() {
    if (!btn_scroll_top || !table)
        return;
    QWidget* viewport = table->viewport();
    const int last = table->columnCount() - 1;
    const int left = table->columnViewportPosition(0);
    // Without columns the right edge equals the left, so the width to centre on is zero.
    const int right =
        last >= 0 ? table->columnViewportPosition(last) + table->columnWidth(last) : left;
    const QPoint origin = viewport->mapTo(this, QPoint(0, 0));
    const int x =
        origin.x() + left + floor_half(right - left) - floor_half(btn_scroll_top->width());
    // Keeps 18 pixels free below the button: a viewport at y = 100 that is 500 high and a button
    // of 40 give 542.
    const int y = origin.y() + viewport->height() - btn_scroll_top->height() - 18;
    btn_scroll_top->move(x, y);
}

void MainWindow::update_scroll_button() {
    if (!btn_scroll_top || !table)
        return;
    // The button appears above 120 on the scroll bar's own scale; at exactly 120 it is still
    // hidden. raise() keeps it in front of its sibling widgets.
    if (table->verticalScrollBar()->value() > 120) {
        btn_scroll_top->show();
        btn_scroll_top->raise();
    } else {
        btn_scroll_top->hide();
    }
}

void MainWindow::scroll_to_top_smooth() {
    if (!table)
        return;
    // A run still under way has to end first, or two animations would write the same scroll bar
    // value.
    if (scroll_animation)
        scroll_animation->stop(); // deletes it
    QScrollBar* bar = table->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(450);
    // Starts where the bar stands now, so a repeated call continues smoothly; the duration is the
    // same for any distance.
    animation->setStartValue(bar->value());
    animation->setEndValue(0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    scroll_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Moves the keyboard focus from the search box to the window.
    search_input->clearFocus();
    setFocus();
}
