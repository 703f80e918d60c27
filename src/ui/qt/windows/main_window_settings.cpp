// The settings panel: opening it in the sidebar's place and leaving it, the
// column page, the theme and language menus.

#include "core/config/settings.h"
#include "core/errors.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

namespace {

// Shared by the header and the panel's own label, so both read the same on the menu page.
const QString SETTINGS_TITLE = QStringLiteral("Настройки");

// A popup of the settings page: rounded corners over a see-through backdrop.
ModernMenu* settings_menu(MainWindow* window) {
    // The window is the parent, but deleteLater frees the menu once it has hidden. The deletion
    // waits for the event loop, so the other aboutToHide handlers the callers connect still run
    // with a live menu.
    auto* menu = new ModernMenu(window);
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // A menu is made for one opening only.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

} // namespace

// Works as a toggle: a call while the panel is visible puts the sidebar, header and mode back and
// returns. Otherwise it saves what is needed to come back and gives the sidebar's room to the
// panel.
void MainWindow::show_settings() {
    if (settings_panel->isVisible()) {
        settings_panel->hide();
        // The flag is the inverse of menu_expanded at opening time. A sidebar that was collapsed
        // gives true, so menu_expanded becomes false and the width COLLAPSED_WIDTH.
        menu_expanded = !was_collapsed_before_settings;
        sidebar->setFixedWidth(menu_expanded ? sidebar::EXPANDED_WIDTH : sidebar::COLLAPSED_WIDTH);
        sidebar::update_menu_texts(*this);
        set_header(QStringLiteral("Kestro"), QStringLiteral("icon.png"));
        mode = previous_mode.value_or(QStringLiteral("home"));
        return;
    }
    // Both values must be saved before the lines below overwrite the mode; close_settings reads
    // them to return to the same section and sidebar state.
    previous_mode = mode;
    was_collapsed_before_settings = !menu_expanded;
    clear_selection();
    // Zero width takes the sidebar out of the layout without hiding it, so leaving the panel only
    // has to set a width again.
    sidebar->setFixedWidth(0);
    stackedWidget_3->setCurrentWidget(page_menu_2);
    label_settings->setText(SETTINGS_TITLE);
    settings_panel->show();
    mode = QStringLiteral("settings");
    set_header(SETTINGS_TITLE, QStringLiteral("settings.svg"));
}

// Goes back one level: a subpage returns to the panel's menu page, and the menu page leaves the
// settings altogether.
void MainWindow::handle_settings_back() {
    if (stackedWidget_3->currentWidget() != page_menu_2) {
        stackedWidget_3->setCurrentWidget(page_menu_2);
        label_settings->setText(SETTINGS_TITLE);
        return;
    }
    close_settings();
}

void MainWindow::close_settings() {
    settings_panel->hide();
    // Runs on the next pass of the event loop, after the sidebar's width has been restored below,
    // so the button is not placed by the old geometry.
    QTimer::singleShot(0, this, [this] { update_scroll_button_position(); });

    menu_expanded = !was_collapsed_before_settings;
    sidebar->setFixedWidth(menu_expanded ? sidebar::EXPANDED_WIDTH : sidebar::COLLAPSED_WIDTH);
    sidebar::update_menu_texts(*this);
    refresh_sidebar_icons();

    // An empty previous_mode falls back to home. The mode has to be restored before update_top_bar
    // and the rendering, because both choose what to show by it.
    mode = previous_mode.value_or(QStringLiteral("home"));
    set_header(QStringLiteral(" Kestro"), QStringLiteral("icon.png"));
    update_top_bar();
    if (mode == QLatin1String("branches"))
        render_branch_page();
    else
        render_table();

    // Typing after the panel closes should not land in the search field, so the window itself
    // takes the focus.
    search_input->clearFocus();
    setFocus();
}

// Switches the mode to clients because render_table picks the table by it. previous_mode is left
// alone, so closing the panel still returns to the section it was opened over.
void MainWindow::open_table_settings() {
    // The clients table beside the panel shows each box's effect at once.
    mode = QStringLiteral("clients");
    render_table();
    stackedWidget_3->setCurrentWidget(page_settings_2);
    label_settings->setText(QStringLiteral("Таблицы"));
}

// Only ticks the boxes; hiding columns and storing the choice is the work of apply_table_settings,
// which reads the boxes' state.
void MainWindow::reset_settings() {
    for (const auto& [box, key] : column_checkboxes())
        box->setChecked(true);
}

void MainWindow::open_theme_menu() {
    ModernMenu* menu = settings_menu(this);
    // Each pair is the visible text and the key to store. The key travels as the action's data, so
    // picking "Dark" calls choose_theme("dark", "Dark").
    const std::pair<const char*, const char*> themes[] = {
        {"Kestro", "kestro"}, {"Dark", "dark"}, {"Light", "light"}, {"System", "system"}};
    for (const auto& [text, key] : themes)
        menu->addAction(QString::fromLatin1(text))->setData(QString::fromLatin1(key));
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { choose_theme(action->data().toString(), action->text()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { reset_settings_hover(settings_theme_item); });
    menu->show_right(settings_theme_item);
}

void MainWindow::open_language_menu() {
    ModernMenu* menu = settings_menu(this);
    menu->addAction(QStringLiteral("Русский"));
    menu->addAction(QStringLiteral("English"));
    menu->show_right(settings_language_item);
    // The choice only names the language: the interface stays Russian.
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { label_language_value->setText(action->text()); });
    connect(menu, &QMenu::aboutToHide, this,
            [this] { reset_settings_hover(settings_language_item); });
}

// Stores the key, applies the theme, then renews everything that holds a colour of its own. If
// storing throws, the error is shown and the running theme stays as it was.
void MainWindow::choose_theme(const QString& key, const QString& text) {
    label_theme_value->setText(text);
    try {
        settings::set_theme(key);
    } catch (const StorageError& error) {
        notification::show_error(this, error);
        return;
    }
    theme::apply_theme(*qApp);

    // Read only after apply_theme, so the palette is the new one. The three colours must be set
    // before refresh_sidebar_icons, which paints with them.
    const ThemePalette& palette = theme::current_palette();
    icon_default_color = QString::fromUtf8(palette.sidebar_icon_default);
    icon_hover_color = QString::fromUtf8(palette.sidebar_icon_hover);
    icon_active_color = QString::fromUtf8(palette.sidebar_icon_active);
    refresh_sidebar_icons();
    restyle_view_buttons();
    update_theme_background();
    for (QTableWidget* t : {table_clients, table_branch, table_staff})
        table::update_table_hover(t);
    QTimer::singleShot(0, this, [this] { refresh_selected_hover(); });

    // Icons drawn in the theme's own colour are fetched again in the new one.
    btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
    if (btn_scroll_top)
        btn_scroll_top->setIcon(resources::get_icon(QStringLiteral("chevron-up.svg")));
    // The settings header picture comes from get_icon and is fetched anew here. With the panel
    // closed the header shows the PNG picture, which is loaded straight from its file.
    if (settings_panel->isVisible())
        set_header(SETTINGS_TITLE, QStringLiteral("settings.svg"));
}

// A style sheet rule that tests a dynamic property is not evaluated again when the property
// changes; unpolish and polish force that.
void MainWindow::reset_settings_hover(QWidget* item) {
    item->setProperty("hover", false);
    item->style()->unpolish(item);
    item->style()->polish(item);
    item->update();
}
