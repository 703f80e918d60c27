/*
 * Runs the information panel: which table row is selected, what the card shows about it and what
 * its menu does to the client. A click stores the row and its key, marks the row in the table,
 * then either builds the client card from the page's cells or signals that a branch row was
 * chosen. Cards are drawn by show_card, which also keeps the card for the PDF request. The menu's
 * actions work by the stored key and not by the row; archiving and deleting refresh the pages and
 * then clear the selection. Layout-dependent steps are put off with zero timers.
 */
#include "ui/qt/windows/info_panel/info_panel.h"

#include "core/errors.h"
#include "core/services/archive_service.h"
#include "core/services/client_service.h"
#include "core/storage/client_card.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/docs_folder.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/components/table_rows.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/forms/phone_code_box.h"
#include "ui/qt/windows/pages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

using info_card::DASH;
using info_card::or_dash;

namespace {

const QString GREY = QStringLiteral("#9ca3af");

} // namespace

namespace info_card {

QString wrap_long_text(const QString& text, int limit) {
    // A limit of zero or less would keep the cutting loop below from advancing, so the text is
    // returned as it is.
    if (limit <= 0)
        return text;
    // Splitting keeps empty parts, so runs of several spaces survive the join at the end. Only
    // spaces part words: a line break already in the text counts as a character of its word.
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        // Cutting by code points keeps a character outside the 16-bit range, such as an emoji,
        // from being split between its two halves.
        const auto points = word.toUcs4();
        if (points.size() <= limit)
            continue;
        const auto* first = reinterpret_cast<const char32_t*>(points.constData());
        QStringList pieces;
        // A word of 70 characters with limit 30 gives pieces of 30, 30 and 10; std::min keeps the
        // last one from reading past the end.
        for (qsizetype from = 0; from < points.size(); from += limit)
            pieces << QString::fromUcs4(first + from,
                                        std::min<qsizetype>(limit, points.size() - from));
        word = pieces.join(u'\n');
    }
    return words.join(u' ');
}

} // namespace info_card

InfoPanel::InfoPanel(QWidget& window, const FormObjects& form, FormPage& form_page, Pages& pages,
                     ActiveTable& active_table, const ClientsPage& clients_page)
    : window(window), form(form), form_page(form_page), pages(pages), active_table(active_table),
      clients_page(clients_page) {
    // Hidden from the start: click_row takes a panel that is not hidden as the sign that a card is
    // open.
    form.info_panel->hide();

    form.btn_more->setIcon(resources::get_icon(QStringLiteral("more.svg"), GREY));
    form.btn_more->setIconSize(QSize(22, 22));
    form.btn_more->setFixedSize(36, 36);
    form.btn_more->setCursor(QCursor(Qt::PointingHandCursor));
    form.btn_edit->setIcon(resources::get_icon(QStringLiteral("edit.svg"), GREY));
    form.btn_edit->setIconSize(QSize(18, 18));
    form.btn_edit->setCursor(QCursor(Qt::PointingHandCursor));
    connect(form.btn_more, &QPushButton::clicked, this, [this] { open_info_menu(); });

    // The ten value labels below the name and the ID take the panel's value look.
    form.label_value_comment->setWordWrap(true);
    form.label_value_comment->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (QLabel* value : {form.label_value_number, form.label_value_date, form.label_value_branch,
                          form.label_value_address, form.label_value_type, form.label_value_phones,
                          form.label_value_email, form.label_value_services,
                          form.label_value_amount, form.label_value_comment}) {
        // A style sheet rule that depends on a dynamic property is not applied again by itself
        // when the property changes, hence the unpolish and polish after it.
        value->setProperty("infoValue", true);
        value->style()->unpolish(value);
        value->style()->polish(value);
    }
}

// ---------------------------------------------------------------- selection

void InfoPanel::on_row_selected(const QModelIndex& index) {
    if (index.isValid())
        click_row(index.row());
}

