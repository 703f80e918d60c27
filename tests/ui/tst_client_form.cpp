// The client form driven through its widgets: rows, the running total,
// numbering and its live check, validation, the record written (member
// order included), editing, and a failed write that changes nothing. The
// boxes' lists are tst_client_form_lists.

#include "client_form_driver.h"
#include "core/storage/register_cache.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/forms/form_rows.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

using namespace window_fixture;
using namespace form_driver;

namespace {

// The expected date in the record layout test comes from the machine's clock. Day and month are
// zero-padded, so 5 March 2024 reads 05.03.2024.
QString today() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString dump(const Json& value) {
    return QString::fromStdString(value.dump(1));
}

} // namespace

// Each test builds its own window and drives it by widget names and row positions, so renaming a
// widget or moving a column in a form row breaks the lookups here. The expected texts are the
// Russian strings the user sees, compared whole, so a changed wording has to be changed here too.
class TestClientForm : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the first test and therefore of the first window.
    void initTestCase() { resources_rc::register_resources(); }
    // Qt Test calls this before each test function and again before each data row, so a client
    // saved by one row is not seen by the next. A test that needs another register writes it in
    // its own body, before it makes the window.
    void init() { start_from_the_sample_register(); }

    void new_client_is_saved_in_the_record_layout();
    void edit_moves_client_to_another_branch();
    void imported_amount_survives_an_edit();
    // Qt Test pairs a slot ending in _data with the slot of the same name without the ending and
    // runs the latter once per row of the table. The two have to be renamed together, or the test
    // runs without its data.
    void validation_messages_data();
    void validation_messages();
    void zero_negative_and_comma_prices_are_saved();
    void clients_without_services_are_saved();
    void form_fits_the_smallest_window_data();
    void form_fits_the_smallest_window();
    void phones_as_typed_are_stored_as_digits();
    void add_button_by_section_data();
    void add_button_by_section();
    void reopened_form_is_empty();

    void automatic_numbering();
    void number_labels_data();
    void number_labels();
    void email_labels();

    void running_total_data();
    void running_total();
    void removing_a_service_row_updates_total_and_preview();

    void failed_write_changes_nothing();
};

