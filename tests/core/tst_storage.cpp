// The JSON store: tolerant reading, the exact file layout, atomic and
// non-destructive saving, and the settings facade.

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/storage/data_lock.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <functional>

// Drives the JSON store through its public calls and compares the bytes and file names left in the
// data folder with exact expectations. QtTest runs init before each row, so a row starts on a new
// folder and inherits no files from the row before. A slot ending in _data fills the table that
// the slot without the suffix then reads row by row with QFETCH. The usual path is to plant bytes,
// load or save, then read the file back and list the folder, so that a leftover temporary file or
// an extra copy fails the test too. Notices gather inside the store between calls, so tests that
// count them drain them first.
class TestStorage : public QObject {
    Q_OBJECT

private slots:
    // The returned path is kept because some tests build file names from it while others ask
    // storage::file_path; both have to name the same folder.
    void init() { data_dir = test_env::fresh_data_dir(); }

    void layout_is_exact_data();
    void layout_is_exact();
    void load_returns_default_for_unusable_content_data();
    void load_returns_default_for_unusable_content();
    void load_accepts_parsed_value_and_bom();
    void undecodable_file_or_folder_reads_as_default_data();
    void undecodable_file_or_folder_reads_as_default();
    void save_recreates_missing_folder();
    void failed_write_keeps_old_file_data();
    void failed_write_keeps_old_file();
    void text_that_cannot_be_written_keeps_old_file();
    void malformed_content_is_kept_before_replacing_data();
    void malformed_content_is_kept_before_replacing();
    void well_formed_content_leaves_no_copy();
    void damaged_file_without_room_for_its_copy_is_never_replaced();
    void stale_temporary_files_are_removed();
    void save_over_file_held_open_by_another_program();
    void data_folder_under_local_app_data_data();
    void data_folder_under_local_app_data();
    void theme_setting_data();
    void theme_setting();
    void set_theme_keeps_other_members();

private:
    // Still names the folder made by init after a test has moved the store elsewhere with
    // set_data_dir.
    QString data_dir;
};

void TestStorage::layout_is_exact_data() {
    // Expected bytes: four spaces per level, ": " and "," separators, text
    // as it is (only the required escapes), floats with a point or exponent.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("cyrillic, flags, currency symbol stay literal")
        << QByteArray(R"({"name":"Иван Петров","code":"🇬🇪 +995","sym":"₾"})")
        << QByteArray("{\n    \"name\": \"Иван Петров\",\n    \"code\": \"🇬🇪 +995\",\n    "
                      "\"sym\": \"₾\"\n}");
    // A value that was a float has to read back as a float, so 1500.0 keeps its point and does not
    // become 1500. An exponent gets an explicit sign: 1e16 comes out as 1e+16.
    QTest::newRow("floats keep a point or exponent, shortest round trip")
        << QByteArray("[1500.0, 1e16, 0.30000000000000004, 1e-07, -0.0, 2.5, 123456789.125, "
                      "1e300]")
        << QByteArray("[\n    1500.0,\n    1e+16,\n    0.30000000000000004,\n    1e-07,\n    "
                      "-0.0,\n    2.5,\n    123456789.125,\n    1e+300\n]");
    // 18446744073709551615 is above the signed limit 9223372036854775807, so it needs an unsigned
    // 64-bit integer. Carried through a double, the values at the limits would be rounded.
    QTest::newRow("integers stay plain up to the 64-bit limits")
        << QByteArray("[0, -1, 9223372036854775807, -9223372036854775808, "
                      "18446744073709551615]")
        << QByteArray("[\n    0,\n    -1,\n    9223372036854775807,\n    -9223372036854775808,\n"
                      "    18446744073709551615\n]");
    // The rule holds at depth as well: the array holding [] and {} is spread over lines, while the
    // two empty ones inside it stay closed.
    QTest::newRow("empty containers on one line")
        << QByteArray(R"({"services":[],"totals_by_currency":{},"nested":[[],{}]})")
        << QByteArray("{\n    \"services\": [],\n    \"totals_by_currency\": {},\n    "
                      "\"nested\": [\n        [],\n        {}\n    ]\n}");
    // JSON forbids raw control characters below 0x20, so U+0001 and U+001F stay escaped. The
    // slash, 0x7F and U+2028 are allowed in a string and go out as they are.
    QTest::newRow("only the required escapes")
        << QByteArray("[\"tab\\tnl\\ncr\\rbs\\bff\\fq\\\"back\\\\slash/\\u0001\\u001f\x7f\u2028\"]")
        << QByteArray("[\n    \"tab\\tnl\\ncr\\rbs\\bff\\fq\\\"back\\\\slash/\\u0001\\u001f\x7f"
                      "\u2028\"\n]");
    QTest::newRow("literals") << QByteArray("[true,false,null]")
                              << QByteArray("[\n    true,\n    false,\n    null\n]");
    // A map sorted by key would give a, m, z here; the order has to survive both the parse and the
    // save, inside the nested object too.
    QTest::newRow("members in insertion order, never sorted")
        << QByteArray(R"({"z":1,"a":2,"m":{"y":[],"b":null}})")
        << QByteArray("{\n    \"z\": 1,\n    \"a\": 2,\n    \"m\": {\n        \"y\": [],\n"
                      "        \"b\": null\n    }\n}");
    QTest::newRow("empty array") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
}

