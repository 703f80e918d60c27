/*
 * Turns the finance service's figures into finished display text and does no arithmetic on the
 * sums. table_rows() and totals_line() both send each sum through money(), so a currency reads the
 * same in the table and in the summary. summary() builds on totals_line() and adds the counts that
 * the totals leave out.
 */
#include "ui/qt/windows/finance/finance_texts.h"

#include "core/constants/currencies.h"

#include <QLocale>

#include <cmath>

namespace finance_texts {

QStringList column_titles() {
    return {QStringLiteral("Филиал"), QStringLiteral("Валюта"), QStringLiteral("Клиентов"),
            QStringLiteral("Сумма")};
}

QString money(const QString& currency, double sum) {
    // The fixed locale keeps the comma grouping and decimal point the same whatever the system's
    // language; it is built once.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A sum within half a cent of a whole number loses its decimals: 299.999 is 0.001 away and
    // prints as 300, while 1250.5 is 0.5 away and prints as 1,250.50.
    const bool whole = std::abs(sum - std::round(sum)) < 0.005;
    const QString number = english.toString(sum, 'f', whole ? 0 : 2);
    const QByteArray code = currency.toUtf8();
    return QString::fromUtf8(currencies::symbol_for(code.constData())) + u' ' + number;
}

namespace {

QString branch_title(const finance_service::BranchFigures& branch) {
    return branch.name.isEmpty() ? QStringLiteral("Филиал %1").arg(branch.code) : branch.name;
}

} // namespace

std::vector<Row> table_rows(const finance_service::Figures& figures, const QString& search) {
    std::vector<Row> rows;
    const QString wanted = search.trimmed();
    for (const finance_service::BranchFigures& branch : figures.branches) {
        const QString title = branch_title(branch);
        // The title is searched, not the bare name, so a nameless branch with code 12 is also
        // found by "филиал 12".
        if (!wanted.isEmpty() && !title.contains(wanted, Qt::CaseInsensitive) &&
            !branch.code.contains(wanted, Qt::CaseInsensitive))
            continue;
        for (const finance_service::CurrencyFigure& figure : branch.currencies)
            rows.push_back({{title, figure.currency, QString::number(figure.clients),
                             money(figure.currency, figure.sum)},
                            false});
        // These clients have no currency to be grouped by, so they share one row with a dash in
        // that column.
        if (branch.without_sum > 0)
            rows.push_back({{title, QStringLiteral("—"), QString::number(branch.without_sum),
                             QStringLiteral("без суммы")},
                            false});
    }
    // The totals come from the figures and are not added up from the rows above, so a search does
    // not change them.
    for (const finance_service::CurrencyFigure& total : figures.totals)
        rows.push_back({{QStringLiteral("Итого"), total.currency, QString::number(total.clients),
                         money(total.currency, total.sum)},
                        true});
    return rows;
}

QString totals_line(const std::vector<finance_service::CurrencyFigure>& totals) {
    QStringList parts;
    for (const finance_service::CurrencyFigure& total : totals)
        parts << money(total.currency, total.sum);
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString period_text(const finance_service::Period& period) {
    const auto day = [](const QDate& date) {
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    };
    if (period.from && period.to)
        return day(*period.from) + QStringLiteral(" — ") + day(*period.to);
    if (period.from)
        return QStringLiteral("с ") + day(*period.from);
    if (period.to)
        return QStringLiteral("по ") + day(*period.to);
    return QStringLiteral("всё время");
}

QString summary(const finance_service::Figures& figures) {
    QString text = QStringLiteral("Клиентов: %1 · Итого: %2")
                       .arg(figures.clients)
                       .arg(totals_line(figures.totals));
    // Only counts above zero are noted. With 3 clients without a sum and none unreadable or
    // undated, the line ends in " · без суммы: 3".
    QStringList notes;
    if (figures.without_sum > 0)
        notes << QStringLiteral("без суммы: %1").arg(figures.without_sum);
    if (figures.unreadable > 0)
        notes << QStringLiteral("с нечитаемой ценой: %1").arg(figures.unreadable);
    if (figures.undated > 0)
        notes
            << QStringLiteral("с нечитаемой датой: %1 (только за всё время)").arg(figures.undated);
    if (!notes.isEmpty())
        text += QStringLiteral(" · ") + notes.join(QStringLiteral(", "));
    return text;
}

QString month_short(int year, int month) {
    static const char* const NAMES[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                        "июл", "авг", "сен", "окт", "ноя", "дек"};
    // Keeps the index below within 0 to 11; for any other month the year stands alone.
    if (month < 1 || month > 12)
        return QString::number(year);
    return QString::fromUtf8(NAMES[month - 1]) + u' ' + QString::number(year);
}

} // namespace finance_texts