void TestClientForm::new_client_is_saved_in_the_record_layout() {
    QTest::qWait(60); // files written this instant are read again at the next use
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QCOMPARE(window->form_mode(), FormMode::add);
    // The sample register has 05/000007 and 05/000012, and the number offered is 05/000013: one
    // above the highest in the branch, not the first gap.
    QCOMPARE(line(window.get(), "input_number")->text(), QStringLiteral("05/000013"));

    type_into(line(window.get(), "input_name"), QStringLiteral("ООО Гамма"));
    type_into(line(window.get(), "input_id"), QStringLiteral("400200"));
    type_into(line(window.get(), "input_address"), QStringLiteral("ул. Руставели, 5"));
    type_into(line(window.get(), "input_type"), QStringLiteral("Склад"));
    // The blanks at both ends are there to be trimmed: the expected record holds "Звонить после
    // 10" without them, while the blanks inside the text stay.
    find<QTextEdit>(window.get(), "input_comment")
        ->setPlainText(QStringLiteral(" Звонить после 10 "));

    choose(box(window.get(), "input_phone_type"), QStringLiteral("Рабочий"));
    choose(box(window.get(), "input_phone_code"), QStringLiteral("🇰🇿 +7"));
    type_into(line(window.get(), "input_phone"), QStringLiteral("7011234567"));
    button(window.get(), "btn_add_phone")->click();
    // Row 0 is the phone row the form opens with, so the first added one is row 1. Its positions
    // are type, code and number. The code is left as it came, which is why the record expects the
    // preset +995 for this phone while the first one has the chosen +7.
    choose(in_row<QComboBox>(window.get(), "phones_container_layout", 1, 0),
           QStringLiteral("WhatsApp"));
    type_into(in_row<QLineEdit>(window.get(), "phones_container_layout", 1, 2),
              QStringLiteral("599000111"));

    type_into(line(window.get(), "input_email"), QStringLiteral("info@gamma.ge"));
    button(window.get(), "btn_add_email")->click();
    // Unlike phones and services, the first e-mail field is not a row of this container: a fresh
    // form has zero rows here, so the first added address is row 0. In the record the fixed field
    // still comes first, with the type "Основная".
    choose(in_row<QComboBox>(window.get(), "emails_container_layout", 0, 0),
           QStringLiteral("Бухгалтерия"));
    // With no dot after the @ the address counts as odd, yet it does not stop the save. It is
    // stored as typed, with "warning": true beside it.
    type_into(in_row<QLineEdit>(window.get(), "emails_container_layout", 0, 1),
              QStringLiteral("buh@gamma"));

    type_into(line(window.get(), "input_service_price"), QStringLiteral("100"));
    choose(box(window.get(), "input_service_currency"), QStringLiteral("USD"));
    button(window.get(), "btn_add_service")->click();
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 1, 0),
           QStringLiteral("Ремонт"));
    type_into(in_row<QLineEdit>(window.get(), "services_container_layout", 1, 1),
              QStringLiteral("50.5"));
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 1, 2),
           QStringLiteral("USD"));
    button(window.get(), "btn_add_service")->click();
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 2, 0),
           QStringLiteral("Доставка"));
    type_into(in_row<QLineEdit>(window.get(), "services_container_layout", 2, 1),
              QStringLiteral("20"));
    choose(in_row<QComboBox>(window.get(), "services_container_layout", 2, 2),
           QStringLiteral("EUR"));
    // With two currencies on the form the line shows words in place of a sum, though the record
    // still gets an amount: 100 + 50.5 + 20 = 170.5, regardless of currency. The split is kept in
    // totals_by_currency, USD 150.5 and EUR 20.0.
    QCOMPARE(line(window.get(), "input_total")->text(),
             QStringLiteral("Итоговая сумма — Разные валюты"));

    const Json before = clients_json();
    // The counter is sampled right before the click so that the difference covers the save alone.
    // The wait at the top of the test matters here: a register file written a moment ago would be
    // read again at the next use and raise the count.
    const int reads = register_cache::clients_reads();
    button(window.get(), "btn_save")->click();
    QCOMPARE(register_cache::clients_reads(), reads); // the register is not read again

    // The order of members below is part of the expectation, since the texts are compared. Prices
    // typed as "100" and "20" are expected as the floating numbers 100.0 and 20.0. The only
    // placeholder is the date.
    const Json expected_record = Json::parse(QStringLiteral(R"({
        "number": "05/000013", "city_code": "05", "city_name": "Центр", "date": "%1",
        "name": "ООО Гамма", "id_code": "400200", "address": "ул. Руставели, 5",
        "emails": [{"type": "Основная", "email": "info@gamma.ge", "warning": false},
                   {"type": "Бухгалтерия", "email": "buh@gamma", "warning": true}],
        "phones": [{"type": "Рабочий", "code": "🇰🇿 +7", "number": "7011234567"},
                   {"type": "WhatsApp", "code": "🇬🇪 +995", "number": "599000111"}],
        "object_type": "Склад",
        "services": [{"name": "Монтаж", "price": 100.0, "currency": "USD"},
                     {"name": "Ремонт", "price": 50.5, "currency": "USD"},
                     {"name": "Доставка", "price": 20.0, "currency": "EUR"}],
        "amount": 170.5, "totals_by_currency": {"USD": 150.5, "EUR": 20.0},
        "comment": "Звонить после 10"})")
                                                 .arg(today())
                                                 .toStdString());
    // The expected register is the earlier one with the new record at its end, so the comparison
    // also catches a change to the clients that were already there or to their order.
    Json expected = before;
    expected.push_back(expected_record);
    QCOMPARE(dump(clients_json()), dump(expected));

    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    QCOMPARE(window->form_mode(), FormMode::view);
    QVERIFY(!window->client_form().editing_client_number());
    QCOMPARE(window->page_mode(), PageMode::clients);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
    // Two sample clients and the new one make three rows. The table shows the new client last, at
    // row 2, without the test leaving the page or asking for a refresh.
    QCOMPARE(row_count(ui(window).table_clients), 3);
    QCOMPARE(cell_text(ui(window).table_clients, 2, 0), QStringLiteral("05/000013"));
    QVERIFY(ui(window).info_panel->isHidden());
}

// Choosing another branch for a stored client changes the prefix of its number and keeps the
// digits, so 05/000007 becomes 07/000007. The record is replaced in its place, not removed and
// appended.
void TestClientForm::edit_moves_client_to_another_branch() {
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000007"));
    button(window.get(), "btn_edit")->click();
    QCOMPARE(window->form_mode(), FormMode::edit);
    QCOMPARE(window->client_form().editing_client_number(),
             std::optional<QString>(QStringLiteral("05/000007")));
    // In edit mode the field holds just the digits, and the prefix comes from the selected branch.
    // The automatic numbering box is disabled, so a stored number cannot be swapped for the next
    // free one.
    QCOMPARE(line(window.get(), "input_number")->text(), QStringLiteral("000007"));
    QVERIFY(!find<QCheckBox>(window.get(), "check_auto_number")->isEnabled());

    choose(box(window.get(), "input_branch"), QStringLiteral("Запад"));
    type_into(line(window.get(), "input_name"), QStringLiteral("Альфа-2"));
    // Pending events are handled before the verdict is read, so a check queued by the typing or by
    // the change of branch has had its turn.
    QCoreApplication::processEvents();
    QCOMPARE(label(window.get(), "label_number_validation")->text(),
             QStringLiteral("✔ Номер свободен"));
    button(window.get(), "btn_save")->click();

    Json expected = Json::parse(CLIENTS.toStdString());
    // Only the first client is replaced, and the second has to come out as it was. The branch code
    // and name follow the new number, while the date stays 05.03.2024 and does not become the day
    // of the edit.
    expected[0] = Json::parse(R"({
        "number": "07/000007", "city_code": "07", "city_name": "Запад", "date": "05.03.2024",
        "name": "Альфа-2", "id_code": "400100", "address": "ул. Пекина, 1",
        "emails": [{"type": "Рабочая", "email": "a@alpha.ge", "warning": false}],
        "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555111222"}],
        "object_type": "Офис",
        "services": [{"name": "Монтаж", "price": 150.0, "currency": "USD"}],
        "amount": 150.0, "totals_by_currency": {"USD": 150.0}, "comment": ""})");
    QCOMPARE(dump(clients_json()), dump(expected));
    QCOMPARE(toast(*window), QStringLiteral("Клиент обновлен"));
    // Saving ends the edit completely: the form forgets whose record it held, and the numbering
    // box can be used again for the next new client.
    QVERIFY(!window->client_form().editing_client_number());
    QVERIFY(find<QCheckBox>(window.get(), "check_auto_number")->isEnabled());
}

