// The information panel: the card of a selected client (from the stored
// record and the row's cells), selecting and deselecting, the edit button,
// the actions menu with deleting and the documents folder, the live preview
// of the client form and the line breaking of comments.

#include "client_form_driver.h"
#include "core/services/file_service.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/docs_folder.h"
#include "ui/qt/utils/qt_translation.h"
#include "ui/qt/windows/components/table.h"

#include <QDir>
#include <QStackedWidget>
#include <QStyleHints>

using namespace window_fixture;
using namespace form_driver;

namespace {

// Drives a main window by clicks and typed text, then compares the twelve value labels of the
// information panel with expected texts. The labels have two sources: a clicked table row, shown
// from the stored record or from its cells when the record is gone, and the open client form,
// which feeds them live. A Card is one reading of the labels; card_of() takes it and fields()
// flattens it for comparison. The register on disk is shared state: init() resets it before each
// test, and some tests rewrite it before or after building the window.
struct Card {
    QString name, id, number, date, branch, address, type, phones, email, services, amount, comment;
};

// Aggregate initialisation pairs the texts with the members by position alone. The members are all
// QString, so a swapped pair still compiles and shows up only as a failing comparison.
Card card_of(const MainWindow& w) {
    return {ui(w).label_value_name->text(),   ui(w).label_value_id->text(),
            ui(w).label_value_number->text(), ui(w).label_value_date->text(),
            ui(w).label_value_branch->text(), ui(w).label_value_address->text(),
            ui(w).label_value_type->text(),   ui(w).label_value_phones->text(),
            ui(w).label_value_email->text(),  ui(w).label_value_services->text(),
            ui(w).label_value_amount->text(), ui(w).label_value_comment->text()};
}

// Card has no comparison operator, so the tests compare lists; QCOMPARE then reports the index of
// the first difference. The order here is the order of every expected list below: index 4 is the
// branch, index 10 the amount.
QStringList fields(const Card& c) {
    return {c.name, c.id,     c.number, c.date,     c.branch, c.address,
            c.type, c.phones, c.email,  c.services, c.amount, c.comment};
}

// 65 Cyrillic letters without a space, expected to break as 30 + 30 + 5. A new letter starts at
// each break, so a cut one place off is visible. Each letter takes two bytes in UTF-8, so counting
// bytes would break after 15 letters.
const QString LONG_WORD = QString(30, u'а') + QString(30, u'б') + QString(5, u'в');

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot whose name ends in _data
// fills the table for the slot of the same name without the suffix, which then runs once per row.
class TestInfoPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        resources_rc::register_resources();
        // A failed check here stops the whole class, as Qt Test runs no test function after a
        // failed initTestCase().
        QVERIFY(!qt_translation::install(*qApp).isEmpty());
    }
    // Runs before each data row as well as before each plain test, so a register changed by one
    // row does not reach the next.
    void init() { start_from_the_sample_register(); }
    // documents_folder() installs a function that holds a reference to one of its local variables.
    // Clearing it here, which also happens after a failed check, keeps that function from being
    // called once the variable is gone.
    void cleanup() { docs_folder::set_folder_opener({}); }

    void card_texts_data();
    void card_texts();
    void card_from_cells_when_the_record_is_gone();
    void clicking_rows_opens_switches_and_closes();
    void reloading_keeps_the_card();

    void edit_button_by_state();
    void editing_a_client_that_is_gone();
    void deleting_data();
    void deleting();
    void documents_folder();

    void preview_texts();
    void preview_amount_follows_the_total_data();
    void preview_amount_follows_the_total();
    void wrap_long_text_data();
    void wrap_long_text();
};

