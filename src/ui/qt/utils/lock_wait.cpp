#include "ui/qt/utils/lock_wait.h"

#include "core/storage/data_lock.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>

namespace lock_wait {

namespace {

// The longest one turn of the wait spends handling events.
constexpr int EVENTS_MS = 15;

void on_wait(data_lock::WaitPhase phase) {
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    switch (phase) {
    case data_lock::WaitPhase::started:
        if (gui)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        break;
    case data_lock::WaitPhase::waiting:
        // Painting, timers and toasts go on; clicks and keys stay queued.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, EVENTS_MS);
        break;
    case data_lock::WaitPhase::finished:
        if (gui)
            QGuiApplication::restoreOverrideCursor();
        break;
    }
}

} // namespace

void install() {
    static const bool installed = [] {
        data_lock::set_wait_hook(on_wait);
        return true;
    }();
    (void)installed;
}

} // namespace lock_wait