// An amount worked out from the services would be 0 here, because there are none. The stored
// 5000.0 therefore has to be carried through the edit, along with its currency, and not
// recalculated.
void TestClientForm::imported_amount_survives_an_edit() {
    // A client brought in from a sheet: an amount in dollars, no service lines.
    Json clients = Json::parse(CLIENTS.toStdString());
    clients.push_back(Json::parse(R"({"number": "05/000050", "city_code": "05",
        "date": "05.03.2024", "name": "Импорт", "id_code": "", "address": "", "phones": [],
        "object_type": "", "amount": 5000.0, "services": [],
        "totals_by_currency": {"USD": 5000.0}})"));
    // The register is stored before the window is made, so the window starts with the imported
    // client already in it.
    store_register(clients, CITIES);
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000050"));
    button(window.get(), "btn_edit")->click();
    // The form shows the stored amount, and saving an edit keeps it.
    QCOMPARE(line(window.get(), "input_total")->text(),
             QStringLiteral("Итоговая сумма — $ 5000.0 (сохранённая сумма)"));
    type_into(line(window.get(), "input_address"), QStringLiteral("ул. Новая, 2"));
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент обновлен"));
    // The imported client was pushed last and an edit keeps a record's place, so the last record
    // is the edited one.
    const Json saved = clients_json().back();
    QCOMPARE(saved["address"], Json("ул. Новая, 2"));
    QCOMPARE(saved["amount"], Json(5000.0));
    QCOMPARE(saved["totals_by_currency"], Json::parse(R"({"USD": 5000.0})"));
    QCOMPARE(saved["services"], Json::array());
}

// Each row is a form that must not be saved, with the full text of its message. Faults are
// reported together, in the order number, phones, services, joined by " • ". The first service row
// keeps its preset name, hence "Монтаж" in the price messages.
void TestClientForm::validation_messages_data() {
    QTest::addColumn<QString>("number_part");
    QTest::addColumn<QStringList>("phones");
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<bool>("first_name_typed_empty");
    QTest::addColumn<QString>("message");
    const QString digits_only = QStringLiteral("Телефон должен содержать только цифры");
    QTest::newRow("empty number") << "" << QStringList{} << QStringList{"10"} << false
                                  << "Номер договора обязателен";
    QTest::newRow("letters in the number")
        << "12a456" << QStringList{} << QStringList{"10"} << false
        << "Номер договора должен содержать только цифры";
    QTest::newRow("five digits") << "12345" << QStringList{} << QStringList{"10"} << false
                                 << "Номер договора должен содержать 6 цифр";
    // The form opens on branch 05, so the digits 000007 make 05/000007, which a sample client
    // already has.
    QTest::newRow("number of another client")
        << "000007" << QStringList{} << QStringList{"10"} << false << "Номер договора уже занят";
    // There is one message per wrong phone, so the same sentence appears twice. The empty phone
    // between them adds nothing: a blank row is not an error.
    QTest::newRow("two phones with letters, an empty one between")
        << "000100" << QStringList{"55a", "", "x1"} << QStringList{"10"} << false
        << digits_only + " • " + digits_only;
    QTest::newRow("first service without a price")
        << "000100" << QStringList{} << QStringList{""} << false
        << "Цена услуги 'Монтаж' должна быть числом";
    // A comma is taken as the decimal separator, as in "1250,50". That leaves "1,000.5" with two
    // separators, so it is refused instead of being read as a thousand and a half.
    QTest::newRow("thousands separator") << "000100" << QStringList{} << QStringList{"1,000.5"}
                                         << false << "Цена услуги 'Монтаж' должна быть числом";
    // A general number parser would take 1e3 as 1000. The form accepts a price in plain notation
    // only.
    QTest::newRow("exponent") << "000100" << QStringList{} << QStringList{"1e3"} << false
                              << "Цена услуги 'Монтаж' должна быть числом";
    QTest::newRow("name left empty while typing") << "000100" << QStringList{} << QStringList{"10"}
                                                  << true << "У услуги должно быть название";
    QTest::newRow("several at once, in order")
        << "" << QStringList{"abc"} << QStringList{"10", "x"} << false
        << "Номер договора обязателен • " + digits_only +
               " • Цена услуги 'Монтаж' должна быть числом";
}

