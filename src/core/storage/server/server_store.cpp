/*
 * Keeps branches, clients and the archive in a PostgreSQL database over one named Qt SQL
 * connection per store, while listings are served from the register cache in memory. One counter
 * row, kestro_register.change, ties the two together: refresh() compares it with seen_change and
 * loads the register again when they differ. A write session, made by begin(), locks that row, so
 * sessions run one after another; it sends each statement first and then makes the same change in
 * the cache. Only commit() raises the counter and announces it; a session destroyed without it
 * rolls back and drops a cache it has changed. A lost connection is closed where the failure is
 * noticed, and ensure_open() makes it again at the next use.
 */
#include "core/storage/server/server_store.h"

#include "core/storage/register_cache.h"
#include "core/storage/register_cache_homes.h"
#include "core/storage/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace store {

namespace {

// How long a listing trusts the register it read without asking the server
// again (the server's notification makes the next listing ask at once).
constexpr qint64 CHECK_INTERVAL_MS = 250;
// How often a write session reads a changed register outside the register's
// lock before it reads it under the lock.
constexpr int READS_BEFORE_LOCKING = 3;
// Rows written per statement by an import or a copy.
constexpr int ROWS_PER_STATEMENT = 1000;
// The advisory lock that keeps two programs from making the schema at once.
constexpr qint64 SCHEMA_LOCK = 0x4b657374726f01;

// The numbered schema steps; step N brings a database from version N-1 to N.
const std::vector<std::vector<const char*>>& schema_steps() {
    // A step's place in this list is its number, and a database that has taken a step does not run
    // it again, so a change to the schema goes in as a new step at the end. A database at version
    // 1, for example, runs only steps[1] (the archive table) and becomes version 2. The position
    // columns carry the order in which things are listed.
    static const std::vector<std::vector<const char*>> steps = {
        {
            "CREATE TABLE kestro_register (singleton boolean PRIMARY KEY DEFAULT true "
            "CHECK (singleton), change bigint NOT NULL)",
            "INSERT INTO kestro_register (singleton, change) VALUES (true, 0)",
            "CREATE TABLE branches (position bigserial NOT NULL, code text PRIMARY KEY, name text, "
            "record text NOT NULL)",
            "CREATE TABLE clients (position bigserial PRIMARY KEY, number text UNIQUE, "
            "city_code text, name text, record text NOT NULL, "
            "row_version integer NOT NULL DEFAULT 1)",
            "CREATE INDEX clients_number_prefix ON clients (number text_pattern_ops)",
            "CREATE INDEX clients_city_code ON clients (city_code)",
        },
        {
            // The clients taken out of work and those deleted lately: each
            // entry's whole JSON text, in the order they were added.
            "CREATE TABLE archive (position bigserial NOT NULL, id text PRIMARY KEY, "
            "entry text NOT NULL)",
        },
    };
    return steps;
}

// The text of a string member for a searched column (NUL cannot be stored
// in a text column; the record's JSON text keeps it escaped), or a null
// value when the member is no text.
QVariant column_text(const Json& record, const char* key) {
    // The null value has a text type and becomes NULL in the column. For clients.number this
    // matters: a UNIQUE column accepts many NULLs, so several clients without a number can be
    // stored, where a second empty text would be refused.
    if (!record.is_object())
        return QVariant(QMetaType::fromType<QString>());
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return QVariant(QMetaType::fromType<QString>());
    QString text = json_text::to_qstring(*found);
    text.remove(QChar(u'\0'));
    return text;
}

// dump() throws on a string that is not valid UTF-8, so such a record fails before its statement
// is sent.
QString record_text(const Json& record) {
    return QString::fromStdString(record.dump());
}

// Many rows in one statement: each column's values are bound as one text
// array (PostgreSQL's array literal: every item quoted, a null item NULL),
// which the statement takes apart with unnest(). The server reads the value
// as data; nothing of it becomes part of a statement.
class TextArray {
public:
    // The first item brings the opening brace and later ones a comma; value() adds the closing
    // brace. The items a"b, a null and an empty text give {"a\"b",NULL,""}. Because every text is
    // quoted, a client named NULL stays a text and is not read as a missing value.
    void add(const QVariant& value) {
        text += text.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
        if (value.isNull()) {
            text += QLatin1String("NULL");
            return;
        }
        text += QLatin1Char('"');
        for (const QChar c : value.toString()) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    }
    // With no items the literal is {}, which unnest() turns into no rows. The stored text itself
    // stays unclosed, so reading the value does not end the array.
    QString value() const { return text.isEmpty() ? QStringLiteral("{}") : text + u'}'; }

private:
    QString text;
};

// Parsing is asked not to throw, so bad text comes back as a discarded value and is reported as a
// StorageError. One unreadable record therefore stops the whole load it belongs to, and no partial
// register is adopted.
Json parse_record(const QString& text) {
    Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        throw StorageError(
            QStringLiteral("В базе данных повреждена запись: её текст не читается как JSON"));
    return parsed;
}

// The equals sign is part of the prefix, so asking for host does not match hostaddr=10.0.0.1.
bool contains_key(const QString& conninfo, const char* key) {
    static const QRegularExpression split(QStringLiteral("\\s+"));
    const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
    for (const QString& part : conninfo.split(split, Qt::SkipEmptyParts))
        if (part.startsWith(prefix))
            return true;
    return false;
}

// The first matching part wins, and single quotes are taken out: host='db1' gives db1. An absent
// key gives an empty text, which location() uses to try the next choice.
QString value_of(const QString& conninfo, const char* key) {
    static const QRegularExpression split(QStringLiteral("\\s+"));
    const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
    for (const QString& part : conninfo.split(split, Qt::SkipEmptyParts))
        if (part.startsWith(prefix))
            return part.mid(prefix.size()).remove(QLatin1Char('\''));
    return {};
}

// Decides whether the callers close the connection; if it answers no, the connection stays open
// and is used again. SQLSTATE class 08 is a connection exception and 57P covers a server shutting
// down. The texts are needed too, because libpq reports a broken socket itself, without a state
// from the server.
bool connection_lost(const QSqlError& error) {
    const QString text = error.text();
    return error.type() == QSqlError::ConnectionError ||
           error.nativeErrorCode().startsWith(QLatin1String("08")) ||
           error.nativeErrorCode().startsWith(QLatin1String("57P")) ||
           text.contains(QLatin1String("server closed the connection")) ||
           text.contains(QLatin1String("no connection to the server")) ||
           text.contains(QLatin1String("terminating connection")) ||
           text.contains(QLatin1String("connection has been closed unexpectedly")) ||
           text.contains(QLatin1String("SSL SYSCALL error")) ||
           text.contains(QLatin1String("connection to server"));
}

} // namespace

