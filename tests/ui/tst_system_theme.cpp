// The desktop's dark-mode answer. On Linux it is asked of a fake settings
// portal on a private session bus and of a fake gsettings program; on Windows
// of the AppsUseLightTheme value in the registry (of the test's own Wine
// prefix when run under Wine). Nothing of the real desktop is read on Linux.

#include "core/config/settings.h"
#include "support/test_env.h"
#include "ui/qt/theme.h"
#include "ui/qt/themes/dark.h"
#include "ui/qt/utils/system_theme.h"

#include <QApplication>
#include <QtTest>

using system_theme::Answer;

// Checks how system_theme::query() settles on dark, light or no preference by arranging its
// sources and then asking. On Linux a FakePortal runs in its own thread on a private bus, and a
// generated script plays gsettings; use_portal and use_gsettings switch them for each case. On
// Windows the tests write the registry value and restore the original at the end. Because query()
// remembers a recent answer, sources are set before the first call, and a test that changes them
// must forget that answer to see the change. Cleanup drops the remembered state after each case.
Q_DECLARE_METATYPE(Answer)

#ifndef _WIN32

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>

namespace {

// The name and path under which desktops publish the real portal, so the code under test finds the
// fake one by its ordinary lookup.
const QString kPortalService = "org.freedesktop.portal.Desktop";
const QString kPortalPath = "/org/freedesktop/portal/desktop";

// The shapes a reply can take, from well formed to absent; the test rows choose one and Read()
// acts it out.
enum class Reply { DoubleWrapped, SingleWrapped, Error, WrongType, Silent };

} // namespace

// Needed for Reply to be a test data column. It stands outside the unnamed namespace because the
// macro specializes a Qt template, which must happen at global scope.
Q_DECLARE_METATYPE(Reply)

// Answers Read("org.freedesktop.appearance", "color-scheme") as told.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test thread sets these while Read() runs in the portal's thread.
    std::atomic<Reply> reply{Reply::DoubleWrapped};
    std::atomic<uint> value{0};

public slots:
    // Exported as a D-Bus method under the interface named in the class info. After sendErrorReply
    // the returned value is not sent, so the empty returns only satisfy the signature.
    QDBusVariant Read(const QString& name_space, const QString& key) {
        if (name_space != "org.freedesktop.appearance" || key != "color-scheme") {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "unknown setting");
            return {};
        }
        // The return type is already one D-Bus variant. Putting another QDBusVariant inside gives
        // a variant in a variant around the number, while the single form holds the number
        // directly; query() must unpack both.
        switch (reply.load()) {
        case Reply::DoubleWrapped:
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(value.load()))));
        case Reply::SingleWrapped:
            return QDBusVariant(QVariant(value.load()));
        case Reply::WrongType:
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString("dark")))));
        case Reply::Silent:
            // Turns off the automatic reply, so the caller is left waiting until its own timeout.
            setDelayedReply(true); // and never answer
            return {};
        case Reply::Error:
            break;
        }
        sendErrorReply("org.freedesktop.DBus.Error.Failed", "portal broken");
        return {};
    }
};

class TestSystemTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Also runs after each data row. Without it a row could get the previous row's remembered
    // answer, or find the portal still marked as unresponsive after the silent case.
    void cleanup() {
        system_theme::force_answer(std::nullopt);
        system_theme::forget_unresponsive_portal();
        system_theme::forget_recent_answer();
    }

    void answer_data();
    void answer();
    void hung_portal_is_skipped_for_a_while();
    void forced_answer_wins();
    void applying_the_theme_asks_the_desktop_afresh();

private:
    void use_portal(bool present);
    void use_gsettings(const QString& output);

    QProcess bus_daemon;
    QString bin_dir;
    QThread portal_thread;
    // Stays null when setup stops before creating it, which cleanupTestCase checks.
    FakePortal* portal = nullptr;
    // Tells whether the portal's bus name is currently held, so use_portal asks the bus only when
    // the state has to change.
    bool portal_registered = false;
};