void TestStorage::layout_is_exact() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // A malformed row would throw here, so the inputs have to be valid JSON.
    const Json value = Json::parse(input.constBegin(), input.constEnd());
    // Some rows are objects although load_clients expects an array. That does not matter here:
    // only the text made by save_data is looked at, and nothing is loaded back.
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    storage::save_data(path, value);
    const QByteArray written = test_env::read_file(path);
    QCOMPARE(written, expected);
    // These two rules hold whatever a row's expected bytes say: no byte order mark in front and no
    // newline after the end.
    QVERIFY(!written.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!written.endsWith('\n'));
}

void TestStorage::load_returns_default_for_unusable_content_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // The rows are of two sorts: valid JSON whose top level is the wrong kind for that file, and
    // text that is no JSON at all. The caller gets the default for both.
    QTest::newRow("clients holding an object") << "clients.json" << QByteArray(R"({"a": 1})");
    QTest::newRow("cities holding an array") << "cities.json" << QByteArray("[]");
    QTest::newRow("cities holding a number") << "cities.json" << QByteArray("42");
    QTest::newRow("settings holding a string") << "settings.json" << QByteArray(R"("dark")");
    QTest::newRow("malformed clients") << "clients.json" << QByteArray(R"([{"number": "01/0)");
    // The one row with nothing in it to keep: the test expects a notice for it but no copy.
    QTest::newRow("empty settings file") << "settings.json" << QByteArray();
    // Some JSON readers let NaN through, but the grammar has no such number, so the entire file
    // counts as malformed.
    QTest::newRow("NaN is not JSON") << "clients.json" << QByteArray("[NaN]");
}

