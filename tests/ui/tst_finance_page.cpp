// The finance page in the window: the figures of the register as a table per
// branch and currency and a monthly chart, the period and branch choices by
// the keyboard, the search over the branches, the page's own top bar,
// another program's change, the look's colours, the workbook and the PDF.

#include "core/storage/register_cache.h"
#include "tst_main_window_fixture.h"
#include "ui/qt/themes/dark.h"
#include "ui/qt/themes/light.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/windows/components/outside_changes.h"
#include "ui/qt/windows/finance/finance_chart.h"
#include "ui/qt/windows/finance/finance_page.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

using namespace window_fixture;

namespace {

// The keys are the branch codes that city_code in CLIENTS refers to; the table shows the names,
// while the search and the branch choice also work with the codes.
const char* const CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";

// Two branches, two currencies, two months of 2024 and one of 2023.
const char* const CLIENTS = R"([
    {"number": "01/000001", "city_code": "01", "name": "Альфа", "date": "05.03.2024",
     "services": [{"name": "Охрана", "price": 100.0, "currency": "GEL"},
                  {"name": "Монтаж", "price": 40.0, "currency": "USD"}], "amount": 140.0},
    {"number": "01/000002", "city_code": "01", "name": "Бета", "date": "10.02.2024",
     "services": [{"name": "Охрана", "price": 50.0, "currency": "GEL"}], "amount": 50.0},
    {"number": "02/000003", "city_code": "02", "name": "Гамма", "date": "01.03.2023",
     "services": [{"name": "Охрана", "price": 7.0, "currency": "GEL"}], "amount": 7.0}
])";

// The table's texts, row by row, cells joined by " | ".
QStringList table_texts(const QTableView* table) {
    // Read through the model, so the texts are the display strings the user sees, with currency
    // sign and rounding already applied. An empty model gives an empty list, which the tests use
    // to check for no rows.
    QStringList rows;
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The page's today is pinned to 20.03.2024 before the page is opened, so "this year" and "this
// month" mean 2024 and March whatever day the tests run. Without it the expected periods would
// drift with the clock.
std::unique_ptr<MainWindow> finance_window() {
    auto window = make_window();
    window->finance_page().set_today(QDate(2024, 3, 20));
    ui(window).btn_finance->click();
    return window;
}

} // namespace

// Each test builds its own window on the register that init() has just written, so no test depends
// on another's clicks. A slot ending in _data feeds its rows to the slot of the same name without
// the suffix.
class TestFinancePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    // Runs before each test function and again for each data row. The theme and the register have
    // to be on disk before a window is built from them, and the cache is reset after the register
    // is written so that figures of the previous test are not carried over. Yes/no questions are
    // answered with no unless a test sets its own answer.
    void init() {
        reset_state();
        write_theme(QStringLiteral("dark"));
        write_register(CLIENTS, CITIES);
        register_cache::reset();
        dialogs::answer_yes_no([](const QString&, const QString&) { return false; });
    }
    // Runs even when a test fails half way. The answers set by the save test capture its local
    // variables by reference, so they must not stay installed once that test has returned.
    void cleanup() {
        dialogs::answer_save_path({});
        dialogs::answer_yes_no({});
    }

    void shows_the_figures();
    void period_by_keyboard_data();
    void period_by_keyboard();
    void chosen_dates();
    void branch_by_keyboard();
    void search_narrows_the_branches();
    void no_page_keeps_the_finance_bar_data();
    void no_page_keeps_the_finance_bar();
    void follows_outside_changes();
    void chart_follows_the_look();
    void month_labels_never_overlap_data();
    void month_labels_never_overlap();
    void saves_workbook_and_pdf();
    void fits_the_smallest_window();
};

// The widths are chosen around the label width of 62 px used by the test. In the first row a month
// gets about 12 px (350 / 29), so one label covers more than five months and most months have to
// go without.
void TestFinancePage::month_labels_never_overlap_data() {
    QTest::addColumn<int>("months");
    QTest::addColumn<qreal>("width");
    // 29 months in a chart of about 350 px: the first label, kept inside
    // the chart, reached over the second's place.
    QTest::newRow("29 months, page width") << 29 << qreal(350);
    // A single label has no neighbour, so here only the checks on its own place and width apply.
    QTest::newRow("one month") << 1 << qreal(350);
    // Two labels side by side would need 124 px, more than the 90 px of the bars.
    QTest::newRow("two months, narrow") << 2 << qreal(90);
    // Ten px for a month (1200 / 120), so even a wide chart cannot label neighbouring months.
    QTest::newRow("ten years, wide") << 120 << qreal(1200);
    // A label of 62 px in bars of 40 px must stick out. The test asks for its full width and a
    // left edge not before the bars, so it runs over on the right.
    QTest::newRow("narrower than a label") << 12 << qreal(40);
}