void TestSystemTheme::initTestCase() {
    const QString config = QDir(test_env::temp_dir()).filePath("session.conf");
    // A bus of our own that starts no services.
    test_env::write_file(config, "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:tmpdir=/tmp</listen>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n");
    // Staying in the foreground keeps the daemon a child that cleanupTestCase can terminate, and
    // the address it prints to standard output is read below.
    bus_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!bus_daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not available");
    QVERIFY(bus_daemon.waitForReadyRead(5000));
    const QByteArray address = bus_daemon.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Must precede the first sessionBus() call, since Qt opens that connection once and then keeps
    // it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    bin_dir = test_env::temp_dir();
    // Replaces the whole search path, so a real gsettings cannot be found. It has to come after
    // dbus-daemon is started, because that program is itself found through the old path.
    qputenv("PATH", QFile::encodeName(bin_dir));

    portal_thread.start();
    portal = new FakePortal;
    // query() returns its result directly, so the calling thread may be blocked meanwhile; in a
    // thread of its own the portal can still run Read(). An object with a parent could not be
    // moved.
    portal->moveToThread(&portal_thread);
    // A second, named connection makes the portal a separate peer on the bus, apart from the one
    // sessionBus() gives.
    QDBusConnection portal_bus =
        QDBusConnection::connectToBus(QString::fromUtf8(address), "portal");
    QVERIFY(portal_bus.isConnected());
    // Only the object is registered here. The service name is claimed later by use_portal, so
    // cases can start with no portal at all.
    QVERIFY(portal_bus.registerObject(kPortalPath, portal, QDBusConnection::ExportAllSlots));
}

void TestSystemTheme::cleanupTestCase() {
    if (portal) {
        // Disconnecting first stops new calls. The deletion then happens in the portal's own
        // thread, at the latest when it finishes, and the wait is needed because a QThread must
        // not be destroyed while running.
        QDBusConnection::disconnectFromBus("portal");
        portal->deleteLater();
        portal_thread.quit();
        portal_thread.wait();
    }
    // Outside the portal check, so a daemon that started is stopped even if setup failed before
    // the portal was made.
    if (bus_daemon.state() != QProcess::NotRunning) {
        bus_daemon.terminate();
        bus_daemon.waitForFinished(5000);
    }
}

void TestSystemTheme::use_portal(bool present) {
    // Refers to the existing connection by name; it opens no new one.
    QDBusConnection portal_bus("portal");
    if (present && !portal_registered)
        QVERIFY(portal_bus.registerService(kPortalService));
    if (!present && portal_registered)
        QVERIFY(portal_bus.unregisterService(kPortalService));
    // Reached only on success: a failed QVERIFY returns from this helper, leaving the flag at the
    // state last confirmed.
    portal_registered = present;
}

// An empty `output` removes the program; "fail" makes it exit with an error.
void TestSystemTheme::use_gsettings(const QString& output) {
    const QString path = QDir(bin_dir).filePath("gsettings");
    QFile::remove(path);
    if (output.isEmpty())
        return;
    // The script answers only the exact query for the color-scheme key and fails on anything else.
    // Its interpreter has an absolute path and it uses shell built-ins, so it works with the
    // reduced PATH.
    QByteArray script = "#!/bin/sh\n"
                        "[ \"$1 $2 $3\" = \"get org.gnome.desktop.interface color-scheme\" ] || "
                        "exit 1\n";
    // The row's single quotes are printed too: 'prefer-dark' arrives with its quotes, as gsettings
    // prints strings.
    script += output == "fail" ? QByteArray("exit 1\n") : "echo \"" + output.toUtf8() + "\"\n";
    test_env::write_file(path, script);
    // Without the execute permission the script could not be started and would look like a missing
    // program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSystemTheme::answer_data() {
    QTest::addColumn<bool>("portal_present");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("gsettings");
    QTest::addColumn<Answer>("expected");
    // The portal wins over gsettings whenever it has a preference.
    QTest::newRow("portal dark") << true << Reply::DoubleWrapped << 1u << "'prefer-light'"
                                 << Answer::Dark;
    // The gsettings text says the opposite of the portal here and in the row above, so a mix-up of
    // the two sources would show.
    QTest::newRow("portal light") << true << Reply::DoubleWrapped << 2u << "'prefer-dark'"
                                  << Answer::Light;
    QTest::newRow("portal wrapping once")
        << true << Reply::SingleWrapped << 1u << "" << Answer::Dark;
    // Portal value 0 means no preference, so the decision passes to gsettings.
    QTest::newRow("portal without preference, gsettings dark")
        << true << Reply::DoubleWrapped << 0u << "'prefer-dark'" << Answer::Dark;
    QTest::newRow("nobody has a preference")
        << true << Reply::DoubleWrapped << 0u << "'default'" << Answer::None;
    // A number other than 1 or 2 counts as no preference rather than as dark or light.
    QTest::newRow("unknown portal value")
        << true << Reply::DoubleWrapped << 7u << "" << Answer::None;
    QTest::newRow("portal error, gsettings light")
        << true << Reply::Error << 0u << "'prefer-light'" << Answer::Light;
    QTest::newRow("portal answers text") << true << Reply::WrongType << 1u << "" << Answer::None;
    // This row waits for the portal call to time out before gsettings is asked.
    QTest::newRow("portal silent, gsettings dark")
        << true << Reply::Silent << 0u << "'prefer-dark'" << Answer::Dark;
    QTest::newRow("no portal, gsettings dark")
        << false << Reply::DoubleWrapped << 0u << "'prefer-dark'" << Answer::Dark;
    QTest::newRow("no portal, gsettings light")
        << false << Reply::DoubleWrapped << 0u << "'prefer-light'" << Answer::Light;
    QTest::newRow("no portal, gsettings fails")
        << false << Reply::DoubleWrapped << 0u << "fail" << Answer::None;
    QTest::newRow("no portal, no gsettings")
        << false << Reply::DoubleWrapped << 0u << "" << Answer::None;
}

