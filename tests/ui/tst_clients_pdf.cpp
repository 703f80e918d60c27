// "Сохранить в PDF" for a client's card (from the card's actions menu) and
// for the clients list as the page shows it: the visible columns, the
// search, the branch filter and the sort applied, a header with the date
// and the count.

#include "client_form_driver.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/windows/clients/clients_pdf.h"

#include <QCheckBox>
#include <QtTest>

using namespace window_fixture;
using namespace form_driver;

namespace {

// Only the first client below carries a city_name. The list still has to show "Тбилиси" for
// 01/000003, so that name can only come from this table, by city_code.
const char* const LISTED_CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";
// Two of the three names match the search "альфа". They are stored with the later date first, so
// an ascending sort has to swap them. The first client mixes currencies: its stored amount of 190
// is 150 GEL plus 40 USD, which no expected text shows as one number.
const char* const LISTED_CLIENTS = R"([
    {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси", "name": "Альфа",
     "date": "05.03.2024", "address": "ул. Руставели, 1", "object_type": "Офис",
     "id_code": "400000001",
     "phones": [{"type": "Основной", "code": "+995", "number": "555 111 222"}],
     "emails": [{"type": "Основная", "email": "a@example.com", "warning": false}],
     "services": [{"name": "Охрана", "price": 150.0, "currency": "GEL"},
                  {"name": "Монтаж", "price": 40.0, "currency": "USD"}],
     "amount": 190.0, "comment": "Ключи у охраны"},
    {"number": "02/000002", "city_code": "02", "name": "Бета", "date": "01.02.2024",
     "address": "пр. Чавчавадзе, 2", "services": [], "amount": 300},
    {"number": "01/000003", "city_code": "01", "name": "Альфа-2", "date": "10.01.2024",
     "address": "ул. Пушкина, 3", "services": [], "amount": 5}
])";

// Passed in place of the current time, so that the subtitles can be compared in full.
const QDateTime MADE(QDate(2024, 3, 5), QTime(10, 30));

} // namespace

class TestClientsPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // The register is written before the cache is reset, so that a test does not start from
    // records cached earlier. The default "no" serves card_from_the_actions_menu, which sets no
    // answer of its own.
    void init() {
        reset_state();
        write_register(LISTED_CLIENTS, LISTED_CITIES);
        register_cache::reset();
        dialogs::answer_yes_no([](const QString&, const QString&) { return false; });
    }
    // The tests' answers hold references to their local variables, which are gone by the time this
    // runs, so both are replaced by empty functions.
    void cleanup() {
        dialogs::answer_save_path({});
        dialogs::answer_yes_no({});
    }

    void list_as_shown();
    void list_button_writes_the_file();
    void card_from_the_actions_menu();
};

void TestClientsPdf::list_as_shown() {
    auto window = make_window();
    ui(window).btn_clients->click();
    // Typed in lower case, while the stored names begin with a capital letter.
    ui(window).search_input->insert(QStringLiteral("альфа"));
    window->clients_page().apply_sorting(register_cache::SortKey::date,
                                         register_cache::SortOrder::ascending);
    // Unticking the two boxes leaves five columns, and the cells of a row are numbered by what is
    // left: 3 is the amount.
    ui(window).cb_address->setChecked(false);
    ui(window).cb_phone->setChecked(false);

    const pdf_report::Document document = clients_pdf::page_document(window->clients_page(), MADE);
    QCOMPARE(document.title, QStringLiteral("Клиенты"));
    // The count is taken after the search, two of the three clients. No branch filter is set, and
    // the line does not mention one.
    QCOMPARE(document.subtitle,
             QStringLiteral("Сформирован 05.03.2024 10:30 · записей: 2 · поиск: «альфа» · "
                            "сортировка: сначала старые"));
    QCOMPARE(document.columns, QStringList({"Номер", "Дата", "Название", "Сумма", "Филиал"}));
    QCOMPARE(document.rows.size(), size_t(2));
    // January comes before March. Compared as text, "05.03.2024" would come before "10.01.2024"
    // and the rows would be the other way round. With no services, the amount of 5 is shown in
    // lari.
    QCOMPARE(document.rows[0],
             QStringList({"01/000003", "10.01.2024", "Альфа-2", "₾ 5", "Тбилиси"}));
    // value() gives an empty string past the end of a list, so a row that is too short fails the
    // comparison instead of stopping the program.
    QCOMPARE(document.rows[1].value(0), QStringLiteral("01/000001"));
    QCOMPARE(document.rows[1].value(3), QStringLiteral("₾ 150 · $ 40"));
}

