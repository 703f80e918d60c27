/*
 * Holds a flat table of texts with optional row colours and serves it to Qt views through the item
 * model calls. set_rows replaces everything inside one model reset; sort remembers its column and
 * order, so rows set later are put in that order too. Both go through order_lines, which moves a
 * row's look along with its texts.
 */
#include "ui/qt/windows/components/text_table_model.h"

#include <algorithm>

TextTableModel::TextTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TextTableModel::set_rows(QStringList headers, std::vector<QStringList> rows,
                              std::vector<RowLook> looks) {
    beginResetModel();
    header_texts = std::move(headers);
    lines.clear();
    lines.reserve(rows.size());
    for (size_t row = 0; row < rows.size(); ++row) {
        Line line{std::move(rows[row]), std::nullopt};
        // Looks may be fewer than rows: with 3 rows and 1 look, rows 1 and 2 keep an empty
        // optional.
        if (row < looks.size())
            line.look = looks[row];
        lines.push_back(std::move(line));
    }
    // Ordered before the reset ends, so views read the new rows already sorted.
    order_lines();
    endResetModel();
}

QString TextTableModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0)
        return QString();
    const QStringList& texts = lines[static_cast<size_t>(row)].texts;
    return column < texts.size() ? texts[column] : QString();
}

// The answer holds for the present order, so a later sort or set_rows can make it stale. Searching
// for "" also matches a row too short to have the column.
std::optional<int> TextTableModel::row_of(int column, const QString& wanted) const {
    for (int row = 0; row < rowCount(); ++row)
        if (text(row, column) == wanted)
            return row;
    return std::nullopt;
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(header_texts.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const Line& line = lines[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        return index.column() == tool_tip_column ? QVariant(text(index.row(), index.column()))
                                                 : QVariant();
    case Qt::TextAlignmentRole:
        return cell_alignment ? QVariant(int(cell_alignment->toInt())) : QVariant();
    case Qt::BackgroundRole:
        // A default brush has the NoBrush style; an empty QVariant then leaves the colour to the
        // view.
        return line.look && line.look->background.style() != Qt::NoBrush
                   ? QVariant(line.look->background)
                   : QVariant();
    case Qt::ForegroundRole:
        return line.look && line.look->foreground.style() != Qt::NoBrush
                   ? QVariant(line.look->foreground)
                   : QVariant();
    default:
        return QVariant();
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < header_texts.size())
        return header_texts[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TextTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? cell_flags : Qt::NoItemFlags;
}

void TextTableModel::sort(int column, Qt::SortOrder order) {
    // Stored before the range check: sorting by column 2 while the table is still empty takes
    // effect at the next set_rows, and -1 stops later ordering without bringing an earlier order
    // back.
    sort_column = column;
    sort_order = order;
    if (column < 0 || column >= columnCount())
        return;
    beginResetModel();
    order_lines();
    endResetModel();
}

void TextTableModel::order_lines() {
    if (sort_column < 0)
        return;
    const int column = sort_column;
    const auto text_of = [column](const Line& line) {
        return column < line.texts.size() ? line.texts[column] : QString();
    };
    // Descending swaps the operands instead of negating the result, which keeps the comparison
    // strict, as stable_sort requires, and equal rows in place. Texts compare by character, so
    // "10" comes before "9".
    if (sort_order == Qt::AscendingOrder)
        std::stable_sort(lines.begin(), lines.end(),
                         [&](const Line& a, const Line& b) { return text_of(a) < text_of(b); });
    else
        std::stable_sort(lines.begin(), lines.end(),
                         [&](const Line& a, const Line& b) { return text_of(b) < text_of(a); });
}