void TestClientForm::validation_messages() {
    QFETCH(QString, number_part);
    QFETCH(QStringList, phones);
    QFETCH(QStringList, prices);
    QFETCH(bool, first_name_typed_empty);
    QFETCH(QString, message);
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    // While numbering is automatic the field is read-only and filled by the form, so the box has
    // to be switched off before a number can be typed.
    find<QCheckBox>(window.get(), "check_auto_number")->click();
    type_into(line(window.get(), "input_number"), number_part);
    for (int i = 0; i < phones.size(); ++i) {
        if (i > 0)
            button(window.get(), "btn_add_phone")->click();
        type_into(in_row<QLineEdit>(window.get(), "phones_container_layout", i, 2), phones[i]);
    }
    for (int i = 0; i < prices.size(); ++i) {
        if (i > 0)
            button(window.get(), "btn_add_service")->click();
        QLineEdit* price = in_row<QLineEdit>(window.get(), "services_container_layout", i, 1);
        // An empty price is one the user typed and erased: the row is filled in.
        if (prices[i].isEmpty())
            type_into(price, QStringLiteral("5"));
        type_into(price, prices[i]);
    }
    if (first_name_typed_empty) {
        // Picking the "own variant" entry turns the box into an editable one. Saving without
        // typing anything there gives a service with a price but no name, which is the case under
        // test.
        choose(box(window.get(), "input_service_name"), QStringLiteral("Свой вариант..."));
        QVERIFY(box(window.get(), "input_service_name")->isEditable());
    }
    // The register is kept as raw bytes, so the comparison after the click notices even a rewrite
    // that leaves the data equal but changes the layout.
    const QByteArray before = clients_file();
    const QString name = line(window.get(), "input_name")->text();

    button(window.get(), "btn_save")->click();

    QCOMPARE(toast(*window), message);
    QCOMPARE(clients_file(), before);
    QCOMPARE(window->form_mode(), FormMode::add);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    QCOMPARE(line(window.get(), "input_number")->text(), number_part);
    // A refused save leaves the rows on the form for correcting. The lower bound of 1 stands for
    // the service row that a form has from the start.
    QCOMPARE(rows(window.get(), "services_container_layout"), qMax<qsizetype>(1, prices.size()));
}

void TestClientForm::zero_negative_and_comma_prices_are_saved() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    const QStringList prices{"0", "-5", "10", "1250,50"};
    for (int i = 0; i < prices.size(); ++i) {
        if (i > 0)
            button(window.get(), "btn_add_service")->click();
        // The currency boxes are left alone, so the four lines share the preset GEL and the total
        // can be one sum.
        type_into(in_row<QLineEdit>(window.get(), "services_container_layout", i, 1), prices[i]);
    }
    // The running total skips what is not above zero; a comma is the
    // decimal separator at saving as in the total.
    QCOMPARE(line(window.get(), "input_total")->text(),
             QStringLiteral("Итоговая сумма — ₾ 1260.5"));
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    const Json saved = clients_json().back();
    QCOMPARE(dump(saved["services"]), dump(Json::parse(R"([
        {"name": "Монтаж", "price": 0.0, "currency": "GEL"},
        {"name": "Монтаж", "price": -5.0, "currency": "GEL"},
        {"name": "Монтаж", "price": 10.0, "currency": "GEL"},
        {"name": "Монтаж", "price": 1250.5, "currency": "GEL"}])")));
    // The stored amount counts the negative line that the running total left out: 0 - 5 + 10 +
    // 1250.5 = 1255.5, against 10 + 1250.5 = 1260.5 on the form. The two figures differ by design
    // of this test's prices, so neither can stand in for the other.
    QCOMPARE(saved["amount"].get<double>(), 1255.5);
    QCOMPARE(dump(saved["totals_by_currency"]), dump(Json::parse(R"({"GEL": 1255.5})")));
}

