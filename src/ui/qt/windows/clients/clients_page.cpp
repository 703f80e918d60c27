// Every listing of the clients page goes through the one view state: the
// records matching the search text and the branch filter, in the order the
// sort button shows (the store's order when it shows none).

#include "ui/qt/windows/clients/clients_page.h"

#include "core/errors.h"
#include "core/services/branch_service.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/clients/clients_model.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/column_widths.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/pages.h"

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using register_cache::SortKey;
using register_cache::SortOrder;

namespace {

const QString IDLE_ICON_COLOR = QStringLiteral("#9ca3af");
const QString FILTER_ICON = QStringLiteral("filter.svg");

// A listing that took this long makes keystrokes that arrive while it is
// drawn wait for the typing to pause; quicker ones answer every keystroke.
constexpr qint64 SLOW_LISTING_MS = 40;

struct SortEntry {
    const char* text;
    const char* icon;
    std::optional<SortKey> key; // none for the reset
    SortOrder order;
};

const SortEntry SORT_ENTRIES[] = {
    {"Номер договора (по возрастанию)", "sort_up.svg", SortKey::number, SortOrder::ascending},
    {"Номер договора (по убыванию)", "sort_down.svg", SortKey::number, SortOrder::descending},
    {"Дата (сначала новые)", "sort_down.svg", SortKey::date, SortOrder::descending},
    {"Дата (сначала старые)", "sort_up.svg", SortKey::date, SortOrder::ascending},
    {"Название (от А до Я)", "sort_up.svg", SortKey::name, SortOrder::ascending},
    {"Название (от Я до А)", "sort_down.svg", SortKey::name, SortOrder::descending},
    {"Сумма (от большей к меньшей)", "sort_down.svg", SortKey::amount, SortOrder::descending},
    {"Сумма (от меньшей к большей)", "sort_up.svg", SortKey::amount, SortOrder::ascending},
    {"Сброс", "reset.svg", std::nullopt, SortOrder::ascending},
};

// How the amount sort keeps currencies apart (the sort menu's tool tip).
const char* const AMOUNT_SORT_TIP =
    "По сумме клиенты идут по валютам: "
    "сначала ₾, затем $, €, ₽ и другие "
    "в порядке списка валют, клиенты "
    "с несколькими валютами — в конце; "
    "внутри каждой валюты — по сумме. "
    "Сумма без указанной валюты считается в ₾.";

QString sort_icon(SortOrder order) {
    return order == SortOrder::ascending ? QStringLiteral("sort_up.svg")
                                         : QStringLiteral("sort_down.svg");
}

QString sort_title(SortKey key) {
    switch (key) {
    case SortKey::number:
        return QStringLiteral("Номер");
    case SortKey::date:
        return QStringLiteral("Дата");
    case SortKey::name:
        return QStringLiteral("Название");
    case SortKey::amount:
        break;
    }
    return QStringLiteral("Сумма");
}

// The columns whose header orders the list, each with the key it sorts by
// and the order of its first click (a second click turns it round): the
// same choices as the sort menu's.
struct HeaderSort {
    int column;
    SortKey key;
    SortOrder first;
};

const HeaderSort HEADER_SORTS[] = {
    {register_cache::NUMBER_COLUMN, SortKey::number, SortOrder::ascending},
    {register_cache::DATE_COLUMN, SortKey::date, SortOrder::descending},
    {register_cache::NAME_COLUMN, SortKey::name, SortOrder::ascending},
    {register_cache::AMOUNT_COLUMN, SortKey::amount, SortOrder::descending},
};

// A menu text shows "&" as itself instead of marking a shortcut letter.
QString menu_text(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The entry in force carries the menu's mark: checked, and in bold (an
// entry with an icon shows no check mark).
void mark_in_force(QAction* action, bool in_force) {
    action->setCheckable(true);
    action->setChecked(in_force);
    if (in_force) {
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
    }
}

ModernMenu* new_menu(QWidget& window, const char* object_name) {
    auto* menu = new ModernMenu(&window);
    menu->setObjectName(QString::fromLatin1(object_name));
    // The menu goes once it has closed (after its choice is handled).
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

// The buttons' few icons, drawn once for each colour.
QIcon button_icon(const QString& name, const QString& color) {
    static QHash<QString, QIcon> drawn;
    const QString key = name + QLatin1Char(' ') + color;
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd())
        found = drawn.insert(key, resources::get_icon(name, color));
    return *found;
}

// An active filter or sort shows its text and icon in the look's accent.
void set_button_look(QPushButton* button, const QString& text, const QString& icon, bool active) {
    const QString accent = theme::accent_color(theme::Accent::active);
    button->setText(text);
    button->setIcon(button_icon(icon, active ? theme::accent_color(theme::Accent::active_icon)
                                             : IDLE_ICON_COLOR));
    button->setIconSize(QSize(16, 16));
    // A new own style sheet re-styles the button against the whole
    // application sheet; the same one again need not.
    const QString style = active ? QStringLiteral("color: %1;").arg(accent) : QString();
    if (button->styleSheet() != style)
        button->setStyleSheet(style);
}

// Runs `work`; a data file that cannot be read is told to the user instead
// of ending the action with nothing shown.
template <class Work> void telling_storage_errors(QWidget& window, Work work) {
    try {
        work();
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
    }
}

} // namespace

ClientsPage::ClientsPage(QWidget& window, const FormObjects& form, QSettings& store, Pages& pages,
                         ActiveTable& active_table)
    : window(window), form(form), store(store), pages(pages), active_table(active_table) {
    QAction* search_icon = form.search_input->addAction(
        resources::get_icon(QStringLiteral("search.svg"), IDLE_ICON_COLOR),
        QLineEdit::LeadingPosition);
    search_icon->setIconVisibleInMenu(false);
    form.search_input->setStyleSheet(form.search_input->styleSheet() +
                                     QStringLiteral("padding-left: 0px;"));
    form.search_input->setClearButtonEnabled(true);

    // The table shows the listings of the register through its model; the
    // seven columns are there from the start (the column choice hides them).
    model = new ClientsModel(this);
    form.table_clients->setModel(model);
    active_table.set_owner(form.table_clients, *this);

    // A search or filter that finds nothing says so over the empty table.
    no_results = new QLabel(form.table_clients->viewport());
    no_results->setObjectName(QStringLiteral("label_no_results"));
    no_results->setAlignment(Qt::AlignCenter);
    no_results->setWordWrap(true);
    no_results->setStyleSheet(QStringLiteral("font-size: 15px; padding: 24px;"));
    auto* no_results_place = new QVBoxLayout(form.table_clients->viewport());
    no_results_place->addWidget(no_results);
    no_results->hide();

    // The header orders the list like the sort menu: the table keeps the
    // order it is given, and a click is a sort choice of the view state.
    table::keep_list_order(form.table_clients);
    connect(form.table_clients->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sort_by_header(column); });

