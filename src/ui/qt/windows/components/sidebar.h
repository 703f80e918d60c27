#pragma once
// The navigation column: its widths, the expanded and collapsed looks, the
// toggle, the brand header above it, the icon colours of its buttons, and
// the tooltip that names a button while the column is collapsed.

#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/windows/form_objects.h"

#include <QHash>
#include <QLabel>
#include <QObject>

class ActiveTable;
class Pages;
class QButtonGroup;
class QPushButton;
class QSettings;

// A rounded label shown as its own tool-tip window beside a button.
class CustomTooltip : public QLabel {
    Q_OBJECT

public:
    explicit CustomTooltip(QWidget* parent = nullptr);
};

class Sidebar : public QObject {
    Q_OBJECT

public:
    static constexpr int EXPANDED_WIDTH = 180;
    static constexpr int COLLAPSED_WIDTH = 60;

    // Where the tooltip stands beside its button.
    enum class Side { right, left, bottom, top };

    // Reads the stored `menu_expanded`, sets the column up and connects the
    // toggle. `palette` gives the icon colours.
    Sidebar(const FormObjects& form, QSettings& store, const ThemePalette& palette, Pages& pages,
            ActiveTable& active_table);
    ~Sidebar() override;

    // The seven buttons, in their order.
    QList<QPushButton*> sidebar_buttons() const;
    bool menu_expanded() const { return expanded; }
    bool was_collapsed_before_settings() const { return collapsed_before_settings; }

    // ---- the column
    // Applies the column's button look for menu_expanded().
    void update_menu_texts();
    // Fixes the column width for menu_expanded() and applies the look.
    void init_menu_state();
    // Flips menu_expanded(), fixes the width, applies the look and stores the state.
    void toggle_menu();
    // The toggle button's click: toggle_menu, the header, the look, the icons.
    void handle_toggle_menu();
    // The collapsed property, texts and sizes of the seven buttons and the
    // toggle's alignment.
    void update_sidebar_hover_style();
    // The expanded text of a sidebar button (two leading spaces), or empty.
    QString expanded_text(const QObject* button) const;

    // ---- the settings panel takes the column's place
    // Remembers whether the column was collapsed and gives it no width.
    void hide_for_settings();
    // Gives the column back its width as it was before the panel opened.
    void restore_after_settings();
    // The home section collapses the column again when it was collapsed
    // before the settings panel opened (the state store is not written).
    void keep_collapse_from_settings();

    // ---- header, icons and tooltip
    void set_header(const QString& text, const QString& icon_name);
    // The normal header, " Kestro" with "icon.png".
    void set_brand_header();
    // Takes the icon colours of a new palette.
    void set_palette(const ThemePalette& palette);
    QString icon_default_color() const { return default_color; }
    QString icon_hover_color() const { return hover_color; }
    QString icon_active_color() const { return active_color; }
    // Gives a sidebar button its icon in `color`; any other button is left alone.
    void set_sidebar_icon_color(QPushButton* btn, const QString& color);
    // Checked buttons in the active colour, the others in the default one.
    void refresh_sidebar_icons();
    // The toggle's icon in white under the pointer, grey otherwise.
    void on_toggle_hover(bool hover);
    // The pointer entering or leaving a sidebar button: its hover colour,
    // and its name beside it while the column is collapsed.
    void on_button_hover(QPushButton* button, bool enter);
    void show_tooltip(QWidget* button, const QString& text, Side side = Side::right);
    void hide_tooltip();
    const QLabel* tooltip() const { return tip; }

private:
    void fix_width();

    const FormObjects& form;
    QSettings& store;
    Pages& pages;
    ActiveTable& active_table;
    bool expanded = true;
    bool collapsed_before_settings = false;
    QString default_color;
    QString hover_color;
    QString active_color;
    QHash<QPushButton*, QString> icon_files;
    QHash<QPushButton*, QString> tooltip_texts;
    CustomTooltip* tip = nullptr; // a window of its own, without a parent
    QButtonGroup* page_group = nullptr;
    QWidget* toggle_row = nullptr;
};
