// The records table: column choice, the active table, filling the clients
// table and the empty states.

#include "core/storage/register_cache.h"
#include "ui/qt/windows/components/column_widths.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>

// A key that was never stored counts as true, so all columns show on a first run.
void MainWindow::load_table_settings() {
    for (const auto& [box, key] : column_checkboxes())
        box->setChecked(settings->value(key, true).toBool());
}

// Carries the boxes' state to the table and to the stored settings. load_data calls it on each
// fill, so the boxes must already hold the stored choice by then or it would be overwritten.
void MainWindow::apply_table_settings() {
    const QList<QPair<QCheckBox*, QString>> boxes = column_checkboxes();
    // A box's position in the list is its column number, so column_checkboxes must keep the order
    // of the table's columns.
    for (int column = 0; column < boxes.size(); ++column)
        table_clients->setColumnHidden(column, !boxes[column].first->isChecked());
    for (const auto& [box, key] : boxes)
        settings->setValue(key, box->isChecked());
    // Comes after the hiding, so the widths are shared out with the final set of visible columns.
    column_widths::spread(table_clients);
}

// Points `table` at the target and brings its page forward. A table that is none of the three
// still becomes active, but the page does not change.
void MainWindow::set_active_table(QTableWidget* target) {
    table = target;
    if (target == table_clients)
        stackedWidget_pages->setCurrentWidget(page_clients);
    else if (target == table_branch)
        stackedWidget_pages->setCurrentWidget(page_branch);
    else if (target == table_staff)
        stackedWidget_pages->setCurrentWidget(page_staff);
}

void MainWindow::stretch_table_columns(QTableWidget* target) {
    QHeaderView* header = target->horizontalHeader();
    // Every section is set to stretch below, so the last one needs no special treatment and all
    // share the width equally.
    header->setStretchLastSection(false);
    for (int column = 0; column < target->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
}

void MainWindow::load_data(const std::optional<register_cache::Listing>& list) {
    // The test is whether a list was given, not whether it has rows: an empty list empties the
    // table, while no list at all means the whole register.
    const register_cache::Listing listing = list ? *list : register_cache::all();
    {
        // Rows must not repaint while they are being inserted. The fill
        // shows them in list order: it clears the header's sort column, so
        // a column clicked before does not re-order them (a click sorts by
        // its column until the next fill).
        table_clients->setUpdatesEnabled(false);
        const bool sorting = table_clients->isSortingEnabled();
        // Runs on leaving the block, even if filling throws. Sorting is put back before painting
        // is switched on, so no state in between is drawn.
        const auto restore = qScopeGuard([&] {
            if (table_clients->isSortingEnabled() != sorting)
                table_clients->setSortingEnabled(sorting);
            table_clients->setUpdatesEnabled(true);
            table_clients->viewport()->update();
        });
        table::load_rows(table_clients, listing);
        // Column visibility has to be settled before the widths are fitted below.
        apply_table_settings();
        // Name and address take the spare width; the other columns what
        // their texts need.
        column_widths::fit(table_clients);
    }
    update_clients_empty_state();
}

// Changes only the page shown; the mode and the active table stay as they were.
void MainWindow::show_empty_state(const QString& title, const QString& text) {
    label_empty_title->setText(title);
    label_empty_text->setText(text);
    stackedWidget_pages->setCurrentWidget(page_empty);
}

// Looks at the whole register, not at the list just shown, so a search without hits keeps the
// clients page with an empty table. With no clients, a lack of cities is reported first, as a
// client needs a branch.
void MainWindow::update_clients_empty_state() {
    if (!register_cache::all().empty()) {
        stackedWidget_pages->setCurrentWidget(page_clients);
    } else if (register_cache::cities().empty()) {
        show_empty_state(QStringLiteral("Сначала создайте филиал"),
                         QStringLiteral("Для добавления клиентов необходимо создать\n"
                                        "хотя бы один филиал."));
    } else {
        show_empty_state(QStringLiteral("Клиентов пока нет"),
                         QStringLiteral("Нажмите «Добавить», чтобы создать\nпервого клиента."));
    }
}

// Chooses by mode alone, so callers set it first. Finance, archive and settings match nothing here
// and leave the current page standing.
void MainWindow::render_table() {
    if (mode == QLatin1String("clients")) {
        set_active_table(table_clients);
        load_data();
    } else if (mode == QLatin1String("branches")) {
        set_active_table(table_branch);
        load_branch_data();
    } else if (mode == QLatin1String("staff")) {
        show_empty_state(QStringLiteral("Раздел находится в разработке"),
                         QStringLiteral("Здесь позже можно будет добавлять сотрудников,\n"
                                        "назначать роли и привязывать их к филиалам."));
    } else if (mode == QLatin1String("home")) {
        stackedWidget_pages->setCurrentWidget(home_page);
    }
}
