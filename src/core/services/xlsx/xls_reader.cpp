/*
 * Reads an old .xls workbook through the FreeXL library and hands its rows to a callback.
 * FreeXlBook owns the library handle and turns library cells into CellValue. read_xls goes over
 * the sheets first to find the single one with data, then selects it again and delivers its
 * non-empty rows in order. The selected sheet is state inside the handle, so select must come
 * before cell.
 */
#include "core/services/xlsx/xls_reader.h"

#include "core/services/xlsx/read_error.h"

#include <QFile>

#include <freexl.h>

#include <optional>

namespace xlsx {

namespace {

class FreeXlBook {
public:
    explicit FreeXlBook(const QString& path) {
        // Kept in a variable because the pointer given to freexl_open is valid only while the byte
        // array lives.
        const QByteArray name = QFile::encodeName(path);
        const int opened = freexl_open(name.constData(), &handle_);
        unsigned int password = 0;
        const bool obfuscated =
            opened == FREEXL_OK &&
            freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED;
        if (opened == FREEXL_OK && !obfuscated)
            return;
        // The errors below leave the constructor by exception, so the destructor will not run and
        // the handle has to be closed here.
        freexl_close(handle_); // also after a failed open
        if (obfuscated)
            fail_read(QStringLiteral("файл защищён паролем."));
        fail_read(QStringLiteral("книга .xls повреждена, защищена паролем или сохранена в "
                                 "неподдерживаемом формате."));
    }
    ~FreeXlBook() { freexl_close(handle_); }
    // A copy would close the same handle twice.
    FreeXlBook(const FreeXlBook&) = delete;
    FreeXlBook& operator=(const FreeXlBook&) = delete;

    unsigned int sheet_count() const {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return 0;
        return count;
    }

    // Selects the sheet; gives its row and column counts.
    std::pair<unsigned int, unsigned short> select(unsigned int sheet) const {
        // Const only for the C++ object: the call changes which sheet later cell calls read.
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) !=
                FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            fail_read(QStringLiteral("книга .xls повреждена."));
        return {rows, columns};
    }

    CellValue cell(unsigned int row, unsigned short column) const {
        FreeXL_CellValue value;
        // A cell the library cannot give is treated as an empty one, not as an error.
        if (freexl_get_cell_value(handle_, row, column, &value) != FREEXL_OK)
            return {};
        return to_value(value);
    }

private:
    static CellValue to_value(const FreeXL_CellValue& value) {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return CellValue::from_integer(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return CellValue::from_number(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return CellValue::from_text(QString::fromUtf8(value.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            // The library delivers dates as text, so they are parsed back into a moment; the type
            // tells which pattern to expect.
            return date_value(value.type, QString::fromLatin1(value.value.text_value));
        default:
            return {};
        }
    }

    // A time alone is placed on 1899-12-30, the day that serial 0 has in the 1900 date system.
    // Text that gives no valid moment is kept as a text cell, so the content is not lost.
    static CellValue date_value(unsigned char type, const QString& text) {
        QDateTime moment;
        if (type == FREEXL_CELL_DATE)
            moment = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0),
                               Qt::UTC);
        else if (type == FREEXL_CELL_DATETIME)
            moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            moment = QDateTime(QDate(1899, 12, 30),
                               QTime::fromString(text, QStringLiteral("HH:mm:ss")), Qt::UTC);
        if (!moment.isValid())
            return CellValue::from_text(text);
        // fromString yields local time. Relabelling it as UTC keeps the clock digits, whereas the
        // toUTC in from_date_time would otherwise shift them by the zone's offset.
        moment.setTimeSpec(Qt::UTC);
        return CellValue::from_date_time(moment);
    }

    const void* handle_ = nullptr;
};

// Stops at the first cell that is not empty; a text cell counts even if its text is empty. The
// sheet stays selected afterwards.
bool sheet_has_data(const FreeXlBook& book, unsigned int sheet) {
    const auto [rows, columns] = book.select(sheet);
    for (unsigned int row = 0; row < rows; ++row)
        for (unsigned short column = 0; column < columns; ++column)
            if (!book.cell(row, column).is_empty())
                return true;
    return false;
}

} // namespace

void read_xls(const QString& path, const RowHandler& on_row, const ReadLimits& limits) {
    const FreeXlBook book(path);
    std::optional<unsigned int> data_sheet;
    for (unsigned int sheet = 0; sheet < book.sheet_count(); ++sheet) {
        if (!sheet_has_data(book, sheet))
            continue;
        // Raised during the search, before on_row has been called for any row.
        if (data_sheet)
            fail_read(QStringLiteral("в книге .xls данные есть на нескольких листах. Сохраните "
                                     "книгу в формате .xlsx, выбрав нужный лист, и повторите."));
        data_sheet = sheet;
    }
    // A workbook without data is no error: on_row is simply not called.
    if (!data_sheet)
        return;

    // The search leaves the last sheet it looked at selected, so the data sheet has to be selected
    // again before its cells are read.
    const auto [rows, columns] = book.select(*data_sheet);
    // Checks the sheet's stated height, empty rows included, before the first row is delivered.
    if (rows > static_cast<unsigned int>(limits.max_rows))
        fail_read(QStringLiteral("на листе больше %1 строк.").arg(limits.max_rows));
    std::vector<Cell> cells;
    for (unsigned int row = 0; row < rows; ++row) {
        // The same vector serves each row, so its contents last only until the next round.
        cells.clear();
        for (unsigned short column = 0; column < columns; ++column) {
            CellValue value = book.cell(row, column);
            if (!value.is_empty())
                cells.push_back({column, std::move(value)});
        }
        // Row numbers passed on count from 1 while columns count from 0. Empty rows are skipped
        // but still counted, so data in rows 1 and 3 arrives as 1 and 3.
        if (!cells.empty())
            on_row(static_cast<int>(row) + 1, cells);
    }
}

} // namespace xlsx