    // The column choice, applied at once and whenever a box changes.
    load_table_settings();
    for (const auto& [box, key] : column_checkboxes())
        connect(box, &QCheckBox::stateChanged, this, [this] { apply_table_settings(); });
    apply_table_settings();

    // The filter and sort buttons in their idle look.
    form.btn_filter->setText(QStringLiteral("Фильтр"));
    form.btn_filter->setIcon(resources::get_icon(QStringLiteral("filter.svg"), IDLE_ICON_COLOR));
    form.btn_filter->setIconSize(QSize(16, 16));
    for (QPushButton* btn : {form.btn_filter, form.btn_sort}) {
        btn->setMinimumHeight(44);
        btn->setCursor(QCursor(Qt::PointingHandCursor));
    }
    form.btn_sort->setIcon(resources::get_icon(QStringLiteral("sort.svg"), IDLE_ICON_COLOR));
    form.btn_sort->setIconSize(QSize(16, 16));
    form.btn_sort->setToolTip(QString());
    connect(form.btn_filter, &QPushButton::clicked, this, [this] { open_filter_menu(); });
    connect(form.btn_sort, &QPushButton::clicked, this, [this] { open_sort_menu(); });

    // The search field lists at every keystroke; Ctrl+F goes to it.
    search_timer = new QTimer(this);
    search_timer->setSingleShot(true);
    search_timer->setInterval(0);
    connect(search_timer, &QTimer::timeout, this, [this] { list_for_search(); });
    connect(form.search_input, &QLineEdit::textChanged, this, [this] { apply_filters(); });
    search_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), &window);
    connect(search_shortcut, &QShortcut::activated, this, [this] { focus_search(); });
}

