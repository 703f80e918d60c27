#include "core/services/excel_service.h"

#include "core/constants/phones.h"
#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/services/import_service.h"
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
#include <memory>
#include <unordered_map>

namespace excel_service {

namespace {

using xlsx::CellValue;

// ---- export -------------------------------------------------------------------

// A stored member as a cell: text as text, numbers as numbers, booleans as
// booleans; absent or null as an empty cell; anything else as its JSON text.
CellValue member_cell(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return CellValue::from_text(json_text::to_qstring(*it));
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
    for (int column = 0; column < 8; ++column)
        writer->set_column(column, widths[column], column == 5, column == 7 ? "#,##0.00" : nullptr);
    QStringList header;
    for (const char* text : COLUMNS)
        header << QString::fromLatin1(text);
    writer->write_header(header);
    return writer;
}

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
        for (const xlsx::Cell& cell : cells)
            if (cell.column < static_cast<int>(row.values.size()))
                row.values[static_cast<size_t>(cell.column)] = cell.value;
        rows.push_back(std::move(row));
    });
    if (stopped)
        throw ImportCancelled{};
    return rows;
}

// The amount cell as the record's "amount" before the client service reads
// it as a number: numbers and booleans as they are, an empty cell as "",
// anything else as its text.
Json amount_value(const CellValue& value) {
    switch (value.kind()) {
    case CellValue::Kind::empty:
        return "";
    case CellValue::Kind::number:
        return value.is_integer() ? Json(value.integer()) : Json(value.number());
    case CellValue::Kind::boolean:
        return value.boolean();
    default:
        return json_text::from_qstring(value.to_text());
    }
}

std::function<void(const QString&)>& error_sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

