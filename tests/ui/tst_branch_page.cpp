// The branches page: the empty state, the branch form with its automatic
// code, live code check and preview, saving, the branch card, the branch
// menu, renaming and both deletion guards.

#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/widgets/modern_menu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using namespace window_fixture;

namespace {

// Takes the branches page through adding, editing, renaming and deleting, and compares the window
// with cities.json after the step under test. A test that needs branches writes the register first
// and then calls branches_window(), since the page lists what it finds when it is opened. Form
// tests go through open_form(), edit_row() and type_code(); most rename and delete tests call the
// page's methods directly, with the dialog answers installed beforehand. Refusals are checked by
// comparing the file byte for byte with a copy read before the attempt.
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}

// Parsed from disk at each call, so it shows what was really written and not what the window holds
// in memory.
Json stored_cities() {
    return Json::parse(test_env::read_file(cities_path()).toStdString());
}

// Runs `act` on the popup menu once it is open; `start` opens it.
void with_popup(const std::function<void()>& start, const std::function<void(QMenu*)>& act) {
    // The timer lives on this stack frame and is started before start(). If opening the menu runs
    // an event loop of its own, start() returns after the menu has closed, and the timer is what
    // gets `act` run in the meantime. If start() returns at once, the timer dies with the frame
    // and `act` does not run, so a caller has to record that it was reached.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null both when no popup is open yet and when the open one is not a QMenu; in either case
        // the next tick tries again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before `act`, which may process events itself: another tick would enter `act` a
        // second time.
        poll.stop();
        act(menu);
        // Picking an entry hides the menu. If `act` left it open, for instance after a failed
        // check, it is closed here so that start() can return.
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    start();
}

} // namespace

// Functions ending in _data fill the table of rows for the test of the same name; QtTest runs that
// test once for each row, with init() and cleanup() around every run.
class TestBranchPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Writes no register: a test that needs branches brings its own, and the empty-state test
    // relies on there being none.
    void init() {
        reset_state();
        write_theme(QStringLiteral("dark"));
    }
    // Called after failed tests as well, so callbacks that capture a test's locals by reference do
    // not outlive them.
    void cleanup() {
        dialogs::answer_text({});
        dialogs::answer_yes_no({});
    }

    void empty_page_and_first_branch();
    void proposed_code_data();
    void proposed_code();
    void code_check_data();
    void code_check();
    void saving_refuses_data();
    void saving_refuses();
    void cancel_returns_to_page();
    void card_counts_clients();
    void menu_entries_follow_the_look_data();
    void menu_entries_follow_the_look();
    void rename_keeps_other_members();
    void rename_blank_or_cancelled_changes_nothing_data();
    void rename_blank_or_cancelled_changes_nothing();
    void delete_guards_data();
    void delete_guards();
    void delete_empty_branch();
    void failed_write_keeps_branches_data();
    void failed_write_keeps_branches();
    void edit_saves_the_branch_in_place();
    void edit_refusals_data();
    void edit_refusals();
    void card_captions_are_a_branchs();
    void rename_refreshes_the_card();

private:
    // Returns null when there is no window, which the caller's QVERIFY reports; QVERIFY itself
    // cannot be used in a function that returns a value.
    std::unique_ptr<MainWindow> branches_window() {
        auto window = shown_window();
        if (window)
            ui(window).btn_branch->click();
        return window;
    }
    // The add button belongs to the window and acts for the section that is open: here it opens
    // the branch form, in the clients section the client form.
    void open_form(MainWindow& window) { QTest::mouseClick(ui(window).btn_add, Qt::LeftButton); }
    // Selects the branch row `row` and opens it with the edit button.
    void edit_row(MainWindow& window, int row) {
        window.info_panel().on_row_selected(cell(ui(window).table_branch, row, 0));
        // The same button reads "Очистить" while a form is open and would clear the fields
        // instead. A mismatch leaves this helper alone; the test goes on, already marked as
        // failed.
        QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Редактировать"));
        ui(window).btn_edit->click();
    }
    void type_code(MainWindow& window, const QString& code) {
        // Switched off first, because in automatic mode the program supplies the code itself.
        ui(window).check_auto_number->setChecked(false);
        // QLineEdit reports a change just when the text differs. Emptying the field first makes
        // sure there is one even if `code` equals the proposed text, as in proposed_code().
        ui(window).input_number->clear();
        ui(window).input_number->setText(code);
    }
};

