// The records table: the fill from a register (phones, amounts, dates,
// branches), cell ordering, column visibility, empty states and the hover band.

#include "core/storage/client_rows.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/components/column_widths.h"
#include "ui/qt/windows/components/table.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>

using namespace window_fixture;

namespace {

// Branch codes map to branch records. The code is the part of a client number before the slash, or
// the whole number when it has no slash, which is why "123" is a key here. "09" exists but has no
// name, so its clients get a blank branch cell.
const QByteArray CITIES = R"({"01": {"name": "Тбилиси"}, "07": {"name": "Центр"},
                              "123": {"name": "Без кода"}, "09": {"date": "01.01.2024"}})";

// Each record takes a different way through the fill: a phone list, blank phones, the older single
// "phone" field, missing dates, and amounts as number, text, null or plain words. Tests address
// the records by position, 0 to 6, and fill_keeps_list_order() also relies on which one is first
// and which is last, so a new record or another order means changing their expected rows.
const QByteArray CLIENTS = R"([
  {"number": "01/000001", "date": "05.03.2024", "name": "Альфа", "address": "ул. Пекина, 1",
   "phones": [{"type": "Основной", "code": "🇬🇪 +995", "number": "555 111 222"},
              {"number": "555 333 444"}],
   "amount": 1234567.5},
  {"number": "07/000012", "date": "2024-03-05", "name": "Бета",
   "phones": [{"number": "  "}, {"number": ""}], "phone": "599000000", "amount": 2.5},
  {"number": "123", "date": " 1 . 2 . 2023 ", "name": "Гамма", "phones": [], "phone": "  555  ",
   "amount": 3.5},
  {"number": "09/000001", "date": "", "name": "Дельта", "amount": null},
  {"number": "99/000001", "name": "Эпсилон", "amount": "", "phones": ["🇬🇪 555 777 888"]},
  {"number": "01/000002", "name": "Зета", "phone": " 577 ", "amount": "1500"},
  {"number": "01/000003", "name": "Эта", "amount": "много"}
])";

// Sends the move straight to the viewport, so the real cursor stays where it is and event filters
// have run by the time this returns. The position is in viewport coordinates, the same system as
// rowViewportPosition() and columnViewportPosition(). No button is held, which makes it a hover
// and not a drag.
void move_pointer(QWidget* viewport, QPoint pos) {
    QMouseEvent event(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Moving the pointer to a point outside would only be another move, so the end of hovering needs
// its own Leave event.
void leave(QWidget* viewport) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

// Drives the records table through a real main window. A typical test writes a register, builds
// the window, opens the clients page with its button and then reads cells, section sizes or the
// hover band. The register goes first, so the window finds it when it starts. Formatting and date
// sort values are also tested directly through client_rows, without a window. Tests that measure
// geometry or pixels show the window and wait until it is exposed.
class TestMainWindowTable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Qt Test calls this before every test function and again before every data row, so each case
    // starts from reset_state() and the kestro theme. A test that needs another look writes it
    // again before it builds the window.
    void init() {
        reset_state();
        write_theme(QStringLiteral("kestro"));
    }
    // The application object is shared by all tests, so a style sheet set on it outlives the
    // window that was tested. Left in place, it would change fonts and widths in the next test.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void fill_from_register_data();
    void fill_from_register();
    void format_phones_data();
    void format_phones();
    void amounts_data();
    void amounts();
    void date_sort_values_data();
    void date_sort_values();
    void cells_order_by_sort_value();
    void mixed_currencies_show_per_currency_and_sort_by_stored_amount();
    void columns_use_the_width_data();
    void columns_use_the_width();
    void narrow_table_keeps_name_and_address_share();
    void fill_keeps_list_order();

    void column_choice_survives_restart();
    void empty_states_data();
    void empty_states();
    void empty_result_keeps_clients_page();

    void hover_band_follows_pointer_strip();
    void hover_band_stays_on_selected_row();
    void hover_band_restyles_with_theme();
    void cards_follow_theme_and_hover();
};

// The expected cells are in column order: number, date, name, address, phone, amount, branch. In
// the first row 1234567.5 lies halfway between two whole numbers and goes to the even one,
// 1,234,568; the dots after the phone mean that another number follows; and "01" before the slash
// finds the branch.
void TestMainWindowTable::fill_from_register_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    // A readable amount carries its currency (lari where the record names none).
    QTest::newRow("several phones, rounding half to even, branch from the number")
        << 0 << QStringList{"01/000001",      "05.03.2024",    "Альфа",  "ул. Пекина, 1",
                            "555 111 222...", "₾ 1,234,568", "Тбилиси"};
    // The phone list is not empty, so it decides even though both its entries are blank, and the
    // 599000000 beside it is not shown. The amount 2.5 goes to the even 2.
    QTest::newRow("blank phones do not fall back to the legacy phone")
        << 1 << QStringList{"07/000012", "2024-03-05", "Бета", "", "", "₾ 2", "Центр"};
    // Here the list is empty, so the single phone is used with its blanks trimmed. The date keeps
    // its blanks, because the cell shows the stored text and only the sort value is normalized.
    QTest::newRow("empty phones use the legacy phone; number without a slash")
        << 2 << QStringList{"123", " 1 . 2 . 2023 ", "Гамма", "", "555", "₾ 4", "Без кода"};
    // A null amount reads as zero and gets the default currency. An unnamed branch leaves the cell
    // blank instead of showing its code.
    QTest::newRow("null amount; branch without a name")
        << 3 << QStringList{"09/000001", "", "Дельта", "", "", "₾ 0", ""};
    // This phone entry is a plain string and not an object; its leading flag is dropped and the
    // number kept. Code "99" is not among the branches, which gives a blank cell just like a
    // branch without a name.
    QTest::newRow("text phone entry loses the flag; unknown branch; empty amount")
        << 4 << QStringList{"99/000001", "", "Эпсилон", "", "555 777 888", "₾ 0", ""};
    QTest::newRow("migrated legacy phone; amount stored as text")
        << 5 << QStringList{"01/000002", "", "Зета", "", "577", "₾ 1,500", "Тбилиси"};
    // The text cannot be read as a number, so it stays as it is and gets no currency symbol.
    // cells_order_by_sort_value() checks that the same cell has no sort value.
    QTest::newRow("amount that is no number is shown as stored")
        << 6 << QStringList{"01/000003", "", "Эта", "", "", "много", "Тбилиси"};
}

