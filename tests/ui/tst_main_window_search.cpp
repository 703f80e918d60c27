// Search, branch filter and sort of the clients page, through the window's
// own objects: what each lists and in which order, the buttons' looks and
// the menus' marks, one view state over every order of search, filter,
// sort, reset, page return and outside change, Ctrl+F, header sorting
// against the list order, tool tips of cut cells, and outside changes seen
// at the next keystroke.

#include "core/storage/register_cache.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/outside_changes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace window_fixture;

// Runs the clients page of a real main window against five known clients and five branches, and
// compares the rows, the count, the button looks and the menu marks with fixed expected values.
// init() writes the theme and the register to disk, then builds the window and opens the page, so
// every data row starts from the same unsorted, unfiltered list. A case then acts through the
// helpers below, which type, click and pick menu entries, and reads the result back with
// listed_numbers(), subtitle() and marked(). The cases share nothing but the window member, which
// cleanup() destroys. A check that fails inside a helper leaves only that helper, so code that
// chains several helpers has to ask whether the test has already failed.
class TestMainWindowSearch : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init(), so the resources are registered by the time a window is
    // built or an expected icon is drawn for comparison.
    void initTestCase() { resources_rc::register_resources(); }
    // Qt Test calls init() and cleanup() around every data row, not just around every test
    // function, so each row of a table gets its own window and its own files.
    void init();
    void cleanup();

    // Qt Test pairs a slot with its table by name: search_data() fills the rows that search() runs
    // over. Renaming one of the two without the other breaks the pair.
    void search_data();
    void search();
    void filter_menu_lists_branches_in_store_order();
    void filter_data();
    void filter();
    void all_branches_again();
    void sort_data();
    void sort();
    void view_state_data();
    void view_state();
    void reset_keeps_search_text();
    void sort_menu_only_on_clients_page();
    void ctrl_f_selects_search_text();
    void page_return_keeps_filter_and_sort();
    void header_click_is_a_sort_choice();
    void nothing_found_says_so_data();
    void nothing_found_says_so();
    void clear_button_only_with_text();
    void keystrokes_during_slow_listing_end_exact();
    void outside_change_seen_at_next_keystroke();
    void cut_cells_show_whole_text();
    void active_buttons_follow_the_look();

private:
    // Owned here for the length of one data row: set in init(), reset in cleanup(), and null in
    // between.
    std::unique_ptr<MainWindow> window;
};

namespace {

// Branches in store order; 03 has no records, 05 no name. The name of 04
// contains "ив", so its clients are found by that search too.
const QByteArray CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"},
                              "03": {"name": "Кутаиси"}, "04": {"name": "Ливани"},
                              "05": {"date": "01.01.2024"}})";

// The values are chosen to collide. Two clients share the date 05.03.2024, two the amount 100 and
// two the amount 250, which shows whether equal values keep their order; one date is empty.
// "Омега" has no "ив" in its name and is found by that search only through its branch. Changing a
// value here shifts the expected lists of many cases.
const QByteArray CLIENTS = R"([
  {"number": "01/000010", "city_code": "01", "name": "Иванов Пётр", "date": "05.03.2024",
   "amount": 100.0},
  {"number": "02/000003", "city_code": "02", "name": "ООО Ивушка", "date": "01.03.2024",
   "amount": 250.0},
  {"number": "01/000011", "city_code": "01", "name": "Сидоров", "date": "", "amount": 100.0},
  {"number": "02/000012", "city_code": "02", "name": "Петров", "date": "05.03.2024",
   "amount": 50.0},
  {"number": "04/000001", "city_code": "04", "name": "Омега", "date": "10.01.2023",
   "amount": 250.0}
])";

// Looks through the whole tree below the window by object name and type. The result is never null,
// so callers use it without a check.
template <class T> T* child(const MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    // qFatal() ends the whole test program. QVERIFY cannot be used here, as it returns without a
    // value and this function has to return a pointer.
    if (!found)
        qFatal("the window has no %s", name);
    return found;
}

QLineEdit* search_field(const MainWindow& window) {
    return child<QLineEdit>(window, "search_input");
}
QTableView* clients_table(const MainWindow& window) {
    return child<QTableView>(window, "table_clients");
}
QPushButton* button(const MainWindow& window, const char* name) {
    return child<QPushButton>(window, name);
}
QString subtitle(const MainWindow& window) {
    return child<QLabel>(window, "page_subtitle")->text();
}

// Reads column 0 from the table's model, top to bottom, so the result carries both which clients
// are listed and their order. A number scrolled out of view is still included.
QStringList listed_numbers(const MainWindow& window) {
    const QTableView* table = clients_table(window);
    QStringList numbers;
    for (int row = 0; row < row_count(table); ++row)
        numbers << cell_text(table, row, 0);
    return numbers;
}

// Hides the fixture's 24 by 24 function of the same name for the code in this unnamed namespace. A
// test method that called picture() unqualified would see both and not compile, so the methods go
// through shows().
QImage picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// Compares pixels, not names: the expected icon is drawn afresh from the icon set in the given
// tint and must match exactly. Taking plain char pointers makes this the better match for string
// literals than the fixture's overload, which needs a conversion to QString.
bool shows(const QIcon& icon, const char* name, const char* color) {
    return picture(icon) == picture(resources::get_icon(QString::fromLatin1(name), color));
}

