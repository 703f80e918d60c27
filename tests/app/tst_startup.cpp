// The program as a process: one instance per user (also after a crash), and
// errors during start-up reported on standard output with a failing status.

#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// The instance mark lives under the temporary folder (where Qt keeps the key
// file of a shared-memory segment), so a private one keeps these runs apart
// from any other copy of the program on the machine.
QString private_temp_dir() {
    static const QString folder = test_env::temp_dir();
    return folder;
}

QProcessEnvironment program_environment(const QString& data_dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTRO_DATA_DIR", data_dir);
    env.insert("TMPDIR", private_temp_dir());
    return env;
}

void start_program(QProcess& process, const QString& data_dir) {
    process.setProcessEnvironment(program_environment(data_dir));
    process.start(QStringLiteral(KESTRO_BINARY), {});
}

// Starts the program and waits until it is past its start-up (still running).
bool start_and_settle(QProcess& process, const QString& data_dir) {
    start_program(process, data_dir);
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
    QVERIFY2(out.contains("init_data_dir"), qPrintable(out)); // the throw site is in the trace
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
