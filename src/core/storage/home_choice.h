#pragma once
// Which home this computer's program works on: the data folder (the
// default) or a PostgreSQL server named by a libpq connection string. The
// choice is this computer's own (Qt's per-user settings, beside the window's
// state); an administrator can name the server in the environment instead
// (KESTRO_DATABASE), which then wins. No password is ever stored here: the
// server's password comes from PostgreSQL's own password file.

#include <QString>

#include <optional>

namespace home_choice {

inline constexpr char DATABASE_VARIABLE[] = "KESTRO_DATABASE";

// The connection form's fields.
struct ServerFields {
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString sslmode; // "" (libpq's default), "disable", "prefer", "require", "verify-full", ...
};

struct Choice {
    bool server = false;
    QString connection;            // the libpq connection string, for the server
    bool from_environment = false; // named by KESTRO_DATABASE
};

// Whether this build can work on a server at all (Qt SQL's PostgreSQL driver).
bool server_supported();

// The choice in force: KESTRO_DATABASE when set, otherwise the one stored.
Choice current();
// Stores this computer's choice.
void store(const Choice& choice);

// A connection string from the fields (values quoted where libpq needs it;
// empty fields left out).
QString connection_string(const ServerFields& fields);
// The fields of a connection string (what the form can show).
ServerFields fields_of(const QString& connection);

// Puts the program on the chosen home: the folder, or a connection to the
// server. On a server that cannot be reached the program is on no register
// at all (every listing and change says why) and the message is returned;
// the caller offers to try again.
std::optional<QString> open(const Choice& choice);
// Tries a connection string without changing the home: a message for the
// user, and whether it worked.
struct Test {
    bool ok = false;
    QString message;
};
Test test_connection(const QString& connection);

} // namespace home_choice
