/*
 * Rewrites a formula's references by scanning it once from left to right and appending to an
 * output string. Quoted text and bracketed sections are copied whole, and the rest is cut into
 * name tokens and single other characters. A token is tried first as one end of a whole-column or
 * whole-row range, then as a cell, and is copied unchanged if it is neither. In the helpers an
 * empty optional means "not a reference" at token level, but "off the sheet" in moved_column and
 * moved_row.
 */
#include "core/services/xlsx/formula_shift.h"

#include <QRegularExpression>

#include <optional>

namespace xlsx {

namespace {

// The dollar sign belongs to a token so that $A$1 arrives in one piece. Underscore, dot and
// letters of any script keep names such as Rate_A1 whole; otherwise their A1 would be moved as a
// cell.
bool is_name_char(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$';
}

// Copies a quoted section starting at `i` (quotes doubled inside) and
// returns the index after it.
qsizetype copy_quoted(QStringView text, qsizetype i, QChar quote, QString& out) {
    // Starts past the opening quote. A doubled quote is skipped as a pair, so "a""b" is one
    // section; an unclosed one runs to the end of the text.
    qsizetype j = i + 1;
    while (j < text.size()) {
        if (text[j] == quote) {
            if (j + 1 < text.size() && text[j + 1] == quote) {
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        ++j;
    }
    out += text.mid(i, j - i);
    return j;
}

// One half of a reference: a column or row number counted from 1, and whether a dollar sign pins
// it.
struct Part {
    bool absolute = false;
    int value = 0;
};

// Only a relative column takes the offset, but both kinds are checked against the sheet. XFD is
// column 16384, so moving it one to the right gives nothing, which the callers turn into #REF!.
std::optional<QString> moved_column(const Part& column, int columns) {
    const int value = column.absolute ? column.value : column.value + columns;
    if (value < 1 || value > MAX_COLUMN)
        return std::nullopt;
    return (column.absolute ? QStringLiteral("$") : QString()) + column_name(value);
}

std::optional<QString> moved_row(const Part& row, int rows) {
    const int value = row.absolute ? row.value : row.value + rows;
    if (value < 1 || value > MAX_ROW)
        return std::nullopt;
    return (row.absolute ? QStringLiteral("$") : QString()) + QString::number(value);
}

// Anchored at both ends, so a token matches as a whole or not at all. The groups are dollar,
// letters, dollar, digits; moved_cell passes their numbers on to column_part and row_part.
const QRegularExpression& cell_pattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\$?)([A-Za-z]{1,3})(\$?)([0-9]{1,7})$)"));
    return pattern;
}
const QRegularExpression& column_pattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\$?)([A-Za-z]{1,3})$)"));
    return pattern;
}
const QRegularExpression& row_pattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\$?)([0-9]{1,7})$)"));
    return pattern;
}

std::optional<Part> column_part(const QRegularExpressionMatch& m, int dollar, int letters) {
    // Three letters can still exceed the sheet: ZZZ would be 18278, so column_number gives 0 and
    // ZZZ1 is treated as a plain name.
    const int number = column_number(m.capturedView(letters));
    if (number == 0)
        return std::nullopt;
    return Part{!m.capturedView(dollar).isEmpty(), number};
}

std::optional<Part> row_part(const QRegularExpressionMatch& m, int dollar, int digits) {
    // The patterns allow at most seven digits, so the value fits an int; row 0 and rows above
    // MAX_ROW make the token no reference.
    const int number = m.capturedView(digits).toInt();
    if (number < 1 || number > MAX_ROW)
        return std::nullopt;
    return Part{!m.capturedView(dollar).isEmpty(), number};
}

// The moved form of a name token that is a cell reference; nothing when the
// token is not one.
std::optional<QString> moved_cell(QStringView token, int rows, int columns) {
    const auto m = cell_pattern().match(token);
    if (!m.hasMatch())
        return std::nullopt;
    const auto column = column_part(m, 1, 2);
    const auto row = row_part(m, 3, 4);
    if (!column || !row)
        return std::nullopt;
    const auto new_column = moved_column(*column, columns);
    const auto new_row = moved_row(*row, rows);
    // The token was a real reference here, so leaving the sheet yields text instead of an empty
    // result, which would make shift_formula copy the old reference.
    if (!new_column || !new_row)
        return QStringLiteral("#REF!");
    return *new_column + *new_row;
}

