// The client form's boxes and their lists, driven through the widgets:
// service names of one's own (added, forgotten, kept across restarts, a
// stored list that is none), and stored values the lists do not hold, kept
// unchanged through an edit until another entry is chosen.

#include "client_form_driver.h"
#include "ui/qt/windows/forms/service_combo.h"

#include <QSettings>

using namespace window_fixture;
using namespace form_driver;

namespace {

// Copies the texts in list order, the closing "Свой вариант..." entry included, so one comparison
// checks contents, order, duplicates and leftovers together.
QStringList entries_of(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Each call opens the same store afresh. QSettings cannot be copied, so returning it by value
// relies on guaranteed copy elision. Instances in one process that share a location see each
// other's changes at once, so a test can read here what the window has just written.
QSettings state_store() {
    return QSettings(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
}

} // namespace

// Qt Test runs initTestCase once, init before each test, and the tests in the order they are
// declared. Each test builds its own window, so state reaches it only through the stored register
// and settings. The exact lists compared below hold only if no names are left over from an earlier
// test.
class TestClientFormLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() { start_from_the_sample_register(); }

    void service_names_of_ones_own();
    void forgetting_a_service_name();
    void service_names_survive_restart();
    void stored_service_names_that_are_no_list();

    void unlisted_values_round_trip_unchanged();
    void unlisted_value_replaced_by_a_choice();
};

// Follows two service rows through one window. The second row does the typing, while the first
// shows that its list is refilled without losing its own choice.
void TestClientFormLists::service_names_of_ones_own() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QComboBox* first = box(window.get(), "input_service_name");
    QCOMPARE(entries_of(first), (QStringList{"Монтаж", "Доставка", "Ремонт", "Свой вариант..."}));
    QCOMPARE(first->currentText(), QStringLiteral("Монтаж"));

    // Every explicit choice becomes the name of the next new row.
    choose(first, QStringLiteral("Ремонт"));
    QCOMPARE(state_store().value("last_service").toString(), QStringLiteral("Ремонт"));
    button(window.get(), "btn_add_service")->click();
    // Row and column count from zero, so this is the name box of the row just added. In a service
    // row, column 1 is the price, 2 the currency and 3 a button.
    QComboBox* second = in_row<QComboBox>(window.get(), "services_container_layout", 1, 0);
    QCOMPARE(second->currentText(), QStringLiteral("Ремонт"));

    // A built-in name typed by hand is no name of one's own, but the last one.
    type_custom_service(second, QStringLiteral("Доставка"));
    QVERIFY(window->client_form().rows().get_custom_services().isEmpty());
    QCOMPARE(window->client_form().rows().get_last_service(), QStringLiteral("Доставка"));
    QCOMPARE(second->currentText(), QStringLiteral("Доставка"));
    // Typing makes the box editable for a while; once the text is taken it must be a plain choice
    // list again.
    QVERIFY(!second->isEditable());

    // One letter is dropped: the box shows the last service again.
    type_custom_service(second, QStringLiteral("П"));
    QVERIFY(window->client_form().rows().get_custom_services().isEmpty());
    QCOMPARE(second->currentText(), QStringLiteral("Доставка"));

    // The surrounding spaces are trimmed before the name is stored, and the names keep the order
    // in which they were added, not an alphabetical one.
    type_custom_service(second, QStringLiteral("  Покраска "));
    type_custom_service(second, QStringLiteral("Окраска"));
    QCOMPARE(window->client_form().rows().get_custom_services(),
             (QStringList{"Покраска", "Окраска"}));
    // Names of one's own go after the built-in ones and before "Свой вариант...", which has to
    // stay last.
    const QStringList listed{"Монтаж",   "Доставка", "Ремонт",
                             "Покраска", "Окраска",  "Свой вариант..."};
    QCOMPARE(entries_of(first), listed);
    QCOMPARE(entries_of(second), listed);
    // Refilling the list must put each box's own selection back: only the second box was typed
    // into.
    QCOMPARE(first->currentText(), QStringLiteral("Ремонт"));
    QCOMPARE(second->currentText(), QStringLiteral("Окраска"));

    // The cross marks exactly the names of one's own.
    QList<bool> crosses;
    // Six entries are checked: 0 to 2 are built in, 3 and 4 were typed above, and 5 is "Свой
    // вариант...", which is neither and gets no cross.
    for (int i = 0; i < first->count(); ++i)
        crosses << service_combo::has_cross(first->model()->index(i, 0),
                                            service_combo::default_services());
    QCOMPARE(crosses, (QList<bool>{false, false, false, true, true, false}));
    QVERIFY(qobject_cast<ServiceComboDelegate*>(first->itemDelegate()));
    // The popup's viewport carries a pointer back to its box, so code that is handed only the
    // viewport can find the box it belongs to.
    QCOMPARE(first->view()->viewport()->property("service_combo").value<QObject*>(), first);

    QCOMPARE(ui(window).label_value_services->text(), QStringLiteral("• Ремонт\n• Окраска"));
}