// The first match wins, so the order of the tests is part of the result. Several tests also look
// at the SQLSTATE, which stays the same when the server writes its messages in another language.
// The driver's own text is not put into the message returned.
QString describe_server_error(const QString& driver_text, const QString& state,
                              const QString& where) {
    const auto has = [&driver_text](const char* part) {
        return driver_text.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    if (has("password authentication failed") || has("no password supplied") || has("SCRAM") ||
        state == QLatin1String("28P01"))
        return QStringLiteral("Сервер базы данных (%1) не принял пароль. Проверьте пароль в "
                              "файле паролей PostgreSQL (pgpass.conf или .pgpass, PGPASSFILE).")
            .arg(where);
    if (has("no pg_hba.conf entry") || state == QLatin1String("28000"))
        return QStringLiteral("Сервер базы данных (%1) не допускает подключение с этого "
                              "компьютера или этого пользователя: администратор должен "
                              "разрешить его в pg_hba.conf.")
            .arg(where);
    if ((has("database") && has("does not exist")) || state == QLatin1String("3D000"))
        return QStringLiteral("На сервере (%1) нет такой базы данных. Проверьте имя базы "
                              "(dbname) или попросите администратора создать её.")
            .arg(where);
    if ((has("role") && has("does not exist")))
        return QStringLiteral("На сервере (%1) нет такого пользователя. Проверьте имя "
                              "пользователя (user).")
            .arg(where);
    // A connection that was made and then lost (over TLS too, where libpq
    // also names the TLS connection that closed) is not a TLS setting.
    QString lost = QStringLiteral("Связь с сервером базы данных (%1) потеряна: изменение "
                                  "не сохранено. Программа подключится снова при "
                                  "следующем действии.")
                       .arg(where);
    // This has to come before the TLS test below: "SSL SYSCALL error" contains "SSL" and would
    // otherwise send the user to check sslmode after a plain loss of connection.
    if (has("server closed the connection") || has("no connection to the server") ||
        has("terminating connection") || has("connection has been closed unexpectedly") ||
        has("SSL SYSCALL error"))
        return lost;
    if (has("SSL") || has("certificate") || has("TLS"))
        return QStringLiteral("Защищённое соединение (TLS) с сервером базы данных (%1) не "
                              "установлено. Проверьте параметр sslmode и сертификаты сервера.")
            .arg(where);
    // The state alone is looked at only after the TLS texts, so a failed TLS handshake that
    // carries a connection state is still described as a TLS problem.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return lost;
    if (state == QLatin1String("42501") || has("permission denied"))
        return QStringLiteral("Недостаточно прав в базе данных (%1): администратор должен "
                              "выдать пользователю права на базу и её таблицы.")
            .arg(where);
    if (has("could not translate host name") || has("Connection refused") ||
        has("could not connect") || has("timeout expired") || has("No such file or directory") ||
        has("Network is unreachable") || has("No route to host") || has("Connection timed out"))
        return QStringLiteral("Сервер базы данных (%1) недоступен. Проверьте адрес, порт и "
                              "сеть, затем повторите.")
            .arg(where);
    return QStringLiteral("Сервер базы данных (%1) ответил ошибкой. Подробности записаны в "
                          "журнал.")
        .arg(where);
}

// Prepared queries outlive the session that first used them and serve later ones. They belong to
// one connection, so close() must empty this map before the connection goes.
struct ServerStore::Statements {
    std::map<QString, QSqlQuery> prepared; // by their text
};

// One write transaction on the register. It holds the lock on the counter row from its constructor
// until commit() or the destructor, so other sessions wait meanwhile and it should be short-lived.
// In each write the statement goes first and the cache follows, so a refused statement does not
// reach the cache.
class ServerChange : public Change {
public:
    // `with_cache`: the session keeps the register cache (the installed
    // store's sessions); a store used only for a copy leaves it alone.
    explicit ServerChange(ServerStore& store, bool with_cache = true)
        : store(store), with_cache(with_cache) {
        // If the connection has to be made again, this empties the cache and sets seen_change to
        // -1, which makes the loop below read the register before the session begins.
        store.ensure_open();
        QSqlDatabase db = QSqlDatabase::database(store.name, false);
        // A register another program changed since it was read is read again
        // outside the register's lock (others wait for this session only
        // while it writes), then the lock is taken again; should the
        // register keep changing meanwhile, it is read under the lock.
        for (int tries = 1;; ++tries) {
            if (!db.transaction())
                store_failure(db.lastError());
            try {
                {
                    // FOR UPDATE waits until another session holding the row has ended; at
                    // PostgreSQL's default isolation level the value then read is the one that
                    // session committed. The inner block ends the query before the transaction is
                    // finished or used further.
                    QSqlQuery q =
                        run(QStringLiteral("SELECT change FROM kestro_register FOR UPDATE"));
                    counter = q.next() ? q.value(0).toLongLong() : 0;
                }
                // With seen_change at 7 and the counter at 9, the first try gives the lock back
                // and reads the register, which sets seen_change to 9; the second try finds 9 and
                // keeps the lock. A session without the cache needs no such match and keeps its
                // first lock.
                if (!with_cache || (counter == store.seen_change && register_cache::loaded()))
                    break;
                // On the third try the load happens with the lock held. No other session can raise
                // the counter now, so the value read above surely describes the rows loaded, and
                // the loop is bound to end.
                if (tries == READS_BEFORE_LOCKING) {
                    store.load_in_transaction();
                    store.seen_change = counter;
                    break;
                }
            } catch (...) {
                // No destructor runs for a session that did not begin.
                if (db.isOpen())
                    db.rollback();
                throw;
            }
            // The lock has to be given back first: read_register() starts a transaction of its own
            // on this same connection.
            db.rollback();
            store.read_register();
        }
        begun = true;
    }

    // Undoes a session that was not committed, which includes one whose commit() threw. The
    // connection may already be closed by store_failure(), in which case the server drops the
    // transaction by itself.
    ~ServerChange() override {
        if (!begun || committed)
            return;
        QSqlDatabase db = QSqlDatabase::database(store.name, false);
        if (db.isOpen())
            db.rollback();
        // The cache was changed along with each statement and cannot be taken back piece by piece,
        // so it is dropped whole. The value -1 equals no counter, and the next refresh() reads the
        // register again. A session that wrote nothing leaves the cache as it is.
        if (touched && with_cache) {
            register_cache::reset();
            store.seen_change = -1;
        }
    }

    ServerChange(const ServerChange&) = delete;
    ServerChange& operator=(const ServerChange&) = delete;

    // A number already in the table breaks the UNIQUE rule and ends in a UserError before the
    // cache is changed. The empty optional tells the cache that there is no earlier number to
    // replace.
    void add_client(const Json& record) override {
        insert_clients(Json::array({record}));
        touched = true;
        if (with_cache)
            register_cache::adopt_client(record, std::nullopt);
    }

    // The number passed is the one the client has now; the record may bring a new one. Replacing
    // A-1 with a record numbered A-2 renumbers the row, and the cache gets A-1 to find the old
    // entry. The position column is not set, so the client keeps its place in the list.
    void replace_client(const QString& number, const Json& record) override {
        execute(
            QStringLiteral("UPDATE clients SET number = ?, city_code = ?, name = ?, record = ?, "
                           "row_version = row_version + 1 WHERE number = ?"),
            {column_text(record, "number"), column_text(record, "city_code"),
             column_text(record, "name").toString(), record_text(record), number});
        touched = true;
        if (with_cache)
            register_cache::adopt_client(record, number);
    }

    void delete_client(const QString& number) override {
        execute(QStringLiteral("DELETE FROM clients WHERE number = ?"), {number});
        touched = true;
        if (with_cache)
            register_cache::adopt_deleted(number);
    }

    // Each part is skipped when empty, so an import with nothing in it leaves touched false and
    // commit() announces nothing. Updates are matched by the number inside the record, so unlike
    // replace_client() they cannot give a client another number. New clients go to the end of the
    // list in the order given.
    void import_batch(const Json& branches, const Json& records, const Json& updates) override {
        if (!branches.empty()) {
            Json cities = register_cache::cities();
            insert_branches(branches);
            for (const auto& [code, record] : branches.items())
                cities[code] = record;
            touched = true;
            register_cache::adopt_cities(std::move(cities));
        }
        if (!updates.empty()) {
            update_clients(updates);
            touched = true;
            // Going through the updates in order leaves the later of two records with one number
            // in the cache, which is also the one update_clients() leaves in the table.
            if (with_cache)
                for (const Json& record : updates)
                    register_cache::adopt_client(record,
                                                 json_text::from_std(record.value("number", "")));
        }
        if (!records.empty()) {
            insert_clients(records);
            touched = true;
            register_cache::adopt_appended(records);
        }
    }

    // The code is the primary key, so a code already present is refused with a UserError and the
    // cached branches stay as they were.
    void add_branch(const QString& code, const Json& record) override {
        execute(QStringLiteral("INSERT INTO branches (code, name, record) VALUES (?, ?, ?)"),
                {code, column_text(record, "name").toString(), record_text(record)});
        touched = true;
        Json cities = register_cache::cities();
        cities[json_text::to_std(code)] = record;
        if (with_cache)
            register_cache::adopt_cities(std::move(cities));
    }

    // The code itself is not changed here, and the row keeps its position, so the branch stays
    // where it was in the list.
    void update_branch(const QString& code, const Json& record) override {
        execute(QStringLiteral("UPDATE branches SET name = ?, record = ? WHERE code = ?"),
                {column_text(record, "name").toString(), record_text(record), code});
        touched = true;
        Json cities = register_cache::cities();
        cities[json_text::to_std(code)] = record;
        if (with_cache)
            register_cache::adopt_cities(std::move(cities));
    }

    // Clients of this branch are not touched: clients.city_code has no foreign key to branches, so
    // they keep a code that no longer has a branch.
    void delete_branch(const QString& code) override {
        execute(QStringLiteral("DELETE FROM branches WHERE code = ?"), {code});
        touched = true;
        Json cities = register_cache::cities();
        cities.erase(json_text::to_std(code));
        if (with_cache)
            register_cache::adopt_cities(std::move(cities));
    }

    // The archive has no part in the cache; archive() reads it from the table each time. Setting
    // touched still matters, since without it commit() would not raise the counter and other
    // programs would hear nothing.
    void add_to_archive(const Json& entry) override {
        execute(QStringLiteral("INSERT INTO archive (id, entry) VALUES (?, ?)"),
                {json_text::member_text(entry, "id"), record_text(entry)});
        touched = true;
    }

    void remove_from_archive(const QString& id) override {
        execute(QStringLiteral("DELETE FROM archive WHERE id = ?"), {id});
        touched = true;
    }

    // A session that wrote nothing only ends its transaction here and so gives back the lock,
    // without moving the counter or waking other programs.
    void commit() override {
        if (touched) {
            // The counter goes up and is announced in one statement; the
            // announcement reaches the others when the commit does.
            run(QStringLiteral("WITH bumped AS (UPDATE kestro_register SET change = change + 1 "
                               "RETURNING change) SELECT pg_notify('%1', change::text) FROM bumped")
                    .arg(QLatin1String(NOTIFY_CHANNEL)));
        }
        QSqlDatabase db = QSqlDatabase::database(store.name, false);
        // If this throws, committed stays false, and the destructor rolls back and drops the
        // changes the cache already holds.
        if (!db.commit())
            store_failure(db.lastError());
        committed = true;
        // The lock kept others from moving the counter, so it is now exactly one higher. With a
        // counter of 41 and something written, seen_change becomes 42, and this program's own
        // notification with 42 is then ignored instead of causing a reload.
        if (with_cache)
            store.seen_change = touched ? counter + 1 : counter;
    }

    // Branches (code → record, in the order to list them) in one statement.
    void insert_branches(const Json& branches) {
        TextArray codes;
        TextArray names;
        TextArray texts;
        for (const auto& [code, record] : branches.items()) {
            codes.add(json_text::from_std(code));
            names.add(column_text(record, "name").toString());
            texts.add(record_text(record));
        }
        // The position column is filled from a sequence as rows are inserted. WITH ORDINALITY
        // numbers the array items and ORDER BY inserts them by that number; without it the listing
        // order would be left to the server.
        execute(
            QStringLiteral("INSERT INTO branches (code, name, record) SELECT code, name, record "
                           "FROM unnest(?::text[], ?::text[], ?::text[]) WITH ORDINALITY "
                           "AS row (code, name, record, at) ORDER BY at"),
            {codes.value(), names.value(), texts.value()});
    }

    // Clients appended in the order given, ROWS_PER_STATEMENT to a statement.
    void insert_clients(const Json& records, const std::function<bool(int, int)>& progress = {}) {
        // 2500 records go out as 1000, 1000 and 500, and progress hears 1000, 2000 and 2500 of
        // 2500. No records means no statement and no call. All the statements share the session's
        // transaction, so a failure in the last one undoes the earlier ones too.
        const int total = static_cast<int>(records.size());
        for (int first = 0; first < total; first += ROWS_PER_STATEMENT) {
            const int count = std::min(ROWS_PER_STATEMENT, total - first);
            TextArray numbers;
            TextArray codes;
            TextArray names;
            TextArray texts;
            for (int i = first; i < first + count; ++i) {
                const Json& record = records[static_cast<size_t>(i)];
                numbers.add(column_text(record, "number"));
                codes.add(column_text(record, "city_code"));
                names.add(column_text(record, "name").toString());
                texts.add(record_text(record));
            }
            execute(QStringLiteral("INSERT INTO clients (number, city_code, name, record) "
                                   "SELECT number, city_code, name, record "
                                   "FROM unnest(?::text[], ?::text[], ?::text[], ?::text[]) "
                                   "WITH ORDINALITY AS row (number, city_code, name, record, at) "
                                   "ORDER BY at"),
                    {numbers.value(), codes.value(), names.value(), texts.value()});
            // The exception leaves the session uncommitted, and its destructor then removes the
            // rows already sent. An answer of false after the last rows cancels the copy as well.
            if (progress && !progress(first + count, total))
                throw UserError(QStringLiteral("Копирование отменено"));
        }
    }

    // Each record replaces the stored client of its number, as
    // replace_client does, ROWS_PER_STATEMENT to a statement. A number given
    // twice keeps the later record, as one replace after the other would.
    void update_clients(const Json& records) {
        // Pointers to the records to write, gathered from the end so that the first one met for a
        // number is the latest. Records A (old), B, A (new) give A (new), B. This is necessary
        // because an UPDATE joined to two rows for one target applies just one of them, and
        // PostgreSQL does not say which. Each record must be an object, since value() throws on
        // anything else.
        std::vector<const Json*> latest;
        {
            std::set<std::string> seen;
            for (auto it = records.rbegin(); it != records.rend(); ++it)
                if (seen.insert(it->value("number", "")).second)
                    latest.push_back(&*it);
        }
        const int total = static_cast<int>(latest.size());
        for (int first = 0; first < total; first += ROWS_PER_STATEMENT) {
            const int count = std::min(ROWS_PER_STATEMENT, total - first);
            TextArray keys;
            TextArray numbers;
            TextArray codes;
            TextArray names;
            TextArray texts;
            for (int i = first; i < first + count; ++i) {
                const Json& record = *latest[static_cast<size_t>(i)];
                keys.add(json_text::from_std(record.value("number", "")));
                numbers.add(column_text(record, "number"));
                codes.add(column_text(record, "city_code"));
                names.add(column_text(record, "name").toString());
                texts.add(record_text(record));
            }
            // Order does not matter here, as an update leaves position alone. A key that matches
            // no client changes nothing and raises no error.
            execute(
                QStringLiteral("UPDATE clients SET number = row.number, city_code = row.city_code, "
                               "name = row.name, record = row.record, "
                               "row_version = clients.row_version + 1 "
                               "FROM unnest(?::text[], ?::text[], ?::text[], ?::text[], "
                               "?::text[]) AS row (key, number, city_code, name, record) "
                               "WHERE clients.number = row.key"),
                {keys.value(), numbers.value(), codes.value(), names.value(), texts.value()});
        }
    }

    // A statement without values, sent as it is; its rows are read from
    // the query returned.
    QSqlQuery run(const QString& sql) {
        // For fixed texts only: nothing is bound or escaped here, so values from records belong in
        // execute(). The query is forward-only, so its rows can be read once, from first to last.
        QSqlQuery query(QSqlDatabase::database(store.name, false));
        query.setForwardOnly(true);
        if (!query.exec(sql))
            store_failure(query.lastError());
        return query;
    }

    // A statement with bound values: prepared on the connection the first
    // time, then only executed with the values.
    void execute(const QString& sql, const QVariantList& values) {
        // Values must come in the order of the question marks. The bulk statements take whole
        // arrays, so their text is the same for 1 row or 1000 and each needs just one prepared
        // statement. A query enters the map only after prepare() has succeeded.
        std::map<QString, QSqlQuery>& prepared = store.statements->prepared;
        auto found = prepared.find(sql);
        if (found == prepared.end()) {
            QSqlQuery query(QSqlDatabase::database(store.name, false));
            query.setForwardOnly(true);
            if (!query.prepare(sql))
                store_failure(query.lastError());
            found = prepared.emplace(sql, std::move(query)).first;
        }
        QSqlQuery& query = found->second;
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        // store_failure() may close the store, which destroys this very query along with the map.
        // That does no harm, because lastError() returns a copy and nothing here uses the query
        // afterwards.
        if (!query.exec())
            store_failure(query.lastError());
        // Lets go of the result but keeps the statement prepared for the next call.
        query.finish();
    }

    // State 23505 is a unique violation: the user can correct it, so it becomes a UserError and is
    // not logged. Everything else is logged with the driver's text and thrown as a StorageError.
    // After a failed statement PostgreSQL refuses further ones until a rollback, so the session
    // cannot go on after either exception.
    [[noreturn]] void store_failure(const QSqlError& error) {
        if (error.nativeErrorCode() == QLatin1String("23505"))
            throw UserError(QStringLiteral("Такой номер уже существует"));
        qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
        const QString message =
            describe_server_error(error.text(), error.nativeErrorCode(), store.location());
        if (connection_lost(error))
            store.close();
        throw StorageError(message);
    }

    // For copy_in(), which calls insert_branches() and insert_clients() directly; those two do not
    // set touched, and without it commit() would leave the counter where it was.
    void mark_written() { touched = true; }

private:
    // The counter's value as read under the lock; it holds good until this session ends.
    qint64 counter = 0;
    ServerStore& store;
    bool with_cache;
    bool begun = false;
    bool committed = false;
    // Set after each successful write. It decides whether commit() raises the counter and whether
    // the destructor has to drop the cache.
    bool touched = false;
};

// Qt keeps connections in one list for the whole program, by name, so a random name keeps two
// stores apart. The store connects and brings the schema up to date at once, so making one throws
// StorageError when the server cannot be used.
ServerStore::ServerStore(QString connection_string)
    : conninfo(std::move(connection_string)),
      name(QStringLiteral("kestro-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      statements(std::make_unique<Statements>()) {
    connect_now();
}

// close() comes first because it destroys the prepared queries; Qt wants no query left on a
// connection when it is removed.
ServerStore::~ServerStore() {
    close();
    QSqlDatabase::removeDatabase(name);
}

// For messages only. "host=db1 port=5433 dbname=reg" gives "сервер db1:5433/reg"; without host the
// hostaddr is shown, and without both localhost. The user name and password are not shown.
QString ServerStore::location() const {
    QString host = value_of(conninfo, "host");
    if (host.isEmpty())
        host = value_of(conninfo, "hostaddr");
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString port = value_of(conninfo, "port");
    const QString database = value_of(conninfo, "dbname");
    QString text = QStringLiteral("сервер ") + host;
    if (!port.isEmpty())
        text += QLatin1Char(':') + port;
    if (!database.isEmpty())
        text += QLatin1Char('/') + database;
    return text;
}

// May be called again on a closed store. The connection stays registered under its name, so
// connect_now() opens the same one again. The cache is not emptied here, but seen_change becomes
// -1, which no counter equals since counters start at 0, so the register is read again before it
// is next trusted.
void ServerStore::close() {
    // The prepared statements go with the connection (while it is still
    // open, so that each is let go of on the server).
    statements->prepared.clear();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    open = false;
    subscribed = false;
    seen_change = -1;
}

void ServerStore::connect_now() {
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid())
        throw StorageError(QStringLiteral("В этой сборке нет драйвера PostgreSQL для Qt "
                                          "(пакет libqt6sql6-psql): работа с сервером "
                                          "невозможна."));
    // The two defaults are added only when the connection text does not set them, so a user's own
    // values stand. The timeout keeps a server that does not answer from holding the program up
    // for long.
    QString options = conninfo;
    if (!contains_key(options, "connect_timeout"))
        options += QStringLiteral(" connect_timeout=5");
    if (!contains_key(options, "application_name"))
        options += QStringLiteral(" application_name=Kestro");
    db.setConnectOptions(options.trimmed());
    if (!db.open()) {
        const QSqlError error = db.lastError();
        qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
        throw StorageError(
            describe_server_error(error.text(), error.nativeErrorCode(), location()));
    }
    open = true;

    // The schema, step by step; each step one transaction under a lock, so
    // two programs starting on one new database make it once.
    const auto run = [&](const QString& sql, const QVariantList& values = {}) {
        // A text with values is prepared and then executed, one without is executed directly. On
        // failure the open schema step is rolled back and the connection closed before the
        // exception, so no half-made step and no half-ready store remain.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (const QVariant& value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
        if (!ok) {
            const QSqlError error = query.lastError();
            qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
            db.rollback();
            close();
            throw StorageError(
                describe_server_error(error.text(), error.nativeErrorCode(), location()));
        }
        return query;
    };
    // to_regclass() gives NULL for a table that does not exist, where a direct SELECT would fail
    // and spoil the transaction. A missing table and an empty one both count as version 0.
    const auto read_version = [&]() {
        QSqlQuery exists = run(QStringLiteral("SELECT to_regclass('kestro_schema') IS NOT NULL"));
        if (!exists.next() || !exists.value(0).toBool())
            return 0;
        QSqlQuery version = run(QStringLiteral("SELECT max(version) FROM kestro_schema"));
        return version.next() ? version.value(0).toInt() : 0;
    };
    const int steps = static_cast<int>(schema_steps().size());
    // One step per round. A new database takes three rounds: version 0 runs steps[0] and becomes
    // 1, version 1 runs steps[1] and becomes 2, and the third round finds 2 and leaves. The
    // version is read anew in each round, after the lock is taken, because another program may
    // have made the step while this one waited.
    for (;;) {
        db.transaction();
        // This kind of lock ends with its transaction, by commit or rollback, so no path has to
        // release it.
        run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {SCHEMA_LOCK});
        const int version = read_version();
        // Tested before anything is written, so an older program leaves a newer database
        // unchanged.
        if (version > steps) {
            db.rollback();
            close();
            throw StorageError(
                QStringLiteral("База данных на сервере (%1) создана более новой версией "
                               "Kestro (схема %2, эта версия знает схему %3). Обновите "
                               "программу на этом компьютере; в базе ничего не изменено.")
                    .arg(location())
                    .arg(version)
                    .arg(steps));
        }
        if (version == steps) {
            db.commit();
            break;
        }
        if (version == 0) {
            // Leaves exactly one row in the table, which the UPDATE without a WHERE below and the
            // max() in read_version rely on.
            run(QStringLiteral("CREATE TABLE IF NOT EXISTS kestro_schema "
                               "(version integer NOT NULL)"));
            run(QStringLiteral("DELETE FROM kestro_schema"));
            run(QStringLiteral("INSERT INTO kestro_schema (version) VALUES (0)"));
        }
        for (const char* statement : schema_steps()[static_cast<size_t>(version)])
            run(QString::fromLatin1(statement));
        // Written in the same transaction as the step itself. PostgreSQL undoes table creation on
        // rollback too, so the number and the tables cannot disagree after a failure.
        run(QStringLiteral("UPDATE kestro_schema SET version = ?"), {version + 1});
        if (!db.commit()) {
            const QSqlError error = db.lastError();
            close();
            throw StorageError(
                describe_server_error(error.text(), error.nativeErrorCode(), location()));
        }
    }

    // Listening belongs to one server connection, so it is asked for after each connect. Where the
    // driver has no notifications, changes are still found, because refresh() asks for the counter
    // once CHECK_INTERVAL_MS has passed.
    QSqlDriver* driver = db.driver();
    if (driver->hasFeature(QSqlDriver::EventNotifications)) {
        subscribed = driver->subscribeToNotification(QString::fromLatin1(NOTIFY_CHANNEL));
        // A connection made again keeps the driver, and with it this
        // connection: each notification is heard once.
        if (subscribed && !notifications)
            notifications = QObject::connect(
                driver, &QSqlDriver::notification, this,
                [this](const QString& channel, QSqlDriver::NotificationSource,
                       const QVariant& payload) { notification(channel, payload); });
    }
}

