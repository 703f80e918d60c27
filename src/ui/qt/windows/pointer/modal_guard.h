#pragma once
// The application event filter that keeps the pointer inside what is open:
// while the settings panel or a form is open, pointer input for the window
// reaches only the panel, or the form, the information panel and the
// sidebar toggle. Events for any other top-level window (dialogs, message
// boxes, popup menus, combo box lists) are not its business.
//
// The keyboard focus is kept inside too. Qt gives the focus to a clicked
// widget before any event filter sees the press, so a swallowed click on
// the search field would still take the focus, and what is typed next would
// change the list behind the panel; a focus that lands outside the
// accepting widgets is therefore put back where it was.

#include "ui/qt/windows/form_objects.h"

#include <QList>
#include <QObject>

class FormPage;

class ModalGuard : public QObject {
    Q_OBJECT

public:
    ModalGuard(QWidget& window, const FormObjects& form, const FormPage& form_page);

    bool eventFilter(QObject* obj, QEvent* event) override;
    // Whether the guard swallows this event.
    bool guard_blocks(QObject* obj, QEvent* event) const;
    // The widgets that take input while the guard is active; none while it
    // is not.
    QList<const QWidget*> accepting_widgets() const;

private:
    void keep_focus(QWidget* old, QWidget* now);

    QWidget& window;
    const FormObjects& form;
    const FormPage& form_page;
};