// The same file is loaded twice on purpose. The second load has to give the same default without
// making another copy or another notice.
void TestStorage::load_returns_default_for_unusable_content() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString path = QDir(data_dir).filePath(file);
    test_env::write_file(path, content);
    // Taken before the loads, so that a rewrite with identical bytes would still show as a changed
    // time.
    const QDateTime modified = QFileInfo(path).lastModified();
    // Drops whatever earlier calls left behind, so that the count at the end covers these two
    // loads alone.
    storage::take_notices();

    // The default has to be of the kind the file should hold. An array and an object differ even
    // when both are empty: cities.json holding [] must come back as {}.
    const Json fallback = file == "clients.json" ? Json::array() : Json::object();
    QCOMPARE(storage::load_data(path, fallback), fallback);
    QCOMPARE(storage::load_data(path, fallback), fallback);
    // Reading never touches the file; a content worth keeping is copied once.
    QCOMPARE(test_env::read_file(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    const QStringList copies = QDir(data_dir).entryList({file + ".corrupt-*"}, QDir::Files);
    QCOMPARE(copies.size(), content.isEmpty() ? 0 : 1);
    // The file itself plus its copies is the entire folder, so a temporary file left from making
    // the copy would be counted here.
    QCOMPARE(QDir(data_dir).entryList(QDir::Files).size(), 1 + copies.size());
    // The user is told once which file it was and where its copy is.
    const QStringList notices = storage::take_notices();
    // One notice, although two loads met the bad content.
    QCOMPARE(notices.size(), 1);
    // The notice shows the path with the system's own separators, while the path in the test has
    // Qt's forward slashes, so it is converted before the search.
    QVERIFY2(notices.first().contains(QDir::toNativeSeparators(path)), qPrintable(notices.first()));
    // The guard is needed because copies is empty for the empty file, and first() may not be
    // called on an empty list.
    if (!content.isEmpty()) {
        QVERIFY(notices.first().contains(copies.first()));
        QVERIFY(notices.first().contains("ничего не удалено"));
        QCOMPARE(test_env::read_file(QDir(data_dir).filePath(copies.first())), content);
    }
}

// With no files present both loads give their defaults and, as the count of zero shows, create
// nothing. The second half covers a file that starts with a byte order mark, which other programs
// may put there.
void TestStorage::load_accepts_parsed_value_and_bom() {
    QVERIFY(!QFileInfo::exists(storage::file_path(storage::CLIENTS_FILE)));
    QCOMPARE(storage::load_clients(), Json::array());
    QCOMPARE(storage::load_cities(), Json::object());
    QCOMPARE(QDir(data_dir).entryList(QDir::Files).size(), 0);

    // Code 02 stands before 01 so that the order check can tell file order from sorted order.
    test_env::write_file(storage::file_path(storage::CITIES_FILE),
                         "\xEF\xBB\xBF{\"02\": {\"name\": \"Батуми\"}, \"01\": {\"name\": \"A\"}}");
    const Json cities = storage::load_cities();
    QCOMPARE(cities.size(), size_t(2));
    QCOMPARE(cities.begin().key(), std::string("02")); // file order kept
    QCOMPARE(cities["02"]["name"].get<std::string>(), std::string("Батуми"));
}

void TestStorage::undecodable_file_or_folder_reads_as_default_data() {
    QTest::addColumn<bool>("as_folder");
    QTest::addColumn<QByteArray>("content");
    // C0 AF is an overlong form of the slash, which UTF-8 forbids although its bit pattern can be
    // worked out.
    QTest::newRow("invalid UTF-8") << false << QByteArray("[\"\xC0\xAF\"]");
    // E9 is a letter in Latin-1, but in UTF-8 it opens a sequence of three bytes, and the quote
    // after it cannot continue one.
    QTest::newRow("Latin-1 text") << false << QByteArray("[{\"name\": \"Caf\xE9\"}]");
    // The array before the stray byte is complete. The test still expects the default, so a good
    // beginning is not enough for the file to be read.
    QTest::newRow("one stray byte") << false << QByteArray("[{\"number\": \"01/000001\"}]\x80");
    // The brackets balance, so the grammar is satisfied; the depth is the trouble. A reader that
    // calls itself once per level could run out of stack at 200000 levels.
    QTest::newRow("nested far deeper than records")
        << false << QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("a folder of that name") << true << QByteArray();
}

void TestStorage::undecodable_file_or_folder_reads_as_default() {
    QFETCH(bool, as_folder);
    QFETCH(QByteArray, content);
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    if (as_folder) {
        // mkpath puts a folder where clients.json should be, so it can neither be opened as a file
        // nor simply replaced by one.
        QDir().mkpath(path);
        // The file inside shows later that the folder was moved aside with its contents.
        test_env::write_file(path + "/inside.txt", "kept");
    } else {
        test_env::write_file(path, content);
    }
    storage::take_notices();
    QCOMPARE(storage::load_clients(), Json::array());
    QCOMPARE(storage::take_notices().size(), 1);

    // The next save keeps what was there: a copy of the bytes, the folder renamed.
    const Json saved = Json::array({Json{{"number", "01/000001"}}});
    storage::save_clients(saved);
    QCOMPARE(storage::load_clients(), saved);
    // The folder row needs QDir::Dirs, since what is set aside there is a folder, not a file.
    const QStringList aside = QDir(data_dir).entryList(
        {"clients.json.corrupt-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // One in total, although a load and then a save have both met the same bad content.
    QCOMPARE(aside.size(), 1);
    const QString kept = QDir(data_dir).filePath(aside.first());
    if (as_folder)
        QCOMPARE(test_env::read_file(kept + "/inside.txt"), QByteArray("kept"));
    else
        QCOMPARE(test_env::read_file(kept), content);
}

void TestStorage::save_recreates_missing_folder() {
    // Takes away the folder itself, so the save has to make it again before it can write.
    QDir(data_dir).removeRecursively();
    storage::save_cities(Json::object());
    QCOMPARE(test_env::read_file(storage::file_path(storage::CITIES_FILE)), QByteArray("{}"));
}

void TestStorage::failed_write_keeps_old_file_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("limit"); // bytes a file may grow to
    QTest::addColumn<int>("size");  // records (or branches, or settings members) saved
    // Four rows for each of the three files. The first stops the write before its first byte, the
    // others after some bytes have gone out.
    for (const char* file : {"clients.json", "cities.json", "settings.json"}) {
        QTest::addRow("%s: nothing can be written, as on a full disk", file) << file << 0 << 3;
        // Each saved text is at least 58 bytes long: 17 for the Cyrillic word and its space, a
        // digit, and 40 letters. Three make 174, past the limit of 100, and 500 make 29000, past
        // 4096.
        QTest::addRow("%s: a small save fails part-way", file) << file << 100 << 3;
        QTest::addRow("%s: a large save fails part-way", file) << file << 4096 << 500;
        // Saves go out in pieces of a megabyte: the limit lies past the first.
        QTest::addRow("%s: a save of several pieces fails after the first", file)
            << file << 1'500'000 << 30'000;
    }
}

// The setup writes an old file without a limit, and only the save under test runs with one.
// Whichever service starts that save, a failure has to leave the old bytes and no second file.
void TestStorage::failed_write_keeps_old_file() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    // A file-size limit makes the write fail where it is reached, as a full
    // disk or an exhausted quota would.
    QFETCH(QString, file);
    QFETCH(int, limit);
    QFETCH(int, size);
    const QString path = QDir(data_dir).filePath(file);
    const auto filler = [](int i) {
        return "значение " + std::to_string(i) + std::string(40, 'x');
    };
    // Holds the save that will run under the limit. Each branch below first stores an old file,
    // then puts the failing call here.
    std::function<void()> save;
    if (file == "clients.json") {
        // The old file is one small record, and the large list is what the failing save tries to
        // write.
        storage::save_clients(Json::array({Json{{"number", "01/000001"}}}));
        Json clients = Json::array();
        for (int i = 0; i < size; ++i)
            clients.push_back(Json{{"number", "01/" + std::to_string(i)}, {"name", filler(i)}});
        // Captured by value, because clients goes out of scope before save is called.
        save = [clients] {
            storage::save_clients(clients);
        };
    } else if (file == "cities.json") {
        // Here the large content is already stored. Adding one branch writes the whole file again,
        // so that save is at least as large.
        Json cities = Json::object();
        // The codes start at 100, so code 01, which the failing call adds, is not taken yet and
        // the call gets as far as writing.
        for (int i = 0; i < size; ++i)
            cities[std::to_string(100 + i)] = Json{{"name", filler(i)}};
        storage::save_cities(cities);
        save = [] {
            city_service::add_city("01", Json{{"name", "Тбилиси"}});
        };
    } else {
        // The theme is stored as light and then set to dark, a real change, and the other members
        // make the rewritten file pass the limit.
        Json settings = Json::object({{"theme", "light"}});
        for (int i = 0; i < size; ++i)
            settings["key" + std::to_string(i)] = filler(i);
        storage::save_settings(settings);
        save = [] {
            settings::set_theme("dark");
        };
    }
    // Read after the setup: these are the bytes the failed save must leave untouched.
    const QByteArray before = test_env::read_file(path);

    QString message;
    {
        // The data folder's lock is taken before the disk fills up: what
        // fails here is the data file's write (a lock that cannot be written
        // is tst_data_lock's).
        const data_lock::Hold hold;
        test_env::with_file_size_limit(limit, [&] {
            // Caught within the limited call, so that no exception passes through the helper. If
            // the save did not fail, message stays empty and the check below fails.
            try {
                save();
            } catch (const StorageError& error) {
                message = error.message();
            }
        });
    }

    // The caller gets a message it can show; the old file is as it was.
    QVERIFY2(message.startsWith("Не удалось записать файл: ") && message.contains(file),
             qPrintable(message));
    QCOMPARE(test_env::read_file(path), before);
    // The old file stands alone: the part-written temporary file is gone, and no .corrupt copy was
    // made of a file that was well formed.
    QCOMPARE(QDir(data_dir).entryList(QDir::Files), QStringList{file});
}

void TestStorage::text_that_cannot_be_written_keeps_old_file() {
    // A text that is no UTF-8 stops the save where it is met, after the
    // first pieces have gone out; the old file must stay as it was.
    storage::save_clients(Json::array({Json{{"number", "01/000001"}}}));
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    const QByteArray before = test_env::read_file(path);
    Json clients = Json::array();
    // 30000 names of 60 bytes are 1.8 million bytes, so more than one piece of a megabyte goes out
    // before the last record is reached.
    for (int i = 0; i < 30'000; ++i)
        clients.push_back(
            Json{{"number", "01/" + std::to_string(i)}, {"name", std::string(60, 'x')}});
    // The byte FF occurs nowhere in UTF-8. It comes last so that the failure falls after earlier
    // pieces were written.
    clients.push_back(Json{{"number", "01/999999"}, {"name", "\xff"}});
    // The JSON library's own exception comes out of the save, not a StorageError, so a caller that
    // catches only StorageError does not see this failure.
    QVERIFY_THROWS_EXCEPTION(Json::type_error, storage::save_clients(clients));
    QCOMPARE(test_env::read_file(path), before);
    // The temporary file has to go on this path as well, where the error comes from making the
    // text and not from the disk.
    QCOMPARE(QDir(data_dir).entryList(QDir::Files), QStringList{"clients.json"});
}

void TestStorage::malformed_content_is_kept_before_replacing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("malformed") << QByteArray("[{\"number\": \"01/000001\", ");
    // This one parses, but clients.json must hold an array. The save has to judge the old file by
    // its top-level kind too, or the object would be lost.
    QTest::newRow("wrong top-level kind") << QByteArray(R"({"number": "01/000001"})");
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xFF\"]");
}

