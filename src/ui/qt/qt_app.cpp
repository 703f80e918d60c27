/*
 * Starts the program: run_app prepares the platform settings, creates the application, opens the
 * register's home, builds and shows the window, then enters the event loop. Work that needs a
 * running loop or a visible window (the reconnect box, later notices, the first register read) is
 * queued with timers tied to the window or its children. Notices share one static display state,
 * which is filled before the loop and cleared after it.
 */
#include "ui/qt/qt_app.h"

#include "core/storage/home_choice.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "core/utils/error_report.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/app_fonts.h"
#include "ui/qt/utils/daily_copy.h"
#include "ui/qt/utils/qt_translation.h"
#include "ui/qt/window_walk.h"
#include "ui/qt/windows/main_window.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace qt_app {

KestroApplication::KestroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt delivers events through here, and its event loop does not support exceptions passing through
// it. Returning false tells Qt that the event was not handled.
bool KestroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        error_report::report(std::current_exception());
        return false;
    }
}

// Examples: "windows:darkmode=1" gives "windows:darkmode=1,fontengine=freetype", plain "windows"
// gets the option after a colon, and "offscreen" gives an empty result.
QByteArray windows_platform(const QByteArray& asked) {
    const QByteArray platform = asked.trimmed();
    if (platform.isEmpty())
        return QByteArrayLiteral("windows:fontengine=freetype");
    const QList<QByteArray> parts = platform.split(':');
    if (parts.first() != "windows")
        return {};
    for (const QByteArray& options : parts.mid(1))
        for (const QByteArray& option : options.split(','))
            if (option.startsWith("fontengine="))
                return {};
    return platform + (parts.size() > 1 ? QByteArrayLiteral(",") : QByteArrayLiteral(":")) +
           QByteArrayLiteral("fontengine=freetype");
}

void set_up_application(QApplication& app) {
    qt_translation::install(app);
    // The style first: choosing it would put back the platform's own fonts
    // for single classes of widgets.
    theme::use_program_style();
    // The program's own signs come from the fonts it carries, never from the
    // system's fallback fonts.
    app_fonts::install(app);
    // Ties the windows to the installed launcher entry (and its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kestro.Kestro"));
}

int run_app(int& argc, char** argv) {
#ifdef Q_OS_WIN
    // A -platform argument takes precedence over the environment variable in Qt, so the variable
    // is then left alone.
    bool platform_argument = false;
    for (int i = 1; i < argc; ++i)
        platform_argument = platform_argument || qstrcmp(argv[i], "-platform") == 0;
    if (!platform_argument) {
        const QByteArray chosen = windows_platform(qgetenv("QT_QPA_PLATFORM"));
        if (!chosen.isEmpty())
            qputenv("QT_QPA_PLATFORM", chosen);
    }
#endif
    // Qt requires this policy before the application object exists. PassThrough keeps fractional
    // scales such as 1.5 unrounded.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    KestroApplication app(argc, argv);
    set_up_application(app);
    // Needs the application object, on which the handlers are installed.
    close_on_termination_signals();

    // The register's home first: the window never lists another one.
    const std::optional<QString> unreachable = home_choice::open(home_choice::current());
    MainWindow window;
    theme::apply_theme(app);
    show_as_last_left(window);
    show_store_notices(window);
    read_register_once_shown(window);
    if (unreachable)
        offer_reconnect(window, *unreachable);
    window_walk::start_if_asked(window);
    // The daily copy, a few seconds after the start.
    const daily_copy::Runner daily;
    // The window and the daily runner are locals of this function, so they live until the loop has
    // ended.
    const int status = QApplication::exec();
    // Detaches the listener while the window still exists; the window is destroyed when this
    // function returns.
    stop_store_notices();
    return status;
}

void offer_reconnect(MainWindow& window, const QString& message) {
    // The timer only queues the box, so run_app can go on to the event loop. With the window as
    // context, the call is dropped if the window is destroyed first. The message is captured by
    // copy because the caller's string need not last that long.
    QTimer::singleShot(0, &window, [&window, message] {
        QString text = message;
        for (;;) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Реестр недоступен"),
                            text + QStringLiteral("\n\nПока подключения нет, реестр не "
                                                  "показывается и ничего не сохраняется."),
                            QMessageBox::NoButton, &window);
            QPushButton* retry =
                box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
            QPushButton* folder = box.addButton(QStringLiteral("Работать с папкой на этом "
                                                               "компьютере"),
                                                QMessageBox::ActionRole);
            box.addButton(QStringLiteral("Выйти"), QMessageBox::RejectRole);
            box.setDefaultButton(retry);
            box.exec();
            // Read again on each round, so "Повторить" tries the stored choice.
            home_choice::Choice choice = home_choice::current();
            if (box.clickedButton() == folder) {
                // A default Choice stands for the folder on this computer. It is stored before it
                // is opened, so it stays stored even if opening fails.
                choice = {};
                home_choice::store(choice);
            } else if (box.clickedButton() != retry) {
                // Reached by "Выйти" and also by Escape or the box's close button, since Qt treats
                // the only reject button as the escape button.
                window.close();
                return;
            }
            const std::optional<QString> problem = home_choice::open(choice);
            if (!problem) {
                window.refresh_data();
                return;
            }
            // The next round shows the reason for the latest failure, not the first one.
            text = *problem;
        }
    });
}

