#pragma once
// The active table: the one of the three tables on which the hover band,
// the selection and scrolling act, with the floating scroll-to-top button
// that belongs to it.

#include "ui/qt/windows/form_objects.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>

class QPushButton;
class QTableView;
class QWidget;
class TableRows;

class ActiveTable : public QObject {
    Q_OBJECT

public:
    // The scroll-to-top button becomes a child of `window` (not of the form).
    // Like every room, it is owned by the window and goes before the
    // window's widgets do.
    ActiveTable(QWidget& window, const FormObjects& form);

    QTableView* table() const { return current; }
    // Makes `target` the active table and shows its page.
    void set_active_table(QTableView* target);
    // The page that owns `table` answers for its rows (each page tells).
    void set_owner(const QTableView* table, const TableRows& rows);
    // The owner of the active table, if it has one.
    const TableRows* rows() const;
    // The active table's rows (0 without one).
    int row_count() const;
    // Scrolls the active table so that `row` is in view.
    void scroll_to_row(int row);

    // Puts the hover band on the row under the pointer, or hides it.
    void refresh_hover_under_mouse();
    // Puts the band on the selected row, else on the row under the pointer.
    void refresh_selected_hover();
    // Places the scroll-to-top button centred under the table's columns.
    void update_scroll_button_position();
    // Shows the button once the table is scrolled down more than 120 px.
    void update_scroll_button();
    void scroll_to_top_smooth();

    QPushButton* scroll_button() const { return btn_scroll_top; }
    // The last scroll to the top, while it runs.
    QPropertyAnimation* scroll_animation() const { return animation; }

signals:
    // The button took the user to the top (the window then takes the focus).
    void scrolled_to_top();

private:
    QWidget& window;
    const FormObjects& form;
    QTableView* current = nullptr;
    QHash<const QTableView*, const TableRows*> owners;
    QPushButton* btn_scroll_top = nullptr;
    QPointer<QPropertyAnimation> animation;
};