void TestStorage::malformed_content_is_kept_before_replacing() {
    QFETCH(QByteArray, content);
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    test_env::write_file(path, content);

    // Nothing has loaded the file before this, so the save has to examine the old content by
    // itself and copy it before replacing it.
    storage::save_clients(Json::array());
    QCOMPARE(test_env::read_file(path), QByteArray("[]"));
    const QStringList copies = QDir(data_dir).entryList({"clients.json.corrupt-*"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(test_env::read_file(QDir(data_dir).filePath(copies.first())), content);

    // A later save of the now well-formed file makes no further copy.
    storage::save_clients(Json::array({Json{{"number", "01/000001"}}}));
    QCOMPARE(QDir(data_dir).entryList({"clients.json.corrupt-*"}, QDir::Files).size(), 1);
}

void TestStorage::well_formed_content_leaves_no_copy() {
    const QString path = storage::file_path(storage::CITIES_FILE);
    // The text is on one line, unlike the store's own layout, so the old file counts as well
    // formed because it parses, not because its bytes look familiar.
    test_env::write_file(path, R"({"01": {"name": "A"}})"); // written by another program
    storage::save_cities(Json::object());
    QCOMPARE(QDir(data_dir).entryList(QDir::Files), QStringList{"cities.json"});
}

// With no byte writable the copy cannot be made, and replacing the file would destroy the only
// record of its content. The load still has to give the default, and the save has to refuse.
void TestStorage::damaged_file_without_room_for_its_copy_is_never_replaced() {
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    const QByteArray damaged = "[{\"number\": \"01/000001\"";
    test_env::write_file(path, damaged);
    storage::take_notices();

    // Starts as null, so the comparison with an empty array shows that the load really returned.
    // Results are carried out in variables because a failed QCOMPARE inside the lambda would leave
    // only the lambda.
    Json loaded;
    bool refused = false;
    const data_lock::Hold hold; // taken before the disk is full (see above)
    test_env::with_file_size_limit(0, [&] {
        loaded = storage::load_clients();
        try {
            storage::save_clients(Json::array({Json{{"number", "01/000002"}}}));
        } catch (const StorageError& error) {
            // The word for a copy tells this refusal from the ordinary failed write, whose message
            // is a different one.
            refused = error.message().contains("копию");
        }
    });

    QCOMPARE(loaded, Json::array());
    QVERIFY(refused);
    QCOMPARE(test_env::read_file(path), damaged);
    QCOMPARE(QDir(data_dir).entryList(QDir::Files), QStringList{"clients.json"});
    const QStringList notices = storage::take_notices();
    // The load gives the one notice; the refused save reports through its exception and adds none.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains("не будет перезаписан"), qPrintable(notices.first()));
}

void TestStorage::stale_temporary_files_are_removed() {
    // What an interrupted save leaves: "<file>.XXXXXX" (six letters).
    const QDir folder(data_dir);
    // A leftover is the name of a store file, or of a .corrupt copy of one, followed by a point
    // and six letters.
    const QStringList left{"clients.json.kWsZpQ", "cities.json.AbCdEf", "settings.json.xYzabc",
                           "clients.json.corrupt-20240305-101500.QwErTy"};
    // Near misses that must stay: a finished copy, a suffix of three letters, one with a digit, a
    // file that is not the store's, and a suffix of seven letters.
    const QStringList kept{"clients.json",      "clients.json.corrupt-20240305-101500",
                           "clients.json.old",  "clients.json.Ab1dEf",
                           "other.json.AbCdEf", "clients.json.AbCdEfG"};
    // The files have the same single byte in them, so only the names can tell them apart.
    for (const QString& name : left + kept)
        test_env::write_file(folder.filePath(name), "[");
    QCOMPARE(storage::remove_stale_temp_files(), int(left.size()));
    QStringList expected = kept;
    // entryList gives the names sorted, so the expected list has to be sorted too.
    expected.sort();
    QCOMPARE(folder.entryList(QDir::Files), expected);
}

void TestStorage::save_over_file_held_open_by_another_program() {
    // Another program (an editor, a backup, a virus scanner) has the file
    // open. Linux replaces the file all the same, and the reader keeps what
    // it opened. Windows refuses to replace a file opened without leave to
    // delete it: the save fails with a message, and nothing changes.
    storage::save_clients(Json::array({Json{{"number", "01/000001"}}}));
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    const QByteArray before = test_env::read_file(path);
    const Json changed = Json::array({Json{{"number", "01/000002"}}});
    // Stays open across the save, which is what makes the two systems differ below.
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly)); // Qt opens without FILE_SHARE_DELETE
    QString message;
    try {
        storage::save_clients(changed);
    } catch (const StorageError& error) {
        message = error.message();
    }
#ifdef _WIN32
    QVERIFY2(message.startsWith("Не удалось записать файл: ") && message.contains("clients.json"),
             qPrintable(message));
    // Closed first, so that the comparison reads the file through a new handle.
    reader.close();
    QCOMPARE(test_env::read_file(path), before);
#else
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // The open handle still gives the old bytes, which shows that the save put a new file in place
    // and did not write into the existing one.
    QCOMPARE(reader.readAll(), before);
    reader.close();
    QCOMPARE(storage::load_clients(), changed);
#endif
    // No temporary file is left beside it either way.
    QCOMPARE(QDir(data_dir).entryList(QDir::Files), QStringList{"clients.json"});
}