// Runs once per data row with a new window each time, so flags, alignment and headers are checked
// again for every client.
void TestMainWindowTable::fill_from_register() {
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    ui(window).btn_clients->click();

    QTableView* table = ui(window).table_clients;
    QCOMPARE(row_count(table), 7);
    QCOMPARE(column_count(table), 7);
    QCOMPARE(row_texts(table, row), cells);
    for (int column = 0; column < 7; ++column) {
        const QModelIndex item = cell(table, row, column);
        // The comparison is exact: a cell that also became editable or draggable would fail here.
        QCOMPARE(table->model()->flags(item), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Only name and address, the two free-text columns, are aligned left; the other five are
        // centred.
        const Qt::Alignment expected = (column == 2 || column == 3)
                                           ? (Qt::AlignLeft | Qt::AlignVCenter)
                                           : Qt::Alignment(Qt::AlignCenter);
        QCOMPARE(Qt::Alignment(item.data(Qt::TextAlignmentRole).toInt()), expected);
    }
    QStringList headers;
    for (int column = 0; column < 7; ++column)
        headers << header_text(table, column);
    QCOMPARE(headers,
             (QStringList{"Номер", "Дата", "Название", "Адрес", "Телефон", "Сумма", "Филиал"}));
    // Rows are 62 px high, or the header's minimum where that is larger.
    QCOMPARE(table->rowHeight(row), std::max(62, table->verticalHeader()->minimumSectionSize()));
}

// The summary is the first number that is not blank, trimmed, with "..." added when more such
// numbers follow. For "", "599", "577" the blank entry is dropped first, so 599 leads and 577
// accounts for the dots.
void TestMainWindowTable::format_phones_data() {
    QTest::addColumn<QByteArray>("client");
    QTest::addColumn<QString>("summary");
    QTest::newRow("one number") << QByteArray(R"({"phones": [{"number": " 555 "}]})") << "555";
    QTest::newRow("blank entries dropped")
        << QByteArray(R"({"phones": [{"number": ""}, {"number": "599"}, {"number": "577"}]})")
        << "599...";
    // An entry that is present but blank still blocks the older "phone" field; only an empty or
    // missing list lets it through.
    QTest::newRow("all blank, legacy ignored")
        << QByteArray(R"({"phones": [{"number": " "}], "phone": "599"})") << "";
    QTest::newRow("entry without number")
        << QByteArray(R"({"phones": [{"type": "Рабочий"}]})") << "";
    // A number stored as a JSON number is turned into text instead of being treated as missing.
    QTest::newRow("number stored as a number")
        << QByteArray(R"({"phones": [{"number": 555123}]})") << "555123";
    QTest::newRow("empty list, legacy phone")
        << QByteArray(R"({"phones": [], "phone": " 555 "})") << "555";
    QTest::newRow("no phones at all") << QByteArray(R"({"name": "x"})") << "";
    QTest::newRow("entry as text") << QByteArray(R"({"phones": ["  599 000  "]})") << "599 000";
}

void TestMainWindowTable::format_phones() {
    QFETCH(QByteArray, client);
    QFETCH(QString, summary);
    QCOMPARE(client_rows::format_phones(Json::parse(client.toStdString())), summary);
}

// Amounts are rounded to whole units, halves to the even neighbour, and grouped by commas. The
// currency symbol is not part of this text; the table cell adds it.
void TestMainWindowTable::amounts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("million and a half") << 1234567.5 << "1,234,568";
    QTest::newRow("2.5 rounds down to even") << 2.5 << "2";
    QTest::newRow("3.5 rounds up to even") << 3.5 << "4";
    // 999 is odd, so the half goes up to 1000, and the separator has to be placed after rounding:
    // grouping 999 first would miss it.
    QTest::newRow("999.5 carries a group") << 999.5 << "1,000";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("below a thousand") << 999.4 << "999";
    // Half to even works the same way below zero: -1234.5 goes to -1234, not -1235.
    QTest::newRow("negative") << -1234.5 << "-1,234";
    QTest::newRow("large") << 1e15 << "1,000,000,000,000,000";
    // A signed 64-bit integer ends near 9.22e18, so a formatter that converts the value to one
    // would fail on this row.
    QTest::newRow("beyond 64 bits") << 1e20 << "100,000,000,000,000,000,000";
    // Rounding -0.5 gives a floating-point negative zero, and the text keeps its sign.
    QTest::newRow("minus a half") << -0.5 << "-0";
}

