// The application object: an error escaping an event handler is reported with
// its trace on standard output and the event loop carries on.

#include "support/test_env.h"
#include "ui/qt/qt_app.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

class Thrower : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("boom in a handler");
        return QObject::event(event);
    }
};

// Captures what the process writes to standard output while `action` runs.
QByteArray capture_stdout(const std::function<void()>& action) {
    const QString path = QDir(test_env::temp_dir()).filePath("stdout.txt");
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    dup2(fileno(file), fileno(stdout));
    action();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::fclose(file);
    return test_env::read_file(path);
}

} // namespace

class TestQtApp : public QObject {
    Q_OBJECT

private slots:
    void handler_error_is_reported_and_loop_goes_on();
};

void TestQtApp::handler_error_is_reported_and_loop_goes_on() {
    Thrower thrower;
    bool later_event_ran = false;
    const QByteArray out = capture_stdout([&] {
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer::singleShot(0, [&] { later_event_ran = true; });
        QTRY_VERIFY(later_event_ran);
    });
    QVERIFY2(out.startsWith("Traceback"), out.constData());
    QVERIFY(out.contains("std::runtime_error: boom in a handler"));
}

int main(int argc, char** argv) {
    qt_app::KestroApplication app(argc, argv);
    TestQtApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_app.moc"
