/*
 * Turns the bytes of a workbook into calls of a row handler, one row at a time. The public readers
 * check the first bytes of the device, then read_xlsx follows the package's relationships from the
 * root to the workbook part, and from there to the styles, the shared strings and one sheet.
 * Styles and strings are loaded whole before the sheet, because cells refer to them by index.
 * SheetParser then walks the sheet's XML, gathers the cells of a row and hands them over at the
 * row's end. SheetChoice carries the wanted sheet name in and the found flag back out.
 */
#include "core/services/xlsx/xlsx_reader.h"

#include "core/services/xlsx/number_format.h"
#include "core/services/xlsx/read_error.h"
#include "core/services/xlsx/zip_package.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace xlsx {

namespace {

// ---- XML ------------------------------------------------------------------

// Next token of a part. Rejects any document type declaration (the format
// never has one, and it is the door to entity tricks) and every XML error.
bool read_next(QXmlStreamReader& xml, const QString& part) {
    // Returns false at the end of the document, so callers loop on it. The error test must come
    // before atEnd, which is also true after an error; otherwise a truncated part would pass for a
    // complete one.
    xml.readNext();
    if (xml.tokenType() == QXmlStreamReader::DTD)
        fail_damaged(part, QStringLiteral("недопустимое объявление DTD"));
    if (xml.hasError())
        fail_damaged(part, QStringLiteral("ошибка XML в строке %1").arg(xml.lineNumber()));
    return !xml.atEnd();
}

QString element_text(QXmlStreamReader& xml, const QString& part) {
    // Expects the reader on the element's start tag and leaves it on the matching end tag, so a
    // caller that counts depth must count neither. Text inside child elements is left out.
    QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
    if (xml.hasError())
        fail_damaged(part, QStringLiteral("ошибка XML в строке %1").arg(xml.lineNumber()));
    return text;
}

void skip_element(QXmlStreamReader& xml, const QString& part) {
    xml.skipCurrentElement();
    if (xml.hasError())
        fail_damaged(part, QStringLiteral("ошибка XML в строке %1").arg(xml.lineNumber()));
}

// The text of a string item (<si> or <is>): its <t> elements, directly or in
// rich-text runs; phonetic runs (<rPh>) are not part of the text.
QString read_string_item(QXmlStreamReader& xml, const QString& part) {
    QString text;
    // The caller has already consumed the opening tag, so depth starts at 1 and reaches 0 at the
    // item's own end tag. For two runs that each hold just a t, "a" and "b", it goes 1, 2, 1, 2,
    // 1, 0 and the text is "ab".
    int depth = 1;
    while (depth > 0 && read_next(xml, part)) {
        if (xml.isStartElement()) {
            if (xml.name() == u"t")
                text += element_text(xml, part);
            else if (xml.name() == u"rPh")
                skip_element(xml, part);
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Callers must not decode the result again: "_x005F_x0041_" becomes "_x0041_" here, and a
    // second pass would turn that into "A".
    return decode_escapes(text);
}

// The r:id-style attribute (any namespace) named `local`.
QString namespaced_attribute(const QXmlStreamAttributes& attributes, QStringView local) {
    // The namespace prefix is up to the program that wrote the book, so the match goes by local
    // name. Attributes without a namespace are passed over.
    for (const auto& attribute : attributes)
        if (attribute.name() == local && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    return {};
}

// ---- package structure -------------------------------------------------------

struct Relationship {
    QString type;
    QString target; // part name inside the package
};

QString folder_of(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relationships_part(const QString& part) {
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty part name stands for the
    // package itself and gives "_rels/.rels".
    const QString folder = folder_of(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file +
           QStringLiteral(".rels");
}

// A target inside the package, or empty for one that points outside it.
QString resolve_target(const QString& source_folder, const QString& target) {
    // A leading slash means the package root; other targets are relative to the source part's
    // folder. From "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", while
    // "../../a.xml" cleans to "../a.xml" and is rejected. Cleaning has to come before that check,
    // or a ".." in the middle of the path would be missed.
    QString path = target.startsWith(u'/')   ? target.mid(1)
                   : source_folder.isEmpty() ? target
                                             : source_folder + u'/' + target;
    path = QDir::cleanPath(path);
    if (path.isEmpty() || path.startsWith(QStringLiteral("..")) || path.startsWith(u'/'))
        return {};
    return path;
}

// Relationships of `part` by id. External targets are never followed.
std::map<QString, Relationship> read_relationships(const ZipPackage& package, const QString& part) {
    std::map<QString, Relationship> relationships;
    const QString rels = relationships_part(part);
    // A part need not have relationships, so their absence is an empty result and not damage.
    if (!package.contains(rels))
        return relationships;
    const QByteArray bytes = package.read(rels);
    QXmlStreamReader xml(bytes);
    while (read_next(xml, rels)) {
        if (!xml.isStartElement() || xml.name() != u"Relationship")
            continue;
        const auto attributes = xml.attributes();
        if (attributes.value(QLatin1String("TargetMode"))
                .compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        const QString target =
            resolve_target(folder_of(part), attributes.value(QLatin1String("Target")).toString());
        if (!target.isEmpty())
            relationships[attributes.value(QLatin1String("Id")).toString()] = {
                attributes.value(QLatin1String("Type")).toString(), target};
    }
    return relationships;
}

QString target_of_type(const std::map<QString, Relationship>& relationships, QStringView type,
                       const QString& fallback) {
    // Just the tail of the type is compared, as the URI before it differs between the transitional
    // and strict variants of the format. Of several matches the first in string order of the ids
    // wins, so "rId10" goes before "rId2".
    for (const auto& [id, relationship] : relationships)
        if (relationship.type.endsWith(type))
            return relationship.target;
    return fallback;
}

struct WorkbookInfo {
    QString sheet_part;
    bool date1904 = false;
};

// The sheet to read: the active one, or the one with this name.
struct SheetChoice {
    std::optional<QString> name;
    bool found = true; // set false when the named sheet is not in the book
};

// Collects the sheets in book order, settles on one position and turns its relationship id into a
// part name. A requested name overrides the active tab. When that name is not found, sheet_part
// stays empty, so the caller must look at choice.found before using it.
WorkbookInfo read_workbook(const ZipPackage& package, const QString& part, SheetChoice& choice) {
    const QByteArray bytes = package.read(part);
    QXmlStreamReader xml(bytes);
    WorkbookInfo info;
    std::vector<QString> sheet_ids;
    // Positions in sheet_ids; -1 means not seen yet, which makes the first matching name and the
    // first workbookView win.
    int named = -1;
    int active = -1;
    bool root = true;
    while (read_next(xml, part)) {
        if (!xml.isStartElement())
            continue;
        if (root && xml.name() != u"workbook")
            fail_not_workbook(); // another kind of office document
        root = false;
        const auto attributes = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const auto flag = attributes.value(QLatin1String("date1904"));
            info.date1904 = flag == u"1" || flag.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (xml.name() == u"workbookView" && active < 0) {
            active = attributes.hasAttribute(QLatin1String("activeTab"))
                         ? attributes.value(QLatin1String("activeTab")).toInt()
                         : 0;
        } else if (xml.name() == u"sheet") {
            if (choice.name && named < 0 &&
                attributes.value(QLatin1String("name"))
                        .compare(*choice.name, Qt::CaseInsensitive) == 0)
                named = static_cast<int>(sheet_ids.size());
            // Pushed even when the id is missing, because activeTab counts sheets by position and
            // a gap would shift the later ones.
            sheet_ids.push_back(namespaced_attribute(attributes, u"id"));
        }
    }
    if (sheet_ids.empty())
        fail_read(QStringLiteral("в книге нет ни одного листа."));
    // An index outside the book falls back to the first sheet: activeTab 5 in a book of three
    // sheets gives 0.
    if (active < 0 || active >= static_cast<int>(sheet_ids.size()))
        active = 0;
    if (choice.name) {
        choice.found = named >= 0;
        if (!choice.found)
            return info;
        active = named;
    }

    const auto relationships = read_relationships(package, part);
    const auto found = relationships.find(sheet_ids[static_cast<size_t>(active)]);
    if (found == relationships.end() || !package.contains(found->second.target))
        fail_damaged(part, QStringLiteral("не найден активный лист"));
    info.sheet_part = found->second.target;
    return info;
}

// For every cell format (the cell's "s" index), whether it shows a date.
std::vector<bool> read_date_styles(const ZipPackage& package, const QString& part) {
    // Stays empty when the book has no styles; is_date_style then answers false and numbers stay
    // numbers.
    std::vector<bool> date_styles;
    if (part.isEmpty() || !package.contains(part))
        return date_styles;
    const QByteArray bytes = package.read(part);
    QXmlStreamReader xml(bytes);
    // Has to be filled before the cell formats are reached; the format's schema puts numFmts ahead
    // of cellXfs.
    std::unordered_map<int, bool> custom; // format id -> shows a date
    bool in_number_formats = false;       // not the ones of conditional formats (<dxfs>)
    // The xf element also occurs in cellStyleXfs, whose entries would shift the index if they were
    // counted.
    bool in_cell_formats = false;
    while (read_next(xml, part)) {
        if (xml.isEndElement() && xml.name() == u"cellXfs")
            in_cell_formats = false;
        if (xml.isEndElement() && xml.name() == u"numFmts")
            in_number_formats = false;
        if (!xml.isStartElement())
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"numFmts") {
            in_number_formats = true;
        } else if (in_number_formats && xml.name() == u"numFmt") {
            custom[attributes.value(QLatin1String("numFmtId")).toInt()] =
                is_date_format_code(attributes.value(QLatin1String("formatCode")));
        } else if (xml.name() == u"cellXfs") {
            in_cell_formats = true;
        } else if (in_cell_formats && xml.name() == u"xf") {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            const auto own = custom.find(id);
            // A code defined in the book goes before the built-in meaning of the same id. Each xf
            // adds one entry, so its position equals the cell's "s" index.
            date_styles.push_back(own != custom.end() ? own->second : is_builtin_date_format(id));
        }
    }
    return date_styles;
}

std::vector<QString> read_shared_strings(const ZipPackage& package, const QString& part) {
    std::vector<QString> strings;
    if (part.isEmpty() || !package.contains(part))
        return strings;
    const QByteArray bytes = package.read(part);
    QXmlStreamReader xml(bytes);
    // An empty item still adds an entry, since cells refer to strings by position.
    while (read_next(xml, part))
        if (xml.isStartElement() && xml.name() == u"si")
            strings.push_back(read_string_item(xml, part));
    return strings;
}

// ---- the sheet ---------------------------------------------------------------

struct SharedFormula {
    QString text;
    // Position of the cell that carries the text, from which dependent cells measure their shift.
    // The row is 1-based, the column 0-based.
    int row = 0;
    int column = 0;
};

struct RawCell {
    // A view into a string held by read_cell, so a RawCell must not outlive that call.
    QStringView type;
    int style = 0;
    QString value;
    bool has_value = false;
    QString inline_text;
    bool has_inline = false;
    QString formula;
};

struct CellRef {
    int column = -1; // 0-based
    int row = 0;
};

std::optional<CellRef> parse_reference(QStringView ref) {
    // "B7" gives column 1 and row 7. What follows the letters must be a whole number of at least
    // 1, so "B", "B0" and "$B$7" give no result.
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    const int column = column_number(ref.left(i));
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    if (column == 0 || !ok || row < 1)
        return std::nullopt;
    return CellRef{column - 1, row};
}

CellValue parse_number(const QString& text) {
    bool ok = false;
    // Text without a point or exponent is tried as a 64-bit integer first, so long whole numbers
    // keep their digits. "42" becomes an integer; "4.2E1" is read as a double, and so is
    // "99999999999999999999", which does not fit.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return CellValue::from_integer(whole);
    }
    const double number = text.toDouble(&ok);
    if (ok)
        return CellValue::from_number(number);
    return CellValue::from_text(text); // kept rather than lost
}

CellValue parse_iso_date(const QString& text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            moment = QDateTime(day, QTime(0, 0), Qt::UTC);
    }
    if (!moment.isValid())
        return CellValue::from_text(text);
    // Relabels the moment as UTC without converting it: the clock reading stays as written in the
    // cell.
    moment.setTimeSpec(Qt::UTC);
    return CellValue::from_date_time(moment);
}

// Walks one sheet and calls the handler at the end of each row that has content. Apart from the
// date system flag its inputs are held by reference, so they must outlive it. The row counters and
// shared formulas carry over from row to row, so one object serves one sheet.
class SheetParser {
public:
    SheetParser(const QString& part, const std::vector<QString>& strings,
                const std::vector<bool>& date_styles, bool date1904, const ReadLimits& limits,
                const RowHandler& on_row)
        : part_(part), strings_(strings), date_styles_(date_styles), date1904_(date1904),
          limits_(limits), on_row_(on_row) {}

    void parse(const QByteArray& bytes) {
        QXmlStreamReader xml(bytes);
        while (read_next(xml, part_)) {
            // read_cell reads up to the cell's own end tag, so the contents of cells do not reach
            // this loop. A cell outside a row is ignored.
            if (xml.isStartElement()) {
                if (xml.name() == u"row")
                    start_row(xml.attributes());
                else if (xml.name() == u"c" && in_row_)
                    read_cell(xml);
            } else if (xml.isEndElement() && xml.name() == u"row") {
                finish_row();
            }
        }
    }

private:
    void start_row(const QXmlStreamAttributes& attributes) {
        // The "r" attribute is optional; a row without it follows the previous one, so after row 5
        // comes 6, and the first row is 1.
        int number = row_number_ + 1;
        if (attributes.hasAttribute(QLatin1String("r"))) {
            bool ok = false;
            number = attributes.value(QLatin1String("r")).toInt(&ok);
            if (!ok || number < 1)
                fail_damaged(part_, QStringLiteral("неверный номер строки"));
        }
        // Counted apart from the number, because rows may repeat a low number and would then never
        // reach the limit by number alone.
        ++rows_seen_;
        if (number > limits_.max_rows || rows_seen_ > limits_.max_rows)
            fail_read(QStringLiteral("на листе больше %1 строк.").arg(limits_.max_rows));
        row_number_ = number;
        in_row_ = true;
        next_column_ = 0;
        cells_.clear();
    }

    void finish_row() {
        in_row_ = false;
        // Must run before the handler, which is promised cells in column order. The handler sees
        // the parser's own buffer, cleared right after the call, so it has to copy what it wants
        // to keep.
        compact_cells();
        if (!cells_.empty())
            on_row_(row_number_, cells_);
        cells_.clear();
    }

    // Sorts the row's cells by column; of two cells in one column the later wins.
    void compact_cells() {
        auto by_column = [](const Cell& a, const Cell& b) {
            return a.column < b.column;
        };
        // Cells already in order and without repeats need no copying. The neighbour test finds all
        // repeats only in sorted cells, so it comes second.
        if (std::is_sorted(cells_.begin(), cells_.end(), by_column) &&
            std::adjacent_find(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
                return a.column == b.column;
            }) == cells_.end())
            return;
        // A stable sort keeps cells of one column in file order, which lets the later one
        // overwrite. Columns 2, 0, 2 become 0, 2, 2 and then 0, 2, with the second cell of column
        // 2 kept.
        std::stable_sort(cells_.begin(), cells_.end(), by_column);
        std::vector<Cell> kept;
        kept.reserve(cells_.size());
        for (auto& cell : cells_) {
            if (!kept.empty() && kept.back().column == cell.column)
                kept.back() = std::move(cell);
            else
                kept.push_back(std::move(cell));
        }
        cells_ = std::move(kept);
    }

    void read_cell(QXmlStreamReader& xml) {
        const auto attributes = xml.attributes();
        // A cell without a reference takes the column after the previous cell, even if that one
        // was empty: after C5 comes D5.
        int column = next_column_;
        if (attributes.hasAttribute(QLatin1String("r"))) {
            const auto ref = parse_reference(attributes.value(QLatin1String("r")));
            if (!ref)
                fail_damaged(part_, QStringLiteral("неверная ссылка на ячейку «%1»")
                                        .arg(attributes.value(QLatin1String("r")).toString()));
            column = ref->column;
        }
        // Columns are 0-based here, so MAX_COLUMN itself is already one too far.
        if (column >= MAX_COLUMN)
            fail_damaged(part_, QStringLiteral("ячейка за последним столбцом листа"));
        next_column_ = column + 1;

        RawCell raw;
        // raw.type is a view of this string, which must stay alive until make_value has run.
        const QString type = attributes.value(QLatin1String("t")).toString();
        raw.type = type;
        raw.style = attributes.value(QLatin1String("s")).toInt();
        // Each branch consumes its child whole, so the first end tag named c is the cell's own.
        // Unknown children are skipped with their contents, or a nested v could be taken for the
        // cell's value.
        while (read_next(xml, part_)) {
            if (xml.isEndElement() && xml.name() == u"c")
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"v") {
                raw.value = element_text(xml, part_);
                raw.has_value = true;
            } else if (xml.name() == u"is") {
                raw.inline_text = read_string_item(xml, part_);
                raw.has_inline = true;
            } else if (xml.name() == u"f") {
                raw.formula = read_formula(xml, column);
            } else {
                skip_element(xml, part_);
            }
        }
        CellValue value = make_value(raw);
        // An empty cell is not stored, so it does not displace an earlier one in the same column.
        if (!value.is_empty()) {
            cells_.push_back({column, std::move(value)});
            // Bounds memory in a row that repeats its columns. Compaction leaves at most
            // MAX_COLUMN cells, one per column, so more than MAX_COLUMN further cells must arrive
            // before it runs again.
            if (cells_.size() > 2 * static_cast<size_t>(MAX_COLUMN))
                compact_cells();
        }
    }

    QString read_formula(QXmlStreamReader& xml, int column) {
        const auto attributes = xml.attributes();
        const bool shared = attributes.value(QLatin1String("t")) == u"shared";
        const QString index = attributes.value(QLatin1String("si")).toString();
        QString text = element_text(xml, part_);
        if (!shared)
            return text;
        // In a shared group one cell carries the text and the others just the index. With "A2*2"
        // stored at B2, a textless cell B5 lies 3 rows down and 0 columns across, which gives
        // "A5*2".
        if (!text.isEmpty()) {
            shared_formulas_[index] = {text, row_number_, column};
            return text;
        }
        // A dependent cell that comes before its master gets no formula, and make_value falls back
        // on the stored value.
        const auto master = shared_formulas_.find(index);
        if (master == shared_formulas_.end())
            return {};
        return shift_formula(master->second.text, row_number_ - master->second.row,
                             column - master->second.column);
    }

    bool is_date_style(int style) const {
        return style >= 0 && static_cast<size_t>(style) < date_styles_.size() &&
               date_styles_[static_cast<size_t>(style)];
    }

    CellValue make_value(const RawCell& raw) const {
        // The order of tests matters. A formula wins over its stored result, and inline strings
        // come before the has_value test, since their text sits in an is element and not in v.
        if (!raw.formula.isEmpty())
            return CellValue::from_formula(QStringLiteral("=") + raw.formula);
        if (raw.type == u"inlineStr")
            return raw.has_inline ? CellValue::from_text(raw.inline_text)
                                  : CellValue::from_text(decode_escapes(raw.value));
        if (!raw.has_value)
            return {};
        if (raw.type == u"s") {
            // Without a shared strings part the table is empty, so a cell of this type is reported
            // as damage.
            bool ok = false;
            const qint64 index = raw.value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || static_cast<size_t>(index) >= strings_.size())
                fail_damaged(part_, QStringLiteral("ссылка на несуществующую строку"));
            return CellValue::from_text(strings_[static_cast<size_t>(index)]);
        }
        if (raw.type == u"str" || raw.type == u"e")
            return CellValue::from_text(decode_escapes(raw.value));
        if (raw.type == u"b") {
            const QString flag = raw.value.trimmed();
            return CellValue::from_boolean(flag == u"1" ||
                                           flag.compare(u"true", Qt::CaseInsensitive) == 0);
        }
        if (raw.type == u"d")
            return parse_iso_date(raw.value.trimmed());
        // Other types, and a missing one, are read as numbers. Without this test blank text would
        // come back from parse_number as a text cell.
        if (raw.value.trimmed().isEmpty())
            return {};
        CellValue number = parse_number(raw.value.trimmed());
        // parse_number may have returned text, which has no serial to convert. When the conversion
        // gives no date, the number itself is kept.
        if (number.kind() == CellValue::Kind::number && is_date_style(raw.style))
            if (const auto moment = serial_to_date_time(number.number(), date1904_))
                return CellValue::from_date_time(*moment);
        return number;
    }

    const QString& part_;
    const std::vector<QString>& strings_;
    const std::vector<bool>& date_styles_;
    bool date1904_;
    const ReadLimits& limits_;
    const RowHandler& on_row_;

    // Keyed by the "si" index and kept for the whole sheet, because dependent cells may sit in
    // later rows.
    std::map<QString, SharedFormula> shared_formulas_;
    std::vector<Cell> cells_;
    bool in_row_ = false;
    int row_number_ = 0;
    int rows_seen_ = 0;
    int next_column_ = 0;
};

void read_xlsx(QIODevice& device, const RowHandler& on_row, const ReadLimits& limits,
               SheetChoice& choice) {
    const ZipPackage package(device, limits.max_part_bytes);

    const auto root = read_relationships(package, QString());
    const QString workbook_part =
        target_of_type(root, u"/officeDocument", QStringLiteral("xl/workbook.xml"));
    if (!package.contains(workbook_part))
        fail_not_workbook();
    const WorkbookInfo workbook = read_workbook(package, workbook_part, choice);
    // A missing name is not an error at this level: the handler is not called, and
    // read_named_sheet passes the flag on.
    if (!choice.found)
        return;

    const auto relationships = read_relationships(package, workbook_part);
    const QString folder = folder_of(workbook_part);
    // Used when no relationship names the part: folder "xl" and "styles.xml" give "xl/styles.xml".
    // If that is absent too, the reading functions return an empty table.
    const auto default_part = [&](const char* name) {
        return (folder.isEmpty() ? QString() : folder + u'/') + QString::fromLatin1(name);
    };
    const std::vector<bool> date_styles = read_date_styles(
        package, target_of_type(relationships, u"/styles", default_part("styles.xml")));
    const std::vector<QString> strings =
        read_shared_strings(package, target_of_type(relationships, u"/sharedStrings",
                                                    default_part("sharedStrings.xml")));

    const QByteArray sheet = package.read(workbook.sheet_part);
    SheetParser(workbook.sheet_part, strings, date_styles, workbook.date1904, limits, on_row)
        .parse(sheet);
}

} // namespace