void TestMainWindowTable::amounts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(client_rows::format_amount(value), text);
}

// The sort value is year * 10000 + month * 100 + day, so comparing integers compares dates. Text
// that is not three numeric parts separated by dots gives 0 and therefore sorts before all real
// dates.
void TestMainWindowTable::date_sort_values_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<qint64>("value");
    QTest::newRow("day.month.year") << "5.3.2024" << qint64(2024 * 10000 + 3 * 100 + 5);
    QTest::newRow("padded") << "05.03.2024" << qint64(20240305);
    QTest::newRow("blanks around the parts") << " 1 . 2 . 2023 " << qint64(20230201);
    // The parts are combined without checking the calendar: 2024 * 10000 + 13 * 100 + 40 =
    // 20241340.
    QTest::newRow("no range check") << "40.13.2024" << qint64(20241340);
    // An ISO date has no dots, so it gets 0 although it names a real day. The table still shows it
    // as stored.
    QTest::newRow("iso date") << "2024-03-05" << qint64(0);
    QTest::newRow("two parts") << "05.03" << qint64(0);
    QTest::newRow("four parts") << "1.2.3.4" << qint64(0);
    QTest::newRow("letters") << "05.мар.2024" << qint64(0);
    QTest::newRow("fraction") << "05.03.2024.5" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TestMainWindowTable::date_sort_values() {
    QFETCH(QString, date);
    QFETCH(qint64, value);
    QCOMPARE(client_rows::date_sort_value(date), value);
}

// Cells carry a sort value under Qt::UserRole next to the text they show. Sorting uses that value
// where it exists and the text otherwise.
void TestMainWindowTable::cells_order_by_sort_value() {
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    ui(window).btn_clients->click();
    QTableView* table = ui(window).table_clients;

    // The amount's sort value is the unrounded 1234567.5, not the 1,234,568 on screen, so two
    // amounts that look alike can still be told apart.
    QCOMPARE(cell(table, 0, 1).data(Qt::UserRole).toLongLong(), 20240305);
    QCOMPARE(cell(table, 0, 5).data(Qt::UserRole).toDouble(), 1234567.5);
    // An invalid variant means there is no sort value. It must differ from 0, which is a real
    // amount for the null and empty records.
    QVERIFY(!cell(table, 6, 5).data(Qt::UserRole).isValid());

    // Amounts by value, not by their text: 1,500 comes after 4.
    table->sortByColumn(5, Qt::AscendingOrder);
    QStringList amounts;
    // (Cells without a value, such as "много", go by their text.)
    for (int row = 0; row < row_count(table); ++row)
        if (cell_text(table, row, 5).startsWith(QStringLiteral("₾")))
            amounts << cell_text(table, row, 5);
    // The stored values behind these cells are 0, 0, 2.5, 3.5, 1500 and 1234567.5. By text, "₾
    // 1,234,568" would come before "₾ 2".
    QCOMPARE(amounts.mid(0, 6),
             (QStringList{"₾ 0", "₾ 0", "₾ 2", "₾ 4", "₾ 1,500", "₾ 1,234,568"}));

    // Dates by year, month, day.
    table->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(cell_text(table, 0, 1), QStringLiteral("05.03.2024"));
    // The ISO date in the register means the same day as the first row, but its sort value is 0,
    // so the 2023 date takes second place.
    QCOMPARE(cell_text(table, 1, 1), QStringLiteral(" 1 . 2 . 2023 "));

    // Without sort values the texts decide.
    const QString a = QStringLiteral("Б");
    const QString b = QStringLiteral("А");
    // The local pointer called table does not hide the namespace here: before "::" the compiler
    // looks only for namespaces and types. The Cyrillic "А" in b sorts before the "Б" in a.
    QVERIFY(table::sorts_before(b, std::nullopt, a, std::nullopt));
    QVERIFY(table::sorts_before(b, std::nullopt, a, 1.0)); // only one side has a value
}

