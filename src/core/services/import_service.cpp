/*
 * Works out what an import would do to the register and stores the result. plan_import only
 * computes: it turns each sheet row into members, then into a new record, a changed copy of a
 * stored record, or a refusal with a reason. batch_of reduces the plan to the branches and records
 * to be stored, and store_import_batch hands those to the store. Beside this path, stored_numbers
 * and analyze_import_data mark duplicates among plain eight-column rows, and field_text puts a
 * record's field into words for the list of changes.
 */
#include "core/services/import_service.h"

#include "core/storage/client_records.h"
#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "core/utils/numbers.h"

#include <functional>
#include <unordered_map>

namespace import_service {

namespace {

using sheet_columns::Field;
using xlsx::CellValue;

// The members a record keeps its fields in, in the order the client form
// stores them.
const std::vector<std::pair<Field, const char*>>& field_members() {
    // row_members and changes_between both walk this list, so its order is the order of a new
    // record's members and of the listed changes. The currency has no entry because it is read
    // together with the amount.
    static const std::vector<std::pair<Field, const char*>> members{
        {Field::number, "number"},
        {Field::branch_code, "city_code"},
        {Field::branch_name, "city_name"},
        {Field::date, "date"},
        {Field::name, "name"},
        {Field::id_code, "id_code"},
        {Field::address, "address"},
        {Field::emails, "emails"},
        {Field::phones, "phones"},
        {Field::object_type, "object_type"},
        {Field::services, "services"},
        {Field::amount, "amount"},
        {Field::comment, "comment"},
    };
    return members;
}

// The amount cell as the eight-column layout reads it: numbers and booleans
// as they are, an empty cell as "", anything else as its text.
Json legacy_amount(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::empty:
        return "";
    case CellValue::Kind::number:
        // Keeps an integer an integer: 1500 is stored as 1500, not as 1500.0.
        return value.is_integer() ? Json(value.integer()) : Json(value.number());
    case CellValue::Kind::boolean:
        return value.boolean();
    default:
        return json_text::from_qstring(value.to_text());
    }
}

// The comment keeps its lines; other texts become one line.
QString comment_text(const CellValue& value) {
    return value.is_empty() ? QString() : value.to_text().trimmed();
}

// The members one row gives, for the fields the sheet holds, in the form's
// order; "city_code" always (the branch of the number).
struct RowMembers {
    Json members = Json::object();
    // Set only for a sheet read by its headers; settle_amount prefers it to totals computed from
    // the services.
    std::optional<Json> totals; // the amount cell's (or currency column's) totals
    // The full contract number, or empty when the cell is; plan_import refuses such a row.
    QString number;
    QString code;
    QString branch_name; // the row's branch name, when the sheet has one
};

// The number and the code are settled before the walk over the fields, because both become members
// even when the sheet has no column for them. The other members appear only for columns the sheet
// has.
RowMembers row_members(const sheet_columns::Layout& layout,
                       const sheet_columns::FieldValues& values) {
    RowMembers row;
    const auto held = [&layout](Field field) {
        return layout.holds(field);
    };
    const auto cell = [&values](Field field) -> const CellValue& {
        return sheet_columns::value(values, field);
    };
    const QString cell_number = excel_service::number_text(cell(Field::number));
    QString given_code;
    if (held(Field::branch_code))
        given_code = excel_service::clean_text(cell(Field::branch_code));
    // A bare 123 becomes 01/000123, or 05/000123 when the row gives branch code 05. A number that
    // already has a slash is kept as it is, and one longer than six digits is not cut.
    if (!cell_number.isEmpty()) {
        row.number = cell_number.contains(u'/')
                         ? cell_number
                         : (given_code.isEmpty() ? QStringLiteral("01") : given_code) + u'/' +
                               cell_number.rightJustified(6, u'0');
        // A given code wins over the number's prefix. Without one, 1/000123 yields the code 01,
        // while the number itself keeps its single digit.
        row.code = given_code.isEmpty() ? row.number.section(u'/', 0, 0).rightJustified(2, u'0')
                                        : given_code;
    }
    if (held(Field::branch_name))
        row.branch_name = excel_service::clean_text(cell(Field::branch_name));

    for (const auto& [field, key] : field_members()) {
        if (field == Field::number) {
            row.members[key] = json_text::from_qstring(row.number);
            continue;
        }
        if (field == Field::branch_code) {
            row.members[key] = json_text::from_qstring(row.code);
            continue;
        }
        // No column means no member, which is how updated_record tells a field to leave alone from
        // one the row empties.
        if (!held(field))
            continue;
        const CellValue& value = cell(field);
        switch (field) {
        case Field::date:
            row.members[key] = json_text::from_qstring(excel_service::date_text(value));
            break;
        case Field::phones:
            row.members[key] = layout.by_header ? sheet_columns::read_phones(value)
                                                : excel_service::normalize_excel_phones(value);
            break;
        case Field::emails:
            row.members[key] = sheet_columns::read_emails(value);
            break;
        case Field::services:
            row.members[key] = sheet_columns::read_services(value);
            break;
        case Field::amount:
            // With headers, a currency column can qualify the amount, and the resulting totals are
            // set aside for settle_amount. The eight-column layout has no currency, so its cell is
            // taken alone.
            if (layout.by_header) {
                sheet_columns::Amount amount =
                    sheet_columns::read_amount(value, cell(Field::currency));
                row.members[key] = std::move(amount.amount);
                row.totals = std::move(amount.totals);
            } else {
                row.members[key] = legacy_amount(value);
            }
            break;
        case Field::comment:
            row.members[key] = json_text::from_qstring(comment_text(value));
            break;
        default:
            row.members[key] = json_text::from_qstring(excel_service::clean_text(value));
            break;
        }
    }
    return row;
}

// The totals per currency of service lines, as the client form adds them up.
Json service_totals(const Json& services) {
    Json totals = Json::object();
    if (!services.is_array())
        return totals;
    // Lines of 100 GEL, 50 GEL and 20 USD give GEL 150 and USD 20. A line without a currency or
    // with a price that does not read adds to no total.
    for (const Json& line : services) {
        if (!line.is_object())
            continue;
        const QString code = json_text::member_text(line, "currency").trimmed();
        const std::optional<double> price =
            numbers::to_float(line.contains("price") ? line["price"] : Json());
        if (code.isEmpty() || !price)
            continue;
        const std::string key = json_text::to_std(code);
        totals[key] = totals.value(key, 0.0) + *price;
    }
    return totals;
}

// The amount and totals of a record after the row's members went in: the
// sum of its services where they all have prices, the amount cell's value
// otherwise (0 when it does not read as a number); the totals the sheet
// names, or those of the services the sheet holds.
void settle_amount(Json& record, const RowMembers& row, bool services_held, bool amount_held,
                   bool is_new) {
    const Json services = record.contains("services") ? record["services"] : Json::array();
    const client_records::PriceTotal total = client_records::price_total(services);
    const bool from_services = services.is_array() && !services.empty() && total.ok;
    // In an update the services' sum counts only when the sheet holds services. A sheet with just
    // an amount column sets the amount even where the stored services add up to something else,
    // and a sheet with neither column leaves the stored amount alone.
    if (from_services && (services_held || is_new)) {
        record["amount"] = total.sum;
    } else if (amount_held || is_new) {
        const Json given = row.members.contains("amount") ? row.members["amount"] : Json();
        record["amount"] = numbers::to_float(given).value_or(0.0);
    }
    if (row.totals)
        record["totals_by_currency"] = *row.totals;
    else if (services_held)
        record["totals_by_currency"] = service_totals(services);
}

// A new record from the row: its members, then what every stored record
// has (services, phones, amount).
Json new_record(const sheet_columns::Layout& layout, const RowMembers& row) {
    Json record = row.members;
    if (!record.contains("services"))
        record["services"] = Json::array();
    if (!record.contains("phones"))
        record["phones"] = Json::array();
    // Runs once the lists are in place, since it reads the services. The last argument makes it
    // set an amount even when the sheet has no column for one.
    settle_amount(record, row, layout.holds(Field::services), layout.holds(Field::amount), true);
    // The form keeps totals before the comment.
    if (record.contains("comment") && record.contains("totals_by_currency")) {
        // Erasing the member and setting it again moves it to the end, behind the totals
        // settle_amount has just added.
        Json comment = record["comment"];
        record.erase("comment");
        record["comment"] = std::move(comment);
    }
    return record;
}

// The stored record with the fields the row holds replaced.
Json updated_record(const sheet_columns::Layout& layout, const RowMembers& row,
                    const Json& stored) {
    // Starting from a full copy keeps every member the sheet does not hold, including ones this
    // code knows nothing of.
    Json record = stored;
    for (auto it = row.members.begin(); it != row.members.end(); ++it) {
        // The number is what matched the row to this record, so it is equal already. The amount is
        // left to settle_amount, which weighs it against the services.
        if (it.key() == "number" || it.key() == "amount")
            continue;
        // row_members always derives a code from the number; without a branch code column, that
        // derived code must not replace the stored one.
        if (it.key() == "city_code" && !layout.holds(Field::branch_code))
            continue;
        record[it.key()] = it.value();
    }
    settle_amount(record, row, layout.holds(Field::services), layout.holds(Field::amount), false);
    return record;
}

// An absent member gives an empty text and one that is not a list gives its plain text, so records
// of an unexpected shape can still be compared and shown.
QString list_text(const Json& record, const char* key,
                  const std::function<QString(const Json&)>& line) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_array())
        return record.is_object() && record.contains(key) ? numbers::to_text(record[key])
                                                          : QString();
    QStringList lines;
    for (const Json& entry : record[key])
        lines << line(entry);
    return lines.join(QStringLiteral("; "));
}