// Follows one branch from the empty page through the form and its preview to the table and the
// file. The later checks build on the values typed earlier in the test.
void TestBranchPage::empty_page_and_first_branch() {
    auto window = branches_window();
    QVERIFY(window);
    QCOMPARE(window->page_mode(), PageMode::branches);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_empty);
    QCOMPARE(ui(window).label_empty_title->text(), QStringLiteral("Начните с первого филиала"));
    QCOMPARE(ui(window).label_empty_text->text(),
             QStringLiteral("Филиалы используются для организации клиентов,\n"
                            "договоров и сотрудников."));
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Филиалы"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 0"));
    QCOMPARE(ui(window).btn_add->text(), QStringLiteral("Добавить филиал"));
    QVERIFY(!ui(window).btn_filter->isVisible());

    open_form(*window);
    QCOMPARE(window->form_mode(), FormMode::add_branch);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Добавление филиала"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Создание нового филиала"));
    // With no branches stored the first code is 01, padded to two digits.
    QCOMPARE(ui(window).input_number->text(), QStringLiteral("01"));
    QVERIFY(ui(window).input_number->isReadOnly());
    QVERIFY(ui(window).check_auto_number->isChecked());
    QVERIFY(ui(window).check_auto_number->text().isEmpty());
    // No verdict is shown as a single space, so a comparison with an empty string would fail.
    QCOMPARE(ui(window).label_number_validation->text(), QStringLiteral(" "));
    // The form's widgets are shared with the client form; those with no meaning for a branch have
    // to be hidden.
    QVERIFY(!ui(window).input_branch->isVisible());
    QVERIFY(!ui(window).input_id->isVisible());
    QVERIFY(!ui(window).input_total->isVisible());
    QVERIFY(!ui(window).input_phone->isVisible());
    QVERIFY(!ui(window).input_service_name->isVisible());
    QCOMPARE(ui(window).input_name->placeholderText(), QStringLiteral("Название филиала"));
    QCOMPARE(ui(window).input_type->placeholderText(), QStringLiteral("Тип филиала"));
    // The card panel serves as a live preview while the form is open, which is why its menu is
    // hidden and its edit button becomes a clear button.
    QVERIFY(ui(window).info_panel->isVisible());
    QVERIFY(!ui(window).btn_more->isVisible());
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Очистить"));

    // The preview follows every field.
    QCOMPARE(ui(window).label_value_id->text(), QStringLiteral("Код: 01"));
    // An empty name is previewed as a dash, while an empty type falls back to the word "Филиал".
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("—"));
    QCOMPARE(ui(window).label_value_type->text(), QStringLiteral("Филиал"));
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("Клиентов: 0"));
    QCOMPARE(ui(window).input_date->date(), QDate::currentDate());
    // Set to a fixed day, as the form starts with today's date and the stored text is compared
    // below.
    ui(window).input_date->setDate(QDate(2024, 3, 5));
    ui(window).input_name->setText(QStringLiteral("Центр"));
    ui(window).input_address->setText(QStringLiteral("ул. Руставели, 1"));
    ui(window).input_type->setText(QStringLiteral("Офис"));
    // Two leading spaces and 40 letters: the preview trims the spaces and breaks the line after 30
    // letters, which gives 30, a line break and 10.
    ui(window).input_comment->setPlainText(QStringLiteral("  ") + QString(40, u'ж'));
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Центр"));
    QCOMPARE(ui(window).label_value_branch->text(), QStringLiteral("Центр"));
    QCOMPARE(ui(window).label_value_date->text(), QStringLiteral("05.03.2024"));
    QCOMPARE(ui(window).label_value_type->text(), QStringLiteral("Офис"));
    QCOMPARE(ui(window).label_value_comment->text(),
             QString(30, u'ж') + QStringLiteral("\n") + QString(10, u'ж'));

    QTest::mouseClick(ui(window).btn_save, Qt::LeftButton);
    QCOMPARE(ui(window).label_notification->text(), QStringLiteral("Филиал добавлен"));
    QCOMPARE(window->form_mode(), FormMode::view);
    QCOMPARE(window->page_mode(), PageMode::branches);
    // Saving must make the branch table the active one and replace the empty page with it.
    QCOMPARE(window->active_table().table(), ui(window).table_branch);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_branch);
    QCOMPARE(row_count(ui(window).table_branch), 1);
    QCOMPARE(column_count(ui(window).table_branch), 2);
    QCOMPARE(header_text(ui(window).table_branch, 0), QStringLiteral("Код"));
    QCOMPARE(header_text(ui(window).table_branch, 1), QStringLiteral("Название"));
    QCOMPARE(cell_text(ui(window).table_branch, 0, 0), QStringLiteral("01"));
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Центр"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 1"));
    // A branch just added is not opened as a card, unlike one saved from the edit form.
    QVERIFY(!ui(window).info_panel->isVisible());

    const Json branch = stored_cities()["01"];
    // The members are in the order they were written, not in alphabetical order, so this fixes the
    // layout of the file as well as its contents.
    QCOMPARE(keys_of(branch),
             (std::vector<std::string>{"name", "date", "address", "branch_type", "comment"}));
    QCOMPARE(branch["date"].get<std::string>(), std::string("05.03.2024"));
    // The stored comment is trimmed but has no line break: the break after 30 letters belongs to
    // the preview.
    QCOMPARE(QString::fromStdString(branch["comment"].get<std::string>()), QString(40, u'ж'));
}