QStringList entries(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// Opens the menu behind `menu_button` and clicks the entry `text` in it.
void choose(MainWindow& window, const char* menu_button, const char* menu_name,
            const QString& text) {
    // The menu has to be open when click() returns, since the next line looks for it among the
    // visible top-level widgets. A menu run in its own event loop would hold the test here.
    button(window, menu_button)->click();
    ModernMenu* menu = open_menu(menu_name);
    QVERIFY2(menu, menu_name);
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            // A real mouse click at the entry's place, unlike the fixture's choose_in_menu(),
            // which triggers the action and hides the menu itself. This way the menu's own mouse
            // handling is tested too, and the next line checks that the choice closed it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QVERIFY(!menu->isVisible());
            return;
        }
    }
    // Reached when no entry has exactly this text. The macro records the failure and returns from
    // this helper only; the calling test carries on unless it checks.
    QFAIL(qPrintable(QStringLiteral("no entry ") + text));
}

void choose_filter(MainWindow& window, const QString& text) {
    choose(window, "btn_filter", "filter_menu", text);
}

void choose_sort(MainWindow& window, const QString& text) {
    choose(window, "btn_sort", "sort_menu", text);
}

// The numbers in store order, the order in which CLIENTS lists them. It is what the page shows
// with no search, no branch and no sort, and also after a reset.
const QStringList ALL{"01/000010", "02/000003", "01/000011", "02/000012", "04/000001"};

// The text of the entry that carries the mark in the menu behind
// `menu_button`; empty when none does.
QString marked(MainWindow& window, const char* menu_button, const char* menu_name) {
    // Opens the menu only to read it. It is hidden again without a choice, so the listing stays as
    // it was and a later open_menu() does not find this one still up.
    button(window, menu_button)->click();
    ModernMenu* menu = open_menu(menu_name);
    if (!menu)
        return QStringLiteral("(no menu)");
    // All marked entries are collected, not just the first. Two marks at once give "A + B", which
    // equals no expected text, so a mark left behind by an earlier choice fails the comparison.
    QStringList checked;
    for (const QAction* action : menu->actions())
        if (action->isChecked())
            checked << action->text();
    menu->hide();
    return checked.join(QStringLiteral(" + "));
}

// Another program rewrites clients.json as such programs do: a new file
// renamed over the old one. Here it adds 02/000020 and removes 04/000001.
void rewrite_clients_outside() {
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    // Parsed from the file and not from the program's own cache, so the rewrite starts from what
    // is on disk and goes round the program completely.
    Json records = Json::parse(test_env::read_file(path).toStdString());
    Json kept = Json::array();
    for (Json& record : records)
        if (record.value("number", std::string()) != "04/000001")
            kept.push_back(std::move(record));
    // The new record is made to land inside the expected orders: its amount 75 falls between 50
    // and 250 in branch 02, its date is one day later than the newest, and "Ивлев" is found by the
    // search "ив". It goes last, so it is also last in store order.
    kept.push_back(Json::parse(R"({"number": "02/000020", "city_code": "02", "name": "Ивлев",
                                   "date": "06.03.2024", "amount": 75.0})"));
    // QSaveFile writes to a temporary file, and commit() renames it over the target. The path then
    // names a different file, which a watcher tied to the old file has to cope with.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(kept.dump(4)));
    QVERIFY(file.commit());
}

// Answers the delete question with "Yes" once it shows.
void answer_yes_soon() {
    // Has to be called before the deletion starts. The message box holds the caller in its own
    // event loop, and the zero timer fires inside that loop; a line after the deletion call would
    // come too late to press the button.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
}

