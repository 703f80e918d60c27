// Three programs on one register on a PostgreSQL server, through the
// services: each adds (automatic numbers, through the form's save and the
// import's add by turns), edits and deletes its own clients, adds branches
// with automatic codes and types numbers the others type too, all at once.
// Nothing is lost, no number or code is given twice, nothing deleted comes
// back and every refusal is said. The other programs are this test started
// again as child processes.

#include "core/services/branch_service.h"
#include "core/services/client_service.h"
#include "core/storage/register_cache.h"
#include "core/storage/server/server_store.h"
#include "core/storage/store.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QCoreApplication>
#include <QSet>
#include <QtTest>

#include <memory>
#include <vector>

using child_process::Child;
using child_process::say;

namespace {

// Writers take these codes in turn by i % 3. The contested code stays out of the list, so the
// numbers typed there never use up a number in these three branches.
const QStringList BRANCHES{"01", "02", "03"};
const QString CONTESTED = QStringLiteral("04");

Json client(const QString& number, const QString& code, const QString& name) {
    return Json::object({{"number", json_text::to_std(number)},
                         {"city_code", json_text::to_std(code)},
                         {"name", json_text::to_std(name)},
                         {"phones", Json::array()},
                         {"services", Json::array()},
                         {"amount", 0}});
}

// The cache gives a position first and the record second. The record is returned by value, so a
// caller can keep it as the copy its edit began from. A number this process does not find gives
// nullopt.
std::optional<Json> stored(const QString& number) {
    const std::optional<int> position = register_cache::find(number);
    if (!position)
        return std::nullopt;
    return register_cache::record(*position);
}

// "writer CONNINFO TAG COUNT": says "added N", "edited N", "deleted N",
// "branch C", "refused N: message", and "done" at the end.
int writer_role(const QStringList& args) {
    // An installed store belongs to one process, so each child opens its own from the conninfo it
    // was started with.
    store::install(std::make_unique<store::ServerStore>(args.value(0)));
    const QString tag = args.value(1);
    const int count = args.value(2).toInt();
    std::vector<QString> own;
    // Numbers are deleted from the front of own, oldest first. The index only moves forward, so no
    // number is deleted twice.
    size_t next_to_delete = 0;
    for (int i = 0; i < count; ++i) {
        const QString& code = BRANCHES[i % BRANCHES.size()];
        const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
        if (i % 2 == 0) {
            // All writers propose the same "/000001", so the proposed number says nothing about
            // the result. The number to remember is the one the save returns.
            const auto saved = client_service::save_client_record(
                client(code + "/000001", code, name), std::nullopt, true);
            own.push_back(saved.number);
        } else {
            Json data = Json::object(
                {{"city_code", json_text::to_std(code)}, {"name", json_text::to_std(name)}});
            client_service::add_client(data);
            // No number was put into data, so it is read back from the record after add_client has
            // filled it in.
            own.push_back(json_text::to_qstring(data["number"]));
        }
        say("added " + own.back());

        if (i % 4 == 3) {
            // The middle entry stays ahead of the deletions: at i = 59 it is own[30], while 11
            // numbers, own[0] to own[10], are gone.
            const QString number = own[own.size() / 2];
            if (const std::optional<Json> opened = stored(number)) {
                Json edited = *opened;
                edited["comment"] = json_text::to_std("edited by " + tag);
                // The untouched copy goes along with the edited one, so the save can tell whether
                // the stored record changed in between.
                client_service::save_client_record(edited, opened, false);
                say("edited " + number);
            }
        }
        if (i % 5 == 4 && next_to_delete < own.size()) {
            client_service::delete_client(own[next_to_delete]);
            say("deleted " + own[next_to_delete++]);
        }
        if (i % 10 == 9) {
            // The code is proposed from the branches this process knows, so two writers may
            // propose the same one. What add_branch returns is reported, not the proposal.
            const QString proposed = branch_service::generate_branch_code(register_cache::cities());
            const QString code_given = branch_service::add_branch(
                proposed, Json::object({{"name", json_text::to_std(tag)}}), true);
            say("branch " + code_given);
        }
        if (i % 8 == 0) {
            // The number depends on i alone, so all writers type the same ones: 04/000000,
            // 04/000008 and so on to 04/000056. They do not go into own, so no writer deletes
            // them.
            const QString number =
                CONTESTED + QStringLiteral("/%1").arg(i, 6, 10, QLatin1Char('0'));
            try {
                client_service::save_client_record(client(number, CONTESTED, name), std::nullopt,
                                                   false);
                say("added " + number);
            } catch (const UserError& refusal) {
                // Only a UserError counts as a refusal. An exception of another type leaves the
                // function before "done" is said, and the parent's check of the last line fails.
                say("refused " + number + ": " + refusal.message());
            }
        }
    }
    say(QStringLiteral("done"));
    return 0;
}

} // namespace

