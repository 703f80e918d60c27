#include "core/services/import_service.h"

#include "core/storage/register_cache.h"
#include "core/utils/numbers.h"

namespace import_service {

QSet<QString> stored_numbers() {
    QSet<QString> numbers;
    for (const Json& record : register_cache::clients()) {
        if (!record.is_object())
            continue;
        const auto number = record.find("number");
        if (number != record.end())
            numbers.insert(numbers::to_text(*number));
    }
    return numbers;
}

std::vector<ImportAnalysisEntry>
analyze_import_data(const std::vector<excel_service::ImportRow>& data,
                    const QSet<QString>& existing_numbers) {
    std::vector<ImportAnalysisEntry> entries;
    entries.reserve(data.size());
    QSet<QString> seen;
    for (const excel_service::ImportRow& row : data) {
        const QString number = excel_service::number_text(row[0]);
        const bool duplicate = existing_numbers.contains(number) || seen.contains(number);
        seen.insert(number);
        entries.push_back({row, number, duplicate});
    }
    return entries;
}

} // namespace import_service