void TestBranchPage::proposed_code_data() {
    QTest::addColumn<QByteArray>("cities");
    QTest::addColumn<QString>("code");
    // The highest code plus one, with gaps left alone: after 01, 02 and 07 comes 08, not 03.
    QTest::newRow("after 01, 02, 07") << QByteArray(R"({"01": {"name": "А"}, "02": {"name": "Б"},
                                                        "07": {"name": "В"}})")
                                      << "08";
    // Two digits are a minimum width and not a limit, so 99 is followed by 100.
    QTest::newRow("after 99") << QByteArray(R"({"99": {"name": "А"}})") << "100";
}

void TestBranchPage::proposed_code() {
    QFETCH(QByteArray, cities);
    QFETCH(QString, code);
    // Written before the window opens, so the proposal is worked out from these branches.
    write_register("[]", cities);
    auto window = branches_window();
    QVERIFY(window);
    open_form(*window);
    QCOMPARE(ui(window).input_number->text(), code);
    // The proposed code passes the check once typed as it is.
    type_code(*window, code);
    // A proposal the check would refuse could not be saved once typed by hand, so the two have to
    // agree.
    QCOMPARE(ui(window).label_number_validation->text(), QStringLiteral("✔ Код свободен"));
}

// Orange marks a code of the wrong shape, red one that is taken and green one that is free.
void TestBranchPage::code_check_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("colour");
    const QString orange = "#fb923c";
    QTest::newRow("one digit") << "1"
                               << "\u26A0 Минимум 2 цифры" << orange;
    // A single letter gets the length verdict and not the digits one, so the minimum length is
    // checked first.
    QTest::newRow("one letter") << "a"
                                << "\u26A0 Минимум 2 цифры" << orange;
    QTest::newRow("empty") << ""
                           << "\u26A0 Минимум 2 цифры" << orange;
    // Long enough, so the check gets as far as the digits.
    QTest::newRow("two letters") << "ab"
                                 << "\u26A0 Только цифры" << orange;
    QTest::newRow("five digits") << "12345"
                                 << "\u26A0 Максимум 4 цифры" << orange;
    QTest::newRow("stored") << "01"
                            << "✖ Код уже существует"
                            << "#ef4444";
    // Codes are compared as text: 001 is free although 01 is stored.
    QTest::newRow("same number, other text") << "001"
                                             << "✔ Код свободен"
                                             << "#22c55e";
    // Six characters as typed, but the spaces are trimmed before the length is measured, which
    // leaves four digits.
    QTest::newRow("four digits") << " 1234 "
                                 << "✔ Код свободен"
                                 << "#22c55e";
}

void TestBranchPage::code_check() {
    QFETCH(QString, code);
    QFETCH(QString, verdict);
    QFETCH(QString, colour);
    // One stored branch serves both the taken row and the proposal of 02 at the end.
    write_register("[]", R"({"01": {"name": "Центр"}})");
    auto window = branches_window();
    QVERIFY(window);
    open_form(*window);
    type_code(*window, code);
    QVERIFY(ui(window).label_number_validation->isVisible());
    QCOMPARE(ui(window).label_number_validation->text(), verdict);
    // The whole style sheet is compared, so a change to the label's font or padding has to be made
    // here too.
    QCOMPARE(ui(window).label_number_validation->styleSheet(),
             QStringLiteral("color: %1; font-size: 11px; padding-left: 6px;").arg(colour));
    // Called once more by hand: the return value has to match the mark, true for a tick and false
    // for the other verdicts.
    QCOMPARE(window->branch_form().validate_branch_code_live(), verdict.startsWith(u'✔'));

    // Switching the automatic code back on proposes a code and blanks the verdict.
    ui(window).check_auto_number->setChecked(true);
    // The code typed by hand is thrown away and the next one after 01 takes its place.
    QCOMPARE(ui(window).input_number->text(), QStringLiteral("02"));
    QCOMPARE(ui(window).label_number_validation->text(), QStringLiteral(" "));
    QVERIFY(ui(window).input_number->isReadOnly());
}

void TestBranchPage::saving_refuses_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An empty code here tells the test to keep the proposed one, so the blank name is the sole
    // reason for the refusal. Two spaces count as no name.
    QTest::newRow("empty name") << ""
                                << "  "
                                << "Введите название филиала";
    // Too short, where the next row has a well-formed code that is already stored. Both get the
    // same message on saving; the label beside the field tells them apart.
    QTest::newRow("bad code") << "7"
                              << "Юг"
                              << "Проверьте код филиала";
    QTest::newRow("taken code") << "01"
                                << "Юг"
                                << "Проверьте код филиала";
}

void TestBranchPage::saving_refuses() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    write_register("[]", R"({"01": {"name": "Центр"}})");
    // Taken as raw bytes, so even a rewrite with the same contents in another layout would show.
    const QByteArray before = test_env::read_file(cities_path());
    auto window = branches_window();
    QVERIFY(window);
    open_form(*window);
    // With no code in the row the form stays in automatic mode.
    if (!code.isEmpty())
        type_code(*window, code);
    ui(window).input_name->setText(name);
    QTest::mouseClick(ui(window).btn_save, Qt::LeftButton);
    QCOMPARE(ui(window).label_notification->text(), message);
    // A refused save keeps the form open, so the operator can correct the entry and try again.
    QCOMPARE(window->form_mode(), FormMode::add_branch);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    QCOMPARE(test_env::read_file(cities_path()), before);
}

