// The application object: an error escaping an event handler is reported with
// its trace on standard output and the event loop carries on; what the store
// has to say about the data files is shown in one message box.

#include "core/storage/storage.h"
#include "support/test_env.h"
#include "ui/qt/qt_app.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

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
    void windows_platform_uses_freetype_data();
    void windows_platform_uses_freetype();
    void handler_error_is_reported_and_loop_goes_on();
    void store_notices_share_one_message_box();
    void console_events_close_the_normal_way_data();
    void console_events_close_the_normal_way();
};

void TestQtApp::windows_platform_uses_freetype_data() {
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("nothing asked") << QByteArray() << QByteArray("windows:fontengine=freetype");
    QTest::newRow("blank") << QByteArray("  ") << QByteArray("windows:fontengine=freetype");
    QTest::newRow("the windows platform")
        << QByteArray("windows") << QByteArray("windows:fontengine=freetype");
    QTest::newRow("with other options") << QByteArray("windows:darkmode=2,nomousefromtouch")
                                        << QByteArray("windows:darkmode=2,nomousefromtouch,"
                                                      "fontengine=freetype");
    QTest::newRow("a font engine asked for")
        << QByteArray("windows:fontengine=native") << QByteArray();
    QTest::newRow("another platform") << QByteArray("offscreen") << QByteArray();
    QTest::newRow("a platform named like it") << QByteArray("windowsx") << QByteArray();
}

void TestQtApp::windows_platform_uses_freetype() {
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, chosen);
    QCOMPARE(qt_app::windows_platform(asked), chosen);
}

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

void TestQtApp::store_notices_share_one_message_box() {
    test_env::fresh_data_dir();
    QWidget window;
    window.show();
    const auto boxes = [&] {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : window.findChildren<QMessageBox*>("store_notices"))
            if (box->isVisible())
                shown << box;
        return shown;
    };

    qt_app::show_store_notices(window);
    QCOMPARE(boxes().size(), 0); // nothing to say, nothing shown

    storage::add_notice("Первое.");
    storage::add_notice("Второе.");
    QTRY_COMPARE(boxes().size(), 1);
    QMessageBox* box = boxes().first();
    QVERIFY(box->text().contains("Первое.") && box->text().contains("Второе."));

    // Notices that arrive while it is open join it; one said before is not repeated.
    storage::add_notice("Третье.");
    storage::add_notice("Первое.");
    QTRY_VERIFY(box->text().contains("Третье."));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(box->text().count("Первое."), 1);

    box->accept();
    QTRY_COMPARE(boxes().size(), 0);
    storage::add_notice("Четвёртое.");
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes().first()->text(), QString("Четвёртое."));
    boxes().first()->accept();

    qt_app::stop_store_notices();
    storage::add_notice("Пятое.");
    QTest::qWait(50);
    QCOMPARE(boxes().size(), 0);
    QCOMPARE(storage::take_notices(), QStringList{"Пятое."});
}

void TestQtApp::console_events_close_the_normal_way_data() {
    QTest::addColumn<int>("event");
#ifdef _WIN32
    QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT);
    QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT);
#else
    QTest::newRow("none") << 0;
#endif
}

void TestQtApp::console_events_close_the_normal_way() {
#ifndef _WIN32
    QSKIP("Console events are Windows's; on Linux SIGTERM and SIGINT are tested on the "
          "program itself (tst_startup)");
#else
    QFETCH(int, event);
    // A console of the test's own (run from a pipe or under Wine it has none),
    // with Ctrl+C handled rather than ignored.
    if (!GetConsoleWindow())
        AllocConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    qt_app::close_on_termination_signals();
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The event arrives on a thread of the system's; the window is closed on
    // the GUI thread, the normal way.
    if (!GenerateConsoleCtrlEvent(DWORD(event), 0))
        QSKIP(qPrintable(QStringLiteral("no console event can be sent here (error %1; Wine "
                                        "without a console window)")
                             .arg(GetLastError())));
    QTRY_VERIFY(!window.isVisible());
#endif
}

int main(int argc, char** argv) {
    qt_app::KestroApplication app(argc, argv);
    TestQtApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_app.moc"
