#pragma once
// What a page that owns a table answers about the rows it shows. Only the
// owner touches its table's model; the rooms that act on rows (the keys,
// other programs' changes, the card) ask it.

#include <QString>

#include <optional>

class TableRows {
public:
    virtual int row_count() const = 0;
    // The row's key: the contract number or the branch code (column 0).
    virtual std::optional<QString> key_at(int row) const = 0;
    // The first row with this key.
    virtual std::optional<int> row_of_key(const QString& key) const = 0;

protected:
    TableRows() = default;
    TableRows(const TableRows&) = default;
    TableRows& operator=(const TableRows&) = default;
    ~TableRows() = default;
};