void TestBranchPage::cancel_returns_to_page() {
    write_register("[]", R"({"01": {"name": "Центр"}})");
    auto window = branches_window();
    QVERIFY(window);
    open_form(*window);
    // Nothing was typed, and leaving the form must lead back to the branch table and not to
    // another section.
    QTest::mouseClick(ui(window).btn_cancel, Qt::LeftButton);
    QCOMPARE(window->form_mode(), FormMode::view);
    QCOMPARE(window->page_mode(), PageMode::branches);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_branch);
    QCOMPARE(row_count(ui(window).table_branch), 1);

    // The client form opened afterwards shows everything the branch form hid.
    ui(window).btn_clients->click();
    // The same button and the same page as before, now used for a client. Fields that stayed
    // hidden after the branch form could not be filled in here.
    QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
    QVERIFY(ui(window).input_branch->isVisible());
    QVERIFY(ui(window).input_id->isVisible());
    QVERIFY(ui(window).input_total->isVisible());
}

void TestBranchPage::card_counts_clients() {
    // The third client has no city_code and is counted by its number's prefix. Branch 01 therefore
    // has 3 clients, two by code and one by number, and branch 02 has 1.
    write_register(R"([
        {"number": "01/000001", "city_code": "01"},
        {"number": "01/000002", "city_code": "01"},
        {"number": "01/000003"},
        {"number": "02/000001", "city_code": "02"}
    ])",
                   R"({"01": {"name": "Центр", "date": "05.03.2024", "address": "ул. Пекина, 1",
                              "branch_type": "", "comment": "Главный"},
                       "02": {"name": "Юг"}})");
    auto window = branches_window();
    QVERIFY(window);
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 2"));
    // Selected through the name column here and through the code column further down: either cell
    // stands for the whole row.
    window->info_panel().on_row_selected(cell(ui(window).table_branch, 0, 1));
    QVERIFY(ui(window).info_panel->isVisible());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Центр"));
    QCOMPARE(ui(window).label_value_id->text(), QStringLiteral("Код: 01"));
    // The contract number is a client's field, so a branch's card has a dash there.
    QCOMPARE(ui(window).label_value_number->text(), QStringLiteral("—"));
    QCOMPARE(ui(window).label_value_date->text(), QStringLiteral("05.03.2024"));
    QCOMPARE(ui(window).label_value_address->text(), QStringLiteral("ул. Пекина, 1"));
    // The type is stored as an empty string and still shows the fallback, just as a missing one
    // would in the form's preview.
    QCOMPARE(ui(window).label_value_type->text(), QStringLiteral("Филиал"));
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("Клиентов: 3"));
    QCOMPARE(ui(window).label_value_comment->text(), QStringLiteral("Главный"));
    QCOMPARE(window->branches_page().get_selected_branch_code(),
             std::optional<QString>(QStringLiteral("01")));

    window->info_panel().on_row_selected(cell(ui(window).table_branch, 1, 0));
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("Клиентов: 1"));
    // This branch has a name alone; members missing from the file are shown as dashes and not as
    // values left over from the branch selected before.
    QCOMPARE(ui(window).label_value_date->text(), QStringLiteral("—"));
    QCOMPARE(ui(window).label_value_comment->text(), QStringLiteral("—"));
}

// The two colours are looked for as plain text in the menu's style sheet, so they must be spelled
// exactly as the theme writes them.
void TestBranchPage::menu_entries_follow_the_look_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("dark") << "dark"
                          << "#f2f2f2"
                          << "rgba(59,130,246,90)";
    // The branded look shares the dark look's menu colours; the light one has its own pair.
    QTest::newRow("branded") << "kestro"
                             << "#f2f2f2"
                             << "rgba(59,130,246,90)";
    QTest::newRow("light") << "light"
                           << "#1f2937"
                           << "#9a9c9e";
}

