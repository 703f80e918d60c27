/*
 * Writes client records to xlsx workbooks and reads them back for import. Both exports take cache
 * positions from export_listing and fetch one record at a time; the short one has eight fixed
 * columns, the full one has the fields of sheet_columns and a second sheet with the branches. An
 * import first reads the whole file into SheetData, then opens a session, plans each row against
 * the current register, logs the refused ones and stores the rest as one batch. A progress hook
 * that returns false ends it with ImportCancelled before anything is written.
 */
#include "core/services/excel_service.h"

#include "core/constants/phones.h"
#include "core/errors.h"
#include "core/services/import_service.h"
#include "core/services/sheet_columns.h"
#include "core/services/xlsx/xlsx_reader.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/client_records.h"
#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "core/utils/numbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_map>

namespace excel_service {

namespace {

using xlsx::CellValue;

// ---- export -------------------------------------------------------------------

// A stored member as a cell: text as text, numbers as numbers, booleans as
// booleans; absent or null as an empty cell; anything else as its JSON text.
CellValue member_cell(const Json& record, const char* key) {
    // The tests run from narrow to wide, because an unsigned value also counts as an integer and
    // an integer also counts as a number.
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return CellValue::from_text(json_text::to_qstring(*it));
    // A value above INT64_MAX does not fit a signed integer and would turn negative, so it is
    // written as a double and may lose its last digits.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX))
        return CellValue::from_number(it->get<double>());
    if (it->is_number_integer())
        return CellValue::from_integer(it->get<qint64>());
    if (it->is_number())
        return CellValue::from_number(it->get<double>());
    if (it->is_boolean())
        return CellValue::from_boolean(it->get<bool>());
    return CellValue::from_text(json_text::from_std(it->dump()));
}

// The numbers of the "phones" list, one per line; the legacy "phone" member
// when the list is empty or missing.
CellValue phone_cell(const Json& record) {
    // Only a missing or empty list falls back to the legacy member. A list whose entries all lack
    // a usable number gives an empty text instead.
    const auto phones = record.find("phones");
    if (phones == record.end() || !phones->is_array() || phones->empty())
        return member_cell(record, "phone");
    QStringList lines;
    for (const Json& entry : *phones) {
        if (!entry.is_object() || !entry.contains("number"))
            continue;
        const QString number = numbers::to_text(entry["number"]).trimmed();
        if (!number.isEmpty())
            lines << number;
    }
    return CellValue::from_text(lines.join(QLatin1Char('\n')));
}

// A new workbook for `path` with the sheet "Clients" and its header row.
std::unique_ptr<xlsx::SheetWriter> open_export_sheet(const QString& path) {
    auto writer = std::make_unique<xlsx::SheetWriter>(path, QStringLiteral("Clients"));
    const double widths[] = {14, 12, 32, 16, 36, 20, 20, 14};
    // Column 5 holds the phones, which may take several lines, and column 7 the amount, where 5000
    // is shown as 5,000.00. The positions follow export_row, so a column added there needs a width
    // here and a title in COLUMNS.
    for (int column = 0; column < 8; ++column)
        writer->set_column(column, widths[column], column == 5, column == 7 ? "#,##0.00" : nullptr);
    QStringList header;
    for (const char* text : COLUMNS)
        header << QString::fromLatin1(text);
    writer->write_header(header);
    return writer;
}

// The records an export writes, as positions into the register cache.
register_cache::Listing export_listing(const ExportScope& scope) {
    // No scope means the whole register. A given scope keeps its order and its repeats, and
    // positions outside the register are dropped: with 10 records, {3, 12, -1, 3} becomes {3, 3}.
    if (!scope)
        return register_cache::all();
    const int size = register_cache::size();
    register_cache::Listing listing;
    listing.reserve(scope->size());
    for (const int position : *scope)
        if (position >= 0 && position < size)
            listing.push_back(position);
    return listing;
}

// The cells have to stay in the order of the titles in COLUMNS, since nothing else ties a value to
// its header.
std::vector<CellValue> export_row(const Json& record) {
    return {member_cell(record, "number"),      member_cell(record, "date"),
            member_cell(record, "name"),        member_cell(record, "id_code"),
            member_cell(record, "address"),     phone_cell(record),
            member_cell(record, "object_type"), member_cell(record, "amount")};
}

// ---- import -------------------------------------------------------------------

struct SheetRow {
    int number = 0; // row number in the sheet
    ImportRow values;
};

// How many rows pass between two calls of the progress hook.
constexpr int PROGRESS_STEP = 250;

std::vector<SheetRow> read_rows(const QString& file_path,
                                const std::function<bool(int, int)>& progress = {}) {
    std::vector<SheetRow> rows;
    bool stopped = false;
    int seen = 0;
    xlsx::read_active_sheet(file_path, [&](int row_number, const std::vector<xlsx::Cell>& cells) {
        if (progress && !stopped && ++seen % PROGRESS_STEP == 0)
            stopped = !progress(seen, 0);
        if (stopped)
            return;
        if (row_number < 2)
            return; // the header row is never read
        const bool present = std::any_of(cells.begin(), cells.end(), [](const xlsx::Cell& cell) {
            return cell.value.is_present();
        });
        if (!present)
            return;
        SheetRow row{row_number, {}};
        // Cells to the right of the known columns are ignored, and a column without a cell keeps
        // its empty value.
        for (const xlsx::Cell& cell : cells)
            if (cell.column < static_cast<int>(row.values.size()))
                row.values[static_cast<size_t>(cell.column)] = cell.value;
        rows.push_back(std::move(row));
    });
    if (stopped)
        throw ImportCancelled{};
    return rows;
}

// One sink for the whole process, created on first use. While it holds no function, log_failure
// writes to standard output.
std::function<void(const QString&)>& error_sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

void log_failure(const QString& message, const sheet_columns::Layout& layout,
                 const import_service::SheetRow& row) {
    // The row's values in the sheet's column order.
    Json values = Json::array();
    // Columns whose header was not recognised have no field and are left out, so the logged list
    // can be shorter than the sheet's row.
    for (const std::optional<sheet_columns::Field>& field : layout.field_of_column)
        if (field)
            values.push_back(
                json_text::from_qstring(sheet_columns::value(row.values, *field).to_text()));
    const QString line = QStringLiteral("IMPORT ERROR: %1 | row %2: %3")
                             .arg(message)
                             .arg(row.number)
                             .arg(json_text::from_std(values.dump()));
    if (error_sink()) {
        error_sink()(line);
        return;
    }
    // Written as UTF-8 bytes, so the text does not depend on the locale, and flushed at once so
    // that each line is out before the import goes on.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

ExportResult export_to_path(const QString& path, const ExportScope& scope) {
    // The records of the client listing, in store order (the listing's
    // branch names are not exported).
    std::unique_ptr<xlsx::SheetWriter> writer;
    const register_cache::Listing listing = export_listing(scope);
    for (const int position : listing) {
        const Json record = register_cache::record(position);
        // The workbook is opened at the first record, so an empty listing returns empty_register
        // without having touched `path`.
        if (!writer)
            writer = open_export_sheet(path);
        writer->write_row(export_row(record));
    }
    if (!writer)
        return {ExportOutcome::empty_register, {}};
    writer->commit();
    return {ExportOutcome::written, path};
}

ExportResult export_full_to_path(const QString& path, const ExportScope& scope) {
    using sheet_columns::Field;
    const register_cache::Listing listing = export_listing(scope);
    bool any = false;
    // Looks for at least one listed row before the writer is made. A scope whose positions are all
    // gone, or that names only entries that are not listed, ends here without a file.
    for (const int position : listing)
        any = any || register_cache::row(position).listed;
    if (!any)
        return {ExportOutcome::empty_register, {}};

    xlsx::SheetWriter writer(path, QString::fromUtf8(sheet_columns::CLIENTS_SHEET));
    QStringList header;
    int column = 0;
    for (const Field field : sheet_columns::FULL_FIELDS) {
        // The columns in `list` get the same third argument as the phone column of the short
        // export. Name and address are only made wider.
        const bool list = field == Field::phones || field == Field::emails ||
                          field == Field::services || field == Field::amount ||
                          field == Field::comment;
        const bool wide = list || field == Field::name || field == Field::address;
        writer.set_column(column++, wide ? 30 : 16, list);
        header << sheet_columns::field_title(field);
    }
    writer.write_header(header);
    for (const int position : listing) {
        const Json record = register_cache::record(position);
        if (!record.is_object())
            continue; // an entry that is no record has no row
        std::vector<CellValue> cells;
        cells.reserve(std::size(sheet_columns::FULL_FIELDS));
        // Same field order as the header loop above, which keeps each value under its title.
        for (const Field field : sheet_columns::FULL_FIELDS)
            cells.push_back(sheet_columns::field_cell(record, field));
        writer.write_row(cells);
    }

    // From here on the column, header and row calls go to the branches sheet, so all client rows
    // have to be written before this.
    writer.add_sheet(QString::fromUtf8(sheet_columns::BRANCHES_SHEET));
    QStringList branch_header;
    for (const char* text : sheet_columns::BRANCH_HEADERS)
        branch_header << QString::fromUtf8(text);
    for (int i = 0; i < branch_header.size(); ++i)
        writer.set_column(i, i == 0 ? 8 : 24);
    writer.write_header(branch_header);
    // All branches are written, even when the scope narrows the clients. The reference is safe to
    // hold because the loop makes no further call into the cache.
    const Json& cities = register_cache::cities();
    if (cities.is_object()) {
        for (auto it = cities.begin(); it != cities.end(); ++it) {
            // The code comes first and the members follow in BRANCH_MEMBERS order; read_sheet
            // relies on these positions when it reads the sheet back.
            std::vector<CellValue> cells{CellValue::from_text(json_text::from_std(it.key()))};
            for (const char* key : sheet_columns::BRANCH_MEMBERS)
                cells.push_back(member_cell(it.value(), key));
            writer.write_row(cells);
        }
    }
    writer.commit();
    return {ExportOutcome::written, path};
}

import_service::SheetData read_sheet(const QString& file_path,
                                     const std::function<bool(int, int)>& progress) {
    import_service::SheetData sheet;
    bool stopped = false;
    int seen = 0;
    bool first = true;
    xlsx::read_active_sheet(file_path, [&](int row_number, const std::vector<xlsx::Cell>& cells) {
        // For 1000 rows the hook is called at 250, 500, 750 and 1000, with 0 as the total because
        // it is not known yet. After a stop the reader still delivers the remaining rows; they are
        // ignored, and the exception is raised once reading has ended.
        if (progress && !stopped && ++seen % PROGRESS_STEP == 0)
            stopped = !progress(seen, 0);
        if (stopped)
            return;
        if (row_number < 2) {
            // Row 1 tells the columns; it is never a client.
            sheet.layout = sheet_columns::layout_of(cells);
            first = false;
            return;
        }
        // A sheet whose first delivered row is 2 or later has no header row, and the values below
        // cannot be placed without a layout. The same default is set after the loop for a sheet
        // that delivers no rows at all.
        if (first) {
            sheet.layout = sheet_columns::layout_of({});
            first = false;
        }
        // A row with anything in it is a row (one with its values only in
        // columns that are not read is refused for its empty number).
        const bool present = std::any_of(cells.begin(), cells.end(), [](const xlsx::Cell& cell) {
            return cell.value.is_present();
        });
        if (!present)
            return;
        // The row number of the sheet is kept, because skipped blank rows make the position in
        // `rows` differ from it and the error log names the row.
        sheet.rows.push_back({row_number, sheet_columns::values_of(sheet.layout, cells)});
    });
    if (stopped)
        throw ImportCancelled{};
    if (first)
        sheet.layout = sheet_columns::layout_of({});
    // The full workbook's branches sheet, when this is one.
    if (sheet.layout.by_header) {
        // A second pass over the same file, made only when the columns were recognised by their
        // header.
        xlsx::read_named_sheet(
            file_path, QString::fromUtf8(sheet_columns::BRANCHES_SHEET),
            [&sheet](int row_number, const std::vector<xlsx::Cell>& cells) {
                if (row_number < 2)
                    return;
                // Column 0 is the code and columns 1 to 5 are the members, hence the i + 1 below.
                // Cells further right are ignored.
                std::array<CellValue, 6> values;
                for (const xlsx::Cell& cell : cells)
                    if (cell.column >= 0 && cell.column < 6)
                        values[static_cast<size_t>(cell.column)] = cell.value;
                const QString code = values[0].to_text().trimmed();
                if (code.isEmpty())
                    return;
                Json record = Json::object();
                // The member at index 4 keeps its line breaks and is only trimmed, while the
                // others go through clean_text: "a\nb" stays as it is there and becomes "a b"
                // elsewhere.
                for (size_t i = 0; i < sheet_columns::BRANCH_MEMBERS.size(); ++i)
                    record[sheet_columns::BRANCH_MEMBERS[i]] = json_text::from_qstring(
                        i == 4 ? values[i + 1].to_text().trimmed() : clean_text(values[i + 1]));
                // When a code appears twice, the later row replaces the earlier one.
                sheet.branches[json_text::to_std(code)] = std::move(record);
            });
    }
    return sheet;
}

// Reads by column position alone: the header is not consulted, the sheet's row numbers are dropped
// and the register is not touched.
std::vector<ImportRow> read_excel_data(const QString& file_path) {
    std::vector<ImportRow> rows;
    for (SheetRow& row : read_rows(file_path))
        rows.push_back(std::move(row.values));
    return rows;
}

ImportResult import_from_excel(const QString& file_path, const ImportHooks& hooks) {
    // The whole file is read first: a file that cannot be read changes nothing.
    const import_service::SheetData sheet = read_sheet(file_path, hooks.progress);
    // From here to the last write, nobody else changes the register.
    store::Session session;
    const int total = static_cast<int>(sheet.rows.size());
    // The total is known now, so the hook gets (0, total) here and (total, total) after planning.
    if (hooks.progress && !hooks.progress(0, total))
        throw ImportCancelled{};
    // The plan is made again on the register as it is now: another program
    // may have stored some of the numbers since the preview. The branches are
    // copied: the next call into the cache may read the files again.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const Json cities = register_cache::cities();
    import_service::ImportPlan plan = import_service::plan_import(sheet, register_cache::clients(),
                                                                  cities, {hooks.update_existing});
    // The last point where the hook can stop the import. Nothing has been written so far, and no
    // later step asks it again.
    if (hooks.progress && !hooks.progress(total, total))
        throw ImportCancelled{};

    ImportResult result;
    // The counts and the log are taken from the plan before batch_of() consumes it below.
    result.added = plan.count(import_service::RowStatus::added);
    result.updated = plan.count(import_service::RowStatus::updated);
    result.same = plan.count(import_service::RowStatus::same);
    result.skipped = plan.count(import_service::RowStatus::refused);
    result.branches_added = static_cast<int>(plan.branches.size());
    // Taken before the batch is stored, so it holds the numbers other programs or earlier imports
    // left, not those of this one.
    const QSet<QString> stored = import_service::stored_numbers();
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        // plan.rows[i] and sheet.rows[i] describe the same row; the log below depends on both
        // lists keeping the same order and length.
        const import_service::PlannedRow& row = plan.rows[i];
        const bool stored_number = stored.contains(row.number);
        if (row.status == import_service::RowStatus::refused) {
            // A refused row without a number counts as skipped only; one with a number counts as a
            // duplicate as well.
            if (!row.number.isEmpty())
                ++result.duplicates;
            log_failure(row.reason, sheet.layout, sheet.rows[i]);
        }
        // With preview numbers {A} and a register that now holds A and B, a sheet with rows A and
        // B counts one: B was stored after the preview.
        if (stored_number && hooks.preview_numbers && !hooks.preview_numbers->contains(row.number))
            ++result.taken_since_preview;
    }
    import_service::ImportBatch batch = import_service::batch_of(std::move(plan));
    // With nothing to store, before_write is not called and the session ends without a commit.
    if (batch.empty())
        return result;
    if (hooks.before_write)
        hooks.before_write();
    import_service::store_import_batch(batch);
    session.commit();
    return result;
}

Json normalize_excel_phones(const CellValue& value) {
    Json phones = Json::array();
    const QString text = value.to_text();
    if (text.trimmed().isEmpty())
        return phones;
    static const QRegularExpression separators(QStringLiteral("[;,\\r\\n]"));
    const QString flag = QStringLiteral("🇬🇪");
    const QString code = QString::fromUtf8(phones::DEFAULT_PHONE_CODE);
    for (const QString& raw : text.split(separators)) {
        QString piece = raw.trimmed();
        // The flag goes first, because the code is recognised only at the start of the piece. "555
        // 12-34-56, 322 11-22-33;" gives two entries: the empty piece after the last separator is
        // dropped, as is one that held only a flag and code.
        piece.remove(flag);
        piece = piece.trimmed();
        if (piece.startsWith(code))
            piece = piece.mid(code.size()).trimmed();
        if (piece.isEmpty())
            continue;
        phones.push_back(client_records::default_phone_entry(json_text::from_qstring(piece)));
    }
    return phones;
}

// Makes one line of a cell with several, so "a\nb " becomes "a b".
QString clean_text(const CellValue& value) {
    if (value.is_empty())
        return {};
    return value.to_text().replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

// A real date cell for 5 March gives a text starting with "05.03."; any other cell passes as its
// text, neither trimmed nor checked.
QString date_text(const CellValue& value) {
    if (value.kind() == CellValue::Kind::date_time)
        return value.date_time().toString(QStringLiteral("dd.MM.yyyy"));
    return value.to_text();
}

// Only the ends are trimmed; unlike clean_text, this leaves line breaks inside the text alone.
QString number_text(const CellValue& value) {
    return value.to_text().trimmed();
}

// Replaces the sink set before. Passing an empty function sends the lines to standard output
// again.
void set_import_error_sink(std::function<void(const QString& line)> sink) {
    error_sink() = std::move(sink);
}

} // namespace excel_service
