#pragma once
// The record tables: card rows (RowCardDelegate), the hover band that marks
// the row under the pointer or the selected row (TableHoverFilter), sortable
// cells (SortItem) and the fill of the clients table.

#include "core/json.h"
#include "core/storage/register_cache.h"
#include "ui/qt/themes/theme_palette.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class TableHoverFilter;

// A cell whose order follows its sort value (under Qt::UserRole) when both
// cells have one, and its text otherwise.
//
// A table of 100,000 clients holds 700,000 cells, so what a fill gives a
// cell before it is in the table (text, alignment, sort value) is kept in
// members rather than in the item's general list of values, which costs a
// block of its own per cell. Values set once the cell is in a table go
// through the general list, which tells the table.
class SortItem : public QTableWidgetItem {
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit SortItem(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
    bool operator<(const QTableWidgetItem& other) const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant& value) override;
    QTableWidgetItem* clone() const override;
    // The value under Qt::UserRole as a number, when there is one.
    virtual std::optional<double> sort_value() const;
    QString shown_text() const;

protected:
    SortItem(int type, const QString& text, Qt::Alignment alignment);

private:
    enum : quint8 { OWN_TEXT = 1, OWN_ALIGNMENT = 2 };
    // Declared before the text, these two fill the base class's spare bytes.
    quint16 own_alignment = 0;
    quint8 own = 0;
    QString own_text;
};

// A SortItem that keeps a sort value of its own (the date and amount cells).
class SortValueItem : public SortItem {
public:
    static constexpr int Type = QTableWidgetItem::UserType + 2;

    SortValueItem(const QString& text, qint64 whole);
    SortValueItem(const QString& text, double real);
    QVariant data(int role) const override;
    void setData(int role, const QVariant& given) override;
    QTableWidgetItem* clone() const override;
    std::optional<double> sort_value() const override;

private:
    enum Kind : quint8 { NONE, WHOLE, REAL };
    union {
        qint64 whole;
        double real;
    } value{};
    Kind kind = NONE;
};

// Paints every row as one rounded card across the visible columns, and shows
// the whole text of a cell whose text is cut as its tool tip. It paints in
// the palette it was last handed (the window hands the new one on at every
// theme change).
class RowCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    RowCardDelegate(QTableWidget* table, const ThemePalette& palette);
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
    TableHoverFilter(QTableWidget* target, QWidget* band);

    void show_hover_for_row(int row);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void on_table_destroyed();
    void on_anim_finished();
    // Drops the marked row and hides the band at once.
    void forget_row();

    QPointer<QTableWidget> table;
    QPointer<QWidget> hover_widget;
    QGraphicsOpacityEffect* hover_effect = nullptr;
    QPropertyAnimation* hover_anim = nullptr;
    int current_row = -1;

private:
    QPointer<QWidget> viewport;
};

namespace table {

inline constexpr int COLUMN_COUNT = 7;

// Sets up a table: painter (in `palette`), behaviour, sizes, hover band.
void setup_table(QTableWidget* target, const ThemePalette& palette);
// Header modes and initial column widths.
void setup_table_ui(QTableWidget* target);
// Hands the table's painter and hover band a new palette and repaints.
void update_table_hover(QTableWidget* target, const ThemePalette& palette);
// Every column takes an equal share of the table's width.
void stretch_table_columns(QTableWidget* target);
SortItem* create_item(const QString& text, Qt::Alignment alignment = Qt::AlignCenter);
// Fills the table from positions into the register cache, in list order.
void load_rows(QTableWidget* target, const register_cache::Listing& listing);
// The table shows its rows in the order it is given, always: a header click
// does not re-order them (its owner orders the list), and a fill keeps the
// header's sort mark.
void keep_list_order(QTableWidget* target);

// The hover state each table carries.
QWidget* hover_widget(const QTableWidget* target);
TableHoverFilter* hover_filter(const QTableWidget* target);
std::optional<int> selected_info_row(const QTableWidget* target);
void set_selected_info_row(QTableWidget* target, std::optional<int> row);

} // namespace table
