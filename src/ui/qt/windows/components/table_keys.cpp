/*
 * Gives the two record tables keyboard control and lets a double click open a row for editing. An
 * event filter on the whole application tries mouse events in double_click first, then passes key
 * presses on a visible active table to table_key, which ends in select_row, open_row or the delete
 * action. The selected row is kept by the info panel, not here; swallow_release only carries a
 * double click over to the release that ends it.
 */
#include "ui/qt/windows/components/table_keys.h"

#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/info_panel/info_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <optional>

namespace {

// Keys on the numeric pad carry KeypadModifier, so it is masked out; Shift, Ctrl or Alt still make
// the key not plain.
bool plain(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool enter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// setup_table() sets Qt::NoFocus, so it has to run before this constructor for the focus policy
// set here to last.
TableKeys::TableKeys(QWidget& window, const FormObjects& form, const FormPage& form_page,
                     InfoPanel& info_panel, ActiveTable& active_table, Actions actions)
    : window(window), form(form), form_page(form_page), info_panel(info_panel),
      active_table(active_table), actions(std::move(actions)) {
    // A click on a row gives the table the keyboard.
    for (QTableView* table : {form.table_clients, form.table_branch})
        table->setFocusPolicy(Qt::StrongFocus);
    qApp->installEventFilter(this);
}

bool TableKeys::double_click(QObject* obj, QEvent* event) {
    QTableView* table = active_table.table();
    if (!table || (table != form.table_clients && table != form.table_branch) ||
        obj != table->viewport())
        return false;
    // Must stand before the form-mode test: by the time this release arrives, the form is open.
    if (event->type() == QEvent::MouseButtonRelease && swallow_release) {
        // The release that ends the double click: the edit form is open.
        swallow_release = false;
        return true;
    }
    if (event->type() != QEvent::MouseButtonDblClick || form_page.is_form_mode())
        return false;
    // By row: the first click opened the card, which may have moved the
    // columns under the pointer (the view itself would then see a new press).
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // rowAt() gives -1 below the last row, and the click is then left to the table.
    const int row = table->rowAt(mouse->position().toPoint().y());
    if (row < 0)
        return false;
    swallow_release = true;
    open_row(table, row);
    return true;
}

bool TableKeys::eventFilter(QObject* obj, QEvent* event) {
    // The application also passes events of objects that are not widgets, which the cast below
    // could not take.
    if (!obj->isWidgetType())
        return false;
    if ((event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease) &&
        double_click(obj, event))
        return true;
    // A new press ends any wait for a release that never came, so an ordinary click is not
    // swallowed.
    if (event->type() == QEvent::MouseButtonPress)
        swallow_release = false;
    if (event->type() != QEvent::KeyPress)
        return false;
    // Keys meant for this window only; never those of a dialog or a popup,
    // nor of an open form.
    const auto* widget = static_cast<QWidget*>(obj);
    if (widget->window() != &window || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget() || form_page.is_form_mode())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    QTableView* table = active_table.table();
    if (table && (table == form.table_clients || table == form.table_branch) &&
        (obj == table || obj == table->viewport()) && table->isVisible())
        return table_key(table, key);
    if (obj == form.search_input && key->key() == Qt::Key_Down && plain(key) && table &&
        table->isVisible() && table::row_count(table) > 0) {
        table->setFocus(Qt::TabFocusReason);
        // A row that is already selected stays selected; only the focus moves.
        if (!info_panel.selected_row())
            select_row(table, 0);
        return true;
    }
    if (enter(key) && plain(key))
        if (auto* button = qobject_cast<QPushButton*>(obj); button && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

bool TableKeys::table_key(QTableView* table, const QKeyEvent* key) {
    if (!plain(key))
        return false;
    const std::optional<int> selected = info_panel.selected_row();
    switch (key->key()) {
    case Qt::Key_Down:
        // select_row() clamps the result: with 5 rows, Down on row 4 asks for 5 and stays on 4.
        // Without a selection, Down and Up both start at row 0.
        select_row(table, selected ? *selected + 1 : 0);
        return true;
    case Qt::Key_Up:
        select_row(table, selected ? *selected - 1 : 0);
        return true;
    case Qt::Key_Home:
        select_row(table, 0);
        return true;
    case Qt::Key_End:
        select_row(table, table::row_count(table) - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            open_row(table, *selected);
        return true;
    case Qt::Key_Delete:
        if (selected && actions.delete_row)
            actions.delete_row(table, *selected);
        return true;
    default:
        return false;
    }
}

void TableKeys::select_row(QTableView* table, int row) {
    const int rows = table::row_count(table);
    // Must come before the clamp, whose upper bound would be -1 and below the lower one.
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    // With the panel hidden, the same row is shown again, which brings the panel back.
    if (info_panel.selected_row() == row && !form.info_panel->isHidden())
        return;
    info_panel.show_row(row);
    if (active_table.table() == table)
        active_table.scroll_to_row(row);
}

void TableKeys::open_row(QTableView* table, int row) {
    if (form_page.is_form_mode() || active_table.table() != table || row < 0 ||
        row >= table::row_count(table))
        return;
    // open_edit is given no row, so the panel has to show the right one first.
    if (info_panel.selected_row() != row || form.info_panel->isHidden())
        info_panel.show_row(row);
    if (actions.open_edit)
        actions.open_edit();
}