// The store's own flag and Qt's view of the connection must both say open. After a loss the cache
// is emptied as well, because notifications sent while there was no connection were not heard.
void ServerStore::ensure_open() {
    if (open && QSqlDatabase::database(name, false).isOpen())
        return;
    close();
    register_cache::reset();
    connect_now();
}

// Only notes that something changed and passes the news on; the reading is left to the next
// refresh(). With seen_change at 42, a payload of 42 is ignored and 43 sets heard. A payload that
// is no number counts as an outside change.
void ServerStore::notification(const QString& channel, const QVariant& payload) {
    if (channel != QLatin1String(NOTIFY_CHANNEL))
        return;
    bool ok = false;
    const qint64 change = payload.toString().toLongLong(&ok);
    if (ok && change <= seen_change)
        return; // a change this program made, or one it has read already
    heard = true;
    notify_outside_change();
}

// The caller must have a transaction open and must set seen_change itself, since only it knows
// which counter belongs to these rows. The cache is given the result after both tables have been
// read, so a failure halfway leaves its former contents.
void ServerStore::load_in_transaction() {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const auto run = [&](const QString& sql) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql)) {
            const QSqlError error = query.lastError();
            qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
            const QString message =
                describe_server_error(error.text(), error.nativeErrorCode(), location());
            if (connection_lost(error))
                close();
            throw StorageError(message);
        }
        return query;
    };
    Json cities = Json::object();
    QSqlQuery branches = run(QStringLiteral("SELECT code, record FROM branches ORDER BY position"));
    while (branches.next())
        cities[json_text::to_std(branches.value(0).toString())] =
            parse_record(branches.value(1).toString());
    Json clients = Json::array();
    QSqlQuery rows = run(QStringLiteral("SELECT record FROM clients ORDER BY position"));
    auto& array = clients.get_ref<Json::array_t&>();
    // size() is -1 when the driver cannot tell the number of rows, as with a forward-only query;
    // cast to size_t that would ask for an impossible amount of memory.
    if (rows.size() > 0)
        array.reserve(static_cast<size_t>(rows.size()));
    while (rows.next())
        array.push_back(parse_record(rows.value(0).toString()));
    register_cache::adopt(std::move(clients), std::move(cities));
}

