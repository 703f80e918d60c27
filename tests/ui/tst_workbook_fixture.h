#pragma once
// Workbooks for the exchange tests, written with the program's own writer:
// a header row and one row of texts per entry (missing cells left empty).

#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_writer.h"

#include <QStringList>

#include <vector>

namespace workbook_fixture {

inline void write_workbook(const QString& path, const std::vector<QStringList>& rows) {
    xlsx::SheetWriter writer(path, QStringLiteral("Clients"));
    QStringList header;
    for (const char* text : excel_service::COLUMNS)
        header << QString::fromLatin1(text);
    writer.write_header(header);
    for (const QStringList& row : rows) {
        std::vector<xlsx::CellValue> cells;
        for (const QString& text : row)
            cells.push_back(text.isEmpty() ? xlsx::CellValue() : xlsx::CellValue::from_text(text));
        writer.write_row(cells);
    }
    writer.commit();
}

} // namespace workbook_fixture
