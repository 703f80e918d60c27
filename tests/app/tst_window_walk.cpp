// The program on the real window system with the demo register: on Linux the
// xcb platform under a private Xvfb, on Windows the windows platform (under
// Wine, on the fonts Wine finds, which lack signs the program draws). The
// program walks its own window (KESTRO_WINDOW_WALK): every page, the card of
// a client priced in lari and dollars, the edit form of a client whose
// phone code is not in the list, the add form with its phone-code list
// open; then it closes the window the normal way. It must stay up through
// all of it, show the codes in the phone-code boxes, keep the list to a
// list's size, and store its window state on the way out.

#include "core/json.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <map>

namespace {

// A step's note: its name, then key=value pairs (a value runs to the next
// " key=").
struct Note {
    QString step;
    std::map<QString, QString> values;
    int number(const QString& key) const {
        const auto found = values.find(key);
        return found == values.end() ? -1 : found->second.toInt();
    }
    QString text(const QString& key) const {
        const auto found = values.find(key);
        return found == values.end() ? QString() : found->second;
    }
};

Note parse(const QString& line) {
    Note note;
    const qsizetype space = line.indexOf(u' ');
    note.step = line.left(space);
    if (space < 0)
        return note;
    const QString rest = line.mid(space + 1);
    static const QRegularExpression key(QStringLiteral("(?:^| )([a-z-]+)="));
    auto matches = key.globalMatch(rest);
    QString name;
    qsizetype from = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (!name.isEmpty())
            note.values[name] = rest.mid(from, match.capturedStart() - from);
        name = match.captured(1);
        from = match.capturedEnd();
    }
    if (!name.isEmpty())
        note.values[name] = rest.mid(from);
    return note;
}

} // namespace

class TestWindowWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void walk_through_the_window();

private:
    QString data_dir;
};

void TestWindowWalk::initTestCase() {
    // The demo register, with one client whose phones came in from a
    // workbook: their code is "+995" alone, which the list does not hold.
    data_dir = QDir(test_env::temp_dir()).filePath(QStringLiteral("data"));
    QProcess maker;
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(QStringLiteral(KESTRO_DEMO_REGISTER), {data_dir});
    QVERIFY2(maker.waitForFinished(60000) && maker.exitCode() == 0, maker.readAll().constData());
    const QString clients_file = QDir(data_dir).filePath(QStringLiteral("clients.json"));
    Json clients = Json::parse(test_env::read_file(clients_file).toStdString());
    bool changed = false;
    for (Json& client : clients)
        if (client["phones"].size() == 2) {
            for (Json& phone : client["phones"])
                phone["code"] = "+995";
            changed = true;
            break;
        }
    QVERIFY(changed);
    test_env::write_file(clients_file, QByteArray::fromStdString(clients.dump(4)));
}

void TestWindowWalk::walk_through_the_window() {
    const QString notes_file = QDir(test_env::temp_dir()).filePath(QStringLiteral("walk.txt"));
    const QString config_dir = test_env::temp_dir();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRO_DATA_DIR"), data_dir);
    env.insert(QStringLiteral("KESTRO_WINDOW_WALK"), QDir::toNativeSeparators(notes_file));
    env.insert(QStringLiteral("TMPDIR"), test_env::temp_dir()); // a private instance mark
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_dir);
    env.remove(QStringLiteral("QT_QPA_FONTDIR")); // the system's fonts, not the tests'
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
#ifdef _WIN32
    QSettings state(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
    state.clear();
    state.sync();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KESTRO_BINARY), {});
#else
    const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    QVERIFY2(!xvfb_run.isEmpty(), "xvfb-run is missing (scripts/install-deps installs xvfb)");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(xvfb_run,
                  {QStringLiteral("-a"), QStringLiteral("-s"),
                   QStringLiteral("-screen 0 1600x900x24"), QStringLiteral(KESTRO_BINARY)});
#endif
    const bool finished = program.waitForFinished(180000);
    const QByteArray output = program.readAll();
    QFile file(notes_file);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QString told =
        lines.join(u'\n') + QStringLiteral("\n--- the program said:\n") + QString::fromUtf8(output);
    if (!finished)
        program.kill();
    QVERIFY2(finished, qPrintable(QStringLiteral("the walk did not end:\n") + told));
    QVERIFY2(
        program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
        qPrintable(QStringLiteral("the program ended with %1:\n").arg(program.exitCode()) + told));

    std::map<QString, Note> notes;
    QStringList steps;
    for (const QString& line : lines) {
        const Note note = parse(line);
        steps << note.step;
        notes[note.step] = note;
    }
    QCOMPARE(steps, QStringList({"start", "home", "branches", "clients", "settings", "card", "edit",
                                 "cancel", "phone-codes", "closing"}));
#ifdef _WIN32
    QCOMPARE(notes["start"].text("platform"), QStringLiteral("windows"));
#else
    QCOMPARE(notes["start"].text("platform"), QStringLiteral("xcb"));
#endif
    QVERIFY(notes["branches"].number("rows") > 0);
    QVERIFY(notes["clients"].number("rows") > 0);
    // The table and its header draw in the application's font, the fonts
    // the program carries included, even where the platform sets item views
    // fonts of their own (Windows).
    for (const char* key : {"table-fonts", "header-fonts"}) {
        const QString fonts = notes["clients"].text(key);
        QVERIFY2(fonts.endsWith(QStringLiteral("DejaVu Sans,Noto Sans,Noto Sans Armenian")),
                 qPrintable(QStringLiteral("%1: %2").arg(key, fonts)));
    }
    // The card's client is priced in lari and dollars, as its cell says.
    const QString amount = notes["card"].text("amount");
    QVERIFY2(amount.contains(QStringLiteral("₾")) && amount.contains(QStringLiteral("$")) &&
                 amount.contains(QStringLiteral(" · ")),
             qPrintable(amount));
    // The unlisted code shows in the edit form's box, whole.
    const Note& edit = notes["edit"];
    QCOMPARE(edit.text("text"), QStringLiteral("+995"));
    QVERIFY2(edit.number("need") > 0 && edit.number("need") <= edit.number("room"),
             qPrintable(lines.join(u'\n')));
    // The add form's box shows its first code whole; its list is a list's
    // size, wide enough for every entry.
    const Note& codes = notes["phone-codes"];
    QVERIFY2(codes.text("text").endsWith(QStringLiteral("+995")), qPrintable(codes.text("text")));
    QVERIFY2(codes.number("need") > 0 && codes.number("need") <= codes.number("room"),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(codes.number("popup") > 0 && codes.number("popup") < codes.number("screen") / 3,
             qPrintable(lines.join(u'\n')));
    QVERIFY2(codes.number("widest-entry") <= codes.number("entry-room"),
             qPrintable(lines.join(u'\n')));

    // The window's closing steps ran: its state is stored.
#ifdef _WIN32
    state.sync();
    QVERIFY2(state.contains("geometry") && state.contains("maximized"),
             qPrintable(state.allKeys().join(", ")));
#else
    const QByteArray stored =
        test_env::read_file(QDir(config_dir).filePath("Kestro/MainWindow.conf"));
    QVERIFY2(stored.contains("geometry=") && stored.contains("maximized="), stored.constData());
#endif
}

QTEST_GUILESS_MAIN(TestWindowWalk)
#include "tst_window_walk.moc"