// The cell adds up service prices per currency, while sorting uses the stored amount without any
// conversion. The first client has 1250 lari and 300 dollars, shown separately but sorted as 1550.
void TestMainWindowTable::mixed_currencies_show_per_currency_and_sort_by_stored_amount() {
    write_register(R"([
        {"number": "01/000001", "name": "Два счёта", "amount": 1550.0, "services": [
            {"name": "Монтаж", "price": 1250.0, "currency": "GEL"},
            {"name": "Доставка", "price": 300.0, "currency": "USD"}]},
        {"number": "01/000002", "name": "Лари", "amount": 1000.0, "services": [
            {"name": "Монтаж", "price": 1000.0, "currency": "GEL"}]},
        {"number": "01/000003", "name": "Доллары", "amount": 1200.0, "services": [
            {"name": "Монтаж", "price": 700.0, "currency": "USD"},
            {"name": "Ремонт", "price": 500.0, "currency": "USD"}]}
    ])",
                   CITIES);
    auto window = make_window();
    ui(window).btn_clients->click();
    QTableView* table = ui(window).table_clients;
    QCOMPARE(cell_text(table, 0, 5), QStringLiteral("₾ 1,250 · $ 300"));
    // An amount in one currency carries its symbol.
    QCOMPARE(cell_text(table, 1, 5), QStringLiteral("₾ 1,000"));
    // Both services are in dollars, so they merge into one sum, 700 + 500 = 1200, under one
    // symbol.
    QCOMPARE(cell_text(table, 2, 5), QStringLiteral("$ 1,200"));

    // The header sorts by the stored amount, the sum of all prices.
    table->sortByColumn(5, Qt::AscendingOrder);
    QStringList names;
    for (int row = 0; row < row_count(table); ++row)
        names << cell_text(table, row, 2);
    // The order follows 1000, 1200, 1550. Sorting by the cell texts would separate the clients by
    // currency symbol instead.
    QCOMPARE(names, (QStringList{"Лари", "Доллары", "Два счёта"}));
}

// Each look runs at four window sizes, eight rows in all, since a style sheet can change fonts and
// padding and with them the width each column needs. The open card is the case where the table has
// to share the window with the info panel.
void TestMainWindowTable::columns_use_the_width_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("card");
    for (const char* look : {"kestro", "light"}) {
        // The row name is built in a temporary that ends with this statement; that is enough,
        // because Qt Test copies it.
        QTest::newRow((QByteArray(look) + ", smallest window, card open").constData())
            << look << QSize(1000, 600) << true;
        QTest::newRow((QByteArray(look) + ", 1200x600, card open").constData())
            << look << QSize(1200, 600) << true;
        QTest::newRow((QByteArray(look) + ", full HD").constData())
            << look << QSize(1920, 1080) << false;
        QTest::newRow((QByteArray(look) + ", full HD, card open").constData())
            << look << QSize(1920, 1080) << true;
    }
}

