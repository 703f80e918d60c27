#pragma once
// The tests' PostgreSQL server: ctest starts a throwaway one
// (tests/support/pg-server) and names the file holding its connection
// string in KESTRO_TEST_POSTGRES. Each test case takes a new database of its
// own on it.

#include <QString>
#include <QVariant>

namespace test_server {

// The connection string of the tests' server, or empty when there is none.
QString server();
// Makes a new empty database and returns its connection string.
QString fresh_database();
// Runs one statement on a database (as the tests' superuser) and returns the
// first column of its first row, if any. Fails the test on an error.
QVariant query(const QString& conninfo, const QString& sql);
// The same with bound values (`?` in `sql`), as another program would write.
QVariant query(const QString& conninfo, const QString& sql, const QVariantList& values);
// The server process's id serving the store's connection (to end it).
// Ends every other connection to that database (as a server restart would).
void drop_connections(const QString& conninfo);

} // namespace test_server

// Skips the running test where no test server runs (a build without the
// server store, or a run outside ctest).
#define SKIP_WITHOUT_SERVER()                                                                      \
    do {                                                                                           \
        if (test_server::server().isEmpty())                                                       \
            QSKIP("No PostgreSQL test server (ctest starts one)");                                 \
    } while (false)
