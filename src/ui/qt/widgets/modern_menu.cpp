/*
 * Both show methods first widen the menu, then turn a lower corner of the widget into a global
 * point and hand the computed position to popup(). Leaving the menu starts the single-shot hide
 * timer, and coming back before it fires stops it, so a brief slip of the pointer does not close
 * the menu.
 */
#include "ui/qt/widgets/modern_menu.h"

#include <QAction>
#include <QEnterEvent>
#include <QFontMetrics>

#include <algorithm>

ModernMenu::ModernMenu(QWidget* parent) : QMenu(parent), hide_timer(new QTimer(this)) {
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint |
                   Qt::NoDropShadowWindowHint);
    hide_timer->setSingleShot(true);
    hide_timer->setInterval(HIDE_DELAY_MS);
    connect(hide_timer, &QTimer::timeout, this, &QMenu::hide);
}

int ModernMenu::menu_width() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QAction* action : actions())
        widest = std::max(widest, metrics.horizontalAdvance(action->text()));
    return widest + WIDTH_EXTRA;
}

QPoint ModernMenu::centered_position(QPoint bottom_left, int widget_width, int menu_width) {
    // With a corner at x 100, a widget 40 wide and a menu 200 wide this gives 100 + 20 - 100 = 20.
    return {bottom_left.x() + widget_width / 2 - menu_width / 2, bottom_left.y() + 10};
}

QPoint ModernMenu::right_position(QPoint bottom_right, int menu_width) {
    return {bottom_right.x() - menu_width, bottom_right.y() + 8};
}

int ModernMenu::fix_width() {
    const int width = menu_width();
    // A minimum only: both positions are computed from the returned figure, not from the width the
    // menu finally takes.
    setMinimumWidth(width);
    return width;
}

void ModernMenu::show_centered(QWidget* widget) {
    const int width = fix_width();
    const QPoint bottom_left = widget->mapToGlobal(QPoint(0, widget->height()));
    popup(centered_position(bottom_left, widget->width(), width));
}

void ModernMenu::show_right(QWidget* widget) {
    const int width = fix_width();
    const QPoint bottom_right = widget->mapToGlobal(QPoint(widget->width(), widget->height()));
    popup(right_position(bottom_right, width));
}

void ModernMenu::enterEvent(QEnterEvent* event) {
    hide_timer->stop();
    QMenu::enterEvent(event);
}

void ModernMenu::leaveEvent(QEvent* event) {
    hide_timer->start(HIDE_DELAY_MS);
    QMenu::leaveEvent(event);
}