void TestClientFormLists::forgetting_a_service_name() {
    {
        // The inner scope destroys the store, which writes out pending changes, before the window
        // is made.
        QSettings store = state_store();
        store.setValue("custom_services", QStringList{"Покраска", "Окраска"});
        store.setValue("last_service", "Покраска");
    }
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QComboBox* first = box(window.get(), "input_service_name");
    QCOMPARE(first->currentText(), QStringLiteral("Покраска"));
    button(window.get(), "btn_add_service")->click();
    QComboBox* second = in_row<QComboBox>(window.get(), "services_container_layout", 1, 0);
    choose(second, QStringLiteral("Окраска"));
    // This choice has to come last. Choosing an entry the box already shows still counts, and it
    // makes "Покраска" the last service again after "Окраска" in the second row; the empty
    // last_service checked below depends on that.
    choose(first, QStringLiteral("Покраска"));

    window->client_form().rows().delete_custom_service(QStringLiteral("Монтаж")); // built-ins stay
    window->client_form().rows().delete_custom_service(QStringLiteral("Покраска"));
    QCOMPARE(window->client_form().rows().get_custom_services(), QStringList{"Окраска"});
    QCOMPARE(entries_of(first),
             (QStringList{"Монтаж", "Доставка", "Ремонт", "Окраска", "Свой вариант..."}));
    // Nothing is left to show the forgotten name: the box falls back to the
    // first entry, since the last service was the forgotten one.
    QCOMPARE(state_store().value("last_service").toString(), QString());
    QCOMPARE(first->currentText(), QStringLiteral("Монтаж"));
    QCOMPARE(second->currentText(), QStringLiteral("Окраска"));
}

void TestClientFormLists::service_names_survive_restart() {
    {
        // The first window dies at the end of this scope, so the second one can learn the name
        // only from what was stored.
        auto window = make_window();
        show(*window);
        open_add_form(*window);
        type_custom_service(box(window.get(), "input_service_name"), QStringLiteral("Покраска"));
    }
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QComboBox* first = box(window.get(), "input_service_name");
    QCOMPARE(entries_of(first),
             (QStringList{"Монтаж", "Доставка", "Ремонт", "Покраска", "Свой вариант..."}));
    QCOMPARE(first->currentText(), QStringLiteral("Покраска"));
}

void TestClientFormLists::stored_service_names_that_are_no_list() {
    {
        QSettings store = state_store();
        // A QSize does not convert to a string list, so the stored value reads as no names at all.
        // The last service is read on its own: it survives the bad list, with its spaces trimmed.
        store.setValue("custom_services", QSize(1, 2));
        store.setValue("last_service", "  Ремонт  ");
    }
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QVERIFY(window->client_form().rows().get_custom_services().isEmpty());
    QCOMPARE(window->client_form().rows().get_last_service(), QStringLiteral("Ремонт"));
    QCOMPARE(box(window.get(), "input_service_name")->currentText(), QStringLiteral("Ремонт"));
}

namespace {

// A record in the form's own layout whose values the boxes do not list.
Json unlisted_record() {
    // The second phone and service rows add cases the first ones lack: a code with a flag in
    // front, an empty currency, and a price that needs 17 significant digits to read back as the
    // same double. The empty currency has no entry in totals_by_currency, though its price counts
    // in the amount.
    Json record = Json::parse(R"({
        "number": "99/000003", "city_code": "99", "city_name": "Старый филиал",
        "date": "2024-03-05", "name": "Дзета", "id_code": "", "address": "",
        "emails": [{"type": "Другая", "email": "z@z.ge", "warning": false}],
        "phones": [{"type": "Факс", "code": "+995", "number": "555000111"},
                   {"type": "Основной", "code": "🇺🇦 +380", "number": "441234567"}],
        "object_type": "",
        "services": [{"name": "Окраска", "price": 10.0, "currency": "XYZ"},
                     {"name": "Монтаж", "price": 0.30000000000000004, "currency": ""}],
        "amount": 0, "totals_by_currency": {"XYZ": 10.0}, "comment": ""})");
    // The sum is computed rather than written out, so the amount is exactly the double that adding
    // the two prices gives.
    record["amount"] = 10.0 + 0.30000000000000004;
    return record;
}

} // namespace

