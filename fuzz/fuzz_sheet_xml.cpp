// The XML of a workbook's parts inside a well-formed package: the input is
// the sheet, and optionally (after a NUL byte each) the shared strings and
// the styles, so the fuzzer works on the XML rather than on the zip format.

#include "core/errors.h"
#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_reader.h"
#include "support/workbook_parts.h"

#include <QBuffer>

using workbook_parts::xml;
using workbook_parts::ZipEntry;

namespace {

QByteArray package(const QList<QByteArray>& parts) {
    const QString rel = QString::fromLatin1(workbook_parts::REL_NS);
    QList<ZipEntry> entries;
    entries << ZipEntry{"_rels/.rels",
                        xml("<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"),
                        false};
    entries << ZipEntry{"xl/workbook.xml",
                        xml(QStringLiteral("<workbook xmlns:r=\"") + rel +
                            "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rIdS\"/></sheets>"
                            "</workbook>"),
                        false};
    entries << ZipEntry{"xl/_rels/workbook.xml.rels",
                        xml("<Relationships><Relationship Id=\"rIdS\" Type=\"" + rel +
                            "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
                        false};
    entries << ZipEntry{"xl/worksheets/sheet1.xml", parts.value(0), false};
    if (parts.size() > 1)
        entries << ZipEntry{"xl/sharedStrings.xml", parts.value(1), false};
    if (parts.size() > 2)
        entries << ZipEntry{"xl/styles.xml", parts.value(2), false};
    return workbook_parts::make_zip(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer;
    buffer.setData(package(input.split('\0').mid(0, 3)));
    buffer.open(QIODevice::ReadOnly);
    try {
        xlsx::read_active_sheet(buffer, [](int, const std::vector<xlsx::Cell>& cells) {
            for (const xlsx::Cell& cell : cells)
                excel_service::clean_text(cell.value);
        });
    } catch (const UserError&) {
    }
    return 0;
}
