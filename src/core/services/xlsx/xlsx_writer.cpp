/*
 * Writes a workbook to a temporary file beside the target and renames it into place on commit, so
 * until then an existing target stays as it was. Rows go out from top to bottom through
 * libxlsxwriter, with next_row_ as the position on the current sheet. For each sheet the column
 * settings come first, then the header and the rows; add_sheet starts the next sheet, and commit
 * comes last. Errors reported through fail_write drop the temporary file before the exception, and
 * so does destruction without a commit.
 */
#include "core/services/xlsx/xlsx_writer.h"

#include "core/errors.h"
#include "core/services/xlsx/formula_shift.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>
#include <xlsxwriter.h>

namespace xlsx {

namespace {

QString temporary_beside(const QString& target) {
    // The same folder keeps the later rename within one file system, and the random id keeps two
    // writers of one target apart. "report.xlsx" gives ".report.xlsx.", 32 hex digits and ".tmp".
    const QFileInfo info(target);
    const QString name = QStringLiteral(".%1.%2.tmp")
                             .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128));
    return info.dir().filePath(name);
}

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Text that looks like one of the format's _xHHHH_ escapes gets its
// underscore escaped, so a reader gives back the text as written.
QString protect_escapes(const QString& text) {
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    // Goes one character at a time, as the closing underscore of one escape can open the next:
    // "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_", which decode_escapes turns back into
    // the original.
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool looks_escaped =
            text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_';
        for (qsizetype k = i + 2; looks_escaped && k < i + 6; ++k)
            looks_escaped = QStringLiteral("0123456789abcdefABCDEF").contains(text[k]);
        out += looks_escaped ? QStringLiteral("_x005F_") : QString(text[i]);
    }
    return out;
}

} // namespace

SheetWriter::SheetWriter(const QString& target_path, const QString& sheet_name)
    : target_(target_path), temporary_(temporary_beside(target_path)) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one is begun, so cells must be written in row
    // order.
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    // libxlsxwriter takes the system's byte form of a name, and UTF-8 on
    // Windows (where it opens the file by its UTF-16 name).
#ifdef _WIN32
    const std::string file = temporary_.toUtf8().toStdString();
#else
    const std::string file = QFile::encodeName(temporary_).toStdString();
#endif
    workbook_ = workbook_new_opt(file.c_str(), &options);
    if (!workbook_)
        fail_write(QStringLiteral("не удалось начать книгу"));
    sheet_ = workbook_add_worksheet(workbook_, utf8(sheet_name).c_str());
    header_format_ = workbook_add_format(workbook_);
    format_set_bold(header_format_);
    date_format_ = workbook_add_format(workbook_);
    format_set_num_format(date_format_, "dd.mm.yyyy hh:mm:ss");
    // fail_write frees the workbook itself, which is needed here: the destructor does not run when
    // the constructor throws.
    if (!sheet_ || !header_format_ || !date_format_)
        fail_write(QStringLiteral("не удалось начать книгу"));
}

SheetWriter::~SheetWriter() {
    discard();
}

void SheetWriter::discard() {
    if (workbook_) {
        workbook_close(workbook_); // frees it; the half-made file is removed below
        workbook_ = nullptr;
    }
    QFile::remove(temporary_);
}

void SheetWriter::fail_write(const QString& reason) {
    discard();
    throw UserError(QStringLiteral("Не удалось сохранить файл %1: %2.").arg(target_, reason));
}

void SheetWriter::add_sheet(const QString& sheet_name) {
    sheet_ = workbook_add_worksheet(workbook_, utf8(sheet_name).c_str());
    if (!sheet_)
        fail_write(QStringLiteral("не удалось добавить лист"));
    // Column formats belong to one sheet, so set_column has to be called again for the new one.
    // The header and date formats belong to the workbook and stay in use.
    column_formats_.clear();
    next_row_ = 0;
}