class ServerProcesses : public QObject {
    Q_OBJECT

private slots:
    void three_programs_add_edit_and_delete_at_once() {
        SKIP_WITHOUT_SERVER();
        test_env::fresh_data_dir();
        const QString conninfo = test_server::fresh_database();
        store::install(std::make_unique<store::ServerStore>(conninfo));
        for (const QString& code : BRANCHES + QStringList{CONTESTED})
            branch_service::add_branch(code, Json::object({{"name", json_text::to_std(code)}}));

        // With 60 rounds a writer adds 60 clients of its own, makes 15 edits, 12 deletes and 6
        // branches, and tries 8 contested numbers.
        constexpr int ROUNDS = 60;
        std::vector<std::unique_ptr<Child>> writers;
        for (const char* tag : {"A", "B", "C"})
            writers.push_back(std::make_unique<Child>(
                QStringLiteral("writer"),
                QStringList{conninfo, QString::fromLatin1(tag), QString::number(ROUNDS)}));
        QSet<QString> added;
        QSet<QString> deleted;
        QSet<QString> edited;
        QStringList branches;
        int refused = 0;
        // The children are all made before the first is waited for, so their work overlaps.
        // Reports are read writer by writer and say nothing about the order between programs, so
        // the checks below work on sets.
        for (auto& writer : writers) {
            QVERIFY(writer->finish());
            const QStringList lines = writer->lines();
            // On an empty list value(-1) gives an empty string, so a child that said nothing fails
            // here without an index out of range.
            QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("done"));
            for (const QString& line : lines) {
                // The second word is the number or code. A refusal has a colon after it: "refused
                // 04/000008: ..." gives 04/000008.
                const QString what = line.section(QLatin1Char(' '), 1, 1).remove(':');
                if (line.startsWith("added ")) {
                    QVERIFY2(!added.contains(what), qPrintable("given twice: " + what));
                    added.insert(what);
                } else if (line.startsWith("deleted ")) {
                    deleted.insert(what);
                } else if (line.startsWith("edited ")) {
                    edited.insert(what);
                } else if (line.startsWith("branch ")) {
                    QVERIFY2(!branches.contains(what), qPrintable("code given twice: " + what));
                    branches << what;
                } else if (line.startsWith("refused ")) {
                    QVERIFY(line.contains(QStringLiteral("Номер договора уже занят")));
                    ++refused;
                }
            }
        }
        QVERIFY(refused > 0); // the contested numbers met each other

        // Drops what the parent has cached, so the comparison is with what the children left on
        // the server.
        register_cache::reset();
        QSet<QString> present;
        for (const Json& record : register_cache::clients()) {
            const QString number = json_text::member_text(record, "number");
            QVERIFY2(!present.contains(number), qPrintable("stored twice: " + number));
            present.insert(number);
        }
        // Comparing the two flags with != demands exactly one of them: present and deleted means
        // it came back, neither means it was lost.
        for (const QString& number : added)
            QVERIFY2(present.contains(number) != deleted.contains(number),
                     qPrintable("lost or back after its delete: " + number));
        // Also catches a stored record that no writer reported. With each contested number taken
        // once, 180 + 8 added less 36 deleted leaves 152.
        QCOMPARE(present.size(), added.size() - deleted.size());
        // Some early edits are deleted later, such as own[2], edited at i = 3. They must be
        // skipped, because stored() would have no record to dereference.
        for (const QString& number : edited)
            if (!deleted.contains(number))
                QVERIFY(json_text::member_text(*stored(number), "comment")
                            .startsWith(QStringLiteral("edited by ")));
        for (const QString& code : branches)
            QVERIFY(register_cache::cities().contains(json_text::to_std(code)));
        store::install(nullptr);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const child_process::Roles roles{{"writer", writer_role}};
    // Must come before the test object runs: a child plays its role and returns that status, and
    // does not start the test and more children.
    if (const std::optional<int> status =
            child_process::run_if_child(QCoreApplication::arguments(), roles))
        return *status;
    ServerProcesses test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_processes.moc"
