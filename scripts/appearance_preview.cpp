// Renders the icon set tinted in each theme, and the four kinds of toast, into
// PNG files for a person to look at. Built and run by scripts/preview-appearance;
// it keeps its settings in a temporary data folder.

#include "core/config/settings.h"
#include "core/storage/storage.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/utils/system_theme.h"
#include "ui/qt/widgets/modern_menu.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Every icon of the compiled-in set, by file name.
QStringList icon_set() {
    // The names keep their ".svg" ending, since add_icon_grid passes them to get_icon as they are
    // and cuts the ending only for the caption. The path is a Qt resource path, so main registers
    // the resources before the first call.
    return QDir(QStringLiteral(":/assets"))
        .entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
}

// The window's background: the picture for the branded look, else bg_main.
class Backdrop : public QWidget {
public:
    // The colour is copied out of the palette here, so a later change of theme does not reach a
    // backdrop that already exists.
    Backdrop(const QString& setting, const ThemePalette& palette)
        : branded(setting == "kestro"), colour(palette.bg_main) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The picture is stretched to the widget's rectangle without keeping its proportions.
        if (branded)
            painter.drawPixmap(rect(), QPixmap(resources::asset_path("backgrounds/main_bg.png")));
        else
            painter.fillRect(rect(), colour);
    }

private:
    bool branded;
    QColor colour;
};

// A see-through strip holding one toast, as the window's form does.
class ToastFrame : public QWidget, public notification::NotificationHost {};

// The object name is what a style sheet rule can select the panel by, and the attribute asks Qt to
// paint the background such a rule gives.
QWidget* panel(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground, true);
    return widget;
}

// Installs its own layout on `host`, so the host must not have one yet.
void add_icon_grid(QWidget* host, const ThemePalette& palette) {
    auto* grid = new QGridLayout(host);
    grid->setSpacing(6);
    const QStringList icons = icon_set();
    for (int i = 0; i < icons.size(); ++i) {
        auto* cell = new QWidget(host);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        auto* icon = new QLabel(cell);
        icon->setPixmap(resources::get_icon(icons[i]).pixmap(24, 24));
        icon->setAlignment(Qt::AlignCenter);
        // Drops the four characters of ".svg": "add.svg" is captioned "add".
        auto* name = new QLabel(icons[i].chopped(4), cell);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet("font-size: 10px;");
        column->addWidget(icon);
        column->addWidget(name);
        // Nine cells to a row: icon 20 goes to row 2, column 2.
        grid->addWidget(cell, i / 9, i % 9);
    }
    // The sidebar's three tints and the common resting grey.
    auto* tints = new QHBoxLayout;
    for (const char* colour : {palette.sidebar_icon_default, palette.sidebar_icon_hover,
                               palette.sidebar_icon_active, "#9ca3af"}) {
        auto* label = new QLabel(host);
        label->setPixmap(resources::get_icon("home.svg", colour).pixmap(22, 22));
        tints->addWidget(label);
        tints->addWidget(new QLabel(colour, host));
    }
    tints->addStretch();
    // Row 4 is free for the tints while the set has at most 36 icons: the last of those, index 35,
    // lands in row 3, and index 36 would share row 4 with them.
    grid->addLayout(tints, 4, 0, 1, 9);
}

