// Two programs on one data folder, through the services: each adds, edits
// and deletes clients and adds branches while the other does the same, and
// nothing is lost, no number or code is given twice and every refusal is
// said; an edit meets a change or a deletion made by the other; a branch
// delete and an automatic code meet what the other stored; an import marks
// its duplicates again. The other program is this test started again as a
// child process.

#include "core/services/archive_service.h"
#include "core/services/branch_service.h"
#include "core/services/client_service.h"
#include "core/services/excel_service.h"
#include "core/services/import_service.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <memory>
#include <vector>

using child_process::Child;
using child_process::say;
using namespace std::chrono_literals;

namespace {

constexpr int REGISTER = 1000;
const QStringList BRANCHES{"01", "02", "03"};
// Branch of the numbers both writers type by hand.
const QString CONTESTED = QStringLiteral("04");

Json client(const QString& number, const QString& code, const QString& name) {
    return Json::object({{"number", json_text::to_std(number)},
                         {"city_code", json_text::to_std(code)},
                         {"name", json_text::to_std(name)},
                         {"phones", Json::array()},
                         {"services", Json::array()},
                         {"amount", 0}});
}

void write_register(int size) {
    Json cities = Json::object();
    for (const QString& code : BRANCHES + QStringList{CONTESTED})
        cities[json_text::to_std(code)] = Json::object({{"name", "Филиал " + code.toStdString()}});
    storage::save_cities(cities);
    Json clients = Json::array();
    for (int i = 1; i <= size; ++i)
        clients.push_back(client(QStringLiteral("01/%1").arg(i, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("01"), QStringLiteral("Клиент %1").arg(i)));
    storage::save_clients(clients);
}

std::optional<Json> stored(const QString& number) {
    const std::optional<int> position = register_cache::find(number);
    if (!position)
        return std::nullopt;
    return register_cache::record(*position);
}

// ---- child roles ------------------------------------------------------------

// "writer DIR TAG COUNT": COUNT rounds of adding a client (automatic numbers,
// through the form's save and through the import's add by turns), now and
// then editing or deleting one of its own, adding a branch with an automatic
// code, or typing a number the other writer types too. Says what it did:
// "added N", "edited N", "deleted N", "branch C", "refused N: message".
int writer_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    data_lock::set_limits(60s, 0ms);
    const QString tag = args.value(1);
    const int count = args.value(2).toInt();
    std::vector<QString> own;
    size_t next_to_delete = 0;
    for (int i = 0; i < count; ++i) {
        const QString& code = BRANCHES[i % BRANCHES.size()];
        const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
        if (i % 2 == 0) {
            const auto saved = client_service::save_client_record(
                client(code + "/000001", code, name), std::nullopt, true);
            own.push_back(saved.number);
        } else {
            Json data = Json::object(
                {{"city_code", json_text::to_std(code)}, {"name", json_text::to_std(name)}});
            client_service::add_client(data);
            own.push_back(json_text::to_qstring(data["number"]));
        }
        say("added " + own.back());

        if (i % 4 == 3) {
            const QString number = own[own.size() / 2];
            if (const std::optional<Json> opened = stored(number)) {
                Json edited = *opened;
                edited["comment"] = json_text::to_std("edited by " + tag);
                client_service::save_client_record(edited, opened, false);
                say("edited " + number);
            }
        }
        if (i % 5 == 4 && next_to_delete < own.size()) {
            client_service::delete_client(own[next_to_delete]);
            say("deleted " + own[next_to_delete++]);
        }
        if (i % 10 == 9) {
            const QString proposed = branch_service::generate_branch_code(register_cache::cities());
            const QString code_given = branch_service::add_branch(
                proposed, Json::object({{"name", json_text::to_std(tag)}}), true);
            say("branch " + code_given);
        }
        if (i % 8 == 0) {
            const QString number =
                CONTESTED + QStringLiteral("/%1").arg(i, 6, 10, QLatin1Char('0'));
            try {
                client_service::save_client_record(client(number, CONTESTED, name), std::nullopt,
                                                   false);
                say("added " + number);
            } catch (const UserError& refusal) {
                say("refused " + number + ": " + refusal.message());
            }
        }
    }
    say(QStringLiteral("done"));
    return 0;
}

// "delete DIR NUMBER": deletes one client.
int delete_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    client_service::delete_client(args.value(1));
    return 0;
}

// "rename DIR NUMBER NAME": edits one client's name as the form would.
int rename_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    const std::optional<Json> opened = stored(args.value(1));
    if (!opened)
        return 1;
    Json edited = *opened;
    edited["name"] = json_text::to_std(args.value(2));
    client_service::save_client_record(edited, opened, false);
    return 0;
}