void show_as_last_left(MainWindow& window) {
    // With nothing stored the default is false and the window opens normally.
    if (window.state_store().value(QStringLiteral("maximized"), false).toBool())
        window.showMaximized();
    else
        window.show();
}

// ---- notices about the data files ---------------------------------------------

namespace {

// Both pointers turn null by themselves when their widget is deleted, so a closed box is never
// written to. `scheduled` is true from the moment a listener call queues the display until that
// display runs.
struct NoticeDisplay {
    QPointer<QWidget> window;
    QPointer<QMessageBox> box; // the open box, which new notices join
    bool scheduled = false;
};

NoticeDisplay& notice_display() {
    static NoticeDisplay display;
    return display;
}

// Runs directly at start and later from the listener's timer. The flag is cleared first, so a
// notice that arrives from here on can queue another run.
void show_waiting_notices() {
    NoticeDisplay& display = notice_display();
    display.scheduled = false;
    // Checked before take_notices(), so without a window no notices are taken that nobody would
    // see.
    if (!display.window)
        return;
    const QStringList notices = storage::take_notices();
    if (notices.isEmpty())
        return;
    if (display.box) {
        display.box->setText(display.box->text() + QStringLiteral("\n\n") +
                             notices.join(QStringLiteral("\n\n")));
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Файлы данных"),
                        notices.join(QStringLiteral("\n\n")), QMessageBox::Ok, display.window);
    box->setObjectName(QStringLiteral("store_notices"));
    // Closing the box deletes it, which also clears display.box; the next notice then opens a new
    // box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse); // the paths can be copied
    display.box = box;
    // open() returns at once, unlike exec(), so the box has to live on the heap.
    box->open();
}

} // namespace

void show_store_notices(QWidget& window) {
    NoticeDisplay& display = notice_display();
    display.window = &window;
    // A notice may arrive in the middle of any action: it is shown once that
    // action is over.
    storage::set_notice_listener([] {
        NoticeDisplay& current = notice_display();
        // Several notices during one action queue a single timer, and the one run shows them
        // together.
        if (current.scheduled || !current.window)
            return;
        current.scheduled = true;
        QTimer::singleShot(0, current.window, show_waiting_notices);
    });
    // Picks up notices that were waiting before the listener was set.
    show_waiting_notices();
}

void stop_store_notices() {
    storage::set_notice_listener({});
    notice_display() = NoticeDisplay{};
}

// ---- reading the register at start ------------------------------------------

namespace {

// A one-shot helper owned by the window. The first paint and a one-second timer both lead to
// fire(), and whichever comes first reads the register.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget& window) : QObject(&window) {
        // Should no paint come (a hidden or minimised start), the register
        // is read a little later all the same.
        QTimer::singleShot(1000, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The filter sees the event before the widget paints. The zero timer puts the read off
            // until that paint is done, and returning false lets the paint go ahead.
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire() {
        // Both timers can be pending, and deleteLater() does not delete at once, so a second call
        // has to be ignored.
        if (fired_)
            return;
        fired_ = true;
        try {
            register_cache::refresh();
        } catch (const std::exception&) {
            // The first listing meets the same error and shows it.
        }
        // Deferred because this runs inside the object's own timer callback. Deletion also removes
        // the event filter if no paint ever came.
        deleteLater();
    }

    bool fired_ = false;
};

} // namespace

void read_register_once_shown(QWidget& window) {
    // A main window paints its central widget, not itself.
    QWidget* painted = &window;
    if (auto* main = qobject_cast<QMainWindow*>(&window); main && main->centralWidget())
        painted = main->centralWidget();
    // The filter sits on the painted widget, but the watch belongs to the window and is deleted
    // with it at the latest.
    painted->installEventFilter(new FirstPaintWatch(window));
}

} // namespace qt_app