// ---------------------------------------------------------------- columns

QList<QPair<QCheckBox*, QString>> ClientsPage::column_checkboxes() const {
    return {{form.cb_number, QStringLiteral("table_number")},
            {form.cb_date, QStringLiteral("table_date")},
            {form.cb_name, QStringLiteral("table_name")},
            {form.cb_address, QStringLiteral("table_address")},
            {form.cb_phone, QStringLiteral("table_phone")},
            {form.cb_amount, QStringLiteral("table_amount")},
            {form.cb_branch, QStringLiteral("table_branch")}};
}

void ClientsPage::load_table_settings() {
    for (const auto& [box, key] : column_checkboxes())
        box->setChecked(store.value(key, true).toBool());
}

void ClientsPage::apply_table_settings() {
    const QList<QPair<QCheckBox*, QString>> boxes = column_checkboxes();
    for (int column = 0; column < boxes.size(); ++column)
        form.table_clients->setColumnHidden(column, !boxes[column].first->isChecked());
    for (const auto& [box, key] : boxes)
        store.setValue(key, box->isChecked());
    column_widths::spread(form.table_clients);
}

// ---------------------------------------------------------------- the table

void ClientsPage::load_data(const std::optional<register_cache::Listing>& list) {
    if (list)
        fill(*list);
    else
        list_view();
}

void ClientsPage::list_view() {
    // The search field belongs to the clients page while it shows; on other
    // pages (the settings panel over it, the branches page) the last search
    // of the clients page stands.
    if (pages.page_mode() == PageMode::clients)
        view.search = form.search_input->text();
    show_view_buttons();
    const register_cache::Listing listing = client_view::list(view);
    listed_generation = register_cache::generation();
    fill(listing);
}

void ClientsPage::fill(const register_cache::Listing& listing) {
    QTableView* table = form.table_clients;
    {
        // The table does not repaint until the new rows are laid out. It
        // shows them in list order, which the page's sort made.
        table->setUpdatesEnabled(false);
        const auto restore = qScopeGuard([&] {
            table->setUpdatesEnabled(true);
            table->viewport()->update();
        });
        // Rows are 62 px high (or the header's minimum, if larger); set as
        // the header's default, it sizes every row at once.
        table->verticalHeader()->setDefaultSectionSize(62);
        model->set_listing(listing);
        show_sort_indicator();
        apply_table_settings();
        // Name and address take the spare width; the other columns what
        // their texts need.
        column_widths::fit(table);
    }
    update_clients_empty_state();
    // Whatever lists the table, the header beside it counts what it lists:
    // on the clients page, and under the settings panel opened over it.
    if (pages.section_shown() == PageMode::clients)
        pages.update_page_header(QStringLiteral("Клиенты"),
                                 QStringLiteral("Всего: %1").arg(listing.size()));
}

bool ClientsPage::shows_current_register() const {
    return listed_generation == register_cache::generation();
}

int ClientsPage::row_count() const {
    return model->rowCount();
}

std::optional<int> ClientsPage::position_at(int row) const {
    return model->position_at(row);
}

std::optional<int> ClientsPage::row_of_position(int position) const {
    return model->row_of_position(position);
}

std::optional<int> ClientsPage::row_of_number(const QString& number) const {
    return model->row_of_number(number);
}

std::optional<QString> ClientsPage::number_at(int row) const {
    if (row < 0 || row >= model->rowCount())
        return std::nullopt;
    return model->cell(row, register_cache::NUMBER_COLUMN);
}

