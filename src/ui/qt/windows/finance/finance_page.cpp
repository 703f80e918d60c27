/*
 * Shows the finance report on its page and saves it as an Excel workbook or a PDF. The period and
 * branch controls lead to render, which asks finance_service for the figures, keeps them in shown
 * and refreshes the table, summary, chart and header. The chart is painted later, in the event
 * filter, from the same figures, and both exports use them too. A search rebuilds the table rows
 * without a new calculation. The quiet flag has to be set while code refills the controls, or
 * their signals would start a render halfway.
 */
#include "ui/qt/windows/finance/finance_page.h"

#include "core/errors.h"
#include "core/services/finance_workbook.h"
#include "core/storage/register_cache.h"
#include "ui/qt/themes/theme_palette.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/finance/finance_chart.h"
#include "ui/qt/windows/pages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <exception>

// ---- the table's model

void FinanceTableModel::set_rows(std::vector<finance_texts::Row> rows) {
    // A full reset, because the number of rows and their order can both change with new figures.
    beginResetModel();
    shown = std::move(rows);
    endResetModel();
}

int FinanceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown.size());
}

int FinanceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : finance_texts::COLUMN_COUNT;
}

QVariant FinanceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const finance_texts::Row& row = shown[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tool tip repeats the cell, so a text cut off by the column's width can still be
        // read. value() gives an empty text for a column past the row's cells.
        return row.cells.value(index.column());
    case Qt::TextAlignmentRole:
        return index.column() == finance_texts::BRANCH
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(index.column() == finance_texts::SUM
                                  ? Qt::AlignRight | Qt::AlignVCenter
                                  : Qt::AlignCenter);
    case Qt::FontRole:
        if (row.total) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant FinanceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return finance_texts::column_titles().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- the page

namespace {

// In the order of PeriodChoice: the combo box index is cast to that type and back, so the two must
// change together, along with the upper bound 3 in period_choice.
const char* const PERIOD_TEXTS[] = {"Этот месяц", "Этот год", "Всё время", "Выбрать даты"};

} // namespace

FinancePage::FinancePage(QWidget& window, const FormObjects& form, Pages& pages,
                         const ThemePalette& palette)
    : QObject(&window), window(window), form(form), pages(pages), palette(&palette) {
    // The controls are filled before the signals are connected further down, so this setup starts
    // no render.
    for (const char* text : PERIOD_TEXTS)
        form.input_finance_period->addItem(QString::fromUtf8(text));
    form.input_finance_period->setCurrentIndex(static_cast<int>(PeriodChoice::all));
    for (QDateEdit* edit : {form.input_finance_from, form.input_finance_to}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        edit->hide();
    }
    // Added without item data, which is how branch() tells all branches from a single one.
    form.input_finance_branch->addItem(QStringLiteral("Все филиалы"));

    table_model = new FinanceTableModel(this);
    QTableView* table = form.table_finance;
    table->setModel(table_model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(40);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(finance_texts::BRANCH, QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);

    // eventFilter draws the chart, and needs this to see the widget's paint events.
    form.finance_chart->installEventFilter(this);
    form.finance_chart->setMinimumHeight(160);

    form.btn_finance_excel->setText(QStringLiteral("  Excel"));
    form.btn_pdf->setText(QStringLiteral("  PDF"));
    form.btn_finance_excel->setToolTip(QStringLiteral("Сохранить отчёт как книгу Excel"));
    form.btn_pdf->setToolTip(QStringLiteral("Сохранить отчёт в PDF"));
    set_palette(palette);

    connect(form.input_finance_period, &QComboBox::currentIndexChanged, this, [this] {
        if (quiet)
            return;
        // Comes before the render, because period() reads the date fields when dates are chosen
        // and they may still have to be filled.
        show_dates_for_choice();
        render();
    });
    connect(form.input_finance_branch, &QComboBox::currentIndexChanged, this, [this] {
        if (!quiet)
            render();
    });
    for (QDateEdit* edit : {form.input_finance_from, form.input_finance_to})
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (!quiet)
                render();
        });
    connect(form.btn_finance_excel, &QPushButton::clicked, this, [this] { save_workbook(); });
}