// Calls the layout function directly, with no window or painting. It returns pairs of a month's
// index and the box of its label, in the order of the months.
void TestFinancePage::month_labels_never_overlap() {
    QFETCH(int, months);
    QFETCH(qreal, width);
    // The bars start at x = 10 rather than 0, so a box placed relative to the chart instead of the
    // bars would fail the left edge check.
    const QRectF bars(10, 20, width, 100);
    const qreal label = 62;
    const auto labels = finance_chart::month_labels(months, bars, label, 14);
    // Checked first because front() on an empty list is undefined. It also sets the rule that some
    // label is drawn however narrow the chart is.
    QVERIFY(!labels.empty());
    QCOMPARE(labels.front().first, 0);
    for (size_t i = 0; i < labels.size(); ++i) {
        const QRectF& box = labels[i].second;
        QVERIFY(labels[i].first < months);
        QVERIFY(box.left() >= bars.left());
        QCOMPARE(box.width(), label);
        if (i > 0) {
            // Strictly rising indices also rule out the same month being labelled twice.
            QVERIFY(labels[i].first > labels[i - 1].first);
            // Touching is allowed, overlapping is not. QRectF::right() is the true edge, left plus
            // width, unlike QRect::right(), which is one less, so no correction is needed here.
            QVERIFY2(box.left() >= labels[i - 1].second.right(),
                     qPrintable(QStringLiteral("months %1 and %2")
                                    .arg(labels[i - 1].first)
                                    .arg(labels[i].first)));
        }
    }
}

void TestFinancePage::shows_the_figures() {
    auto window = finance_window();
    QCOMPARE(window->page_mode(), PageMode::finance);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_finance);
    QCOMPARE(ui(window).page_title->text(), QStringLiteral("Финансы"));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всё время · клиентов: 3"));
    QCOMPARE(ui(window).input_finance_period->currentText(), QStringLiteral("Всё время"));
    // isHidden() asks for the widget's own hidden flag, so it gives an answer even when the window
    // is not on the screen; isVisible() would be false then for every widget.
    QVERIFY(ui(window).input_finance_from->isHidden());
    // One row per branch and currency, then one total per currency; sums of different currencies
    // are never added up. Тбилиси in GEL is 100 + 50 = 150 from two clients, and the GEL total
    // adds the 7 of Батуми to make 157.
    QCOMPARE(table_texts(ui(window).table_finance),
             QStringList({"Тбилиси | GEL | 2 | ₾ 150", "Тбилиси | USD | 1 | $ 40",
                          "Батуми | GEL | 1 | ₾ 7", "Итого | GEL | 3 | ₾ 157",
                          "Итого | USD | 1 | $ 40"}));
    // Client 01/000001 has services in both currencies and so is counted in the GEL row and in the
    // USD row. The totals count 3 and 1, but the summary counts clients, not rows, and says 3
    // instead of 4.
    QCOMPARE(ui(window).label_finance_summary->text(),
             QStringLiteral("Клиентов: 3 · Итого: ₾ 157 · $ 40"));
    // A view over a model, not widget items.
    QVERIFY(qobject_cast<const FinanceTableModel*>(ui(window).table_finance->model()));
}

// The order of the choices matters here: one Up from "Всё время" is this year and two are this
// month, while chosen_dates() goes one Down to the free dates.
void TestFinancePage::period_by_keyboard_data() {
    QTest::addColumn<int>("ups"); // presses of Up from "Всё время"
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("rows");
    // The client of 2023 falls out, and with it the whole Батуми branch: a branch with nothing in
    // the period gets no row, not a row of zeros.
    QTest::newRow("this year") << 1 << "01.01.2024 — 31.12.2024 · клиентов: 2"
                               << QStringList({"Тбилиси | GEL | 2 | ₾ 150",
                                               "Тбилиси | USD | 1 | $ 40",
                                               "Итого | GEL | 2 | ₾ 150",
                                               "Итого | USD | 1 | $ 40"});
    // Only the client of 05.03.2024 is left. The 50 GEL of 10.02.2024 drop out, so the GEL sum
    // goes from 150 to 100 and the count from 2 to 1.
    QTest::newRow("this month") << 2 << "01.03.2024 — 31.03.2024 · клиентов: 1"
                                << QStringList({"Тбилиси | GEL | 1 | ₾ 100",
                                                "Тбилиси | USD | 1 | $ 40",
                                                "Итого | GEL | 1 | ₾ 100",
                                                "Итого | USD | 1 | $ 40"});
}

