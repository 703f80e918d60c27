#include "ui/qt/windows/components/sidebar.h"

#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/main_window.h"

#include <QPushButton>
#include <QSettings>

namespace sidebar {

namespace {

const QString GREY = QStringLiteral("#9ca3af");

void fix_width(MainWindow& window) {
    window.sidebar->setFixedWidth(window.menu_expanded ? EXPANDED_WIDTH : COLLAPSED_WIDTH);
}

} // namespace

QString expanded_text(const MainWindow& window, const QObject* button) {
    static const QStringList texts{"  Главное", "  Филиалы", "  Клиенты",  "  Сотрудники",
                                   "  Финансы", "  Архив",   "  Настройки"};
    const QList<QPushButton*> buttons = window.sidebar_buttons();
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            return texts[i];
    return QString();
}

void update_menu_texts(MainWindow& window) {
    for (QPushButton* btn : window.sidebar_buttons()) {
        btn->setIcon(resources::get_icon(window.sidebar_icons.value(btn)));
        btn->setMinimumHeight(44);
        btn->setIconSize(QSize(22, 22));
    }
    window.btn_toggle_menu->setFixedSize(44, 44);
    window.btn_toggle_menu->setIconSize(QSize(20, 20));
    window.brand_icon->show();
    window.brand_text->setVisible(window.menu_expanded);

    if (window.menu_expanded) {
        for (QPushButton* btn : window.sidebar_buttons())
            btn->setText(expanded_text(window, btn));
        window.btn_toggle_menu->setIcon(
            resources::get_icon(QStringLiteral("menu_close.svg"), GREY));
        for (QPushButton* btn : window.sidebar_buttons())
            btn->setIconSize(QSize(22, 22));
    } else {
        window.btn_toggle_menu->setIcon(resources::get_icon(QStringLiteral("menu_open.svg"), GREY));
        for (QPushButton* btn : window.sidebar_buttons()) {
            btn->setText(QString());
            btn->setIconSize(QSize(22, 22));
            btn->setFixedSize(44, 44);
            btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
    }
}

void init_menu_state(MainWindow& window) {
    fix_width(window);
    update_menu_texts(window);
}

void toggle_menu(MainWindow& window) {
    window.menu_expanded = !window.menu_expanded;
    fix_width(window);
    update_menu_texts(window);
    window.settings->setValue(QStringLiteral("menu_expanded"), window.menu_expanded);
}

} // namespace sidebar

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
