// The installed program: `cmake --install` into a temporary prefix gives a
// launcher entry and AppStream metainfo that pass their validators, the icon
// in the hicolor theme, and a program that finds its form and assets there
// and starts.

#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString APP_ID = "org.kestro.Kestro";

// Runs a command to its end; its output when it fails.
QString run(const QString& program, const QStringList& arguments, int* status) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        *status = -1;
        return program + ": did not finish";
    }
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void desktop_files_validate_data();
    void desktop_files_validate();
    void icon_in_hicolor_theme();
    void installed_program_starts();

private:
    QString prefix;
};

void TestInstall::initTestCase() {
#ifdef _WIN32
    QSKIP("The Linux installation (launcher entry, AppStream, hicolor icons) by the Linux "
          "cmake; Windows is installed by the setup program, tested by "
          "scripts/test-windows-installer");
#endif
    prefix = QDir(test_env::temp_dir()).filePath("prefix");
    int status = 0;
    const QString out =
        run(KESTRO_CMAKE, {"--install", KESTRO_BUILD_DIR, "--prefix", prefix}, &status);
    QVERIFY2(status == 0, qPrintable(out));
}

void TestInstall::desktop_files_validate_data() {
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("launcher entry")
        << "desktop-file-validate" << QStringList() << "share/applications/" + APP_ID + ".desktop";
    QTest::newRow("AppStream metainfo") << "appstreamcli" << QStringList{"validate", "--no-net"}
                                        << "share/metainfo/" + APP_ID + ".metainfo.xml";
}

void TestInstall::desktop_files_validate() {
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const QString path = QDir(prefix).filePath(file);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    const QString tool = QStandardPaths::findExecutable(validator);
    if (tool.isEmpty())
        QSKIP(qPrintable(validator + " is not installed (scripts/install-deps installs it)"));
    int status = 0;
    const QString out = run(tool, arguments << path, &status);
    QVERIFY2(status == 0, qPrintable(out));
    if (file.endsWith(".xml")) {
        const QByteArray metainfo = test_env::read_file(path);
        QVERIFY(metainfo.contains("<screenshot type=\"default\">"));
        QVERIFY(metainfo.contains("<launchable type=\"desktop-id\">" + APP_ID.toUtf8()));
    }
}

void TestInstall::icon_in_hicolor_theme() {
    const QDir icons(QDir(prefix).filePath("share/icons/hicolor"));
    QVERIFY(QFileInfo(icons.filePath("scalable/apps/" + APP_ID + ".svg")).size() > 0);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString png = icons.filePath(QString("%1x%1/apps/%2.png").arg(size).arg(APP_ID));
        const QImage image(png);
        QVERIFY2(!image.isNull(), qPrintable(png));
        QCOMPARE(image.size(), QSize(size, size));
    }
}

void TestInstall::installed_program_starts() {
    const QString data_dir = test_env::temp_dir();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTRO_DATA_DIR", data_dir);
    env.insert("TMPDIR", test_env::temp_dir()); // its own instance mark
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Started from elsewhere, so nothing of the source or build tree is at hand.
    process.setWorkingDirectory(test_env::temp_dir());
    process.start(QDir(prefix).filePath("bin/kestro"), {});
    QVERIFY(process.waitForStarted(10000));
    // It reads its form and assets at start; a missing one ends it with a trace.
    QVERIFY2(!process.waitForFinished(4000), process.readAll().constData());
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFileInfo(QDir(prefix).filePath("share/kestro/ui/qt/windows/main_window.ui")).isFile());
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
