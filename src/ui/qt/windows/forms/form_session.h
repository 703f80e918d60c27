#pragma once
// What holds across one opening of the client or branch form: it opens at
// its top with the cursor in its first field; it knows whether the user has
// typed anything since (the clear button and Escape ask before throwing that
// away); the clear button ignores the second click of a double click that
// turned it from "Редактировать" into "Очистить"; and the keyboard works
// through the form: Tab and Shift+Tab go round its fields (out of the
// comment box too), Enter presses the focused button, Ctrl+Enter and Ctrl+S
// save, Escape leaves.

#include "ui/qt/windows/form_objects.h"

#include <QObject>
#include <QStringList>

class BranchForm;
class BranchesPage;
class ClientForm;
class FormPage;
class InfoPanel;
class Pages;
class QKeyEvent;

class FormSession : public QObject {
    Q_OBJECT

public:
    FormSession(QWidget& window, const FormObjects& form, FormPage& form_page,
                InfoPanel& info_panel, ClientForm& client_form, BranchForm& branch_form,
                const BranchesPage& branches_page, Pages& pages);

    // The edit button: the selected record into its form, or, while a form
    // is open, the form cleared (see above).
    void on_edit_button();
    // Escape: leaves the open form, asking first when it holds typed changes.
    void leave_form();
    // Whether the open form differs from what it showed when it was opened
    // (or last cleared).
    bool has_typed_changes() const;

    // The form's fields in tab order, as laid out (added rows included),
    // then its cancel and save buttons.
    QList<QWidget*> tab_chain() const;

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // A form has just been opened and filled.
    void on_form_opened();
    void scroll_to_top();
    void focus_first_field();
    QStringList form_state() const;
    void mark_untouched() { untouched = form_state(); }
    bool handle_key(QKeyEvent* key);
    // Moves the focus to the next (or previous) field of the chain.
    void move_focus(bool forward);

    QWidget& window;
    const FormObjects& form;
    FormPage& form_page;
    InfoPanel& info_panel;
    ClientForm& client_form;
    BranchForm& branch_form;
    const BranchesPage& branches_page;
    Pages& pages;
    QStringList untouched;
};