QString member_of(const Json& entry, const char* key) {
    return entry.is_object() && entry.contains(key) ? numbers::to_text(entry[key]) : QString();
}

// The changed fields of an update, in the form's order.
std::vector<FieldChange> changes_between(const Json& before, const Json& after) {
    std::vector<FieldChange> changes;
    for (const auto& [field, key] : field_members()) {
        const QString old_text = field_text(before, field);
        const QString new_text = field_text(after, field);
        // Both comparisons are needed. The members catch what the text does not show, such as a
        // further member of a phone entry; the text catches changed currency totals, which are
        // shown under the amount but kept in another member.
        const bool member_changed = before.value(key, Json()) != after.value(key, Json());
        if (member_changed || old_text != new_text)
            changes.push_back({sheet_columns::field_title(field), old_text, new_text});
    }
    return changes;
}

} // namespace

// Collects the numbers as text, the form in which analyze_import_data looks them up, so a number
// stored as another type is converted first.
QSet<QString> stored_numbers() {
    QSet<QString> numbers;
    for (int position = 0; position < register_cache::size(); ++position) {
        const register_cache::Row& row = register_cache::row(position);
        if (!row.listed)
            continue;
        if (row.number_is_text) {
            numbers.insert(row.cells[register_cache::NUMBER_COLUMN]);
            continue;
        }
        // A number that is no text is rare; only such records are read.
        const Json record = register_cache::record(position);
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
        // Of two rows with the same new number only the second is marked: 01/000007 twice in the
        // file gives false, then true.
        const bool duplicate = existing_numbers.contains(number) || seen.contains(number);
        seen.insert(number);
        entries.push_back({row, number, duplicate});
    }
    return entries;
}

