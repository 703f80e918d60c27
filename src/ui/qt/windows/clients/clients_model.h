#pragma once
// The clients table's model: a listing of the register cache (positions, in
// the order they are shown) and nothing else. Every cell's text is asked of
// the register cache's row when the view paints it, so a listing of 100,000
// clients costs the table one integer a row.

#include "core/storage/register_cache.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>

class ClientsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ClientsModel(QObject* parent = nullptr);

    // Shows `listing` (one reset of the model).
    void set_listing(register_cache::Listing listing);
    const register_cache::Listing& listing() const { return rows; }

    // The register position shown on `row`, if the row exists.
    std::optional<int> position_at(int row) const;
    // The first row showing `position`.
    std::optional<int> row_of_position(int position) const;
    // The first row whose contract number is `number`.
    std::optional<int> row_of_number(const QString& number) const;
    // The row's cell text, "" for a row or column that does not exist (or a
    // position the register no longer holds).
    QString cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Orders the rows by the column's cells: by their sort values (date,
    // amount) where both cells have one, else by their texts; stable. The
    // window's own ordering is the page's sort (its listing); this is the
    // model's answer to a view asked to sort by a column.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The seven headers, in column order.
    static const QStringList& headers();

private:
    register_cache::Listing rows;
};
