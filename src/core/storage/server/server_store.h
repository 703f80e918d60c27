#pragma once
// The register on a PostgreSQL server, through Qt SQL's PostgreSQL driver.
//
// Each client is one row: its record's whole JSON text (so members the
// program does not know come back as they went in) beside the columns the
// server searches and joins on (number, branch code, name). Branches are
// rows in the same way. Rows keep the order in which they were added.
//
// Every change is one transaction that first locks the register's one
// change-counter row: writers take turns exactly as on the data folder's
// lock, the register cache is brought up to date inside the transaction, the
// rules are checked on it, and the counter goes up with the change. Contract
// numbers are also unique by a constraint. The commit announces the new
// counter (NOTIFY), and other programs list their page again.
//
// The connection is a libpq connection string ("host=… port=… dbname=…
// user=… sslmode=…"). Passwords come from PostgreSQL's own places (its
// password file, PGPASSFILE, the service file); the program never stores one.

#include "core/storage/store.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace store {

// The schema this program reads and writes.
inline constexpr int SCHEMA_VERSION = 2;
// The channel of the server's notifications.
inline constexpr char NOTIFY_CHANNEL[] = "kestro_register";

class ServerStore : public QObject, public Store {
    Q_OBJECT

public:
    // Connects at once and brings an empty (or older) database to the
    // schema. Raises StorageError with a message naming what to fix.
    explicit ServerStore(QString connection_string);
    ~ServerStore() override;

    Home home() const override { return Home::server; }
    QString location() const override;
    void refresh() override;
    std::unique_ptr<Change> begin() override;
    void write_back_migrated() override {}
    Json archive() override;

    const QString& connection_string() const { return conninfo; }
    // Whether the database holds no client and no branch.
    bool empty_register();
    // The register as stored (records not migrated), for a copy into files.
    struct Contents {
        Json clients = Json::array();
        Json cities = Json::object();
    };
    Contents contents();
    // Writes `clients` and `cities` into an empty register in one
    // transaction; `progress(done, total)` is called on the way and may stop
    // the copy (false: nothing is written). Raises UserError when the
    // register is not empty or two clients share a number.
    void copy_in(const Json& clients, const Json& cities,
                 const std::function<bool(int, int)>& progress = {});

    // The name Qt SQL knows the connection by (tests).
    const QString& connection_name() const { return name; }
    // Whether the server's notifications reach this store.
    bool listening() const { return subscribed; }

private:
    friend class ServerChange;
    void connect_now();
    void close();
    void load_in_transaction();
    // Reads the whole register into the register cache in a transaction of
    // its own (one snapshot of the server's register).
    void read_register();
    // Runs `work` with the connection open; a connection found lost is
    // opened again once.
    void ensure_open();
    void notification(const QString& channel, const QVariant& payload);

    QString conninfo;
    QString name;
    bool open = false;
    bool subscribed = false;
    // The statements with bound values, each prepared once on this
    // connection and from then on only executed (one round trip each);
    // forgotten when the connection closes.
    struct Statements;
    std::unique_ptr<Statements> statements;
    // The driver's notifications, connected once for the store's life (the
    // driver stays the same across reconnections).
    QMetaObject::Connection notifications;
    qint64 seen_change = -1;
    qint64 last_check_ms = 0;
    bool heard = false; // a notification came since the last check
};

// Copies the data folder's register (clients.json and cities.json as stored)
// into the server's empty database, in one transaction; see copy_in.
void copy_folder_to_server(ServerStore& server, const std::function<bool(int, int)>& progress = {});
// Saves the server's register as the data folder's three files in `folder`
// (clients.json, cities.json, and settings.json with this computer's look),
// each in the folder's own layout. Files that are there are replaced
// atomically; raises StorageError when a file cannot be written.
void save_register_as_files(ServerStore& server, const QString& folder);

// A message for the user about a failed connection or statement: what
// failed and what to fix (the server's own text goes to the log).
QString describe_server_error(const QString& driver_text, const QString& state,
                              const QString& where);

} // namespace store
