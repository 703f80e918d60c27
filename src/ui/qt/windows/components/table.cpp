/*
 * Draws, sorts and fills the card-style record tables. Cells are SortItem objects that keep text
 * and alignment in their own fields, and SortValueItem adds a number to sort by; load_rows builds
 * them from the register cache. RowCardDelegate paints each row as one card and supplies the tool
 * tips, while TableHoverFilter moves a band over the row under the pointer. These parts meet
 * through dynamic properties on the table, where the band, the filter and the selected row are
 * kept, so painting and hovering read the same state. setup_table has to run before hover_widget
 * or hover_filter can return anything.
 */
#include "ui/qt/windows/components/table.h"

#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <cmath>
#include <cstdio>

namespace {

// Keys of dynamic properties on the table. A key that was never set reads back as an invalid
// QVariant, which the readers at the end turn into nullptr or "no selection".
const char* const HOVER_WIDGET = "_hover_widget";
const char* const HOVER_FILTER = "_hover_filter";
const char* const SELECTED_ROW = "_selected_info_row";
// Set on a table whose rows keep the order they are given.
const char* const LIST_ORDER = "_list_order";

// The gradient runs left to right (x from 0 to 1, y fixed at 0). The 14 px radius equals the one
// paint() gives the card, so band and card cover the same shape.
QString hover_band_style(const ThemePalette& theme) {
    return QStringLiteral("border-radius: 14px; background: qlineargradient(x1:0, y1:0, x2:1, "
                          "y2:0, stop:0 %1, stop:0.5 %2, stop:1 %3);")
        .arg(QString::fromUtf8(theme.table_hover_start),
             QString::fromUtf8(theme.table_hover_middle), QString::fromUtf8(theme.table_hover_end));
}

} // namespace

// ---------------------------------------------------------------- SortItem

SortItem::SortItem(const QString& text, Qt::Alignment alignment)
    : SortItem(Type, text, alignment) {}

// Text and alignment go straight into the members, and the OWN_ flags record that these members,
// not the base item's stored values, answer for them.
SortItem::SortItem(int type, const QString& text, Qt::Alignment alignment)
    : QTableWidgetItem(type), own_alignment(static_cast<quint16>(alignment.toInt())),
      own(OWN_TEXT | OWN_ALIGNMENT), own_text(text) {
    // Drops the editing, dragging, dropping and checking that a QTableWidgetItem allows by
    // default.
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

QTableWidgetItem* SortItem::clone() const {
    return new SortItem(*this);
}

// The item's own fields answer first; once a flag is cleared, the same role is answered by the
// base item. Display and edit roles share one text.
QVariant SortItem::data(int role) const {
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && (own & OWN_TEXT))
        return own_text;
    if (role == Qt::TextAlignmentRole && (own & OWN_ALIGNMENT))
        return int(own_alignment);
    return QTableWidgetItem::data(role);
}

// Until the item sits in a table, a plain string or a small int alignment is kept in the item's
// own fields. Afterwards the value goes to the base class, which also tells the model of the
// change so that the view repaints.
void SortItem::setData(int role, const QVariant& value) {
    const bool before_table = tableWidget() == nullptr;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The flag must be cleared before the base stores the new value, or data() would go on
        // answering with the old text.
        own &= ~OWN_TEXT;
        own_text.clear();
        if (before_table && value.typeId() == QMetaType::QString) {
            own_text = value.toString();
            own |= OWN_TEXT;
            return;
        }
    } else if (role == Qt::TextAlignmentRole) {
        own &= ~OWN_ALIGNMENT;
        const int alignment = value.toInt();
        // Left plus vertical centre is 0x0001 | 0x0080 = 0x0081 and fits the 16-bit field. A value
        // of another type or outside the range goes to the base, so nothing is cut off.
        if (before_table && value.typeId() == QMetaType::Int && alignment >= 0 &&
            alignment <= 0xFFFF) {
            own_alignment = static_cast<quint16>(alignment);
            own |= OWN_ALIGNMENT;
            return;
        }
    }
    QTableWidgetItem::setData(role, value);
}

