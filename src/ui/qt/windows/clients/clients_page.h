#pragma once
// The clients page: the clients table filled from listings of the register
// cache, its empty states, the column choice, and the search, branch filter
// and sort over it. The three make one view state, owned here: every
// listing of the page (a keystroke, a menu choice, a return to the page, a
// save, a delete, an import, a change of look or columns, another program's
// change) lists the search and the branch in the sort's order.

#include "core/services/client_view.h"
#include "core/storage/client_card.h"
#include "core/storage/register_cache.h"
#include "ui/qt/windows/components/table_rows.h"
#include "ui/qt/windows/form_objects.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPair>

#include <optional>

class ActiveTable;
class ClientsModel;
class Pages;
class QAction;
class QLabel;
class QSettings;
class QShortcut;
class QTimer;

class ClientsPage : public QObject, public TableRows {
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
    // Without a list: lists the view state and fills the table with it; on
    // the clients page the header then counts what is listed. With a list
    // (positions into the register cache, in display order): fills the
    // table with exactly that.
    void load_data(const std::optional<register_cache::Listing>& list = std::nullopt);
    void update_clients_empty_state();
    // Whether the table was last listed from the register as it is now
    // (the register cache's generation then and now).
    bool shows_current_register() const;

    // ---- the rows, for the rooms that act on them (only this page touches
    // the table's model)
    int row_count() const override;
    std::optional<QString> key_at(int row) const override { return number_at(row); }
    std::optional<int> row_of_key(const QString& key) const override { return row_of_number(key); }
    // The register position shown on `row`.
    std::optional<int> position_at(int row) const;
    // The first row showing `position`, or the record numbered `number`.
    std::optional<int> row_of_position(int position) const;
    std::optional<int> row_of_number(const QString& number) const;
    // The contract number on `row`.
    std::optional<QString> number_at(int row) const;
    // The row's cells as the card reads them.
    std::optional<client_card::RowCells> cells_at(int row) const;
    // The text of one cell ("" outside the table).
    QString cell_text(int row, int column) const;
    // The register position of the row whose card is shown, if any.
    std::optional<int> selected_position() const;

    // ---- search, filter and sort
    void apply_filters();
    void open_filter_menu();
    void open_sort_menu();
    void apply_sorting(register_cache::SortKey key, register_cache::SortOrder order);
    // A click on the header of `column`: the sort by its key, turned round
    // when it is the sort in force; a column without a key changes nothing.
    void sort_by_header(int column);
    // Empties the search field without listing (the page is listed next).
    void clear_search();
    void focus_search();
    // Gives an active filter or sort button the new look's accent.
    void restyle_view_buttons();

    // The search, the branch and the sort the table was last listed for.
    const client_view::ViewState& view_state() const { return view; }
    // The branch the listing is filtered by, if any.
    std::optional<QString> current_filter() const { return view.branch; }
    // Whether the filter or the sort button shows its active look.
    bool filter_active() const { return view.branch.has_value(); }
    bool sort_active() const { return view.sort.has_value(); }

    // Makes the last listing count as one that took `ms` and has just ended,
    // as after a slow listing (keystrokes are then answered together).
    void note_slow_listing(qint64 ms);

private:
    // Lists the clients for the search text and the branch filter now.
    void list_for_search();
    // Lists the view state into the table (see load_data).
    void list_view();
    void fill(const register_cache::Listing& listing);
    // The filter and sort buttons as the view state says; a filter whose
    // branch is gone is dropped, a renamed one shows the new name.
    void show_view_buttons();
    void choose_filter(const QAction* action);
    void choose_sort(const QAction* action);
    // The header's sort mark on the column of the sort in force, if any.
    void show_sort_indicator();
    // What the empty table says for the view state: the search and the
    // branch that found nothing; "" when nothing narrows the list.
    QString no_results_text() const;

    QWidget& window;
    const FormObjects& form;
    QSettings& store;
    Pages& pages;
    ActiveTable& active_table;

    client_view::ViewState view;
    // The register cache's generation when the table was last listed.
    std::optional<quint64> listed_generation;
    // Keystrokes that arrive while a slow listing is drawn are answered
    // together by this timer, once they are all in.
    QTimer* search_timer = nullptr;
    qint64 last_listing_ms = 0;
    QElapsedTimer listing_finished;
    QShortcut* search_shortcut = nullptr;
    QLabel* no_results = nullptr;
    ClientsModel* model = nullptr;
    bool quiet_search = false;
};
