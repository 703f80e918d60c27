// Reference tables, the e-mail shape test and the documents folder.

#include "core/constants/currencies.h"
#include "core/constants/phones.h"
#include "core/constants/services.h"
#include "core/errors.h"
#include "core/services/file_service.h"
#include "core/utils/validators.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Covers small lookups with fixed answers and the mapping from a client number to a documents
// folder. The table checks pin entries by position, and the e-mail checks pin which shapes raise a
// warning. The folder tests go from computing a path out of a home folder, through creating it and
// calling again on a filled folder, to numbers that must be refused without leaving anything in
// the base folder.
class TestReferenceTables : public QObject {
    Q_OBJECT

private slots:
    void tables_keep_their_order();
    void email_shape_data();
    void email_shape();
    void docs_folder_is_created_and_kept();
    void docs_folder_under_home_data();
    void docs_folder_under_home();
    void unsafe_numbers_are_refused_data();
    void unsafe_numbers_are_refused();
};

void TestReferenceTables::tables_keep_their_order() {
    // Wrapped in QString so that the texts are compared and not the addresses of character arrays.
    QCOMPARE(QString(services::DEFAULT_SERVICES[0]), QString("Монтаж"));
    QCOMPARE(QString(services::DEFAULT_SERVICES[2]), QString("Ремонт"));
    QCOMPARE(QString(currencies::CURRENCIES.front().code), QString("GEL"));
    QCOMPARE(QString(currencies::symbol_for("EUR")), QString("€"));
    // A code with no entry in the table comes back as its own symbol.
    QCOMPARE(QString(currencies::symbol_for("XYZ")), QString("XYZ"));
    QCOMPARE(QString(phones::COUNTRIES.front().flag) + " " + phones::COUNTRIES.front().code,
             QString("🇬🇪 +995"));
    int plus_seven = 0;
    // The comparison counts as 0 or 1. Two entries share +7, so the dialling code alone does not
    // identify a country.
    for (const auto& country : phones::COUNTRIES)
        plus_seven += QString(country.code) == "+7";
    QCOMPARE(plus_seven, 2);
}

void TestReferenceTables::email_shape_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("warned");
    // An empty field is not a mistake and raises no warning.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain") << "ivan@mail.ge" << false;
    QTest::newRow("space before the at-sign") << "iv an@mail.ge" << false;
    QTest::newRow("text after a valid beginning") << "a@b.c@@@" << false;
    QTest::newRow("no dot after the at-sign") << "ivan@mail" << true;
    QTest::newRow("nothing before the at-sign") << "@mail.ge" << true;
    // There has to be something between the at-sign and the dot, as well as after the dot in the
    // next row.
    QTest::newRow("dot right after the at-sign") << "ivan@.ge" << true;
    QTest::newRow("nothing after the dot") << "ivan@mail." << true;
}

void TestReferenceTables::email_shape() {
    QFETCH(QString, email);
    QFETCH(bool, warned);
    const auto warning = validators::validate_email(email);
    QCOMPARE(warning.has_value(), warned);
    if (warned)
        QCOMPARE(*warning, QString("Неверный email"));
}

void TestReferenceTables::docs_folder_is_created_and_kept() {
#ifdef _WIN32
    // The user's profile folder (under Wine, the test prefix's own).
    QCOMPARE(QDir::homePath(), QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")));
#else
    // HOME is a folder of this test run (set by the test runner).
    QVERIFY(QDir::homePath().contains("/tests/home/"));
#endif
    // The slash in the number becomes an underscore, so 01/000042 is one folder and not two nested
    // ones.
    const QString expected = QDir::homePath() + "/Documents/Kestro_Docs/01_000042";
    // Clears what an earlier run left, so the existence check proves that this call made the
    // folder. The home check above has to come first: when it fails, the test ends before this
    // removal can touch another home folder.
    QDir(expected).removeRecursively();

    QCOMPARE(file_service::make_client_docs_folder("01/000042"), expected);
    QVERIFY(QDir(expected).exists());
    test_env::write_file(expected + "/contract.pdf", "x");
    // The second call meets a folder with a file in it and must return the same path and leave the
    // file alone.
    QCOMPARE(file_service::make_client_docs_folder("01/000042"), expected);
    QCOMPARE(test_env::read_file(expected + "/contract.pdf"), QByteArray("x"));
}

void TestReferenceTables::docs_folder_under_home_data() {
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
#ifdef _WIN32
    // Built on Windows alone, where a backslash separates folders. On other systems it is an
    // ordinary character in a file name.
    QTest::newRow("drive letter, backslashes, a Cyrillic user name")
        << "C:\\Users\\Пользователь"
        << "C:/Users/Пользователь/Documents/Kestro_Docs";
#endif
    QTest::newRow("forward slashes") << "/home/иван"
                                     << "/home/иван/Documents/Kestro_Docs";
}

void TestReferenceTables::docs_folder_under_home() {
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // A comparison of texts: the homes in the table need not exist.
    QCOMPARE(file_service::docs_base_dir_under(home), expected);
    // A real one, given with the system's separators, is made where it says.
    const QString real_home =
        QDir::toNativeSeparators(QDir(test_env::temp_dir()).filePath("Пользователь"));
    const QString folder = file_service::docs_base_dir_under(real_home) + "/01_000042";
    QVERIFY(QDir().mkpath(folder));
    // The place is worked out again from the home folder, independently of `folder`, so a path
    // that was built wrongly but still created would be noticed.
    QVERIFY(QFileInfo(QDir::fromNativeSeparators(real_home) + "/Documents/Kestro_Docs/01_000042")
                .isDir());
}

void TestReferenceTables::unsafe_numbers_are_refused_data() {
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    // On Windows these backslashes are separators, and the name would climb two levels out of the
    // base folder.
    QTest::newRow("backslash") << "..\\..\\evil";
}

void TestReferenceTables::unsafe_numbers_are_refused() {
    QFETCH(QString, number);
    // Taken before the call, so the comparison after it shows that a refused number added no entry
    // to the base folder.
    const QStringList before = QDir(file_service::docs_base_dir()).entryList(QDir::AllEntries);
    QVERIFY_THROWS_EXCEPTION(UserError, file_service::make_client_docs_folder(number));
    QCOMPARE(QDir(file_service::docs_base_dir()).entryList(QDir::AllEntries), before);
    // "../x" turns into ".._x", an ordinary name inside the base.
    QCOMPARE(file_service::client_docs_folder("../x"), file_service::docs_base_dir() + "/.._x");
}

QTEST_GUILESS_MAIN(TestReferenceTables)
#include "tst_reference_tables.moc"