void TestSystemTheme::answer() {
    QFETCH(bool, portal_present);
    QFETCH(Reply, reply);
    QFETCH(uint, value);
    QFETCH(QString, gsettings);
    QFETCH(Answer, expected);
    use_portal(portal_present);
    portal->reply = reply;
    portal->value = value;
    use_gsettings(gsettings);
    QCOMPARE(system_theme::query(), expected);
    // An answer is reused for a moment, then the desktop is asked again.
    if (portal_present && reply == Reply::DoubleWrapped) {
        // Flips the portal's value under the remembered answer: with 1 the first result is Dark,
        // the value becomes 2, the next query still says Dark, and after forgetting it says Light.
        // Values 0 and 7 become 1, so a remembered None must likewise give way to Dark.
        portal->value = value == 1 ? 2u : 1u;
        QCOMPARE(system_theme::query(), expected);
        system_theme::forget_recent_answer();
        QCOMPARE(system_theme::query(), value == 1 ? Answer::Light : Answer::Dark);
    }
}

void TestSystemTheme::hung_portal_is_skipped_for_a_while() {
    use_portal(true);
    use_gsettings("'prefer-dark'");
    portal->reply = Reply::Silent;
    // The silent portal times out and gsettings supplies Dark; this call also marks the portal as
    // unresponsive.
    QCOMPARE(system_theme::query(), Answer::Dark);
    // The portal recovers, but is not asked again at once: no second wait.
    portal->reply = Reply::DoubleWrapped;
    portal->value = 2;
    // Without this the next Dark could come from the remembered answer and would not show that the
    // portal was skipped.
    system_theme::forget_recent_answer();
    QCOMPARE(system_theme::query(), Answer::Dark);
    // Both memories must go: the mark, so the portal is asked, and the recent answer, so that
    // anything is asked at all.
    system_theme::forget_unresponsive_portal();
    system_theme::forget_recent_answer();
    QCOMPARE(system_theme::query(), Answer::Light);
    // An error reply is no reason to stop asking.
    portal->reply = Reply::Error;
    system_theme::forget_recent_answer();
    QCOMPARE(system_theme::query(), Answer::Dark);
    portal->reply = Reply::DoubleWrapped;
    system_theme::forget_recent_answer();
    // Only the recent answer was forgotten, yet the portal's Light is back, so the error left no
    // mark.
    QCOMPARE(system_theme::query(), Answer::Light);
}

void TestSystemTheme::forced_answer_wins() {
    use_portal(true);
    portal->reply = Reply::DoubleWrapped;
    portal->value = 1;
    QCOMPARE(system_theme::query(), Answer::Dark);
    // Takes effect at once, even though Dark was remembered a moment ago.
    system_theme::force_answer(Answer::Light);
    QCOMPARE(system_theme::query(), Answer::Light);
    // None is itself an answer that can be forced; only nullopt lifts the forcing.
    system_theme::force_answer(Answer::None);
    QCOMPARE(system_theme::query(), Answer::None);
    system_theme::force_answer(std::nullopt);
    QCOMPARE(system_theme::query(), Answer::Dark);
}

