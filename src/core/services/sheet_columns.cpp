/*
 * Turns stored client records into worksheet cells and cells back into record values, around one
 * table of field names. For reading, layout_of takes the first row and settles which column holds
 * which field, and values_of then uses that layout to sort the cells of a data row by field. The
 * read functions turn single cells into phone, email, service and amount values. For writing,
 * field_cell picks the cell for a field of a record. Both directions share one text form, a line
 * for each list entry with its parts between bars, so a change on one side needs the same change
 * on the other.
 */
#include "core/services/sheet_columns.h"

#include "core/constants/currencies.h"
#include "core/constants/phones.h"
#include "core/storage/client_records.h"
#include "core/utils/numbers.h"
#include "core/utils/price.h"
#include "core/utils/validators.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <functional>

namespace sheet_columns {

namespace {

using xlsx::CellValue;

struct FieldNames {
    Field field;
    const char* title;                // as the window shows it
    // field_for_header compares these with a finished header_key without passing them through it,
    // so a new one must already be in that form: small letters, single blanks and no ё. The title
    // is converted and may be written freely.
    std::vector<const char*> headers; // lower case, besides the title
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// search goes from top to bottom and stops at the first match, so a name entered under two fields
// would belong to the upper one.
const std::vector<FieldNames>& field_names() {
    static const std::vector<FieldNames> names{
        {Field::number, "Номер договора", {"number", "номер", "№", "№ договора", "договор"}},
        {Field::date, "Дата", {"date", "дата договора"}},
        {Field::name, "Название", {"name", "имя", "клиент", "наименование"}},
        {Field::id_code, "ID", {"id_code", "идентификационный код", "ид. код", "код клиента"}},
        {Field::address, "Адрес", {"address"}},
        {Field::object_type, "Тип объекта", {"object_type", "тип"}},
        {Field::branch_code, "Код филиала", {"city_code", "branch_code"}},
        {Field::branch_name, "Филиал", {"city_name", "branch", "название филиала"}},
        {Field::phones, "Телефоны", {"phone", "phones", "телефон"}},
        {Field::emails, "Электронная почта", {"email", "emails", "e-mail", "почта"}},
        {Field::services, "Услуги", {"services", "услуга"}},
        {Field::amount, "Сумма", {"amount", "итоговая сумма", "итого"}},
        {Field::currency, "Валюта", {"currency"}},
        {Field::comment, "Комментарий", {"comment", "примечание"}},
    };
    return names;
}

// A header as compared: trimmed, blanks squeezed, lower case, ё as е.
QString header_key(const QString& header) {
    QString key = header.simplified().toLower();
    // Lower casing comes first, so a capital Ё has become ё by now and one replacement covers
    // both.
    key.replace(u'ё', u'е');
    return key;
}

// A record that is no object, a missing member and a null all give an empty text, so callers can't
// tell these cases apart.
QString member(const Json& record, const char* key) {
    if (!record.is_object())
        return {};
    const auto found = record.find(key);
    return found == record.end() || found->is_null() ? QString() : numbers::to_text(*found);
}

// A stored member as a cell: text as text, numbers as numbers.
CellValue member_cell(const Json& record, const char* key) {
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return CellValue::from_text(json_text::to_qstring(*it));
    // Has to stand before the integer test, which is true for unsigned values too:
    // 9223372036854775808 doesn't fit a signed 64-bit integer and goes out as a double, at the
    // price of its last digits.
    if (it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX))
        return CellValue::from_number(it->get<double>());
    if (it->is_number_integer())
        return CellValue::from_integer(it->get<qint64>());
    if (it->is_number())
        return CellValue::from_number(it->get<double>());
    // What is left here, such as true, false or a nested list, is written as text.
    return CellValue::from_text(numbers::to_text(*it));
}

// Returns a reference, hence the static empty list for the cases without one. The result otherwise
// points into the record and lives only as long as it does.
const Json& list_member(const Json& record, const char* key) {
    static const Json empty = Json::array();
    if (!record.is_object())
        return empty;
    const auto found = record.find(key);
    return found != record.end() && found->is_array() ? *found : empty;
}

// A number as the amount and price parts write it: its shortest exact text.
QString number_part(const Json& value) {
    if (value.is_number_float())
        return xlsx::number_text(value.get<double>());
    return numbers::to_text(value);
}

// Empty parts keep their bars, since the readers tell parts by position: a phone without a type
// still gives three parts, and its code isn't taken for the type.
QString entry_line(const QStringList& parts) {
    return parts.join(QStringLiteral(" | "));
}

QString list_cell_text(const Json& record, const char* key,
                       const std::function<QString(const Json&)>& line) {
    QStringList lines;
    for (const Json& entry : list_member(record, key))
        lines << line(entry);
    return lines.join(u'\n');
}

QString phone_line(const Json& entry) {
    if (!entry.is_object())
        return numbers::to_text(entry);
    return entry_line({member(entry, "type"), member(entry, "code"), member(entry, "number")});
}

QString email_line(const Json& entry) {
    if (!entry.is_object())
        return numbers::to_text(entry);
    return entry_line({member(entry, "type"), member(entry, "email")});
}

QString service_line(const Json& entry) {
    if (!entry.is_object())
        return numbers::to_text(entry);
    // A missing or null price leaves an empty middle part, which keeps the currency in third
    // place; read_services then sets no price.
    const auto price = entry.find("price");
    return entry_line({member(entry, "name"),
                       price == entry.end() || price->is_null() ? QString() : number_part(*price),
                       member(entry, "currency")});
}

// Without totals by currency the amount goes out as a plain cell. With them there is a line for
// each currency: totals of 100 GEL and 50 USD with an amount of 150 give two lines, while an
// amount of 140 adds a third line, "140", which read_amount takes as the whole.
CellValue amount_cell(const Json& record) {
    const Json amount = record.is_object() ? record.value("amount", Json()) : Json();
    const Json totals = record.is_object() ? record.value("totals_by_currency", Json()) : Json();
    if (!totals.is_object() || totals.empty())
        return member_cell(record, "amount");
    QStringList lines;
    double sum = 0.0;
    bool all_numbers = true;
    for (auto it = totals.begin(); it != totals.end(); ++it) {
        lines << number_part(it.value()) + u' ' + json_text::from_std(it.key());
        const std::optional<double> value = numbers::to_float(it.value());
        all_numbers = all_numbers && value.has_value();
        sum += value.value_or(0.0);
    }
    // The whole amount on a line of its own where the lines do not add up to it.
    const std::optional<double> stored = numbers::to_float(amount);
    // The comparison is exact on purpose of the way back: read_amount adds up the same lines, so
    // even a rounding difference, such as 0.1 and 0.2 against a stored 0.3, needs the amount
    // written out to return unchanged.
    if (!all_numbers || !stored || *stored != sum)
        lines << number_part(amount);
    return CellValue::from_text(lines.join(u'\n'));
}

// The lines of a cell, trimmed, empty ones left out.
QStringList cell_lines(const CellValue& value) {
    QStringList lines;
    const QString text = value.to_text();
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& line : text.split(breaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

// The parts of a list entry's line ("a | b | c"), trimmed.
QStringList line_parts(const QString& line) {
    // Empty parts are kept, so positions hold. A line without a bar gives one part, which is how
    // the phone and email readers recognise a plain list.
    QStringList parts = line.split(u'|');
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

// Sets `key` to `text` unless it is empty.
void set_given(Json& entry, const char* key, const QString& text) {
    // An empty part leaves the key out of the entry altogether instead of storing an empty text.
    if (!text.isEmpty())
        entry[key] = json_text::from_qstring(text);
}

// A price or a sum as written: a plain decimal (blanks between thousands
// allowed) as a number, anything else as its text.
Json number_or_text(const QString& text) {
    QString compact = text;
    // The no-break blanks are named because \s alone doesn't match them here. Only the copy is
    // squeezed: "1 250" is tried as "1250", but text that is no number is returned with its
    // blanks.
    compact.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
    if (const std::optional<double> value = price::read(compact))
        return *value;
    return json_text::from_qstring(text);
}

// Pieces of a plain list cell: split at ";", "," and line breaks.
QStringList plain_pieces(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;,\\r\\n]"));
    QStringList pieces;
    for (const QString& raw : text.split(separators)) {
        const QString piece = raw.trimmed();
        if (!piece.isEmpty())
            pieces << piece;
    }
    return pieces;
}

// The flag goes first, as the code behind it would otherwise not be at the start of the text. A
// piece with nothing left after the flag and code gives null, which read_phones skips.
Json phone_from_piece(QString piece) {
    piece.remove(QStringLiteral("🇬🇪"));
    piece = piece.trimmed();
    const QString code = QString::fromUtf8(phones::DEFAULT_PHONE_CODE);
    if (piece.startsWith(code))
        piece = piece.mid(code.size()).trimmed();
    if (piece.isEmpty())
        return {};
    return client_records::default_phone_entry(json_text::from_qstring(piece));
}

} // namespace

QString field_title(Field field) {
    for (const FieldNames& names : field_names())
        if (names.field == field)
            return QString::fromUtf8(names.title);
    return {};
}

// The header may differ in case and blanks: "  НОМЕР   Договора " becomes "номер договора" and
// gives the number field. An empty or unknown header gives nothing.
std::optional<Field> field_for_header(const QString& header) {
    const QString key = header_key(header);
    if (key.isEmpty())
        return std::nullopt;
    for (const FieldNames& names : field_names()) {
        if (header_key(QString::fromUtf8(names.title)) == key)
            return names.field;
        for (const char* alias : names.headers)
            if (QString::fromUtf8(alias) == key)
                return names.field;
    }
    // The window's other names of the same fields.
    if (key == QStringLiteral("электронная почта") || key == QStringLiteral("e-mail адрес"))
        return Field::emails;
    if (key == QStringLiteral("id"))
        return Field::id_code;
    return std::nullopt;
}

bool Layout::holds(Field field) const {
    for (const std::optional<Field>& held : field_of_column)
        if (held == field)
            return true;
    return false;
}

// Headers count only when they name at least two different fields; two columns both headed "Адрес"
// count as one. Otherwise the columns are taken in the fixed order of LEGACY_FIELDS, whatever the
// first row says.
Layout layout_of(const std::vector<xlsx::Cell>& first_row) {
    Layout layout;
    int known = 0;
    std::array<bool, FIELD_COUNT> named{};
    for (const xlsx::Cell& cell : first_row) {
        const QString header = cell.value.to_text().trimmed();
        if (header.isEmpty())
            continue;
        // A column with an unknown header is listed too, with no field, so the layout still tells
        // that it was there. Blank header cells are left out.
        HeaderColumn column{cell.column, header, field_for_header(header), false};
        if (column.field) {
            bool& seen = named[static_cast<size_t>(*column.field)];
            // The first column of a field wins; a later one is listed as repeated but never
            // mapped, so it can't overwrite the first one's values.
            column.repeated = seen;
            seen = true;
            if (!column.repeated)
                ++known;
        }
        layout.columns.push_back(column);
    }
    // The eight-column layout's own header row is read as it always was.
    static const std::array<const char*, 8> english{"number",  "date",  "name",        "id_code",
                                                    "address", "phone", "object_type", "amount"};
    // These eight names are all known to field_for_header and would pass as ordinary headers, so
    // they are recognised separately: exactly eight cells, in columns 0 to 7, in this order.
    bool legacy_header = first_row.size() == english.size();
    for (size_t i = 0; legacy_header && i < first_row.size(); ++i)
        legacy_header = first_row[i].column == static_cast<int>(i) &&
                        header_key(first_row[i].value.to_text()) == QString::fromLatin1(english[i]);
    layout.by_header = known >= 2 && !legacy_header;
    if (!layout.by_header) {
        layout.field_of_column.assign(LEGACY_FIELDS.begin(), LEGACY_FIELDS.end());
        return layout;
    }
    for (const HeaderColumn& column : layout.columns) {
        if (!column.field || column.repeated)
            continue;
        // Grows only as far as the last mapped column, and gaps stay empty: fields in columns 0
        // and 3 give four places, of which 1 and 2 hold no field.
        if (static_cast<size_t>(column.column) >= layout.field_of_column.size())
            layout.field_of_column.resize(static_cast<size_t>(column.column) + 1);
        layout.field_of_column[static_cast<size_t>(column.column)] = column.field;
    }
    return layout;
}

// The layout must come from the same sheet. Cells in columns without a field are dropped, and a
// field without a cell keeps its default value.
FieldValues values_of(const Layout& layout, const std::vector<xlsx::Cell>& cells) {
    FieldValues values;
    for (const xlsx::Cell& cell : cells) {
        if (cell.column < 0 || static_cast<size_t>(cell.column) >= layout.field_of_column.size())
            continue;
        if (const std::optional<Field> field =
                layout.field_of_column[static_cast<size_t>(cell.column)])
            values[static_cast<size_t>(*field)] = cell.value;
    }
    return values;
}

CellValue field_cell(const Json& record, Field field) {
    switch (field) {
    case Field::number:
        return member_cell(record, "number");
    case Field::date:
        return member_cell(record, "date");
    case Field::name:
        return member_cell(record, "name");
    case Field::id_code:
        return member_cell(record, "id_code");
    case Field::address:
        return member_cell(record, "address");
    case Field::object_type:
        return member_cell(record, "object_type");
    case Field::branch_code:
        return member_cell(record, "city_code");
    case Field::branch_name:
        return member_cell(record, "city_name");
    case Field::phones:
        return CellValue::from_text(list_cell_text(record, "phones", phone_line));
    case Field::emails:
        return CellValue::from_text(list_cell_text(record, "emails", email_line));
    case Field::services:
        return CellValue::from_text(list_cell_text(record, "services", service_line));
    case Field::amount:
        return amount_cell(record);
    case Field::currency:
        // Currencies have no cell of their own: amount_cell writes them beside the sums when the
        // record has totals.
        return {};
    case Field::comment:
        return member_cell(record, "comment");
    }
    return {};
}

Json read_phones(const CellValue& value) {
    Json phones = Json::array();
    for (const QString& line : cell_lines(value)) {
        const QStringList parts = line_parts(line);
        // Two parts are code and number, three or more start with the type. Surplus bars stay in
        // the number: "a | b | c | d" gives type a, code b and number "c | d".
        if (parts.size() >= 2) {
            Json entry = Json::object();
            const bool typed = parts.size() >= 3;
            if (typed)
                set_given(entry, "type", parts[0]);
            set_given(entry, "code", parts[typed ? 1 : 0]);
            set_given(entry, "number", parts.mid(typed ? 2 : 1).join(QStringLiteral(" | ")));
            phones.push_back(std::move(entry));
            continue;
        }
        // Only a line without bars is split at commas and semicolons, so one line may hold several
        // phones.
        for (const QString& piece : plain_pieces(line)) {
            Json entry = phone_from_piece(piece);
            if (!entry.is_null())
                phones.push_back(std::move(entry));
        }
    }
    return phones;
}

Json read_emails(const CellValue& value) {
    Json emails = Json::array();
    const auto add = [&emails](const QString& type, const QString& address) {
        Json entry = Json::object();
        set_given(entry, "type", type);
        entry["email"] = json_text::from_qstring(address);
        // The flag only records that validate_email returned something; the address is added
        // either way.
        entry["warning"] = validators::validate_email(address).has_value();
        emails.push_back(std::move(entry));
    };
    for (const QString& line : cell_lines(value)) {
        const QStringList parts = line_parts(line);
        if (parts.size() >= 2) {
            add(parts[0], parts.mid(1).join(QStringLiteral(" | ")));
            continue;
        }
        for (const QString& piece : plain_pieces(line))
            add(QStringLiteral("Основная"), piece);
    }
    return emails;
}

// One line is one service, and commas don't split it, so a name may contain them. "Монтаж | 1 200
// | gel" gives that name, the price 1200 and the currency GEL. Missing parts read as empty: the
// price is then left out, while name and currency are still set.
Json read_services(const CellValue& value) {
    Json services = Json::array();
    for (const QString& line : cell_lines(value)) {
        const QStringList parts = line_parts(line);
        Json entry = Json::object();
        entry["name"] = json_text::from_qstring(parts.value(0));
        if (!parts.value(1).isEmpty())
            entry["price"] = number_or_text(parts.value(1));
        entry["currency"] = json_text::from_qstring(currency_code(parts.value(2)));
        services.push_back(std::move(entry));
    }
    return services;
}

// Codes match in either case, symbols only exactly. Unknown text isn't refused but returned in
// capitals ("abc" gives "ABC"), so a result is no proof of a listed currency.
QString currency_code(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const currencies::Currency& currency : currencies::CURRENCIES) {
        if (trimmed.compare(QString::fromUtf8(currency.code), Qt::CaseInsensitive) == 0 ||
            trimmed == QString::fromUtf8(currency.symbol))
            return QString::fromUtf8(currency.code);
    }
    return trimmed.toUpper();
}

Amount read_amount(const CellValue& amount, const CellValue& currency) {
    Amount read;
    const QString currency_text = currency.to_text().trimmed();
    if (amount.kind() == CellValue::Kind::number) {
        // A numeric cell keeps its kind, so a whole number doesn't turn into a fraction type.
        read.amount = amount.is_integer() ? Json(amount.integer()) : Json(amount.number());
    } else if (amount.is_empty()) {
        read.amount = "";
    } else {
        // Lines of "sum code" (or "code sum", or a symbol), and at most one
        // line with a sum alone: the whole amount.
        Json totals = Json::object();
        std::optional<Json> whole;
        double sum = 0.0;
        bool readable = true;
        static const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}\\x{202F}]+"));
        for (const QString& line : cell_lines(amount)) {
            QString code;
            QStringList digits;
            static const QRegularExpression numeric(QStringLiteral("^[+-]?[0-9.,]+$"));
            // Numeric pieces are joined and the others form the code, in whatever order they come:
            // "1 250 GEL" and "GEL: 1 250" both give 1250 and GEL.
            for (const QString& token : line.split(blanks, Qt::SkipEmptyParts)) {
                QString bare = token;
                bare.remove(u':');
                if (numeric.match(bare).hasMatch())
                    digits << bare;
                else
                    code += bare;
            }
            const Json value = number_or_text(digits.join(QString()));
            // One line that can't be read decides for the whole cell: its text is kept as the
            // amount, with no totals, instead of a sum over part of the lines.
            if (!value.is_number()) {
                readable = false;
                break;
            }
            if (code.isEmpty()) {
                whole = value;
                continue;
            }
            const std::string key = json_text::to_std(currency_code(code));
            // Lines with the same currency add up: "100 GEL" and "50 GEL" give 150 under GEL.
            totals[key] = totals.value(key, 0.0) + value.get<double>();
            sum += value.get<double>();
        }
        if (!readable) {
            read.amount = json_text::from_qstring(amount.to_text());
            return read;
        }
        if (!totals.empty())
            read.totals = totals;
        // A sum standing alone takes precedence over the added lines: "100 GEL", "50 USD" and
        // "140" give the amount 140 beside both totals.
        read.amount = whole ? *whole : Json(sum);
    }
    // The currency column counts only when the amount names no currency itself: 200 with "usd"
    // gives a total of 200 under USD. An amount that doesn't convert to a number gets no totals.
    if (!read.totals && !currency_text.isEmpty()) {
        const std::optional<double> value = numbers::to_float(read.amount);
        if (value) {
            Json totals = Json::object();
            totals[json_text::to_std(currency_code(currency_text))] = *value;
            read.totals = totals;
        }
    }
    return read;
}

} // namespace sheet_columns