// A whole-column (A:C) or whole-row (1:3) range made of two tokens.
std::optional<QString> moved_line_range(QStringView first, QStringView second, int rows,
                                        int columns) {
    const auto c1 = column_pattern().match(first);
    const auto c2 = column_pattern().match(second);
    // Both ends must be of the same sort. A range of cells such as A1:B2 matches neither pair of
    // patterns, and shift_formula then moves its two ends as separate tokens.
    if (c1.hasMatch() && c2.hasMatch()) {
        const auto a = column_part(c1, 1, 2);
        const auto b = column_part(c2, 1, 2);
        if (!a || !b)
            return std::nullopt;
        const auto ma = moved_column(*a, columns);
        const auto mb = moved_column(*b, columns);
        // One end off the sheet replaces the whole range: A:C moved one column left becomes #REF!,
        // not #REF!:B.
        if (!ma || !mb)
            return QStringLiteral("#REF!");
        return *ma + QLatin1Char(':') + *mb;
    }
    const auto r1 = row_pattern().match(first);
    const auto r2 = row_pattern().match(second);
    if (r1.hasMatch() && r2.hasMatch()) {
        const auto a = row_part(r1, 1, 2);
        const auto b = row_part(r2, 1, 2);
        if (!a || !b)
            return std::nullopt;
        const auto ma = moved_row(*a, rows);
        const auto mb = moved_row(*b, rows);
        if (!ma || !mb)
            return QStringLiteral("#REF!");
        return *ma + QLatin1Char(':') + *mb;
    }
    return std::nullopt;
}

qsizetype token_end(QStringView text, qsizetype i) {
    while (i < text.size() && is_name_char(text[i]))
        ++i;
    return i;
}

} // namespace

int column_number(QStringView letters) {
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    // Base 26 with digits 1 to 26 and no zero: AB is 1 * 26 + 2 = 28. The limit of three letters
    // keeps the sum small.
    int number = 0;
    for (QChar c : letters) {
        const char16_t upper = c.toUpper().unicode();
        if (upper < u'A' || upper > u'Z')
            return 0;
        number = number * 26 + (upper - u'A' + 1);
    }
    return number <= MAX_COLUMN ? number : 0;
}

QString column_name(int number) {
    QString name;
    while (number > 0) {
        // Subtracting 1 before dividing makes up for the missing zero digit. For 28 the rest is 1,
        // giving B, and 27 / 26 leaves 1, giving A in front: AB. Numbers below 1 give an empty
        // name.
        const int rest = (number - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        number = (number - 1) / 26;
    }
    return name;
}

// With rows 1 and columns 2, "A1+$B$2" becomes "C2+$B$2".
QString shift_formula(QStringView formula, int rows, int columns) {
    QString out;
    qsizetype i = 0;
    const qsizetype n = formula.size();
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"' || c == u'\'') {
            i = copy_quoted(formula, i, c, out);
            continue;
        }
        // Copied up to the first closing bracket, or to the end when there is none, so that text
        // inside that looks like a cell stays as it is.
        if (c == u'[') {
            const qsizetype close = formula.indexOf(u']', i);
            const qsizetype end = close < 0 ? n : close + 1;
            out += formula.mid(i, end - i);
            i = end;
            continue;
        }
        if (!is_name_char(c)) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype end = token_end(formula, i);
        const QStringView token = formula.mid(i, end - i);
        // The character after the token decides its role: in LOG10(A1) the parenthesis keeps LOG10
        // from being moved as column LOG, row 10. At the end of the formula a null character
        // stands in.
        const QChar next = end < n ? formula[end] : QChar();
        // A function name or a sheet name is no reference.
        if (next == u'(' || next == u'!') {
            out += token;
            i = end;
            continue;
        }
        if (next == u':') {
            const qsizetype second_end = token_end(formula, end + 1);
            const QStringView second = formula.mid(end + 1, second_end - end - 1);
            // Ranges come before single cells because A or 1 alone is no cell reference. On
            // success the scan jumps past both ends; otherwise only the first token is used up and
            // the colon is copied in the next round.
            if (auto range = moved_line_range(token, second, rows, columns)) {
                out += *range;
                i = second_end;
                continue;
            }
        }
        if (auto cell = moved_cell(token, rows, columns))
            out += *cell;
        else
            out += token;
        i = end;
    }
    return out;
}

} // namespace xlsx