// Keeps a pointer, so the palette must live until another one is set. The chart takes its colours
// from it at paint time, which is why an update is enough to give it the new look.
void FinancePage::set_palette(const ThemePalette& next) {
    palette = &next;
    form.btn_finance_excel->setIcon(
        resources::get_icon(QStringLiteral("export.svg"), QStringLiteral("#9ca3af")));
    form.btn_pdf->setIcon(
        resources::get_icon(QStringLiteral("export.svg"), QStringLiteral("#9ca3af")));
    form.finance_chart->update();
}

// Stores the day without redrawing; it counts from the next time the period is worked out, in
// place of the system clock.
void FinancePage::set_today(const QDate& day) {
    fixed_today = day;
}

QDate FinancePage::today() const {
    return fixed_today.value_or(QDate::currentDate());
}

FinancePage::PeriodChoice FinancePage::period_choice() const {
    // An empty combo box has the index -1, which the clamp turns into the first choice.
    return static_cast<PeriodChoice>(std::clamp(form.input_finance_period->currentIndex(), 0, 3));
}

// Works like a choice by hand: a changed index sends the signal that shows the date fields and
// renders, while setting the present choice again does nothing.
void FinancePage::choose_period(PeriodChoice choice) {
    form.input_finance_period->setCurrentIndex(static_cast<int>(choice));
}

finance_service::Period FinancePage::period() const {
    switch (period_choice()) {
    case PeriodChoice::this_month:
        return finance_service::this_month(today());
    case PeriodChoice::this_year:
        return finance_service::this_year(today());
    case PeriodChoice::all:
        return {};
    case PeriodChoice::dates:
        break;
    }
    QDate from = form.input_finance_from->date();
    QDate to = form.input_finance_to->date();
    // Dates picked the wrong way round are accepted: 31.03 to 01.03 is read as 01.03 to 31.03, and
    // the fields keep what was picked.
    if (from > to)
        std::swap(from, to);
    return {from, to};
}

std::optional<QString> FinancePage::branch() const {
    const QVariant code = form.input_finance_branch->currentData();
    // The "all branches" item has no data and gives an invalid QVariant; a code that is an empty
    // text would still count as a branch.
    if (!code.isValid())
        return std::nullopt;
    return code.toString();
}

// Chosen dates start as the year so far, or keep what was chosen before.
void FinancePage::show_dates_for_choice() {
    const bool dates = period_choice() == PeriodChoice::dates;
    const char* const chosen = "finance_dates_chosen";
    // The mark sits on the first date field as a property, so the dates are filled once: if that
    // happens on 20 May 2024 they become 01.01.2024 and 20.05.2024, and later switches leave them
    // alone.
    if (dates && !form.input_finance_from->property(chosen).toBool()) {
        // Without this the first setDate would render with the new start and the old end.
        quiet = true;
        form.input_finance_from->setDate(QDate(today().year(), 1, 1));
        form.input_finance_to->setDate(today());
        form.input_finance_from->setProperty(chosen, true);
        quiet = false;
    }
    form.input_finance_from->setVisible(dates);
    form.input_finance_to->setVisible(dates);
}

