// The program as a process: one instance per user (also after a crash),
// errors during start-up reported on standard output with a failing status,
// damaged data files that do not stop it, a request to terminate that closes
// it the normal way, and what interrupted saves left removed at start.

#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The instance mark lives under the temporary folder (where Qt keeps the key
// file of a shared-memory segment), so a private one keeps these runs apart
// from any other copy of the program on the machine.
QString private_temp_dir() {
    static const QString folder = test_env::temp_dir();
    return folder;
}

QProcessEnvironment program_environment(const QString& data_dir, const QString& config_dir,
                                        const QString& platform = "offscreen") {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("KESTRO_DATA_DIR", data_dir);
    env.insert("TMPDIR", private_temp_dir());
    if (!config_dir.isEmpty())
        env.insert("XDG_CONFIG_HOME", config_dir);
    return env;
}

void start_program(QProcess& process, const QString& data_dir,
                   const QString& config_dir = QString(), const QString& platform = "offscreen") {
    process.setProcessEnvironment(program_environment(data_dir, config_dir, platform));
    process.start(QStringLiteral(KESTRO_BINARY), {});
}

// Starts the program and waits until it is past its start-up (still running).
bool start_and_settle(QProcess& process, const QString& data_dir,
                      const QString& config_dir = QString(),
                      const QString& platform = "offscreen") {
    start_program(process, data_dir, config_dir, platform);
    if (!process.waitForStarted(10000))
        return false;
    // A second copy exits at once; a first copy keeps running.
    return !process.waitForFinished(2500);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void second_instance_exits_silently_and_stale_guard_recovers();
    void startup_error_is_reported_with_its_trace();
    void damaged_data_file_does_not_stop_start_data();
    void damaged_data_file_does_not_stop_start();
    void termination_request_closes_the_normal_way_data();
    void termination_request_closes_the_normal_way();
    void start_removes_what_interrupted_saves_left();
};

void TestStartup::second_instance_exits_silently_and_stale_guard_recovers() {
    const QString data_dir = test_env::temp_dir();
    QProcess first;
    QVERIFY(start_and_settle(first, data_dir));

    QProcess second;
    start_program(second, data_dir);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);

    // A crash leaves the guard behind; the next start must still come up.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    QVERIFY(start_and_settle(third, data_dir));

    // ...and still guards against a second live copy.
    QProcess fourth;
    start_program(fourth, data_dir);
    QVERIFY(fourth.waitForFinished(10000));
    QCOMPARE(fourth.exitCode(), 0);

    third.terminate();
    QVERIFY(third.waitForFinished(10000));
}

void TestStartup::startup_error_is_reported_with_its_trace() {
    // A data folder that cannot be created: its parent is a file.
    const QString blocker = QDir(test_env::temp_dir()).filePath("not-a-folder");
    test_env::write_file(blocker, "x");
    QProcess process;
    start_program(process, blocker + "/data");
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(out.startsWith("Traceback"), qPrintable(out));
    QVERIFY2(out.contains("StorageError: "), qPrintable(out));
#ifdef _WIN32
    // Wine's symbol library reads the compiler's debug information and does
    // not fall back to the exported names there; Windows's does.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("the trace's frames are not named under Wine");
#endif
    QVERIFY2(out.contains("init_data_dir"), qPrintable(out)); // the throw site is in the trace
}

void TestStartup::damaged_data_file_does_not_stop_start_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: a folder in the file's place
    QTest::newRow("clients: one byte that is not UTF-8")
        << "clients.json" << QByteArray("[{\"number\": \"01/000001\", \"name\": \"\xff\"}]");
    QTest::newRow("clients: a folder") << "clients.json" << QByteArray();
    QTest::newRow("clients: nested 200,000 arrays deep")
        << "clients.json" << QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("settings: a folder") << "settings.json" << QByteArray();
}

void TestStartup::damaged_data_file_does_not_stop_start() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString data_dir = test_env::temp_dir();
    const QString path = QDir(data_dir).filePath(file);
    if (content.isEmpty())
        QDir().mkpath(path);
    else
        test_env::write_file(path, content);
    QProcess process;
    QVERIFY2(start_and_settle(process, data_dir), process.readAllStandardOutput().constData());
    const auto copies_made = [&] {
        return QDir(data_dir).entryList({file + ".corrupt-*"}, QDir::Files);
    };
    // The register is read once the window is up; on a busy machine that
    // can be after the program has settled.
    if (!content.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(copies_made().size(), 1, 20000);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    if (!content.isEmpty()) {
        const QStringList copies = copies_made();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(test_env::read_file(QDir(data_dir).filePath(copies.first())), content);
    }
}

#ifndef _WIN32

void TestStartup::termination_request_closes_the_normal_way_data() {
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM (logging out, shutting down)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C in a terminal)") << int(SIGINT);
}

void TestStartup::termination_request_closes_the_normal_way() {
    QFETCH(int, signal_number);
    const QString config_dir = test_env::temp_dir();
    QProcess process;
    QVERIFY(start_and_settle(process, test_env::temp_dir(), config_dir));
    ::kill(pid_t(process.processId()), signal_number);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The window's closing steps ran: its state is stored.
    const QByteArray state =
        test_env::read_file(QDir(config_dir).filePath("Kestro/MainWindow.conf"));
    QVERIFY2(state.contains("geometry=") && state.contains("maximized="), state.constData());
}

#else

namespace {

enum class Request { CloseMessage, SessionEnd };

BOOL CALLBACK end_session_of(HWND window, LPARAM process_id) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(process_id)) {
        // What Windows sends each top-level window when the user logs off:
        // may the session end, then it ends (the process is ended after).
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                            nullptr);
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                            nullptr);
    }
    return TRUE;
}

} // namespace

Q_DECLARE_METATYPE(Request)

void TestStartup::termination_request_closes_the_normal_way_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("platform");
    QTest::newRow("WM_CLOSE to the program (taskkill, QProcess::terminate), headless")
        << Request::CloseMessage << "offscreen";
    QTest::newRow("WM_CLOSE to the program and its window") << Request::CloseMessage << "windows";
    QTest::newRow("the session ends (log off, shut down)") << Request::SessionEnd << "windows";
}

void TestStartup::termination_request_closes_the_normal_way() {
    QFETCH(Request, request);
    QFETCH(QString, platform);
    QSettings state(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    state.clear();
    state.sync();
    QProcess process;
    QVERIFY(start_and_settle(process, test_env::temp_dir(), QString(), platform));
    if (request == Request::CloseMessage)
        process.terminate();
    else
        EnumWindows(end_session_of, LPARAM(process.processId()));
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The window's closing steps ran: its state is stored (in the registry).
    state.sync();
    QVERIFY2(state.contains("geometry") && state.contains("maximized"),
             qPrintable(state.allKeys().join(", ")));
}

#endif

void TestStartup::start_removes_what_interrupted_saves_left() {
    // Which names count is the store's test; here: the program does it at
    // start, and a second copy, which exits at once, leaves the first's alone.
    const QString data_dir = test_env::temp_dir();
    const QDir folder(data_dir);
    test_env::write_file(folder.filePath("clients.json"), "[]");
    test_env::write_file(folder.filePath("clients.json.kWsZpQ"), "[");
    QProcess process;
    QVERIFY(start_and_settle(process, data_dir));
    QCOMPARE(folder.entryList(QDir::Files), QStringList{"clients.json"});

    test_env::write_file(folder.filePath("clients.json.MnBvCx"), "[");
    QProcess second;
    start_program(second, data_dir);
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(folder.filePath("clients.json.MnBvCx")));
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
