/*
 * Makes the daily backup from a single-shot timer: the constructor only arms it, and start() asks
 * the backup service whether a copy is due, writes it and logs the path. A std::exception ends as
 * a warning in the log and a cancellation ends silently.
 */
#include "ui/qt/utils/daily_copy.h"

#include "core/errors.h"
#include "core/services/backup_service.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QTimer>

namespace daily_copy {

// The Runner is the timer's context object, so one destroyed before the delay is over never
// starts.
Runner::Runner(int delay_ms, QObject* parent) : QObject(parent) {
    QTimer::singleShot(delay_ms, this, [this] { start(); });
}

void Runner::start() {
    const QDateTime now = QDateTime::currentDateTime();
    try {
        if (backup_service::daily_due(now) != backup_service::DailyOutcome::made)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor puts the pointer back even when write_daily_copy() throws.
        struct Restore {
            Restore() = default;
            Restore(const Restore&) = delete;
            Restore& operator=(const Restore&) = delete;
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        const QString path = backup_service::write_daily_copy(now);
        qInfo().noquote() << QStringLiteral("Ежедневная копия данных:")
                          << QDir::toNativeSeparators(path);
    } catch (const std::exception& error) {
        // A busy folder or a full disk: tried again at the next start.
        qWarning().noquote() << QStringLiteral("Ежедневная копия данных не сделана:")
                             << QString::fromUtf8(error.what());
    } catch (const backup_service::Cancelled&) {
    }
}

} // namespace daily_copy