void TestBranchPage::menu_entries_follow_the_look() {
    QFETCH(QString, look);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    write_theme(look);
    write_register("[]", R"({"01": {"name": "Центр"}})");
    // Installed before the menu is opened, because picking the first entry goes on to ask for the
    // name.
    dialogs::answer_text([](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("Север"));
    });
    auto window = branches_window();
    QVERIFY(window);
    // The menu acts on the selected branch, so a row has to be selected before the button is
    // clicked.
    window->info_panel().on_row_selected(cell(ui(window).table_branch, 0, 0));
    // Set as the callback's first step. Had no menu opened, none of the checks inside would have
    // run, and the test could not tell.
    bool seen = false;
    with_popup([&] { QTest::mouseClick(ui(window).btn_more, Qt::LeftButton); },
               [&](QMenu* menu) {
                   seen = true;
                   // A failed check in here returns from the lambda and not from the test;
                   // with_popup() then closes the menu.
                   QCOMPARE(menu->actions().size(), 2);
                   QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Переименовать"));
                   QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Удалить"));
                   QVERIFY(menu->styleSheet().contains(text));
                   QVERIFY(menu->styleSheet().contains(selected));
                   QAction* rename = menu->actions().at(0);
                   // A real click at the centre of the entry, in the menu's own coordinates, so
                   // that the menu closes and triggers the entry as it does for an operator.
                   QTest::mouseClick(menu, Qt::LeftButton, {},
                                     menu->actionGeometry(rename).center());
               });
    QVERIFY(seen);
    // Shows that the click reached the rename and that the table was listed again.
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Север"));
}

void TestBranchPage::rename_keeps_other_members() {
    // The client carries its own copy of the branch name, which the last checks compare with the
    // branch's new name.
    write_register(R"([{"number": "01/000001", "city_code": "01", "city_name": "Центр"}])",
                   R"({"01": {"name": "Центр", "date": "05.03.2024", "address": "А",
                              "branch_type": "Офис", "comment": "К"}})");
    QString asked_title, asked_label, asked_initial;
    dialogs::answer_text([&](const QString& title, const QString& label, const QString& initial) {
        asked_title = title;
        asked_label = label;
        asked_initial = initial;
        // Spaces on both sides, to show that the answer is trimmed before it is stored.
        return std::optional<QString>(QStringLiteral("  Север  "));
    });
    auto window = branches_window();
    QVERIFY(window);
    // Called without a selected row: the code passed in decides which branch is renamed.
    window->branches_page().rename_branch(QStringLiteral("01"));
    QCOMPARE(asked_title, QStringLiteral("Переименование"));
    QCOMPARE(asked_label, QStringLiteral("Введите новое название:"));
    // The dialog starts from the present name, so a small correction need not be typed from
    // scratch.
    QCOMPARE(asked_initial, QStringLiteral("Центр"));
    const Json branch = stored_cities()["01"];
    QCOMPARE(QString::fromStdString(branch["name"].get<std::string>()), QStringLiteral("Север"));
    // Renaming must replace one member and leave the others, in the same order.
    QCOMPARE(keys_of(branch),
             (std::vector<std::string>{"name", "date", "address", "branch_type", "comment"}));
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Север"));
    // Clients keep the branch name they were saved with; the clients table
    // shows the branch's new name.
    QVERIFY(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)).contains("Центр"));
    ui(window).btn_clients->click();
    // The file still says "Центр" for this client, so the table has to take the name from the
    // branch and not from the client's record.
    QCOMPARE(cell_text(ui(window).table_clients, 0, 6), QStringLiteral("Север"));
}

void TestBranchPage::rename_blank_or_cancelled_changes_nothing_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("blank") << false;
    QTest::newRow("cancelled") << true;
}

void TestBranchPage::rename_blank_or_cancelled_changes_nothing() {
    QFETCH(bool, cancelled);
    write_register("[]", R"({"01": {"name": "Центр"}})");
    const QByteArray before = test_env::read_file(cities_path());
    dialogs::answer_text([cancelled](const QString&, const QString&, const QString&) {
        // An empty optional is a cancelled dialog; three spaces are an answer that has nothing
        // left once trimmed.
        return cancelled ? std::nullopt : std::optional<QString>(QStringLiteral("   "));
    });
    auto window = branches_window();
    QVERIFY(window);
    window->branches_page().rename_branch(QStringLiteral("01"));
    // Equal bytes mean that neither answer changed anything in the file.
    QCOMPARE(test_env::read_file(cities_path()), before);
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Центр"));
}

void TestBranchPage::delete_guards_data() {
    QTest::addColumn<QByteArray>("clients");
    // Whether the question is expected. It is false in both rows, as the guard refuses first.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("message");
    // Filed under the branch, or filed elsewhere but numbered under it: the
    // branch is in use either way, and the guard says so before any question
    // (the service, asking the same, refuses a client filed meanwhile).
    QTest::newRow("branch code") << QByteArray(R"([{"number": "05/000001", "city_code": "01"}])")
                                 << false << "Нельзя удалить филиал — есть объекты";
    // Filed under 02 but numbered 01/..., so deleting 01 has to be refused because of the number
    // alone.
    QTest::newRow("number prefix") << QByteArray(R"([{"number": "01/000001", "city_code": "02"}])")
                                   << false << "Нельзя удалить филиал — есть объекты";
}

