/*
 * Gives test cases databases of their own on a shared PostgreSQL server. The connection string
 * read by server() is the base from which fresh_database() derives one for each new database, and
 * the other calls take such a string. Every statement runs over a short-lived connection of its
 * own, opened and removed within query().
 */
#include "support/test_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace test_server {

QString server() {
    // Read once, at the first call; an empty result is kept as well.
    static const QString conninfo = [] {
        const QString path = qEnvironmentVariable("KESTRO_TEST_POSTGRES");
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return QString();
        QString text = QString::fromUtf8(file.readAll()).trimmed();
#ifdef Q_OS_WIN
        // A Windows program (under Wine) reaches the server over TCP: the
        // server also listens on 127.0.0.1.
        text.replace(QRegularExpression(QStringLiteral("host=\\S+")),
                     QStringLiteral("host=127.0.0.1"));
#endif
        return text;
    }();
    return conninfo;
}

QVariant query(const QString& conninfo, const QString& sql) {
    return query(conninfo, sql, {});
}

QVariant query(const QString& conninfo, const QString& sql, const QVariantList& values) {
    // Qt registers connections by name for the whole process, and adding a name again would
    // replace the earlier connection.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString();
    QVariant result;
    {
        // The inner blocks destroy the query and then the database handle before removeDatabase(),
        // which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(conninfo);
        if (!db.open())
            qFatal("test server: %s", qUtf8Printable(db.lastError().text()));
        {
            QSqlQuery q(db);
            bool prepared = true;
            // Without values the statement is executed directly: PostgreSQL cannot prepare
            // commands such as CREATE DATABASE.
            if (!values.isEmpty()) {
                prepared = q.prepare(sql);
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
            }
            if (!prepared || !(values.isEmpty() ? q.exec(sql) : q.exec()))
                qFatal("test server: %s: %s", qUtf8Printable(sql),
                       qUtf8Printable(q.lastError().text()));
            // With no row, or for a statement that is not a SELECT, the result stays an invalid
            // QVariant.
            if (q.isSelect() && q.next())
                result = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString fresh_database() {
    const QString base = server();
    // "t_" and 20 hex digits make a name of 22 characters that starts with a letter, so it needs
    // no quotes in the SQL.
    const QString database =
        QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    query(base, QStringLiteral("CREATE DATABASE ") + database);
    QString conninfo = base;
    // The base string must contain a dbname entry, since only that part is swapped; host and user
    // stay the same.
    conninfo.replace(QRegularExpression(QStringLiteral("dbname=\\S+")),
                     QStringLiteral("dbname=") + database);
    return conninfo;
}

void drop_connections(const QString& conninfo) {
    // The calling connection is left out, as it would otherwise end itself before returning the
    // count.
    query(conninfo, QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> "
                                   "pg_backend_pid()"));
}

} // namespace test_server