// Clicks the header of `column` of the clients table.
void click_header(MainWindow& window, int column) {
    QHeaderView* header = clients_table(window)->horizontalHeader();
    // The middle of the section in viewport coordinates, scrolling included: a section that starts
    // at 100 and is 80 wide is clicked at 140. Near an edge the press would grab the resize handle
    // instead of sorting.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// One step of the view-state cases: "search=TEXT", "filter=ENTRY",
// "sort=ENTRY", "reset", "return" (another page and back), "outside" (see
// rewrite_clients_outside), "look" (another look chosen in the settings),
// "columns" (a column hidden in Settings → Таблицы), "delete=NUMBER".
void run_step(MainWindow& window, const QString& step) {
    // Everything after the first "=": "filter=Тбилиси" gives "Тбилиси", "search=a=b" gives "a=b",
    // and a step without "=", such as "reset", gives an empty text.
    const QString arg = step.section(QLatin1Char('='), 1);
    if (step.startsWith(QLatin1String("search="))) {
        search_field(window)->setText(arg);
    } else if (step.startsWith(QLatin1String("filter="))) {
        choose_filter(window, arg);
    } else if (step.startsWith(QLatin1String("sort="))) {
        choose_sort(window, arg);
    } else if (step == QLatin1String("reset")) {
        choose_sort(window, QStringLiteral("Сброс"));
    } else if (step == QLatin1String("return")) {
        // Leaving the page and coming back empties the search field but keeps the branch and the
        // sort, so a "search=" step before this one no longer narrows the list.
        button(window, "btn_home")->click();
        button(window, "btn_clients")->click();
    } else if (step == QLatin1String("outside")) {
        // The counter is read before the file changes, so a refresh that comes quickly cannot be
        // missed. The step then waits for exactly one more, because the list is only worth
        // comparing once the window has taken in the new file.
        const int before = window.outside_changes().refreshes();
        rewrite_clients_outside();
        QTRY_COMPARE(window.outside_changes().refreshes(), before + 1);
    } else if (step == QLatin1String("look")) {
        // The settings are opened and closed around the choice, as a user would do it, so the list
        // is compared after the clients page has come back into view.
        window.settings_panel().show_settings();
        window.settings_panel().choose_theme(QStringLiteral("light"), QStringLiteral("Светлая"));
        window.settings_panel().close_settings();
    } else if (step == QLatin1String("columns")) {
        window.settings_panel().show_settings();
        window.settings_panel().open_table_settings();
        // Hides a column while a search and a sort are in force; the rows and their order must
        // survive the change of columns.
        child<QCheckBox>(window, "cb_branch")->setChecked(false);
        window.settings_panel().close_settings();
    } else if (step.startsWith(QLatin1String("header="))) {
        // "header=COLUMN" clicks a column header, counted from 0. toInt() gives 0 for a text that
        // is no number, so a mistyped column would click the first header and not fail here.
        click_header(window, arg.toInt());
    } else if (step.startsWith(QLatin1String("delete="))) {
        // Armed first: delete_client() asks its question before it goes on, and the timer has to
        // be waiting by then.
        answer_yes_soon();
        window.info_panel().delete_client(arg);
    } else {
        // Keeps a misspelt step in a table from passing as a step that does nothing.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

} // namespace

// The order matters: the data folder is made empty first, then the theme and the register are
// written, and only then is the window built, so that it starts from these files.
void TestMainWindowSearch::init() {
    reset_state();
    write_theme(QStringLiteral("kestro"));
    write_register(CLIENTS, CITIES);
    window = make_window();
    window->show();
    // Visibility checks, mouse clicks and cell positions need a window that is really on screen,
    // so the case waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    button(*window, "btn_clients")->click();
    // Proves the starting point. If it fails, Qt Test skips the test function for this row, so a
    // broken set-up is not reported as a broken search or sort.
    QCOMPARE(listed_numbers(*window), ALL);
}

void TestMainWindowSearch::cleanup() {
    // The window goes before the style sheet, so there is no window of this case left to restyle.
    window.reset();
    // The style sheet belongs to the application and outlives the window. Without this line a look
    // set during one case would still be in force in the next.
    qApp->setStyleSheet(QString());
}

void TestMainWindowSearch::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    // "Иванов Пётр" and "ООО Ивушка" match by their own names, "Омега" by its branch "Ливани". The
    // rows below ask for the same three in any mix of upper and lower case.
    const QStringList iv{"01/000010", "02/000003", "04/000001"};
    QTest::newRow("ив: names and a branch name") << "ив" << iv;
    QTest::newRow("ИВ") << "ИВ" << iv;
    QTest::newRow("Ив") << "Ив" << iv;
    QTest::newRow("iВ mixed") << "иВ" << iv;
    QTest::newRow("blanks around") << "  ив " << iv;
    // Blanks at the ends are dropped, so a text of blanks alone is an empty search and lists
    // everybody.
    QTest::newRow("blanks only") << "   " << ALL;
    // The part after the slash has six digits, so "/00001" takes 000010, 000011 and 000012 but not
    // 000001, which has one more zero before its 1.
    QTest::newRow("a number") << "/00001" << QStringList{"01/000010", "01/000011", "02/000012"};
    QTest::newRow("a branch name") << "батум" << QStringList{"02/000003", "02/000012"};
    QTest::newRow("nothing matches") << "щщщ" << QStringList{};
}

void TestMainWindowSearch::search() {
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    // The comparison follows without a wait, so the list has to be filled before setText()
    // returns.
    search_field(*window)->setText(text);
    QCOMPARE(listed_numbers(*window), listed);
    QCOMPARE(child<QLabel>(*window, "page_title")->text(), QStringLiteral("Клиенты"));
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: %1").arg(listed.size()));
    // A search that finds nothing still shows the clients page.
    QCOMPARE(child<QStackedWidget>(*window, "stackedWidget_2")->currentWidget(),
             child<QWidget>(*window, "page_clients"));
}

void TestMainWindowSearch::filter_menu_lists_branches_in_store_order() {
    button(*window, "btn_filter")->click();
    ModernMenu* menu = open_menu("filter_menu");
    QVERIFY(menu);
    // One entry for every branch of the store, with or without clients, after "Все". Branch 05 has
    // no name and appears under its code.
    QCOMPARE(entries(menu), QStringList({"Все", "Тбилиси", "Батуми", "Кутаиси", "Ливани", "05"}));
    // The entry for all branches carries no data, while a branch entry carries its code. The code
    // is what the filter works with; the text is only for show.
    QVERIFY(!menu->actions().first()->data().isValid());
    QCOMPARE(menu->actions().at(2)->data().toString(), QStringLiteral("02"));
    menu->hide();
}

void TestMainWindowSearch::filter_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("a branch") << ""
                              << "Тбилиси" << QStringList{"01/000010", "01/000011"};
    // "ив" alone finds three clients, and only 02/000003 of them is in branch 02: the search and
    // the branch must both hold.
    QTest::newRow("a branch and a search") << "ив"
                                           << "Батуми" << QStringList{"02/000003"};
    QTest::newRow("a branch with no records") << ""
                                              << "Кутаиси" << QStringList{};
    QTest::newRow("a branch without a name") << ""
                                             << "05" << QStringList{};
}

void TestMainWindowSearch::filter() {
    QFETCH(QString, search);
    QFETCH(QString, branch);
    QFETCH(QStringList, listed);
    search_field(*window)->setText(search);
    choose_filter(*window, branch);

    QCOMPARE(listed_numbers(*window), listed);
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: %1").arg(listed.size()));
    QCOMPARE(child<QStackedWidget>(*window, "stackedWidget_2")->currentWidget(),
             child<QWidget>(*window, "page_clients"));
    QPushButton* filter_button = button(*window, "btn_filter");
    // The button takes over the text of the chosen entry, so a branch without a name shows its
    // code here as well.
    QCOMPARE(filter_button->text(), branch);
    QVERIFY(shows(filter_button->icon(), "filter.svg", "#c084fc"));
    QCOMPARE(filter_button->styleSheet(), QStringLiteral("color: #ffffff;"));
    QVERIFY(window->clients_page().filter_active());
}

