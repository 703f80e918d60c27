// The branch page. Until it exists the client form and the information panel
// reach it through these entry points, which do nothing yet.

#include "ui/qt/windows/main_window.h"

void MainWindow::open_branch_form() {}

void MainWindow::show_branch() {}

void MainWindow::save_branch() {}

void MainWindow::show_branch_info(int /*row*/) {}

std::optional<QString> MainWindow::get_selected_branch_code() const {
    return std::nullopt;
}

void MainWindow::show_branch_menu(const QString& /*code*/, const QPoint& /*global_pos*/) {}