std::optional<client_card::RowCells> ClientsPage::cells_at(int row) const {
    if (row < 0 || row >= model->rowCount())
        return std::nullopt;
    using namespace register_cache;
    client_card::RowCells cells;
    cells.name = model->cell(row, NAME_COLUMN);
    cells.number = model->cell(row, NUMBER_COLUMN);
    cells.date = model->cell(row, DATE_COLUMN);
    cells.branch = model->cell(row, BRANCH_COLUMN);
    cells.address = model->cell(row, ADDRESS_COLUMN);
    cells.phone = model->cell(row, PHONE_COLUMN);
    cells.amount = model->cell(row, AMOUNT_COLUMN);
    return cells;
}

QString ClientsPage::cell_text(int row, int column) const {
    return model->cell(row, column);
}

std::optional<int> ClientsPage::selected_position() const {
    const std::optional<int> row = table::selected_info_row(form.table_clients);
    return row ? model->position_at(*row) : std::nullopt;
}

QString ClientsPage::no_results_text() const {
    const QString query = view.search.trimmed();
    QString branch;
    if (view.branch) {
        const std::optional<branch_service::Branch> found =
            branch_service::find_branch(*view.branch);
        branch = found ? found->title() : *view.branch;
    }
    if (!query.isEmpty() && !branch.isEmpty())
        return QStringLiteral("Ничего не найдено по запросу «%1» в филиале «%2»")
            .arg(query, branch);
    if (!query.isEmpty())
        return QStringLiteral("Ничего не найдено по запросу «%1»").arg(query);
    if (!branch.isEmpty())
        return QStringLiteral("В филиале «%1» клиентов нет").arg(branch);
    return {};
}

void ClientsPage::update_clients_empty_state() {
    const bool none_listed = model->rowCount() == 0;
    const QString nothing_found = none_listed ? no_results_text() : QString();
    no_results->setText(nothing_found);
    no_results->setVisible(!nothing_found.isEmpty());
    if (!register_cache::all().empty()) {
        form.stackedWidget_pages->setCurrentWidget(form.page_clients);
    } else if (register_cache::cities().empty()) {
        pages.show_empty_state(QStringLiteral("Сначала создайте филиал"),
                               QStringLiteral("Для добавления клиентов необходимо создать\n"
                                              "хотя бы один филиал."));
    } else {
        pages.show_empty_state(
            QStringLiteral("Клиентов пока нет"),
            QStringLiteral("Нажмите «Добавить», чтобы создать\nпервого клиента."));
    }
}

// ---------------------------------------------------------------- search, filter, sort

void ClientsPage::list_for_search() {
    search_timer->stop();
    if (pages.page_mode() == PageMode::clients) {
        QElapsedTimer took;
        took.start();
        telling_storage_errors(window, [&] {
            active_table.set_active_table(form.table_clients);
            list_view();
        });
        last_listing_ms = took.elapsed();
        listing_finished.start();
    } else if (pages.page_mode() == PageMode::branches) {
        pages.render_table();
    }
}

void ClientsPage::apply_filters() {
    if (quiet_search)
        return;
    // A keystroke that arrives while (or right after) a slow listing is being
    // drawn waits for the keystrokes queued behind it; the timer then lists
    // once, for the text as it stands.
    if (last_listing_ms >= SLOW_LISTING_MS && listing_finished.isValid() &&
        listing_finished.elapsed() < last_listing_ms) {
        search_timer->start();
        return;
    }
    list_for_search();
}

void ClientsPage::note_slow_listing(qint64 ms) {
    last_listing_ms = ms;
    listing_finished.start();
}

void ClientsPage::open_filter_menu() {
    ModernMenu* menu = new_menu(window, "filter_menu");
    mark_in_force(menu->addAction(QStringLiteral("Все")), !view.branch);
    telling_storage_errors(window, [&] {
        for (const branch_service::Branch& branch : branch_service::list_branches()) {
            QAction* action = menu->addAction(menu_text(branch.title()));
            action->setData(branch.code);
            mark_in_force(action, view.branch == branch.code);
        }
    });
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { choose_filter(action); });
    menu->show_centered(form.btn_filter);
}

void ClientsPage::choose_filter(const QAction* action) {
    const QVariant code = action->data();
    if (code.isValid())
        view.branch = code.toString();
    else
        view.branch.reset();
    list_for_search();
}