namespace {

// For reads made by the store itself. Unlike store_failure() it has no case for duplicates, as
// nothing is written. The connection is closed only when it is lost, so an ordinary refusal does
// not cost a reconnect.
[[noreturn]] void read_failure(ServerStore& store, const QSqlError& error,
                               const std::function<void()>& close) {
    qWarning("PostgreSQL: %s", qUtf8Printable(error.text()));
    const QString message =
        describe_server_error(error.text(), error.nativeErrorCode(), store.location());
    if (connection_lost(error))
        close();
    throw StorageError(message);
}

} // namespace

void ServerStore::refresh() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // All four conditions must hold to skip the server: a listing 100 ms after the last check uses
    // the cache, but a notification heard in between makes it ask at once.
    if (register_cache::loaded() && !heard && open && now - last_check_ms < CHECK_INTERVAL_MS)
        return;
    ensure_open();
    // Cleared before the counter is read, so a notification that arrives later is kept for the
    // next call and not wiped out by this one.
    heard = false;
    last_check_ms = now;
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!query.exec(QStringLiteral("SELECT change FROM kestro_register")))
        read_failure(*this, query.lastError(), [this] { close(); });
    const qint64 change = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    // An unchanged counter means that no session has committed a write since the last load, so one
    // small query replaces reading both tables.
    if (change == seen_change && register_cache::loaded())
        return;
    read_register();
}