void TestClientForm::clients_without_services_are_saved() {
    auto window = make_window();
    show(*window);
    // A new client: the service row shows its name but nobody filled it in.
    open_add_form(*window);
    // The name box is filled from the start, so a name being shown cannot mean that the user
    // entered a service. Untouched rows are left out of the record.
    QVERIFY(!box(window.get(), "input_service_name")->currentText().isEmpty());
    type_into(line(window.get(), "input_name"), QStringLiteral("Гамма"));
    button(window.get(), "btn_add_service")->click(); // a second row, left as it came
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    QCOMPARE(dump(clients_json().back()["services"]), dump(Json::array()));

    // A stored client without services is edited and saved as it is.
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("05/000012"));
    button(window.get(), "btn_edit")->click();
    QCOMPARE(window->form_mode(), FormMode::edit);
    QVERIFY(line(window.get(), "input_service_price")->text().isEmpty());
    type_into(line(window.get(), "input_name"), QStringLiteral("Бета-2"));
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент обновлен"));
    QCOMPARE(clients_json()[1]["name"], Json("Бета-2"));
    QCOMPARE(dump(clients_json()[1]["services"]), dump(Json::array()));

    // A row the user chose a name for and left without a price is refused.
    open_add_form(*window);
    // "Монтаж" is the name already shown, yet choosing it marks the row as filled in by the user.
    // From then on the row needs a price, and the save is refused instead of dropping the row.
    choose(box(window.get(), "input_service_name"), QStringLiteral("Монтаж"));
    const QByteArray before = clients_file();
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Цена услуги 'Монтаж' должна быть числом"));
    QCOMPARE(clients_file(), before);
}

void TestClientForm::form_fits_the_smallest_window_data() {
    QTest::addColumn<QString>("look");
    for (const char* look : {"kestro", "dark", "light"})
        QTest::newRow(look) << look;
}

void TestClientForm::form_fits_the_smallest_window() {
    QFETCH(QString, look);
    // A branch with a long name, as offices name them.
    write_register(CLIENTS, R"({"05": {"name": "Центр"},
        "07": {"name": "Западный региональный филиал по обслуживанию"}})");
    write_theme(look);
    theme::apply_theme(*qApp);
    // The style sheet belongs to the whole application and would reach later tests. The guard
    // clears it on every way out, including the early return of a failed QCOMPARE. Being declared
    // before the window, it runs after the window is destroyed.
    const auto restore_look = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    auto window = make_window();
    window->resize(1000, 600);
    show(*window);
    // A layout whose minimum is larger would have pushed the window past 1000 by 600. Without this
    // check the measurements below could pass on a wider window than the one meant.
    QCOMPARE(window->size(), QSize(1000, 600));
    open_add_form(*window);
    choose(box(window.get(), "input_branch"),
           QStringLiteral("Западный региональный филиал по обслуживанию"));
    // The added rows carry controls of their own, such as the remove button, so the form is
    // measured with an extra row in each section and with the long branch name selected.
    for (const char* add : {"btn_add_phone", "btn_add_email", "btn_add_service"})
        button(window.get(), add)->click();
    QTest::qWait(50);

    // Nothing scrolls sideways: every field and button is in sight.
    auto* area = find<QScrollArea>(window.get(), "scrollArea_4");
    QWidget* viewport = area->viewport();
    // A horizontal scroll bar with maximum 0 has nowhere to go, which means the content is no
    // wider than the viewport. On failure the message gives both widths.
    QVERIFY2(area->horizontalScrollBar()->maximum() == 0,
             qPrintable(QStringLiteral("the form needs %1 px, it has %2")
                            .arg(area->widget()->minimumSizeHint().width())
                            .arg(viewport->width())));
    for (const char* name : {"input_number", "input_branch", "input_date", "btn_add_phone",
                             "btn_add_email", "btn_add_service", "input_service_currency"}) {
        auto* widget = find<QWidget>(window.get(), name);
        // Positions are taken relative to the viewport, because that is the part in sight.
        // QRect::right() is the last pixel inside the rectangle: a field 20 wide starting at 580
        // ends at 599 and still fits a viewport of 600.
        const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        QVERIFY2(place.left() >= 0 && place.right() < viewport->width(), name);
    }
    for (QPushButton* minus :
         area->findChildren<QPushButton*>(QLatin1String(form_rows::REMOVE_BUTTON_NAME))) {
        const QRect place(minus->mapTo(viewport, QPoint(0, 0)), minus->size());
        QVERIFY(place.right() < viewport->width());
    }
}

void TestClientForm::phones_as_typed_are_stored_as_digits() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    // The blank and the dashes are dropped at saving, so the record gets 555123456. In the second
    // form the last character is the Cyrillic letter "б", which resembles a 6; it is not a
    // separator, so the phone is refused and not shortened.
    type_into(line(window.get(), "input_phone"), QStringLiteral("555 12-34-56"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("10"));
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    QCOMPARE(clients_json().back()["phones"][0]["number"], Json("555123456"));

    open_add_form(*window);
    type_into(line(window.get(), "input_phone"), QStringLiteral("555 12-34-5б"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("10"));
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Телефон должен содержать только цифры"));
}

// In no row does the add button open the form. An empty message means that no note appears either.
void TestClientForm::add_button_by_section_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("branches");
    QTest::addColumn<QString>("message");
    QTest::newRow("home") << "btn_home" << true << "Раздел «Главная» пока в разработке";
    QTest::newRow("staff") << "btn_staff" << true << "Раздел «Сотрудники» пока в разработке";
    // The finance and archive pages add nothing (their add button is hidden):
    // no form, no note.
    QTest::newRow("finance") << "btn_finance" << true << "";
    QTest::newRow("archive") << "btn_archive" << true << "";
    QTest::newRow("clients without a branch")
        << "btn_clients" << false << "Сперва добавьте хотя бы один филиал";
}

