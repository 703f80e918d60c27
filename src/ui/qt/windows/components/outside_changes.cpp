#include "ui/qt/windows/components/outside_changes.h"

#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/table_rows.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace outside_changes {

// Where the table shows a record, so that it can be shown there again.
struct Anchor {
    QString key;        // the contract number or branch code in column 0
    int viewport_y = 0; // the row's top within the visible part of the table
};

// What the user sees of a table before it is filled again: the selected
// record, and the record the view is held by (the selected one, else the
// topmost shown) with the scroll position.
struct ShownView {
    std::optional<QString> selected;
    std::optional<Anchor> anchor;
    int scroll = 0;
};

} // namespace outside_changes

namespace {

using outside_changes::Anchor;
using outside_changes::ShownView;

// `selected_row` shows the record keyed `selected_key`. The owner's keys
// name the records shown only while `rows_current` (its listing was made from
// the register as it is): otherwise the view holds by the selected record
// alone.
ShownView view_of(const QTableView* table, const TableRows& rows, bool rows_current,
                  std::optional<int> selected_row, const std::optional<QString>& selected_key) {
    ShownView view;
    view.scroll = table->verticalScrollBar()->value();
    if (selected_row && selected_key) {
        view.selected = selected_key;
        view.anchor =
            Anchor{*selected_key, table->verticalHeader()->sectionViewportPosition(*selected_row)};
    } else if (rows_current) {
        const int top = table->rowAt(0);
        if (const std::optional<QString> key = top >= 0 ? rows.key_at(top) : std::nullopt)
            view.anchor = Anchor{*key, table->verticalHeader()->sectionViewportPosition(top)};
    }
    return view;
}

// After the fill: the record the view was held by stands where it stood;
// when it is gone, the scroll position stays as it was.
void restore_scroll(QTableView* table, const TableRows& rows, const ShownView& view) {
    QScrollBar* bar = table->verticalScrollBar();
    std::optional<int> row;
    if (view.anchor)
        row = rows.row_of_key(view.anchor->key);
    // The range follows the new rows once the view has laid them out.
    table->doItemsLayout();
    if (row)
        bar->setValue(table->verticalHeader()->sectionPosition(*row) - view.anchor->viewport_y);
    else
        bar->setValue(view.scroll);
}

} // namespace

OutsideChanges::OutsideChanges(QWidget& window, const FormObjects& form, const FormPage& form_page,
                               Pages& pages, ClientsPage& clients_page, BranchesPage& branches_page,
                               InfoPanel& info_panel)
    : window(window), form(form), form_page(form_page), pages(pages), clients_page(clients_page),
      branches_page(branches_page), info_panel(info_panel) {
    settle_timer = new QTimer(this);
    settle_timer->setSingleShot(true);
    settle_timer->setInterval(SETTLE_MS);
    connect(settle_timer, &QTimer::timeout, this, [this] { check_now(); });

    watcher = new QFileSystemWatcher(this);
    // Every change restarts the wait, so a burst is answered once.
    const auto changed = [this] {
        watch();
        settle_timer->start();
    };
    connect(watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    watch();
    // A register on a PostgreSQL server announces other programs' changes
    // itself; they are answered as the watcher's are.
    store::set_change_listener([this] { settle_timer->start(); });
    connect(this, &QObject::destroyed, [] { store::set_change_listener({}); });
}

void OutsideChanges::follow(PageMode mode, std::function<void()> check) {
    followers.emplace_back(mode, std::move(check));
}

void OutsideChanges::set_watching(bool on) {
    watch_files = on;
    watch();
}

QStringList OutsideChanges::watched() const {
    return watcher->files() + watcher->directories();
}

void OutsideChanges::watch() {
    QStringList wanted;
    if (watch_files) {
        const QString folder = storage::DATA_DIR();
        for (const QString& path : {folder, storage::file_path(storage::CLIENTS_FILE),
                                    storage::file_path(storage::CITIES_FILE)})
            if (QFileInfo::exists(path))
                wanted << path;
    }
    // A file replaced by a rename is no longer watched (the watcher followed
    // the old file); it is added again here. A folder changed since (tests
    // point the store elsewhere) is watched instead of the old one.
    const QStringList now = watched();
    QStringList gone;
    for (const QString& path : now)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        watcher->removePaths(gone);
    QStringList missing;
    for (const QString& path : wanted)
        if (!now.contains(path))
            missing << path;
    if (!missing.isEmpty())
        watcher->addPaths(missing);
}

bool OutsideChanges::check_waiting() const {
    return settle_timer->isActive();
}

void OutsideChanges::check_now() {
    settle_timer->stop();
    watch();
    const PageMode mode = pages.page_mode();
    const auto follower = std::find_if(followers.begin(), followers.end(),
                                       [mode](const auto& entry) { return entry.first == mode; });
    if (mode != PageMode::clients && mode != PageMode::branches && follower == followers.end())
        return;
    // Never under a form being filled or a question waiting for the user:
    // the page lists when it shows again.
    if (form_page.is_form_mode() || QApplication::activeModalWidget())
        return;
    try {
        if (follower != followers.end()) {
            register_cache::refresh(); // a stat of each file; a read only of what changed
            follower->second();
            return;
        }
        // What the page shows is taken before the register is read again:
        // a row's key then still names the record the row shows.
        const bool clients = mode == PageMode::clients;
        QTableView* table = clients ? form.table_clients : form.table_branch;
        const TableRows& rows =
            clients ? static_cast<const TableRows&>(clients_page) : branches_page;
        const ShownView before = view_of(table, rows,
                                         clients ? clients_page.shows_current_register()
                                                 : branches_page.shows_current_register(),
                                         info_panel.selected_row(), info_panel.selected_key());
        register_cache::refresh(); // a stat of each file; a read only of what changed
        if (clients && !clients_page.shows_current_register())
            list_again(table, rows, before, [this] { clients_page.load_data(); });
        else if (!clients && !branches_page.shows_current_register())
            list_again(table, rows, before, [this] { branches_page.render_branch_page(); });
    } catch (const std::exception& error) {
        // A file that cannot be read is said; the page stays as it was.
        notification::show_error(&window, error);
    }
}

void OutsideChanges::list_again(QTableView* table, const TableRows& rows, const ShownView& before,
                                const std::function<void()>& fill) {
    ++refresh_count;
    fill();
    // The selected record keeps its card, showing what it holds now; a
    // record that is gone closes it.
    info_panel.clear_selection();
    if (before.selected)
        if (const std::optional<int> row = rows.row_of_key(*before.selected))
            info_panel.show_row(*row);
    restore_scroll(table, rows, before);
}

bool OutsideChanges::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
        break;
    default:
        return false;
    }
    // Only what is meant for this window; a check already waiting stands.
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window &&
        !settle_timer->isActive())
        settle_timer->start();
    return false;
}