// Reads the counter and the rows as one snapshot. REPEATABLE READ must be set before the first
// query of the transaction; otherwise each SELECT could see a later commit, and new rows might be
// stored in the cache under an old counter. Writers are not held up, as no lock is taken on the
// counter row.
void ServerStore::read_register() {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const auto fail = [this](const QSqlError& error) {
        read_failure(*this, error, [this] { close(); });
    };
    if (!db.transaction())
        fail(db.lastError());
    try {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")) ||
            !query.exec(QStringLiteral("SELECT change FROM kestro_register")))
            fail(query.lastError());
        const qint64 change = query.next() ? query.value(0).toLongLong() : 0;
        query.finish();
        load_in_transaction();
        // Set only after the load has succeeded; set earlier, a failed load would leave the old
        // cache looking current.
        seen_change = change;
        db.commit();
    } catch (...) {
        // A lost connection has already been closed by then, and there is nothing left to roll
        // back.
        if (db.isOpen())
            db.rollback();
        throw;
    }
}

// Waits while another session holds the register's lock, and the returned session holds it in turn
// until it is committed or destroyed.
std::unique_ptr<Change> ServerStore::begin() {
    return std::make_unique<ServerChange>(*this);
}

// Looks at clients and branches only; entries in the archive do not count. Another program may add
// something right after the answer, so copy_in() counts again under the lock.
bool ServerStore::empty_register() {
    ensure_open();
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!query.exec(QStringLiteral("SELECT (SELECT count(*) FROM clients) + "
                                   "(SELECT count(*) FROM branches)")) ||
        !query.next()) {
        const QSqlError error = query.lastError();
        throw StorageError(
            describe_server_error(error.text(), error.nativeErrorCode(), location()));
    }
    return query.value(0).toLongLong() == 0;
}