QString field_text(const Json& record, Field field) {
    switch (field) {
    case Field::phones:
        return list_text(record, "phones", [](const Json& entry) {
            if (!entry.is_object())
                return numbers::to_text(entry);
            // Trimming removes the blank left over when the code or the number is missing.
            return (member_of(entry, "code") + u' ' + member_of(entry, "number")).trimmed();
        });
    case Field::emails:
        return list_text(record, "emails", [](const Json& entry) {
            return entry.is_object() ? member_of(entry, "email") : numbers::to_text(entry);
        });
    case Field::services:
        return list_text(record, "services", [](const Json& entry) {
            if (!entry.is_object())
                return numbers::to_text(entry);
            return (member_of(entry, "name") + QStringLiteral(" — ") + member_of(entry, "price") +
                    u' ' + member_of(entry, "currency"))
                .trimmed();
        });
    case Field::amount: {
        QString amount = member_of(record, "amount");
        const Json totals =
            record.is_object() ? record.value("totals_by_currency", Json()) : Json();
        // Totals take the place of the amount: each is shown as its sum and currency code, joined
        // by a middle dot. The bare amount appears only when there are none.
        if (!totals.is_object() || totals.empty())
            return amount;
        QStringList parts;
        for (auto it = totals.begin(); it != totals.end(); ++it)
            parts << numbers::to_text(it.value()) + u' ' + json_text::from_std(it.key());
        return parts.join(QStringLiteral(" · "));
    }
    // A record has no currency member of its own; currencies show up in the amount's text through
    // the totals.
    case Field::currency:
        return {};
    default:
        break;
    }
    for (const auto& [known, key] : field_members())
        if (known == field)
            return member_of(record, key);
    return {};
}

int ImportPlan::count(RowStatus status) const {
    int n = 0;
    for (const PlannedRow& row : rows)
        n += row.status == status ? 1 : 0;
    return n;
}

