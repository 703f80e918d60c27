/*
 * Drives the navigation column from one flag, `expanded`, which the constructor reads from the
 * settings store and a toggle flips and writes back. fix_width() and update_menu_texts() apply the
 * flag to the width, texts and icons; update_sidebar_hover_style() then pins or releases the
 * button sizes, and refresh_sidebar_icons() puts the state colours back, so a toggle runs them in
 * that order. Opening the settings panel gives the column zero width and keeps the earlier state
 * in a second flag. Hovering recolours icons and moves one shared tooltip window.
 */
#include "ui/qt/windows/components/sidebar.h"

#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/pages.h"

#include <QButtonGroup>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>

namespace {

const QString GREY = QStringLiteral("#9ca3af");
const QString WHITE = QStringLiteral("#ffffff");
const QString MENU_EXPANDED_KEY = QStringLiteral("menu_expanded");

// Rounds towards minus infinity where plain division rounds towards zero: 5 gives 2, and -5 gives
// -((5 + 1) / 2) = -3. The difference goes negative in show_tooltip() when the tooltip is larger
// than its button.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// Qt does not apply style sheet rules that select on a dynamic property again when the property
// changes; unpolishing and polishing makes a new `sidebarCollapsed` value count.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

CustomTooltip::CustomTooltip(QWidget* parent) : QLabel(parent) {
    setWindowFlags(Qt::ToolTip);
    // Lets the rounded, translucent background show over what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: rgba(15, 23, 42, 0.72);"
                                 " color: rgba(248,250,252,0.96);"
                                 " border: none;"
                                 " border-radius: 14px;"
                                 " padding: 8px 14px;"
                                 " font-size: 12px;"
                                 " font-weight: 600;"));
    hide();
}

Sidebar::Sidebar(const FormObjects& form, QSettings& store, const ThemePalette& palette,
                 Pages& pages, ActiveTable& active_table)
    : form(form), store(store), pages(pages), active_table(active_table) {
    const QStringList files{"home.svg",    "building.svg", "users.svg",   "staff.svg",
                            "finance.svg", "archive.svg",  "settings.svg"};
    const QStringList tips{"Главная", "Филиалы", "Клиенты",  "Сотрудники",
                           "Финансы", "Архив",   "Настройки"};
    // Files and tips are matched to the buttons by position, so both lists must keep the order and
    // length of sidebar_buttons().
    const QList<QPushButton*> buttons = sidebar_buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        icon_files.insert(buttons[i], files[i]);
        tooltip_texts.insert(buttons[i], tips[i]);
    }
    set_palette(palette);
    tip = new CustomTooltip();

    toggle_row = form.btn_toggle_menu->parentWidget();
    if (QLayout* layout = form.sidebar->layout())
        layout->setSpacing(6);

    // The six page buttons: exactly the last clicked one is checked.
    page_group = new QButtonGroup(this);
    page_group->setExclusive(true);
    // The settings button stays out of the group, so clicking it does not make the group uncheck
    // the current page's button.
    for (QPushButton* btn : {form.btn_home, form.btn_branch, form.btn_clients, form.btn_staff,
                             form.btn_finance, form.btn_archive}) {
        btn->setCheckable(true);
        page_group->addButton(btn);
    }

    // A store without the key starts the column expanded.
    expanded = store.value(MENU_EXPANDED_KEY, true).toBool();
    form.brand_icon->setFixedSize(30, 30);
    form.brand_icon->setScaledContents(true);
    form.brand_text->setFixedHeight(40);
    form.brand_text->setMinimumWidth(140);
    form.brand_text->setScaledContents(false);
    connect(form.btn_toggle_menu, &QPushButton::clicked, this, [this] { handle_toggle_menu(); });
    init_menu_state();
    set_brand_header();
    update_sidebar_hover_style();
}

Sidebar::~Sidebar() {
    // The tooltip has no Qt parent to delete it.
    delete tip;
}

QList<QPushButton*> Sidebar::sidebar_buttons() const {
    return {form.btn_home,    form.btn_branch,  form.btn_clients, form.btn_staff,
            form.btn_finance, form.btn_archive, form.btn_settings};
}

QString Sidebar::expanded_text(const QObject* button) const {
    static const QStringList texts{"  Главное", "  Филиалы", "  Клиенты",  "  Сотрудники",
                                   "  Финансы", "  Архив",   "  Настройки"};
    // The button's position here picks the text, so `texts` must keep the order of
    // sidebar_buttons().
    const QList<QPushButton*> buttons = sidebar_buttons();
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            return texts[i];
    return QString();
}

