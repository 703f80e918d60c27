#include "ui/qt/utils/daily_copy.h"

#include "core/errors.h"
#include "core/services/backup_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QThread>
#include <QTimer>

namespace daily_copy {

Runner::Runner(int delay_ms, QObject* parent) : QObject(parent) {
    QTimer::singleShot(delay_ms, this, [this] { start(); });
}

Runner::~Runner() {
    if (worker)
        worker->wait();
}

void Runner::start() {
    const QDateTime now = QDateTime::currentDateTime();
    // The setting and the store are asked here, on the window's thread; the
    // worker touches only the data folder.
    try {
        if (backup_service::daily_due(now) != backup_service::DailyOutcome::made)
            return;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Ежедневная копия данных не сделана:")
                             << QString::fromUtf8(error.what());
        return;
    }
    worker.reset(QThread::create([now] {
        try {
            const QString path = backup_service::write_daily_copy(now);
            qInfo().noquote() << QStringLiteral("Ежедневная копия данных:")
                              << QDir::toNativeSeparators(path);
        } catch (const std::exception& error) {
            // A busy folder or a full disk: tried again at the next start.
            qWarning().noquote() << QStringLiteral("Ежедневная копия данных не сделана:")
                                 << QString::fromUtf8(error.what());
        } catch (const backup_service::Cancelled&) {
        }
    }));
    worker->start(QThread::LowPriority);
}

} // namespace daily_copy