// Reads the base's stored value directly. No value gives nullopt, which sends operator< to the
// texts; a stored value that is no number becomes 0.0.
std::optional<double> SortItem::sort_value() const {
    const QVariant value = QTableWidgetItem::data(Qt::UserRole);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QString SortItem::shown_text() const {
    return (own & OWN_TEXT) ? own_text : QTableWidgetItem::data(Qt::DisplayRole).toString();
}

SortValueItem::SortValueItem(const QString& text, qint64 whole)
    : SortItem(Type, text, Qt::AlignCenter), kind(WHOLE) {
    // kind names the member of value that was set, and every reader checks it before touching
    // either one.
    value.whole = whole;
}

SortValueItem::SortValueItem(const QString& text, double real)
    : SortItem(Type, text, Qt::AlignCenter), kind(REAL) {
    value.real = real;
}

// Needed although SortItem has a clone() of its own: the inherited one would build a plain
// SortItem and lose kind and value.
QTableWidgetItem* SortValueItem::clone() const {
    return new SortValueItem(*this);
}

QVariant SortValueItem::data(int role) const {
    if (role == Qt::UserRole && kind == WHOLE)
        return value.whole;
    if (role == Qt::UserRole && kind == REAL)
        return value.real;
    return SortItem::data(role);
}

// A sort value set from outside replaces the built-in one: with kind at NONE, both data() and
// sort_value() fall through to what the base has stored.
void SortValueItem::setData(int role, const QVariant& given) {
    if (role == Qt::UserRole)
        kind = NONE;
    SortItem::setData(role, given);
}

// Whole values are compared as doubles, which is exact up to 2^53; beyond that, neighbouring
// numbers can come out equal.
std::optional<double> SortValueItem::sort_value() const {
    if (kind == WHOLE)
        return static_cast<double>(value.whole);
    if (kind == REAL)
        return value.real;
    return SortItem::sort_value();
}

namespace {

// Header sorting compares cells a million times at 100,000 rows: a SortItem
// answers without wrapping its values.
bool is_sort_item(const QTableWidgetItem& item) {
    // Comparing type numbers is cheaper than a dynamic_cast, but the static_casts below then
    // depend on no other item class using these two numbers.
    return item.type() == SortItem::Type || item.type() == SortValueItem::Type;
}

// The cast reaches only SortItem, yet sort_value() is dispatched to SortValueItem where that is
// the real class. Any other item goes through its QVariant.
std::optional<double> sort_value_of(const QTableWidgetItem& item) {
    if (is_sort_item(item))
        return static_cast<const SortItem&>(item).sort_value();
    const QVariant value = item.data(Qt::UserRole);
    return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QString text_of(const QTableWidgetItem& item) {
    return is_sort_item(item) ? static_cast<const SortItem&>(item).shown_text() : item.text();
}

} // namespace

// Two cells with values compare as numbers, so 9 comes before 10. If either lacks a value the
// shown texts decide, character by character, and "10" then comes before "9".
bool SortItem::operator<(const QTableWidgetItem& other) const {
    const std::optional<double> mine = sort_value();
    const std::optional<double> theirs = sort_value_of(other);
    if (mine && theirs)
        return *mine < *theirs;
    return shown_text() < text_of(other);
}

// ---------------------------------------------------------------- RowCardDelegate

namespace {

// The room each column leaves around its text.
void inset_text(QRect& rect, int column) {
    // Used by both paint() and text_if_cut(), so that the width measured for the tool tip is the
    // width drawn. In column 0 a cell 100 px wide keeps 100 - 18 - 8 = 74 px; columns without a
    // case keep their full width.
    switch (column) {
    case 0:
        rect.adjust(18, 0, -8, 0);
        break;
    case 2:
        rect.adjust(18, 0, -16, 0);
        break;
    case 3:
        rect.adjust(12, 0, -18, 0);
        break;
    case 6:
        rect.adjust(8, 0, -18, 0);
        break;
    default:
        break;
    }
}

// A phone cell that lists more than one number ends in "..." and is drawn
// by hand inside this area.
bool is_phone_list(int column, const QString& text) {
    return column == 4 && text.endsWith(QLatin1String("..."));
}

// Takes 12 px off each side: a cell of 100 x 62 px leaves an area of 76 x 38 px.
QRect phone_area(const QRect& cell) {
    return cell.adjusted(12, 12, -12, -12);
}

// Every phone number of the client in the index's row, one a line; found in
// the register by the row's contract number (nothing in other tables).
QString all_phone_numbers(const QModelIndex& index) {
    // Goes by the contract number and not by the row, because header sorting moves rows away from
    // the order they were loaded in.
    const QString number = index.siblingAtColumn(register_cache::NUMBER_COLUMN).data().toString();
    // The lookup runs inside Qt's event handling, which exceptions must not pass through, so a
    // failure has to end here.
    try {
        const std::optional<int> position = register_cache::find(number);
        if (!position)
            return QString();
        return client_rows::phone_numbers(register_cache::record(*position))
            .join(u'\n');
    } catch (const std::exception&) {
        return QString(); // a register that cannot be read shows no list
    }
}

} // namespace

RowCardDelegate::RowCardDelegate(QTableWidget* table, const ThemePalette& palette)
    : QStyledItemDelegate(table), card_palette(&palette) {}

// Runs once per cell, yet the card spans the row: each call works out the whole card, paints the
// piece inside its own cell and then draws that cell's text on top.
void RowCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const ThemePalette& theme = *card_palette;
    const auto* view = qobject_cast<const QTableWidget*>(option.widget);
    if (!view)
        view = qobject_cast<const QTableWidget*>(parent());
    const int row = index.row();
    const int column = index.column();

    // First and last visible columns, so that hidden ones at either edge do not widen the card.
    // Both stay -1 when no column is visible, and no card is drawn then.
    int first = -1;
    int last = -1;
    bool hovered = false;
    std::optional<int> selected;
    if (view) {
        for (int c = 0; c < view->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            if (first < 0)
                first = c;
            last = c;
        }
        selected = table::selected_info_row(view);
        // The selected row counts as hovered too, so it keeps the stronger card colour when the
        // pointer is elsewhere.
        if (const TableHoverFilter* filter = table::hover_filter(view))
            hovered = row == filter->current_row || (selected && row == *selected);
    }

    if (view && first >= 0) {
        QRect card = view->visualRect(index.sibling(row, first))
                         .united(view->visualRect(index.sibling(row, last)));
        // Visible columns 800 px wide in a row 62 px high give a card of 764 x 54 px.
        // show_hover_for_row() insets the band by the same 18 and 4 px; change them together.
        card.adjust(18, 4, -18, -4);
        const auto& rgb = theme.table_card_color;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Without the clip every cell would paint the full card again, and a translucent colour
        // would build up once per column.
        painter->setClipRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(rgb[0], rgb[1], rgb[2],
                                 hovered ? theme.table_card_hover_alpha : theme.table_card_alpha));
        painter->drawRoundedRect(card, 14, 14);
        painter->restore();
    }

    QStyleOptionViewItem opt(option);
    // Only a fallback: the base paint() fills the option from the index again, and an alignment
    // the item carries itself replaces this one.
    opt.displayAlignment =
        (column == 2 || column == 3) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    opt.textElideMode = Qt::ElideRight;
    // With these states left on, the style would draw its own selection, hover and focus marks
    // over the card.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus |
                   QStyle::State_Sunken);
    opt.backgroundBrush = QBrush();
    opt.palette.setBrush(QPalette::Base, Qt::transparent);
    opt.palette.setBrush(QPalette::Highlight, Qt::transparent);
    // Selection is tested before hover because a selected row is marked hovered as well and would
    // otherwise get the hover colour.
    const char* text_colour = (selected && row == *selected) ? theme.table_selected_text
                              : hovered                      ? theme.table_hover_text
                                                             : theme.table_text;
    const QColor text_color(QString::fromUtf8(text_colour));
    opt.palette.setColor(QPalette::Text, text_color);

    inset_text(opt.rect, column);

    const QString display = index.data(Qt::DisplayRole).toString();
    if (is_phone_list(column, display)) {
        // The number stays centred and the dots hang to its right.
        const QString base = display.chopped(3);
        const QRect area = phone_area(option.rect);
        const QFontMetrics metrics(opt.font);
        const int advance = metrics.horizontalAdvance(base);
        // Centres the number alone, without its dots. In a cell from x 0 to 99 the area's centre
        // is 49, so a 60 px number starts at 19 and the dots at 79.
        const int x = area.center().x() - advance / 2;
        // drawText() takes the baseline, not the top, so y lies below the centre: an ascent of 16
        // px puts it 16 / 2 - 2 = 6 px down.
        const int y = area.center().y() + metrics.ascent() / 2 - 2;
        painter->save();
        painter->setPen(text_color);
        painter->setFont(opt.font);
        painter->drawText(QPoint(x, y), base);
        painter->drawText(QPoint(x + advance, y), QStringLiteral("..."));
        painter->restore();
        // Returning here keeps the base class from drawing the same text a second time.
        return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

bool RowCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A cell whose text does not fit shows the whole text as a tool tip; a
    // phone cell that names the first of several numbers shows them all.
    QString whole = text_if_cut(option, index);
    if (is_phone_list(index.column(), index.data(Qt::DisplayRole).toString()))
        if (const QString numbers = all_phone_numbers(index); !numbers.isEmpty())
            whole = numbers;
    const QRect cell = view->visualRect(index);
    // An empty text makes QToolTip hide a tip that is still open, so moving on to a cell that fits
    // clears the previous one.
    QToolTip::showText(event->globalPos(), whole, view,
                       QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    event->setAccepted(!whole.isEmpty());
    return event->isAccepted();
}

// Lays the text out as the painting does, elides it to the room found and compares: a result equal
// to the full text means nothing is cut, and the answer is empty.
QString RowCardDelegate::text_if_cut(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    inset_text(opt.rect, index.column());
    initStyleOption(&opt, index);
    if (opt.text.isEmpty())
        return QString();
    if (is_phone_list(index.column(), opt.text)) {
        const QFontMetrics metrics(opt.font);
        return metrics.horizontalAdvance(opt.text) > phone_area(option.rect).width() ? opt.text
                                                                                     : QString();
    }
    // The room the style gives the text, as the standard painting elides it.
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // This margin is taken off both sides of the text rectangle. With a metric of 2 it is 3 px, so
    // 100 px leave 94 px for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    room.adjust(margin, 0, -margin, 0);
    const QString shown = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, room.width());
    return shown != opt.text ? opt.text : QString();
}