void TestSystemTheme::applying_the_theme_asks_the_desktop_afresh() {
    test_env::fresh_data_dir();
    // With this setting the theme follows the desktop's answer.
    settings::set_theme("system");
    use_portal(true);
    portal->reply = Reply::DoubleWrapped;
    portal->value = 2;
    // Painting has just asked: the light answer is fresh.
    QCOMPARE(system_theme::query(), Answer::Light);
    // The desktop turns dark; the installed sheet must not keep the old answer.
    portal->value = 1;
    // The recent answer is deliberately not forgotten beforehand: apply_theme has to get past the
    // remembered Light by itself.
    theme::apply_theme(*qApp);
    QCOMPARE(qApp->styleSheet(), theme::build_qss(DARK_THEME));
    // The palette must turn dark together with the sheet.
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(24, 24, 28));
    qApp->setStyleSheet(QString());
}

#else // Windows: the registry

#include <windows.h>

#include <optional>

namespace {

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";

// Empty when the value is absent or is not a DWORD, since the flag restricts the accepted type.
// The size goes in as the buffer's capacity, so it must be set before the call.
std::optional<DWORD> light_theme_value() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Sets the value as Windows keeps it (a DWORD), or removes it.
void set_light_theme_value(std::optional<DWORD> value) {
    // Writing also creates the key if it is absent. The result of a deletion is not checked,
    // because the value may already be missing.
    if (value)
        QCOMPARE(RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightTheme, REG_DWORD,
                                 &*value, sizeof(DWORD)),
                 LONG(ERROR_SUCCESS));
    else
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, kAppsUseLightTheme);
}

} // namespace

class TestSystemTheme : public QObject {
    Q_OBJECT

private slots:
    // Taken before any test writes, so the user's own value can be put back. If there was none,
    // the restore removes the value again.
    void initTestCase() { original = light_theme_value(); }
    void cleanupTestCase() { set_light_theme_value(original); }
    void cleanup() {
        system_theme::force_answer(std::nullopt);
        system_theme::forget_recent_answer();
    }

    void answer_data();
    void answer();
    void forced_answer_wins();
    void applying_the_theme_asks_the_desktop_afresh();

private:
    // Empty means the value did not exist, which differs from a stored 0.
    std::optional<DWORD> original;
};

void TestSystemTheme::answer_data() {
    QTest::addColumn<int>("value"); // -1: no value
    QTest::addColumn<Answer>("expected");
    // The value says whether apps use the light theme, so 0 stands for dark.
    QTest::newRow("apps in dark mode (0)") << 0 << Answer::Dark;
    QTest::newRow("apps in light mode (1)") << 1 << Answer::Light;
    QTest::newRow("no value (Windows before 10)") << -1 << Answer::None;
}

void TestSystemTheme::answer() {
    QFETCH(int, value);
    QFETCH(Answer, expected);
    // The column's -1 becomes an empty optional, which deletes the value instead of writing it.
    set_light_theme_value(value < 0 ? std::nullopt : std::optional<DWORD>(DWORD(value)));
    QCOMPARE(system_theme::query(), expected);
    if (value < 0)
        return;
    // An answer is reused for a moment, then the registry is read again.
    set_light_theme_value(DWORD(value == 1 ? 0 : 1));
    QCOMPARE(system_theme::query(), expected);
    system_theme::forget_recent_answer();
    // For the row with 1: Light is read, 0 is written, Light is still returned, and only after
    // forgetting does the answer become Dark.
    QCOMPARE(system_theme::query(), value == 1 ? Answer::Dark : Answer::Light);
}

void TestSystemTheme::forced_answer_wins() {
    // The registry keeps 0 throughout, so the final Dark shows that lifting the forcing returns to
    // the real source.
    set_light_theme_value(DWORD(0));
    QCOMPARE(system_theme::query(), Answer::Dark);
    system_theme::force_answer(Answer::Light);
    QCOMPARE(system_theme::query(), Answer::Light);
    system_theme::force_answer(std::nullopt);
    QCOMPARE(system_theme::query(), Answer::Dark);
}

void TestSystemTheme::applying_the_theme_asks_the_desktop_afresh() {
    test_env::fresh_data_dir();
    settings::set_theme("system");
    set_light_theme_value(DWORD(1));
    // This query makes Light the remembered answer, which apply_theme must not use after the
    // change below.
    QCOMPARE(system_theme::query(), Answer::Light);
    // Windows turns dark; the installed sheet must not keep the old answer.
    set_light_theme_value(DWORD(0));
    theme::apply_theme(*qApp);
    QCOMPARE(qApp->styleSheet(), theme::build_qss(DARK_THEME));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(24, 24, 28));
    qApp->setStyleSheet(QString());
}

#endif

// Shared by both platform branches, which each define a class of this name. It supplies the
// QApplication whose sheet and palette are checked.
QTEST_MAIN(TestSystemTheme)
#include "tst_system_theme.moc"