// Rebuilds the list from the register's cities and restores the choice by its code, not its
// position, since entries may have come or gone.
void FinancePage::fill_branch_choice() {
    const std::optional<QString> kept = branch();
    // clear and addItem can change the current index, which would start a render with a
    // half-filled list.
    quiet = true;
    QComboBox* box = form.input_finance_branch;
    box->clear();
    box->addItem(QStringLiteral("Все филиалы"));
    const Json& cities = register_cache::cities();
    if (cities.is_object())
        for (auto it = cities.begin(); it != cities.end(); ++it) {
            const QString code = QString::fromStdString(it.key());
            // The code serves as the name when the entry is not an object or has no text under
            // "name".
            QString name = code;
            if (it->is_object())
                if (const auto found = it->find("name"); found != it->end() && found->is_string())
                    name = json_text::to_qstring(*found);
            box->addItem(name, code);
        }
    // findData gives -1 for a branch that is gone, and the max below then falls back to item 0,
    // all branches.
    const int index = kept ? box->findData(*kept) : 0;
    box->setCurrentIndex(std::max(index, 0));
    quiet = false;
}

void FinancePage::show_page() {
    // A failed refresh is reported, but the steps after it still run and the page opens.
    try {
        register_cache::refresh();
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }
    search = form.search_input->text();
    // The branch list and the date fields are brought up to date before render, which reads its
    // period and branch from them.
    fill_branch_choice();
    show_dates_for_choice();
    form.stackedWidget_pages->setCurrentWidget(form.page_finance);
    render();
}

void FinancePage::render() {
    try {
        // A branch taken out of the list meanwhile is no longer offered.
        const quint64 before = register_cache::generation();
        shown = finance_service::figures(period(), branch());
        // A generation that moved during the call means the register changed while the figures
        // were worked out. The list is also refilled when no generation is recorded, as after an
        // error.
        if (register_cache::generation() != before || !listed_generation)
            fill_branch_choice();
        listed_generation = register_cache::generation();
    } catch (const std::exception& error) {
        // The old figures are dropped, so the table, summary and chart below do not show numbers
        // that no longer match the controls. Forgetting the generation also makes
        // shows_current_register answer false.
        shown = {};
        listed_generation.reset();
        notification::show_error(&window, error);
    }
    table_model->set_rows(finance_texts::table_rows(shown, search));
    form.label_finance_summary->setText(finance_texts::summary(shown));
    form.finance_chart->update();
    // While another page is open its header must stay as it is.
    if (pages.page_mode() == PageMode::finance)
        pages.update_page_header(QStringLiteral("Финансы"), subtitle());
}

bool FinancePage::shows_current_register() const {
    return listed_generation == register_cache::generation();
}

// Text typed while another page is open is ignored; show_page reads the search field afresh. The
// summary and chart are left alone, as they do not depend on the search.
void FinancePage::apply_search(const QString& text) {
    if (pages.page_mode() != PageMode::finance)
        return;
    search = text;
    table_model->set_rows(finance_texts::table_rows(shown, search));
}

QString FinancePage::about() const {
    QString text = QStringLiteral("Период: ") + finance_texts::period_text(period());
    if (branch())
        text += QStringLiteral(" · Филиал: ") + form.input_finance_branch->currentText();
    return text;
}

QString FinancePage::subtitle() const {
    QString text = finance_texts::period_text(period());
    // Changes the first character in place, so the period text must not be empty.
    text[0] = text[0].toUpper();
    if (branch())
        text += QStringLiteral(" · ") + form.input_finance_branch->currentText();
    return text + QStringLiteral(" · клиентов: %1").arg(shown.clients);
}