// "add DIR NUMBER CODE": adds one client with a typed number.
int add_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    Json data = client(args.value(1), args.value(2), QStringLiteral("Другой оператор"));
    client_service::add_client(data);
    return 0;
}

// "add-branch DIR CODE": adds one branch under a typed code.
int add_branch_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    branch_service::add_branch(args.value(1), Json::object({{"name", "Другой оператор"}}));
    return 0;
}

// "edit-later DIR NUMBER": opens the record at once, saves an edit of it a
// little later; says "edited", "conflict" or "gone".
int edit_later_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    const std::optional<Json> opened = stored(args.value(1));
    if (!opened) {
        say(QStringLiteral("gone"));
        return 0;
    }
    QThread::msleep(QRandomGenerator::global()->bounded(40));
    Json edited = *opened;
    edited["comment"] = "edited";
    try {
        client_service::save_client_record(edited, opened, false);
        say(QStringLiteral("edited"));
    } catch (const client_service::EditConflict&) {
        say(QStringLiteral("conflict"));
    }
    return 0;
}

// One child doing one thing, to its end.
bool run_child(const QString& role, const QStringList& args) {
    Child child(role, args);
    return child.finish();
}

xlsx::CellValue text(const QString& value) {
    return xlsx::CellValue::from_text(value);
}

} // namespace

class TestSharedFolder : public QObject {
    Q_OBJECT

private slots:
    void init() {
        data_dir = test_env::fresh_data_dir();
        register_cache::reset();
        data_lock::set_limits(60s, 0ms);
    }
    void cleanup() { data_lock::set_wait_hook({}); }

    void two_writers_lose_nothing();
    void edit_meets_the_other_programs_change_data();
    void edit_meets_the_other_programs_change();
    void edit_racing_a_delete_never_brings_it_back();
    void branch_delete_meets_a_client_filed_meanwhile_data();
    void branch_delete_meets_a_client_filed_meanwhile();
    void automatic_branch_code_is_drawn_again();
    void listing_never_waits_for_the_lock();
    void import_marks_duplicates_again();

private:
    QString data_dir;
};

void TestSharedFolder::two_writers_lose_nothing() {
    constexpr int ROUNDS = 40;
    write_register(REGISTER);
    auto first =
        std::make_unique<Child>("writer", QStringList{data_dir, "A", QString::number(ROUNDS)});
    auto second =
        std::make_unique<Child>("writer", QStringList{data_dir, "B", QString::number(ROUNDS)});
    QVERIFY(first->finish());
    QVERIFY(second->finish());

    QHash<QString, QString> added; // number -> writer
    QSet<QString> deleted, edited, codes, refused;
    for (const auto& [writer, tag] : {std::pair{first.get(), "A"}, std::pair{second.get(), "B"}}) {
        const QStringList lines = writer->lines();
        QCOMPARE(lines.last(), QStringLiteral("done"));
        for (const QString& line : lines) {
            const QString what = line.section(' ', 0, 0);
            const QString value = line.section(' ', 1, 1).remove(':');
            if (what == "added") {
                QVERIFY2(!added.contains(value), qPrintable("number given twice: " + value));
                added.insert(value, tag);
            } else if (what == "deleted") {
                deleted.insert(value);
            } else if (what == "edited") {
                edited.insert(value + ' ' + tag);
            } else if (what == "branch") {
                QVERIFY2(!codes.contains(value), qPrintable("branch code given twice: " + value));
                codes.insert(value);
            } else if (what == "refused") {
                // Only a number the other writer typed as well, and said why.
                QVERIFY2(line.endsWith(": Номер договора уже занят"), qPrintable(line));
                refused.insert(value);
            }
        }
    }
    // Each typed number went to one writer, and the other was told.
    QCOMPARE(refused.size(), 5);
    for (const QString& number : refused)
        QVERIFY(added.contains(number));
    QCOMPARE(codes.size(), 2 * (ROUNDS / 10));

    // The file holds every record exactly once, as its writer left it.
    const Json clients = storage::load_clients();
    QHash<QString, const Json*> by_number;
    for (const Json& record : clients) {
        const QString number = json_text::member_text(record, "number");
        QVERIFY2(!by_number.contains(number), qPrintable("stored twice: " + number));
        by_number.insert(number, &record);
    }
    QCOMPARE(int(clients.size()), REGISTER + int(added.size()) - int(deleted.size()));
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        QCOMPARE(by_number.contains(it.key()), !deleted.contains(it.key()));
        if (by_number.contains(it.key()) && edited.contains(it.key() + ' ' + it.value()))
            QCOMPARE(json_text::member_text(*by_number[it.key()], "comment"),
                     QStringLiteral("edited by ") + it.value());
    }
    // Each program's deletes wait in the one archive, each once.
    QStringList kept;
    for (const archive_service::Entry& entry :
         archive_service::entries(archive_service::State::deleted))
        kept << json_text::member_text(entry.record, "number");
    QCOMPARE(kept.size(), deleted.size());
    QCOMPARE(QSet<QString>(kept.begin(), kept.end()), deleted);
    const Json cities = storage::load_cities();
    for (const QString& code : codes)
        QVERIFY2(cities.contains(json_text::to_std(code)), qPrintable(code));
    QCOMPARE(int(cities.size()), BRANCHES.size() + 1 + int(codes.size()));
    qInfo("two writers on %d clients: %lld added, %lld edited, %lld deleted, %lld branches "
          "added, %lld typed numbers refused; %zu clients stored, each once",
          REGISTER, qlonglong(added.size()), qlonglong(edited.size()), qlonglong(deleted.size()),
          qlonglong(codes.size()), qlonglong(refused.size()), clients.size());
}