void TestClientForm::add_button_by_section() {
    QFETCH(QString, section);
    QFETCH(bool, branches);
    QFETCH(QString, message);
    if (!branches)
        write_register("[]", "{}");
    auto window = make_window();
    show(*window);
    find<QPushButton>(window.get(), section.toLatin1().constData())->click();
    // click() works on a hidden button as long as it is enabled, so the finance and archive rows
    // exercise what the button does there and not merely that it is out of sight.
    ui(window).btn_add->click();
    QCOMPARE(toast(*window), message);
    QCOMPARE(window->form_mode(), FormMode::view);
    QVERIFY(ui(window).stackedWidget_pages->currentWidget() != ui(window).page_add);
}

void TestClientForm::reopened_form_is_empty() {
    auto window = make_window();
    show(*window);
    // Both ways out are tried on one window, cancelling first and saving second. What is typed
    // must therefore be valid: the phone has digits only, both prices are numbers, and the rows
    // added but left blank do not stop the save.
    for (const char* leave : {"btn_cancel", "btn_save"}) {
        open_add_form(*window);
        type_into(line(window.get(), "input_name"), QStringLiteral("Черновик"));
        type_into(line(window.get(), "input_phone"), QStringLiteral("555"));
        type_into(line(window.get(), "input_service_price"), QStringLiteral("5"));
        find<QTextEdit>(window.get(), "input_comment")->setPlainText(QStringLiteral("текст"));
        for (const char* add : {"btn_add_phone", "btn_add_email", "btn_add_service"})
            button(window.get(), add)->click();
        type_into(in_row<QLineEdit>(window.get(), "services_container_layout", 1, 1),
                  QStringLiteral("7"));
        button(window.get(), leave)->click();
        QCOMPARE(window->form_mode(), FormMode::view);
        QCOMPARE(window->page_mode(), PageMode::clients);

        open_add_form(*window);
        QCoreApplication::processEvents();
        for (const char* name : {"input_name", "input_id", "input_address", "input_email",
                                 "input_type", "input_phone", "input_service_price"})
            QVERIFY2(line(window.get(), name)->text().isEmpty(), name);
        QVERIFY(find<QTextEdit>(window.get(), "input_comment")->toPlainText().isEmpty());
        // An empty form has one phone row, no added e-mail rows and one service row. Rows left
        // over from the previous visit would show up in these counts.
        QCOMPARE(rows(window.get(), "phones_container_layout"), 1);
        QCOMPARE(rows(window.get(), "emails_container_layout"), 0);
        QCOMPARE(rows(window.get(), "services_container_layout"), 1);
        QCOMPARE(line(window.get(), "input_total")->text(), QStringLiteral("Итоговая сумма —"));
        QCOMPARE(ui(window).label_value_name->text(), QStringLiteral("—"));
        // Closing the form brings the window back to viewing, from where the next pass opens it
        // again.
        button(window.get(), "btn_cancel")->click();
    }
}

void TestClientForm::automatic_numbering() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QLineEdit* number = line(window.get(), "input_number");
    QCOMPARE(number->text(), QStringLiteral("05/000013"));
    QVERIFY(number->isReadOnly());
    // Grey and text colours of the current look.
    QVERIFY(
        number->styleSheet().contains(QString::fromUtf8(theme::current_palette().text_secondary)));
    QCOMPARE(ui(window).label_value_number->text(), QStringLiteral("05/000013"));

    choose(box(window.get(), "input_branch"), QStringLiteral("Запад"));
    // Numbers are counted per branch. The sample has no clients in 07, so its first number is
    // 000001, and going back to 05 offers 000013 again: switching uses up no numbers.
    QCOMPARE(number->text(), QStringLiteral("07/000001"));
    choose(box(window.get(), "input_branch"), QStringLiteral("Центр"));
    QCOMPARE(number->text(), QStringLiteral("05/000013"));

    find<QCheckBox>(window.get(), "check_auto_number")->click();
    // Switching to manual keeps the digits offered but drops the prefix from the field. The full
    // number, with the prefix of the selected branch, is put together by
    // get_contract_number_from_form().
    QCOMPARE(number->text(), QStringLiteral("000013"));
    QVERIFY(!number->isReadOnly());
    QVERIFY(number->styleSheet().contains(QString::fromUtf8(theme::current_palette().text)));
    QCOMPARE(window->client_form().get_contract_number_from_form(), QStringLiteral("05/000013"));
    // A typed branch prefix gives way to the selected branch.
    type_into(number, QStringLiteral("07/000020"));
    QCOMPARE(window->client_form().get_contract_number_from_form(), QStringLiteral("05/000020"));
    choose(box(window.get(), "input_branch"), QStringLiteral("Запад"));
    // A typed number outlives a change of branch: the digits stay 000020, where automatic
    // numbering would have put 000001.
    QCOMPARE(number->text(), QStringLiteral("07/000020"));
}

