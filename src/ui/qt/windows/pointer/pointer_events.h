#pragma once
// Small questions the pointer filters ask of an event.

#include <QEvent>
#include <QPoint>

class QWidget;

namespace pointer_events {

// A press, release, double click, move or wheel turn.
bool is_pointer_input(QEvent::Type type);
// Where a pointer input happened, in global coordinates.
QPoint global_position(QEvent* event);
// Whether the visible `widget` covers the global point.
bool contains_global(const QWidget* widget, const QPoint& global);

} // namespace pointer_events