void TestBranchPage::delete_guards() {
    QFETCH(QByteArray, clients);
    QFETCH(bool, asked);
    QFETCH(QString, message);
    write_register(clients, R"({"01": {"name": "Центр"}, "02": {"name": "Юг"}})");
    const QByteArray before = test_env::read_file(cities_path());
    bool question = false;
    // Agrees to the expected wording and no other. `question` records any call, so a guard that
    // came after the question would be noticed.
    dialogs::answer_yes_no([&](const QString& title, const QString& text) {
        question = true;
        return title == QStringLiteral("Удаление") && text == QStringLiteral("Удалить филиал 01?");
    });
    auto window = branches_window();
    QVERIFY(window);
    window->branches_page().delete_branch(QStringLiteral("01"));
    QCOMPARE(question, asked);
    QCOMPARE(ui(window).label_notification->text(), message);
    QCOMPARE(test_env::read_file(cities_path()), before);
    // The table must keep both rows as well, not just the file.
    QCOMPARE(row_count(ui(window).table_branch), 2);
}

void TestBranchPage::delete_empty_branch() {
    write_register("[]", R"({"01": {"name": "Центр"}, "02": {"name": "Юг"}})");
    bool answer = false;
    // Read by reference: the same callback declines the first delete and agrees to the later ones.
    dialogs::answer_yes_no([&](const QString&, const QString&) { return answer; });
    auto window = branches_window();
    QVERIFY(window);
    // Opens the card of the branch about to be deleted, so that its closing can be checked below.
    window->info_panel().on_row_selected(cell(ui(window).table_branch, 1, 0));

    window->branches_page().delete_branch(QStringLiteral("02"));
    // Declined, so the row stays.
    QCOMPARE(row_count(ui(window).table_branch), 2);

    answer = true;
    window->branches_page().delete_branch(QStringLiteral("02"));
    QCOMPARE(row_count(ui(window).table_branch), 1);
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 1"));
    // The card showed the deleted branch and has to close with it.
    QVERIFY(!ui(window).info_panel->isVisible());
    QVERIFY(!stored_cities().contains("02"));

    // The last branch gone, the page shows its empty state again.
    window->branches_page().delete_branch(QStringLiteral("01"));
    // `answer` is still true from the delete before, so this one goes through as well.
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_empty);
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 0"));
}

void TestBranchPage::failed_write_keeps_branches_data() {
    QTest::addColumn<bool>("deleting");
    QTest::newRow("rename") << false;
    QTest::newRow("delete") << true;
}

void TestBranchPage::failed_write_keeps_branches() {
    // The failing write is brought about by a limit on file size, so the test is skipped where
    // that is not available.
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    // A write that fails (a full disk) is told as an error, not swallowed,
    // and the branches stay as they were.
    QFETCH(bool, deleting);
    write_register("[]", R"({"01": {"name": "Центр"}, "02": {"name": "Юг"}})");
    // Both kinds of answer are installed; a row uses the one its action asks for.
    dialogs::answer_yes_no([](const QString&, const QString&) { return true; });
    dialogs::answer_text([](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("Север"));
    });
    auto window = branches_window();
    QVERIFY(window);
    const QString path = storage::file_path(storage::CITIES_FILE);
    const QByteArray before = test_env::read_file(path);

    const data_lock::Hold hold; // the lock's own file is written before the disk is full
    // Just the page's call runs under the limit of zero bytes. The copy for comparison is read
    // before it and the checks come after.
    test_env::with_file_size_limit(0, [&] {
        if (deleting)
            window->branches_page().delete_branch(QStringLiteral("02"));
        else
            window->branches_page().rename_branch(QStringLiteral("01"));
    });

    QVERIFY(ui(window).label_notification->text().startsWith(QStringLiteral("Не удалось")));
    // 239,68,68 is #ef4444 in decimal, the red that also marks a taken code: the toast has to look
    // like an error, not just read like one.
    QVERIFY(ui(window).notification_widget->styleSheet().contains(QStringLiteral("239,68,68")));
    QCOMPARE(test_env::read_file(path), before);
    // The window must not run ahead of the disk: both rows and the old name are still listed.
    QCOMPARE(row_count(ui(window).table_branch), 2);
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Центр"));
}

namespace {

// The "manager" member has no field in the form and is there to show that saving keeps it. Branch
// 07 has a name alone and checks that the neighbour is left as it was.
const QByteArray EDIT_CITIES =
    R"({"05": {"name": "Центр", "date": "05.03.2024", "address": "ул. Пекина, 1",
               "branch_type": "Офис", "comment": "Главный", "manager": "Нино"},
        "07": {"name": "Запад"}})";
// One client in branch 05, which gives the count of 1 on the card and a file that must not change
// when the branch does.
const QByteArray EDIT_CLIENTS =
    R"([{"number": "05/000001", "city_code": "05", "city_name": "Центр", "name": "Альфа"}])";

// The key must be present and hold a string: reading through a const record cannot add a missing
// member.
QString text_of(const Json& record, const char* key) {
    return QString::fromStdString(record[key].get<std::string>());
}

} // namespace