// Rows are taken in sheet order, and in_file grows along the way, so the first row with a number
// is the one that counts. The clients and cities passed in stay unchanged; new branches go into a
// local copy and the plan.
ImportPlan plan_import(const SheetData& sheet, const Json& clients, const Json& cities,
                       const ImportOptions& options) {
    ImportPlan plan;
    std::unordered_map<std::string, int> stored; // number -> first position
    for (size_t i = 0; i < clients.size(); ++i) {
        const Json& record = clients[i];
        // emplace ignores a key that is already there, so of two stored records with the same
        // number the first is the one an update goes to.
        if (record.is_object() && record.contains("number") && record["number"].is_string())
            stored.emplace(record["number"].get<std::string>(), static_cast<int>(i));
    }
    std::unordered_map<std::string, int> in_file; // number -> sheet row
    Json branches = cities.is_object() ? cities : Json::object();
    const auto need_branch = [&](const QString& code, const QString& name) {
        const std::string key = json_text::to_std(code);
        // `branches` holds the stored branches and those planned so far, so a missing branch is
        // planned once, and a name from a later row no longer changes it.
        if (branches.contains(key))
            return;
        Json record = Json::object();
        // Taken during the loop over the branches sheet just below, which enters all its branches
        // before the first row is read. Rows naming one of them then find it present, so the
        // sheet's record wins over a row's branch name.
        if (sheet.branches.contains(key)) {
            record = sheet.branches[key];
        } else {
            // A branch code 05 without a name is called "Филиал 05".
            record["name"] =
                json_text::from_qstring(name.isEmpty() ? QStringLiteral("Филиал ") + code : name);
        }
        branches[key] = record;
        plan.branches.push_back({code, record});
    };

    // The branches sheet's branches come first, in its order, clients or not.
    for (auto it = sheet.branches.begin(); it != sheet.branches.end(); ++it)
        need_branch(json_text::from_std(it.key()), QString());
    for (const SheetRow& sheet_row : sheet.rows) {
        PlannedRow row;
        row.sheet_row = sheet_row.number;
        const RowMembers members = row_members(sheet.layout, sheet_row.values);
        row.number = members.number;
        const std::string key = json_text::to_std(members.number);
        // Every numbered row's branch is made when missing, as an import
        // always did (also for a row then refused); the preview lists them.
        if (!members.number.isEmpty())
            need_branch(members.code, members.branch_name);
        // The file is checked before the register: a second row with a stored number is refused
        // even when updates are asked for, so one import changes a stored record at most once.
        // Refusals set only the texts and leave the status as PlannedRow starts it.
        if (members.number.isEmpty()) {
            row.reason = QStringLiteral("Пустой номер");
        } else if (const auto earlier = in_file.find(key); earlier != in_file.end()) {
            row.reason = QStringLiteral("Такой номер уже существует");
            row.detail = QStringLiteral("номер уже есть в строке %1 файла").arg(earlier->second);
        } else if (const auto found = stored.find(key); found != stored.end()) {
            // Entered even if the row is refused next, so that a later row with this number is
            // reported against this row of the file rather than against the register.
            in_file.emplace(key, sheet_row.number);
            if (!options.update_existing) {
                row.reason = QStringLiteral("Такой номер уже существует");
                row.detail = QStringLiteral("номер уже есть в реестре");
            } else {
                const Json& before = clients[static_cast<size_t>(found->second)];
                row.record = updated_record(sheet.layout, members, before);
                row.position = found->second;
                row.changes = changes_between(before, row.record);
                // The whole records are compared, so a row that merely repeats what is stored
                // counts as same and batch_of leaves it out.
                row.status = row.record == before ? RowStatus::same : RowStatus::updated;
                if (row.status == RowStatus::updated && sheet.layout.holds(Field::branch_code))
                    need_branch(json_text::member_text(row.record, "city_code"),
                                members.branch_name);
            }
        } else {
            in_file.emplace(key, sheet_row.number);
            row.record = new_record(sheet.layout, members);
            row.status = RowStatus::added;
        }
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

// Takes the plan by value so that the records can be moved out instead of copied. Refused and
// unchanged rows drop out here, but the branches are carried over whole, including those planned
// for a refused row.
ImportBatch batch_of(ImportPlan plan) {
    ImportBatch batch;
    batch.branches = std::move(plan.branches);
    for (PlannedRow& row : plan.rows) {
        if (row.status == RowStatus::added)
            batch.new_records.push_back(std::move(row.record));
        else if (row.status == RowStatus::updated && row.position)
            batch.updates.emplace_back(*row.position, std::move(row.record));
    }
    return batch;
}

void store_import_batch(const ImportBatch& batch) {
    Json branches = Json::object();
    for (const NewBranch& branch : batch.branches)
        branches[json_text::to_std(branch.code)] = branch.record;
    Json records = Json::array();
    for (const Json& record : batch.new_records)
        records.push_back(record);
    // The planned positions are not passed on. Each record still carries the number it was matched
    // by, since updated_record never replaces it.
    Json updates = Json::array();
    for (const auto& [position, record] : batch.updates)
        updates.push_back(record);
    // One change of the store: the branches, the new records and the
    // updates land together or not at all.
    store::write([&](store::Change& change) { change.import_batch(branches, records, updates); });
}

} // namespace import_service
