#pragma once
// The information panel beside the page area: the selected row and its
// card, the edit and actions buttons, deleting a client. The forms and the
// branches page hand it the values to show (show_card).

#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/info_panel/info_card.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

#include <optional>

class ActiveTable;
class ClientsPage;
class FormPage;
class Pages;
class QModelIndex;

class InfoPanel : public QObject {
    Q_OBJECT

public:
    InfoPanel(QWidget& window, const FormObjects& form, FormPage& form_page, Pages& pages,
              ActiveTable& active_table, const ClientsPage& clients_page);

    // ---- selection
    // A click on a cell of the active table: shows its row's card, or
    // closes the card of the row already shown.
    void on_row_selected(const QModelIndex& index);
    // Nothing selected: the card and the settings panel closed, the band gone.
    void clear_selection();
    // Shows the selected row's card again from what the row holds now.
    void reselect_row();
    // Selects `row` of the active table and shows its card (never closing it).
    void show_row(int row);
    std::optional<int> selected_row() const { return selected_info_row; }
    // The key of the selected record (its contract number, or its branch
    // code), as it was when it was selected.
    std::optional<QString> selected_key() const { return selected_info_key; }
    std::optional<QString> get_selected_client_number() const;

    // ---- the card
    void show_card(const InfoCard& card);
    // show_card, and the panel shown, scrolled to its top.
    void open_card(const InfoCard& card);
    void scroll_to_top();
    void set_name(const QString& name);
    // The edit button as "Редактировать" (card) or "Очистить" (form open).
    void set_edit_button_clears(bool clears);
    // The icon file the edit button shows now ("edit.svg" or "clear.svg").
    QString edit_icon() const { return edit_icon_file; }
    // Whether the edit button changed its role less than a double-click
    // interval ago: the second click of a double click on "Редактировать"
    // must not clear the form it has just filled.
    bool edit_button_just_changed() const;

    // ---- the actions button and deleting
    void open_info_menu();
    void delete_client(const QString& number);
    void archive_client(const QString& number);
    void undo_delete(const QString& entry);

signals:
    // A row of the branch table was selected; its card is the branches page's.
    void branch_row_selected(int row);
    // The actions button on the branches page, with the menu's place.
    void branch_menu_requested(const QPoint& global_pos);
    // "Сохранить в PDF" was chosen for the client card shown.
    void card_pdf_requested(const client_card::Texts& card);

private:
    // A click on `row` of the active table (see on_row_selected).
    void click_row(int row);
    // Fills the client card from the row of the clients table and the stored
    // record with the row's number.
    void show_client_card(int row);

    QWidget& window;
    const FormObjects& form;
    FormPage& form_page;
    Pages& pages;
    ActiveTable& active_table;
    const ClientsPage& clients_page;
    std::optional<int> selected_info_row;
    std::optional<QString> selected_info_key;
    QString edit_icon_file = QStringLiteral("edit.svg");
    bool edit_button_clears = false;
    QElapsedTimer edit_button_changed;
    InfoCard::Kind shown_kind = InfoCard::Kind::client;
    InfoCard shown_card; // the values shown now
};
