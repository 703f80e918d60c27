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

// Sets the high-DPI policy, builds the application and the window, applies the
// theme, shows the window as it was last left and runs the event loop.
// Returns the loop's exit code.
int run_app(int& argc, char** argv);

// Shows the window maximized when the state store says it was left so,
// normally (at the geometry the window restored or chose) otherwise.
void show_as_last_left(MainWindow& window);

} // namespace qt_app
