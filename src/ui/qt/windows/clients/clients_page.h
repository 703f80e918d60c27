#pragma once
// The clients page: the clients table filled from listings of the register
// cache, its empty states, the column choice, and the search, branch filter
// and sort over it.

#include "core/storage/register_cache.h"
#include "ui/qt/windows/form_objects.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPair>

#include <optional>

class ActiveTable;
class Pages;
class QAction;
class QSettings;
class QShortcut;
class QTimer;

class ClientsPage : public QObject {
    Q_OBJECT

public:
    ClientsPage(QWidget& window, const FormObjects& form, QSettings& store, Pages& pages,
                ActiveTable& active_table);

    // ---- columns
    // The seven column check boxes with their state-store keys, in column order.
    QList<QPair<QCheckBox*, QString>> column_checkboxes() const;
    void load_table_settings();
    void apply_table_settings();

    // ---- the table
    // Fills the clients table with `list` (positions into the register
    // cache, in display order); without a list, the whole register.
    void load_data(const std::optional<register_cache::Listing>& list = std::nullopt);
    void update_clients_empty_state();

    // ---- search, filter and sort
    void apply_filters();
    void open_filter_menu();
    void open_sort_menu();
    void apply_sorting(register_cache::SortKey key, register_cache::SortOrder order);
    void focus_search();
    // Gives an active filter or sort button the new look's accent.
    void restyle_view_buttons();

    // The branch the listing is filtered by, if any.
    std::optional<QString> current_filter() const { return filter; }
    // Whether the filter or the sort button shows its active look.
    bool filter_active() const { return filter_on; }
    bool sort_active() const { return sort_on; }

    // Makes the last listing count as one that took `ms` and has just ended,
    // as after a slow listing (keystrokes are then answered together).
    void note_slow_listing(qint64 ms);

private:
    // Lists the clients for the search text and the branch filter now.
    void list_for_search();
    void choose_filter(const QAction* action);
    void choose_sort(const QAction* action);

    QWidget& window;
    const FormObjects& form;
    QSettings& store;
    Pages& pages;
    ActiveTable& active_table;

    std::optional<QString> filter;
    bool filter_on = false;
    bool sort_on = false;
    QString sort_icon; // the icon the sort button shows while a sort is in force
    // Keystrokes that arrive while a slow listing is drawn are answered
    // together by this timer, once they are all in.
    QTimer* search_timer = nullptr;
    qint64 last_listing_ms = 0;
    QElapsedTimer listing_finished;
    QShortcut* search_shortcut = nullptr;
};
