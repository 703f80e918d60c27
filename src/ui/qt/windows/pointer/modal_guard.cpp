#include "ui/qt/windows/pointer/modal_guard.h"

#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/pointer/pointer_events.h"

#include <QPushButton>
#include <QWidget>

ModalGuard::ModalGuard(const QWidget& window, const FormObjects& form, const FormPage& form_page)
    : window(window), form(form), form_page(form_page) {}

bool ModalGuard::eventFilter(QObject* obj, QEvent* event) {
    return guard_blocks(obj, event);
}

bool ModalGuard::guard_blocks(QObject* obj, QEvent* event) const {
    if (!pointer_events::is_pointer_input(event->type()) || !obj->isWidgetType())
        return false;
    if (static_cast<QWidget*>(obj)->window() != &window)
        return false;
    QList<const QWidget*> accepting;
    if (form.settings_panel && form.settings_panel->isVisible())
        accepting = {form.settings_panel};
    else if (form_page.is_form_mode())
        accepting = {form.page_add, form.info_panel,
                     static_cast<const QWidget*>(form.btn_toggle_menu)};
    else
        return false;
    const QPoint global = pointer_events::global_position(event);
    for (const QWidget* widget : accepting)
        if (pointer_events::contains_global(widget, global))
            return false;
    return true;
}
