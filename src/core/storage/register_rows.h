#pragma once
// Inside the register cache: how the rows are made. Texts that many records
// share (a branch's name, a date, an amount) are made once and shared by
// every row that shows them. Used by register_cache.cpp only.

#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace register_cache {

// Builds rows, sharing the texts they have in common.
class RowMaker {
public:
    explicit RowMaker(const Json& cities) : cities(&cities) {}

    Row make(const Json& record);
    // The parts of a row that show a branch name, after the branches changed.
    void rename(Row& row);

private:
    struct Branch {
        QString code;
        QString cell;      // the branch cell: the branch's "name" text, or nothing
        QString city_name; // the name a listing gives, "Unknown" when there is none
    };
    struct Date {
        QString text;
        qint64 value = 0;  // the header's sort value
        qint64 julian = 0; // the sort menu's value
    };
    struct Amount {
        client_rows::AmountCell cell;
        double key = 0.0;
    };

    // Branches by code, looked up without making a text for each lookup.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    const Branch& branch(std::string_view code);
    const Branch& branch(const QString& code) { return branch(json_text::to_std(code)); }
    // The branch that a contract number's prefix names.
    const Branch& branch_of_number(const Json* number, const QString& number_cell);
    Date date(const Json* value);
    Amount amount(const Json& record, const Json* value);

    const Json* cities;
    std::unordered_map<std::string, Branch, Hash, std::equal_to<>> branches;
    std::unordered_map<std::string, Date> dates;
    std::unordered_map<quint64, Amount> amounts;
};

} // namespace register_cache