// Builds one toast in its finished state, ready to be grabbed. The frame belongs to `parent`,
// which deletes it.
QWidget* toast(QWidget* parent, notification::ToastKind kind, const QString& text) {
    auto* frame = new ToastFrame;
    // ToastFrame declares no constructor that takes a parent, so it is attached in a separate
    // step.
    frame->setParent(parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* container = new QWidget(frame);
    container->setObjectName("notification_widget");
    container->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(14, 10, 18, 10);
    auto* icon = new QLabel(container);
    icon->setObjectName("label_notification_icon");
    auto* label = new QLabel(container);
    label->setObjectName("label_notification");
    row->addWidget(icon);
    row->addWidget(label);
    layout->addWidget(container);
    layout->addStretch();
    // Comes after the labels are built and named: the text and the kind are given only here, and
    // the frame is the only widget handed over.
    notification::show_notification(frame, text, kind);
    // Jumps the fade-in to FADE_IN_MS instead of waiting for the event loop to play it, so the
    // grab does not catch the toast half faded. The animation must exist by now, hence the call
    // after show_notification.
    frame->notification_fade_in()->setCurrentTime(notification::FADE_IN_MS);
    return frame;
}

// The setting is stored and applied before any widget is built, because the palette and the icons
// are read while the widgets are being made. Returns the whole window for the caller to save, and
// writes the enlarged controls into `out` itself.
QImage render_theme(const QString& setting, const QDir& out) {
    settings::set_theme(setting);
    theme::apply_theme(*qApp);
    const ThemePalette& palette = theme::current_palette();

    // Lives on the stack and is the ancestor of every widget below, so all of them go with it when
    // the function returns.
    Backdrop window(setting, palette);
    window.resize(880, 640);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(18, 18, 18, 18);
    auto* title = new QLabel(QString("Тема: %1").arg(setting), &window);
    title->setStyleSheet("font-size: 16px; font-weight: 700;");
    outer->addWidget(title);

    auto* icons = panel(&window, "info_panel");
    add_icon_grid(icons, palette);
    outer->addWidget(icons);

    auto* controls = panel(&window, "settings_panel");
    auto* row = new QHBoxLayout(controls);
    auto* add = new QPushButton(resources::get_icon("add.svg"), " Добавить", controls);
    add->setObjectName("btn_add");
    auto* filter =
        new QPushButton(resources::get_icon("filter.svg", "#9ca3af"), " Фильтр", controls);
    filter->setObjectName("btn_filter");
    auto* search = new QLineEdit(controls);
    search->setPlaceholderText("Поиск");
    auto* check = new QCheckBox("Отмечено", controls);
    check->setChecked(true);
    row->addWidget(add);
    row->addWidget(filter);
    row->addWidget(search);
    row->addWidget(check);
    outer->addWidget(controls);

    outer->addWidget(toast(&window, notification::ToastKind::success, "Клиент сохранён"));
    outer->addWidget(
        toast(&window, notification::ToastKind::warning, "Укажите имя • Неверный номер"));
    outer->addWidget(toast(&window, notification::ToastKind::error, "Такой номер уже существует"));
    outer->addWidget(
        toast(&window, notification::ToastKind::info, "Импортировано: 12, пропущено: 3"));
    outer->addStretch();

    window.show();
    // Lets the pending show and layout events run, so that the controls have their final size
    // before they are grabbed and scaled.
    QApplication::processEvents();
    // The controls once more, three times larger, to see the small details.
    controls->grab()
        .toImage()
        .scaled(controls->size() * 3)
        .save(out.filePath("appearance-" + setting + "-controls.png"));
    return window.grab().toImage();
}

// Sets the theme again because the loop in main leaves the last one, "light", in force.
QImage render_menu() {
    settings::set_theme("kestro");
    theme::apply_theme(*qApp);
    QWidget window;
    window.resize(360, 260);
    window.setObjectName("menu_backdrop");
    // The selector names this one widget, so the colour does not spread to the button or the menu.
    window.setStyleSheet("QWidget#menu_backdrop { background: #312e81; }");
    auto* button = new QPushButton("Сортировка", &window);
    button->setGeometry(120, 20, 120, 36);
    window.show();
    // Declared after the window, its parent, so it is destroyed first; in the other order the
    // window would try to delete an object on the stack.
    ModernMenu menu(&window);
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.addAction(resources::get_icon("sort_up.svg", "#9ca3af"), "По номеру");
    menu.addAction(resources::get_icon("sort_down.svg", "#9ca3af"), "По дате");
    menu.addSeparator();
    menu.addAction(resources::get_icon("delete.svg"), "Удалить");
    menu.show_centered(button);
    QApplication::processEvents();
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    // The menu is a window of its own and is missing from the grab, so it is painted in. Its
    // position is on the screen: with the window's corner at (100, 50) and the menu at (220, 110),
    // it is drawn at (120, 60).
    painter.drawImage(menu.pos() - window.mapToGlobal(QPoint(0, 0)), menu.grab().toImage());
    return image;
}

// Every picture of app.ico at its own size, then four times larger.
QImage render_window_icon() {
    QImageReader reader(resources::asset_path("app.ico"));
    QList<QImage> pictures;
    // Reads before moving on, since the reader starts at the first picture. The list therefore
    // gets at least one entry, which last() below relies on.
    do
        pictures << reader.read();
    while (reader.jumpToNextImage());
    // Room for the sizes make_pictures writes: the enlarged 64-pixel picture ends at 280 + 256 =
    // 536, and after 16, 24, 32, 48 and 64 x is 846, so the large picture ends at 1102.
    QImage sheet(1200, 560, QImage::Format_ARGB32);
    sheet.fill(QColor("#0f172a"));
    QPainter painter(&sheet);
    int x = 10;
    for (const QImage& picture : pictures) {
        if (picture.width() > 64)
            continue;
        painter.drawImage(x, 10, picture);
        painter.drawImage(QRect(x, 280, picture.width() * 4, picture.height() * 4), picture);
        x += picture.width() * 4 + 20;
    }
    // Takes the last picture for the largest, the order in which make_pictures stores them.
    painter.drawImage(QRect(x, 10, 256, 256), pictures.last());
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: appearance_preview OUTPUT_FOLDER\n");
        return 2;
    }
    resources_rc::register_resources();
    QTemporaryDir data;
    // Must come before the first set_theme, so that the settings go to the temporary folder, which
    // is deleted when `data` goes out of scope.
    storage::set_data_dir(data.path());
    // Fixes the answer about the system's theme, so the pictures do not depend on the desktop they
    // are made on.
    system_theme::force_answer(system_theme::Answer::Light);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const QString setting : {"kestro", "dark", "light"}) {
        const QString path = out.filePath("appearance-" + setting + ".png");
        render_theme(setting, out).save(path);
        std::printf("%s\n", qPrintable(path));
    }
    const QString menu_path = out.filePath("appearance-menu.png");
    render_menu().save(menu_path);
    std::printf("%s\n", qPrintable(menu_path));
    const QString icon_path = out.filePath("appearance-app-icon.png");
    render_window_icon().save(icon_path);
    std::printf("%s\n", qPrintable(icon_path));
    return 0;
}
