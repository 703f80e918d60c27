#pragma once
// What an import of a workbook will do, row by row, before anything is
// written: which rows come in as new clients, which update stored clients
// (and how), which change nothing and which are refused (and why), and
// which branches are created. The preview shows a plan; the import makes
// the same plan again on the register as it is then and stores its batch.

#include "core/json.h"
#include "core/services/excel_service.h"
#include "core/services/sheet_columns.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace import_service {

// The contract number of every stored record, as text (the preview's and
// the import's "existing numbers").
QSet<QString> stored_numbers();

struct ImportAnalysisEntry {
    excel_service::ImportRow row; // the row's eight values as read
    QString number;               // the first value as text, trimmed
    bool is_duplicate = false;    // stored already, or in an earlier row of the file
};

// One entry per row, in row order. The number is compared as it stands in
// the cell: a row numbered 123 is not marked even when 01/000123 is stored
// (plan_import completes it first and marks it).
std::vector<ImportAnalysisEntry>
analyze_import_data(const std::vector<excel_service::ImportRow>& data,
                    const QSet<QString>& existing_numbers);

// ---- the plan ------------------------------------------------------------------

// A sheet as the import reads it: how row 1 was understood, the data rows
// by field, and the branches of the full workbook's branches sheet.
struct SheetRow {
    int number = 0; // row number in the sheet
    sheet_columns::FieldValues values;
};
struct SheetData {
    sheet_columns::Layout layout;
    std::vector<SheetRow> rows;
    Json branches = Json::object(); // code -> branch record (full workbook only)
};

enum class RowStatus { added, updated, same, refused };

struct FieldChange {
    QString field;  // the field's title ("Адрес")
    QString before; // as shown, "" for nothing
    QString after;
};

struct PlannedRow {
    int sheet_row = 0;
    QString number; // the contract number the row is stored under
    RowStatus status = RowStatus::refused;
    QString reason;                   // why a row is refused ("Пустой номер")
    QString detail;                   // more of the why, for the preview
    std::vector<FieldChange> changes; // an update's changed fields
    Json record;                      // the new or updated record
    std::optional<int> position;      // an update's position in the register
};

struct NewBranch {
    QString code;
    Json record;
};

struct ImportOptions {
    // Rows whose number is stored update that client; without it they are
    // refused, as an import always did.
    bool update_existing = false;
};

struct ImportPlan {
    std::vector<PlannedRow> rows;
    std::vector<NewBranch> branches; // created before any client is stored
    int count(RowStatus status) const;
};

// The plan of `sheet` on the register `clients` with the branches `cities`.
// Rules, row by row in file order:
// - an empty number: refused "Пустой номер";
// - a number without "/" gets the branch code column's code (or "01") and
//   six digits (123 -> 01/000123); the branch is the part before "/";
// - a number an earlier row of the file has: refused;
// - a stored number: refused, or with update_existing an update of the
//   fields the sheet holds ("same" when nothing changes);
// - otherwise a new client, in the shape the client form stores where the
//   sheet holds the fields (the eight-column layout's shape otherwise).
// The branch of every numbered row (refused ones too, as an import always
// did) is created when the register lacks it (from the branches sheet, else
// named by the row's branch name, else "Филиал NN"); so are the branches
// sheet's other missing branches, first, in its order.
ImportPlan plan_import(const SheetData& sheet, const Json& clients, const Json& cities,
                       const ImportOptions& options);

// What the import writes: the branches to create, the new records and the
// updated ones (by position in the register it was planned on).
struct ImportBatch {
    std::vector<NewBranch> branches;
    std::vector<Json> new_records;
    std::vector<std::pair<int, Json>> updates;
    bool empty() const { return branches.empty() && new_records.empty() && updates.empty(); }
};
ImportBatch batch_of(ImportPlan plan);

// Stores a batch planned on the register as it is now, in one change of the
// store: the branches, the new records and the updates land together or not
// at all. The caller holds a write session of the store from before the plan
// was made; the error of a failed write passes on.
void store_import_batch(const ImportBatch& batch);

// A record's field as the preview shows it ("" for nothing).
QString field_text(const Json& record, sheet_columns::Field field);

} // namespace import_service