void TestMainWindowSearch::all_branches_again() {
    search_field(*window)->setText(QStringLiteral("ив"));
    choose_filter(*window, QStringLiteral("Батуми"));
    QCOMPARE(listed_numbers(*window), QStringList{"02/000003"});

    // Dropping the branch must not drop the search: the list goes back to the three clients that
    // "ив" finds, not to all five.
    choose_filter(*window, QStringLiteral("Все"));
    QPushButton* filter_button = button(*window, "btn_filter");
    QCOMPARE(filter_button->text(), QStringLiteral("Фильтр"));
    QVERIFY(shows(filter_button->icon(), "filter.svg", "#9ca3af"));
    QVERIFY(filter_button->styleSheet().isEmpty());
    QVERIFY(!window->clients_page().filter_active());
    // No branch is an empty optional and not an empty code.
    QVERIFY(!window->clients_page().current_filter());
    QCOMPARE(listed_numbers(*window), QStringList({"01/000010", "02/000003", "04/000001"}));
}

// Each row gives the full menu entry, the short title the button then shows, its icon and the
// order. The numbers compare by the part after the slash, so 04/000001 comes before 01/000010,
// although as plain text it would come last.
void TestMainWindowSearch::sort_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("listed");
    // Equal values keep their store order in both directions.
    QTest::newRow("number up") << "Номер договора (по возрастанию)"
                               << "Номер"
                               << "sort_up.svg"
                               << QStringList{"04/000001", "02/000003", "01/000010", "01/000011",
                                              "02/000012"};
    QTest::newRow("number down") << "Номер договора (по убыванию)"
                                 << "Номер"
                                 << "sort_down.svg"
                                 << QStringList{"02/000012", "01/000011", "01/000010", "02/000003",
                                                "04/000001"};
    // 01/000010 and 02/000012 share 05.03.2024 and stay in store order. Dates compare as dates: as
    // text, "10.01.2023" would come out above "05.03.2024". The client without a date counts as
    // the oldest and is last here.
    QTest::newRow("date, new first")
        << "Дата (сначала новые)"
        << "Дата"
        << "sort_down.svg"
        << QStringList{"01/000010", "02/000012", "02/000003", "04/000001", "01/000011"};
    // Not the row above read backwards: the empty date moves to the front, but the pair of
    // 05.03.2024 is still 01/000010 before 02/000012.
    QTest::newRow("date, old first")
        << "Дата (сначала старые)"
        << "Дата"
        << "sort_up.svg"
        << QStringList{"01/000011", "04/000001", "02/000003", "01/000010", "02/000012"};
    // Two pairs of equal amounts: 250 for 02/000003 and 04/000001, 100 for 01/000010 and
    // 01/000011. Each pair keeps its store order here and in the row below, and only the groups
    // change places.
    QTest::newRow("amount, large first")
        << "Сумма (от большей к меньшей)"
        << "Сумма"
        << "sort_down.svg"
        << QStringList{"02/000003", "04/000001", "01/000010", "01/000011", "02/000012"};
    QTest::newRow("amount, small first")
        << "Сумма (от меньшей к большей)"
        << "Сумма"
        << "sort_up.svg"
        << QStringList{"02/000012", "01/000010", "01/000011", "02/000003", "04/000001"};
    // Upper and lower case count as the same letter: "Омега" comes before "ООО Ивушка" because "м"
    // is before "о". By bare character codes the capital "О" would put "ООО" first.
    QTest::newRow("name, A to Z") << "Название (от А до Я)"
                                  << "Название"
                                  << "sort_up.svg"
                                  << QStringList{"01/000010", "04/000001", "02/000003", "02/000012",
                                                 "01/000011"};
    QTest::newRow("name, Z to A") << "Название (от Я до А)"
                                  << "Название"
                                  << "sort_down.svg"
                                  << QStringList{"01/000011", "02/000012", "02/000003", "04/000001",
                                                 "01/000010"};
}

void TestMainWindowSearch::sort() {
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QFETCH(QStringList, listed);
    choose_sort(*window, entry);

    QCOMPARE(listed_numbers(*window), listed);
    QPushButton* sort_button = button(*window, "btn_sort");
    QCOMPARE(sort_button->text(), title);
    QVERIFY(shows(sort_button->icon(), qPrintable(icon), "#c084fc"));
    QCOMPARE(sort_button->styleSheet(), QStringLiteral("color: #ffffff;"));
    QVERIFY(window->clients_page().sort_active());
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: 5"));
    // The menu marks the full entry, which tells the direction, while the button text gives only
    // the field, such as "Дата" for both date entries.
    QCOMPARE(marked(*window, "btn_sort", "sort_menu"), entry);

    // The next search lists in the order the button shows.
    const QStringList iv{"01/000010", "02/000003", "04/000001"};
    // The expected result is the sorted list with the clients "ив" does not find taken out. For
    // number up that leaves 04/000001, 02/000003, 01/000010, so the search has to keep the chosen
    // order and not fall back to store order.
    QStringList found;
    for (const QString& number : listed)
        if (iv.contains(number))
            found << number;
    // (Right after a slow listing, as under Wine, the keystroke lists a
    // moment later.)
    search_field(*window)->setText(QStringLiteral("ив"));
    // Waits, unlike the other search checks: after a slow listing the page puts the next one off
    // for a moment, and an immediate comparison would still see the old rows.
    QTRY_COMPARE(listed_numbers(*window), found);
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: 3"));
    QCOMPARE(sort_button->text(), title);
}

