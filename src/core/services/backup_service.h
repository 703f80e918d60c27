#pragma once
// Backups: one zip holding the data files and the clients' documents
// folders, made into a folder the user picks; a restore from such a zip that
// checks it first and keeps what it replaces; and a daily copy of the data
// files (not the documents) into the data folder's "backups" folder.
//
// A backup zip holds
//   kestro-backup.json    what it is: the program, its version, when it was
//                         made, whether it carries the documents
//   data/<file>           each data file of DATA_FILES that existed (the two
//                         register files always: a missing one as the empty
//                         value the store reads for it)
//   documents/<folder>/…  the documents base folder's content, when carried
//
// On a register kept on a server the backup holds the register as read
// through the store (the same two files); a restore there is refused: the
// server's own backups are the administrator's.

#include "core/storage/storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace backup_service {

// The archive kept beside the register, when there is one.
using storage::ARCHIVE_FILE;

// What a data file must parse as to be restored.
enum class Kind { array, object, array_or_object };

struct DataFile {
    const char* name;
    Kind kind;
    bool required; // a backup without it is refused
    bool restored; // a restore puts it back; the settings (the look, the
                   // daily copy) stay those of the folder restored into
};

// Every data file a backup carries, in the order they are written.
inline constexpr DataFile DATA_FILES[] = {
    {storage::CLIENTS_FILE, Kind::array, true, true},
    {storage::CITIES_FILE, Kind::object, true, true},
    {ARCHIVE_FILE, Kind::array_or_object, false, true},
    {storage::SETTINGS_FILE, Kind::object, false, false},
};

inline constexpr char MANIFEST[] = "kestro-backup.json";
inline constexpr char DATA_PREFIX[] = "data/";
inline constexpr char DOCS_PREFIX[] = "documents/";
// The daily copies: "<data folder>/backups/kestro-daily-<yyyy-MM-dd>.zip".
inline constexpr char BACKUPS_FOLDER[] = "backups";
inline constexpr int DAILY_KEEP = 7;

// Hears the bytes done of a total and may return false to stop the work.
using Progress = std::function<bool(qint64 done, qint64 total)>;
// Raised when a Progress asked to stop; nothing was changed.
struct Cancelled {};

// The data files' bytes, read at one moment.
struct DataCopy {
    QList<std::pair<QString, QByteArray>> files; // name → bytes
    QDateTime taken;
};

// Reads the data files as they are now: under the data folder's lock (a
// consistent set even while another program shares the folder), or, on a
// server, the register as the store lists it. Raises StorageError (a busy
// folder, an unreadable file).
DataCopy read_data_files();

// "kestro-backup-2026-12-18_10-30-00.zip" for the moment.
QString backup_name(const QDateTime& moment);

// Writes a backup of `data` (and of the documents base folder when
// `with_documents`) as `file_name` in `folder`, made under a temporary name
// and renamed when complete. Needs no lock and touches no data file, so it
// may run on another thread. Returns the zip's path. Raises StorageError
// (nothing is left behind) or Cancelled.
QString write_backup(const QString& folder, const QString& file_name, const DataCopy& data,
                     bool with_documents, const Progress& progress = {});

// read_data_files, then write_backup with the documents, named by now.
QString create_backup(const QString& folder, const Progress& progress = {});

// The reasons, in Russian, why `zip` cannot be restored; empty when every
// data file in it is readable as the store would read it.
QStringList check_backup(const QString& zip);

// A restore in two steps: unpacking (long, needs no lock, may run on
// another thread) and putting in place (short, under the data folder's lock,
// on the thread the window runs on).
class Restore {
public:
    // Checks `zip` (raises UserError listing the problems) and unpacks the
    // documents beside the documents base folder. Raises StorageError,
    // UserError or Cancelled; nothing of the data is touched by then.
    explicit Restore(const QString& zip, const Progress& progress = {});
    // Removes whatever was unpacked and not put in place.
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    // Keeps the current data files aside (".before-restore-<stamp>" copies,
    // as an import does) and the current documents folder too (renamed to
    // "Kestro_Docs.before-restore-<stamp>": nothing of it is deleted), then
    // puts the backup's files in their places with atomic replaces. A failure
    // part-way puts back what was there. Raises StorageError; UserError on a
    // server.
    void apply();

    // Whether the backup carries the documents (a daily copy does not: the
    // documents folder then stays as it is).
    bool has_documents() const { return with_documents; }
    // The stamp of the copies kept aside by apply().
    const QString& kept_stamp() const { return stamp; }
    // Where apply() put the documents folder that was there (empty when
    // there was none or the backup carries no documents).
    const QString& kept_documents() const { return documents_aside; }

private:
    QList<std::pair<QString, QByteArray>> data;
    bool with_documents = false;
    QString staging; // the unpacked documents, beside the base folder
    QString stamp;
    QString documents_aside;
};

// The documents base folder a backup takes and a restore puts back:
// file_service's, unless set_documents_folder chose another one (tests; an
// empty path goes back to the user's).
QString documents_folder();
void set_documents_folder(const QString& folder);

// Checks, unpacks and applies in one call.
void restore_backup(const QString& zip, const Progress& progress = {});

// ---- the daily copy -------------------------------------------------------------

// "<data folder>/backups".
QString daily_folder();

enum class DailyOutcome {
    made,          // a copy for today was written
    already_today, // today's copy is there
    switched_off,  // the setting is off
    not_folder,    // the register is on a server
    no_data,       // no register file yet (a first start)
};
struct DailyResult {
    DailyOutcome outcome = DailyOutcome::made;
    QString path; // the copy written
};

// Whether a copy is due now (`made`), or why not. Reads the setting and asks
// the store: on the window's thread.
DailyOutcome daily_due(const QDateTime& now = QDateTime::currentDateTime());
// Writes today's copy of the data files (no documents), then keeps the
// newest DAILY_KEEP copies; returns its path. Touches only the data folder
// and takes its lock without waiting, so it may run on another thread.
// Raises StorageError (a busy folder included) for the caller to log.
QString write_daily_copy(const QDateTime& now = QDateTime::currentDateTime());
// Both: today's copy unless there is one, it is switched off or the
// register is on a server.
DailyResult daily_copy(const QDateTime& now = QDateTime::currentDateTime());

} // namespace backup_service
