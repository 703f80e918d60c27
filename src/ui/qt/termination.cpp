// Requests to terminate, from outside the window, end the program the normal
// way: the windows are closed (so their closing steps run and the window
// state is stored) and the event loop ends with status 0.

#include "ui/qt/qt_app.h"

#include <QApplication>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <windows.h>
#endif

namespace qt_app {

namespace {

void close_the_normal_way() {
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

} // namespace

#if defined(Q_OS_UNIX)

namespace {

int signal_sockets[2] = {-1, -1};

// Only async-signal-safe work here: the event loop does the rest.
void on_termination_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_sockets[1], &byte, 1);
}

} // namespace

void close_on_termination_signals() {
    if (signal_sockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_sockets) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_sockets[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signal_sockets[0], &byte, 1);
        close_the_normal_way();
    });
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

#elif defined(Q_OS_WIN)

namespace {

// Set by the GUI thread once the closing steps asked for by a console event
// are done.
HANDLE console_close_done = nullptr;

// Runs on a thread of the system's. The closing steps run on the GUI thread.
// For Ctrl+C and Ctrl+Break the program then ends by itself; for the console
// closing (and a console program's log off or shut down) Windows ends the
// process as soon as this returns, so it waits (Windows allows about five
// seconds) until the windows are closed.
BOOL WINAPI on_console_event(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    if (!qApp)
        return FALSE; // nothing to close: the default handling ends the process
    QMetaObject::invokeMethod(
        qApp,
        [] {
            close_the_normal_way();
            SetEvent(console_close_done);
        },
        Qt::QueuedConnection);
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        WaitForSingleObject(console_close_done, 4500);
    return TRUE;
}

// WM_CLOSE posted to the program's main thread (what taskkill without /F and
// QProcess::terminate send besides WM_CLOSE to each top-level window, which
// Qt already turns into a normal close).
class ThreadCloseFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != nullptr || msg->message != WM_CLOSE)
            return false;
        close_the_normal_way();
        return true;
    }
};

} // namespace

void close_on_termination_signals() {
    if (console_close_done)
        return;
    console_close_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    static ThreadCloseFilter thread_close_filter;
    qApp->installNativeEventFilter(&thread_close_filter);
    // At the end of the session Qt announces the quit (WM_ENDSESSION) and
    // Windows ends the process right after, with the windows still open:
    // they are closed here, before the process goes. After a normal close
    // there is no visible window left and this does nothing.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                     [] { QApplication::closeAllWindows(); });
}

#else

void close_on_termination_signals() {}

#endif

} // namespace qt_app