// Checks the rules for dividing the table's width, not fixed pixel values, so it holds with
// whatever fonts the system has. In order: whole headers, whole cell texts, no unused width, and
// the share reserved for name and address.
void TestMainWindowTable::columns_use_the_width() {
    QFETCH(QString, look);
    QFETCH(QSize, size);
    QFETCH(bool, card);
    write_register(R"([
        {"number": "01/000001", "date": "05.03.2024", "name": "ООО «Альфа Строй»",
         "address": "ул. Церетели, 8", "amount": 1550.0,
         "phones": [{"number": "555 111 222"}, {"number": "555 333 444"}],
         "services": [{"price": 1250, "currency": "GEL"}, {"price": 300, "currency": "USD"}]},
        {"number": "07/000012", "date": "06.03.2024", "name": "Кафе «Пури»",
         "address": "ул. Пекина, 75", "amount": 1234567.5, "phones": [{"number": "599000000"}]}
    ])",
                   CITIES);
    // The look is written and applied before the window exists, so the columns are measured with
    // its fonts from the first fill on.
    write_theme(look);
    theme::apply_theme(*qApp);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(size);
    ui(window).btn_clients->click();
    QTableView* table = ui(window).table_clients;
    if (card)
        window->info_panel().on_row_selected(cell(table, 0, 0));
    // Resizing and opening the card can leave layout work in the event queue. Without this the
    // sections would be measured at their old widths.
    QCoreApplication::processEvents();
    // A minimum size or the window manager may refuse the requested size, and the checks below
    // would then describe a different case.
    QCOMPARE(window->size(), size);

    QHeaderView* header = table->horizontalHeader();
    // The delegate that paints the cells also decides whether a text is cut, so the test asks it
    // instead of measuring the text a second time by its own rules.
    const auto* painter = qobject_cast<RowCardDelegate*>(table->itemDelegate());
    QVERIFY(painter);
    int total = 0;
    for (int column = 0; column < column_count(table); ++column) {
        const QString title = header_text(table, column);
        total += header->sectionSize(column);
        // Every header is a whole word.
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(title));
        if (column == 2 || column == 3)
            continue;
        // Number and date show their whole texts; phone, amount and branch
        // too unless they gave way for name and address.
        const bool may_give_way = column == 4 || column == 5 || column == 6;
        // A column less than 40 px wider than its header counts as having given way, and its texts
        // may be cut. With a header hint of 80 px, a width of 119 is skipped and 120 is checked.
        if (may_give_way && header->sectionSize(column) < header->sectionSizeHint(column) + 40)
            continue;
        for (int row = 0; row < row_count(table); ++row) {
            const QModelIndex index = table->model()->index(row, column);
            // The delegate measures with the font, rectangle and widget from this option, so they
            // are filled in as the view would do it for painting. An empty result from
            // text_if_cut() means the whole text fits.
            QStyleOptionViewItem option;
            option.initFrom(table->viewport());
            option.rect = table->visualRect(index);
            option.font = table->font();
            option.widget = table;
            QVERIFY2(painter->text_if_cut(option, index).isEmpty(),
                     qPrintable(title + ": " + index.data().toString()));
        }
    }
    const int name = header->sectionSize(2);
    const int address = header->sectionSize(3);
    // Either the columns fit, and then they must fill the viewport exactly, or they overflow and
    // the table scrolls sideways. A gap at the right edge fails the first branch.
    if (total <= table->viewport()->width()) {
        // Nothing scrolls sideways: the spare width goes to name and address.
        QCOMPARE(total, table->viewport()->width());
        for (int column : {0, 1, 4, 5, 6}) {
            QVERIFY(name > header->sectionSize(column));
            QVERIFY(address > header->sectionSize(column));
        }
    } else {
        // Too narrow even for that: name and address keep a useful width.
        QVERIFY(size.width() < 1920);
        // Only the windows narrower than full HD may get here. Even while scrolling, neither
        // column may shrink below 120 px.
        QVERIFY(name >= 120 && address >= 120);
    }
    // Name and address keep their share of the table; the amount and the
    // branch give way first.
    const int viewport = table->viewport()->width();
    // Both sides are multiplied by 100 to stay in integers, so the 200 is a tolerance of 2 px for
    // rounding. If the share were 50 percent of an 800 px viewport, 39800 would be enough, that is
    // 398 px instead of 400.
    const bool share_kept =
        (name + address) * 100 >= viewport * column_widths::SHARED_PERCENT - 200;
    bool all_gave_way = true;
    // A column at its header's size hint has nothing left to give, since going lower would cut the
    // header. Falling short of the share is accepted only when phone, amount and branch have all
    // reached that point.
    for (int column : {4, 5, 6})
        all_gave_way &= header->sectionSize(column) == header->sectionSizeHint(column);
    QVERIFY2(
        share_kept || all_gave_way,
        qPrintable(
            QStringLiteral("name %1 + address %2 of %3").arg(name).arg(address).arg(viewport)));
}