// The one way a row becomes selected: on_row_selected and show_row both end here. Rows outside the
// table are ignored before anything is changed.
void InfoPanel::click_row(int row) {
    if (row < 0 || row >= active_table.row_count())
        return;
    // Done before the second-click test, so a click that closes the card also leaves form mode and
    // gives the button its edit look.
    form_page.set_mode(FormMode::view);
    set_edit_button_clears(false);
    form.btn_more->show();

    // isHidden asks about the panel's own hidden flag; isVisible would also be false when merely a
    // parent is not on screen. An empty selected_info_row equals no row, so after clear_selection
    // the same row opens again.
    if (!form.info_panel->isHidden() && selected_info_row == row) {
        clear_selection(); // a second click on the selected row closes the card
        QTimer::singleShot(0, this, [this] { active_table.refresh_hover_under_mouse(); });
        return;
    }

    selected_info_row = row;
    const TableRows* rows = active_table.rows();
    // The key identifies the record for later actions, while the row number is only its place in
    // the table. Without a row source there is no key and the client actions have nothing to work
    // on.
    selected_info_key = rows ? rows->key_at(row) : std::nullopt;
    if (QTableView* table = active_table.table()) {
        table::set_selected_info_row(table, row);
        if (TableHoverFilter* filter = table::hover_filter(table)) {
            // The old hover row is dropped first, so that the hover is set anew for the clicked
            // row.
            filter->forget_row();
            filter->show_hover_for_row(row);
        }
    }
    // For a branch the panel only announces the row; its card is filled by whoever handles the
    // signal.
    if (pages.page_mode() == PageMode::branches)
        emit branch_row_selected(row);
    else
        show_client_card(row);
    // Showing the panel changes the table's room, and the new geometry is known only after the
    // event loop has run the layout.
    QTimer::singleShot(0, this, [this] {
        active_table.update_scroll_button_position();
        active_table.refresh_hover_under_mouse();
    });
}

// Undoes what click_row set up: the table's marks, the panel, and the row and key, which are reset
// together so that no key outlives its row. Works without an active table too; only the table
// steps are skipped then.
void InfoPanel::clear_selection() {
    QTableView* table = active_table.table();
    if (table)
        table->clearSelection();
    form.info_panel->hide();
    form.settings_panel->hide();
    QTimer::singleShot(0, this, [this] { active_table.update_scroll_button_position(); });
    selected_info_row.reset();
    selected_info_key.reset();
    if (table) {
        table::set_selected_info_row(table, std::nullopt);
        if (TableHoverFilter* filter = table::hover_filter(table))
            filter->forget_row();
    }
}

void InfoPanel::reselect_row() {
    // Goes by the stored position, not by the key: after a change of the table this shows whatever
    // record now stands there. The row is passed by value because show_row resets the stored one.
    if (selected_info_row)
        show_row(*selected_info_row);
}

void InfoPanel::show_row(int row) {
    // Checked here as well as in click_row, because the reset below must not forget the selection
    // for a row that cannot be shown.
    if (row < 0 || row >= active_table.row_count())
        return;
    selected_info_row.reset(); // showing, not a second click on the row
    click_row(row);
}

std::optional<QString> InfoPanel::get_selected_client_number() const {
    // On another table the stored key does not belong to a client, so no number is given and the
    // client actions do not start.
    if (!selected_info_row || active_table.table() != form.table_clients)
        return std::nullopt;
    return selected_info_key;
}

// ---------------------------------------------------------------- the card

namespace {

// One row of the card: its caption, its value, and its caption for a client
// and for a branch (empty: the row is not shown for that kind).
struct CardRow {
    // Pointers to members let one constant table serve the form object, which is known only at run
    // time.
    QLabel* FormObjects::*caption;
    QLabel* FormObjects::*value;
    const char16_t* client;
    const char16_t* branch;
};

// A branch has no contract number, phones, e-mails or amount, and its name
// is the card's title already.
const CardRow CARD_ROWS[] = {
    {&FormObjects::label_caption_number, &FormObjects::label_value_number, u"Номер договора", u""},
    {&FormObjects::label_caption_date, &FormObjects::label_value_date, u"Дата", u"Дата"},
    {&FormObjects::label_caption_branch, &FormObjects::label_value_branch, u"Филиал", u""},
    {&FormObjects::label_caption_address, &FormObjects::label_value_address, u"Адрес", u"Адрес"},
    {&FormObjects::label_caption_type, &FormObjects::label_value_type, u"Тип объекта",
     u"Тип филиала"},
    {&FormObjects::label_caption_phones, &FormObjects::label_value_phones, u"Телефоны", u""},
    {&FormObjects::label_caption_email, &FormObjects::label_value_email, u"Электронная почта", u""},
    {&FormObjects::label_caption_services, &FormObjects::label_value_services, u"Услуги",
     u"Клиенты"},
    {&FormObjects::label_caption_amount, &FormObjects::label_value_amount, u"Сумма", u""},
    {&FormObjects::label_caption_comment, &FormObjects::label_value_comment, u"Комментарий",
     u"Комментарий"},
};

} // namespace

