#pragma once
// The finance page: for a period of contract dates (this month, this year,
// all, chosen dates) and optionally one branch, the figures of the core's
// finance service as a table per branch and currency (a view over a model)
// and a monthly bar chart per currency, drawn in the current look. The
// search field narrows the table to branches whose name or code holds the
// text. The report is saved as a workbook and as PDF. It lists again when
// the register changes (the window's outside-change check asks it).

#include "core/services/finance_service.h"
#include "ui/qt/utils/pdf_report.h"
#include "ui/qt/windows/finance/finance_texts.h"
#include "ui/qt/windows/form_objects.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QObject>

#include <optional>
#include <vector>

class Pages;
struct ThemePalette;

// The table's rows (finance_texts::table_rows), shown by table_finance.
class FinanceTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(std::vector<finance_texts::Row> rows);
    const std::vector<finance_texts::Row>& rows() const { return shown; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<finance_texts::Row> shown;
};

class FinancePage : public QObject {
    Q_OBJECT

public:
    // The period choices, in the order of input_finance_period.
    enum class PeriodChoice { this_month, this_year, all, dates };

    FinancePage(QWidget& window, const FormObjects& form, Pages& pages,
                const ThemePalette& palette);

    // Shows the page: the branch choice from the branch list, the figures
    // for the choices, the page header.
    void show_page();
    // Lists the figures again for the choices (and the header).
    void render();
    // Whether the page shows the register as it is now.
    bool shows_current_register() const;
    void set_palette(const ThemePalette& next);

    // The search field's text narrows the table (on this page only).
    void apply_search(const QString& text);

    void choose_period(PeriodChoice choice);
    PeriodChoice period_choice() const;
    finance_service::Period period() const;
    std::optional<QString> branch() const;
    const finance_service::Figures& figures() const { return shown; }
    const FinanceTableModel& model() const { return *table_model; }
    // The page header's subtitle: the period, the branch and the count.
    QString subtitle() const;
    // The day "this month" and "this year" are counted from (today unless
    // a test sets another).
    void set_today(const QDate& day);

    // The save buttons: ask for a file, write it, say so.
    void save_workbook();
    void save_pdf();
    // The work behind them (raises UserError when the file cannot be written).
    void write_workbook(const QString& path) const;
    void write_pdf(const QString& path) const;
    pdf_report::Document report() const;

protected:
    // Paints the chart on finance_chart.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_branch_choice();
    void show_dates_for_choice();
    QString about() const;
    QDate today() const;

    QWidget& window;
    const FormObjects& form;
    Pages& pages;
    const ThemePalette* palette;
    FinanceTableModel* table_model = nullptr;
    finance_service::Figures shown;
    QString search;
    std::optional<quint64> listed_generation;
    std::optional<QDate> fixed_today;
    bool quiet = false; // choices being set by the page itself
};