// Goes from the card to the form and back, and checks that the save touches the edited members of
// this one branch and nothing else.
void TestBranchPage::edit_saves_the_branch_in_place() {
    write_register(EDIT_CLIENTS, EDIT_CITIES);
    auto window = branches_window();
    QVERIFY(window);
    edit_row(*window, 0);

    // The branch in the form, its code shown and fixed.
    QCOMPARE(window->form_mode(), FormMode::edit_branch);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Редактировать филиал"));
    QCOMPARE(ui(window).input_number->text(), QStringLiteral("05"));
    QVERIFY(ui(window).input_number->isReadOnly());
    // Clients are tied to a branch by its code, so the code is fixed here and the automatic mode,
    // which would replace it, is disabled.
    QVERIFY(!ui(window).check_auto_number->isEnabled());
    QVERIFY(!ui(window).check_auto_number->isChecked());
    QCOMPARE(ui(window).input_name->text(), QStringLiteral("Центр"));
    QCOMPARE(ui(window).input_address->text(), QStringLiteral("ул. Пекина, 1"));
    QCOMPARE(ui(window).input_type->text(), QStringLiteral("Офис"));
    QCOMPARE(ui(window).input_comment->toPlainText(), QStringLiteral("Главный"));
    QCOMPARE(ui(window).input_date->date(), QDate(2024, 3, 5));
    QVERIFY(!ui(window).input_branch->isVisible());
    // The client count stays on the preview while editing; a new branch shows 0 there.
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("Клиентов: 1"));
    // Typing into the code changes nothing.
    QTest::keyClicks(ui(window).input_number, "99");
    // A read-only field ignores key events, so the typed digits leave no trace.
    QCOMPARE(ui(window).input_number->text(), QStringLiteral("05"));

    // The spaces must be gone in the file, in the table and on the card, all of which are compared
    // below.
    ui(window).input_name->setText(QStringLiteral("  Центр-2  "));
    ui(window).input_address->setText(QStringLiteral("ул. Руставели, 3"));
    const QByteArray clients_before =
        test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
    ui(window).btn_save->click();
    QCOMPARE(ui(window).label_notification->text(), QStringLiteral("Филиал обновлен"));
    QCOMPARE(window->form_mode(), FormMode::view);

    // Updated in place: same code, same place, members it does not show kept.
    const Json cities = stored_cities();
    // The branch keeps its place: a delete followed by an insert would have put 05 after 07.
    QCOMPARE(keys_of(cities), (std::vector<std::string>{"05", "07"}));
    QCOMPARE(
        keys_of(cities["05"]),
        (std::vector<std::string>{"name", "date", "address", "branch_type", "comment", "manager"}));
    QCOMPARE(text_of(cities["05"], "name"), QStringLiteral("Центр-2"));
    QCOMPARE(text_of(cities["05"], "address"), QStringLiteral("ул. Руставели, 3"));
    // The date was not edited, but it went through the form's date field and has to come out in
    // the same text form.
    QCOMPARE(text_of(cities["05"], "date"), QStringLiteral("05.03.2024"));
    QCOMPARE(text_of(cities["05"], "manager"), QStringLiteral("Нино"));
    QCOMPARE(text_of(cities["07"], "name"), QStringLiteral("Запад"));
    // Clients keep what they were saved with.
    QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), clients_before);

    // Back on the table with the card of the edited branch, as saved.
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_branch);
    QCOMPARE(cell_text(ui(window).table_branch, 0, 1), QStringLiteral("Центр-2"));
    // After an edit the card stays open on the saved branch, so it can be looked over or edited
    // again.
    QVERIFY(ui(window).info_panel->isVisible());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Центр-2"));
    QCOMPARE(ui(window).label_value_id->text(), QStringLiteral("Код: 05"));
    QCOMPARE(ui(window).label_value_address->text(), QStringLiteral("ул. Руставели, 3"));
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Редактировать"));
    QCOMPARE(window->branches_page().get_selected_branch_code(),
             std::optional<QString>(QStringLiteral("05")));
}

void TestBranchPage::edit_refusals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("meanwhile"); // cities.json written while the form is open
    QTest::addColumn<bool>("overwrite");       // the answer to the question about it
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    // An empty "meanwhile" leaves the file alone, so the name is the sole reason for the refusal.
    QTest::newRow("blank name") << "   " << QByteArray() << false << "Введите название филиала"
                                << false;
    // Branch 05 is gone from this file. There is nothing left to overwrite, so the save is refused
    // without a question.
    QTest::newRow("deleted meanwhile") << "Новое" << QByteArray(R"({"07": {"name": "Запад"}})")
                                       << false << "Филиал не найден" << false;
    // An empty message means the toast is not compared in this row.
    QTest::newRow("changed meanwhile, keep theirs")
        << "Новое" << QByteArray(R"({"05": {"name": "Чужое"}, "07": {"name": "Запад"}})") << false
        << "" << false;
    // Same file as in the row before and a different answer, so the question alone decides the
    // outcome.
    QTest::newRow("changed meanwhile, save mine")
        << "Новое" << QByteArray(R"({"05": {"name": "Чужое"}, "07": {"name": "Запад"}})") << true
        << "Филиал обновлен" << true;
}

