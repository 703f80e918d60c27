#pragma once
// Where the register lives: the data folder on this computer (the default:
// clients.json and cities.json, nothing to install) or a PostgreSQL server
// shared by offices in several cities. The register cache and the services
// reach it through this one interface and never ask which home it is.
//
// A change is made in a write session (Change): while one lives, nobody
// else changes the register (the folder's lock; on the server, one
// transaction holding the register's write lock), and the register cache has
// been brought up to date at its start, so the rules are checked on what is
// stored now. The session's operations write at once (the folder) or when
// it is committed (the server); a session that ends without commit() leaves
// nothing of its server writes behind. Either way the register cache holds
// what was written once the session has ended well.

#include "core/errors.h"
#include "core/json.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace store {

enum class Home { folder, server };

// One write session; see above.
class Change {
public:
    virtual ~Change() = default;
    Change() = default;
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // Appends a client.
    virtual void add_client(const Json& record) = 0;
    // Replaces the first client numbered `number` (its place in the register
    // stays).
    virtual void replace_client(const QString& number, const Json& record) = 0;
    // Removes every client numbered `number` (none is no error).
    virtual void delete_client(const QString& number) = 0;
    // An import: `branches` are the new branches (code → record, in the order
    // to list them), `records` the clients to append and `updates` the
    // records that replace the stored client of the same number (its place
    // stays), all at once.
    virtual void import_batch(const Json& branches, const Json& records, const Json& updates) = 0;
    // Adds a branch at the end of the branches.
    virtual void add_branch(const QString& code, const Json& record) = 0;
    // Replaces a branch's record (its place stays).
    virtual void update_branch(const QString& code, const Json& record) = 0;
    virtual void delete_branch(const QString& code) = 0;
    // Appends an entry to the archive (see archive_service).
    virtual void add_to_archive(const Json& entry) = 0;
    // Removes the archive's entries whose "id" is `id` (none is no error).
    virtual void remove_from_archive(const QString& id) = 0;
    // Makes the session's writes the register's. Raises StorageError when
    // that fails; nothing of the session is then stored.
    virtual void commit() = 0;
};

class Store {
public:
    virtual ~Store() = default;
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    virtual Home home() const = 0;
    // Where the register lives, for the user ("папка …", "сервер …").
    virtual QString location() const = 0;
    // Brings the register cache up to date with the register (reads only
    // what changed; cheap when nothing did).
    virtual void refresh() = 0;
    // Begins a write session. May raise StorageError (the folder locked by
    // another program for too long, the server gone) before anything is
    // written.
    virtual std::unique_ptr<Change> begin() = 0;
    // Stores what migration brought up to date in the register cache (the
    // folder writes the records back; the server keeps its records as given
    // and migrates them in memory at every load).
    virtual void write_back_migrated() = 0;
    // The archive's entries as stored now, in the order they were added (an
    // array; inside a session, what the session sees). May raise
    // StorageError.
    virtual Json archive() = 0;
};

// The store of a register that cannot be reached (a server that did not
// answer at start): it lists nothing, and every change raises StorageError
// with `message`, so nothing is written anywhere else. The window keeps the
// user's question to try again open over it.
class UnavailableStore : public Store {
public:
    UnavailableStore(Home home, QString where, QString message)
        : home_(home), where_(std::move(where)), message_(std::move(message)) {}
    Home home() const override { return home_; }
    QString location() const override { return where_; }
    void refresh() override;
    std::unique_ptr<Change> begin() override { throw StorageError(message_); }
    void write_back_migrated() override {}
    Json archive() override { return Json::array(); }
    const QString& message() const { return message_; }

private:
    Home home_;
    QString where_;
    QString message_;
};

// The store the program works on: the data folder unless another one was
// installed. Never null.
Store& current();
// Installs another store (the server, or the folder again with nullptr).
// The register cache forgets what it held.
void install(std::unique_ptr<Store> store);

// One write session of the current store while it lives (or the session
// this thread is in already, which an inner one joins). Without commit()
// nothing of its server writes stays.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Change& change() { return *active_; }
    // Commits the session (an inner one leaves that to the outer one).
    void commit();

private:
    std::unique_ptr<Change> owned_;
    Change* active_ = nullptr;
};

// Runs `work` inside one write session of the current store and commits it
// when `work` returns normally; an exception leaves the session uncommitted
// and passes on. Sessions nest: an inner one runs inside the outer one.
void write(const std::function<void(Change&)>& work);
// The session this thread is in, if any.
Change* active_change();

// Called (on the GUI thread) when another program changed the register and
// the store heard of it (the server's notifications); the window lists the
// page shown again. An empty function removes the listener.
void set_change_listener(std::function<void()> listener);
// Stores call this when they hear of an outside change.
void notify_outside_change();

} // namespace store