// ---------------------------------------------------------------- TableHoverFilter

TableHoverFilter::TableHoverFilter(QTableWidget* target, QWidget* band)
    : QObject(target), table(target), hover_widget(band), viewport(target->viewport()) {
    // setGraphicsEffect() hands the effect to the band, and it is deleted with the band. Code that
    // may run after that has to check hover_widget before using hover_effect.
    hover_effect = new QGraphicsOpacityEffect(band);
    hover_effect->setOpacity(0.0);
    band->setGraphicsEffect(hover_effect);
    hover_anim = new QPropertyAnimation(hover_effect, "opacity", this);
    // At 0 ms the fade is a jump: start() brings the opacity straight to its end value and
    // finished follows.
    hover_anim->setDuration(0);
    connect(hover_anim, &QPropertyAnimation::finished, this, [this] { on_anim_finished(); });
    connect(target, &QObject::destroyed, this, [this] { on_table_destroyed(); });
}

void TableHoverFilter::on_table_destroyed() {
    table = nullptr;
}

void TableHoverFilter::on_anim_finished() {
    // finished also comes after the band was faded in, so only an opacity of 0 hides it. The exact
    // comparison holds because the fade-out ends on 0.0 itself.
    if (hover_widget && hover_effect->opacity() == 0.0)
        hover_widget->hide();
}