// "record" is the JSON text of one client, and "card" holds the twelve texts expected for it in
// the order of fields(). A dash stands for a value the card has nothing to show for.
void TestInfoPanel::card_texts_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("card");
    // Parsing the sample register and dumping its first client gives the record in the register's
    // own form. The price is expected with its decimal, $ 150.0, while the next row stores the
    // integer 150 and expects 150.
    QTest::newRow("record written by the form")
        << QByteArray::fromStdString(Json::parse(CLIENTS.toStdString())[0].dump())
        << QStringList{"Альфа",
                       "400100",
                       "05/000007",
                       "05.03.2024",
                       "Центр",
                       "ул. Пекина, 1",
                       "Офис",
                       "🇬🇪 +995 555111222",
                       "Рабочая: a@alpha.ge",
                       "• Монтаж — $ 150.0",
                       "$ 150.0",
                       "—"};
    // The phones come in three shapes: code and number are joined, a number without a code is
    // trimmed from " 599 " to "599", and a bare string is taken as it is. An e-mail without a type
    // is labelled "Основная". Services without a currency show a bare price, yet the amount gets
    // ₾. The branch name in the record wins over the one in the table cell.
    QTest::newRow("several entries a line each; numbers as stored")
        << QByteArray(R"({"number": "05/000020", "city_code": "05", "city_name": "Старое имя",
              "name": "Гамма", "phones": [{"code": "🇬🇪 +995", "number": "555"},
              {"number": " 599 "}, "577 000"],
              "emails": [{"type": "Личная", "email": "g@g.ge"}, {"email": "h@h.ge"}],
              "services": [{"name": "Монтаж", "price": 150}, {"name": "Ремонт", "price": 20.5}],
              "amount": 170.5, "comment": "Коротко и ясно"})")
        << QStringList{"Гамма",
                       "—",
                       "05/000020",
                       "—",
                       "Старое имя",
                       "—",
                       "—",
                       "🇬🇪 +995 555\n599\n577 000",
                       "Личная: g@g.ge\nОсновная: h@h.ge",
                       "• Монтаж — 150\n• Ремонт — 20.5",
                       "₾ 170.5",
                       "Коротко и ясно"};
    // The single "phone" string gets +995 in front, and the amount is accepted as the text "1500".
    // With no city_name in the record, the branch "Запад" comes from the row's cell. The literal
    // is closed and reopened around LONG_WORD so that the long comment becomes part of the JSON.
    QTest::newRow("earlier record: legacy phone, no name, amount as text, branch from cells")
        << QByteArray(R"({"number": "07/000003", "date": "01.02.2023", "phone": "599000000",
              "amount": "1500", "comment": ")" +
                      LONG_WORD.toUtf8() + R"("})")
        << QStringList{
               "—",         "—",
               "07/000003", "01.02.2023",
               "Запад",     "—",
               "—",         "+995 599000000",
               "—",         "—",
               "₾ 1500",  QString(30, u'а') + "\n" + QString(30, u'б') + "\n" + QString(5, u'в')};
    // The stored amount 1550.5 is 1250.5 + 300.0 added across currencies, so the card must ignore
    // it and total the services itself. The totals group thousands and drop a zero decimal (₾
    // 1,250.5 and $ 300), while the service lines keep 300.0.
    QTest::newRow("services in two currencies: the sum per currency, never one sum")
        << QByteArray(R"({"number": "05/000030", "city_code": "05", "city_name": "Центр",
              "name": "Смешанный", "services": [
                  {"name": "Монтаж", "price": 1250.5, "currency": "GEL"},
                  {"name": "Доставка", "price": 300.0, "currency": "USD"}],
              "amount": 1550.5})")
        << QStringList{"Смешанный",
                       "—",
                       "05/000030",
                       "—",
                       "Центр",
                       "—",
                       "—",
                       "—",
                       "—",
                       "• Монтаж — ₾ 1250.5\n• Доставка — $ 300.0",
                       "₾ 1,250.5 · $ 300",
                       "—"};
    // Texts made of blanks count as empty, just like "" and the empty lists. The amount is the
    // exception: 0 is a value and shows as ₾ 0, not as a dash.
    QTest::newRow("empty and blank texts show a dash")
        << QByteArray(R"({"number": "05/000031", "city_code": "05", "city_name": "Центр",
              "date": "01.01.2024", "name": "Пусто", "id_code": "", "address": "",
              "object_type": "  ", "phones": [], "emails": [], "services": [], "amount": 0,
              "comment": " "})")
        << QStringList{"Пусто", "—", "05/000031", "01.01.2024", "Центр", "—",
                       "—",     "—", "—",         "—",          "₾ 0", "—"};
    // This record has no city_name either, so both the branch "Центр" and the amount come from the
    // row.
    QTest::newRow("zero amount shows the amount cell")
        << QByteArray(R"({"number": "05/000021", "name": "Дельта", "phones": [],
              "services": [], "amount": 0})")
        << QStringList{"Дельта", "—", "05/000021", "—", "Центр", "—",
                       "—",      "—", "—",         "—", "₾ 0", "—"};
}

