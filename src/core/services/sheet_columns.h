#pragma once
// The columns a workbook can bring into the register: which header names
// which field of a client, and how each field is written into a cell and
// read back from one. The eight-column layout (English headers, or none the
// program knows) and the full workbook ("Полная выгрузка") are both told
// here; the import reads any mix of their headers in any order.

#include "core/json.h"
#include "core/services/xlsx/cell_value.h"
#include "core/services/xlsx/xlsx_reader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace sheet_columns {

// A client's fields as a workbook holds them.
enum class Field : int {
    number = 0,
    date,
    name,
    id_code,
    address,
    object_type,
    branch_code,
    branch_name,
    phones,
    emails,
    services,
    amount,
    currency,
    comment,
};
inline constexpr int FIELD_COUNT = 14;

// The field's name as the window shows it ("Номер договора", "Телефоны").
QString field_title(Field field);

// The field a header names: the eight-column layout's English headers, the
// window's Russian names and the full workbook's headers, trimmed, in any
// letter case; none for a header the program does not know.
std::optional<Field> field_for_header(const QString& header);

// The eight-column layout: the field of columns A to H.
inline constexpr std::array<Field, 8> LEGACY_FIELDS{
    Field::number,  Field::date,   Field::name,        Field::id_code,
    Field::address, Field::phones, Field::object_type, Field::amount};

// The full workbook's clients sheet, in column order; its headers are the
// fields' titles.
inline constexpr std::array<Field, 13> FULL_FIELDS{
    Field::number,      Field::date,        Field::name,        Field::id_code, Field::address,
    Field::object_type, Field::branch_code, Field::branch_name, Field::phones,  Field::emails,
    Field::services,    Field::amount,      Field::comment};

// The sheet names and the branches sheet's headers of the full workbook.
inline constexpr const char* CLIENTS_SHEET = "Клиенты";
inline constexpr const char* BRANCHES_SHEET = "Филиалы";
inline constexpr std::array<const char*, 6> BRANCH_HEADERS{"Код",   "Название", "Дата",
                                                           "Адрес", "Тип",      "Комментарий"};
// The branch record's members under those headers (the code is the key).
inline constexpr std::array<const char*, 5> BRANCH_MEMBERS{"name", "date", "address", "branch_type",
                                                           "comment"};

// How the first row of a sheet is read.
struct HeaderColumn {
    int column = 0;             // 0 is column A
    QString header;             // the header text as written
    std::optional<Field> field; // none: not loaded
    bool repeated = false;      // the field was named by an earlier column
};
struct Layout {
    // True when row 1 names at least two columns the program knows: every
    // column is then read by its header. False: the eight-column layout.
    bool by_header = false;
    std::vector<HeaderColumn> columns; // every non-empty header of row 1
    // The field of each column that is read (by_header or not).
    std::vector<std::optional<Field>> field_of_column;
    // Whether the sheet holds a field.
    bool holds(Field field) const;
};
Layout layout_of(const std::vector<xlsx::Cell>& first_row);

// One sheet row's values by field (empty for a field the sheet lacks).
using FieldValues = std::array<xlsx::CellValue, FIELD_COUNT>;
FieldValues values_of(const Layout& layout, const std::vector<xlsx::Cell>& cells);
inline const xlsx::CellValue& value(const FieldValues& values, Field field) {
    return values[static_cast<size_t>(field)];
}

// ---- cells of the full workbook ------------------------------------------------
// Lists hold one entry per line, its parts joined by " | ":
//   phones   "type | code | number"   ("Основной | 🇬🇪 +995 | 555123456")
//   e-mails  "type | address"
//   services "name | price | currency" ("Монтаж | 150 | GEL")
// the amount one line per currency, "sum code" ("1500 GEL"), and the whole
// amount alone where it is no sum of those lines or has no currency.

// The record's field as a cell of the full workbook's clients sheet.
xlsx::CellValue field_cell(const Json& record, Field field);

// Reading cells back. An entry part left empty gives no member.
Json read_phones(const xlsx::CellValue& value);
Json read_emails(const xlsx::CellValue& value);
Json read_services(const xlsx::CellValue& value);
// The amount cell (with the currency column's value, when the sheet has one):
// the amount, and the totals per currency when the cell or the currency
// names them.
struct Amount {
    Json amount;                // a number, or the cell as given ("" when empty)
    std::optional<Json> totals; // code -> sum, in the cell's order
};
Amount read_amount(const xlsx::CellValue& amount, const xlsx::CellValue& currency);
// A currency as a code: a code of the currency table, or its symbol; other
// texts as they are (trimmed, upper case).
QString currency_code(const QString& text);

} // namespace sheet_columns