// Entries come in the order they were added, and an empty table gives an empty array, not null.
Json ServerStore::archive() {
    ensure_open();
    // Inside a session this reads in its transaction, on the same connection.
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT entry FROM archive ORDER BY position")))
        read_failure(*this, query.lastError(), [this] { close(); });
    Json entries = Json::array();
    while (query.next())
        entries.push_back(parse_record(query.value(0).toString()));
    return entries;
}

ServerStore::Contents ServerStore::contents() {
    ensure_open();
    // Sessions take this lock before they write, so both tables are read in the same state
    // although they take two queries. The destructor's rollback gives the lock back, and the cache
    // is neither loaded nor changed.
    ServerChange change(*this, false); // reads under the register's lock, writes nothing
    Contents result;
    // Makes a register without clients come out as an empty array, not null.
    result.clients = Json::array();
    QSqlQuery rows = change.run(QStringLiteral("SELECT record FROM clients ORDER BY position"));
    while (rows.next())
        result.clients.push_back(parse_record(rows.value(0).toString()));
    QSqlQuery branches =
        change.run(QStringLiteral("SELECT code, record FROM branches ORDER BY position"));
    while (branches.next())
        result.cities[json_text::to_std(branches.value(0).toString())] =
            parse_record(branches.value(1).toString());
    return result;
}

