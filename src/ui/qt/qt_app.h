#pragma once
// Builds the Qt application and the window, runs the event loop.

#include <QApplication>

class MainWindow;

namespace qt_app {

// A QApplication that reports an error escaping an event handler (with its
// trace, on standard output) and lets the event loop carry on.
class KestroApplication : public QApplication {
public:
    KestroApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The platform the program asks Qt for on Windows, given QT_QPA_PLATFORM as
// set (empty when unset): the windows platform with the FreeType font engine
// unless another platform, or a font engine, is asked for (then empty: the
// setting stays as it is). Qt's own font engine there reads a font's outline
// metrics without checking that the system had any: a colour bitmap font
// (Noto Color Emoji, for one) met while looking for a sign in the fallback
// fonts ends the program with an access violation. FreeType reads such fonts
// soundly.
QByteArray windows_platform(const QByteArray& asked);

// What the program sets on its application before any window: Qt's Russian
// texts, its style, the fonts it carries, the launcher entry the windows
// belong to.
void set_up_application(QApplication& app);

// Sets the high-DPI policy, builds the application and the window, applies the
// theme, shows the window as it was last left, shows what the store has to
// say about the data files and runs the event loop. Returns the loop's exit
// code.
int run_app(int& argc, char** argv);

// Shows the window maximized when the state store says it was left so,
// normally (at the geometry the window restored or chose) otherwise.
void show_as_last_left(MainWindow& window);

// Shows the store's waiting notices (a damaged data file kept aside, a
// write-back that failed) in one message box over `window`, and from then on
// whatever notices arrive, in the same box while it is open. Until
// stop_store_notices().
void show_store_notices(QWidget& window);
void stop_store_notices();

// Reads the register once `window` has first painted, so what the store has
// to say about the data files (a damaged file kept aside) is said at start,
// while the window is already on screen, and the first listing finds the
// register read.
void read_register_once_shown(QWidget& window);

// The register's server did not answer at start: once the event loop runs, a
// box over `window` names what failed (`message`) and offers to try again
// ("Повторить"), to work with the data folder on this computer instead, or to
// quit ("Выйти", which closes the window). It comes back with the new message
// while the server still does not answer; the window lists the register once
// the connection is made. Until then the window shows no register at all.
void offer_reconnect(MainWindow& window, const QString& message);

// Makes a request to terminate close the windows the normal way, so the
// closing steps run (the window state is stored) and the event loop ends with
// status 0 (termination.cpp). On Linux: SIGTERM (a session that logs out, a
// system that shuts down) and SIGINT (Ctrl+C in a terminal). On Windows: the
// end of the session (log off, shut down), WM_CLOSE posted to the program
// (taskkill, QProcess::terminate) and, for a program attached to a console,
// Ctrl+C, Ctrl+Break and the console window closing.
void close_on_termination_signals();

} // namespace qt_app
