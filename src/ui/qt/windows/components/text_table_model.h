#pragma once
// A small table model over rows of texts that it holds itself: the branch
// table (a few dozen branches) and the import preview (a workbook's rows).

#include <QAbstractTableModel>
#include <QBrush>
#include <QStringList>

#include <optional>
#include <vector>

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // How a row is painted: its background and text colours (none: the
    // table's own).
    struct RowLook {
        QBrush background;
        QBrush foreground;
    };

    explicit TextTableModel(QObject* parent = nullptr);

    // The headers, the rows and their looks (a row without a look, or every
    // row when `looks` is empty, keeps the table's own), as one reset. Rows
    // shorter than the headers show nothing in the missing cells. When a
    // column was sorted by, the new rows come in that order too.
    void set_rows(QStringList headers, std::vector<QStringList> rows,
                  std::vector<RowLook> looks = {});
    // What every cell takes: its flags, its alignment (none: the view's
    // default) and, for one column, its text as its tool tip.
    void set_cell_flags(Qt::ItemFlags flags) { cell_flags = flags; }
    void set_alignment(std::optional<Qt::Alignment> alignment) { cell_alignment = alignment; }
    void set_tool_tip_column(int column) { tool_tip_column = column; }

    // The cell's text ("" outside the table).
    QString text(int row, int column) const;
    // The first row whose cell in `column` is `wanted`.
    std::optional<int> row_of(int column, const QString& wanted) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Orders the rows by the column's texts, stable; later rows keep to it.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Line {
        QStringList texts;
        std::optional<RowLook> look;
    };
    void order_lines();

    QStringList header_texts;
    std::vector<Line> lines;
    Qt::ItemFlags cell_flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    std::optional<Qt::Alignment> cell_alignment;
    int tool_tip_column = -1;
    int sort_column = -1;
    Qt::SortOrder sort_order = Qt::AscendingOrder;
};
