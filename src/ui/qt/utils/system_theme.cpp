/*
 * Finds the desktop's dark or light mode by asking sources in turn until one gives a definite
 * answer. query() is the way in: a forced answer wins, then one less than a second old, and only
 * then does ask_desktop() go to the sources. Answer::None from a source means "ask the next one",
 * and as a final result that nobody knew. The state lives in plain variables without a lock, so
 * the functions belong on one thread.
 */
#include "ui/qt/utils/system_theme.h"

#include <QtGlobal>

#include <chrono>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QGuiApplication>
#include <QStyleHints>
#endif

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#endif

namespace system_theme {

namespace {

// While set, it outranks the remembered answer and the desktop.
std::optional<Answer> forced;

// The desktop's answer is reused for a moment: painting asks on every
// repaint, and the fallback query starts a process. A change of the desktop's
// mode still shows within a second.
constexpr std::chrono::milliseconds kAnswerLifetime{1000};
struct RecentAnswer {
    Answer answer;
    std::chrono::steady_clock::time_point asked;
};
// Holds None as well, so a desktop without an answer is not asked again on each call either.
std::optional<RecentAnswer> recent;

#ifndef Q_OS_WIN
// A portal that let a call time out is skipped for a while, so that a hung
// portal cannot stall every icon request by the call's timeout.
constexpr std::chrono::seconds kPortalQuietTime{30};
std::optional<std::chrono::steady_clock::time_point> portal_quiet_until;
#endif

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
Answer ask_qt() {
    // The style hints belong to the application object, so before it exists Qt is passed over.
    if (!qGuiApp)
        return Answer::None;
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return Answer::Dark;
    case Qt::ColorScheme::Light:
        return Answer::Light;
    default:
        return Answer::None;
    }
}
#endif

#ifdef Q_OS_WIN
Answer ask_registry() {
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value must not reach toInt(), which would give 0 and so read as dark.
    if (!value.isValid())
        return Answer::None;
    return value.toInt() == 0 ? Answer::Dark : Answer::Light;
}
#else
// The portal answers with the value wrapped in a variant, itself in a variant
// (newer portals may wrap it once only).
Answer ask_portal() {
    if (portal_quiet_until && std::chrono::steady_clock::now() < *portal_quiet_until)
        return Answer::None;
    portal_quiet_until.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Answer::None;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks the caller for up to 500 ms.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // Only a call left without a reply starts the quiet time. Other errors fall to the check below
    // and leave the portal to be asked next time.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        QDBusError(reply).type() == QDBusError::NoReply) {
        portal_quiet_until = std::chrono::steady_clock::now() + kPortalQuietTime;
        return Answer::None;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Answer::None;
    QVariant value = reply.arguments().constFirst();
    // Unwraps layer by layer: a variant in a variant holding 1 takes two rounds and gives dark, a
    // single wrap takes one. The limit of 4 keeps a deeply nested reply from holding the loop.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() != QMetaType::fromType<uint>())
        return Answer::None;
    switch (value.toUInt()) {
    case 1:
        return Answer::Dark;
    case 2:
        return Answer::Light;
    // Any other number, 0 included, counts as no answer, so ask_desktop() goes on to gsettings.
    default:
        return Answer::None;
    }
}

Answer ask_gsettings() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty())
        return Answer::None;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                            QStringLiteral("color-scheme")});
    // Also false when the program could not be started. After a kill the short wait lets the
    // process end before `process` is destroyed.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(100);
        return Answer::None;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Answer::None;
    const QByteArray output = process.readAllStandardOutput();
    // Searched for and not compared, because gsettings prints the value in quotes with a line end.
    if (output.contains("prefer-dark"))
        return Answer::Dark;
    if (output.contains("prefer-light"))
        return Answer::Light;
    return Answer::None;
}
#endif

Answer ask_desktop() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (const Answer answer = ask_qt(); answer != Answer::None)
        return answer;
#endif
#ifdef Q_OS_WIN
    return ask_registry();
#else
    if (const Answer answer = ask_portal(); answer != Answer::None)
        return answer;
    return ask_gsettings();
#endif
}

} // namespace

Answer query() {
    if (forced)
        return *forced;
    const auto now = std::chrono::steady_clock::now();
    if (recent && now - recent->asked < kAnswerLifetime)
        return recent->answer;
    const Answer answer = ask_desktop();
    // The clock is read again because asking can be slow: if it took 1.2 s, an answer stamped with
    // `now` would already be out of date when stored.
    recent = RecentAnswer{answer, std::chrono::steady_clock::now()};
    return answer;
}

void force_answer(std::optional<Answer> answer) {
    // `recent` stays untouched, so after std::nullopt query() may first return a remembered answer
    // under a second old.
    forced = answer;
}

void forget_recent_answer() {
    // A forced answer and the portal's quiet time both stay in force.
    recent.reset();
}

void forget_unresponsive_portal() {
#ifndef Q_OS_WIN
    // The remembered answer is kept, so the portal is asked only once that has run out or been
    // forgotten.
    portal_quiet_until.reset();
#endif
}

} // namespace system_theme