// The same share rule under more pressure: the first amount cell lists three currencies, and the
// branch name is long. Sized to their contents, these columns would take the room that name and
// address need.
void TestMainWindowTable::narrow_table_keeps_name_and_address_share() {
    // Amounts in three currencies and a long branch name, as in an office's
    // register, at 1200x600 with the card open.
    write_register(R"([
        {"number": "09/000001", "date": "07.03.2024", "name": "Сервисный центр «Восток»",
         "address": "пр. Агмашенебели, 140", "amount": 13800.0,
         "phones": [{"number": "555 111 222"}, {"number": "555 333 444"}],
         "services": [{"price": 12000, "currency": "USD"}, {"price": 1300, "currency": "EUR"},
                      {"price": 500, "currency": "GEL"}]},
        {"number": "09/000002", "date": "08.03.2024", "name": "Кафе «Пури»",
         "address": "ул. Пекина, 75", "amount": 1234567.5}
    ])",
                   R"({"09": {"name": "Западный региональный филиал"}})");
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1200, 600);
    ui(window).btn_clients->click();
    QTableView* table = ui(window).table_clients;
    window->info_panel().on_row_selected(cell(table, 0, 0));
    // Lets the layout settle after the resize and the opened card, before any width is read.
    QCoreApplication::processEvents();

    QHeaderView* header = table->horizontalHeader();
    const int name = header->sectionSize(2);
    const int address = header->sectionSize(3);
    const int viewport = table->viewport()->width();
    // Name and address keep their share, unless the columns that give way
    // already gave all they can (wider system fonts): then nothing else of
    // theirs is left to take.
    bool all_given = true;
    for (int column : {4, 5, 6})
        all_given = all_given && header->sectionSize(column) == header->sectionSizeHint(column);
    // The same 2 px tolerance as in columns_use_the_width(). The message lists all the widths
    // involved, so a failure on a machine with other fonts can be understood from the log.
    QVERIFY2((name + address) * 100 >= viewport * column_widths::SHARED_PERCENT - 200 || all_given,
             qPrintable(QStringLiteral("name %1 + address %2 of %3; phone %4, amount %5, branch %6")
                            .arg(name)
                            .arg(address)
                            .arg(viewport)
                            .arg(header->sectionSize(4))
                            .arg(header->sectionSize(5))
                            .arg(header->sectionSize(6))));
    // The amount and the branch gave way, each down to its header at most.
    QVERIFY(name > header->sectionSize(5));
    QVERIFY(name > header->sectionSize(6));
    // The lower limit: giving way stops at the header's own width, so titles stay readable.
    for (int column : {4, 5, 6})
        QVERIFY(header->sectionSize(column) >= header->sectionSizeHint(column));
}

// Row order comes from the list given to load_data(), both on the first fill and on a later one.
void TestMainWindowTable::fill_keeps_list_order() {
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    ui(window).btn_clients->click();
    // The table never orders its rows itself: the page's sort does.
    QVERIFY(!ui(window).table_clients->isSortingEnabled());
    QCOMPARE(cell_text(ui(window).table_clients, 0, 0), QStringLiteral("01/000001"));

    // Reversing a local list and loading it stands for a sort made outside the table. The last of
    // the seven records has to arrive in row 0 and the first in row 6.
    register_cache::Listing reversed = register_cache::all();
    std::reverse(reversed.begin(), reversed.end());
    window->clients_page().load_data(reversed);
    QCOMPARE(cell_text(ui(window).table_clients, 0, 0), QStringLiteral("01/000003"));
    QCOMPARE(cell_text(ui(window).table_clients, 6, 0), QStringLiteral("01/000001"));
}

// The inner scope destroys the first window before the second is built, so the second can only
// learn the choice from the stored settings.
void TestMainWindowTable::column_choice_survives_restart() {
    write_register(CLIENTS, CITIES);
    {
        auto window = make_window();
        ui(window).btn_clients->click();
        ui(window).cb_branch->setChecked(false);
        QVERIFY(ui(window).table_clients->isColumnHidden(6));
        QVERIFY(!ui(window).table_clients->isColumnHidden(5));
        // The settings are read while the window is still open, which shows that a choice is
        // stored when it is made and not on closing.
        QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
        QCOMPARE(store.value(QStringLiteral("table_branch")).toBool(), false);
        // A missing key would read as false, so this true value is what shows that columns nobody
        // touched are stored as well.
        QCOMPARE(store.value(QStringLiteral("table_amount")).toBool(), true);
        window->clients_page().load_data(); // a fill keeps the choice
        QVERIFY(ui(window).table_clients->isColumnHidden(6));
    }
    auto window = make_window();
    QVERIFY(!ui(window).cb_branch->isChecked());
    QVERIFY(ui(window).cb_number->isChecked());
    ui(window).btn_clients->click();
    // The restored check box and the table must agree: the column has to be hidden without another
    // click.
    QVERIFY(ui(window).table_clients->isColumnHidden(6));

    ui(window).cb_branch->setChecked(true);
    QVERIFY(!ui(window).table_clients->isColumnHidden(6));
}