void TestClientForm::number_labels_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("number_part");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color");
    // U+FE0F is an invisible selector that asks for the emoji form of the warning sign. The texts
    // are compared exactly, so a label without it would not match even if it looked the same.
    const QString warning = QString::fromUtf16(u"\u26A0\uFE0F ");
    // The verdicts keep their hues in every look: the bright shades in the
    // dark looks, darker ones that read on the light look's pale panels.
    struct Shades {
        const char* dark;
        const char* light;
    };
    const Shades none{"", ""}, orange{"#fb923c", "#c2410c"}, green{"#22c55e", "#15803d"},
        red{"#ef4444", "#b91c1c"};
    // Makes two rows from each case, one per look. Text and input are the same in both, and only
    // the expected shade differs.
    const auto row = [](const char* name, bool editing, bool typed, const QString& number,
                        const QString& text, Shades shades) {
        QTest::newRow((QByteArray(name) + ", dark").constData())
            << "dark" << editing << typed << number << text << shades.dark;
        QTest::newRow((QByteArray(name) + ", light").constData())
            << "light" << editing << typed << number << text << shades.light;
    };
    row("automatic", false, false, "", "", none);
    // The letter case has six characters, so the length is right and the complaint is about
    // digits. Lengths of 5 and 7 are both wrong, since the rule is exactly six.
    row("five digits", false, true, "12345", warning + "Ровно 6 цифр", orange);
    row("letter", false, true, "12a456", warning + "Только цифры", orange);
    row("seven digits", false, true, "1234567", warning + "Ровно 6 цифр", orange);
    row("free", false, true, "000100", "✔ Номер свободен", green);
    row("taken", false, true, "000012", "✖ Номер занят", red);
    row("empty", false, true, "", "", none);
    // A client's own number counts as free while that client is edited; otherwise each edit would
    // open with "taken". Nothing is typed in this row, so the field keeps the 000007 it was filled
    // with.
    row("own number while editing", true, false, "", "✔ Номер свободен", green);
    row("another's number while editing", true, true, "000012", "✖ Номер занят", red);
}

void TestClientForm::number_labels() {
    QFETCH(QString, look);
    QFETCH(bool, editing);
    QFETCH(bool, typed);
    QFETCH(QString, number_part);
    QFETCH(QString, text);
    QFETCH(QString, color);
    // The look is written before the window is made, so that the verdict's colours are those of
    // the look named in the row.
    write_theme(look);
    auto window = make_window();
    show(*window);
    if (editing) {
        ui(window).btn_clients->click();
        click_row(*window, QStringLiteral("05/000007"));
        button(window.get(), "btn_edit")->click();
    } else {
        open_add_form(*window);
        // Only a new client needs the box switched off. In edit mode the field takes digits at
        // once, and the box is disabled there.
        if (typed)
            find<QCheckBox>(window.get(), "check_auto_number")->click();
    }
    if (typed)
        type_into(line(window.get(), "input_number"), number_part);
    QCoreApplication::processEvents();
    QLabel* verdict = label(window.get(), "label_number_validation");
    QCOMPARE(verdict->text(), text);
    // With nothing to say the label is blank but still not hidden, so an empty text is the sign of
    // no verdict.
    QVERIFY(!verdict->isHidden());
    // Rows without a verdict have an empty colour, and their style is not checked. For the others
    // the whole style sheet is compared, so a change of font size or padding fails here as well.
    if (!color.isEmpty())
        QCOMPARE(verdict->styleSheet(),
                 QStringLiteral("color: %1; font-size: 11px; padding-left: 6px;").arg(color));
}

void TestClientForm::email_labels() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    const QString odd = QString::fromUtf16(u"\u26A0\uFE0F Почта выглядит странно");
    type_into(line(window.get(), "input_email"), QStringLiteral("bad@mail"));
    QCOMPARE(label(window.get(), "label_email_validation")->text(), odd);
    // The blanks around the address are ignored by the check, so a correct address pasted with
    // them raises no warning.
    type_into(line(window.get(), "input_email"), QStringLiteral(" name@mail.ge "));
    QVERIFY(label(window.get(), "label_email_validation")->text().isEmpty());

    button(window.get(), "btn_add_email")->click();
    QLineEdit* added = in_row<QLineEdit>(window.get(), "emails_container_layout", 0, 1);
    // An added row has its own verdict label, separate from the one under the fixed field. It goes
    // blank once the field is cleared: an empty address is not an odd one.
    QLabel* added_label = in_row<QLabel>(window.get(), "emails_container_layout", 0, 1);
    QCOMPARE(added->placeholderText(), QStringLiteral("name@example.com"));
    type_into(added, QStringLiteral("@mail.ge"));
    QCOMPARE(added_label->text(), odd);
    added->clear();
    QVERIFY(added_label->text().isEmpty());
}