void TableHoverFilter::forget_row() {
    current_row = -1;
    // Stopped first, so that a running fade cannot write its own opacity over the 0.0 set next.
    hover_anim->stop();
    hover_effect->setOpacity(0.0);
    if (hover_widget)
        hover_widget->hide();
}

void TableHoverFilter::show_hover_for_row(int row) {
    if (!table || !hover_widget)
        return;
    // A row outside 0 to rowCount() - 1 means "no row"; callers pass -1 to fade the band out.
    if (row < 0 || row >= table->rowCount()) {
        // Pointer moves arrive in quick succession, so a band that is already gone does not start
        // the same fade again.
        if (current_row == -1 && hover_effect->opacity() <= 0.01)
            return;
        current_row = -1;
        hover_anim->stop();
        hover_anim->setStartValue(hover_effect->opacity());
        hover_anim->setEndValue(0.0);
        hover_anim->start();
        return;
    }

    // For a row that is already marked, the geometry is still brought up to date, since scrolling
    // or resizing may have moved the row, but the fade is not restarted.
    const bool already_shown =
        row == current_row && hover_widget->isVisible() && hover_effect->opacity() >= 0.99;
    current_row = row;
    const int last = table->columnCount() - 1;
    const int left = table->columnViewportPosition(0);
    const int right =
        last >= 0 ? table->columnViewportPosition(last) + table->columnWidth(last) : left;
    // Uses viewport positions, which include scrolling. For columns from 0 to 800 and a row at y
    // 124 that is 62 px high, the band lies at (18, 128) and measures 764 x 54.
    hover_widget->setGeometry(left + 18, table->rowViewportPosition(row) + 4, (right - left) - 36,
                              table->rowHeight(row) - 8);
    if (!already_shown)
        hover_anim->stop();
    hover_widget->show();
    hover_widget->raise();
    hover_widget->update();
    if (already_shown)
        return;
    // Starting from the present opacity lets an interrupted fade carry on without a step.
    hover_anim->setStartValue(hover_effect->opacity());
    hover_anim->setEndValue(1.0);
    hover_anim->start();
}

