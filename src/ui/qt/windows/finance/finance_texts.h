#pragma once
// The finance figures as the page, the workbook and the PDF show them: the
// table's rows of texts, sums with their currency's sign, the summary line.

#include "core/services/finance_service.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace finance_texts {

// The table's columns.
enum Column { BRANCH = 0, CURRENCY, CLIENTS, SUM, COLUMN_COUNT };
QStringList column_titles();

struct Row {
    QStringList cells;  // COLUMN_COUNT texts
    bool total = false; // a row of the totals
};

// A row per branch and currency (and one for a branch's clients without a
// sum), then the totals per currency. `search` keeps the branches whose
// name or code holds it (any letter case); the totals stay.
std::vector<Row> table_rows(const finance_service::Figures& figures, const QString& search = {});

// A sum with its currency's sign: "₾ 1,250.50", "$ 300".
QString money(const QString& currency, double sum);
// The totals per currency joined by " · "; "—" when there are none.
QString totals_line(const std::vector<finance_service::CurrencyFigure>& totals);
// The period in words: "01.03.2024 — 31.03.2024", "с 01.03.2024", "всё время".
QString period_text(const finance_service::Period& period);
// The line under the title: the clients, the totals and what did not count.
QString summary(const finance_service::Figures& figures);
// "Март 2024" style month names, short: "мар 2024".
QString month_short(int year, int month);

} // namespace finance_texts