void TestInfoPanel::card_texts() {
    QFETCH(QByteArray, record);
    QFETCH(QStringList, card);
    // The brackets turn the single record into a register of one client. It is written before the
    // window is built, so the table has just row 0 to click.
    write_register("[" + record + "]", CITIES);
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_cell(ui(window).table_clients, 0, 2);
    QVERIFY(!ui(window).info_panel->isHidden());
    QCOMPARE(fields(card_of(*window)), card);
    // The panel and the table each keep a selected row, and the two must agree. The optional
    // matters for this row: 0 is a valid selection, and "nothing selected" is an empty optional.
    QCOMPARE(window->info_panel().selected_row(), std::optional<int>(0));
    QCOMPARE(table::selected_info_row(ui(window).table_clients), std::optional<int>(0));
}

// The card falls back to what the table row holds. Number, date, branch, name and address survive,
// while id, type, e-mail, services and comment become dashes. The cell formats show through too:
// the phone has no flag or code, and the amount is $ 150 instead of $ 150.0.
void TestInfoPanel::card_from_cells_when_the_record_is_gone() {
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    // Another program removes the first client after the table was filled.
    Json clients = Json::parse(CLIENTS.toStdString());
    clients.erase(clients.begin());
    // refresh_data() is not called after this write, so the row of the removed client is still
    // there to click.
    write_register(QByteArray::fromStdString(clients.dump()), CITIES);
    click_row(*window, QStringLiteral("05/000007"));
    QCOMPARE(fields(card_of(*window)),
             (QStringList{"Альфа", "—", "05/000007", "05.03.2024", "Центр", "ул. Пекина, 1", "—",
                          "555111222", "—", "—", "$ 150", "—"}));
}

void TestInfoPanel::clicking_rows_opens_switches_and_closes() {
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000007"));
    QVERIFY(!ui(window).info_panel->isHidden());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Альфа"));
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Редактировать"));
    QVERIFY(!ui(window).btn_more->isHidden());

    // Clicking another row moves the open card to that client without closing the panel first.
    click_row(*window, QStringLiteral("05/000012"));
    QVERIFY(!ui(window).info_panel->isHidden());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Бета"));
    QCOMPARE(window->info_panel().selected_row(), std::optional<int>(1));

    // A second click on the selected row acts as a toggle: the panel hides, and the panel's row,
    // the table's row and the client number must all be cleared together. A leftover in one of
    // them would let an action reach a client no longer shown.
    click_row(*window, QStringLiteral("05/000012"));
    QVERIFY(ui(window).info_panel->isHidden());
    QVERIFY(!window->info_panel().selected_row());
    QVERIFY(!table::selected_info_row(ui(window).table_clients));
    QVERIFY(!window->info_panel().get_selected_client_number());
}

void TestInfoPanel::reloading_keeps_the_card() {
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000012"));
    // Reloading must find the open client again. The client number is compared because it
    // identifies the client whichever row it lands in.
    window->refresh_data();
    QVERIFY(!ui(window).info_panel->isHidden());
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Бета"));
    QCOMPARE(window->info_panel().get_selected_client_number(),
             std::optional<QString>("05/000012"));
}

