// Search, branch filter and sort of the clients page. Every change re-fills
// the clients table from a listing of the register cache: the search and the
// filter list in store order, the sort menu orders the whole register.

#include "core/errors.h"
#include "core/storage/register_cache.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/main_window.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>

namespace {

const QString IDLE_ICON_COLOR = QStringLiteral("#9ca3af");
// The button property naming the icon file a filter or sort button shows.
const char* const SHOWN_ICON = "shown_icon";

// A listing that took this long makes keystrokes that arrive while it is
// drawn wait for the typing to pause; quicker ones answer every keystroke.
constexpr qint64 SLOW_LISTING_MS = 40;

struct SortEntry {
    const char* text;
    const char* icon;
    const char* key;
    const char* direction; // none for the reset
};

const SortEntry SORT_ENTRIES[] = {
    {"Номер договора (по возрастанию)", "sort_up.svg", "number", "asc"},
    {"Номер договора (по убыванию)", "sort_down.svg", "number", "desc"},
    {"Дата (сначала новые)", "sort_down.svg", "date", "desc"},
    {"Дата (сначала старые)", "sort_up.svg", "date", "asc"},
    {"Сумма (от большей к меньшей)", "sort_down.svg", "amount", "desc"},
    {"Сумма (от меньшей к большей)", "sort_up.svg", "amount", "asc"},
    {"Сброс", "reset.svg", "reset", nullptr},
};

QString sort_title(const QString& key) {
    if (key == QLatin1String("number"))
        return QStringLiteral("Номер");
    if (key == QLatin1String("date"))
        return QStringLiteral("Дата");
    return QStringLiteral("Сумма");
}

// A menu text shows "&" as itself instead of marking a shortcut letter.
QString menu_text(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The title of a branch in the filter menu: its name, or its code when the
// record has no name.
QString branch_title(const std::string& code, const Json& branch) {
    if (branch.is_object()) {
        const auto name = branch.find("name");
        if (name != branch.end()) {
            if (name->is_string())
                return json_text::to_qstring(*name);
            if (!name->is_null())
                return json_text::from_std(name->dump());
        }
    }
    return json_text::from_std(code);
}

ModernMenu* new_menu(MainWindow& window, const char* object_name) {
    auto* menu = new ModernMenu(&window);
    menu->setObjectName(QString::fromLatin1(object_name));
    // The menu goes once it has closed (after its choice is handled).
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

// The buttons' few icons, drawn once for each colour.
QIcon button_icon(const QString& name, const QString& color) {
    static QHash<QString, QIcon> drawn;
    const QString key = name + QLatin1Char(' ') + color;
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd())
        found = drawn.insert(key, resources::get_icon(name, color));
    return *found;
}

// An active filter or sort shows its text and icon in the look's accent.
void set_button_look(QPushButton* button, const QString& text, const QString& icon, bool active) {
    const QString accent = theme::accent_color(theme::Accent::active);
    button->setText(text);
    button->setProperty(SHOWN_ICON, icon);
    button->setIcon(button_icon(icon, active ? theme::accent_color(theme::Accent::active_icon)
                                             : IDLE_ICON_COLOR));
    button->setIconSize(QSize(16, 16));
    // A new own style sheet re-styles the button against the whole
    // application sheet; the same one again need not.
    const QString style = active ? QStringLiteral("color: %1;").arg(accent) : QString();
    if (button->styleSheet() != style)
        button->setStyleSheet(style);
}

// Runs `work`; a data file that cannot be read is told to the user instead
// of ending the action with nothing shown.
template <class Work> void telling_storage_errors(MainWindow& window, Work work) {
    try {
        work();
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
    }
}

void choose_filter(MainWindow& window, const QAction* action) {
    const QVariant code = action->data();
    if (code.isValid()) {
        window.current_filter = code.toString();
        window.filter_active = true;
        set_button_look(window.btn_filter, action->text(), QStringLiteral("filter.svg"), true);
    } else {
        window.current_filter.reset();
        window.filter_active = false;
        set_button_look(window.btn_filter, QStringLiteral("Фильтр"), QStringLiteral("filter.svg"),
                        false);
    }
    window.apply_filters();
}

void choose_sort(MainWindow& window, const QAction* action) {
    const QStringList data = action->data().toStringList();
    const QString key = data.value(0);
    if (key == QLatin1String("reset")) {
        window.sort_active = false;
        set_button_look(window.btn_sort, QStringLiteral("Сортировка"), QStringLiteral("sort.svg"),
                        false);
        telling_storage_errors(window, [&] { window.load_data(register_cache::all()); });
        return;
    }
    const QString direction = data.value(1);
    window.sort_active = true;
    set_button_look(window.btn_sort, sort_title(key),
                    direction == QLatin1String("asc") ? QStringLiteral("sort_up.svg")
                                                      : QStringLiteral("sort_down.svg"),
                    true);
    window.apply_sorting(key, direction);
}

// Lists the clients for the search text and the branch filter now.
void list_for_search(MainWindow& window) {
    if (window.search_timer)
        window.search_timer->stop();
    if (window.mode == QLatin1String("clients")) {
        QElapsedTimer took;
        took.start();
        const QString query = window.search_input->text().trimmed();
        telling_storage_errors(window, [&] {
            window.set_active_table(window.table_clients);
            const register_cache::Listing listing =
                register_cache::search_and_filter(query, window.current_filter.value_or(QString()));
            window.load_data(listing);
            window.update_page_header(QStringLiteral("Клиенты"),
                                      QStringLiteral("Всего: %1").arg(listing.size()));
        });
        window.last_listing_ms = took.elapsed();
        window.listing_finished.start();
    } else if (window.mode == QLatin1String("branches")) {
        window.render_table();
    }
}

} // namespace

void MainWindow::connect_search() {
    search_timer = new QTimer(this);
    search_timer->setSingleShot(true);
    search_timer->setInterval(0);
    connect(search_timer, &QTimer::timeout, this, [this] { list_for_search(*this); });
    connect(search_input, &QLineEdit::textChanged, this, [this] { apply_filters(); });
    search_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(search_shortcut, &QShortcut::activated, this, [this] { focus_search(); });
}

void MainWindow::apply_filters() {
    // A keystroke that arrives while (or right after) a slow listing is being
    // drawn waits for the keystrokes queued behind it; the timer then lists
    // once, for the text as it stands.
    if (search_timer && last_listing_ms >= SLOW_LISTING_MS && listing_finished.isValid() &&
        listing_finished.elapsed() < last_listing_ms) {
        search_timer->start();
        return;
    }
    list_for_search(*this);
}

void MainWindow::open_filter_menu() {
    ModernMenu* menu = new_menu(*this, "filter_menu");
    menu->addAction(QStringLiteral("Все"));
    telling_storage_errors(*this, [&] {
        const Json& branches = register_cache::cities();
        for (auto it = branches.begin(); it != branches.end(); ++it) {
            QAction* action = menu->addAction(menu_text(branch_title(it.key(), it.value())));
            action->setData(json_text::from_std(it.key()));
        }
    });
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { choose_filter(*this, action); });
    menu->show_centered(btn_filter);
}

void MainWindow::open_sort_menu() {
    if (mode != QLatin1String("clients"))
        return;
    ModernMenu* menu = new_menu(*this, "sort_menu");
    for (const SortEntry& entry : SORT_ENTRIES) {
        QAction* action =
            menu->addAction(resources::get_icon(QString::fromLatin1(entry.icon), IDLE_ICON_COLOR),
                            QString::fromUtf8(entry.text));
        QStringList data{QString::fromLatin1(entry.key)};
        if (entry.direction)
            data << QString::fromLatin1(entry.direction);
        action->setData(data);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { choose_sort(*this, action); });
    menu->show_centered(btn_sort);
}

void MainWindow::apply_sorting(const QString& sort_key, const QString& direction) {
    telling_storage_errors(*this, [&] { load_data(register_cache::sorted(sort_key, direction)); });
}

void MainWindow::restyle_view_buttons() {
    for (const auto& [button, active] :
         {std::pair{btn_filter, filter_active}, {btn_sort, sort_active}})
        if (active)
            set_button_look(button, button->text(), button->property(SHOWN_ICON).toString(), true);
}

void MainWindow::focus_search() {
    search_input->setFocus(Qt::ShortcutFocusReason);
    search_input->selectAll();
}
