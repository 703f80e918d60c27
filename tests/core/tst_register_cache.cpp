// The register cache: the files stay the truth (outside changes are seen at
// the next use), the program's own writes update it without a re-read, and
// listings are positions in file order or in the chosen order; the clients
// page's view state (search, branch, sort) over it; the generation that
// tells a listing whether the register changed since.

#include "core/services/client_view.h"
#include "core/storage/client_records.h"
#include "core/storage/client_rows.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

// Drives the in-memory register through its public calls and checks it against the two files on
// disk. Each test starts from three records in two branches; changes then come either through the
// cache's own save and delete calls or from outside, by writing the files directly or through
// storage. Listings hold positions, which numbers_of() turns into contract numbers for comparison.
// Two counters carry much of the proof: clients_reads() shows whether the records file was read
// again, and generation() whether the register changed. These declarations let the sort and view
// types serve as columns of test data.
Q_DECLARE_METATYPE(register_cache::SortKey)
Q_DECLARE_METATYPE(register_cache::SortOrder)
Q_DECLARE_METATYPE(client_view::ViewState)

namespace {

QString clients_path() {
    return storage::file_path(storage::CLIENTS_FILE);
}
QString cities_path() {
    return storage::file_path(storage::CITIES_FILE);
}

// Looks up each position in the register as it stands now, so a listing has to be passed here
// before a later change shifts the records.
QStringList numbers_of(const register_cache::Listing& listing) {
    QStringList numbers;
    for (const int position : listing)
        numbers << register_cache::row(position).cells[register_cache::NUMBER_COLUMN];
    return numbers;
}

// Builds a record with the members the tests need and empty phones and services. The rest of the
// register comes from init().
Json record(const char* number, const char* name, const char* date = "", double amount = 0) {
    Json r = Json::object();
    r["number"] = number;
    // The branch code is the first two characters of the number: 01/000001 gives 01. A shorter
    // number such as "x" is taken whole.
    r["city_code"] = std::string(number).substr(0, 2);
    r["date"] = date;
    r["name"] = name;
    r["phones"] = Json::array();
    r["services"] = Json::array();
    r["amount"] = amount;
    return r;
}

const char* const CITIES = R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})";

} // namespace

// Holds tests of change detection, the cache's own writes, search, sorting, the combined view, the
// generation, numbering and the written bytes. Tests that need other records overwrite the file
// set up by init(), and the cache picks them up as an outside change.
class TestRegisterCache : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The reset follows the switch of directory, so
    // nothing held from the previous one is used. The records are saved through storage and not
    // through the cache, which therefore has to read them from disk like any other file.
    void init() {
        test_env::fresh_data_dir();
        register_cache::reset();
        test_env::write_file(cities_path(), CITIES);
        storage::save_clients(
            Json::array({record("01/000001", "Иванов"), record("02/000002", "Петров"),
                         record("01/000003", "Сидоров")}));
        // Files changed within the file system's time granularity are read
        // again at every use; these are to look settled.
        QThread::msleep(60);
    }

    void outside_changes_are_seen_data();
    void outside_changes_are_seen();
    void deleted_branch_file_is_seen();
    void own_writes_need_no_reread();
    void unreadable_file_serves_nothing_stale();
    void search_data();
    void search();
    void search_lower_is_to_lower();
    void search_in_other_scripts();
    void sort_is_stable_data();
    void sort_is_stable();
    void name_sort_ignores_letter_case();
    void view_listing_data();
    void view_listing();
    void generation_follows_changes();
    void numbering_and_lookup();
    void writes_are_the_writers_text_data();
    void writes_are_the_writers_text();
};

void TestRegisterCache::outside_changes_are_seen_data() {
    QTest::addColumn<bool>("replace_file");
    // The two flags choose how the file is changed. With same_time set, size and modification time
    // give no hint either.
    QTest::addColumn<bool>("same_time");
    QTest::newRow("rewritten in place, same size") << false << false;
    QTest::newRow("replaced by another file") << true << false;
    // Only which file it is tells this one apart (inode; file index on Windows).
    QTest::newRow("replaced by another file of the same size and time") << true << true;
}