// One button serves two states: with the add form open it clears the form, and with a client
// selected it opens that client for editing. Text, icon and the visibility of the actions button
// change with the state.
void TestInfoPanel::edit_button_by_state() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Очистить"));
    QCOMPARE(window->info_panel().edit_icon(), QStringLiteral("clear.svg"));
    QVERIFY(ui(window).btn_more->isHidden());
    QVERIFY(!ui(window).info_panel->isHidden());

    // While the form is open the button clears it (once the user says so,
    // and not on the second click of the double click that opened it).
    type_into(line(window.get(), "input_name"), QStringLiteral("Черновик"));
    // The second phone row gives the clearing something to remove; the row count must be back to 1
    // afterwards.
    button(window.get(), "btn_add_phone")->click();
    // With an interval of 0 the click below cannot be taken for the second half of a double click.
    // The setting belongs to the whole application, so it is put back to 400 ms once the click is
    // done.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    // The prepared answer takes the user's place at the yes/no question. It is installed before
    // the click, because the question comes up during it, and withdrawn directly after.
    dialogs::answer_yes_no([](const QString&, const QString&) { return true; });
    ui(window).btn_edit->click();
    dialogs::answer_yes_no({});
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    QCoreApplication::processEvents();
    QVERIFY(line(window.get(), "input_name")->text().isEmpty());
    QCOMPARE(rows(window.get(), "phones_container_layout"), 1);
    // Clearing empties the fields but stays in add mode; leaving the form is the job of the cancel
    // button below.
    QCOMPARE(window->form_mode(), FormMode::add);

    button(window.get(), "btn_cancel")->click();
    click_row(*window, QStringLiteral("05/000007"));
    QCOMPARE(ui(window).btn_edit->text(), QStringLiteral("  Редактировать"));
    QCOMPARE(window->info_panel().edit_icon(), QStringLiteral("edit.svg"));
    ui(window).btn_edit->click();
    QCOMPARE(window->form_mode(), FormMode::edit);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Редактировать объект"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Редактирование клиента"));
    // Loading the record into the form must leave the card as it was. The price is still $ 150.0,
    // although a price typed as 150 previews as $ 150 in preview_texts().
    QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Альфа"));
    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("• Монтаж — $ 150.0"));
}

// The record disappears between selecting the client and pressing edit. The button has to look it
// up again, and on failure it reports this and leaves no trace of an edit: view mode, no client
// number in the form, the client page still in front.
void TestInfoPanel::editing_a_client_that_is_gone() {
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000007"));
    Json clients = Json::parse(CLIENTS.toStdString());
    clients.erase(clients.begin());
    write_register(QByteArray::fromStdString(clients.dump()), CITIES);
    ui(window).btn_edit->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент не найден"));
    QCOMPARE(window->form_mode(), FormMode::view);
    QVERIFY(!window->client_form().editing_client_number());
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
}

void TestInfoPanel::deleting_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestInfoPanel::deleting() {
    QFETCH(bool, yes);
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 2"));
    click_row(*window, QStringLiteral("05/000007"));
    // The raw bytes are kept so that answering "Нет" can be shown to leave the file untouched,
    // down to its formatting.
    const QByteArray before = clients_file();

    QString question;
    QStringList buttons;
    bool no_by_default = false;
    // The handlers are set up before the click, since a modal menu or box holds up the calling
    // code until it closes. They are nested in the order of appearance: the menu handler arranges
    // for the question box and then picks the entry that brings it up.
    when_modal([&](QWidget* menu) {
        when_modal([&, yes](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            // A widget that is not a message box gives a null cast. The question then stays empty
            // and the comparison after the click fails, instead of the handler crashing.
            question = message ? message->windowTitle() + " | " + message->text() : QString();
            // A stray Enter answers "Нет".
            no_by_default = message && message->defaultButton() == message->button(QMessageBox::No);
            // Asking for the buttons in a fixed order makes the list independent of how the
            // platform arranges them. A missing button shortens the list, and the ampersand of a
            // keyboard shortcut is removed from the text.
            for (const QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No})
                if (QAbstractButton* button = message ? message->button(which) : nullptr)
                    buttons << button->text().remove(u'&');
            press_message_button(box, yes ? QMessageBox::Yes : QMessageBox::No);
        });
        pick_menu_entry(menu, QStringLiteral("Удалить"));
    });
    // The click comes back after the menu and the box have closed, so the captured variables are
    // filled by now. They are checked out here because a failed QCOMPARE inside a lambda leaves
    // just the lambda, not the test.
    ui(window).btn_more->click();

    // The question names the client and answers in Russian.
    QCOMPARE(question, QStringLiteral("Удаление | Удалить объект 05/000007 — Альфа?"));
    QCOMPARE(buttons, (QStringList{"Да", "Нет"}));
    QVERIFY(no_by_default);
    if (yes) {
        QCOMPARE(toast(*window), QStringLiteral("Клиент удалён"));
        // The expected register is the sample without its first client. Comparing the dumps also
        // checks that the remaining record keeps its content.
        Json expected = Json::parse(CLIENTS.toStdString());
        expected.erase(expected.begin());
        QCOMPARE(clients_json().dump(), expected.dump());
        QVERIFY(ui(window).info_panel->isHidden());
        QVERIFY(!window->info_panel().selected_row());
        QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 1"));
        QCOMPARE(row_count(ui(window).table_clients), 1);
    } else {
        QCOMPARE(clients_file(), before);
        QVERIFY(!ui(window).info_panel->isHidden());
        QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("Альфа"));
        QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 2"));
    }
}