void InfoPanel::show_card(const InfoCard& card) {
    // Kept as given, before the phones are adapted to the label's font, so the PDF request carries
    // the original phone text.
    shown_card = card;
    // Captions and visibility depend on the kind alone, so they are touched only when it changes;
    // the values below are set on each call.
    if (card.kind != shown_kind) {
        shown_kind = card.kind;
        // An empty caption hides caption and value together. Going from client to branch hides the
        // "Телефоны" row and turns "Услуги" into "Клиенты"; going back restores both.
        for (const CardRow& row : CARD_ROWS) {
            const QString caption =
                QString::fromUtf16(shown_kind == InfoCard::Kind::branch ? row.branch : row.client);
            // A caption label may be absent from the form; the value label is used without such a
            // check and must exist.
            if (QLabel* label = form.*row.caption) {
                label->setText(caption);
                label->setVisible(!caption.isEmpty());
            }
            (form.*row.value)->setVisible(!caption.isEmpty());
        }
    }
    form.label_value_name->setText(card.name);
    form.label_value_id->setText(card.id);
    form.label_value_number->setText(card.number);
    form.label_value_date->setText(card.date);
    form.label_value_branch->setText(card.branch);
    form.label_value_address->setText(card.address);
    form.label_value_type->setText(card.type);
    // A flag the system measures wrongly would make the field a tall empty box.
    form.label_value_phones->setText(
        phone_code_box::shown_text(card.phones, form.label_value_phones->fontMetrics()));
    form.label_value_email->setText(card.email);
    form.label_value_services->setText(card.services);
    form.label_value_amount->setText(card.amount);
    form.label_value_comment->setText(card.comment);
}

void InfoPanel::open_card(const InfoCard& card) {
    show_card(card);
    form.info_panel->show();
    scroll_to_top();
}

void InfoPanel::scroll_to_top() {
    QScrollArea* area = form.info_scroll_area;
    if (!area)
        return;
    // Set at once so that the old scroll position is not seen, then again after the layout. The
    // area is the timer's context, so the second call is dropped if the area is gone by then.
    area->verticalScrollBar()->setValue(0);
    // Once the new values are laid out, the range may have changed.
    QTimer::singleShot(0, area, [area] { area->verticalScrollBar()->setValue(0); });
}

void InfoPanel::set_name(const QString& name) {
    form.label_value_name->setText(name);
}

void InfoPanel::show_client_card(int row) {
    // The page may have no cells for the row; the panel then stays as it was.
    const std::optional<client_card::RowCells> row_cells = clients_page.cells_at(row);
    if (!row_cells)
        return;
    const client_card::RowCells& cells = *row_cells;

    client_card::Texts texts;
    // The stored record is the first choice. If it can't be read, the user is told and the texts
    // are made from the cells the table already holds.
    try {
        texts = client_card::stored_card_texts(cells);
    } catch (const StorageError& error) {
        notification::show_error(&window, error); // the card still shows the row's cells
        texts = client_card::card_texts(cells);
    }

    InfoCard card;
    // Only the texts are assigned; the kind keeps its default, client.
    static_cast<client_card::Texts&>(card) = std::move(texts);
    // The label's word wrap breaks between words, so one very long word would otherwise widen the
    // panel.
    card.comment = info_card::wrap_long_text(card.comment);
    // The dashes are put in before the card is opened, so the card kept for the PDF request has
    // them too.
    for (QString* text :
         {&card.name, &card.id, &card.number, &card.date, &card.branch, &card.address, &card.type,
          &card.phones, &card.email, &card.services, &card.amount, &card.comment})
        *text = or_dash(*text);
    open_card(card);
}

void InfoPanel::set_edit_button_clears(bool clears) {
    // The clock starts only on a real change. Each row click calls this with false, and restarting
    // it then would make edit_button_just_changed report a change that did not happen.
    if (clears != edit_button_clears) {
        edit_button_clears = clears;
        edit_button_changed.start();
    }
    const QString icon = clears ? QStringLiteral("clear.svg") : QStringLiteral("edit.svg");
    form.btn_edit->setText(clears ? QStringLiteral("  Очистить")
                                  : QStringLiteral("  Редактировать"));
    form.btn_edit->setIcon(resources::get_icon(icon, GREY));
    edit_icon_file = icon;
}

bool InfoPanel::edit_button_just_changed() const {
    // Before the first change the clock is not valid and the answer is false. With a double click
    // interval of 400 ms, a click 150 ms after the change gets true, one after 400 ms false.
    return edit_button_changed.isValid() &&
           edit_button_changed.elapsed() < QApplication::doubleClickInterval();
}