void ClientsPage::open_sort_menu() {
    if (pages.page_mode() != PageMode::clients)
        return;
    ModernMenu* menu = new_menu(window, "sort_menu");
    for (const SortEntry& entry : SORT_ENTRIES) {
        QAction* action =
            menu->addAction(resources::get_icon(QString::fromLatin1(entry.icon), IDLE_ICON_COLOR),
                            QString::fromUtf8(entry.text));
        action->setData(static_cast<int>(&entry - SORT_ENTRIES));
        if (entry.key == SortKey::amount)
            action->setToolTip(QString::fromUtf8(AMOUNT_SORT_TIP));
        // The reset is no order, and never marked.
        if (entry.key)
            mark_in_force(action, view.sort == client_view::Sort{*entry.key, entry.order});
    }
    menu->setToolTipsVisible(true);
    menu->setToolTip(QString::fromUtf8(AMOUNT_SORT_TIP));
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { choose_sort(action); });
    menu->show_centered(form.btn_sort);
}

void ClientsPage::choose_sort(const QAction* action) {
    const int index = action->data().toInt();
    if (index < 0 || index >= static_cast<int>(std::size(SORT_ENTRIES)))
        return;
    const SortEntry& entry = SORT_ENTRIES[index];
    if (!entry.key) {
        // The reset clears the sort only: the search and the filter stay.
        view.sort.reset();
        list_for_search();
        return;
    }
    apply_sorting(*entry.key, entry.order);
}

void ClientsPage::apply_sorting(SortKey key, SortOrder order) {
    view.sort = client_view::Sort{key, order};
    list_for_search();
}

void ClientsPage::sort_by_header(int column) {
    for (const HeaderSort& header : HEADER_SORTS) {
        if (header.column != column)
            continue;
        SortOrder order = header.first;
        if (view.sort && view.sort->key == header.key)
            order = view.sort->order == SortOrder::ascending ? SortOrder::descending
                                                             : SortOrder::ascending;
        apply_sorting(header.key, order);
        return;
    }
    // A column the list cannot be ordered by keeps the header as it was.
    show_sort_indicator();
}

void ClientsPage::show_sort_indicator() {
    QHeaderView* header = form.table_clients->horizontalHeader();
    int column = -1;
    for (const HeaderSort& entry : HEADER_SORTS)
        if (view.sort && view.sort->key == entry.key)
            column = entry.column;
    const Qt::SortOrder order = view.sort && view.sort->order == SortOrder::descending
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    const QSignalBlocker quiet(header);
    header->setSortIndicator(column, order);
    header->viewport()->update();
}

void ClientsPage::clear_search() {
    // The field's own signals run (its clear button goes with the text);
    // the listing that follows is the caller's.
    quiet_search = true;
    form.search_input->clear();
    quiet_search = false;
    view.search.clear();
}

void ClientsPage::show_view_buttons() {
    if (view.branch) {
        const std::optional<branch_service::Branch> branch =
            branch_service::find_branch(*view.branch);
        if (!branch)
            view.branch.reset(); // the branch is gone: every branch again
        else
            set_button_look(form.btn_filter, menu_text(branch->title()), FILTER_ICON, true);
    }
    if (!view.branch)
        set_button_look(form.btn_filter, QStringLiteral("Фильтр"), FILTER_ICON, false);
    if (view.sort)
        set_button_look(form.btn_sort, sort_title(view.sort->key), sort_icon(view.sort->order),
                        true);
    else
        set_button_look(form.btn_sort, QStringLiteral("Сортировка"), QStringLiteral("sort.svg"),
                        false);
}

void ClientsPage::restyle_view_buttons() {
    if (view.branch)
        set_button_look(form.btn_filter, form.btn_filter->text(), FILTER_ICON, true);
    if (view.sort)
        set_button_look(form.btn_sort, form.btn_sort->text(), sort_icon(view.sort->order), true);
}

void ClientsPage::focus_search() {
    form.search_input->setFocus(Qt::ShortcutFocusReason);
    form.search_input->selectAll();
}
