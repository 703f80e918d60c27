#pragma once
// The application event filter that keeps the pointer inside what is open:
// while the settings panel or a form is open, pointer input for the window
// reaches only the panel, or the form, the information panel and the
// sidebar toggle. Events for any other top-level window (dialogs, message
// boxes, popup menus, combo box lists) are not its business.

#include "ui/qt/windows/form_objects.h"

#include <QObject>

class FormPage;

class ModalGuard : public QObject {
    Q_OBJECT

public:
    ModalGuard(const QWidget& window, const FormObjects& form, const FormPage& form_page);

    bool eventFilter(QObject* obj, QEvent* event) override;
    // Whether the guard swallows this event.
    bool guard_blocks(QObject* obj, QEvent* event) const;

private:
    const QWidget& window;
    const FormObjects& form;
    const FormPage& form_page;
};