bool FinancePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form.finance_chart && event->type() == QEvent::Paint) {
        QWidget* chart = form.finance_chart;
        QPainter painter(chart);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The panel, as the tables' cards are.
        QPainterPath panel;
        // Moved in by half the pen's width, so the 1 pixel border lies wholly inside the widget.
        panel.addRoundedRect(QRectF(chart->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        painter.fillPath(panel, finance_chart::colour(palette->panel));
        painter.setPen(QPen(finance_chart::colour(palette->border), 1));
        painter.drawPath(panel);
        QFont font = chart->font();
        font.setPixelSize(11);
        // The bands are worked out from shown at each paint, so there is no second copy to keep in
        // step with the figures.
        finance_chart::paint(painter, QRectF(chart->rect()).adjusted(16, 14, -16, -12),
                             finance_chart::bands(shown.months),
                             finance_chart::screen_colors(*palette), font);
        // Ends the event here; passed on, it would let the widget's own painting run after this
        // one.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- saving

pdf_report::Document FinancePage::report() const {
    pdf_report::Document document;
    document.title = QStringLiteral("Финансы");
    document.subtitle = about() + QStringLiteral(" · сформирован ") +
                        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    document.fields = {{QStringLiteral("Клиентов"), QString::number(shown.clients)},
                       {QStringLiteral("Итого"), finance_texts::totals_line(shown.totals)}};
    // This count and the two after it are added when above zero, so a report without such entries
    // has no line for them.
    if (shown.without_sum > 0)
        document.fields.push_back(
            {QStringLiteral("Без суммы"), QString::number(shown.without_sum)});
    if (shown.unreadable > 0)
        document.fields.push_back(
            {QStringLiteral("С нечитаемой ценой"), QString::number(shown.unreadable)});
    if (shown.undated > 0)
        document.fields.push_back(
            {QStringLiteral("С нечитаемой датой"), QString::number(shown.undated)});
    document.columns = finance_texts::column_titles();
    const std::vector<finance_texts::Row> rows = finance_texts::table_rows(shown, search);
    for (size_t i = 0; i < rows.size(); ++i) {
        document.rows.push_back(rows[i].cells);
        // Rows are pushed in the same order, so i is also the row's index in document.rows.
        if (rows[i].total)
            document.bold_rows.push_back(static_cast<int>(i));
    }
    const std::vector<finance_chart::Band> bands = finance_chart::bands(shown.months);
    if (!bands.empty()) {
        // Each band gets 60 up to 240 in all: 2 bands take 120, while 6 share 240 and come out
        // lower. Without bands no drawing is set.
        document.drawing_height = std::min(60.0 * double(bands.size()), 240.0);
        // Captures the bands by value, because the drawing is called after this function has
        // returned and its locals are gone.
        document.drawing = [bands](QPainter& painter, const QRectF& area) {
            QFont font = painter.font();
            font.setPointSizeF(7.5);
            finance_chart::paint(painter, area, bands, finance_chart::paper_colors(), font);
        };
    }
    return document;
}

// Shows no messages itself: an exception from the writer goes on to the caller, and save_pdf turns
// it into a notification.
void FinancePage::write_pdf(const QString& path) const {
    pdf_report::write(path, report());
}

void FinancePage::write_workbook(const QString& path) const {
    // The search is not passed on, so the workbook is written from the full figures, while the
    // PDF's rows follow the search.
    finance_workbook::write(path, shown, about());
}

namespace {

QString file_stamp() {
    // Down to the second, so reports saved one after another are offered different names.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace

void FinancePage::save_workbook() {
    const QString path =
        dialogs::ask_save_path(&window, QStringLiteral("Сохранить отчёт"),
                               QStringLiteral("Kestro_finance_%1.xlsx").arg(file_stamp()),
                               QStringLiteral("Excel Files (*.xlsx)"));
    // An empty path counts as a cancelled dialog: nothing is written and nothing is reported.
    if (path.isEmpty())
        return;
    try {
        write_workbook(path);
        notification::show_notification(&window, QStringLiteral("Отчёт сохранён"),
                                        notification::ToastKind::success);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
    }
}

void FinancePage::save_pdf() {
    const QString path = dialogs::ask_save_path(
        &window, QStringLiteral("Сохранить в PDF"),
        QStringLiteral("Kestro_finance_%1.pdf").arg(file_stamp()), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    try {
        write_pdf(path);
    } catch (const std::exception& error) {
        notification::show_error(&window, error);
        // Leaves before the success message and the offer to open the file, neither of which fits
        // a failed write.
        return;
    }
    notification::show_notification(&window, QStringLiteral("Отчёт сохранён в PDF"),
                                    notification::ToastKind::success);
    pdf_report::offer_to_open(&window, path);
}
