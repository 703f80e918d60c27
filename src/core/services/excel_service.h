#pragma once
// Exchange of the register with .xlsx workbooks of eight columns: export of
// every record, and the two import passes (the rows for the preview, then
// the import itself).

#include "core/json.h"
#include "core/services/xlsx/cell_value.h"

#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace import_service {
struct SheetData;
}

namespace excel_service {

// The header texts, in column order A to H.
inline constexpr std::array<const char*, 8> COLUMNS{"number",  "date",  "name",        "id_code",
                                                    "address", "phone", "object_type", "amount"};

// One import row: the first eight values of a sheet row, in the order of
// COLUMNS; values the row does not have are empty.
using ImportRow = std::array<xlsx::CellValue, 8>;

// What an export came to.
enum class ExportOutcome {
    cancelled,      // the user closed the save dialog (export_to_excel only)
    empty_register, // no records: no file was written
    written,        // the workbook is at `path`
};
struct ExportResult {
    ExportOutcome outcome = ExportOutcome::cancelled;
    QString path;
};

// Which records an export writes: every record in store order, or a listing
// of the clients page (positions into the register cache, in its order).
using ExportScope = std::optional<std::vector<int>>;

// Writes every record (the enriched listing, store order), or those of
// `scope`, to a workbook at `path`: one sheet "Clients", the header row, one
// row per record. `path` is replaced only once the new file is complete.
// Raises UserError (Russian message) when the file cannot be written,
// StorageError when the register cannot be read. The dialog that asks for
// the path lives in the window library: excel_service::export_to_excel() in
// ui/qt/utils/excel_export.h.
ExportResult export_to_path(const QString& path, const ExportScope& scope = std::nullopt);

// The full workbook ("Полная выгрузка"): a sheet "Клиенты" with every field
// of every record (or of `scope`) under the window's Russian names, lists one
// entry per line, and a sheet "Филиалы" with every branch. An import of it
// into an empty folder gives back the same register (members the program
// does not know are not written).
ExportResult export_full_to_path(const QString& path, const ExportScope& scope = std::nullopt);

// The import rows of the workbook's active sheet: from row 2 on (row 1 is
// the header), rows without any present value left out. Raises UserError
// with a Russian message when the file is no readable workbook.
std::vector<ImportRow> read_excel_data(const QString& file_path);

struct ImportResult {
    int added = 0;   // rows stored as new records
    int updated = 0; // rows that updated a stored record (updates asked for)
    int same = 0;    // rows whose stored record they would not change
    int skipped = 0; // rows refused (each logged with "IMPORT ERROR:")
    int branches_added = 0;
    // Rows marked as duplicates on the register as it was when the import
    // ran (import_service::analyze_import_data), and how many of those were
    // not marked in the preview (see ImportHooks::preview_numbers): numbers
    // another program stored in between.
    int duplicates = 0;
    int taken_since_preview = 0;
};

// What the caller of an import hears while it runs.
struct ImportHooks {
    // Called now and then: `done` rows of `total` (total 0 while the file is
    // still being read). Returning false stops the import before anything
    // is written; it then raises ImportCancelled.
    std::function<bool(int done, int total)> progress;
    // Called once, just before the first file is written (not at all when
    // nothing is to be written). May raise to stop the import unwritten.
    std::function<void()> before_write;
    // The stored numbers the preview marked its duplicates against, when
    // there was a preview.
    std::optional<QSet<QString>> preview_numbers;
    // Rows with stored numbers update those clients instead of being refused.
    bool update_existing = false;
};

// Raised when the progress hook asked to stop.
struct ImportCancelled {};

// Adds the rows of the workbook as records (and with update_existing,
// updates the stored records they number), creating missing branches; the
// plan is import_service::plan_import's, made on the register as it is then.
// Every row follows the same rules as adding it on its own; the rows are
// applied in memory and cities.json and clients.json are each written once
// at the end (and only when something changed). The file is read first;
// the rows are then applied, and the files written, under the data folder's
// lock, on the register as it is then (another program may have changed it
// since the preview); before_write runs under the lock too. A file that cannot be read
// raises UserError before anything is written; a failed save raises
// StorageError, and cities.json is then put back as it was when the records
// could not be written after it.
ImportResult import_from_excel(const QString& file_path, const ImportHooks& hooks = {});

// The workbook as the import reads it: row 1 understood (columns by their
// headers, or the eight-column layout), the data rows, and the full
// workbook's branches sheet. Raises UserError when the file is no readable
// workbook, ImportCancelled when `progress` asks to stop.
import_service::SheetData read_sheet(const QString& file_path,
                                     const std::function<bool(int, int)>& progress = {});

// The phone cell as phone entries: split at ";", "," and line breaks, each
// piece trimmed, Georgian flags and a leading default code removed; every
// non-empty piece gives {"code": "+995", "number": piece}.
Json normalize_excel_phones(const xlsx::CellValue& value);
// The value as one trimmed line of text (line feeds become blanks); "" for
// an empty cell.
QString clean_text(const xlsx::CellValue& value);
// A date cell as text: a date-time as dd.MM.yyyy, anything else as its text
// unchanged. The import preview shows every value this way.
QString date_text(const xlsx::CellValue& value);
// The contract number cell as text, trimmed.
QString number_text(const xlsx::CellValue& value);

// Where the "IMPORT ERROR:" lines go (standard output unless replaced; an
// empty function restores it). For tests.
void set_import_error_sink(std::function<void(const QString& line)> sink);

} // namespace excel_service