void TestInfoPanel::documents_folder() {
    QStringList opened;
    // The replacement records the folder it is asked to open, so the test starts no file manager.
    docs_folder::set_folder_opener([&opened](const QString& folder) { opened << folder; });
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000012"));
    const QByteArray before = clients_file();
    when_modal([](QWidget* menu) {
        auto* entries = qobject_cast<QMenu*>(menu);
        QVERIFY(entries && entries->minimumWidth() >= 150);
        // QMenu::actions() includes separators, so one added to the menu changes this count as
        // well.
        QCOMPARE(entries->actions().size(), 4);
        pick_menu_entry(menu, QStringLiteral("Документы"));
    });
    ui(window).btn_more->click();
    // The slash in the client number 05/000012 becomes an underscore. Left in, it would name a
    // folder 000012 inside a folder 05.
    const QString folder = QDir(file_service::docs_base_dir()).filePath("05_000012");
    // The list must hold exactly one entry: a second opening fails the test as much as a wrong
    // folder does. The folder must also exist afterwards, and the register must not have changed.
    QCOMPARE(opened, QStringList{folder});
    QVERIFY(QDir(folder).exists());
    QCOMPARE(clients_file(), before);
    QVERIFY(!ui(window).info_panel->isHidden());
}

void TestInfoPanel::preview_texts() {
    auto window = make_window();
    show(*window);
    // The form proposes 05/000013, one past the sample's 05/000012, with today's date. Its first
    // service row already has a name but no price, so the preview shows the name alone and a dash
    // for the amount.
    open_add_form(*window);
    // The preview starts from the form as it opens.
    QCOMPARE(fields(card_of(*window)),
             (QStringList{"—", "—", "05/000013", QDate::currentDate().toString("dd.MM.yyyy"),
                          "Центр", "—", "—", "—", "—", "• Монтаж", "—", "—"}));

    // Blanks around the name are typed on purpose; the preview must show the trimmed text. The
    // e-mail and the comment below get the same treatment.
    type_into(line(window.get(), "input_name"), QStringLiteral("  Гамма "));
    type_into(line(window.get(), "input_id"), QStringLiteral("400"));
    type_into(line(window.get(), "input_address"), QStringLiteral("Батуми"));
    type_into(line(window.get(), "input_type"), QStringLiteral("Дом"));
    choose(box(window.get(), "input_phone_type"), QStringLiteral("Рабочий"));
    type_into(line(window.get(), "input_phone"), QStringLiteral("555"));
    button(window.get(), "btn_add_phone")->click();
    // Row 1 is the one just added. The first phone row is row 0 of its layout, and position 2
    // within a row is the number, after type and code.
    type_into(in_row<QLineEdit>(window.get(), "phones_container_layout", 1, 2),
              QStringLiteral("599"));
    type_into(line(window.get(), "input_email"), QStringLiteral(" a@b.ge "));
    button(window.get(), "btn_add_email")->click();
    // The added e-mail row is row 0 here, unlike with phones and services, because the first
    // e-mail row is not an item of this layout.
    choose(in_row<QComboBox>(window.get(), "emails_container_layout", 0, 0),
           QStringLiteral("Личная"));
    type_into(in_row<QLineEdit>(window.get(), "emails_container_layout", 0, 1),
              QStringLiteral("c@d.ge"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("150"));
    choose(box(window.get(), "input_service_currency"), QStringLiteral("USD"));
    button(window.get(), "btn_add_service")->click();
    type_into(in_row<QLineEdit>(window.get(), "services_container_layout", 1, 1),
              QStringLiteral("20"));
    // The second service is in AMD while the first is in USD. There is no meaningful single total
    // then, and the amount becomes "Разные валюты".
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 1, 2),
           QStringLiteral("AMD"));
    find<QTextEdit>(window.get(), "input_comment")->setPlainText(" " + LONG_WORD + " ");
    // Another branch brings another number: the preview moves from 05/000013 to 07/000001, the
    // first one for that branch.
    choose(box(window.get(), "input_branch"), QStringLiteral("Запад"));
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 1, 0),
           QStringLiteral("Свой вариант...")); // typing, nothing typed yet

    // The preview is formatted differently from a stored card. Phones and e-mails get a bullet and
    // their type, prices appear as typed, and mixed currencies give a notice instead of one sum
    // per currency. The service without a name keeps its line, "• — ֏ 20".
    QCOMPARE(
        fields(card_of(*window)),
        (QStringList{"Гамма", "400", "07/000001", QDate::currentDate().toString("dd.MM.yyyy"),
                     "Запад", "Батуми", "Дом", "• Рабочий — 🇬🇪 +995 555\n• Основной — 🇬🇪 +995 599",
                     "• Основная — a@b.ge\n• Личная — c@d.ge", "• Монтаж — $ 150\n• — ֏ 20",
                     "Разные валюты",
                     QString(30, u'а') + "\n" + QString(30, u'б') + "\n" + QString(5, u'в')}));
}

