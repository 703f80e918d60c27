/*
 * Lays out finished figures as two sheets, keeping their order and adding nothing up itself. One
 * SheetWriter takes everything from top to bottom: each sheet gets its columns and header before
 * its rows, add_sheet turns from the branches to the months, and commit comes last.
 */
#include "core/services/finance_workbook.h"

#include "core/services/xlsx/xlsx_writer.h"

namespace finance_workbook {

namespace {

using xlsx::CellValue;

QString branch_title(const finance_service::BranchFigures& branch) {
    // A code that is not in the branch list has no name, so the code itself stands in for it.
    return branch.name.isEmpty() ? branch.code : branch.name;
}

} // namespace

void write(const QString& path, const finance_service::Figures& figures, const QString& about) {
    xlsx::SheetWriter writer(path, QStringLiteral("Филиалы"));
    writer.set_column(0, 28);
    writer.set_column(1, 10);
    writer.set_column(2, 10);
    writer.set_column(3, 12);
    // The format affects only the display: the cell keeps the number, shown with grouped thousands
    // and two decimals.
    writer.set_column(4, 16, false, "#,##0.00");
    writer.write_header({QStringLiteral("Филиал"), QStringLiteral("Код"), QStringLiteral("Валюта"),
                         QStringLiteral("Клиентов"), QStringLiteral("Сумма")});
    for (const finance_service::BranchFigures& branch : figures.branches) {
        for (const finance_service::CurrencyFigure& figure : branch.currencies)
            writer.write_row(
                {CellValue::from_text(branch_title(branch)), CellValue::from_text(branch.code),
                 CellValue::from_text(figure.currency), CellValue::from_integer(figure.clients),
                 CellValue::from_number(figure.sum)});
        // These clients appear in none of the currency rows above, so they get a row of their own,
        // its sum cell left empty rather than 0.
        if (branch.without_sum > 0)
            writer.write_row({CellValue::from_text(branch_title(branch)),
                              CellValue::from_text(branch.code),
                              CellValue::from_text(QStringLiteral("без суммы")),
                              CellValue::from_integer(branch.without_sum), CellValue()});
    }
    // A client with sums in two currencies counts in both rows, so these client counts can add up
    // to more than the number of clients.
    for (const finance_service::CurrencyFigure& total : figures.totals)
        writer.write_row({CellValue::from_text(QStringLiteral("Итого")), CellValue(),
                          CellValue::from_text(total.currency),
                          CellValue::from_integer(total.clients),
                          CellValue::from_number(total.sum)});
    writer.write_row({CellValue::from_text(about)});

    writer.add_sheet(QStringLiteral("По месяцам"));
    writer.set_column(0, 12);
    writer.set_column(1, 10);
    writer.set_column(2, 12);
    writer.set_column(3, 16, false, "#,##0.00");
    writer.write_header({QStringLiteral("Месяц"), QStringLiteral("Валюта"),
                         QStringLiteral("Клиентов"), QStringLiteral("Сумма")});
    // The month is text, padded to two digits: March 2024 becomes 03.2024.
    for (const finance_service::MonthFigures& month : figures.months)
        for (const finance_service::CurrencyFigure& figure : month.sums)
            writer.write_row({CellValue::from_text(QStringLiteral("%1.%2")
                                                       .arg(month.month, 2, 10, QLatin1Char('0'))
                                                       .arg(month.year)),
                              CellValue::from_text(figure.currency),
                              CellValue::from_integer(figure.clients),
                              CellValue::from_number(figure.sum)});
    writer.commit();
}

} // namespace finance_workbook