// ---------------------------------------------------------------- actions

void InfoPanel::open_info_menu() {
    const QPoint below = form.btn_more->mapToGlobal(form.btn_more->rect().bottomLeft());
    // The branch menu belongs to the handler of the signal, which gets the same position below the
    // button.
    if (pages.page_mode() == PageMode::branches) {
        emit branch_menu_requested(below);
        return;
    }
    // This is a copy. The actions below receive it by reference and still use it after
    // clear_selection has reset the stored key.
    const std::optional<QString> number = get_selected_client_number();
    if (!number)
        return;
    ModernMenu menu(&window);
    menu.setMinimumWidth(150);
    QAction* documents = menu.addAction(resources::get_icon(QStringLiteral("folder.svg")),
                                        QStringLiteral("Документы"));
    QAction* pdf = menu.addAction(resources::get_icon(QStringLiteral("export.svg")),
                                  QStringLiteral("Сохранить в PDF"));
    QAction* archive = menu.addAction(resources::get_icon(QStringLiteral("archive.svg")),
                                      QStringLiteral("В архив"));
    QAction* remove = menu.addAction(resources::get_icon(QStringLiteral("delete.svg")),
                                     QStringLiteral("Удалить"));
    // Blocks until the menu closes. If no entry was chosen, none of the comparisons below matches
    // and nothing is done.
    QAction* chosen = menu.exec(below);
    // Takes the keyboard focus out of the search field once the menu is closed.
    form.search_input->clearFocus();
    window.setFocus();
    if (chosen == documents) {
        try {
            docs_folder::open_docs_folder(*number);
        } catch (const std::exception& error) {
            notification::show_error(&window, error);
        }
    } else if (chosen == pdf) {
        // Sends the card as last shown, without reading the client again.
        emit card_pdf_requested(shown_card);
    } else if (chosen == archive) {
        archive_client(*number);
    } else if (chosen == remove) {
        delete_client(*number);
    }
}

void InfoPanel::archive_client(const QString& number) {
    // On failure the message is shown and the return skips the refresh, so the card and the
    // selection stay.
    try {
        archive_service::archive_client(number);
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    pages.refresh_data();
    clear_selection();
    notification::show_notification(&window,
                                    QStringLiteral("Объект %1 перенесён в архив").arg(number),
                                    notification::ToastKind::success);
}

// Runs from the button of the deletion toast, which holds its own copy of the archive entry, so
// the undo does not depend on what is selected by then. The restored client is listed again but
// not selected.
void InfoPanel::undo_delete(const QString& entry) {
    try {
        archive_service::restore(entry);
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    pages.refresh_data();
    notification::show_notification(&window, QStringLiteral("Удаление отменено"),
                                    notification::ToastKind::success);
}

void InfoPanel::delete_client(const QString& number) {
    // The question names the client, so the user sees whom it is about.
    QString name;
    // The name is only for the question. A number the register does not find leaves it empty, and
    // so does a failed read.
    try {
        if (const std::optional<int> position = register_cache::find(number))
            name = json_text::member_text(register_cache::record(*position), "name").trimmed();
    } catch (const StorageError&) {
        // The question still names the number; deleting reports the error.
    }
    // Number 15 with the name N asks about "15 — N", without a name about "15" alone.
    const QString whom = name.isEmpty() ? number : number + QStringLiteral(" — ") + name;
    // Anything but a yes ends here, before the register or the selection is touched.
    if (!dialogs::ask_yes_no(&window, QStringLiteral("Удаление"),
                             QStringLiteral("Удалить объект ") + whom + QStringLiteral("?")))
        return;
    QString entry;
    try {
        // Returns the archive entry that undo_delete needs to bring the client back.
        entry = client_service::delete_client(number);
    } catch (const StorageError& error) {
        notification::show_error(&window, error); // the file and the card stay as they were
        return;
    }
    // The clients page lists its view again; its header counts what it lists.
    pages.refresh_data();
    // Called after the refresh and only on success, so a failed deletion leaves the card open.
    clear_selection();
    // Without an archive entry there is nothing to restore, so the toast comes without the undo
    // button.
    if (entry.isEmpty()) {
        notification::show_notification(&window, QStringLiteral("Клиент удалён"),
                                        notification::ToastKind::success);
        return;
    }
    // The deleted client waits in the archive; the toast brings it back at once.
    notification::show_notification(&window, QStringLiteral("Клиент удалён"),
                                    notification::ToastKind::success, QStringLiteral("Отменить"),
                                    [this, entry] { undo_delete(entry); });
}
