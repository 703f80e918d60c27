/*
 * Settles whether the program works on the data folder or on a server, and puts it there. A choice
 * is read from the environment or the per-user settings, and opening it installs the matching
 * store; if the server store cannot be built, an unavailable store carrying the reason takes its
 * place. Connection strings and form fields are converted both ways, and the parsed fields also
 * supply the server's description in messages. Trying a connection uses a short-lived connection
 * of its own and leaves the installed store alone.
 */
#include "core/storage/home_choice.h"

#include "core/errors.h"
#include "core/storage/store.h"

#ifdef KESTRO_SERVER_STORE
#include "core/storage/server/server_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#endif

#include <QRegularExpression>
#include <QSettings>

#include <memory>

namespace home_choice {

namespace {

// Built directly in the caller, as a QSettings object cannot be copied. Reading and storing both
// go through here, so they meet the same keys.
QSettings choice_settings() {
    return QSettings(QStringLiteral("Kestro"), QStringLiteral("Storage"));
}

const QString HOME_KEY = QStringLiteral("home");
const QString CONNECTION_KEY = QStringLiteral("connection");

// A value as libpq reads it: quoted when it is empty or holds a space, a
// quote or a backslash.
QString quoted(const QString& value) {
    static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString escaped = value;
    // Backslashes are doubled first; the other way round, the backslash added before a quote would
    // be doubled as well. The value a'b becomes 'a\'b'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Only host, port and database name enter the text, so the user name and other keys stay out of
// messages. For host=db port=5432 dbname=reg it ends in db:5432/reg.
QString where_of(const QString& connection) {
    const ServerFields fields = fields_of(connection);
    QString text = QStringLiteral("сервер ") +
                   (fields.host.isEmpty() ? QStringLiteral("localhost") : fields.host);
    if (!fields.port.isEmpty())
        text += QLatin1Char(':') + fields.port;
    if (!fields.dbname.isEmpty())
        text += QLatin1Char('/') + fields.dbname;
    return text;
}

} // namespace

bool server_supported() {
#ifdef KESTRO_SERVER_STORE
    return true;
#else
    return false;
#endif
}

Choice current() {
    const QString named = qEnvironmentVariable(DATABASE_VARIABLE).trimmed();
    // A variable holding only blanks counts as unset; any other value wins without the settings
    // being read.
    if (!named.isEmpty())
        return {true, named, true};
    const QSettings stored = choice_settings();
    Choice choice;
    // Any value but "server", a missing key included, means the folder.
    choice.server = stored.value(HOME_KEY).toString() == QLatin1String("server");
    choice.connection = stored.value(CONNECTION_KEY).toString();
    return choice;
}

void store(const Choice& choice) {
    QSettings stored = choice_settings();
    stored.setValue(HOME_KEY, choice.server ? QStringLiteral("server") : QStringLiteral("folder"));
    // Written for the folder too, so a connection the caller passes along outlives a switch away
    // from the server.
    stored.setValue(CONNECTION_KEY, choice.connection);
    stored.sync();
}

QString connection_string(const ServerFields& fields) {
    QStringList parts;
    const std::pair<const char*, const QString*> keys[] = {{"host", &fields.host},
                                                           {"port", &fields.port},
                                                           {"dbname", &fields.dbname},
                                                           {"user", &fields.user},
                                                           {"sslmode", &fields.sslmode}};
    // Blank fields are skipped, which leaves libpq to apply its own defaults for them.
    for (const auto& [key, value] : keys)
        if (!value->trimmed().isEmpty())
            parts << QString::fromLatin1(key) + QLatin1Char('=') + quoted(value->trimmed());
    return parts.join(QLatin1Char(' '));
}

// Keys without a field, such as connect_timeout, are dropped, so a string rebuilt from the result
// can hold less than the one given. When a key repeats, the last one stands; host and hostaddr
// share one field.
ServerFields fields_of(const QString& connection) {
    ServerFields fields;
    // key=value pairs; a value may be quoted with backslash escapes.
    static const QRegularExpression pair(
        QStringLiteral("(\\w+)\\s*=\\s*('((?:[^'\\\\]|\\\\.)*)'|(\\S+))"));
    auto matches = pair.globalMatch(connection);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Group 3 is the inside of a quoted value and group 4 a bare one; a match fills only one
        // of them.
        QString value = match.captured(3).isNull() ? match.captured(4) : match.captured(3);
        value.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        const QString key = match.captured(1);
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            fields.host = value;
        else if (key == QLatin1String("port"))
            fields.port = value;
        else if (key == QLatin1String("dbname"))
            fields.dbname = value;
        else if (key == QLatin1String("user"))
            fields.user = value;
        else if (key == QLatin1String("sslmode"))
            fields.sslmode = value;
    }
    return fields;
}

std::optional<QString> open(const Choice& choice) {
    if (!choice.server) {
        // A name before :: is looked up among namespaces and types only, so the function store
        // above does not hide the namespace.
        store::install(nullptr);
        return std::nullopt;
    }
#ifdef KESTRO_SERVER_STORE
    try {
        // The server store is built before install is called, so when its constructor throws, the
        // handler's install is the only one made. Exceptions other than StorageError pass to the
        // caller.
        store::install(std::make_unique<store::ServerStore>(choice.connection));
        return std::nullopt;
    } catch (const StorageError& error) {
        store::install(std::make_unique<store::UnavailableStore>(
            store::Home::server, where_of(choice.connection), error.message()));
        return error.message();
    }
#else
    const QString message = QStringLiteral("Эта сборка Kestro работает только с папкой данных: "
                                           "в ней нет драйвера PostgreSQL.");
    store::install(std::make_unique<store::UnavailableStore>(store::Home::server,
                                                             where_of(choice.connection), message));
    return message;
#endif
}

Test test_connection(const QString& connection) {
#ifdef KESTRO_SERVER_STORE
    // A fresh name for each call, because addDatabase replaces an existing connection of the same
    // name.
    const QString name = QStringLiteral("kestro-test-") + QUuid::createUuid().toString();
    Test result;
    {
        // db and the query live in this inner block because they must be gone before
        // removeDatabase, which expects the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        QString options = connection;
        // Added only when the string sets no timeout, so a caller's own limit is kept.
        if (!options.contains(QLatin1String("connect_timeout")))
            options += QStringLiteral(" connect_timeout=5");
        db.setConnectOptions(options.trimmed());
        if (!db.isValid()) {
            result.message = QStringLiteral("В этой сборке нет драйвера PostgreSQL для Qt.");
        } else if (!db.open()) {
            const QSqlError error = db.lastError();
            qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
            result.message = store::describe_server_error(error.text(), error.nativeErrorCode(),
                                                          where_of(connection));
        } else {
            QSqlQuery query(db);
            int version = 0;
            // The chain stops at the first step that fails: without the table the second query is
            // not sent and version stays 0. Over an empty table max gives NULL, which toInt also
            // turns into 0.
            if (query.exec(QStringLiteral("SELECT to_regclass('kestro_schema') IS NOT NULL")) &&
                query.next() && query.value(0).toBool() &&
                query.exec(QStringLiteral("SELECT max(version) FROM kestro_schema")) &&
                query.next())
                version = query.value(0).toInt();
            result.ok = version <= store::SCHEMA_VERSION;
            if (version > store::SCHEMA_VERSION)
                result.message = QStringLiteral("Подключение установлено, но база создана более "
                                                "новой версией Kestro: обновите программу.");
            else if (version == 0)
                result.message = QStringLiteral("Подключение установлено. База пуста: Kestro "
                                                "создаст в ней свои таблицы.");
            else
                result.message = QStringLiteral("Подключение установлено. В базе реестр Kestro.");
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
#else
    (void)connection;
    return {false, QStringLiteral("Эта сборка Kestro работает только с папкой данных: в ней нет "
                                  "драйвера PostgreSQL.")};
#endif
}

} // namespace home_choice