QString decode_escapes(const QString& text) {
    if (!text.contains(QStringLiteral("_x")))
        return text;
    const auto hex_value = [](QStringView digits) -> int {
        int value = 0;
        for (QChar c : digits) {
            const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // An escape takes seven characters, so i + 6 must still be inside the text. "_x000A_"
        // gives a line feed and moves on by 7; "_x00G1_" fails in hex_value, and its underscore is
        // copied like any other character.
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            const int code = hex_value(QStringView(text).mid(i + 2, 4));
            if (code >= 0) {
                // One escape is one UTF-16 unit, so a character outside the basic plane comes as
                // two escapes whose units join up in the output.
                out += QChar(static_cast<char16_t>(code));
                i += 7;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

namespace {

void read_chosen_sheet(QIODevice& device, const RowHandler& on_row, const ReadLimits& limits,
                       SheetChoice& choice) {
    // Peeking does not consume the bytes, so the package reader still finds them in the device.
    const QByteArray signature = device.peek(8);
    if (signature.startsWith("PK\x03\x04"))
        read_xlsx(device, on_row, limits, choice);
    else if (signature == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        // The container of old .xls books and of password-protected .xlsx books.
        fail_read(QStringLiteral("это книга старого формата .xls или файл, защищённый паролем. "
                                 "Откройте его в Excel или LibreOffice Calc и сохраните как книгу "
                                 ".xlsx без пароля."));
    else
        fail_not_workbook();
}

} // namespace

void read_active_sheet(QIODevice& device, const RowHandler& on_row, const ReadLimits& limits) {
    // With no name in the choice the found flag stays true, so there is nothing to report back.
    SheetChoice choice;
    read_chosen_sheet(device, on_row, limits, choice);
}

void read_active_sheet(const QString& path, const RowHandler& on_row, const ReadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не удалось открыть файл: ") + path);
    read_active_sheet(file, on_row, limits);
}

bool read_named_sheet(const QString& path, const QString& sheet_name, const RowHandler& on_row,
                      const ReadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не удалось открыть файл: ") + path);
    // read_workbook replaces the flag. It does so before the sheet is parsed, so a false result
    // means the handler saw no rows.
    SheetChoice choice{sheet_name, true};
    read_chosen_sheet(file, on_row, limits, choice);
    return choice.found;
}

} // namespace xlsx
