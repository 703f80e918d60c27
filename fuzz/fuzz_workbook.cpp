// A whole .xlsx file as the import may be given it: the zip container and
// every part in it, then the values as the import turns them into text.

#include "core/errors.h"
#include "core/services/excel_service.h"
#include "core/services/xlsx/xlsx_reader.h"

#include <QBuffer>

namespace {

void use_row(int, const std::vector<xlsx::Cell>& cells) {
    for (const xlsx::Cell& cell : cells) {
        excel_service::clean_text(cell.value);
        excel_service::date_text(cell.value);
        excel_service::normalize_excel_phones(cell.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    buffer.open(QIODevice::ReadOnly);
    xlsx::ReadLimits limits;
    limits.max_part_bytes = 8 * 1024 * 1024; // enough for any input the fuzzer makes
    try {
        xlsx::read_active_sheet(buffer, use_row, limits);
    } catch (const UserError&) {
    }
    return 0;
}