void TestStorage::data_folder_under_local_app_data_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("expected");
#ifdef _WIN32
    QTest::newRow("drive letter, backslashes, a Cyrillic user name")
        << "C:\\Users\\Пользователь\\AppData\\Local"
        << "C:/Users/Пользователь/AppData/Local/Kestro";
    // The separator at the end must not lead to a doubled slash before the folder name.
    QTest::newRow("a trailing backslash") << "D:\\Профили\\Local\\"
                                          << "D:/Профили/Local/Kestro";
    // The two leading slashes mark a share and have to survive the conversion; with one of them
    // gone the path would mean something else.
    QTest::newRow("a network share") << "\\\\server\\users\\Иван\\Local"
                                     << "//server/users/Иван/Local/Kestro";
#else
    QTest::newRow("a Cyrillic user name") << "/home/пользователь/.local/share"
                                          << "/home/пользователь/.local/share/Kestro";
#endif
}

void TestStorage::data_folder_under_local_app_data() {
    QFETCH(QString, local);
    QFETCH(QString, expected);
    // Compares path text only; the folders named in the rows need not exist.
    QCOMPARE(storage::data_dir_under(local), expected);

    // And a real one, given as the system gives it: the store makes it and
    // keeps its files there.
    const QString profile =
        QDir::toNativeSeparators(QDir(test_env::temp_dir()).filePath("Пользователь"));
    const QString native_local =
        profile + QDir::separator() + "AppData" + QDir::separator() + "Local";
    // The test makes none of the folders below the profile, so the save that follows has to create
    // the whole chain.
    storage::set_data_dir(storage::data_dir_under(native_local));
    storage::save_clients(Json::array({Json{{"name", "Иван"}}}));
    // Put together separately from data_dir_under, so that a wrong path from it cannot agree with
    // itself.
    const QString file = QDir::fromNativeSeparators(native_local) + "/Kestro/clients.json";
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(storage::load_clients()[0]["name"].get<std::string>(), std::string("Иван"));
}

