#include "ui/qt/qt_app.h"

#include "core/config/app_config.h"
#include "core/config/version.h"
#include "core/utils/error_report.h"

#include <QGuiApplication>
#include <QMainWindow>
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

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(app_config::APP_NAME) + QStringLiteral(" • v") +
                          version::get_version());
    window.resize(1200, 600);

    QSettings store(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    if (store.value(QStringLiteral("maximized"), false).toBool())
        window.showMaximized();
    else
        window.show();
    return app.exec();
}

} // namespace qt_app