void SheetWriter::set_column(int column, double width, bool wrap_text, const char* number_format) {
    lxw_format* format = nullptr;
    if (wrap_text || number_format) {
        format = workbook_add_format(workbook_);
        if (wrap_text)
            format_set_text_wrap(format);
        if (number_format)
            format_set_num_format(format, number_format);
    }
    if (static_cast<size_t>(column) >= column_formats_.size())
        column_formats_.resize(static_cast<size_t>(column) + 1, nullptr);
    // write_cell looks the format up as it writes, so columns should be set before the rows. A
    // null entry means no special format.
    column_formats_[static_cast<size_t>(column)] = format;
    worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                         width, format);
}

void SheetWriter::write_header(const QStringList& texts) {
    for (int column = 0; column < texts.size(); ++column)
        worksheet_write_string(sheet_, static_cast<lxw_row_t>(next_row_),
                               static_cast<lxw_col_t>(column), utf8(texts[column]).c_str(),
                               header_format_);
    // Freezes the sheet's top row, so the header has to be written before any other row.
    worksheet_freeze_panes(sheet_, 1, 0);
    ++next_row_;
}

void SheetWriter::write_row(const std::vector<CellValue>& cells) {
    // next_row_ is 0-based, so its last usable value is MAX_ROW - 1; a header takes up one row of
    // that range.
    if (next_row_ >= MAX_ROW)
        fail_write(QStringLiteral("записей больше, чем строк на листе Excel (%1)").arg(MAX_ROW));
    for (size_t column = 0; column < cells.size(); ++column)
        write_cell(static_cast<int>(column), cells[column]);
    ++next_row_;
}

void SheetWriter::write_cell(int column, const CellValue& value) {
    const auto row = static_cast<lxw_row_t>(next_row_);
    const auto col = static_cast<lxw_col_t>(column);
    lxw_format* format =
        static_cast<size_t>(column) < column_formats_.size() ? column_formats_[column] : nullptr;
    lxw_error error = LXW_NO_ERROR;
    switch (value.kind()) {
    case CellValue::Kind::empty:
        return;
    // A formula is written as a string, so the sheet shows its text and does not calculate it.
    case CellValue::Kind::text:
    case CellValue::Kind::formula:
        error = worksheet_write_string(sheet_, row, col,
                                       utf8(protect_escapes(value.text())).c_str(), format);
        break;
    case CellValue::Kind::number:
        error = worksheet_write_number(sheet_, row, col, value.number(), format);
        break;
    case CellValue::Kind::boolean:
        error = worksheet_write_boolean(sheet_, row, col, value.boolean() ? 1 : 0, format);
        break;
    case CellValue::Kind::date_time: {
        const QDateTime moment = value.date_time();
        // Milliseconds become a fraction of the seconds: 7 s and 250 ms give 7.25. The cell takes
        // date_format_ in place of the column's own format.
        lxw_datetime stamp{
            moment.date().year(),   moment.date().month(),
            moment.date().day(),    moment.time().hour(),
            moment.time().minute(), moment.time().second() + moment.time().msec() / 1000.0};
        error = worksheet_write_datetime(sheet_, row, col, &stamp, date_format_);
        break;
    }
    }
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        fail_write(QStringLiteral("текст в строке %1, столбце %2 длиннее 32 767 знаков, "
                                  "такой текст не помещается в ячейку")
                       .arg(next_row_ + 1)
                       .arg(column_name(column + 1)));
    if (error != LXW_NO_ERROR)
        fail_write(QString::fromUtf8(lxw_strerror(error)));
}

void SheetWriter::commit() {
    // workbook_close writes the book out and frees it even on failure. The pointer is therefore
    // cleared before fail_write, whose discard would otherwise close it a second time.
    const lxw_error error = workbook_close(workbook_);
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR)
        fail_write(QStringLiteral("нет доступа к папке или диск заполнен"));
    std::error_code failure;
    // Replaces an existing target. If this fails, the temporary file is removed and the old target
    // stays.
    std::filesystem::rename(std::filesystem::path(temporary_.toStdU16String()),
                            std::filesystem::path(target_.toStdU16String()), failure);
    if (failure)
        fail_write(QStringLiteral("файл открыт в другой программе или нет доступа"));
}

} // namespace xlsx