void TestClientsPdf::list_button_writes_the_file() {
    const QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("клиенты.pdf"));
    dialogs::answer_save_path([&](const QString&) { return QString(path); });
    bool offered = false;
    // QVERIFY returns without a value and cannot stand in a lambda that returns bool, so the match
    // is noted here and checked after the click.
    dialogs::answer_yes_no([&](const QString& title, const QString& text) {
        offered = title == QStringLiteral("Сохранить в PDF") &&
                  text.contains(QStringLiteral("клиенты.pdf"));
        return false;
    });
    auto window = make_window();
    ui(window).btn_clients->click();
    // The window is not shown in this test, so isVisible() would be false for the button in any
    // case; isHidden() tells whether the button itself was hidden.
    QVERIFY(!ui(window).btn_pdf->isHidden());
    ui(window).btn_pdf->click();
    QVERIFY(test_env::read_file(path).startsWith("%PDF-"));
    QVERIFY(offered);
}

void TestClientsPdf::card_from_the_actions_menu() {
    const QString path = QDir(test_env::temp_dir()).filePath(QStringLiteral("карточка.pdf"));
    QString proposed_title;
    dialogs::answer_save_path([&](const QString& title) {
        proposed_title = title;
        return QString(path);
    });
    auto window = make_window();
    show(*window);
    ui(window).btn_clients->click();
    click_row(*window, QStringLiteral("01/000001"));
    // The handler is set before the click, because the click does not return until the menu has
    // closed.
    when_modal([](QWidget* menu) { pick_menu_entry(menu, QStringLiteral("Сохранить в PDF")); });
    ui(window).btn_more->click();
    QCOMPARE(proposed_title, QStringLiteral("Сохранить в PDF"));
    QVERIFY(test_env::read_file(path).startsWith("%PDF-"));

    // Every value of the card, the services with their currencies, the branch.
    InfoCard card;
    // Only the number is filled in; the other texts have to come from the stored record. The cast
    // assigns just the Texts part of the card and leaves its other members as constructed.
    client_card::RowCells cells;
    cells.number = QStringLiteral("01/000001");
    static_cast<client_card::Texts&>(card) = client_card::stored_card_texts(cells);
    const pdf_report::Document document = clients_pdf::card_document(card, MADE);
    QCOMPARE(document.title, QStringLiteral("Альфа"));
    QCOMPARE(document.subtitle, QStringLiteral("Карточка клиента · Сформирован 05.03.2024 10:30"));
    QStringList lines;
    for (const auto& [label, value] : document.fields)
        lines << label + QStringLiteral(": ") + value;
    // The order of the fields is checked along with their texts. Services keep a decimal place
    // while the total is given per currency without one, and an e-mail shows its type while a
    // phone does not.
    QCOMPARE(
        lines,
        QStringList({"Номер договора: 01/000001", "Дата: 05.03.2024", "Филиал: Тбилиси",
                     "Идентификационный код: 400000001", "Адрес: ул. Руставели, 1",
                     "Тип объекта: Офис", "Телефоны: +995 555 111 222",
                     "E-mail: Основная: a@example.com",
                     "Услуги: • Охрана — ₾ 150.0\n• Монтаж — $ 40.0",
                     "Сумма: ₾ 150 · $ 40", "Комментарий: Ключи у охраны"}));
}

QTEST_MAIN(TestClientsPdf)
#include "tst_clients_pdf.moc"