void TestMainWindowSearch::view_state_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("filter_text"); // the filter button, then its menu's mark
    QTest::addColumn<QString>("sort_text");   // the sort button
    QTest::addColumn<QString>("sort_mark");   // the sort menu's mark

    const QString nu = QStringLiteral("Номер договора (по возрастанию)");
    const QString nd = QStringLiteral("Номер договора (по убыванию)");
    const QString dn = QStringLiteral("Дата (сначала новые)");
    const QString dold = QStringLiteral("Дата (сначала старые)");
    const QString ad = QStringLiteral("Сумма (от большей к меньшей)");
    const QString au = QStringLiteral("Сумма (от меньшей к большей)");
    // Builds a "sort=ENTRY" step. Inside this function the name hides the test slot sort().
    const auto sort = [](const QString& entry) {
        return QStringLiteral("sort=") + entry;
    };

    QTest::newRow("nothing chosen") << QStringList{} << ALL << "Фильтр"
                                    << "Сортировка"
                                    << "";
    // The branch leaves two clients: one dated 05.03.2024 and one without a date, which comes last
    // when new dates are first.
    QTest::newRow("filter, then sort") << QStringList{"filter=Тбилиси", sort(dn)}
                                       << QStringList{"01/000010", "01/000011"} << "Тбилиси"
                                       << "Дата" << dn;
    QTest::newRow("sort, then filter") << QStringList{sort(dn), "filter=Батуми"}
                                       << QStringList{"02/000012", "02/000003"} << "Батуми"
                                       << "Дата" << dn;
    QTest::newRow("sort, then search")
        << QStringList{sort(nu), "search=ив"} << QStringList{"04/000001", "02/000003", "01/000010"}
        << "Фильтр"
        << "Номер" << nu;
    QTest::newRow("search, then sort")
        << QStringList{"search=ив", sort(ad)} << QStringList{"02/000003", "04/000001", "01/000010"}
        << "Фильтр"
        << "Сумма" << ad;
    // Before the reset the old-first order has 01/000011, without a date, on top. The expected
    // order is the other way round, so a reset that did nothing would show.
    QTest::newRow("search, filter, sort, reset")
        << QStringList{"search=ов", "filter=Тбилиси", sort(dold), "reset"}
        << QStringList{"01/000010", "01/000011"} << "Тбилиси"
        << "Сортировка"
        << "";
    QTest::newRow("every branch again keeps the sort")
        << QStringList{"filter=Батуми", sort(nd), "filter=Все"}
        << QStringList{"02/000012", "01/000011", "01/000010", "02/000003", "04/000001"} << "Фильтр"
        << "Номер" << nd;
    // Both clients of branch 01 contain "ов", so the rows are the same with and without the
    // search; this case watches the branch, the sort and the count over the return.
    QTest::newRow("page return") << QStringList{"search=ов", "filter=Тбилиси", sort(dn), "return"}
                                 << QStringList{"01/000010", "01/000011"} << "Тбилиси"
                                 << "Дата" << dn;
    QTest::newRow("page return, then search")
        << QStringList{"filter=Батуми", sort(au), "return", "search=о"}
        << QStringList{"02/000012", "02/000003"} << "Батуми"
        << "Сумма" << au;
    // In branch 02 the new client's 75 falls between 50 and 250, so it must be sorted in, not
    // added at the end.
    QTest::newRow("outside change")
        << QStringList{"filter=Батуми", sort(au), "outside"}
        << QStringList{"02/000012", "02/000020", "02/000003"} << "Батуми"
        << "Сумма" << au;
    // 04/000001 is gone, and the new "Ивлев" matches "ив" and has the latest date, so it comes
    // first: 06.03, 05.03, 01.03.
    QTest::newRow("outside change under a search")
        << QStringList{"search=ив", sort(dn), "outside"}
        << QStringList{"02/000020", "01/000010", "02/000003"} << "Фильтр"
        << "Дата" << dn;
    // Back in store order the new client stands last, where the other program wrote it.
    QTest::newRow("outside change, then reset")
        << QStringList{sort(ad), "outside", "reset"}
        << QStringList{"01/000010", "02/000003", "01/000011", "02/000012", "02/000020"} << "Фильтр"
        << "Сортировка"
        << "";
    QTest::newRow("look change") << QStringList{"filter=Тбилиси", sort(dold), "look"}
                                 << QStringList{"01/000011", "01/000010"} << "Тбилиси"
                                 << "Дата" << dold;
    // The first click on the amount header sorts large first, as the menu's first amount entry
    // does, and the search after it keeps that order.
    QTest::newRow("header click, then search")
        << QStringList{"header=5", "search=ив"}
        << QStringList{"02/000003", "04/000001", "01/000010"} << "Фильтр"
        << "Сумма" << ad;
    // The menu has already sorted by number upwards, so a click on the same header turns the order
    // round. Menu and header work on one shared choice.
    QTest::newRow("menu sort, then the same header")
        << QStringList{sort(nu), "header=0"}
        << QStringList{"02/000012", "01/000011", "01/000010", "02/000003", "04/000001"} << "Фильтр"
        << "Номер" << nd;
    QTest::newRow("column change") << QStringList{"search=ив", sort(nd), "columns"}
                                   << QStringList{"01/000010", "02/000003", "04/000001"} << "Фильтр"
                                   << "Номер" << nd;
    // The deleted client was the first of the two in this order; the one that stays must still be
    // listed under the branch and the sort.
    QTest::newRow("delete") << QStringList{"filter=Батуми", sort(ad), "delete=02/000003"}
                            << QStringList{"02/000012"} << "Батуми"
                            << "Сумма" << ad;
}

