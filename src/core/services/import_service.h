#pragma once
// Marks the rows of a workbook whose contract numbers are already taken,
// for the import preview.

#include "core/services/excel_service.h"

#include <QSet>
#include <QString>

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
// (the import completes it and then refuses it).
std::vector<ImportAnalysisEntry>
analyze_import_data(const std::vector<excel_service::ImportRow>& data,
                    const QSet<QString>& existing_numbers);

} // namespace import_service