void TestFinancePage::period_by_keyboard() {
    QFETCH(int, ups);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, rows);
    auto window = finance_window();
    QComboBox* period = ui(window).input_finance_period;
    for (int i = 0; i < ups; ++i)
        QTest::keyClick(period, Qt::Key_Up);
    // Read straight after the key presses: the choice takes effect at once, with no button to
    // confirm it.
    QCOMPARE(ui(window).page_subtitle->text(), subtitle);
    QCOMPARE(table_texts(ui(window).table_finance), rows);
}

void TestFinancePage::chosen_dates() {
    auto window = finance_window();
    QTest::keyClick(ui(window).input_finance_period, Qt::Key_Down);
    QCOMPARE(window->finance_page().period_choice(), FinancePage::PeriodChoice::dates);
    QVERIFY(!ui(window).input_finance_from->isHidden());
    QVERIFY(!ui(window).input_finance_to->isHidden());
    // The year so far to start with.
    QCOMPARE(ui(window).input_finance_from->date(), QDate(2024, 1, 1));
    // The end is the pinned today, not the end of the year as under "this year".
    QCOMPARE(ui(window).input_finance_to->date(), QDate(2024, 3, 20));
    QCOMPARE(window->finance_page().figures().clients, 2);
    // The start is moved first. Moving the end to 2023 first would put it before the start of
    // 01.01.2024 and pass through a reversed range.
    ui(window).input_finance_from->setDate(QDate(2023, 1, 1));
    ui(window).input_finance_to->setDate(QDate(2023, 12, 31));
    QCOMPARE(ui(window).page_subtitle->text(),
             QStringLiteral("01.01.2023 — 31.12.2023 · клиентов: 1"));
    QCOMPARE(table_texts(ui(window).table_finance),
             QStringList({"Батуми | GEL | 1 | ₾ 7", "Итого | GEL | 1 | ₾ 7"}));
    QTest::keyClick(ui(window).input_finance_period, Qt::Key_Up);
    QVERIFY(ui(window).input_finance_from->isHidden());
}

void TestFinancePage::branch_by_keyboard() {
    auto window = finance_window();
    QComboBox* branch = ui(window).input_finance_branch;
    // "Все филиалы" plus the two branches of CITIES.
    QCOMPARE(branch->count(), 3);
    QCOMPARE(branch->currentText(), QStringLiteral("Все филиалы"));
    QTest::keyClick(branch, Qt::Key_Down);
    QTest::keyClick(branch, Qt::Key_Down);
    // The page keeps the branch by its code, not by the name shown in the box.
    QCOMPARE(window->finance_page().branch(), std::optional<QString>(QStringLiteral("02")));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всё время · Батуми · клиентов: 1"));
    // Choosing a branch narrows the totals too: GEL falls from 3 clients and 157 to 1 and 7, and
    // the USD total disappears. The search below behaves differently.
    QCOMPARE(table_texts(ui(window).table_finance),
             QStringList({"Батуми | GEL | 1 | ₾ 7", "Итого | GEL | 1 | ₾ 7"}));
}

void TestFinancePage::search_narrows_the_branches() {
    auto window = finance_window();
    QTest::keyClicks(ui(window).search_input, QStringLiteral("02")); // the code
    // The search only hides rows of branches. The totals still cover the whole register, so 157
    // stays, and so does the USD total although no USD row is listed above it.
    QCOMPARE(table_texts(ui(window).table_finance),
             QStringList({"Батуми | GEL | 1 | ₾ 7", "Итого | GEL | 3 | ₾ 157",
                          "Итого | USD | 1 | $ 40"}));
    // Leaving the page empties the search; coming back lists everything.
    ui(window).btn_home->click();
    // The search box is shared by the pages, so text left in it would filter the next page by a
    // finance search.
    QVERIFY(ui(window).search_input->text().isEmpty());
    ui(window).btn_finance->click();
    QCOMPARE(table_texts(ui(window).table_finance).size(), 5);
}

