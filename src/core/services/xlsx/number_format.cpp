/*
 * Decides from a format's number or code whether it shows dates, and turns a serial day number
 * into a UTC moment. The code check scans for the first date or time letter that is not literal,
 * and the conversion splits the serial into whole days and milliseconds.
 */
#include "core/services/xlsx/number_format.h"

#include <cmath>

namespace xlsx {

namespace {

// One letter repeated throughout, in either case: [hh] passes, while [Red] or an empty pair of
// brackets does not.
bool is_elapsed_time_section(QStringView inside) {
    if (inside.isEmpty())
        return false;
    const QChar first = inside.front().toLower();
    if (first != u'h' && first != u'm' && first != u's')
        return false;
    for (QChar c : inside)
        if (c.toLower() != first)
            return false;
    return true;
}

} // namespace

bool is_builtin_date_format(int format_id) {
    return (format_id >= 14 && format_id <= 22) || (format_id >= 45 && format_id <= 47);
}

bool is_date_format_code(QStringView code) {
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal text, padding or fill
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            if (is_elapsed_time_section(code.mid(i + 1, close - i - 1)))
                return true;
            i = close;
        } else {
            // The letter m needs no telling apart as month or minute, since either makes the
            // format a date or time.
            const QChar lower = c.toLower();
            if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u's')
                return true;
        }
    }
    return false;
}

std::optional<QDateTime> serial_to_date_time(double serial, bool date1904) {
    // Days from 0001-01-01 to 9999-12-31 around either epoch.
    if (!std::isfinite(serial) || serial < -700000.0 || serial > 3000000.0)
        return std::nullopt;
    // floor, not truncation, keeps the time part positive: -0.25 becomes day -1 at 18:00.
    double whole = std::floor(serial);
    qint64 millis = std::llround((serial - whole) * 86400000.0);
    // Rounding can fill the day: 1.999999999 rounds to 86400000 ms and becomes day 2 at midnight.
    if (millis >= 86400000) {
        whole += 1;
        millis -= 86400000;
    }
    QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was: serials
    // 1 to 59 lie one day later than the epoch suggests.
    if (!date1904 && serial >= 1 && serial < 60)
        epoch = QDate(1899, 12, 31);
    // Serial 1 gives 1900-01-01 and 61 gives 1900-03-01; 59 and 60 both give 1900-02-28.
    const QDate day = epoch.addDays(static_cast<qint64>(whole));
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), Qt::UTC).addMSecs(millis);
}

} // namespace xlsx
