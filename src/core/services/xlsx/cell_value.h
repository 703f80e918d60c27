#pragma once
// One value of a workbook cell as the reader gives it and the writer takes it.

#include <QDateTime>
#include <QString>

#include <variant>

namespace xlsx {

class CellValue {
public:
    enum class Kind { empty, text, number, boolean, date_time, formula };

    CellValue() = default; // an empty cell

    static CellValue from_text(QString text);
    static CellValue from_number(double value);
    static CellValue from_integer(qint64 value);
    static CellValue from_boolean(bool value);
    // A date and time without a time zone; kept as a UTC QDateTime so that no
    // local-time rule (daylight saving) can shift it.
    static CellValue from_date_time(const QDateTime& value);
    // The formula text with its leading "=" (a cell's stored formula, not its result).
    static CellValue from_formula(QString formula);

    Kind kind() const;
    bool is_empty() const { return kind() == Kind::empty; }

    // Text or formula text; empty for the other kinds.
    QString text() const;
    // The number (integers converted); 0 for the other kinds.
    double number() const;
    // True for a number stored as a whole number ("42", not "42.5").
    bool is_integer() const { return std::holds_alternative<qint64>(value_); }
    qint64 integer() const;
    bool boolean() const;
    QDateTime date_time() const;

    // The value as plain text: "" for an empty cell, text and formula text as
    // they are, whole numbers without a fractional part, other numbers in
    // their shortest exact form, "TRUE"/"FALSE", and a date-time as
    // yyyy-MM-dd HH:mm:ss (with milliseconds when it has any).
    QString to_text() const;
    // Whether the value makes its row a data row: not empty, not an empty
    // text, not 0 and not false.
    bool is_present() const;

    bool operator==(const CellValue& other) const = default;

private:
    struct Formula {
        QString text;
        bool operator==(const Formula&) const = default;
    };
    using Storage = std::variant<std::monostate, QString, double, qint64, bool, QDateTime, Formula>;

    explicit CellValue(Storage value) : value_(std::move(value)) {}

    Storage value_;
};

// Text of a number the way the cell value shows it (see CellValue::to_text).
QString number_text(double value);

} // namespace xlsx