void ServerStore::copy_in(const Json& clients, const Json& cities,
                          const std::function<bool(int, int)>& progress) {
    // Checked before anything is sent so that the message can name the number; the database's own
    // refusal ends in a general text without it. Records with no text number are passed over, as
    // they are stored with NULL, which may repeat.
    std::set<std::string> numbers;
    for (const Json& record : clients) {
        if (!record.is_object())
            continue;
        const auto number = record.find("number");
        if (number != record.end() && number->is_string() &&
            !numbers.insert(number->get<std::string>()).second)
            throw UserError(QStringLiteral("В папке два объекта с номером %1: на сервере номера "
                                           "не повторяются. Исправьте один из них и повторите.")
                                .arg(json_text::to_qstring(*number)));
    }
    ServerChange change(*this, false);
    // Counted with the register's lock held, so no other session can fill the database between
    // this check and the inserts.
    QSqlQuery count = change.run(
        QStringLiteral("SELECT (SELECT count(*) FROM clients) + (SELECT count(*) FROM branches)"));
    if (count.next() && count.value(0).toLongLong() != 0)
        throw UserError(QStringLiteral("В базе данных на сервере уже есть реестр: копировать "
                                       "можно только в пустую базу."));
    if (cities.is_object() && !cities.empty())
        change.insert_branches(cities);
    change.insert_clients(clients, progress);
    change.mark_written();
    change.commit();
    // The cache belongs to the installed store. When the copy goes to another one, the cache still
    // shows the right register and is left alone; here it is dropped, because this session did not
    // keep it up to date.
    if (&store::current() == this) {
        register_cache::reset();
        seen_change = -1; // the next listing reads the copy
    }
}

