/*
 * Fills a table with archived or deleted clients, shows the chosen one's card beside it, and sends
 * it back to the register or removes it for good. render() loads the entries of the current state
 * into all; apply_search() then narrows them into entries and builds the model's rows in the same
 * order, so a table row is an index into entries. A change of selection leads to show_card(),
 * which also enables or disables the two action buttons. A successful restore or drop renders
 * again instead of taking a single row out.
 */
#include "ui/qt/windows/archive/archive_page.h"

#include "core/errors.h"
#include "core/storage/client_card.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/components/text_table_model.h"
#include "ui/qt/windows/form_objects.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using archive_service::Entry;
using archive_service::State;

namespace {

// Positions in the list that cells() returns; the headings set in apply_search() have to keep the
// same order.
enum Column { NUMBER, DATE, NAME, BRANCH, WHEN };

// The code itself is returned when the cities hold no object under it or reading them throws a
// StorageError, so the row can still be shown.
QString branch_of(const Json& record) {
    QString code = json_text::member_text(record, "city_code");
    try {
        const Json& cities = register_cache::cities();
        const auto found = cities.find(json_text::to_std(code));
        if (found != cities.end() && found->is_object())
            return json_text::member_text(*found, "name", code);
    } catch (const StorageError&) {
    }
    return code;
}

// Shown in the machine's local time zone; an invalid time gives an empty text, which card_html()
// takes as a sign to leave the line out.
QString when_text(const QDateTime& at) {
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QStringList cells(const Entry& entry) {
    const Json& record = entry.record;
    return {json_text::member_text(record, "number"), json_text::member_text(record, "date"),
            json_text::member_text(record, "name"), branch_of(record),
            // The day in the table; the card has the time as well.
            entry.at.isValid() ? entry.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"))
                               : QString()};
}

// Builds the card as rich text: the name as a heading, then a grey label and its value for each
// text that is not empty, and last the time of archiving or deletion.
QString card_html(const Entry& entry) {
    client_card::RowCells row;
    // Only the branch cell is filled in, with the name looked up from the code; the other cells
    // keep their defaults.
    row.branch = branch_of(entry.record);
    const client_card::Texts texts = client_card::card_texts(entry.record, row);
    const std::pair<const char*, QString> lines[] = {
        {"Номер договора", texts.number}, {"Дата договора", texts.date}, {"Филиал", texts.branch},
        {"Адрес", texts.address},         {"Тип", texts.type},           {"Телефоны", texts.phones},
        {"E-mail", texts.email},          {"Услуги", texts.services},    {"Сумма", texts.amount},
        {"Комментарий", texts.comment},
    };
    QString html = QStringLiteral("<p style='font-size:15px; font-weight:600'>%1</p>")
                       .arg(texts.name.toHtmlEscaped());
    for (const auto& [label, text] : lines) {
        if (text.isEmpty())
            continue;
        // Escaping comes before the line breaks are replaced; the other way round the <br> tags
        // would be escaped and shown as text. Both values go into one arg() call, so a "%1" inside
        // a client's text is not taken for a place marker.
        html += QStringLiteral("<p><span style='color:#9ca3af'>%1</span><br>%2</p>")
                    .arg(QString::fromUtf8(label),
                         text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    }
    const QString when = when_text(entry.at);
    if (!when.isEmpty())
        html += QStringLiteral("<p><span style='color:#9ca3af'>%1</span><br>%2</p>")
                    .arg(entry.state == State::archived ? QStringLiteral("В архиве с")
                                                        : QStringLiteral("Удалён"),
                         when);
    return html;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setCursor(Qt::PointingHandCursor);
    made->setMinimumHeight(32);
    return made;
}

} // namespace

// window and form are kept as references, so both have to outlive the page object.
ArchivePage::ArchivePage(QWidget& window, const FormObjects& form)
    : QObject(&window), window(window), form(form) {
    // Made without a parent; addWidget() on the page stack further down hands it over, and the
    // stack owns it from then on.
    page = new QWidget;
    page->setObjectName(QStringLiteral("page_archive"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* lists = new QHBoxLayout;
    kept_button = button(QStringLiteral("Архив"), "btn_archive_kept", page);
    deleted_button = button(QStringLiteral("Удалённые"), "btn_archive_deleted", page);
    // A button group is exclusive by default, so checking one of the two list buttons unchecks the
    // other.
    auto* group = new QButtonGroup(page);
    for (QPushButton* list : {kept_button, deleted_button}) {
        list->setCheckable(true);
        group->addButton(list);
        lists->addWidget(list);
    }
    kept_button->setChecked(true);
    lists->addStretch(1);
    restore_button = button(QStringLiteral("Вернуть"), "btn_archive_restore", page);
    drop_button = button(QStringLiteral("Удалить навсегда"), "btn_archive_drop", page);
    lists->addWidget(restore_button);
    lists->addWidget(drop_button);
    layout->addLayout(lists);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    model = new TextTableModel(this);
    table = new QTableView(page);
    table->setObjectName(QStringLiteral("table_archive"));
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    // Rows have to stay in the order of entries, because chosen_row() is used as an index into it.
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(36);
    table->horizontalHeader()->setMinimumSectionSize(70);
    table->horizontalHeader()->setHighlightSections(false);
    model->set_tool_tip_column(NAME);
    body->addWidget(table, 3);

    card = new QLabel(page);
    card->setObjectName(QStringLiteral("archive_card"));
    card->setWordWrap(true);
    card->setTextFormat(Qt::RichText);
    card->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    card->setMargin(12);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("archive_card_area"));
    scroll->setWidget(card);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(220);
    scroll->setMaximumWidth(340);
    body->addWidget(scroll, 2);
    layout->addLayout(body, 1);
    form.stackedWidget_pages->addWidget(page);

    connect(kept_button, &QPushButton::clicked, this, [this] { show_list(State::archived); });
    connect(deleted_button, &QPushButton::clicked, this, [this] { show_list(State::deleted); });
    connect(restore_button, &QPushButton::clicked, this, [this] { restore_chosen(); });
    connect(drop_button, &QPushButton::clicked, this, [this] { drop_chosen(); });
    // The selection model comes into being with setModel() above, so this connection has to follow
    // it. Setting another model later would bring a new selection model and lose the connection.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { show_card(); });
}

void ArchivePage::show_page() {
    try {
        // Runs before render(), so entries dropped here no longer appear in the list.
        archive_service::drop_expired(QDateTime::currentDateTimeUtc());
    } catch (const MessageError& error) {
        // The list is shown all the same; the next visit tries again.
        qWarning().noquote() << "Архив: не удалось убрать просроченные записи:" << error.what();
    }
    form.stackedWidget_pages->setCurrentWidget(page);
    search.clear(); // the window empties the search field for every section
    render();
}

void ArchivePage::show_list(State shown) {
    state = shown;
    // An exclusive group ignores unchecking its checked button, so for the deleted list this line
    // has no effect and the next one makes the switch. Both are needed because show_list() can be
    // called without a click.
    kept_button->setChecked(state == State::archived);
    deleted_button->setChecked(state == State::deleted);
    // The search text is kept, so the other list comes up narrowed by the same words.
    render();
}

void ArchivePage::render() {
    try {
        all = archive_service::entries(state);
        // Noted only after entries() came back; a throw leaves the earlier value in place.
        listed_generation = register_cache::generation();
    } catch (const MessageError& error) {
        // The emptied list still goes through apply_search(), so rows of the other list do not
        // stay under the new heading.
        all.clear();
        notification::show_error(&window, error);
    }
    apply_search(search);
}

bool ArchivePage::shows_current_archive() const {
    // Before the first listing the optional is empty and equals no generation, so the answer is
    // false.
    return listed_generation == register_cache::generation();
}

void ArchivePage::apply_search(const QString& text) {
    // render() passes the search member itself as text. trimmed() builds a new string before the
    // assignment, and text is not read afterwards.
    search = text.trimmed();
    entries.clear();
    std::vector<QStringList> rows;
    for (const Entry& entry : all) {
        QStringList texts = cells(entry);
        // An empty search keeps every entry. Otherwise the number, name or branch has to contain
        // the text, whatever the case: "12" keeps the number "A-120". Dates are not searched.
        const bool kept = search.isEmpty() || texts[NUMBER].contains(search, Qt::CaseInsensitive) ||
                          texts[NAME].contains(search, Qt::CaseInsensitive) ||
                          texts[BRANCH].contains(search, Qt::CaseInsensitive);
        if (!kept)
            continue;
        // Both vectors grow together, which keeps row n of the table equal to entries[n].
        entries.push_back(entry);
        rows.push_back(std::move(texts));
    }
    model->set_rows(
        {QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Наименование"),
         QStringLiteral("Филиал"),
         state == State::archived ? QStringLiteral("В архиве с") : QStringLiteral("Удалён")},
        std::move(rows));
    // The name takes the room the others leave (set once the columns exist).
    QHeaderView* header = table->horizontalHeader();
    // This call sets the mode for all columns, so the stretch for the name has to come after it or
    // would be overwritten.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(NAME, QHeaderView::Stretch);
    if (!entries.empty())
        table->selectRow(0);
    // Selecting a row can already reach show_card() through the signal, but an empty list selects
    // nothing and still needs its text and its buttons disabled.
    show_card();
    form.page_title->setText(QStringLiteral("Архив"));
    form.page_subtitle->setText(subtitle());
}

QString ArchivePage::subtitle() const {
    // Counts all, not entries: with 8 archived clients and a search that keeps 2, the subtitle
    // still says 8.
    const auto count = static_cast<qlonglong>(all.size());
    if (state == State::archived)
        return QStringLiteral("Объектов в архиве: %1").arg(count);
    return QStringLiteral("Удалённых объектов: %1 (хранятся %2 дней)")
        .arg(count)
        .arg(archive_service::KEEP_DELETED_DAYS);
}

std::optional<int> ArchivePage::chosen_row() const {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    // A selected row beyond the list, such as row 5 with 3 entries, counts as no choice instead of
    // being read past the end.
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(entries.size()))
        return std::nullopt;
    return rows.first().row();
}

void ArchivePage::show_card() {
    const std::optional<int> row = chosen_row();
    restore_button->setEnabled(row.has_value());
    drop_button->setEnabled(row.has_value());
    if (!row) {
        // all decides here, not entries: when only the search has emptied the table, the text asks
        // to choose an object and does not claim the list is empty.
        card->setText(all.empty() ? (state == State::archived
                                         ? QStringLiteral("В архиве пока нет объектов. Объект "
                                                          "переносится сюда из его карточки: "
                                                          "«В архив».")
                                         : QStringLiteral("Удалённых объектов нет."))
                                  : QStringLiteral("Выберите объект в списке."));
        return;
    }
    card->setText(card_html(entries[static_cast<size_t>(*row)]));
}

void ArchivePage::restore_chosen() {
    const std::optional<int> row = chosen_row();
    if (!row)
        return;
    // A copy, since the id is needed again on each try and a reference into entries would dangle
    // once the list is refilled.
    const Entry entry = entries[static_cast<size_t>(*row)];
    std::optional<QString> number;
    QString stored;
    // The first try passes no number. Each NumberTaken asks for another one and tries again, until
    // restore() succeeds, the dialog is left without an answer or another error ends it.
    for (;;) {
        try {
            stored = archive_service::restore(entry.id, number);
            break;
        } catch (const archive_service::NumberTaken& taken) {
            number = dialogs::ask_text(
                &window, QStringLiteral("Номер занят"),
                QStringLiteral("%1. Укажите другой номер договора:").arg(taken.message()),
                taken.number());
            if (!number)
                return;
        } catch (const MessageError& error) {
            notification::show_error(&window, error);
            // The list is read again, so the table shows what the archive holds after the failed
            // try.
            render();
            return;
        }
    }
    // The page is up to date before restored() goes out to its listeners. The message names the
    // number restore() returned, which can differ from the entry's own after the dialog.
    render();
    emit restored();
    notification::show_notification(
        &window, QStringLiteral("Объект %1 возвращён в список клиентов").arg(stored),
        notification::ToastKind::success);
}

void ArchivePage::drop_chosen() {
    const std::optional<int> row = chosen_row();
    if (!row)
        return;
    // Copied for the same reason as in restore_chosen(): the question is asked before the id is
    // used.
    const Entry entry = entries[static_cast<size_t>(*row)];
    const QString number = json_text::member_text(entry.record, "number");
    if (!dialogs::ask_yes_no(&window, QStringLiteral("Удалить навсегда"),
                             QStringLiteral("Удалить объект %1 навсегда? Вернуть его будет "
                                            "нельзя.")
                                 .arg(number)))
        return;
    try {
        archive_service::drop(entry.id);
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        // Leaves the table and its selection as they were, so the same row can be tried again.
        return;
    }
    render();
    notification::show_notification(&window,
                                    QStringLiteral("Объект %1 удалён навсегда").arg(number),
                                    notification::ToastKind::success);
}
