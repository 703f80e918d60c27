#pragma once
// What a room may ask of the window's page navigation: which section shows,
// going to a section, re-rendering it, the top bar and the page header. The
// window implements it; the rooms know this interface, not the window.

#include "ui/qt/windows/modes.h"

#include <QString>

class Pages {
public:
    // The section shown now.
    virtual PageMode page_mode() const = 0;
    // The section the page area shows: page_mode(), or while the settings
    // panel is open the section it was opened over.
    virtual PageMode section_shown() const = 0;
    // Names another section as shown, without rendering anything.
    virtual void set_page_mode(PageMode mode) = 0;
    // The section's handler (show_home, show_clients, show_branch, ...).
    virtual void show_page(PageMode mode) = 0;
    // Renders the current section's table or page (render_table).
    virtual void render_table() = 0;
    virtual void update_top_bar() = 0;
    virtual void update_page_header(const QString& title, const QString& subtitle) = 0;
    // Puts a title and a text on the empty-state page and shows it.
    virtual void show_empty_state(const QString& title, const QString& text) = 0;
    // Re-fills the clients table and re-shows the selected row's card.
    virtual void refresh_data() = 0;

protected:
    ~Pages() = default;
};