// Anything loaded that is not an array of clients or an object of branches is copied as an empty
// one. The refusals of copy_in(), for repeated numbers or a database already in use, reach the
// caller unchanged.
void copy_folder_to_server(ServerStore& server, const std::function<bool(int, int)>& progress) {
    // As stored: what migration would add is added again at every load.
    const Json clients = storage::load_clients();
    const Json cities = storage::load_cities();
    server.copy_in(clients.is_array() ? clients : Json::array(),
                   cities.is_object() ? cities : Json::object(), progress);
}

void save_register_as_files(ServerStore& server, const QString& folder) {
    // Everything is read from the server before the first file is written, so a failed read leaves
    // the folder as it was. The archive is not part of these contents and is not saved.
    const ServerStore::Contents contents = server.contents();
    const QDir target(folder);
    storage::save_data(target.filePath(QString::fromLatin1(storage::CITIES_FILE)), contents.cities);
    storage::save_data(target.filePath(QString::fromLatin1(storage::CLIENTS_FILE)),
                       contents.clients);
    // Settings are not kept on the server, so the program's present ones are written, and only
    // when the folder has none; an existing settings file is not overwritten.
    const QString settings_path = target.filePath(QString::fromLatin1(storage::SETTINGS_FILE));
    if (!QFileInfo::exists(settings_path)) {
        const Json look = storage::load_settings();
        storage::save_data(settings_path, look.is_object() ? look : Json::object());
    }
}

} // namespace store
