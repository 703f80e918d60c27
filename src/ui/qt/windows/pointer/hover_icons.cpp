/*
 * Changes icons, hover looks and tooltips as the pointer enters and leaves widgets. Each Enter or
 * Leave runs through a series of independent checks, so one button can get its sidebar colours,
 * its own icon and a tooltip from the same event. Fixed icon names sit in two hashes filled by the
 * constructor, while names that depend on state are asked of the information panel and the clients
 * page each time. Colours that follow the theme are fetched per event, so a theme change needs no
 * notice here.
 */
#include "ui/qt/windows/pointer/hover_icons.h"

#include "ui/qt/theme.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/info_panel/info_panel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

namespace {

const QString GREY = QStringLiteral("#9ca3af");
const QString WHITE = QStringLiteral("#ffffff");

// Polishing is skipped when nothing changes. A property that was never set reads as false, so a
// first Leave does nothing.
void set_hover_property(QWidget* item, bool hover) {
    if (item->property("hover").toBool() == hover)
        return;
    item->setProperty("hover", hover);
    item->style()->unpolish(item);
    item->style()->polish(item);
    item->update();
}

} // namespace

// The form, sidebar and pages are kept by reference and must outlive this object. The form's
// widget pointers are copied into the hashes as keys, so they have to be set before construction.
HoverIcons::HoverIcons(const FormObjects& form, Sidebar& sidebar, const ClientsPage& clients_page,
                       const InfoPanel& info_panel)
    : form(form), sidebar(sidebar), clients_page(clients_page),
      info_panel(info_panel), button_icons{{form.btn_tables, QStringLiteral("table.svg")},
                                           {form.btn_import, QStringLiteral("import.svg")},
                                           {form.btn_export, QStringLiteral("export.svg")},
                                           {form.btn_reset, QStringLiteral("reset.svg")},
                                           {form.btn_filter, QStringLiteral("filter.svg")},
                                           {form.btn_sort, QStringLiteral("sort.svg")}},
      item_icons{
          {form.settings_language_item, {form.label_language_icon, QStringLiteral("language.svg")}},
          {form.settings_theme_item, {form.label_theme_icon, QStringLiteral("theme.svg")}}},
      more_gray(resources::get_icon(QStringLiteral("more.svg"), GREY)),
      more_white(resources::get_icon(QStringLiteral("more.svg"), WHITE)),
      back_white(resources::get_icon(QStringLiteral("back.svg"), WHITE)) {}

QString HoverIcons::rest_color(const QPushButton* button) const {
    // The settings' icons rest in the look's muted colour, the others grey.
    return form.settings_panel->isAncestorOf(button) ? theme::muted_icon_color() : GREY;
}

// An empty result means the button's icon is left alone.
QString HoverIcons::hover_icon_of(const QPushButton* button) const {
    if (button == form.btn_edit)
        return info_panel.edit_icon();
    // An active filter or sort keeps its own icon.
    if ((button == form.btn_sort && clients_page.sort_active()) ||
        (button == form.btn_filter && clients_page.filter_active()))
        return QString();
    // A button without an entry yields an empty string, which the caller takes as nothing to
    // recolour.
    return button_icons.value(button);
}

bool HoverIcons::eventFilter(QObject* obj, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool enter = type == QEvent::Enter;
    const bool leave = type == QEvent::Leave;
    if (!enter && !leave)
        return false;
    // Null for anything but a push button; the later checks work on obj and so still run for other
    // widgets.
    auto* button = qobject_cast<QPushButton*>(obj);

    // Sidebar buttons: their colours, and their names while it is collapsed.
    if (button)
        sidebar.on_button_hover(button, enter);

    // Settings entries, the top bar's filter and sort, the edit button.
    if (button) {
        // Asked on both Enter and Leave, so a filter that became active under the pointer is not
        // repainted in the resting colour when the pointer leaves.
        const QString icon = hover_icon_of(button);
        if (!icon.isEmpty())
            button->setIcon(
                resources::get_icon(icon, enter ? sidebar.icon_hover_color() : rest_color(button)));
    }

    // Settings items: their icon and their hover look.
    if (obj->isWidgetType()) {
        // The cast is sound because isWidgetType has just been checked. The settings items are
        // looked up as plain widgets, and their picture belongs to a separate label.
        auto* item = static_cast<QWidget*>(obj);
        const auto found = item_icons.constFind(item);
        if (found != item_icons.constEnd()) {
            const auto& [label, file] = found.value();
            label->setPixmap(resources::get_icon(file, enter ? sidebar.icon_hover_color()
                                                             : theme::muted_icon_color())
                                 .pixmap(18, 18));
            set_hover_property(item, enter);
        }
    }

    if (obj == form.btn_toggle_menu)
        sidebar.on_toggle_hover(enter);

    if (obj == form.btn_more) {
        // Both pictures use fixed colours and are made once in the constructor. The back button
        // below caches only its white one, since its resting colour follows the theme.
        form.btn_more->setIcon(enter ? more_white : more_gray);
        if (enter)
            sidebar.show_tooltip(form.btn_more, QStringLiteral("Действия"), Sidebar::Side::left);
        else
            sidebar.hide_tooltip();
    }

    if (obj == form.btn_settings_back) {
        form.btn_settings_back->setIcon(
            enter ? back_white
                  : resources::get_icon(QStringLiteral("back.svg"), theme::muted_icon_color()));
        if (enter) {
            // The text names the step a click takes, in line with
            // MainWindow::handle_settings_back: leaving from the menu page, going back from a
            // subpage.
            const bool on_menu = form.stackedWidget_3->currentWidget() == form.page_menu_2;
            sidebar.show_tooltip(form.btn_settings_back,
                                 on_menu ? QStringLiteral("Выход") : QStringLiteral("Назад"),
                                 Sidebar::Side::bottom);
        } else {
            sidebar.hide_tooltip();
        }
    }
    return false;
}