// The first column holds object names, which the test looks up with findChild. The literals may be
// plain char strings, as QTestData turns them into QString for a QString column.
void TestFinancePage::no_page_keeps_the_finance_bar_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("add_shown");
    QTest::addColumn<bool>("filter_shown");
    QTest::newRow("home") << "btn_home"
                          << "" << true << false;
    QTest::newRow("clients") << "btn_clients"
                             << "Поиск клиентов..." << true << true;
    QTest::newRow("branches") << "btn_branch"
                              << "Поиск филиалов..." << true << false;
    QTest::newRow("staff") << "btn_staff"
                           << "Поиск сотрудников..." << true << false;
    QTest::newRow("archive") << "btn_archive"
                             << "Поиск в архиве..." << false << false;
}

void TestFinancePage::no_page_keeps_the_finance_bar() {
    QFETCH(QString, button);
    QFETCH(QString, placeholder);
    QFETCH(bool, add_shown);
    QFETCH(bool, filter_shown);
    auto window = finance_window();
    // Typed before leaving, so that the check for an empty box below has something to prove.
    QTest::keyClicks(ui(window).search_input, QStringLiteral("01"));
    window->findChild<QPushButton*>(button)->click();
    QVERIFY(ui(window).search_input->text().isEmpty());
    QCOMPARE(ui(window).search_input->placeholderText(), placeholder);
    QVERIFY(ui(window).btn_finance_excel->isHidden());
    // The clients page has a PDF of its own: the list as shown.
    QCOMPARE(!ui(window).btn_pdf->isHidden(), button == QStringLiteral("btn_clients"));
    QCOMPARE(!ui(window).btn_add->isHidden(), add_shown);
    QCOMPARE(!ui(window).btn_filter->isHidden(), filter_shown);
    QVERIFY(ui(window).page_title->text() != QStringLiteral("Финансы"));

    // And back: the finance page's own bar again.
    ui(window).btn_finance->click();
    // The finance page has a search hint of its own, in the singular, unlike the "Поиск
    // филиалов..." of the branches page; the two are easy to mix up.
    QCOMPARE(ui(window).search_input->placeholderText(), QStringLiteral("Поиск филиала..."));
    QVERIFY(ui(window).btn_add->isHidden());
    QVERIFY(ui(window).btn_filter->isHidden());
    QVERIFY(!ui(window).btn_finance_excel->isHidden());
}

void TestFinancePage::follows_outside_changes() {
    auto window = finance_window();
    // With watching off, the change can only be noticed by the check_now() call below, so the
    // moment of the reload does not depend on timing.
    window->outside_changes().set_watching(false);
    QTest::qWait(50);
    // Replaces the whole register, so the three clients from init() are gone. The new client has
    // no name, which the figures do not need.
    write_register(R"([{"number": "02/000009", "city_code": "02", "date": "01.01.2024",
                        "services": [{"name": "Охрана", "price": 9.5, "currency": "EUR"}],
                        "amount": 9.5}])",
                   CITIES);
    window->outside_changes().check_now();
    // A broken sum is shown with two decimals, 9.5 as "€ 9.50", while whole sums such as "₾ 7"
    // have none.
    QCOMPARE(table_texts(ui(window).table_finance),
             QStringList({"Батуми | EUR | 1 | € 9.50", "Итого | EUR | 1 | € 9.50"}));
    QCOMPARE(ui(window).page_subtitle->text(), QStringLiteral("Всё время · клиентов: 1"));

    // A branch taken away is no longer offered.
    QTest::qWait(50);
    write_register("[]", R"({"02": {"name": "Батуми"}})");
    window->outside_changes().check_now();
    // "Все филиалы" and Батуми; Тбилиси is gone with its entry in the register.
    QCOMPARE(ui(window).input_finance_branch->count(), 2);
    // Without clients there are no total rows either.
    QVERIFY(table_texts(ui(window).table_finance).isEmpty());
}

