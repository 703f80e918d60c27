// The sidebar, the brand header, the top bar and the simple section pages.

#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/main_window.h"
#include <QTableWidget>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

namespace {

const QString GREY = QStringLiteral("#9ca3af");
const QString WHITE = QStringLiteral("#ffffff");
const QString BRAND = QStringLiteral(" Kestro");
const QString BRAND_PICTURE = QStringLiteral("icon.png");

// Halves rounding down, where plain division rounds towards zero: -3 gives -((3 + 1) / 2) = -2,
// not -1, and 3 gives 1. A tooltip larger than its button produces such negative differences.
int floor_half(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// Makes the style sheet look at the widget's dynamic properties again, which a property change
// alone does not do.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

// The toggle comes first because the restyling below reads menu_expanded. Texts and sizes are then
// set, and the icons are coloured last.
void MainWindow::handle_toggle_menu() {
    sidebar::toggle_menu(*this);
    if (mode == QLatin1String("settings"))
        set_header(QStringLiteral("Настройки"), QStringLiteral("settings.svg"));
    else
        set_header(BRAND, BRAND_PICTURE);
    update_sidebar_hover_style();
    refresh_sidebar_icons();
    // The table's width changes with the column's: the band and the scroll
    // button follow once the layout has settled.
    QTimer::singleShot(0, this, [this] {
        update_scroll_button_position();
        refresh_selected_hover();
    });
    // A second pass after 120 ms places the band again in case the geometry was still changing
    // during the first one.
    QTimer::singleShot(120, this, [this] { refresh_selected_hover(); });
}

// Brings the sidebar buttons in line with menu_expanded. It may be called repeatedly, since each
// branch sets every size and text it depends on.
void MainWindow::update_sidebar_hover_style() {
    btn_import->setText(QStringLiteral("  Импорт"));
    btn_export->setText(QStringLiteral("  Экспорт"));
    // Set before the loop below, whose values would win for a button that sidebar_buttons also
    // returns.
    for (QPushButton* btn : {btn_import, btn_export}) {
        btn->setMinimumHeight(44);
        btn->setMinimumWidth(0);
        btn->setMaximumWidth(QWIDGETSIZE_MAX);
        btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const bool collapsed = !menu_expanded;
    for (QPushButton* btn : sidebar_buttons()) {
        // Style sheet rules can select on this property, so it is set before the repolish at the
        // end of the loop body.
        btn->setProperty("sidebarCollapsed", collapsed);
        if (collapsed) {
            // A collapsed button is a 44 by 44 square with its icon only; the text comes back from
            // sidebar::expanded_text.
            btn->setText(QString());
            btn->setIconSize(QSize(22, 22));
            btn->setFixedSize(44, 44);
            btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            btn->setText(sidebar::expanded_text(*this, btn));
            btn->setIconSize(QSize(22, 22));
            // setFixedSize in the other branch pins both the minimum and the maximum to 44. Both
            // must be lifted here, or the button would stay a square after expanding.
            btn->setMinimumSize(0, 0);
            btn->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Drops any sheet set on the button itself, so that the inherited one alone decides
            // its look.
            btn->setStyleSheet(QString());
        }
        repolish(btn);
    }

    // The toggle sits in the middle of the narrow column and at the right edge of the wide one.
    if (toggle_row && toggle_row->layout())
        toggle_row->layout()->setAlignment(btn_toggle_menu,
                                           collapsed ? Qt::AlignHCenter | Qt::AlignVCenter
                                                     : Qt::AlignRight | Qt::AlignVCenter);
}

// The icon shows what a click will do: close while expanded, open while collapsed. Its two colours
// are fixed and do not follow the theme.
void MainWindow::on_toggle_hover(bool hover) {
    const QString name =
        menu_expanded ? QStringLiteral("menu_close.svg") : QStringLiteral("menu_open.svg");
    btn_toggle_menu->setIcon(resources::get_icon(name, hover ? WHITE : GREY));
}

// A button with no entry in sidebar_icons keeps the icon it has.
void MainWindow::set_sidebar_icon_color(QPushButton* btn, const QString& color) {
    const auto it = sidebar_icons.constFind(btn);
    if (it == sidebar_icons.constEnd())
        return;
    btn->setIcon(resources::get_icon(it.value(), color));
}

// Also ends any hover colour, since the choice depends only on whether the button is checked.
void MainWindow::refresh_sidebar_icons() {
    for (QPushButton* btn : sidebar_buttons())
        set_sidebar_icon_color(btn, btn->isChecked() ? icon_active_color : icon_default_color);
}

// Places the tooltip 10 pixels from the named side of the button and centres it along that side.
// Any position other than right, left or bottom means above.
void MainWindow::show_tooltip(QWidget* button, const QString& text, const QString& position) {
    tooltip->setText(text);
    // The size must follow the new text before it is measured, or the centring would use the
    // previous text's size.
    tooltip->adjustSize();
    const int w = tooltip->width();
    const int h = tooltip->height();
    const QPoint origin = button->mapToGlobal(QPoint(0, 0));
    const int x = origin.x();
    const int y = origin.y();
    const int b = button->width();
    const int bh = button->height();

    QPoint target;
    // x + b - 1 is the button's last pixel column: at x = 100 with b = 44 the tooltip starts at
    // 153. With bh = 44 and h = 28 it sits 8 pixels below the button's top.
    if (position == QLatin1String("right"))
        target = QPoint(x + b - 1 + 10, y + floor_half(bh - h));
    else if (position == QLatin1String("left"))
        target = QPoint(x - w - 10, y + floor_half(bh - h));
    else if (position == QLatin1String("bottom"))
        target = QPoint(x + floor_half(b - w), y + bh + 10);
    else
        target = QPoint(x + floor_half(b - w), y - h - 10);
    tooltip->move(target);
    tooltip->show();
    tooltip->raise();
}

// A .png name is loaded from its asset path at its own size; any other name goes through get_icon
// and is drawn at 30 by 30.
void MainWindow::set_header(const QString& text, const QString& icon_name) {
    brand_text->setText(text);
    QPixmap picture;
    if (icon_name.endsWith(QLatin1String(".png")))
        picture = QPixmap(resources::asset_path(icon_name));
    else
        picture = resources::get_icon(icon_name).pixmap(30, 30);
    brand_icon->setPixmap(picture);
    brand_icon->update();
    brand_text->update();
}

void MainWindow::show_home() {
    set_header(BRAND, BRAND_PICTURE);
    // Clearing the flag makes this collapse happen once; later visits leave the width alone until
    // the settings are opened again from a collapsed sidebar.
    if (was_collapsed_before_settings) {
        menu_expanded = false;
        sidebar->setFixedWidth(sidebar::COLLAPSED_WIDTH);
        sidebar::update_menu_texts(*this);
        was_collapsed_before_settings = false;
    }
    clear_selection();
    mode = QStringLiteral("home");
    show_empty_state(QStringLiteral("Добро пожаловать в Kestro"),
                     QStringLiteral("Управляйте клиентами, филиалами и сотрудниками\n"
                                    "в одном приложении."));
    update_top_bar();
    update_page_header(QStringLiteral("Главная"), QStringLiteral("Обзор системы"));
}

void MainWindow::show_clients() {
    clear_selection();
    {
        // Clearing the field would emit textChanged and could start a search. With signals
        // blocked, the render_table call after this block is the only fill.
        const QSignalBlocker blocker(search_input);
        mode = QStringLiteral("clients");
        update_top_bar();
        search_input->clear();
    }
    render_table();
    // The table has just been filled with the whole register: one row a record.
    const int total = table_clients->rowCount();
    update_page_header(QStringLiteral("Клиенты"), QStringLiteral("Всего: %1").arg(total));
    search_input->clearFocus();
}

void MainWindow::show_staff() {
    clear_selection();
    mode = QStringLiteral("staff");
    // Reads the mode, so it must follow the assignment above; the other section handlers keep the
    // same order.
    update_top_bar();
    show_empty_state(QStringLiteral("Раздел находится в разработке"),
                     QStringLiteral("Здесь позже можно будет добавлять сотрудников,\n"
                                    "назначать роли и привязывать их к филиалам."));
    update_page_header(QStringLiteral("Сотрудники"), QStringLiteral("В разработке"));
}

// There is no table behind this section, so the shared empty-state page stands in for it.
void MainWindow::show_finance() {
    clear_selection();
    mode = QStringLiteral("finance");
    update_top_bar();
    show_empty_state(QStringLiteral("Раздел находится в разработке"),
                     QStringLiteral("Здесь позже появятся доходы, расходы,\n"
                                    "отчёты и финансовая статистика."));
    update_page_header(QStringLiteral("Финансы"), QStringLiteral("В разработке"));
}

void MainWindow::show_archive() {
    clear_selection();
    mode = QStringLiteral("archive");
    update_top_bar();
    show_empty_state(QStringLiteral("Раздел находится в разработке"),
                     QStringLiteral("Здесь будут храниться архивные записи,\n"
                                    "которые больше не участвуют в работе."));
    update_page_header(QStringLiteral("Архив"), QStringLiteral("В разработке"));
}

// Filter and sort belong to the clients section alone. The add button and the search hint come
// from the table of looks, matched by mode.
void MainWindow::update_top_bar() {
    const bool clients_page = mode == QLatin1String("clients");
    btn_filter->setVisible(clients_page);
    btn_sort->setVisible(clients_page);

    struct Look {
        const char* mode;
        const char* add_text;
        const char* placeholder;
    };
    static const Look looks[] = {
        {"clients", "Добавить", "Поиск клиентов..."},
        {"branches", "Добавить филиал", "Поиск филиалов..."},
        {"staff", "Добавить сотрудника", "Поиск сотрудников..."},
    };
    // Finance, archive and settings match no row and are not home, so the button text and the hint
    // stay as they were.
    for (const Look& look : looks) {
        if (mode == QLatin1String(look.mode)) {
            // The texts are UTF-8 literals with Cyrillic letters, hence fromUtf8; the mode names
            // are plain ASCII, so Latin-1 is enough to compare them.
            btn_add->setText(QString::fromUtf8(look.add_text));
            btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
            search_input->setPlaceholderText(QString::fromUtf8(look.placeholder));
            return;
        }
    }
    if (mode == QLatin1String("home")) {
        btn_add->setText(QString());
        search_input->setPlaceholderText(QString());
    }
}

void MainWindow::update_page_header(const QString& title, const QString& subtitle) {
    // Either label may be null, and then its text is skipped.
    if (page_title)
        page_title->setText(title);
    if (page_subtitle)
        page_subtitle->setText(subtitle);
}
