#pragma once
// The window's modes.

// The section the page area shows; `settings` while the settings panel is open.
enum class PageMode { home, clients, branches, staff, finance, archive, settings };

// What the form page and the information panel are doing: showing a record
// (`view`), adding a client, editing a client, adding a branch, editing a
// branch.
enum class FormMode { view, add, edit, add_branch, edit_branch };
