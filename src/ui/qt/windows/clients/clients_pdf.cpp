/*
 * Builds a PDF document from a client's card or from the clients list and writes it to a file the
 * user picks. Building is kept apart from saving: the document functions take the creation time as
 * a parameter, while save_card and save_list read the clock and share save() for the dialog, the
 * write and the messages. For the list, page_document combines the column check boxes with the
 * page's view state, and list_document copies the cells out of the register cache. Listed
 * positions refer to the cache, so refreshing, listing and copying run in that order with no
 * dialog between them.
 */
#include "ui/qt/windows/clients/clients_pdf.h"

#include "core/services/branch_service.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/clients/clients_page.h"

#include <QCheckBox>

#include <exception>

namespace clients_pdf {

namespace {

// Indexed by the register cache's column number, like the visibility flags and a row's cells, so
// the order here has to follow the cache's columns.
const char* const COLUMN_TITLES[register_cache::COLUMN_COUNT] = {
    "Номер", "Дата", "Название", "Адрес", "Телефон", "Сумма", "Филиал"};

QString made_text(const QDateTime& made) {
    return QStringLiteral("Сформирован ") + made.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString sort_text(const client_view::Sort& sort) {
    const bool up = sort.order == register_cache::SortOrder::ascending;
    switch (sort.key) {
    case register_cache::SortKey::number:
        return up ? QStringLiteral("номер по возрастанию") : QStringLiteral("номер по убыванию");
    case register_cache::SortKey::date:
        return up ? QStringLiteral("сначала старые") : QStringLiteral("сначала новые");
    case register_cache::SortKey::name:
        return up ? QStringLiteral("название А–Я") : QStringLiteral("название Я–А");
    case register_cache::SortKey::amount:
        return up ? QStringLiteral("сумма по возрастанию") : QStringLiteral("сумма по убыванию");
    }
    // Reached only when the key is none of the four cases; the subtitle then shows the sort
    // caption with nothing after it.
    return QString();
}

QString file_stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// Asks where, writes, says so and offers to open the file.
void save(QWidget* window, const QString& proposed, const pdf_report::Document& document) {
    const QString path = dialogs::ask_save_path(window, QStringLiteral("Сохранить в PDF"), proposed,
                                                QStringLiteral("PDF (*.pdf)"));
    // An empty path ends the save silently: nothing is written and no message appears.
    if (path.isEmpty())
        return;
    try {
        pdf_report::write(path, document);
    } catch (const std::exception& error) {
        // Returning here keeps a failed write from being announced as saved and from being offered
        // for opening.
        notification::show_error(window, error);
        return;
    }
    notification::show_notification(window, QStringLiteral("PDF сохранён"),
                                    notification::ToastKind::success);
    pdf_report::offer_to_open(window, path);
}

} // namespace

pdf_report::Document card_document(const client_card::Texts& card, const QDateTime& made) {
    pdf_report::Document document;
    // A name of nothing but spaces counts as missing and gives way to the general title; any other
    // name is used as it stands, untrimmed.
    document.title = card.name.trimmed().isEmpty() ? QStringLiteral("Клиент") : card.name;
    document.subtitle = QStringLiteral("Карточка клиента · ") + made_text(made);
    // The order here is the order of the fields in the document. Empty values are passed on with
    // their captions too.
    document.fields = {
        {QStringLiteral("Номер договора"), card.number},
        {QStringLiteral("Дата"), card.date},
        {QStringLiteral("Филиал"), card.branch},
        {QStringLiteral("Идентификационный код"), card.id},
        {QStringLiteral("Адрес"), card.address},
        {QStringLiteral("Тип объекта"), card.type},
        {QStringLiteral("Телефоны"), card.phones},
        {QStringLiteral("E-mail"), card.email},
        {QStringLiteral("Услуги"), card.services},
        {QStringLiteral("Сумма"), card.amount},
        {QStringLiteral("Комментарий"), card.comment},
    };
    return document;
}

pdf_report::Document list_document(const register_cache::Listing& listing,
                                   const std::array<bool, register_cache::COLUMN_COUNT>& visible,
                                   const client_view::ViewState& view, const QDateTime& made) {
    pdf_report::Document document;
    document.title = QStringLiteral("Клиенты");
    QStringList header{made_text(made), QStringLiteral("записей: %1").arg(listing.size())};
    if (!view.search.trimmed().isEmpty())
        header << QStringLiteral("поиск: «%1»").arg(view.search.trimmed());
    // The view holds the branch's code. The title replaces it only when the lookup finds the
    // branch; if it finds none or throws, the code stays, so a failed lookup does not stop the
    // document.
    if (view.branch) {
        QString name = *view.branch;
        try {
            if (const auto branch = branch_service::find_branch(*view.branch))
                name = branch->title();
        } catch (const std::exception&) {
            // The code names it.
        }
        header << QStringLiteral("филиал: ") + name;
    }
    if (view.sort)
        header << QStringLiteral("сортировка: ") + sort_text(*view.sort);
    document.subtitle = header.join(QStringLiteral(" · "));
    // The titles here and the cells below pass the same visibility test in the same column order,
    // which keeps each cell under its title. With only columns 0, 2 and 5 visible, both the header
    // and every row hold three entries, taken from 0, 2 and 5.
    for (int column = 0; column < register_cache::COLUMN_COUNT; ++column)
        if (visible[size_t(column)])
            document.columns << QString::fromUtf8(COLUMN_TITLES[column]);
    document.rows.reserve(listing.size());
    for (const int position : listing) {
        const register_cache::Row& row = register_cache::row(position);
        QStringList cells;
        for (int column = 0; column < register_cache::COLUMN_COUNT; ++column)
            if (visible[size_t(column)])
                cells << row.cells[size_t(column)];
        document.rows.push_back(std::move(cells));
    }
    return document;
}

pdf_report::Document page_document(const ClientsPage& page, const QDateTime& made) {
    std::array<bool, register_cache::COLUMN_COUNT> visible{};
    const auto boxes = page.column_checkboxes();
    // Flags start as false, so a column beyond the end of the box list is left out, while a listed
    // column whose box pointer is null counts as visible.
    for (int column = 0; column < register_cache::COLUMN_COUNT && column < boxes.size(); ++column)
        visible[size_t(column)] = !boxes[column].first || boxes[column].first->isChecked();
    const client_view::ViewState& view = page.view_state();
    return list_document(client_view::list(view), visible, view, made);
}

void save_card(QWidget* window, const client_card::Texts& card) {
    QString number = card.number;
    // A slash in a file name would be read as a folder separator: 12/7 becomes 12_7. Only the
    // proposed name changes; the card in the PDF keeps the number as written.
    number.replace(u'/', u'_');
    save(window,
         QStringLiteral("Kestro_client_%1.pdf").arg(number.isEmpty() ? file_stamp() : number),
         card_document(card, QDateTime::currentDateTime()));
}

void save_list(QWidget* window, const ClientsPage& page) {
    pdf_report::Document document;
    try {
        // Refreshing first lets the list reflect the register as it is now, and doing it inside
        // the try means a failure is shown before the user is asked for a file.
        register_cache::refresh();
        document = page_document(page, QDateTime::currentDateTime());
    } catch (const std::exception& error) {
        notification::show_error(window, error);
        return;
    }
    save(window, QStringLiteral("Kestro_clients_%1.pdf").arg(file_stamp()), document);
}

} // namespace clients_pdf