void TestBranchPage::edit_refusals() {
    QFETCH(QString, name);
    QFETCH(QByteArray, meanwhile);
    QFETCH(bool, overwrite);
    QFETCH(QString, message);
    QFETCH(bool, written);
    write_register(EDIT_CLIENTS, EDIT_CITIES);
    QStringList asked;
    dialogs::answer_yes_no([&](const QString&, const QString& text) {
        asked << text;
        return overwrite;
    });
    auto window = branches_window();
    QVERIFY(window);
    edit_row(*window, 0);
    // Has to come after the form is opened: the form then holds the older version and the save
    // meets a newer one on disk.
    if (!meanwhile.isEmpty())
        test_env::write_file(cities_path(), meanwhile);
    // Read after the other write, so "unchanged" below means that the other operator's version is
    // still there.
    const QByteArray before = test_env::read_file(cities_path());
    ui(window).input_name->setText(name);
    ui(window).btn_save->click();
    // "Чужое" occurs just in the rows where branch 05 was changed by someone else; those ask once,
    // the others not at all.
    const bool changed = meanwhile.contains("Чужое");
    QCOMPARE(asked.size(), changed ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(ui(window).label_notification->text(), message);
    if (written) {
        // The operator agreed to overwrite, so the typed name replaces the other one.
        QCOMPARE(text_of(stored_cities()["05"], "name"), name);
        QCOMPARE(window->form_mode(), FormMode::view);
    } else {
        QCOMPARE(test_env::read_file(cities_path()), before);
        QCOMPARE(window->form_mode(), FormMode::edit_branch); // the typing is kept
        QCOMPARE(ui(window).input_name->text(), name);
    }
}

// One panel serves branches and clients. The test goes from a branch's card to the form's preview
// and then to a client's card, so captions that were not switched at either step would show.
void TestBranchPage::card_captions_are_a_branchs() {
    write_register(EDIT_CLIENTS, EDIT_CITIES);
    auto window = branches_window();
    QVERIFY(window);
    // Captions are found by object name in the window.
    const auto caption = [&](const char* name) {
        return window->findChild<QLabel*>(QLatin1String(name));
    };
    window->info_panel().on_row_selected(cell(ui(window).table_branch, 0, 0));
    QCOMPARE(caption("label_caption_type")->text(), QStringLiteral("Тип филиала"));
    QCOMPARE(caption("label_caption_services")->text(), QStringLiteral("Клиенты"));
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("Клиентов: 1"));
    // These captions belong to client fields a branch does not have. The name doubles as the
    // failure message and tells which one is still shown.
    for (const char* hidden : {"label_caption_number", "label_caption_phones",
                               "label_caption_email", "label_caption_amount"})
        QVERIFY2(!caption(hidden)->isVisible(), hidden);
    QVERIFY(!ui(window).label_value_number->isVisible());
    QVERIFY(!ui(window).label_value_phones->isVisible());
    QVERIFY(caption("label_caption_address")->isVisible());
    QVERIFY(caption("label_caption_comment")->isVisible());

    // The branch form's preview is a branch's card too.
    ui(window).btn_edit->click();
    QCOMPARE(caption("label_caption_type")->text(), QStringLiteral("Тип филиала"));
    QVERIFY(!caption("label_caption_phones")->isVisible());
    // Leaves the form before changing the section.
    ui(window).btn_cancel->click();

    // A client's card has a client's captions again.
    ui(window).btn_clients->click();
    window->info_panel().on_row_selected(cell(ui(window).table_clients, 0, 0));
    QCOMPARE(caption("label_caption_type")->text(), QStringLiteral("Тип объекта"));
    QCOMPARE(caption("label_caption_services")->text(), QStringLiteral("Услуги"));
    // What the branch's card hid has to be shown again, or clients would lose those fields after a
    // visit to this section.
    QVERIFY(caption("label_caption_number")->isVisible());
    QVERIFY(caption("label_caption_phones")->isVisible());
    QVERIFY(ui(window).label_value_number->isVisible());
}

void TestBranchPage::rename_refreshes_the_card() {
    write_register(EDIT_CLIENTS, EDIT_CITIES);
    dialogs::answer_text([](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("Восток"));
    });
    auto window = branches_window();
    QVERIFY(window);
    // Row 1 is branch 07; its card must be open before the rename for the refresh to be seen.
    window->info_panel().on_row_selected(cell(ui(window).table_branch, 1, 0));
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Запад"));
    window->branches_page().rename_branch(QStringLiteral("07"));
    QVERIFY(ui(window).info_panel->isVisible());
    // No row is selected again after the rename, so the new name can come just from the page
    // refreshing the open card.
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Восток"));
    // The name stands in two places on a branch's card, and both have to follow.
    QCOMPARE(ui(window).label_value_branch->text(), QStringLiteral("Восток"));
    QCOMPARE(ui(window).label_value_id->text(), QStringLiteral("Код: 07"));
}

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestBranchPage)
#include "tst_branch_page.moc"
