#pragma once
// Shared set-up of the main window tests: a fresh data folder and an empty
// interface state store per case, a small register, and forms with objects
// taken away.

#include "core/storage/storage.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/forms/branch_form.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"
#include "ui/qt/windows/settings/exchange.h"
#include "ui/qt/windows/settings/settings_panel.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <memory>
#include <stdexcept>

Q_DECLARE_METATYPE(PageMode)
Q_DECLARE_METATYPE(FormMode)

namespace window_fixture {

// A fresh data folder and an empty state store. The store is moved into a
// private temporary folder first, so a test run by hand (outside the test
// runner, with the real home folder) never clears the user's window state.
inline QString reset_state() {
    QString data_dir = test_env::fresh_data_dir();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, test_env::temp_dir());
    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    store.clear();
    store.sync();
    return data_dir;
}

inline void write_register(const QByteArray& clients, const QByteArray& cities) {
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE), clients);
    test_env::write_file(storage::file_path(storage::CITIES_FILE), cities);
}

inline void write_theme(const QString& theme) {
    test_env::write_file(storage::file_path(storage::SETTINGS_FILE),
                         QStringLiteral("{\"theme\": \"%1\"}").arg(theme).toUtf8());
}

// A change to the compiled form that renames each named object (a widget or
// a layout) away, so that the window no longer finds it.
inline MainWindow::FormEdit without(const QStringList& names) {
    return [names](QWidget* form) {
        for (const QString& name : names) {
            QObject* object = form->findChild<QObject*>(name);
            if (!object)
                throw std::runtime_error("the compiled form has no " + name.toStdString());
            object->setObjectName(name + QStringLiteral("_gone"));
        }
    };
}

// An icon as it is drawn at the sidebar's size.
inline QImage picture(const QIcon& icon) {
    return icon.pixmap(24, 24).toImage();
}

// Whether `icon` draws as the icon set's `name` tinted `color`.
inline bool shows(const QIcon& icon, const QString& name, const QString& color) {
    return picture(icon) == picture(resources::get_icon(name, color));
}

// The designer form's objects in a window, found by their object names.
inline FormObjects ui(const QWidget& window) {
    return form_objects::find(window);
}
inline FormObjects ui(const std::unique_ptr<MainWindow>& window) {
    return form_objects::find(*window);
}

// The program's menu named `name` while it is open, or nothing.
inline ModernMenu* open_menu(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<ModernMenu*>(widget);
            menu && menu->isVisible() && menu->objectName() == QLatin1String(name))
            return menu;
    return nullptr;
}

// A table's cells, reached through its model as the view shows them.
inline int row_count(const QTableView* table) {
    return table->model()->rowCount();
}
inline int column_count(const QTableView* table) {
    return table->model()->columnCount();
}
inline QModelIndex cell(const QTableView* table, int row, int column) {
    const QModelIndex index = table->model()->index(row, column);
    if (!index.isValid())
        qFatal("no cell %d, %d in %s", row, column, qPrintable(table->objectName()));
    return index;
}
inline QString cell_text(const QTableView* table, int row, int column) {
    return cell(table, row, column).data().toString();
}
// What a cell is painted on (no brush when the table's own).
inline QBrush cell_background(const QTableView* table, int row, int column) {
    return cell(table, row, column).data(Qt::BackgroundRole).value<QBrush>();
}
inline QString header_text(const QTableView* table, int column) {
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

// The texts of one column of a table, top to bottom.
inline QStringList column_texts(const QTableView* table, int column) {
    QStringList texts;
    for (int row = 0; row < row_count(table); ++row)
        texts << cell_text(table, row, column);
    return texts;
}

// The texts of one row of a table, left to right.
inline QStringList row_texts(const QTableView* table, int row) {
    QStringList texts;
    for (int column = 0; column < column_count(table); ++column)
        texts << cell_text(table, row, column);
    return texts;
}

// Clicks a cell with the mouse, scrolled into view first.
inline void click_cell(QTableView* table, int row, int column = 0) {
    const QModelIndex index = cell(table, row, column);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// Opens the menu of `menu_button` (the menu named `menu_name`) and picks its
// entry `text`.
inline void choose_in_menu(QPushButton* menu_button, const char* menu_name, const QString& text) {
    menu_button->click();
    ModernMenu* menu = open_menu(menu_name);
    QVERIFY2(menu, menu_name);
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            action->trigger();
            menu->hide();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no entry ") + text));
}

inline std::unique_ptr<MainWindow>
make_window(const MainWindow::FormEdit& edit_form = MainWindow::FormEdit()) {
    return std::make_unique<MainWindow>(edit_form);
}

// A window on screen, or nothing when it never appears.
inline std::unique_ptr<MainWindow> shown_window() {
    auto window = make_window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

} // namespace window_fixture