void TestFinancePage::chart_follows_the_look() {
    // A shown window is needed because isVisible() is true only when all parents are shown. It
    // does not come from finance_window(), so today is pinned again here.
    auto window = shown_window();
    QVERIFY(window);
    window->finance_page().set_today(QDate(2024, 3, 20));
    ui(window).btn_finance->click();
    QWidget* chart = ui(window).finance_chart;
    QVERIFY(chart->isVisible());
    window->finance_page().set_palette(DARK_THEME);
    const QImage dark = chart->grab().toImage();
    window->finance_page().set_palette(LIGHT_THEME);
    const QImage light = chart->grab().toImage();
    QVERIFY(dark != light);
    // The bars are in the look's accent.
    const QColor bar(LIGHT_THEME.primary_button_start);
    // One pixel of exactly the accent colour is enough, since edges may be blended with the
    // background. Both loops stop on found; without that the next pixel would overwrite a true
    // with false.
    bool found = false;
    for (int y = 0; y < light.height() && !found; ++y)
        for (int x = 0; x < light.width() && !found; ++x)
            found = light.pixelColor(x, y) == bar;
    QVERIFY(found);
}

void TestFinancePage::saves_workbook_and_pdf() {
    const QString folder = test_env::temp_dir();
    QString asked;
    // The title of the dialog decides the file name, so one answer serves both buttons, and asked
    // keeps the last title seen. It has to be installed before the buttons are clicked.
    dialogs::answer_save_path([&](const QString& title) {
        asked = title;
        return QDir(folder).filePath(title == QStringLiteral("Сохранить в PDF")
                                         ? QStringLiteral("отчёт.pdf")
                                         : QStringLiteral("отчёт.xlsx"));
    });
    // Looked at only after both files are saved, so it shows that a yes/no question came up at
    // least once, not that it came up for each file.
    bool offered = false;
    dialogs::answer_yes_no([&](const QString&, const QString&) {
        offered = true;
        return false;
    });
    auto window = finance_window();
    ui(window).btn_finance_excel->click();
    QCOMPARE(asked, QStringLiteral("Сохранить отчёт"));
    // An .xlsx file is a ZIP archive, and those begin with "PK". Only the start is checked here,
    // not the contents.
    QVERIFY(
        test_env::read_file(QDir(folder).filePath(QStringLiteral("отчёт.xlsx"))).startsWith("PK"));
    ui(window).btn_pdf->click();
    QVERIFY(test_env::read_file(QDir(folder).filePath(QStringLiteral("отчёт.pdf")))
                .startsWith("%PDF-"));
    QVERIFY(offered);

    // A folder that is not there: said in a toast, nothing written.
    dialogs::answer_save_path(
        [&](const QString&) { return QDir(folder).filePath(QStringLiteral("нет/отчёт.pdf")); });
    ui(window).btn_pdf->click();
    QVERIFY(ui(window).label_notification->text().contains(QStringLiteral("PDF")));
}

void TestFinancePage::fits_the_smallest_window() {
    auto window = shown_window();
    QVERIFY(window);
    // The smallest size the window itself allows, so a widget that asks for more room than that
    // shows up here.
    window->resize(window->minimumSize());
    ui(window).btn_finance->click();
    QTest::keyClick(ui(window).input_finance_period, Qt::Key_Down); // the date boxes too
    // Lets the layouts settle after the resize and the appearing date boxes; geometry read earlier
    // could be the old one.
    QCoreApplication::processEvents();
    const QRect page = ui(window).page_finance->rect();
    for (QWidget* widget :
         QList<QWidget*>{ui(window).input_finance_period, ui(window).input_finance_from,
                         ui(window).input_finance_to, ui(window).input_finance_branch,
                         ui(window).table_finance, ui(window).finance_chart}) {
        // The widgets may sit in nested containers, so their corners are first mapped to the
        // page's coordinates.
        const QRect inside(widget->mapTo(ui(window).page_finance, QPoint(0, 0)), widget->size());
        QVERIFY2(page.contains(inside), qPrintable(widget->objectName()));
        // Being inside the page is not enough: a widget squeezed to a sliver would pass that check
        // too.
        QVERIFY2(widget->width() > 100, qPrintable(widget->objectName()));
    }
    QVERIFY(ui(window).finance_chart->height() >= 160);
}

// The class is declared in a .cpp, so its meta-object code comes in through the .moc include
// below; without it the Q_OBJECT class would not link.
QTEST_MAIN(TestFinancePage)
#include "tst_finance_page.moc"