// With no clients, the message depends on whether a branch exists, because a client needs one
// first. The line breaks are part of the expected text.
void TestMainWindowTable::empty_states_data() {
    QTest::addColumn<QByteArray>("cities");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("no branch")
        << QByteArray("{}") << "Сначала создайте филиал"
        << "Для добавления клиентов необходимо создать\nхотя бы один филиал.";
    QTest::newRow("a branch, no clients")
        << QByteArray(R"({"01": {"name": "Тбилиси"}})") << "Клиентов пока нет"
        << "Нажмите «Добавить», чтобы создать\nпервого клиента.";
}

void TestMainWindowTable::empty_states() {
    QFETCH(QByteArray, cities);
    QFETCH(QString, title);
    QFETCH(QString, text);
    write_register("[]", cities);
    auto window = make_window();
    ui(window).btn_clients->click();
    // An empty register switches to a separate page instead of showing a table without rows.
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_empty);
    QCOMPARE(ui(window).label_empty_title->text(), title);
    QCOMPARE(ui(window).label_empty_text->text(), text);
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всего: 0"));
}

// Zero rows from a search is not the same as an empty register: clients exist, so the page with
// the table must stay. Switching to the empty page would tell the user to create a first client.
void TestMainWindowTable::empty_result_keeps_clients_page() {
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    ui(window).btn_clients->click();
    window->clients_page().load_data(register_cache::Listing{}); // a search that matches nothing
    QCOMPARE(row_count(ui(window).table_clients), 0);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_clients);
}