void TestClientFormLists::unlisted_values_round_trip_unchanged() {
    Json clients = Json::parse(CLIENTS.toStdString());
    clients.push_back(unlisted_record());
    store_register(clients, CITIES);
    // Taken after the register is stored, so the comparison at the end covers every byte: key
    // order, number spelling and layout as well as values.
    const QByteArray before = clients_file();

    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("99/000003"));
    button(window.get(), "btn_edit")->click();

    struct Shown {
        QComboBox* combo;
        QString text;
    };
    const Shown shown[] = {
        {box(window.get(), "input_branch"), QStringLiteral("Старый филиал")},
        {box(window.get(), "input_phone_type"), QStringLiteral("Факс")},
        {box(window.get(), "input_phone_code"), QStringLiteral("+995")},
        {in_row<QComboBox>(window.get(), "phones_container_layout", 1, 1),
         QStringLiteral("🇺🇦 +380")},
        {box(window.get(), "input_email_type"), QStringLiteral("Другая")},
        {box(window.get(), "input_service_name"), QStringLiteral("Окраска")},
        {box(window.get(), "input_service_currency"), QStringLiteral("XYZ")},
        {in_row<QComboBox>(window.get(), "services_container_layout", 1, 2), QString()},
    };
    // A kept entry is marked by an icon and a tooltip, even when its text is empty, as for the
    // currency of the second service.
    for (const Shown& item : shown) {
        QCOMPARE(item.combo->currentText(), item.text);
        const int index = item.combo->currentIndex();
        QVERIFY2(!item.combo->itemIcon(index).isNull(), qPrintable(item.text));
        QVERIFY2(!item.combo->itemData(index, Qt::ToolTipRole).toString().isEmpty(),
                 qPrintable(item.text));
    }
    // A kept name is not one of the user's own: it carries no cross.
    QComboBox* name = box(window.get(), "input_service_name");
    QVERIFY(!service_combo::has_cross(name->model()->index(name->currentIndex(), 0),
                                      service_combo::default_services()));
    QCOMPARE(name->itemText(name->count() - 1), QStringLiteral("Свой вариант..."));
    // The stored date is not in the dd.MM.yyyy form that saving writes, so the field shows the raw
    // text behind a warning sign, while the preview label shows it without the sign.
    QCOMPARE(find<QDateEdit>(window.get(), "input_date")->text(), QStringLiteral("⚠ 2024-03-05"));
    QCOMPARE(ui(window).label_value_date->text(), QStringLiteral("2024-03-05"));
    QCOMPARE(ui(window).label_value_branch->text(), QStringLiteral("Старый филиал"));
    QCOMPARE(ui(window).label_value_number->text(), QStringLiteral("99/000003"));
    // The price keeps its decimal part and all its digits; a rounded text such as 0.3 would be
    // saved as a different number.
    QCOMPARE(line(window.get(), "input_service_price")->text(), QStringLiteral("10.0"));
    QCOMPARE(in_row<QLineEdit>(window.get(), "services_container_layout", 1, 1)->text(),
             QStringLiteral("0.30000000000000004"));

    // Another box's change refills the service boxes; the kept name stays.
    button(window.get(), "btn_add_service")->click();
    type_custom_service(in_row<QComboBox>(window.get(), "services_container_layout", 2, 0),
                        QStringLiteral("Покраска"));
    QCOMPARE(name->currentText(), QStringLiteral("Окраска"));
    // The new own name goes in ahead of the kept one: three built-in names, "Покраска", "Окраска",
    // "Свой вариант...", so the kept name is at index 4 of 6.
    QCOMPARE(name->itemText(name->count() - 2), QStringLiteral("Окраска"));
    // The extra row has to go again before saving, or the record would gain a third service.
    // Processing events then lets any work the click queued run first.
    in_row<QPushButton>(window.get(), "services_container_layout", 2, 3)->click();
    QCoreApplication::processEvents();

    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент обновлен"));
    QCOMPARE(clients_file(), before);
}

void TestClientFormLists::unlisted_value_replaced_by_a_choice() {
    Json clients = Json::parse(CLIENTS.toStdString());
    clients.push_back(unlisted_record());
    store_register(clients, CITIES);
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("99/000003"));
    button(window.get(), "btn_edit")->click();
    choose(box(window.get(), "input_service_currency"), QStringLiteral("USD"));
    choose(box(window.get(), "input_branch"), QStringLiteral("Запад"));
    // Setting the date counts as a choice even though it is the same day: the saved text changes
    // from 2024-03-05 to 05.03.2024.
    find<QDateEdit>(window.get(), "input_date")->setDate(QDate(2024, 3, 5));
    // The kept entries stay offered until the form opens for another record.
    QVERIFY(box(window.get(), "input_service_currency")->findText("XYZ") >= 0);
    button(window.get(), "btn_save")->click();

    // The record was appended last and saving keeps the order, so back() finds it. The new branch
    // changes only the number's prefix, 99 to 07; the serial 000003 stays.
    const Json saved = clients_json().back();
    QCOMPARE(json_text::from_std(saved["number"]), QStringLiteral("07/000003"));
    QCOMPARE(json_text::from_std(saved["city_name"]), QStringLiteral("Запад"));
    QCOMPARE(json_text::from_std(saved["date"]), QStringLiteral("05.03.2024"));
    QCOMPARE(json_text::from_std(saved["services"][0]["currency"]), QStringLiteral("USD"));

    // Opening the form for a new record must drop the kept entries. They are the ones with icons,
    // so no entry in these boxes may have one, and the date field must have lost its special text.
    open_add_form(*window);
    for (const char* name : {"input_service_currency", "input_phone_code", "input_phone_type",
                             "input_email_type", "input_service_name", "input_branch"})
        for (int i = 0; i < box(window.get(), name)->count(); ++i)
            QVERIFY2(box(window.get(), name)->itemIcon(i).isNull(), name);
    QVERIFY(find<QDateEdit>(window.get(), "input_date")->specialValueText().isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the definition.
QTEST_MAIN(TestClientFormLists)
#include "tst_client_form_lists.moc"
