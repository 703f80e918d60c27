// The version lookup. A test program runs from the build tree, so only
// version.txt in the current folder counts; without one the version is the
// one the program was built as, the package's (the source tree's version.txt).

#include "core/config/version.h"
#include "support/test_env.h"

#include <QDir>
#include <QtTest>

class TestVersion : public QObject {
    Q_OBJECT

private slots:
    // The source tree's version.txt is read before any case leaves the
    // build folder (a path without a drive is on the current one on Windows).
    void initTestCase() {
        package =
            QString::fromUtf8(test_env::read_file(QStringLiteral(KESTRO_SOURCE_DIR "/version.txt")))
                .trimmed();
        QVERIFY(!package.isEmpty());
    }
    void init() { QVERIFY(QDir::setCurrent(test_env::temp_dir())); }

    void file_content_data();
    void file_content();
    void no_file_gives_the_package_version();
    void unreadable_file_gives_default();

private:
    QString package;
};

void TestVersion::file_content_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");
    QTest::newRow("number and line break") << QByteArray("1.4.2\n") << "1.4.2";
    QTest::newRow("blanks around") << QByteArray(" \t2.0.0-rc1 \r\n") << "2.0.0-rc1";
    QTest::newRow("only white space gives empty text") << QByteArray(" \n\n ") << "";
    QTest::newRow("opaque text") << QByteArray("сборка 7") << "сборка 7";
}

void TestVersion::file_content() {
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    test_env::write_file("version.txt", content);
    QCOMPARE(version::get_version(), version);
}

void TestVersion::no_file_gives_the_package_version() {
    QCOMPARE(version::built_version(), package);
    QCOMPARE(version::get_version(), package);
}

void TestVersion::unreadable_file_gives_default() {
    // A folder of that name, and a file that is not UTF-8 text.
    QVERIFY(QDir().mkdir("version.txt"));
    QCOMPARE(version::get_version(), QString("0.0.0"));
    QVERIFY(QDir().rmdir("version.txt"));
    test_env::write_file("version.txt", "1.0\xff\xfe");
    QCOMPARE(version::get_version(), QString("0.0.0"));
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