void TestStorage::theme_setting_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("theme");
    // Empty content stands for no file at all: theme_setting writes nothing for this row.
    QTest::newRow("no file") << QByteArray() << "system";
    QTest::newRow("no theme member") << QByteArray(R"({"other": 1})") << "system";
    QTest::newRow("stored theme") << QByteArray(R"({"theme": "light"})") << "light";
    QTest::newRow("invalid JSON") << QByteArray("{theme: dark") << "system";
    QTest::newRow("array") << QByteArray(R"(["dark"])") << "system";
}

void TestStorage::theme_setting() {
    QFETCH(QByteArray, content);
    QFETCH(QString, theme);
    if (!content.isEmpty())
        test_env::write_file(storage::file_path(storage::SETTINGS_FILE), content);
    QCOMPARE(settings::get_theme(), theme);

    // For the rows with invalid JSON and with an array, this save has to replace content it cannot
    // add a member to.
    settings::set_theme("kestro");
    QCOMPARE(settings::get_theme(), QString("kestro"));
    // The row with another member keeps that member, so its file is not the bare object compared
    // below. The other rows end with the theme alone, the stored light one included.
    if (content.startsWith('{') && content.contains("other"))
        return;
    // A fresh object with only the theme replaces an unusable file.
    QCOMPARE(test_env::read_file(storage::file_path(storage::SETTINGS_FILE)),
             QByteArray("{\n    \"theme\": \"kestro\"\n}"));
}

// The theme stands in the middle, so setting it has to change the value in its place. Removing and
// adding it again would move it behind zoom. The 1.5 must also pass through unchanged.
void TestStorage::set_theme_keeps_other_members() {
    test_env::write_file(storage::file_path(storage::SETTINGS_FILE),
                         R"({"language": "ru", "theme": "dark", "zoom": 1.5})");
    settings::set_theme("light");
    QCOMPARE(test_env::read_file(storage::file_path(storage::SETTINGS_FILE)),
             QByteArray("{\n    \"language\": \"ru\",\n    \"theme\": \"light\",\n    "
                        "\"zoom\": 1.5\n}"));
}

// Runs with a QCoreApplication, enough for tests without windows. The include below is needed
// because a class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
