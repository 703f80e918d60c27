#pragma once
// The one owner of the form mode: the client form and the branch form share
// the page `page_add`, and the information panel shows a record or a live
// preview by it.

#include "ui/qt/windows/modes.h"

class FormPage {
public:
    FormMode mode() const { return current; }
    void set_mode(FormMode mode) { current = mode; }
    // Adding or editing a client.
    bool client_form_open() const { return current == FormMode::add || current == FormMode::edit; }
    // Adding or editing a branch.
    bool branch_form_open() const {
        return current == FormMode::add_branch || current == FormMode::edit_branch;
    }
    // Any form open.
    bool is_form_mode() const { return current != FormMode::view; }

private:
    FormMode current = FormMode::view;
};
