#pragma once
// Other programs' changes to the data folder, shown while the clients or
// the branches page shows. A file watcher on clients.json, cities.json and
// their folder notices them where the file system tells (a burst of changes
// is answered once, when it has settled); where it does not (some network
// shares), the next user action in the window checks the files' stamps.
// The page shown is then listed again with its search, filter, sort, the
// selected record and the scroll position kept.
//
// Only what the register cache reads anew counts: the program's own saves
// already update the cache and the page lists after them, so they cause no
// second listing. Nothing is listed while a form or a dialog is open; the
// form keeps its input, and the page lists when it shows again.

#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/modes.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class BranchesPage;
class ClientsPage;
class FormPage;
class InfoPanel;
class Pages;
class QFileSystemWatcher;
class QTableView;
class TableRows;

namespace outside_changes {
struct ShownView;
}
class QTimer;

class OutsideChanges : public QObject {
    Q_OBJECT

public:
    // How long a burst of changes must have been quiet before it is answered.
    static constexpr int SETTLE_MS = 200;

    OutsideChanges(QWidget& window, const FormObjects& form, const FormPage& form_page,
                   Pages& pages, ClientsPage& clients_page, BranchesPage& branches_page,
                   InfoPanel& info_panel);

    // Another page that follows the register: while `mode` shows, a check
    // brings the register cache up to date and calls `check`, which lists
    // the page again when it no longer shows the register as it is.
    void follow(PageMode mode, std::function<void()> check);

    // Checks now: when the register changed since the page shown was listed,
    // lists it again, keeping the view.
    void check_now();

    // Whether the file watcher is used (the stamps are checked at the next
    // user action in any case). Tests turn it off to see that path alone.
    void set_watching(bool on);
    bool watching() const { return watch_files; }
    // The paths watched now.
    QStringList watched() const;
    // How many times a page was listed again for another program's change.
    int refreshes() const { return refresh_count; }
    // Whether a check waits for changes to settle.
    bool check_waiting() const;

protected:
    // The user's presses and keys in the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the data files and their folder, adding back a file that an
    // atomic replace took away from the watcher.
    void watch();
    // Fills `table` again with `fill`, keeping the selected record and where
    // the view stood (`before`, by the rows' keys, which `rows`, the table's
    // owner, tells).
    void list_again(QTableView* table, const TableRows& rows,
                    const outside_changes::ShownView& before, const std::function<void()>& fill);

    QWidget& window;
    const FormObjects& form;
    const FormPage& form_page;
    Pages& pages;
    ClientsPage& clients_page;
    BranchesPage& branches_page;
    InfoPanel& info_panel;
    QFileSystemWatcher* watcher = nullptr;
    QTimer* settle_timer = nullptr;
    bool watch_files = true;
    int refresh_count = 0;
    std::vector<std::pair<PageMode, std::function<void()>>> followers;
};
