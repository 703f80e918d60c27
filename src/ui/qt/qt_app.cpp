#include "ui/qt/qt_app.h"

#include "core/utils/error_report.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/main_window.h"

#include <QGuiApplication>
#include <QSettings>

namespace qt_app {

KestroApplication::KestroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KestroApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        error_report::report(std::current_exception());
        return false;
    }
}

int run_app(int& argc, char** argv) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    KestroApplication app(argc, argv);

    MainWindow window;
    theme::apply_theme(app);
    show_as_last_left(window);
    return app.exec();
}

void show_as_last_left(MainWindow& window) {
    if (window.settings->value(QStringLiteral("maximized"), false).toBool())
        window.showMaximized();
    else
        window.show();
}

} // namespace qt_app