void TestSharedFolder::edit_meets_the_other_programs_change_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed") << "rename" << QStringList{"01/000002", "Переименован"} << false;
    QTest::newRow("deleted") << "delete" << QStringList{"01/000002"} << true;
}

void TestSharedFolder::edit_meets_the_other_programs_change() {
    QFETCH(QString, role);
    QFETCH(QStringList, args);
    QFETCH(bool, deleted);
    write_register(3);
    // The form opens on the record...
    const Json opened = *stored("01/000002");
    // ...the other program changes or deletes it...
    QVERIFY(run_child(role, QStringList{data_dir} + args));
    const QByteArray theirs = test_env::read_file(storage::file_path(storage::CLIENTS_FILE));
    // ...and the form's save does not overwrite that silently.
    Json mine = opened;
    mine["name"] = "Моя правка";
    try {
        client_service::save_client_record(mine, opened, false);
        QFAIL("the save went through");
    } catch (const client_service::EditConflict& conflict) {
        QCOMPARE(conflict.kind(), deleted ? client_service::EditConflict::Kind::deleted
                                          : client_service::EditConflict::Kind::changed);
        QCOMPARE(conflict.current().is_null(), deleted);
        if (!deleted)
            QCOMPARE(conflict.current()["name"].get<std::string>(), std::string("Переименован"));
        QCOMPARE(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)), theirs);
        // Saving over theirs (or again, as new) is the user's explicit choice.
        const std::optional<Json> over =
            deleted ? std::nullopt : std::optional<Json>(conflict.current());
        const client_service::SavedClient saved =
            client_service::save_client_record(mine, over, false);
        QCOMPARE(saved.replaced, !deleted);
    }
    QCOMPARE((*stored("01/000002"))["name"].get<std::string>(), std::string("Моя правка"));
    QCOMPARE(storage::load_clients().size(), size_t(3));
}

void TestSharedFolder::edit_racing_a_delete_never_brings_it_back() {
    write_register(20);
    int conflicts = 0;
    for (int round = 1; round <= 10; ++round) {
        const QString number = QStringLiteral("01/%1").arg(round, 6, 10, QLatin1Char('0'));
        Child editor("edit-later", {data_dir, number});
        Child remover("delete", {data_dir, number});
        QVERIFY(editor.finish());
        QVERIFY(remover.finish());
        QVERIFY2(!stored(number),
                 qPrintable(number + " came back after: " + editor.lines().join(',')));
        conflicts += editor.lines().contains("conflict") ? 1 : 0;
    }
    QCOMPARE(int(storage::load_clients().size()), 10);
    qInfo("edits that met the deletion: %d of 10", conflicts);
}

void TestSharedFolder::branch_delete_meets_a_client_filed_meanwhile_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("code");
    QTest::newRow("number carries the code") << "09/000001"
                                             << "09";
    QTest::newRow("filed under the code only") << "01/500000"
                                               << "09";
}

