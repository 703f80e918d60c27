#pragma once
// The keyboard over the clients and branch tables while no form is open:
// the arrow keys (and Home, End) move the selected row and its card follows;
// Enter or a double click opens the selected row's edit form; Delete asks
// to delete it; Down in the search field goes into the table. Enter on a
// focused button presses it anywhere in the window (the open form has its
// own keys, see FormSession).

#include "ui/qt/windows/form_objects.h"

#include <QObject>

#include <functional>

class ActiveTable;
class FormPage;
class InfoPanel;
class QKeyEvent;
class QTableView;

class TableKeys : public QObject {
    Q_OBJECT

public:
    // What the keys do with the selected row; the window wires them to the
    // rooms that own the edit forms and the deleting.
    struct Actions {
        std::function<void()> open_edit;
        std::function<void(QTableView* table, int row)> delete_row;
    };

    TableKeys(QWidget& window, const FormObjects& form, const FormPage& form_page,
              InfoPanel& info_panel, ActiveTable& active_table, Actions actions);

    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool table_key(QTableView* table, const QKeyEvent* key);
    // A double click on a row of the active table opens its edit form; the
    // release that ends it is the double click's too.
    bool double_click(QObject* obj, QEvent* event);
    // Selects `row` (kept inside the table) and shows its card.
    void select_row(QTableView* table, int row);
    void open_row(QTableView* table, int row);

    QWidget& window;
    const FormObjects& form;
    const FormPage& form_page;
    InfoPanel& info_panel;
    ActiveTable& active_table;
    Actions actions;
    bool swallow_release = false;
};
