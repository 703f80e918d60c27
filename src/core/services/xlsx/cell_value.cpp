/*
 * Builds and reads the variant behind a workbook cell. The factories name the stored type
 * outright, and the typed readers answer a kind they do not fit with an empty, zero or false value
 * rather than an error. The switches in kind, to_text and is_present work on the variant's index,
 * so their case numbers must follow the order of the alternatives in Storage.
 */
#include "core/services/xlsx/cell_value.h"

#include <charconv>
#include <cmath>

namespace xlsx {

CellValue CellValue::from_text(QString text) {
    return CellValue(Storage(std::in_place_type<QString>, std::move(text)));
}

CellValue CellValue::from_number(double value) {
    return CellValue(Storage(std::in_place_type<double>, value));
}

CellValue CellValue::from_integer(qint64 value) {
    return CellValue(Storage(std::in_place_type<qint64>, value));
}

CellValue CellValue::from_boolean(bool value) {
    return CellValue(Storage(std::in_place_type<bool>, value));
}

// toUTC keeps the instant, not the clock digits, so a caller passes a value already marked UTC to
// have its digits stored unchanged; 10:00 local time at UTC+4 would be stored as 06:00.
CellValue CellValue::from_date_time(const QDateTime& value) {
    return CellValue(Storage(std::in_place_type<QDateTime>, value.toUTC()));
}

CellValue CellValue::from_formula(QString formula) {
    return CellValue(Storage(std::in_place_type<Formula>, Formula{std::move(formula)}));
}

CellValue::Kind CellValue::kind() const {
    switch (value_.index()) {
    case 1:
        return Kind::text;
    case 2:
    // A double and a qint64 share one kind but stay different alternatives, so from_number(42) and
    // from_integer(42) do not compare equal.
    case 3:
        return Kind::number;
    case 4:
        return Kind::boolean;
    case 5:
        return Kind::date_time;
    case 6:
        return Kind::formula;
    default:
        return Kind::empty;
    }
}

QString CellValue::text() const {
    if (const auto* text = std::get_if<QString>(&value_))
        return *text;
    if (const auto* formula = std::get_if<Formula>(&value_))
        return formula->text;
    return {};
}

double CellValue::number() const {
    if (const auto* value = std::get_if<double>(&value_))
        return *value;
    if (const auto* value = std::get_if<qint64>(&value_))
        return static_cast<double>(*value);
    return 0.0;
}

qint64 CellValue::integer() const {
    if (const auto* value = std::get_if<qint64>(&value_))
        return *value;
    // A stored double loses its fraction toward zero: 42.9 gives 42 and -42.9 gives -42. It must
    // lie within the range of qint64.
    return static_cast<qint64>(number());
}

bool CellValue::boolean() const {
    const auto* value = std::get_if<bool>(&value_);
    return value && *value;
}

QDateTime CellValue::date_time() const {
    if (const auto* value = std::get_if<QDateTime>(&value_))
        return *value;
    return {};
}

QString number_text(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Whole numbers that a double holds exactly print without a fraction.
    if (value == std::trunc(value) && std::fabs(value) < 1e16)
        return QString::number(static_cast<qint64>(value));
    // to_chars picks the shortest digits that read back as the same double, whatever the locale:
    // 0.1 gives "0.1" and 1e16 gives "1e+16". It writes no terminating zero, so the length is
    // taken from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString CellValue::to_text() const {
    switch (value_.index()) {
    case 1:
        return std::get<QString>(value_);
    case 2:
        return number_text(std::get<double>(value_));
    case 3:
        return QString::number(std::get<qint64>(value_));
    case 4:
        return std::get<bool>(value_) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case 5: {
        const QDateTime& moment = std::get<QDateTime>(value_);
        return moment.toString(moment.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case 6:
        return std::get<Formula>(value_).text;
    default:
        return {};
    }
}

// Stricter than !is_empty(): an empty text, 0 and false are stored values but do not count here,
// while a formula or date counts whatever it holds.
bool CellValue::is_present() const {
    switch (value_.index()) {
    case 1:
        return !std::get<QString>(value_).isEmpty();
    case 2:
        return std::get<double>(value_) != 0.0;
    case 3:
        return std::get<qint64>(value_) != 0;
    case 4:
        return std::get<bool>(value_);
    case 5:
    case 6:
        return true;
    default:
        return false;
    }
}

} // namespace xlsx