// The band reacts to a strip inside each row, not to the full row height, so the gap between two
// cards belongs to neither. The test walks the pointer down through row 1 and checks both sides of
// the lower edge to the pixel.
void TestMainWindowTable::hover_band_follows_pointer_strip() {
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ui(window).btn_clients->click();
    ui(window).cb_branch->setChecked(false);

    QTableView* table = ui(window).table_clients;
    QWidget* viewport = table->viewport();
    QWidget* band = table::hover_widget(table);
    TableHoverFilter* filter = table::hover_filter(table);
    QVERIFY(band && filter);
    QVERIFY(band->isHidden());
    // The band lies over the cells. If it took mouse events, the viewport would lose the moves
    // that control it as soon as it appeared.
    QVERIFY(band->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Row 1 is used because its top is not 0, so a band placed without the row's offset would be
    // noticed.
    const int top = table->rowViewportPosition(1);
    const int x = table->columnViewportPosition(2) + 5;
    move_pointer(viewport, QPoint(x, top + 5));
    QCOMPARE(filter->current_row, -1);
    QVERIFY(band->isHidden());

    move_pointer(viewport, QPoint(x, top + 15));
    QCOMPARE(filter->current_row, 1);
    QVERIFY(!band->isHidden());
    QCOMPARE(filter->hover_effect->opacity(), 1.0);
    // Spans the visible columns: the hidden branch column has no width.
    const int left = table->columnViewportPosition(0);
    const int right = table->columnViewportPosition(5) + table->columnWidth(5);
    // The band is inset by 18 px at the sides and 4 px above and below: a 62 px row gives a band
    // 54 px high, and the width loses 36 px in all.
    QCOMPARE(band->geometry(),
             QRect(left + 18, top + 4, right - left - 36, table->rowHeight(1) - 8));

    // This is the row's last pixel, hence the minus 1. For a 62 px row it is top + 61, so the
    // strip ends at top + 51 and top + 52 is already outside.
    const int bottom = top + table->rowHeight(1) - 1;
    move_pointer(viewport, QPoint(x, bottom - 10)); // last pixel of the strip
    QCOMPARE(filter->current_row, 1);
    move_pointer(viewport, QPoint(x, bottom - 9));
    QCOMPARE(filter->current_row, -1);
    QVERIFY(band->isHidden());
    QCOMPARE(filter->hover_effect->opacity(), 0.0);

    // The band has to be on again first; otherwise the checks after leaving would pass without the
    // Leave event doing anything.
    move_pointer(viewport, QPoint(x, top + 30));
    QCOMPARE(filter->current_row, 1);
    leave(viewport);
    QCOMPARE(filter->current_row, -1);
    QVERIFY(band->isHidden());
}

// While a row's card is open, its band is pinned. Pointer moves, an explicit request for no row
// and leaving the table must all keep it there until the panel clears the selection.
void TestMainWindowTable::hover_band_stays_on_selected_row() {
    write_register(CLIENTS, CITIES);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ui(window).btn_clients->click();

    QTableView* table = ui(window).table_clients;
    QWidget* viewport = table->viewport();
    TableHoverFilter* filter = table::hover_filter(table);
    table::set_selected_info_row(table, 2);
    filter->show_hover_for_row(2);
    QCOMPARE(filter->current_row, 2);

    // 30 px below the top of row 0 is inside its strip, so without a selected row the band would
    // move there.
    move_pointer(viewport,
                 QPoint(table->columnViewportPosition(2) + 5, table->rowViewportPosition(0) + 30));
    QCOMPARE(filter->current_row, 2);
    filter->show_hover_for_row(-1);
    leave(viewport);
    QCOMPARE(filter->current_row, 2);
    QVERIFY(!table::hover_widget(table)->isHidden());
    QCOMPARE(table::hover_widget(table)->y(), table->rowViewportPosition(2) + 4);

    // Clearing goes through the panel and not the table helper, so this also checks that the panel
    // resets the table's selected row and the filter.
    window->info_panel().clear_selection();
    QVERIFY(!table::selected_info_row(table));
    QCOMPARE(filter->current_row, -1);
    QVERIFY(table::hover_widget(table)->isHidden());
}

// The band has its own style sheet with the theme's colours built in, so an existing band must be
// given a new one when the theme changes. This uses the branch table, and the window does not need
// to be shown.
void TestMainWindowTable::hover_band_restyles_with_theme() {
    write_theme(QStringLiteral("kestro"));
    auto window = make_window();
    QWidget* band = table::hover_widget(ui(window).table_branch);
    QVERIFY(band->styleSheet().contains(QStringLiteral("stop:0.5 rgba(95,55,240,0.16)")));
    window->settings_panel().choose_theme(QStringLiteral("light"), QStringLiteral("Light"));
    QVERIFY(band->styleSheet().contains(QStringLiteral("stop:0.5 rgba(0,0,0,0.05)")));
    QVERIFY(band->styleSheet().contains(QStringLiteral("border-radius: 14px")));
}

// The cards are painted by the delegate and cannot be read from a widget property, so the test
// compares pixels of the rendered table. It relies only on the sign and order of the differences,
// not on exact colours.
void TestMainWindowTable::cards_follow_theme_and_hover() {
    write_register(CLIENTS, CITIES);
    write_theme(QStringLiteral("light"));
    auto window = make_window();
    theme::apply_theme(*qApp);
    window->resize(1200, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ui(window).btn_clients->click();
    QTableView* table = ui(window).table_clients;

    // Lightness inside a row's card (left of its text) minus the lightness
    // beside the card.
    const auto card_contrast = [table](int row) {
        // Grabbing renders the viewport anew on each call, so every measurement sees the current
        // theme and hover state.
        const QImage image = table->viewport()->grab().toImage();
        const int y = table->rowViewportPosition(row) + table->rowHeight(row) / 2;
        const int left = table->columnViewportPosition(0);
        // Cards start 18 px from the left edge: the first sample, at 24 px, is inside the card and
        // the second, at 8 px, is beside it. A negative result means the card is darker than its
        // background.
        return image.pixelColor(left + 18 + 6, y).lightness() -
               image.pixelColor(left + 8, y).lightness();
    };
    // Light look: black cards at a low alpha darken the background.
    QVERIFY(card_contrast(0) < 0);

    // The hovered row's card is stronger than the others.
    table::hover_filter(table)->show_hover_for_row(1);
    // In the light look both differences are negative, so the stronger card has the smaller
    // number.
    QVERIFY(card_contrast(1) < card_contrast(0));

    // A theme change shows in the next repaint: white cards lighten it.
    window->settings_panel().choose_theme(QStringLiteral("dark"), QStringLiteral("Dark"));
    // The sign turns around in the same window, without refilling the table, so the card colour
    // must be looked up when painting and not kept from the start.
    QVERIFY(card_contrast(0) > 0);
}

// Provides main() with a QApplication, which the widgets need. The generated moc file has to be
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMainWindowTable)
#include "tst_main_window_table.moc"