// ---------------------------------------------------------------- the column

void Sidebar::fix_width() {
    form.sidebar->setFixedWidth(expanded ? EXPANDED_WIDTH : COLLAPSED_WIDTH);
}

void Sidebar::update_menu_texts() {
    for (QPushButton* btn : sidebar_buttons()) {
        // No colour is passed here, so refresh_sidebar_icons() has to run afterwards for the
        // checked button to show the active one.
        btn->setIcon(resources::get_icon(icon_files.value(btn)));
        btn->setMinimumHeight(44);
        btn->setIconSize(QSize(22, 22));
    }
    form.btn_toggle_menu->setFixedSize(44, 44);
    form.btn_toggle_menu->setIconSize(QSize(20, 20));
    form.brand_icon->show();
    form.brand_text->setVisible(expanded);

    if (expanded) {
        for (QPushButton* btn : sidebar_buttons())
            btn->setText(expanded_text(btn));
        form.btn_toggle_menu->setIcon(resources::get_icon(QStringLiteral("menu_close.svg"), GREY));
        for (QPushButton* btn : sidebar_buttons())
            btn->setIconSize(QSize(22, 22));
    } else {
        form.btn_toggle_menu->setIcon(resources::get_icon(QStringLiteral("menu_open.svg"), GREY));
        for (QPushButton* btn : sidebar_buttons()) {
            btn->setText(QString());
            btn->setIconSize(QSize(22, 22));
            // setFixedSize() sets the minimum and the maximum alike. The expanded branch does not
            // lift them; update_sidebar_hover_style() does.
            btn->setFixedSize(44, 44);
            btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
    }
}

void Sidebar::init_menu_state() {
    fix_width();
    update_menu_texts();
}

void Sidebar::toggle_menu() {
    expanded = !expanded;
    fix_width();
    update_menu_texts();
    store.setValue(MENU_EXPANDED_KEY, expanded);
}

void Sidebar::handle_toggle_menu() {
    toggle_menu();
    // While the settings page shows, the header keeps naming it instead of going back to the
    // brand.
    if (pages.page_mode() == PageMode::settings)
        set_header(QStringLiteral("Настройки"), QStringLiteral("settings.svg"));
    else
        set_brand_header();
    update_sidebar_hover_style();
    // Comes after toggle_menu(), whose update_menu_texts() has replaced the coloured icons.
    refresh_sidebar_icons();
    // The table's width changes with the column's: the band and the scroll
    // button follow once the layout has settled.
    QTimer::singleShot(0, this, [this] {
        active_table.update_scroll_button_position();
        active_table.refresh_selected_hover();
    });
    // Repeats the hover refresh alone a little later. With `this` as context, a pending call is
    // dropped if the sidebar is destroyed first.
    QTimer::singleShot(120, this, [this] { active_table.refresh_selected_hover(); });
}

void Sidebar::update_sidebar_hover_style() {
    form.btn_import->setText(QStringLiteral("  Импорт"));
    form.btn_export->setText(QStringLiteral("  Экспорт"));
    // These two keep their text and may stretch in width whether the column is collapsed or not.
    for (QPushButton* btn : {form.btn_import, form.btn_export}) {
        btn->setMinimumHeight(44);
        btn->setMinimumWidth(0);
        btn->setMaximumWidth(QWIDGETSIZE_MAX);
        btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const bool collapsed = !expanded;
    for (QPushButton* btn : sidebar_buttons()) {
        btn->setProperty("sidebarCollapsed", collapsed);
        if (collapsed) {
            btn->setText(QString());
            btn->setIconSize(QSize(22, 22));
            btn->setFixedSize(44, 44);
            btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            btn->setText(expanded_text(btn));
            btn->setIconSize(QSize(22, 22));
            // Releases the 44 by 44 limits of the collapsed look, without which the buttons would
            // stay squares with their text cut. It also drops the minimum height that
            // update_menu_texts() set.
            btn->setMinimumSize(0, 0);
            btn->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            btn->setStyleSheet(QString());
        }
        // Must follow setProperty(), since polishing reads the property's value at that moment.
        repolish(btn);
    }

    if (toggle_row && toggle_row->layout())
        toggle_row->layout()->setAlignment(form.btn_toggle_menu,
                                           collapsed ? Qt::AlignHCenter | Qt::AlignVCenter
                                                     : Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------- settings panel

void Sidebar::hide_for_settings() {
    // `expanded` itself is left as it is; only the width goes to 0.
    collapsed_before_settings = !expanded;
    form.sidebar->setFixedWidth(0);
}

void Sidebar::restore_after_settings() {
    expanded = !collapsed_before_settings;
    // Replaces the zero width from hide_for_settings(), using the flag just restored.
    fix_width();
    update_menu_texts();
}

void Sidebar::keep_collapse_from_settings() {
    if (!collapsed_before_settings)
        return;
    expanded = false;
    form.sidebar->setFixedWidth(COLLAPSED_WIDTH);
    update_menu_texts();
    // Clearing the flag makes a second call do nothing until hide_for_settings() records a
    // collapsed column again.
    collapsed_before_settings = false;
}

// ---------------------------------------------------------------- header, icons, tooltip

void Sidebar::set_header(const QString& text, const QString& icon_name) {
    form.brand_text->setText(text);
    QPixmap picture;
    if (icon_name.endsWith(QLatin1String(".png")))
        picture = QPixmap(resources::asset_path(icon_name));
    else
        picture = resources::get_icon(icon_name).pixmap(30, 30);
    // A .png comes in at its own size and is fitted by the label, which has a fixed size of 30 by
    // 30 and scales its contents.
    form.brand_icon->setPixmap(picture);
    form.brand_icon->update();
    form.brand_text->update();
}

void Sidebar::set_brand_header() {
    set_header(QStringLiteral(" Kestro"), QStringLiteral("icon.png"));
}

void Sidebar::set_palette(const ThemePalette& palette) {
    // Stores the colours only; icons already set keep theirs until refresh_sidebar_icons() or a
    // hover sets them again.
    default_color = QString::fromUtf8(palette.sidebar_icon_default);
    hover_color = QString::fromUtf8(palette.sidebar_icon_hover);
    active_color = QString::fromUtf8(palette.sidebar_icon_active);
}

void Sidebar::set_sidebar_icon_color(QPushButton* btn, const QString& color) {
    const auto it = icon_files.constFind(btn);
    if (it == icon_files.constEnd())
        return;
    btn->setIcon(resources::get_icon(it.value(), color));
}

void Sidebar::refresh_sidebar_icons() {
    for (QPushButton* btn : sidebar_buttons())
        set_sidebar_icon_color(btn, btn->isChecked() ? active_color : default_color);
}

void Sidebar::on_toggle_hover(bool hover) {
    const QString name =
        expanded ? QStringLiteral("menu_close.svg") : QStringLiteral("menu_open.svg");
    form.btn_toggle_menu->setIcon(resources::get_icon(name, hover ? WHITE : GREY));
}

void Sidebar::on_button_hover(QPushButton* button, bool enter) {
    if (!icon_files.contains(button))
        return;
    if (enter)
        set_sidebar_icon_color(button, hover_color);
    else
        set_sidebar_icon_color(button, button->isChecked() ? active_color : default_color);
    // An expanded column shows the names already, so entering a button brings up no tooltip there;
    // leaving hides it in either state.
    if (enter && !expanded)
        show_tooltip(button, tooltip_texts.value(button), Side::right);
    else if (!enter)
        hide_tooltip();
}

void Sidebar::show_tooltip(QWidget* button, const QString& text, Side side) {
    tip->setText(text);
    // The size depends on the text just set and must be settled before the width and height are
    // read.
    tip->adjustSize();
    const int w = tip->width();
    const int h = tip->height();
    const QPoint origin = button->mapToGlobal(QPoint(0, 0));
    const int x = origin.x();
    const int y = origin.y();
    const int b = button->width();
    const int bh = button->height();

    QPoint target;
    switch (side) {
    case Side::right:
        // The button's last pixel column is x + b - 1, and the gap is added to that: a button at x
        // = 8, 44 wide, puts the tooltip at 61. A tooltip 31 high beside a button 44 high starts
        // floor_half(13) = 6 below its top.
        target = QPoint(x + b - 1 + 10, y + floor_half(bh - h));
        break;
    case Side::left:
        // The tooltip's own width is taken off as well: with x = 100 and w = 60 it starts at 30.
        target = QPoint(x - w - 10, y + floor_half(bh - h));
        break;
    case Side::bottom:
        target = QPoint(x + floor_half(b - w), y + bh + 10);
        break;
    case Side::top:
        target = QPoint(x + floor_half(b - w), y - h - 10);
        break;
    }
    // Placed before it is shown, so that it does not appear first where the previous button left
    // it.
    tip->move(target);
    tip->show();
    tip->raise();
}

void Sidebar::hide_tooltip() {
    if (tip)
        tip->hide();
}