void TestRegisterCache::outside_changes_are_seen() {
    QFETCH(bool, replace_file);
    QFETCH(bool, same_time);
    // Written long enough ago for its stamp to be trusted.
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // The time is set before the first use below, so it is the one the cache sees when it loads
    // the file.
    if (same_time) {
        QFile file(clients_path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // Loads the register, so that the cache holds the old content when the file changes.
    QCOMPARE(numbers_of(register_cache::all()),
             QStringList({"01/000001", "02/000002", "01/000003"}));

    // One digit changed: the same size, new content.
    QByteArray bytes = test_env::read_file(clients_path());
    // Both numbers have the same length, so the file size cannot give the change away.
    bytes.replace(QByteArray("01/000003"), QByteArray("01/000009"));
    if (replace_file) {
        const QString other = clients_path() + ".new";
        test_env::write_file(other, bytes);
        // Gives the replacement the very time the old file had.
        if (same_time) {
            QFile file(other);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        // QFile::rename does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(clients_path()));
        QVERIFY(QFile::rename(other, clients_path()));
    } else {
        // The new bytes have the old length and cover the whole file. Leaving this block closes
        // the file, which flushes them before the cache looks again.
        QFile file(clients_path());
        QVERIFY(file.open(QIODevice::ReadWrite)); // no truncation: the same inode
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QCOMPARE(numbers_of(register_cache::all()),
             QStringList({"01/000001", "02/000002", "01/000009"}));
}

void TestRegisterCache::deleted_branch_file_is_seen() {
    register_cache::all();
    QCOMPARE(register_cache::row(0).cells[register_cache::BRANCH_COLUMN], QString("Тбилиси"));
    // Taken after the first load, so that any further read of the records would show as a
    // difference.
    const int reads = register_cache::clients_reads();
    QVERIFY(QFile::remove(cities_path()));
    const register_cache::Listing listing = register_cache::all();
    // The two places differ on purpose: the table cell becomes empty, while city_name becomes
    // "Unknown".
    QCOMPARE(register_cache::row(listing[0]).cells[register_cache::BRANCH_COLUMN], QString());
    QCOMPARE(register_cache::row(listing[0]).city_name, QString("Unknown"));
    QCOMPARE(register_cache::clients_reads(), reads); // the records were not read again
    // The branch name is part of the search: "unknown" now finds every record.
    QCOMPARE(register_cache::search_and_filter("unkn", {}).size(), size_t(3));
}

void TestRegisterCache::own_writes_need_no_reread() {
    register_cache::all();
    const int reads = register_cache::clients_reads();

    register_cache::save_client(record("02/000004", "Новый"));
    QCOMPARE(numbers_of(register_cache::all()).last(), QString("02/000004"));
    // The second argument names the record to replace. It keeps its place in the file although its
    // number and branch change, so it is still the first one.
    register_cache::save_client(record("02/000005", "Переехал"), QString("01/000001"));
    QCOMPARE(numbers_of(register_cache::all()).first(), QString("02/000005"));
    register_cache::delete_clients("02/000002");
    // A copy is edited and handed back through save_cities; changing it alone does not touch the
    // register.
    Json cities = register_cache::cities();
    cities["02"]["name"] = "Кутаиси";
    register_cache::save_cities(cities);

    // Three record writes and one branch write later, the records file has not been read again.
    QCOMPARE(register_cache::clients_reads(), reads);
    // From 1, 2, 3: adding gives 1, 2, 3, 4; replacing the first gives 5, 2, 3, 4; deleting the
    // second leaves 5, 3, 4.
    QCOMPARE(numbers_of(register_cache::all()),
             QStringList({"02/000005", "01/000003", "02/000004"}));
    // Row 0 is now 02/000005, so its cell must show the new name of branch 02 without its record
    // being touched.
    QCOMPARE(register_cache::row(0).cells[register_cache::BRANCH_COLUMN], QString("Кутаиси"));
    // And the disk says the same.
    QCOMPARE(storage::load_clients(), register_cache::clients());
    QCOMPARE(storage::load_cities()["02"]["name"].get<std::string>(), std::string("Кутаиси"));
}

void TestRegisterCache::unreadable_file_serves_nothing_stale() {
    QCOMPARE(register_cache::all().size(), size_t(3));
    // A folder in place of the file cannot be read: the listing is empty, not
    // the records that are no longer on disk.
    QVERIFY(QFile::remove(clients_path()));
    QVERIFY(QDir().mkpath(clients_path()));
    QCOMPARE(register_cache::all().size(), size_t(0));
    // With the folder gone there is no file at all, and the listing has to stay empty and not
    // return to the three records seen earlier.
    QVERIFY(QDir().rmdir(clients_path()));
    QCOMPARE(register_cache::all().size(), size_t(0));
}

void TestRegisterCache::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name, any case") << "ИВАН"
                                    << "" << QStringList{"01/000001"};
    QTest::newRow("number") << "/000002"
                            << "" << QStringList{"02/000002"};
    // The records hold just the code 02. The name Батуми comes from the branch file, so the search
    // has to cover joined data.
    QTest::newRow("branch name") << "батум"
                                 << "" << QStringList{"02/000002"};
    QTest::newRow("branch filter") << ""
                                   << "01" << QStringList{"01/000001", "01/000003"};
    // Both conditions must hold: Сидоров matches the text and 01 the branch.
    QTest::newRow("both") << "сид"
                          << "01" << QStringList{"01/000003"};
    QTest::newRow("filter with no records") << ""
                                            << "07" << QStringList{};
    // The end of a name and the start of a number are not one text.
    QTest::newRow("across two members") << "ов01"
                                        << "" << QStringList{};
    // An empty query and an empty branch text both mean no restriction.
    QTest::newRow("everything") << ""
                                << "" << QStringList{"01/000001", "02/000002", "01/000003"};
}

void TestRegisterCache::search() {
    QFETCH(QString, query);
    QFETCH(QString, branch);
    QFETCH(QStringList, found);
    QCOMPARE(numbers_of(register_cache::search_and_filter(query, branch)), found);
}

// client_rows::search_lower must give the same text as Qt's toLower for all input tried here,
// because queries and stored texts can match just when both are lowered alike.
void TestRegisterCache::search_lower_is_to_lower() {
    // Every character of the basic plane alone, and mixed texts.
    for (char32_t c = 0; c < 0x10000; ++c) {
        // Surrogates are halves of a pair and not characters on their own. That leaves 65536 -
        // 2048 = 63488 characters to compare.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text(QChar(static_cast<char16_t>(c)));
        // Stops at the first difference and names the character by its code, since many of them
        // cannot be told apart in print.
        if (client_rows::search_lower(text) != text.toLower())
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
    // Mixed scripts in one text, a title-case letter, and İ, whose lower case takes two
    // characters, so the result may be longer than the input. The last entry is an empty text.
    for (const QString& text :
         {QStringLiteral("ООО «Ёлка» Иванов-Петров № 5"), QStringLiteral("ТБИЛИСИ თბილისი ΣΟΦΙΑ ǅ"),
          QStringLiteral("Ѐ Џ Ѐа İstanbul ẞ"), QString()})
        QCOMPARE(client_rows::search_lower(text), text.toLower());
}

void TestRegisterCache::search_in_other_scripts() {
    // Letters outside Latin, Cyrillic and Georgian are lowered the general way.
    storage::save_clients(
        Json::array({record("01/000001", "ΣΟΦΙΑ İnci"), record("01/000002", "თბილისი Ёлка")}));
    QCOMPARE(numbers_of(register_cache::search_and_filter("σοφια", {})), QStringList{"01/000001"});
    // The query arrives already lowered, with the dotted İ as two characters, and must still find
    // the record.
    QCOMPARE(numbers_of(register_cache::search_and_filter(QStringLiteral("İnci").toLower(), {})),
             QStringList{"01/000001"});
    // These are Cyrillic letters that merely sound like the Georgian name, so nothing is found.
    // The next query uses the Georgian letters and runs across the blank inside the name.
    QCOMPARE(numbers_of(register_cache::search_and_filter("ИЛИСИ ЁЛ", {})), QStringList{});
    QCOMPARE(numbers_of(register_cache::search_and_filter("ბილისი ёл", {})),
             QStringList{"01/000002"});
}

void TestRegisterCache::sort_is_stable_data() {
    using register_cache::SortKey;
    using register_cache::SortOrder;
    QTest::addColumn<SortKey>("key");
    QTest::addColumn<SortOrder>("order");
    QTest::addColumn<QStringList>("numbers");
    // The part after the slash decides: 3, 10, 11, so 02/000003 comes before 01/000010 in spite of
    // its higher branch code. "x" has no such part and comes first.
    QTest::newRow("number asc") << SortKey::number << SortOrder::ascending
                                << QStringList{"x", "02/000003", "01/000010", "01/000011"};
    QTest::newRow("number desc") << SortKey::number << SortOrder::descending
                                 << QStringList{"01/000011", "01/000010", "02/000003", "x"};
    // Compared as dates: 1 April is newer than 5 March, although the text "05.03.2024" sorts above
    // "01.04.2024". The record without a date counts as the oldest.
    QTest::newRow("date new first") << SortKey::date << SortOrder::descending
                                    << QStringList{"01/000011", "02/000003", "01/000010", "x"};
    QTest::newRow("date old first") << SortKey::date << SortOrder::ascending
                                    << QStringList{"x", "01/000010", "02/000003", "01/000011"};
    // Two records have the amount 100 and stay in store order, 01/000010 before 02/000003, both
    // here and in the ascending row. Reversing the ascending list would swap them.
    QTest::newRow("amount desc, equal keep order")
        << SortKey::amount << SortOrder::descending
        << QStringList{"01/000010", "02/000003", "01/000011", "x"};
    QTest::newRow("amount asc, equal keep order")
        << SortKey::amount << SortOrder::ascending
        << QStringList{"x", "01/000011", "01/000010", "02/000003"};
}

void TestRegisterCache::sort_is_stable() {
    QFETCH(register_cache::SortKey, key);
    QFETCH(register_cache::SortOrder, order);
    QFETCH(QStringList, numbers);
    // The store order matters for the ties: 10, 3, 11, x, which none of the expected lists
    // repeats.
    storage::save_clients(Json::array(
        {record("01/000010", "a", "01.03.2024", 100), record("02/000003", "b", "05.03.2024", 100),
         record("01/000011", "c", "01.04.2024", 50), record("x", "d", "", 0)}));
    QCOMPARE(numbers_of(register_cache::sorted(key, order)), numbers);
}

void TestRegisterCache::name_sort_ignores_letter_case() {
    using register_cache::SortKey;
    using register_cache::SortOrder;
    storage::save_clients(
        Json::array({record("01/000001", "бета", "", 0), record("01/000002", "Альфа", "", 0),
                     record("01/000003", "Гамма", "", 0), record("01/000004", "альфа", "", 0)}));
    // Equal names (in any letter case) keep their store order both ways.
    QCOMPARE(numbers_of(register_cache::sorted(SortKey::name, SortOrder::ascending)),
             (QStringList{"01/000002", "01/000004", "01/000001", "01/000003"}));
    // The groups are reversed, Гамма, бета, альфа, but within the last group record 2 still
    // precedes record 4.
    QCOMPARE(numbers_of(register_cache::sorted(SortKey::name, SortOrder::descending)),
             (QStringList{"01/000003", "01/000001", "01/000002", "01/000004"}));
}

void TestRegisterCache::view_listing_data() {
    using register_cache::SortKey;
    using register_cache::SortOrder;
    QTest::addColumn<client_view::ViewState>("view");
    QTest::addColumn<QStringList>("numbers");
    // Builds a view state from its three parts. Empty braces for the branch or the sort mean that
    // the part is not set.
    const auto view = [](const char* search, std::optional<QString> branch,
                         std::optional<client_view::Sort> sort) {
        return client_view::ViewState{QString::fromUtf8(search), std::move(branch), sort};
    };
    const client_view::Sort amount_down{SortKey::amount, SortOrder::descending};
    const client_view::Sort date_new{SortKey::date, SortOrder::descending};
    const client_view::Sort number_up{SortKey::number, SortOrder::ascending};
    QTest::newRow("nothing") << view("", {}, {})
                             << QStringList{"01/000010", "02/000003", "01/000011", "02/000012"};
    QTest::newRow("blanks only") << view("  ", {}, {})
                                 << QStringList{"01/000010", "02/000003", "01/000011", "02/000012"};
    // The blanks around the query are dropped and letter case is ignored, so it matches Иванов and
    // the middle of "ООО Ивушка".
    QTest::newRow("search") << view(" ИВ ", {}, {}) << QStringList{"01/000010", "02/000003"};
    QTest::newRow("branch") << view("", QString("02"), {}) << QStringList{"02/000003", "02/000012"};
    // Amounts 100, 100, 70, 50: the two equal ones stay as stored.
    QTest::newRow("sort only, equal keep store order")
        << view("", {}, amount_down)
        << QStringList{"01/000010", "02/000003", "02/000012", "01/000011"};
    // The text is in Иванов, Сидоров and Петров. Newest first gives 6 March, 1 March and then the
    // record without a date.
    QTest::newRow("search and sort")
        << view("ов", {}, date_new) << QStringList{"02/000012", "01/000010", "01/000011"};
    QTest::newRow("branch and sort")
        << view("", QString("01"), number_up) << QStringList{"01/000010", "01/000011"};
    // Branch 02 leaves "ООО Ивушка" and Петров, and both contain the letter once case is ignored.
    // The amounts 100 and 70 give the order.
    QTest::newRow("all three") << view("о", QString("02"), amount_down)
                               << QStringList{"02/000003", "02/000012"};
    QTest::newRow("a branch with no records") << view("", QString("07"), date_new) << QStringList{};
}

void TestRegisterCache::view_listing() {
    QFETCH(client_view::ViewState, view);
    QFETCH(QStringList, numbers);
    storage::save_clients(Json::array({record("01/000010", "Иванов", "01.03.2024", 100),
                                       record("02/000003", "ООО Ивушка", "05.03.2024", 100),
                                       record("01/000011", "Сидоров", "", 50),
                                       record("02/000012", "Петров", "06.03.2024", 70)}));
    // Goes through client_view, not the cache's own search or sort, so the combination of the
    // three parts is what is tested.
    QCOMPARE(numbers_of(client_view::list(view)), numbers);
}

void TestRegisterCache::generation_follows_changes() {
    register_cache::refresh();
    // The baseline is taken after a refresh, because the first load of the files may itself change
    // the generation.
    const quint64 settled = register_cache::generation();
    // Nothing changed: a use reads nothing and the generation stays.
    QCOMPARE(register_cache::all().size(), size_t(3));
    register_cache::refresh();
    QCOMPARE(register_cache::generation(), settled);

    // The program's own write changes it, without a read.
    const int reads = register_cache::clients_reads();
    register_cache::save_client(record("01/000004", "Новый"));
    const quint64 after_own = register_cache::generation();
    QVERIFY(after_own != settled);
    // Lets the files just written settle, as in init(). The refresh that follows then has to
    // recognise the program's own write and not read it back.
    QThread::msleep(60);
    register_cache::refresh();
    QCOMPARE(register_cache::clients_reads(), reads);
    QCOMPARE(register_cache::generation(), after_own);

    // Another program's write (a new file renamed over the old one) is
    // read at the next use and changes it; so does a change of branches.
    storage::save_clients(Json::array({record("02/000009", "Чужой")}));
    register_cache::refresh();
    const quint64 after_outside = register_cache::generation();
    QVERIFY(after_outside != after_own);
    QCOMPARE(numbers_of(register_cache::all()), QStringList{"02/000009"});
    // Changes the branch file alone; the records stay as they are. Listings show branch names, so
    // they are out of date too.
    test_env::write_file(cities_path(), R"({"02": {"name": "Кутаиси"}})");
    register_cache::refresh();
    QVERIFY(register_cache::generation() != after_outside);
}

void TestRegisterCache::numbering_and_lookup() {
    // The highest number in branch 01 is 3, so 4 comes next. Branch 05 has no records and starts
    // at 1, although other branches do have numbers.
    QCOMPARE(register_cache::next_contract_number("01"), QString("01/000004"));
    QCOMPARE(register_cache::next_contract_number("05"), QString("05/000001"));
    QCOMPARE(register_cache::find("02/000002"), std::optional<int>(1));
    // The beginning of a stored number is not a match; the same holds for the branch code "0"
    // below.
    QVERIFY(!register_cache::find("02/00000"));
    QVERIFY(register_cache::number_taken("01/000003"));
    // The second argument is a number to leave out, so a record being edited does not collide with
    // itself.
    QVERIFY(!register_cache::number_taken("01/000003", QString("01/000003")));
    QVERIFY(register_cache::branch_code_in_use("02"));
    QVERIFY(!register_cache::branch_code_in_use("0"));
    const Json copy = register_cache::enriched(1);
    QCOMPARE(copy["city_name"].get<std::string>(), std::string("Батуми"));
    // enriched() adds the branch name to the copy it returns, and the register itself has to stay
    // free of it.
    QVERIFY(!register_cache::clients()[1].contains("city_name")); // the copy only
}

// The register is kept as its records' texts, not as values; whatever a file
// looked like, what the program writes is the writer's text for its values,
// byte for byte, as if the whole register had been parsed and written again.
void TestRegisterCache::writes_are_the_writers_text_data() {
    QTest::addColumn<QByteArray>("file");
    // Members shared by the one-record files, so that such a row differs from a complete record in
    // just the member it is about.
    const QByteArray full = R"("city_code": "01", "phones": [], "services": [], "amount": 0)";
    const auto one = [&](const QByteArray& members) {
        return "[{\"number\": \"01/000001\", " + members + ", " + full + "}]";
    };
    QTest::newRow("as the program writes it") << storage::serialize(Json::array(
        {record("01/000001", "Иванов", "01.02.2024", 1500.5), record("01/000002", "Петров")}));
    QTest::newRow("on one line") << one(R"("name": "Иванов")");
    // A file with Windows line ends and a record that has nothing but its number.
    QTest::newRow("carriage returns")
        << QByteArray("[\r\n    {\r\n        \"number\": \"01/1\"\r\n    }\r\n]");
    // The three bytes EF BB BF in front of the text must not stop the file from being read, nor
    // appear in what is written.
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + storage::serialize(Json::array({record("01/000001", "Иванов")}));
    QTest::newRow("escaped letters") << one(R"("name": "\u0418\u0432\u0430\u043d\u043e\u0432 \/")");
    QTest::newRow("escaped control in capitals") << one(R"("name": "a\u001Fb\u000A")");
    QTest::newRow("escapes the writer writes") << one(R"("name": "a\"b\\c\n\t\u0001")");
    // Equal values in other spellings: 1.50 is written as 1.5 and 1e2 as 100.0, so the file's own
    // text cannot be kept.
    QTest::newRow("real numbers") << one(
        R"("name": "x", "price": 1.50, "rate": 1e2, "tiny": 0.000012)");
    // The 21-digit number does not fit into 64 bits and becomes a double when parsed, while the
    // negative one is the lowest value that still fits.
    QTest::newRow("negative zero and long whole numbers") << one(
        R"("name": "x", "zero": -0, "big": 123456789012345678901, "minus": -9223372036854775808)");
    // A repeated member keeps its last value, so one "name" with "second" is to be written.
    QTest::newRow("a member named twice") << one(R"("name": "first", "name": "second")");
    QTest::newRow("empty containers with space")
        << one(R"("name": "x", "tags": [ ], "extra": {  })");
    // Numbers, texts, null and lists between the records have to keep their places when the file
    // is written again.
    QTest::newRow("entries that are no records")
        << QByteArray(R"([1, "text", null, [1,2], {"number": "01/9"}])");
    // The old layout has a single "phone" and a price given as text. Such a record is changed by
    // the migration and so cannot be written as it stood in the file.
    QTest::newRow("records to bring up to date") << QByteArray(
        R"([{"number": "01/000001", "phone": "555", "services": [{"price": "10"}]}])");
    QTest::newRow("an empty list") << QByteArray("[ ]");
}

void TestRegisterCache::writes_are_the_writers_text() {
    QFETCH(QByteArray, file);
    test_env::write_file(clients_path(), file);
    // init() has stored other records. The reset drops anything held for them, and the pause lets
    // the new file settle.
    register_cache::reset();
    QThread::msleep(60);
    // The expected value is built without the cache, by a general load followed by the migration,
    // and is then changed in step with the register below.
    Json expected = storage::load_data(clients_path(), Json::array());
    client_records::migrate_clients(expected);
    QCOMPARE(register_cache::clients(), expected);

    // One record changed, one added: every other record is written as the
    // writer writes it too.
    Json added = record("02/000010", "Новый");
    register_cache::save_client(added);
    expected.push_back(added);
    // Compares the whole file: the untouched records have to match byte for byte as well as the
    // added one.
    QCOMPARE(test_env::read_file(clients_path()), storage::serialize(expected));
    // Left out when the added record is the only one, as with the empty list, or when the first
    // entry is not an object, as in the row that begins with 1.
    if (expected.size() > 1 && expected[0].is_object()) {
        Json changed = expected[0];
        changed["name"] = "Изменён";
        // The number is read from the record before the change. It names the record to replace,
        // which has to stay in first place.
        register_cache::save_client(changed, json_text::member_text(expected[0], "number"));
        expected[0] = changed;
        QCOMPARE(test_env::read_file(clients_path()), storage::serialize(expected));
    }
    // After both writes, the register in memory still has to equal the same values as the file.
    QCOMPARE(register_cache::clients(), expected);
}

QTEST_GUILESS_MAIN(TestRegisterCache)
#include "tst_register_cache.moc"
