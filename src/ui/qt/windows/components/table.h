#pragma once
// The record tables: card rows (RowCardDelegate), the hover band that marks
// the row under the pointer or the selected row (TableHoverFilter), and the
// set-up the three tables of the form share. The tables are views over
// models; the page that owns a table owns its model.

#include "ui/qt/themes/theme_palette.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class TableHoverFilter;

// Paints every row as one rounded card across the visible columns, and shows
// the whole text of a cell whose text is cut as its tool tip. It paints in
// the palette it was last handed (the window hands the new one on at every
// theme change).
class RowCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    RowCardDelegate(QTableView* table, const ThemePalette& palette);
    void set_palette(const ThemePalette& palette) { card_palette = &palette; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A pointer resting on a cell whose text is cut shows the whole text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The cell's whole text when the painting cuts it, else nothing.
    QString text_if_cut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    const ThemePalette* card_palette;
};

// Moves the table's hover band to the row under the pointer (or keeps it on
// the selected row). Never consumes an event.
class TableHoverFilter : public QObject {
    Q_OBJECT

public:
    TableHoverFilter(QTableView* target, QWidget* band);

    void show_hover_for_row(int row);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void on_table_destroyed();
    void on_anim_finished();
    // Drops the marked row and hides the band at once.
    void forget_row();

    QPointer<QTableView> table;
    QPointer<QWidget> hover_widget;
    QGraphicsOpacityEffect* hover_effect = nullptr;
    QPropertyAnimation* hover_anim = nullptr;
    int current_row = -1;

private:
    QPointer<QWidget> viewport;
};

namespace table {

// What a model of a card table answers besides its texts: under Qt::UserRole
// the cell's sort value, when it has one (a date, an amount); under this
// role every phone number of the row's client, one a line (the tool tip of a
// phone cell that names the first of several).
inline constexpr int PHONE_NUMBERS_ROLE = Qt::UserRole + 1;

// The order of two cells: by their sort values when both have one, else by
// their texts.
bool sorts_before(const QString& text, std::optional<double> value, const QString& other_text,
                  std::optional<double> other_value);

// Sets up a table: painter (in `palette`), behaviour, sizes, hover band.
void setup_table(QTableView* target, const ThemePalette& palette);
// Header modes and initial column widths.
void setup_table_ui(QTableView* target);
// Hands the table's painter and hover band a new palette and repaints.
void update_table_hover(QTableView* target, const ThemePalette& palette);
// Every column takes an equal share of the table's width.
void stretch_table_columns(QTableView* target);
// The table shows its rows in the order its model gives them, always: a
// header click does not re-order them (its owner orders the list and marks
// the header), and the header keeps its sort mark.
void keep_list_order(QTableView* target);
// The rows and columns of the table's model (0 without a model).
int row_count(const QTableView* target);
int column_count(const QTableView* target);

// The hover state each table carries.
QWidget* hover_widget(const QTableView* target);
TableHoverFilter* hover_filter(const QTableView* target);
std::optional<int> selected_info_row(const QTableView* target);
void set_selected_info_row(QTableView* target, std::optional<int> row);

} // namespace table
