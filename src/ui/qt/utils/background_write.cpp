#include "ui/qt/utils/background_write.h"

#include "core/storage/register_cache.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace background_write {

namespace {

void run(const std::function<void()>& write) {
    std::exception_ptr failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            write();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    worker->start();
    // Painting and timers go on; keys and clicks wait for the write. The
    // loop asks the thread itself rather than waiting for a posted quit,
    // which an event loop that holds back input may never deliver.
    while (!worker->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void install() {
    register_cache::set_write_runner(run);
}

void uninstall() {
    register_cache::set_write_runner(nullptr);
}

} // namespace background_write
