#include "ui/qt/utils/background_write.h"

#include "core/storage/register_cache.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>

namespace background_write {

namespace {

void run(const std::function<void()>& write) {
    std::exception_ptr failure;
    QEventLoop loop;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            write();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop may not be running yet, and it ends when it does.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    worker->start();
    // Painting and timers go on; keys and clicks wait for the write.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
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