// Every listing is the search and the branch in the order the sort button
// shows, whatever came before it; the count, the buttons and the menus'
// marks say what is listed.
void TestMainWindowSearch::view_state() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, listed);
    QFETCH(QString, filter_text);
    QFETCH(QString, sort_text);
    QFETCH(QString, sort_mark);
    for (const QString& step : steps) {
        run_step(*window, step);
        // A failed check inside run_step() only leaves run_step(). Without this test the remaining
        // steps would run on a wrong state and bury the first failure under later ones.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(listed_numbers(*window), listed);
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: %1").arg(listed.size()));
    QCOMPARE(button(*window, "btn_filter")->text(), filter_text);
    QCOMPARE(button(*window, "btn_sort")->text(), sort_text);
    // With no branch chosen the button reads "Фильтр", which is no menu entry; the mark is then on
    // "Все". Otherwise the button and the marked entry have the same text.
    QCOMPARE(marked(*window, "btn_filter", "filter_menu"),
             filter_text == QStringLiteral("Фильтр") ? QStringLiteral("Все") : filter_text);
    QCOMPARE(marked(*window, "btn_sort", "sort_menu"), sort_mark);
}

void TestMainWindowSearch::reset_keeps_search_text() {
    button(*window, "btn_sort")->click();
    ModernMenu* menu = open_menu("sort_menu");
    QVERIFY(menu);
    QCOMPARE(entries(menu),
             QStringList({"Номер договора (по возрастанию)", "Номер договора (по убыванию)",
                          "Дата (сначала новые)", "Дата (сначала старые)", "Название (от А до Я)",
                          "Название (от Я до А)", "Сумма (от большей к меньшей)",
                          "Сумма (от меньшей к большей)", "Сброс"}));
    // The list of actions is a copy of pointers into the menu, so the icons are read before the
    // menu is hidden. They are grey here, while the button of a sort in force is tinted violet.
    const QList<QAction*> actions = menu->actions();
    QVERIFY(shows(actions.last()->icon(), "reset.svg", "#9ca3af"));
    QVERIFY(shows(actions.first()->icon(), "sort_up.svg", "#9ca3af"));
    menu->hide();

    choose_sort(*window, QStringLiteral("Сумма (от большей к меньшей)"));
    search_field(*window)->setText(QStringLiteral("ив"));
    // Amounts 250, 250 and 100. This differs from the store order expected after the reset, so the
    // two checks cannot both pass on an unchanged list.
    QCOMPARE(listed_numbers(*window), QStringList({"02/000003", "04/000001", "01/000010"}));
    choose_sort(*window, QStringLiteral("Сброс"));

    // The reset clears the sort only: the search still narrows the list,
    // now in store order.
    QCOMPARE(listed_numbers(*window), QStringList({"01/000010", "02/000003", "04/000001"}));
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: 3"));
    QCOMPARE(search_field(*window)->text(), QStringLiteral("ив"));
    QPushButton* sort_button = button(*window, "btn_sort");
    QCOMPARE(sort_button->text(), QStringLiteral("Сортировка"));
    QVERIFY(shows(sort_button->icon(), "sort.svg", "#9ca3af"));
    QVERIFY(sort_button->styleSheet().isEmpty());
    QVERIFY(!window->clients_page().sort_active());
}

void TestMainWindowSearch::sort_menu_only_on_clients_page() {
    // The menu is asked for directly and not through its button, so the refusal has to come from
    // the page's own method.
    button(*window, "btn_home")->click();
    window->clients_page().open_sort_menu();
    QVERIFY(!open_menu("sort_menu"));
}

void TestMainWindowSearch::ctrl_f_selects_search_text() {
    QLineEdit* field = search_field(*window);
    field->setText(QStringLiteral("Иванов"));
    // Keyboard focus goes only to the active window, so the window is activated and waited for
    // before any focus check.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Takes the focus away from the field first, so that the check after the key press shows what
    // Ctrl+F did and not where the focus already was.
    window->setFocus();
    QVERIFY(!field->hasFocus());

    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasFocus());
    // The old text is kept but selected as a whole, so the next typed letter replaces it.
    QCOMPARE(field->selectedText(), QStringLiteral("Иванов"));
}

void TestMainWindowSearch::page_return_keeps_filter_and_sort() {
    choose_filter(*window, QStringLiteral("Тбилиси"));
    choose_sort(*window, QStringLiteral("Дата (сначала новые)"));
    search_field(*window)->setText(QStringLiteral("ов"));
    // Made after the text was set, so it counts only the changes from here on: the one that
    // empties the field on the return.
    QSignalSpy edits(search_field(*window), &QLineEdit::textChanged);

    button(*window, "btn_home")->click();
    button(*window, "btn_clients")->click();
    // The text is cleared without a keystroke (the field hears of it, so its
    // clear button goes, and the page lists once); the kept filter and sort
    // apply at once.
    QCOMPARE(edits.count(), 1);
    QVERIFY(search_field(*window)->text().isEmpty());
    QCOMPARE(listed_numbers(*window), QStringList({"01/000010", "01/000011"}));
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: 2"));
    // Filter and sort keep their state and looks.
    QCOMPARE(button(*window, "btn_filter")->text(), QStringLiteral("Тбилиси"));
    QCOMPARE(button(*window, "btn_sort")->text(), QStringLiteral("Дата"));
    // The page keeps the branch code "01", while the button shows the name "Тбилиси".
    QCOMPARE(window->clients_page().current_filter(), std::optional<QString>(QStringLiteral("01")));
    QVERIFY(window->clients_page().sort_active());

    // The next keystroke lists the search under the kept filter and sort.
    search_field(*window)->setText(QStringLiteral("Сид"));
    QCOMPARE(listed_numbers(*window), QStringList({"01/000011"}));
}

