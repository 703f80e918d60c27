#pragma once
// Driving the client form and the information panel the way a user does:
// widgets are found by object name, rows by their place in their group,
// entries are chosen in the boxes' popups, modal boxes are answered.

#include "tst_main_window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace form_driver {

using window_fixture::ui;

// The branches and clients most cases start from.
inline const QByteArray CITIES = R"({"05": {"name": "Центр"}, "07": {"name": "Запад"}})";
inline const QByteArray CLIENTS = R"([
  {"number": "05/000007", "city_code": "05", "city_name": "Центр", "date": "05.03.2024",
   "name": "Альфа", "id_code": "400100", "address": "ул. Пекина, 1",
   "emails": [{"type": "Рабочая", "email": "a@alpha.ge", "warning": false}],
   "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555111222"}],
   "object_type": "Офис",
   "services": [{"name": "Монтаж", "price": 150.0, "currency": "USD"}],
   "amount": 150.0, "totals_by_currency": {"USD": 150.0}, "comment": ""},
  {"number": "05/000012", "city_code": "05", "city_name": "Центр", "date": "06.03.2024",
   "name": "Бета", "phones": [], "services": [], "amount": 0}
])";

// A fresh data folder and state store holding the register above.
inline void start_from_the_sample_register() {
    window_fixture::reset_state();
    window_fixture::write_register(CLIENTS, CITIES);
}

template <class T> T* find(QWidget* root, const char* name) {
    T* widget = root->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no %s in the window", name);
    return widget;
}

inline QLineEdit* line(QWidget* root, const char* name) {
    return find<QLineEdit>(root, name);
}
inline QComboBox* box(QWidget* root, const char* name) {
    return find<QComboBox>(root, name);
}
inline QPushButton* button(QWidget* root, const char* name) {
    return find<QPushButton>(root, name);
}
inline QLabel* label(QWidget* root, const char* name) {
    return find<QLabel>(root, name);
}
inline QVBoxLayout* group(QWidget* root, const char* name) {
    return find<QVBoxLayout>(root, name);
}

inline void show(MainWindow& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
}

// The widget at `position` of the row at `row` of a group's layout.
template <class T> T* in_row(QWidget* root, const char* group_name, int row, int position) {
    QLayoutItem* row_item = group(root, group_name)->itemAt(row);
    if (!row_item || !row_item->widget() || !row_item->widget()->layout())
        qFatal("no row %d in %s", row, group_name);
    QLayoutItem* item = row_item->widget()->layout()->itemAt(position);
    QWidget* widget = item ? item->widget() : nullptr;
    if (auto* wanted = qobject_cast<T*>(widget))
        return wanted;
    if (T* inner = widget ? widget->findChild<T*>() : nullptr)
        return inner;
    qFatal("row %d of %s has no such widget at %d", row, group_name, position);
}

inline int rows(QWidget* root, const char* group_name) {
    return group(root, group_name)->count();
}

// Chooses the entry showing `text` in the box's popup, as a click would.
inline void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        qFatal("no entry %s", qPrintable(text));
    // The popup opens at once (where the style animates it, as on Windows, a
    // click during the animation would miss the entry), and the entry is
    // scrolled into view first where the list drops down below the box.
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->scrollTo(view->model()->index(index, 0));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (view->isVisible())
        combo->hidePopup();
    if (combo->currentIndex() != index)
        qFatal("choosing %s did not select it", qPrintable(text));
}

// Replaces the field's text as typing does (QTest's key clicks take Latin-1 only).
inline void type_into(QLineEdit* field, const QString& text) {
    field->selectAll();
    field->insert(text);
    if (field->text() != text)
        field->clear();
}

// Types a name of one's own into a service box through "Свой вариант...".
inline void type_custom_service(QComboBox* combo, const QString& name) {
    choose(combo, QStringLiteral("Свой вариант..."));
    QCoreApplication::processEvents();
    if (!combo->lineEdit())
        qFatal("the service box does not take a typed name");
    combo->lineEdit()->insert(name);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

inline QString toast(MainWindow& window) {
    return ui(window).notification_widget->isHidden() ? QString()
                                                      : ui(window).label_notification->text();
}

inline QByteArray clients_file() {
    return test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
}

// Writes the register in the store's own layout, so that an unchanged
// register reads back byte for byte.
inline void store_register(const Json& clients, const QByteArray& cities) {
    test_env::write_file(storage::file_path(storage::CITIES_FILE), cities);
    storage::save_clients(clients);
}

inline Json clients_json() {
    return Json::parse(clients_file().toStdString());
}

// Opens the clients page and the form for a new client.
inline void open_add_form(MainWindow& window) {
    ui(window).btn_clients->click();
    ui(window).btn_add->click();
}

// The row of the clients table showing the contract number `number`.
inline int client_row(MainWindow& window, const QString& number) {
    const int row = window_fixture::column_texts(ui(window).table_clients, 0).indexOf(number);
    if (row < 0)
        qFatal("no row %s", qPrintable(number));
    return row;
}

// Clicks a row of the clients table with the mouse.
inline void click_row(MainWindow& window, const QString& number) {
    window_fixture::click_cell(ui(window).table_clients, client_row(window, number));
}

// Answers the next modal box or menu that opens with `respond`.
inline void when_modal(const std::function<void(QWidget* modal)>& respond) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, respond] {
        QWidget* modal = QApplication::activePopupWidget();
        if (!modal)
            modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(10, *poll);
            return;
        }
        respond(modal);
        *poll = nullptr; // lets the closure go
    };
    QTimer::singleShot(0, *poll);
}

// Picks the menu entry with this text.
inline void pick_menu_entry(QWidget* modal, const QString& text) {
    auto* menu = qobject_cast<QMenu*>(modal);
    if (!menu)
        qFatal("expected a menu");
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    qFatal("no menu entry %s", qPrintable(text));
}

inline void press_message_button(QWidget* modal, QMessageBox::StandardButton which) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box)
        qFatal("expected a message box");
    box->button(which)->click();
}

} // namespace form_driver