void TestSharedFolder::branch_delete_meets_a_client_filed_meanwhile() {
    QFETCH(QString, number);
    QFETCH(QString, code);
    write_register(2);
    branch_service::add_branch("09", Json::object({{"name", "Пустой"}}));
    // The window's guard finds the branch empty and asks the user...
    QVERIFY(branch_service::can_delete_branch("09"));
    // ...meanwhile another operator files a client under it...
    QVERIFY(run_child("add", {data_dir, number, code}));
    // ...and the deletion, checked again on what is stored now, is refused.
    try {
        branch_service::delete_branch("09");
        QFAIL("a branch with a client was deleted");
    } catch (const UserError& refusal) {
        QCOMPARE(refusal.message(), QStringLiteral("Нельзя удалить филиал: есть объекты"));
    }
    QVERIFY(storage::load_cities().contains("09"));
}

void TestSharedFolder::automatic_branch_code_is_drawn_again() {
    write_register(2);
    const QString proposed = branch_service::generate_branch_code(register_cache::cities());
    QCOMPARE(proposed, QStringLiteral("05"));
    QVERIFY(run_child("add-branch", {data_dir, proposed}));
    // A typed code that was taken meanwhile is refused, saying why...
    try {
        branch_service::add_branch(proposed, Json::object({{"name", "Мой"}}), false);
        QFAIL("a taken code was stored");
    } catch (const UserError& refusal) {
        QCOMPARE(refusal.message(), QStringLiteral("Филиал с таким кодом уже существует"));
    }
    // ...an automatic one is drawn again, and the caller learns which.
    QCOMPARE(branch_service::add_branch(proposed, Json::object({{"name", "Мой"}}), true),
             QStringLiteral("06"));
    const Json cities = storage::load_cities();
    QCOMPARE(cities["05"]["name"].get<std::string>(), std::string("Другой оператор"));
    QCOMPARE(cities["06"]["name"].get<std::string>(), std::string("Мой"));
}

void TestSharedFolder::listing_never_waits_for_the_lock() {
    // A record of an earlier version, which the first listing writes back.
    test_env::write_file(storage::file_path(storage::CLIENTS_FILE),
                         R"([{"number": "01/000001", "phone": "555"}])");
    Child holder("hold", {data_dir});
    QVERIFY(holder.wait_for_line("held"));
    bool waited = false;
    data_lock::set_wait_hook([&waited](data_lock::WaitPhase) { waited = true; });
    QCOMPARE(register_cache::all().size(), size_t(1));
    QVERIFY(!waited);
    QVERIFY(!test_env::read_file(storage::file_path(storage::CLIENTS_FILE)).contains("phones"));
    holder.kill();
    register_cache::all();
    QVERIFY(!waited);
    QVERIFY(test_env::read_file(storage::file_path(storage::CLIENTS_FILE)).contains("phones"));
}

void TestSharedFolder::import_marks_duplicates_again() {
    write_register(3);
    const QString workbook = QDir(test_env::temp_dir()).filePath("rows.xlsx");
    {
        xlsx::SheetWriter writer(workbook, "Лист1");
        QStringList header;
        for (const char* column : excel_service::COLUMNS)
            header << column;
        writer.write_header(header);
        for (const char* number : {"01/000001", "02/000500", "02/000501", "02/000502"})
            writer.write_row({text(number), text("05.03.2024"), text("Импорт")});
        writer.commit();
    }
    // The preview marks the one stored number...
    const std::vector<excel_service::ImportRow> rows = excel_service::read_excel_data(workbook);
    const QSet<QString> preview_numbers = import_service::stored_numbers();
    int marked = 0;
    for (const auto& entry : import_service::analyze_import_data(rows, preview_numbers))
        marked += entry.is_duplicate ? 1 : 0;
    QCOMPARE(marked, 1);
    // ...another operator then stores one of the file's new numbers...
    QVERIFY(run_child("add", {data_dir, "02/000501", "02"}));
    // ...and the import marks it again on the register as it is now.
    excel_service::ImportHooks hooks;
    hooks.preview_numbers = preview_numbers;
    const excel_service::ImportResult result = excel_service::import_from_excel(workbook, hooks);
    QCOMPARE(result.added, 2);
    QCOMPARE(result.skipped, 2);
    QCOMPARE(result.duplicates, 2);
    QCOMPARE(result.taken_since_preview, 1);
    QCOMPARE((*stored("02/000501"))["name"].get<std::string>(), std::string("Другой оператор"));
    QCOMPARE(storage::load_clients().size(), size_t(3 + 1 + 2));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const child_process::Roles roles{
        {"writer", writer_role},           {"delete", delete_role},
        {"rename", rename_role},           {"add", add_role},
        {"add-branch", add_branch_role},   {"edit-later", edit_later_role},
        {"hold", child_process::hold_role}};
    if (const std::optional<int> status =
            child_process::run_if_child(QCoreApplication::arguments(), roles))
        return *status;
    TestSharedFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shared_folder.moc"
