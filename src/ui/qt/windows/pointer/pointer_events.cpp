/*
 * Classifies pointer events and compares global positions, without keeping state; is_pointer_input
 * must hold before global_position is called, because that casts everything except a wheel event
 * to a mouse event.
 */
#include "ui/qt/windows/pointer/pointer_events.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace pointer_events {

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

QPoint global_position(QEvent* event) {
    if (event->type() == QEvent::Wheel)
        return static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
    return static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
}

// A null or hidden widget covers nothing. At x = 100 and 50 wide it covers 100 to 149.
bool contains_global(const QWidget* widget, const QPoint& global) {
    return widget && widget->isVisible() &&
           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
}

} // namespace pointer_events