bool TableHoverFilter::eventFilter(QObject* obj, QEvent* event) {
    if (!table || !viewport || obj != viewport)
        return false;
    if (event->type() == QEvent::MouseMove) {
        // While a row is selected the band stays with it, so pointer moves are ignored.
        if (table::selected_info_row(table))
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = table->indexAt(pos);
        if (!index.isValid()) {
            show_hover_for_row(-1);
            return false;
        }
        const QRect cell = table->visualRect(index);
        // The outer 10 px above and below count as the gap between cards. In a row from y 124 to
        // 185, only 134 to 175 marks the row.
        if (pos.y() >= cell.top() + 10 && pos.y() <= cell.bottom() - 10)
            show_hover_for_row(index.row());
        else
            show_hover_for_row(-1);
    } else if (event->type() == QEvent::Leave) {
        // When the pointer leaves, the band returns to the selected row, or fades out if there is
        // none.
        const std::optional<int> selected = table::selected_info_row(table);
        show_hover_for_row(selected ? *selected : -1);
    }
    return false;
}

// ---------------------------------------------------------------- table module

namespace table {

// Meant to run once per table: a second call would add another band and another event filter
// beside the first.
void setup_table(QTableWidget* target, const ThemePalette& palette) {
    target->setItemDelegate(new RowCardDelegate(target, palette));
    target->setShowGrid(false);
    target->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own selection is off; the selected row is the one kept by set_selected_info_row().
    target->setSelectionMode(QAbstractItemView::NoSelection);
    target->setAlternatingRowColors(false);
    target->verticalHeader()->setVisible(false);
    target->setEditTriggers(QAbstractItemView::NoEditTriggers);
    target->setFocusPolicy(Qt::NoFocus);
    target->setMouseTracking(true);
    // The hover filter watches the viewport, and without tracking it would get pointer moves only
    // while a button is held.
    target->viewport()->setMouseTracking(true);
    target->setWordWrap(false);
    target->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    target->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    target->setTextElideMode(Qt::ElideRight);

    target->verticalHeader()->setDefaultSectionSize(64);
    target->verticalHeader()->setMinimumSectionSize(64);
    target->verticalScrollBar()->setSingleStep(12);
    target->horizontalHeader()->setMinimumSectionSize(60);
    target->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // As a child of the viewport, the band shares the coordinates that rowViewportPosition() and
    // columnViewportPosition() return.
    auto* band = new QWidget(target->viewport());
    band->setObjectName(QStringLiteral("table_hover_band"));
    // Otherwise the band would take the pointer from the viewport as soon as it appeared under it.
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    band->setStyleSheet(hover_band_style(palette));
    band->hide();
    target->setProperty(HOVER_WIDGET, QVariant::fromValue<QObject*>(band));

    auto* filter = new TableHoverFilter(target, band);
    target->setProperty(HOVER_FILTER, QVariant::fromValue<QObject*>(filter));
    target->viewport()->installEventFilter(filter);
    target->viewport()->setAttribute(Qt::WA_Hover);
}

// Call it once the columns exist: the count is read here, and settings for columns beyond it are
// skipped.
void setup_table_ui(QTableWidget* target) {
    target->setMouseTracking(true);
    QHeaderView* header = target->horizontalHeader();
    const int columns = target->columnCount();
    // QHeaderView must not be given a resize mode for a column it does not have.
    const auto mode = [&](int column, QHeaderView::ResizeMode resize) {
        if (column < columns)
            header->setSectionResizeMode(column, resize);
    };
    for (int column : {0, 1, 4, 5, 6})
        mode(column, QHeaderView::ResizeToContents);
    for (int column : {2, 3})
        mode(column, QHeaderView::Stretch);
    const std::pair<int, int> widths[] = {{0, 70}, {1, 90}, {4, 100}, {5, 50}, {6, 100}};
    for (const auto& [column, width] : widths)
        if (column < columns)
            target->setColumnWidth(column, width);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(true);
    // The form starts with no sort column, so switching header sorting on
    // keeps the order the rows were given in until the user picks a column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

// The delegate keeps a pointer to the palette, so the one passed in must stay alive until the next
// is handed over.
void update_table_hover(QTableWidget* target, const ThemePalette& palette) {
    if (auto* painter = qobject_cast<RowCardDelegate*>(target->itemDelegate()))
        painter->set_palette(palette);
    QWidget* band = hover_widget(target);
    if (!band)
        return;
    band->setStyleSheet(hover_band_style(palette));
    band->update();
    target->viewport()->update();
}

void stretch_table_columns(QTableWidget* target) {
    QHeaderView* header = target->horizontalHeader();
    header->setStretchLastSection(false);
    for (int column = 0; column < target->columnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
}

// The caller owns the item until setItem() gives it to a table.
SortItem* create_item(const QString& text, Qt::Alignment alignment) {
    return new SortItem(text, alignment);
}

namespace {

// Empties the table and gives it `count` rows of 62 px under the seven
// headers. Header sorting goes back on while the table is empty and without
// a sort column: the rows then keep the order they are given, and switching
// it on over a filled table (which re-orders every row even without a sort
// column) is not paid at every fill.
void prepare_rows(QTableWidget* target, int count) {
    static const QStringList headers{"Номер",   "Дата",  "Название", "Адрес",
                                     "Телефон", "Сумма", "Филиал"};
    // Sorting is off while the old content goes; setting the row count to 0 deletes the old items.
    target->setSortingEnabled(false);
    target->setRowCount(0);
    target->setColumnCount(COLUMN_COUNT);
    target->setHorizontalHeaderLabels(headers);
    // Setting the header's default before the rows exist sizes them all at
    // once; resizing rows one by one costs time in proportion to the rows.
    target->verticalHeader()->setDefaultSectionSize(62);
    // Tables marked by keep_list_order() skip this step, so their sorting stays off and their sort
    // mark is left as it is.
    if (!target->property(LIST_ORDER).toBool()) {
        target->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        target->setSortingEnabled(true);
    }
    target->setRowCount(count);
}

// Rows are addressed by number although header sorting may be on. This works because
// prepare_rows() left no sort column, so setItem() does not move a row that is half filled.
void fill_row(QTableWidget* target, int row, const register_cache::Row& cells) {
    using namespace register_cache;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    target->setItem(row, NUMBER_COLUMN, create_item(cells.cells[NUMBER_COLUMN]));
    target->setItem(row, DATE_COLUMN,
                    new SortValueItem(cells.cells[DATE_COLUMN], cells.date_value));
    target->setItem(row, NAME_COLUMN, create_item(cells.cells[NAME_COLUMN], left));
    target->setItem(row, ADDRESS_COLUMN, create_item(cells.cells[ADDRESS_COLUMN], left));
    target->setItem(row, PHONE_COLUMN, create_item(cells.cells[PHONE_COLUMN]));
    // A row without an amount gets a plain item and is ordered by text against the others.
    target->setItem(row, AMOUNT_COLUMN,
                    cells.amount_value
                        ? new SortValueItem(cells.cells[AMOUNT_COLUMN], *cells.amount_value)
                        : create_item(cells.cells[AMOUNT_COLUMN]));
    target->setItem(row, BRANCH_COLUMN, create_item(cells.cells[BRANCH_COLUMN]));
}

// Fills `count` rows from `row_at(row)`. The table hears of the new cells
// once, at the end, instead of once per cell.
template <class RowAt> void fill_rows(QTableWidget* target, int count, const RowAt& row_at) {
    prepare_rows(target, count);
    {
        // The rows were inserted before this point, so the view has heard of them. The block must
        // end before dataChanged is emitted, or that signal would be swallowed too.
        const QSignalBlocker quiet(target->model());
        for (int row = 0; row < count; ++row)
            fill_row(target, row, row_at(row));
    }
    // An empty table has no last cell to name. With 3 rows the range runs from row 0 to row 2.
    if (count > 0) {
        QAbstractItemModel* model = target->model();
        emit model->dataChanged(model->index(0, 0), model->index(count - 1, COLUMN_COUNT - 1));
    }
}

} // namespace

// Call it before the rows are loaded: each fill reads this property to decide whether header
// sorting is switched on.
void keep_list_order(QTableWidget* target) {
    target->setProperty(LIST_ORDER, true);
    target->setSortingEnabled(false);
    // Clicks are still reported by the header, so the owner can react to them although the view no
    // longer sorts.
    target->horizontalHeader()->setSectionsClickable(true);
}

void load_rows(QTableWidget* target, const register_cache::Listing& listing) {
    // The listing gives the order: table row 0 shows the register row named by its first entry.
    // The return type is spelled out because a deduced one would drop the reference and copy each
    // Row.
    fill_rows(target, static_cast<int>(listing.size()), [&](int row) -> const register_cache::Row& {
        return register_cache::row(listing[static_cast<size_t>(row)]);
    });
}

QWidget* hover_widget(const QTableWidget* target) {
    return target ? qobject_cast<QWidget*>(target->property(HOVER_WIDGET).value<QObject*>())
                  : nullptr;
}

TableHoverFilter* hover_filter(const QTableWidget* target) {
    return target
               ? qobject_cast<TableHoverFilter*>(target->property(HOVER_FILTER).value<QObject*>())
               : nullptr;
}

std::optional<int> selected_info_row(const QTableWidget* target) {
    if (!target)
        return std::nullopt;
    const QVariant value = target->property(SELECTED_ROW);
    // Validity is tested, not the number, since row 0 is a proper selection.
    if (!value.isValid())
        return std::nullopt;
    return value.toInt();
}

// An empty row stores an invalid QVariant, which removes the property. Nothing is repainted and
// the band is not moved here; that is left to the caller.
void set_selected_info_row(QTableWidget* target, std::optional<int> row) {
    target->setProperty(SELECTED_ROW, row ? QVariant(*row) : QVariant());
}

} // namespace table
