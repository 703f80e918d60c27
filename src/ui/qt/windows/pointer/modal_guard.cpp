/*
 * Holds pointer input and keyboard focus inside the open panel or form. accepting_widgets decides
 * from the current state which widgets may take input, and both the event filter and the focus
 * handler ask it anew each time, so nothing has to be switched on or off. An empty list means the
 * guard is idle.
 */
#include "ui/qt/windows/pointer/modal_guard.h"

#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/pointer/pointer_events.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace {

// Calls isAncestorOf on the areas, so the list must hold no null pointers.
bool within(const QList<const QWidget*>& areas, const QWidget* widget) {
    for (const QWidget* area : areas)
        if (area == widget || area->isAncestorOf(widget))
            return true;
    return false;
}

} // namespace

ModalGuard::ModalGuard(QWidget& window, const FormObjects& form, const FormPage& form_page)
    : window(window), form(form), form_page(form_page) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { keep_focus(old, now); });
}

bool ModalGuard::eventFilter(QObject* obj, QEvent* event) {
    return guard_blocks(obj, event);
}

QList<const QWidget*> ModalGuard::accepting_widgets() const {
    // Checked first, so the settings panel shuts out an open form as well.
    if (form.settings_panel && form.settings_panel->isVisible())
        return {form.settings_panel};
    if (form_page.is_form_mode())
        return {form.page_add, form.info_panel, static_cast<const QWidget*>(form.btn_toggle_menu)};
    return {};
}

bool ModalGuard::guard_blocks(QObject* obj, QEvent* event) const {
    if (!pointer_events::is_pointer_input(event->type()) || !obj->isWidgetType())
        return false;
    if (static_cast<QWidget*>(obj)->window() != &window)
        return false;
    const QList<const QWidget*> accepting = accepting_widgets();
    if (accepting.isEmpty())
        return false;
    // What counts is where the pointer is, not which widget receives the event.
    const QPoint global = pointer_events::global_position(event);
    for (const QWidget* widget : accepting)
        if (pointer_events::contains_global(widget, global))
            return false;
    return true;
}

void ModalGuard::keep_focus(QWidget* old, QWidget* now) {
    // The window itself may hold the focus (typing there changes nothing);
    // other top-level windows are not the guard's business.
    if (!now || now == &window || now->window() != &window)
        return;
    const QList<const QWidget*> accepting = accepting_widgets();
    if (accepting.isEmpty() || within(accepting, now))
        return;
    // Giving the focus back emits focusChanged again, but then `now` is the window or an accepting
    // widget and the handler returns, so this does not loop.
    if (old && old != now && old->window() == &window && (old == &window || within(accepting, old)))
        old->setFocus(Qt::OtherFocusReason);
    else
        window.setFocus(Qt::OtherFocusReason);
}
