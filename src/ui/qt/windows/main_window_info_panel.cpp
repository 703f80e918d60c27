// The information panel beside the page area.

#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/main_window.h"

#include <QTableWidget>

void MainWindow::clear_selection() {
    if (table)
        table->clearSelection();
    info_panel->hide();
    settings_panel->hide();
    selected_info_row.reset();
    if (table) {
        table::set_selected_info_row(table, std::nullopt);
        if (TableHoverFilter* filter = table::hover_filter(table))
            filter->forget_row();
    }
}