// The amount label follows the computed total, not the typed text: 150 becomes ₾ 150.0, with GEL
// as the currency of an untouched service row. An empty price gives a dash, not a zero.
void TestInfoPanel::preview_amount_follows_the_total_data() {
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::newRow("no price") << ""
                              << "—";
    QTest::newRow("one currency") << "150"
                                  << "₾ 150.0";
}

void TestInfoPanel::preview_amount_follows_the_total() {
    QFETCH(QString, price);
    QFETCH(QString, amount);
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    type_into(line(window.get(), "input_service_price"), price);
    QCOMPARE(ui(window).label_value_amount->text(), amount);
}

// The rows fix the rule: a word longer than 30 characters gets a line break after every 30, and
// everything else stays as it is.
void TestInfoPanel::wrap_long_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("one word of 65 letters")
        << LONG_WORD << QString(30, u'а') + "\n" + QString(30, u'б') + "\n" + QString(5, u'в');
    QTest::newRow("short words unchanged") << "Звонить после 10"
                                           << "Звонить после 10";
    // The limit is inclusive: 30 characters stay whole, and the break comes with the 31st.
    QTest::newRow("exactly the limit") << QString(30, u'x') << QString(30, u'x');
    // The count starts anew with each word. The "a" and the two blanks before it do not shorten
    // the first piece, so 31 letters split into 30 + 1, and the trailing blank stays.
    QTest::newRow("spaces kept in place") << "a  " + QString(31, u'x') + " "
                                          << "a  " + QString(30, u'x') + "\nx ";
    // This emoji takes two QChars, so 31 of them are 62 units. The break belongs after 30 emojis,
    // or 60 units; counting units would put it after 15.
    QTest::newRow("characters, not bytes or halves")
        << QString("😀").repeated(31) << QString("😀").repeated(30) + "\n😀";
    // Only blanks separate words here, so the 41 characters form one word. The first 30 are 20 a,
    // the line break and 9 b, which leaves 11 b for the next piece.
    QTest::newRow("a line break is part of its word")
        << QString(20, u'a') + "\n" + QString(20, u'b')
        << QString(20, u'a') + "\n" + QString(9, u'b') + "\n" + QString(11, u'b');
    QTest::newRow("empty") << ""
                           << "";
}

void TestInfoPanel::wrap_long_text() {
    QFETCH(QString, text);
    QFETCH(QString, wrapped);
    QCOMPARE(info_card::wrap_long_text(text), wrapped);
}

// The macro supplies main() with the QApplication that qApp refers to. The include after it is
// needed because a Q_OBJECT class defined in a .cpp file has its moc code compiled along with that
// file.
QTEST_MAIN(TestInfoPanel)
#include "tst_info_panel.moc"
