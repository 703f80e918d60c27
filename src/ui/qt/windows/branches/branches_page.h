#pragma once
// The branches page: the table of branches, the branch card, and renaming
// and deleting branches.

#include "ui/qt/windows/components/table_rows.h"
#include "ui/qt/windows/form_objects.h"

#include <QObject>
#include <QPoint>

#include <optional>

class ActiveTable;
class InfoPanel;
class Pages;
class TextTableModel;

class BranchesPage : public QObject, public TableRows {
    Q_OBJECT

public:
    BranchesPage(QWidget& window, const FormObjects& form, InfoPanel& info_panel, Pages& pages,
                 ActiveTable& active_table);

    // The page header, then the empty state or the filled branch table.
    void render_branch_page();
    // Fills table_branch with every stored branch, in stored order (or in
    // the order of the column its header was last sorted by).
    void load_branch_data();
    // Whether the page was last rendered from the register as it is now
    // (the register cache's generation then and now).
    bool shows_current_register() const;
    // The card of the branch on `row` of the branch table.
    void show_branch_info(int row);
    // Selects the row of the branch `code` and shows its card; nothing when
    // the table has no such row.
    void show_branch_card(const QString& code);
    std::optional<QString> get_selected_branch_code() const;

    // ---- the rows, for the rooms that act on them (only this page touches
    // the table's model)
    int row_count() const override;
    std::optional<QString> key_at(int row) const override { return code_at(row); }
    std::optional<int> row_of_key(const QString& key) const override { return row_of_code(key); }
    // The branch code on `row`, and the row of a code.
    std::optional<QString> code_at(int row) const;
    std::optional<int> row_of_code(const QString& code) const;

    void show_branch_menu(const QString& code, const QPoint& global_pos);
    void rename_branch(const QString& code);
    void delete_branch(const QString& code);

private:
    QWidget& window;
    const FormObjects& form;
    InfoPanel& info_panel;
    Pages& pages;
    ActiveTable& active_table;
    TextTableModel* model = nullptr;
    // The register cache's generation when the page was last rendered.
    std::optional<quint64> listed_generation;
};