using PriceRows = QList<QPair<QString, QString>>;

void TestClientForm::running_total_data() {
    // The pairs are price and currency, both as the user enters them. The alias is needed for
    // QFETCH below: it is a macro, and the comma inside QPair<QString, QString> would split its
    // argument in two.
    QTest::addColumn<PriceRows>("services");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("amount");
    QTest::newRow("one currency") << PriceRows{{"100", "USD"}, {"50", "USD"}}
                                  << "Итоговая сумма — $ 150.0"
                                  << "$ 150.0";
    QTest::newRow("two currencies")
        << PriceRows{{"100", "USD"}, {"50", "EUR"}} << "Итоговая сумма — Разные валюты"
        << "Разные валюты";
    // The rule's cases are the core's; here the line and the preview follow it.
}

void TestClientForm::running_total() {
    QFETCH(PriceRows, services);
    QFETCH(QString, total);
    QFETCH(QString, amount);
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    for (int i = 0; i < services.size(); ++i) {
        // The form opens with one service row, so a row is added only from the second pair on.
        if (i > 0)
            button(window.get(), "btn_add_service")->click();
        type_into(in_row<QLineEdit>(window.get(), "services_container_layout", i, 1),
                  services[i].first);
        choose(in_row<QComboBox>(window.get(), "services_container_layout", i, 2),
               services[i].second);
    }
    // The same figure is shown twice, in the form's total line and in the preview, where it stands
    // without the caption. Both have to follow each change of price or currency.
    QCOMPARE(line(window.get(), "input_total")->text(), total);
    QCOMPARE(ui(window).label_value_amount->text(), amount);
}

void TestClientForm::removing_a_service_row_updates_total_and_preview() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    type_into(line(window.get(), "input_service_price"), QStringLiteral("100"));
    button(window.get(), "btn_add_service")->click();
    type_into(in_row<QLineEdit>(window.get(), "services_container_layout", 1, 1),
              QStringLiteral("50"));
    QCOMPARE(line(window.get(), "input_total")->text(),
             QStringLiteral("Итоговая сумма — ₾ 150.0"));
    // The preview lists one service per line. Two services give a single line break, so there is
    // none after the last.
    QCOMPARE(ui(window).label_value_services->text().count(u'\n'), 1);

    // No phone or e-mail row was added, and of the two services it is the second that goes: 150.0
    // drops to 100.0.
    find<QPushButton>(ui(window).page_add, "btn_round_remove")->click();
    QCoreApplication::processEvents();
    QCOMPARE(rows(window.get(), "services_container_layout"), 1);
    QCOMPARE(line(window.get(), "input_total")->text(),
             QStringLiteral("Итоговая сумма — ₾ 100.0"));
    // The list shows the price as 100 while the total is written 100.0, so the two use different
    // number formats.
    QCOMPARE(ui(window).label_value_services->text(),
             QStringLiteral("• Монтаж — ₾ 100"));
    QCOMPARE(ui(window).label_value_amount->text(), QStringLiteral("₾ 100.0"));
}

void TestClientForm::failed_write_changes_nothing() {
    // The failure is produced by a limit on file size, and the test is skipped where that is not
    // available.
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    store_register(Json::parse(CLIENTS.toStdString()), CITIES);
    const QByteArray before = clients_file();
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    type_into(line(window.get(), "input_name"), QStringLiteral("Новый"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("10"));

    // A file-size limit makes the write fail part-way, as a full disk would.
    test_env::with_file_size_limit(before.size(),
                                   [&] { button(window.get(), "btn_save")->click(); });

    QVERIFY(!toast(*window).isEmpty());
    // The wording of the error is left open. It is enough that a note appears, that it does not
    // claim success, and that it is red: 239,68,68 is the #ef4444 of the "taken" verdict in the
    // dark look.
    QVERIFY(toast(*window) != QStringLiteral("Клиент добавлен"));
    QVERIFY(ui(window).notification_widget->styleSheet().contains(QStringLiteral("239,68,68")));
    QCOMPARE(clients_file(), before);
    // The copy in memory has to stay as it was, like the file. If the client remained in the
    // cache, its number would look taken and the second attempt below would be refused.
    QVERIFY(!register_cache::find(QStringLiteral("05/000013")));
    QCOMPARE(window->form_mode(), FormMode::add);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    // The form stays open with the input intact, and the failed attempt has not used up the number
    // 05/000013, so the user can save again without retyping.
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Новый"));
    QCOMPARE(line(window.get(), "input_number")->text(), QStringLiteral("05/000013"));

    // Once the disk has room again the same form saves.
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    QCOMPARE(json_text::from_std(clients_json().back()["name"]), QStringLiteral("Новый"));
}

// Supplies main() with an application object for the widgets. The include after it is needed
// because a Q_OBJECT class declared in a .cpp file has its generated code compiled along with that
// file.
QTEST_MAIN(TestClientForm)
#include "tst_client_form.moc"
