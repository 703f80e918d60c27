/*
 * Answers the table view in two steps: a view row indexes the listing, and the position found
 * there is looked up in the register cache at the moment of the call. The listing can outlive the
 * register state it was made from, so cell texts and sort values go through with_row, which turns
 * an out-of-range position into a blank. The phone list reads the stored record instead and
 * catches its own failures. Sorting gathers its keys first, then hands the reordered positions to
 * set_listing, where the rows are replaced.
 */
#include "ui/qt/windows/clients/clients_model.h"

#include "core/storage/client_rows.h"
#include "ui/qt/windows/components/table.h"

#include <algorithm>
#include <stdexcept>

using register_cache::Row;

namespace {

bool left_aligned(int column) {
    return column == register_cache::NAME_COLUMN || column == register_cache::ADDRESS_COLUMN;
}

// The cell's sort value: the date's and the amount's (when it is a number).
std::optional<double> sort_value(const Row& row, int column) {
    if (column == register_cache::DATE_COLUMN)
        return static_cast<double>(row.date_value);
    if (column == register_cache::AMOUNT_COLUMN)
        return row.amount_value;
    return std::nullopt;
}

// Calls `use` with the register's row at `position` and returns what it
// returns; `otherwise` when the register no longer holds that position (it
// changed and the table has not been listed again yet).
template <class Use, class Result>
Result with_row(int position, const Use& use, const Result& otherwise) {
    // Result is deduced from `otherwise`, so the fallback's type fixes what `use` must convert to.
    // It comes back by value, so the caller keeps no reference into the cache.
    try {
        const Row& row = register_cache::row(position);
        return use(row);
    } catch (const std::out_of_range&) {
        return otherwise;
    }
}

} // namespace

ClientsModel::ClientsModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& ClientsModel::headers() {
    // The order has to follow the register_cache column constants, because headerData picks a text
    // by the same number that cell uses for the row's cells.
    static const QStringList texts{"Номер",   "Дата",  "Название", "Адрес",
                                   "Телефон", "Сумма", "Филиал"};
    return texts;
}

void ClientsModel::set_listing(register_cache::Listing listing) {
    // The rows change between begin and end so that attached views drop their old indexes, the
    // selection included, and then ask for the new row count.
    beginResetModel();
    rows = std::move(listing);
    endResetModel();
}

std::optional<int> ClientsModel::position_at(int row) const {
    // The check comes before the cast: a row of -1 would otherwise become a huge index.
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return rows[static_cast<size_t>(row)];
}

std::optional<int> ClientsModel::row_of_position(int position) const {
    // A linear scan: with rows {4, 0, 2}, position 0 gives row 1 and position 3 gives nothing.
    const auto found = std::find(rows.begin(), rows.end(), position);
    if (found == rows.end())
        return std::nullopt;
    return static_cast<int>(found - rows.begin());
}

std::optional<int> ClientsModel::row_of_number(const QString& number) const {
    for (size_t row = 0; row < rows.size(); ++row)
        if (cell(static_cast<int>(row), register_cache::NUMBER_COLUMN) == number)
            return static_cast<int>(row);
    return std::nullopt;
}

QString ClientsModel::cell(int row, int column) const {
    const std::optional<int> position = position_at(row);
    if (!position || column < 0 || column >= register_cache::COLUMN_COUNT)
        return QString();
    return with_row(
        *position, [column](const Row& r) { return r.cells[static_cast<size_t>(column)]; },
        QString());
}

int ClientsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ClientsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : register_cache::COLUMN_COUNT;
}

QVariant ClientsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    const int position = rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(index.row(), column);
    case Qt::TextAlignmentRole:
        return left_aligned(column) ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::UserRole:
        // Gives the raw value, not the text; an amount without a number yields an invalid
        // QVariant.
        return with_row(
            position,
            [column](const Row& r) -> QVariant {
                if (column == register_cache::DATE_COLUMN)
                    return r.date_value;
                if (column == register_cache::AMOUNT_COLUMN && r.amount_value)
                    return *r.amount_value;
                return QVariant();
            },
            QVariant());
    case table::PHONE_NUMBERS_ROLE:
        if (column != register_cache::PHONE_COLUMN)
            return QVariant();
        // The catch is wider than with_row's, since an exception must not escape into Qt's
        // painting and event code.
        try {
            return client_rows::phone_numbers(register_cache::record(position)).join(u'\n');
        } catch (const std::exception&) {
            return QVariant(); // a register that cannot be read shows no list
        }
    default:
        return QVariant();
    }
}

QVariant ClientsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers().size())
        return headers()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ClientsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ClientsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= register_cache::COLUMN_COUNT)
        return;
    struct Key {
        QString text;
        std::optional<double> value;
        int position;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    // Each key is copied once, so comparing does no register lookups. A position the register has
    // dropped stays in the listing with a blank key.
    for (const int position : rows)
        keys.push_back(with_row(
            position,
            [&](const Row& r) {
                return Key{r.cells[static_cast<size_t>(column)], sort_value(r, column), position};
            },
            Key{QString(), std::nullopt, position}));
    const auto before = [](const Key& a, const Key& b) {
        return table::sorts_before(a.text, a.value, b.text, b.value);
    };
    // Descending swaps the arguments instead of reversing the result, so ties keep their order:
    // amounts A=5, B=7, C=5 give B, A, C, not B, C, A.
    if (order == Qt::AscendingOrder)
        std::stable_sort(keys.begin(), keys.end(), before);
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const Key& a, const Key& b) { return before(b, a); });
    register_cache::Listing sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(key.position);
    set_listing(std::move(sorted));
}
