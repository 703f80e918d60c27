#include "ui/qt/utils/background_write.h"

#include "core/storage/register_cache.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace background_write {

namespace {

// Swallows what the user does while a write runs: the pointer says the
// program is busy, and nothing the window would do in answer may start
// before the register is on disk. Painting, timers and posted events go on.
class HoldInput final : public QObject {
public:
    HoldInput() { qApp->installEventFilter(this); }
    ~HoldInput() override { qApp->removeEventFilter(this); }
    HoldInput(const HoldInput&) = delete;
    HoldInput& operator=(const HoldInput&) = delete;
    HoldInput(HoldInput&&) = delete;
    HoldInput& operator=(HoldInput&&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!event->spontaneous())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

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
    {
        const HoldInput hold;
        worker->start();
        // The loop asks the thread itself whether it is done. Input is held
        // by the filter, not by the loop's flags: on Windows an event loop
        // told to exclude input stops delivering posted events afterwards.
        while (!worker->wait(QDeadlineTimer(5)))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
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