void log_failure(const QString& message, const SheetRow& row) {
    Json values = Json::array();
    for (const CellValue& value : row.values)
        values.push_back(json_text::from_qstring(value.to_text()));
    const QString line = QStringLiteral("IMPORT ERROR: %1 | row %2: %3")
                             .arg(message)
                             .arg(row.number)
                             .arg(json_text::from_std(values.dump()));
    if (error_sink()) {
        error_sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The register while rows are imported, with its contract numbers indexed.
// The client service checks a new number against every record of the array
// it is given; the import hands it only the stored records that carry the
// row's number (none or one), so the rule and its message stay the
// service's while each row costs the same however large the register is.
class Register {
public:
    explicit Register(Json clients) : clients_(std::move(clients)) {
        for (size_t i = 0; i < clients_.size(); ++i)
            index(i);
    }

    // add_client_to for a row whose number is not empty.
    void add(Json& data) {
        const std::string number = data["number"].get<std::string>();
        Json candidates = Json::array();
        if (const auto found = by_number_.find(number); found != by_number_.end())
            candidates.push_back(clients_[found->second]);
        client_service::add_client_to(candidates, data);
        clients_.push_back(std::move(candidates.back()));
        index(clients_.size() - 1);
    }

    const Json& clients() const { return clients_; }
    // The records from `first` on (those the import added).
    Json from(size_t first) const {
        Json added = Json::array();
        for (size_t i = first; i < clients_.size(); ++i)
            added.push_back(clients_[i]);
        return added;
    }

private:
    void index(size_t i) {
        const Json& record = clients_[i];
        if (!record.is_object())
            return;
        const auto number = record.find("number");
        if (number != record.end() && number->is_string())
            by_number_.emplace(number->get<std::string>(), i);
    }

    Json clients_;
    std::unordered_map<std::string, size_t> by_number_;
};

// One row through the rules of the import; raises on a failed row. Sets
// `branch_added` when the row created a branch (which stays even if the
// record then fails).
void import_row(const ImportRow& row, Json& cities, Register& clients, bool& branch_added) {
    const QString cell_number = number_text(row[0]);
    if (cell_number.isEmpty())
        throw UserError(QStringLiteral("Пустой номер"));
    const QString number = cell_number.contains(QLatin1Char('/'))
                               ? cell_number
                               : QStringLiteral("01/") + cell_number.rightJustified(6, u'0');
    const QString code = number.section(QLatin1Char('/'), 0, 0).rightJustified(2, u'0');

    if (!cities.contains(json_text::to_std(code))) {
        Json branch = Json::object();
        branch["name"] = json_text::from_qstring(QStringLiteral("Филиал ") + code);
        city_service::add_city_to(cities, code, branch);
        branch_added = true;
    }

    Json data = Json::object();
    data["number"] = json_text::from_qstring(number);
    data["city_code"] = json_text::from_qstring(code);
    data["date"] = json_text::from_qstring(date_text(row[1]));
    data["name"] = json_text::from_qstring(clean_text(row[2]));
    data["id_code"] = json_text::from_qstring(clean_text(row[3]));
    data["address"] = json_text::from_qstring(clean_text(row[4]));
    data["phones"] = normalize_excel_phones(row[5]);
    data["object_type"] = json_text::from_qstring(clean_text(row[6]));
    data["amount"] = amount_value(row[7]);
    clients.add(data);
}

// The preview's duplicate marks, made again on the register as it is now.
void mark_duplicates_again(const std::vector<SheetRow>& rows,
                           const std::optional<QSet<QString>>& preview_numbers,
                           ImportResult& result) {
    std::vector<ImportRow> values;
    values.reserve(rows.size());
    for (const SheetRow& row : rows)
        values.push_back(row.values);
    const QSet<QString> stored = import_service::stored_numbers();
    for (const auto& entry : import_service::analyze_import_data(values, stored)) {
        if (!entry.is_duplicate)
            continue;
        ++result.duplicates;
        if (preview_numbers && stored.contains(entry.number) &&
            !preview_numbers->contains(entry.number))
            ++result.taken_since_preview;
    }
}

} // namespace

ExportResult export_to_path(const QString& path) {
    // The records of the client listing, in store order (the listing's
    // branch names are not exported).
    std::unique_ptr<xlsx::SheetWriter> writer;
    const register_cache::Listing listing = register_cache::all();
    const Json& records = register_cache::clients();
    for (const int position : listing) {
        const Json& record = records[static_cast<size_t>(position)];
        if (!writer)
            writer = open_export_sheet(path);
        writer->write_row(export_row(record));
    }
    if (!writer)
        return {ExportOutcome::empty_register, {}};
    writer->commit();
    return {ExportOutcome::written, path};
}

std::vector<ImportRow> read_excel_data(const QString& file_path) {
    std::vector<ImportRow> rows;
    for (SheetRow& row : read_rows(file_path))
        rows.push_back(std::move(row.values));
    return rows;
}

ImportResult import_from_excel(const QString& file_path, const ImportHooks& hooks) {
    // The whole file is read first: a file that cannot be read changes nothing.
    const std::vector<SheetRow> rows = read_rows(file_path, hooks.progress);
    // From here to the last write, nobody else changes the register.
    store::Session session;
    const Json cities_before = city_service::get_all_cities();
    Json cities = cities_before;
    Register clients(register_cache::clients());
    const size_t stored_count = clients.clients().size();

    ImportResult result;
    mark_duplicates_again(rows, hooks.preview_numbers, result);
    bool branches_added = false;
    const int total = static_cast<int>(rows.size());
    for (int i = 0; i < total; ++i) {
        if (i % PROGRESS_STEP == 0) {
            // A long import is no abandoned lock to another computer.
            data_lock::freshen();
            if (hooks.progress && !hooks.progress(i, total))
                throw ImportCancelled{};
        }
        const SheetRow& row = rows[static_cast<size_t>(i)];
        try {
            import_row(row.values, cities, clients, branches_added);
            ++result.added;
        } catch (const std::exception& error) {
            ++result.skipped;
            log_failure(QString::fromUtf8(error.what()), row);
        }
    }
    if (hooks.progress && !hooks.progress(total, total))
        throw ImportCancelled{};
    if (!branches_added && result.added == 0)
        return result;
    if (hooks.before_write)
        hooks.before_write();
    // One batch: the new branches and the new records land together or not
    // at all.
    Json new_branches = Json::object();
    for (const auto& [code, record] : cities.items())
        if (!cities_before.contains(code))
            new_branches[code] = record;
    session.change().import_batch(new_branches, clients.from(stored_count));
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

QString clean_text(const CellValue& value) {
    if (value.is_empty())
        return {};
    return value.to_text().replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

QString date_text(const CellValue& value) {
    if (value.kind() == CellValue::Kind::date_time)
        return value.date_time().toString(QStringLiteral("dd.MM.yyyy"));
    return value.to_text();
}

QString number_text(const CellValue& value) {
    return value.to_text().trimmed();
}

void set_import_error_sink(std::function<void(const QString& line)> sink) {
    error_sink() = std::move(sink);
}

} // namespace excel_service
