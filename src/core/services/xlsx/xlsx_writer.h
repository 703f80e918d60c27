#pragma once
// Writing a workbook of one sheet, row by row (through libxlsxwriter). The
// workbook goes to a temporary file beside the target, which is replaced only
// once the new file is complete.

#include "core/services/xlsx/cell_value.h"

#include <QString>
#include <QStringList>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsx {

class SheetWriter {
public:
    // Starts a workbook for `target_path` with one sheet named `sheet_name`.
    SheetWriter(const QString& target_path, const QString& sheet_name);
    // Without commit() the temporary file is removed and the target untouched.
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Starts another sheet after the current one; the rows, columns and
    // header that follow go to it.
    void add_sheet(const QString& sheet_name);
    // Column looks; call before the first row.
    void set_column(int column, double width, bool wrap_text = false,
                    const char* number_format = nullptr);
    // The first row, in bold and kept in view while scrolling.
    void write_header(const QStringList& texts);
    // The next row. Texts are always written as text (one starting with "="
    // too, never as a formula), as is formula text; date-times get a date
    // format. Raises UserError for a value a sheet cannot hold (text over
    // 32,767 characters, more rows than a sheet has).
    void write_row(const std::vector<CellValue>& cells);
    // Finishes the file and moves it over the target. Raises UserError with
    // a Russian message when the file cannot be written or moved.
    void commit();

private:
    void write_cell(int column, const CellValue& value);
    [[noreturn]] void fail_write(const QString& reason);
    void discard();

    QString target_;
    QString temporary_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_format_ = nullptr;
    lxw_format* date_format_ = nullptr;
    std::vector<lxw_format*> column_formats_;
    int next_row_ = 0;
};

} // namespace xlsx