void TestMainWindowSearch::header_click_is_a_sort_choice() {
    QTableView* table = clients_table(*window);
    QHeaderView* header = table->horizontalHeader();
    QPushButton* sort_button = button(*window, "btn_sort");

    // "Дата": newest first, as the menu's first date entry; the button and
    // the menu say so, and the header marks the column.
    click_header(*window, 1);
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000010", "02/000012", "02/000003", "04/000001", "01/000011"}));
    QCOMPARE(sort_button->text(), QStringLiteral("Дата"));
    QVERIFY(shows(sort_button->icon(), "sort_down.svg", "#c084fc"));
    QCOMPARE(marked(*window, "btn_sort", "sort_menu"), QStringLiteral("Дата (сначала новые)"));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QVERIFY(header->isSortIndicatorShown()); // the mark is drawn, after the fill too

    // A second click turns it round.
    click_header(*window, 1);
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000011", "04/000001", "02/000003", "01/000010", "02/000012"}));
    QCOMPARE(marked(*window, "btn_sort", "sort_menu"), QStringLiteral("Дата (сначала старые)"));

    // Every later listing keeps it: a search, a return to the page.
    search_field(*window)->setText(QStringLiteral("ов"));
    // All three names contain "ов". The one without a date comes first, then the two of 05.03.2024
    // in store order.
    QCOMPARE(listed_numbers(*window), QStringList({"01/000011", "01/000010", "02/000012"}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    run_step(*window, QStringLiteral("return"));
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000011", "04/000001", "02/000003", "01/000010", "02/000012"}));
    QCOMPARE(sort_button->text(), QStringLiteral("Дата"));

    // The name, from the header and from the menu alike.
    click_header(*window, 2);
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000010", "04/000001", "02/000003", "02/000012", "01/000011"}));
    QCOMPARE(sort_button->text(), QStringLiteral("Название"));
    QCOMPARE(marked(*window, "btn_sort", "sort_menu"), QStringLiteral("Название (от А до Я)"));
    choose_sort(*window, QStringLiteral("Название (от Я до А)"));
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000011", "02/000012", "02/000003", "04/000001", "01/000010"}));
    QCOMPARE(header->sortIndicatorSection(), 2);

    // A column the list is not ordered by changes nothing; the reset clears
    // the header's mark with the button.
    click_header(*window, 3);
    QCOMPARE(listed_numbers(*window),
             QStringList({"01/000011", "02/000012", "02/000003", "04/000001", "01/000010"}));
    QCOMPARE(header->sortIndicatorSection(), 2);
    choose_sort(*window, QStringLiteral("Сброс"));
    QCOMPARE(listed_numbers(*window), ALL);
    // -1 means that no column carries the mark.
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(sort_button->text(), QStringLiteral("Сортировка"));
    // The view's own sorting stays off. Switched on, the table would order its model itself at a
    // header click, next to the order the page makes, and the buttons and the list could disagree.
    QVERIFY(!table->isSortingEnabled());
}

void TestMainWindowSearch::nothing_found_says_so_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("branch");  // "" for every branch
    QTest::addColumn<QString>("message"); // "" when rows are listed
    QTest::newRow("a search that finds nothing")
        << "щщщ"
        << "" << QStringLiteral("Ничего не найдено по запросу «щщщ»");
    // The message quotes the query without its outer blanks, as the search uses it.
    QTest::newRow("blanks around the query")
        << "  щщ "
        << "" << QStringLiteral("Ничего не найдено по запросу «щщ»");
    // "Омега" exists, but in branch 04. The message names the branch so that the reader sees why a
    // known client is not found.
    QTest::newRow("in a branch") << "Омега"
                                 << "Батуми"
                                 << QStringLiteral(
                                        "Ничего не найдено по запросу «Омега» в филиале «Батуми»");
    QTest::newRow("a branch without clients")
        << ""
        << "Кутаиси" << QStringLiteral("В филиале «Кутаиси» клиентов нет");
    QTest::newRow("something found") << "ив"
                                     << ""
                                     << "";
}

void TestMainWindowSearch::nothing_found_says_so() {
    QFETCH(QString, search);
    QFETCH(QString, branch);
    QFETCH(QString, message);
    // The branch is chosen before the search is typed; an empty cell in the table leaves the page
    // without a filter.
    if (!branch.isEmpty())
        choose_filter(*window, branch);
    search_field(*window)->setText(search);
    QLabel* said = child<QLabel>(*window, "label_no_results");
    // A label counts as visible only when everything above it is shown too, so this also depends
    // on the clients page being the current one.
    QCOMPARE(said->isVisible(), !message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(said->text(), message);
        QCOMPARE(row_count(clients_table(*window)), 0);
        // In the table area, under the header, on the clients page.
        QVERIFY(clients_table(*window)->viewport()->isAncestorOf(said));
        QCOMPARE(child<QStackedWidget>(*window, "stackedWidget_2")->currentWidget(),
                 child<QWidget>(*window, "page_clients"));
    }
    // Clearing the search lists again and the message goes.
    search_field(*window)->clear();
    // Needed for the case of branch 03: it has no clients, so its message stays after the search
    // is cleared and goes only when all branches are listed again.
    choose_filter(*window, QStringLiteral("Все"));
    QVERIFY(!said->isVisible());
}

void TestMainWindowSearch::clear_button_only_with_text() {
    QLineEdit* field = search_field(*window);
    // The name Qt itself gives to the action behind the clear button. The line edit offers no
    // other way to reach it, so a null here would mean that the button is off or that Qt names it
    // differently.
    auto* clear = field->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    QVERIFY(clear);
    // The button fades in with the text and out without it.
    const auto shown = [field, clear] {
        for (QToolButton* tool : field->findChildren<QToolButton*>())
            if (tool->defaultAction() == clear) {
                // The button may stay visible while it fades, so its opacity decides, with half as
                // the limit. Where the property is missing, visibility alone counts.
                const QVariant opacity = tool->property("opacity");
                return tool->isVisible() && (!opacity.isValid() || opacity.toReal() > 0.5);
            }
        return false;
    };
    // The fade takes time, so this and the checks below repeat the question until the answer is
    // right or the wait runs out.
    QTRY_VERIFY(!shown());
    field->setFocus();
    field->insert(QStringLiteral("ив"));
    QTRY_VERIFY(shown());
    // Another page and back: the search is emptied, and its button goes too.
    run_step(*window, QStringLiteral("return"));
    QVERIFY(field->text().isEmpty());
    QTRY_VERIFY(!shown());
    QCOMPARE(listed_numbers(*window), ALL);
}

void TestMainWindowSearch::keystrokes_during_slow_listing_end_exact() {
    // As if the last listing took a second and has just ended: keystrokes
    // now are answered together, and the table ends exact for the last text.
    window->clients_page().note_slow_listing(1000);
    QLineEdit* field = search_field(*window);
    field->setText(QStringLiteral("и"));
    field->setText(QStringLiteral("ив"));
    field->setText(QStringLiteral("иву"));
    // No events have been handled since the three changes, so a put-off listing cannot have run
    // yet. The old rows prove that no keystroke was answered on the spot.
    QCOMPARE(listed_numbers(*window), ALL); // not yet listed
    // "иву" is found only in "ООО Ивушка". The answers for "и" and "ив" would list more clients,
    // so ending on one of them fails the wait.
    QTRY_COMPARE(listed_numbers(*window), QStringList{"02/000003"});
    QCOMPARE(subtitle(*window), QStringLiteral("Всего: 1"));
}

void TestMainWindowSearch::outside_change_seen_at_next_keystroke() {
    // Another program renames a client in clients.json, keeping its size.
    QThread::msleep(60); // past the file system's time granularity
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    QByteArray bytes = test_env::read_file(path);
    // Both names have seven Cyrillic letters, 14 bytes in UTF-8, so the file keeps its length and
    // a check by size alone would miss the change.
    bytes.replace(QByteArray("Сидоров"), QByteArray("Ивонтов"));
    QFile file(path);
    // ReadWrite does not empty the file, so the bytes are written over the old ones in the same
    // file. This is the opposite of the rename in rewrite_clients_outside().
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    search_field(*window)->setText(QStringLiteral("ивон"));
    // No wait here: nothing has let the window handle events since the write, so the search itself
    // has to notice the changed file. The old name does not contain "ивон", so a stale list would
    // be empty.
    QCOMPARE(listed_numbers(*window), QStringList{"01/000011"});
    QCOMPARE(cell_text(clients_table(*window), 0, 2), QStringLiteral("Ивонтов"));
}

void TestMainWindowSearch::cut_cells_show_whole_text() {
    const QString long_name = QStringLiteral("Общество с ограниченной ответственностью «Длинное "
                                             "название для проверки подсказки» Иванов");
    Json clients = register_cache::clients();
    clients[0]["name"] = json_text::to_std(long_name);
    // The middle number is blank on purpose: it must not leave an empty line in the tool tip.
    clients[0]["phones"] = Json::parse(R"([{"code": "+995", "number": "555 111 222"},
        {"code": "+995", "number": " "}, {"code": "+995", "number": "599 000 111"}])");
    register_cache::save_all_clients(clients);
    // Saving alone is not relied on to refresh the table; leaving the page and coming back lists
    // the register again.
    button(*window, "btn_home")->click();
    button(*window, "btn_clients")->click();
    QTableView* table = clients_table(*window);
    // The model holds the whole name. The cut is made only when the cell is drawn.
    QCOMPARE(cell_text(table, 0, 2), long_name);

    const auto rest_on = [&](int row, int column) {
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        // Stands in for the mouse resting on the cell, without the usual delay. The event takes
        // the point twice, in viewport and in screen coordinates, and goes to the viewport because
        // that is what lies under the mouse.
        QHelpEvent event(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
    };
    rest_on(0, 2);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), long_name);

    // The phone cell names the first of several numbers; its tool tip all.
    QCOMPARE(cell_text(table, 0, 4), QStringLiteral("555 111 222..."));
    rest_on(0, 4);
    // The numbers stand one to a line, without their "+995" and without the blank one. The wait
    // covers the change from the name's tool tip, which may still be up.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("555 111 222\n599 000 111"));

    // A text that fits has no tool tip.
    rest_on(1, 1);
    // The tool tip of the phone cell is still showing when this cell is asked, and Qt may take a
    // moment to hide it, hence the wait.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestMainWindowSearch::active_buttons_follow_the_look() {
    // Both buttons are made active first, because only a button with a choice in force has the
    // colours this case compares.
    choose_filter(*window, QStringLiteral("Тбилиси"));
    choose_sort(*window, QStringLiteral("Дата (сначала новые)"));
    QPushButton* filter_button = button(*window, "btn_filter");
    QPushButton* sort_button = button(*window, "btn_sort");

    // White on a pale button would not read: the light look takes violet.
    window->settings_panel().choose_theme(QStringLiteral("light"), QStringLiteral("Светлая"));
    QCOMPARE(filter_button->styleSheet(), QStringLiteral("color: #7e22ce;"));
    QCOMPARE(sort_button->styleSheet(), QStringLiteral("color: #7e22ce;"));
    QVERIFY(shows(filter_button->icon(), "filter.svg", "#7e22ce"));
    QVERIFY(shows(sort_button->icon(), "sort_down.svg", "#7e22ce"));
    QCOMPARE(sort_button->text(), QStringLiteral("Дата"));

    // Back to a dark look, so that the light colours are shown to be replaced and not kept from
    // the first change.
    window->settings_panel().choose_theme(QStringLiteral("dark"), QStringLiteral("Тёмная"));
    QCOMPARE(filter_button->styleSheet(), QStringLiteral("color: #ffffff;"));
    QVERIFY(shows(sort_button->icon(), "sort_down.svg", "#c084fc"));
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// generated code for the Q_OBJECT class, which is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindowSearch)
#include "tst_main_window_search.moc"
