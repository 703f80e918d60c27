/*
 * Packs the data files and, on request, the documents folder into one zip, and puts such a zip
 * back. Writing goes in two stages: the files are read into a DataCopy in memory, under the
 * folder's lock or through the store, and write_backup then works from that copy without the lock.
 * A restore runs check() first, unpacks documents into a staging folder beside the base folder,
 * and swaps them in by renames inside apply(), which holds the lock and undoes its steps on
 * failure. The daily copy uses the same writer without documents and then thins out older copies.
 */
#include "core/services/backup_service.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"
#include "core/config/version.h"
#include "core/errors.h"
#include "core/services/file_service.h"
#include "core/services/zip_archive.h"
#include "core/storage/data_lock.h"
#include "core/storage/file_check.h"
#include "core/storage/register_cache.h"
#include "core/storage/snapshots.h"
#include "core/storage/store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace backup_service {

namespace {

// A data file larger than this inside a backup is refused (a register of
// 100,000 clients is about 100 MB).
constexpr qint64 MAX_DATA_BYTES = qint64(2) * 1024 * 1024 * 1024 - 1;
// The layout number written into the manifest and also the highest one read_manifest accepts: a
// backup marked 1 passes, one marked 2 is refused as coming from a newer program.
constexpr int FORMAT = 1;

// Used both to name a daily copy and to find the old ones for removal, so changing it leaves
// copies under the earlier prefix out of the clean-up.
const QString DAILY_PREFIX = QStringLiteral("kestro-daily-");

// The date has a fixed width with the year first, so sorting by name sorts by day.
// write_daily_copy relies on this and on the date being exactly 10 characters after the prefix.
QString daily_name(const QDateTime& now) {
    return DAILY_PREFIX + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".zip");
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The empty value of the right shape. It serves as the model a file is checked against and as the
// content of a required file that does not exist yet. Kind::array_or_object gives an array here;
// problem_of tries the object form itself.
Json expected_value(Kind kind) {
    return kind == Kind::object ? Json::object() : Json::array();
}

// Why `bytes` would not be read as `file`, or empty.
QString problem_of(const DataFile& file, const QByteArray& bytes) {
    using storage::file_check::Problem;
    const Json expected = expected_value(file.kind);
    storage::file_check::Checked checked = storage::file_check::parse_content(bytes, expected);
    // The archive may be an array or an object. The array is tried first, and only a wrong-kind
    // answer leads to a second parse as an object, so broken JSON is reported from the first
    // attempt.
    if (checked.problem == Problem::wrong_kind && file.kind == Kind::array_or_object)
        checked = storage::file_check::parse_content(bytes, Json::object());
    return storage::file_check::describe(checked.problem, expected);
}

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Не удалось прочитать файл %1: %2")
                               .arg(shown(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got and has no way to report a failure, so the error state is
    // asked for separately. Without this a file cut short by a read error would go into the backup
    // as if whole.
    if (file.error() != QFileDevice::NoError)
        throw StorageError(QStringLiteral("Не удалось прочитать файл %1: %2")
                               .arg(shown(path), file.errorString()));
    return bytes;
}

// The data folder's files, read under its lock.
DataCopy read_folder_files(data_lock::Wait wait) {
    // Held until the function returns, so no other holder of the lock can change one file between
    // the reads of two. With Wait::none a busy folder fails at once instead of delaying the
    // caller.
    const data_lock::Hold hold(wait);
    DataCopy copy;
    // Taken after the lock is obtained, so time spent waiting for it does not make the copy look
    // older than its content.
    copy.taken = QDateTime::currentDateTime();
    for (const DataFile& file : DATA_FILES) {
        const QString path = storage::file_path(file.name);
        if (QFileInfo(path).isFile())
            copy.files.append({QString::fromLatin1(file.name), read_whole(path)});
        else if (file.required)
            // A register not written yet is the empty one the store reads.
            copy.files.append(
                {QString::fromLatin1(file.name), storage::serialize(expected_value(file.kind))});
    }
    return copy;
}

// The register as the store lists it (a server), with this computer's
// settings file.
DataCopy read_through_store() {
    // The cache is refreshed before both lists are taken from it, so the backup does not hold what
    // an earlier read left there. The archive file is not added here; check() accepts that because
    // DATA_FILES does not require it.
    register_cache::refresh();
    DataCopy copy;
    copy.taken = QDateTime::currentDateTime();
    copy.files.append({QString::fromLatin1(storage::CLIENTS_FILE),
                       storage::serialize(register_cache::clients())});
    copy.files.append(
        {QString::fromLatin1(storage::CITIES_FILE), storage::serialize(register_cache::cities())});
    const QString settings_path = storage::file_path(storage::SETTINGS_FILE);
    if (QFileInfo(settings_path).isFile())
        copy.files.append({QString::fromLatin1(storage::SETTINGS_FILE), read_whole(settings_path)});
    return copy;
}

// Describes the backup for read_manifest, which reads back "program", "format" and "documents";
// the other values are not consulted by a restore. The names in "files" come from the copy itself,
// so an optional file that was absent is not listed.
QByteArray manifest(const DataCopy& data, bool with_documents) {
    Json files = Json::array();
    for (const auto& [name, bytes] : data.files)
        files.push_back(json_text::from_qstring(name));
    Json value = Json::object();
    value["program"] = app_config::APP_NAME;
    value["format"] = FORMAT;
    value["version"] = json_text::from_qstring(version::get_version());
    value["created"] = json_text::from_qstring(data.taken.toString(Qt::ISODate));
    value["documents"] = with_documents;
    value["files"] = files;
    return storage::serialize(value);
}

// A documents entry's path below "documents/", checked to stay inside the
// folder it is unpacked into: no absolute path, no drive, no "..", no
// backslash. Empty when it is unsafe.
QString safe_relative(const QString& name) {
    QString rest = name.mid(qsizetype(qstrlen(DOCS_PREFIX)));
    if (rest.isEmpty() || rest.startsWith(u'/') || rest.contains(u'\\') || rest.contains(u':'))
        return {};
    const QStringList parts = rest.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i == parts.size() - 1;
        // A closing slash leaves an empty last part, which is how a folder entry looks:
        // "documents/A/" gives "A/". An empty part elsewhere is refused, as in
        // "documents/A//b.pdf", and so is "documents/A/../b.pdf".
        if ((part.isEmpty() && !last) || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    }
    return rest;
}

// The documents base folder's files and folders, relative to it.
struct DocsListing {
    QStringList folders; // every folder (so empty ones come back too)
    QStringList files;
    qint64 bytes = 0;
};

// Walks the base folder once and adds up the file sizes for the progress total. A base folder that
// does not exist gives an empty listing, not an error.
DocsListing list_documents(const QString& base) {
    DocsListing listing;
    if (!QFileInfo(base).isDir())
        return listing;
    const QDir root(base);
    // Links are left out: they may lead anywhere, the base folder included.
    QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const QString relative = root.relativeFilePath(info.filePath());
        if (info.isDir()) {
            listing.folders << relative;
        } else if (info.isFile()) {
            listing.files << relative;
            listing.bytes += info.size();
        }
    }
    // Sorting makes the order of the zip entries independent of the disk's own order, and puts a
    // folder before what lies in it, since "A" sorts before "A/B".
    listing.folders.sort();
    listing.files.sort();
    return listing;
}

// The manifest of a backup, or a problem.
struct Manifest {
    bool documents = false;
    QString problem;
};

// Reports an unsuitable manifest through `problem` instead of throwing, so check() can add the
// file's name to the message. Errors raised by the zip reader itself still pass through to
// check().
Manifest read_manifest(const zip_archive::Reader& zip) {
    Manifest result;
    const QString name = QString::fromLatin1(MANIFEST);
    if (!zip.contains(name)) {
        result.problem = QStringLiteral("в архиве нет описания копии (%1): это не резервная "
                                        "копия Kestro")
                             .arg(name);
        return result;
    }
    const QByteArray bytes = zip.read(name, qint64(1024) * 1024);
    // With exceptions switched off, text that is not JSON gives a discarded value, which is not an
    // object, so it ends in the same "damaged" answer as a manifest of another program.
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!value.is_object() || value.value("program", Json()) != Json(app_config::APP_NAME)) {
        result.problem = QStringLiteral("описание копии (%1) повреждено").arg(name);
        return result;
    }
    const Json format = value.value("format", Json());
    // A missing format reads as null, which is not an integer, so it is refused here too and never
    // compared as a number.
    if (!format.is_number_integer() || format.get<int>() > FORMAT) {
        result.problem = QStringLiteral("копия сделана более новой версией программы");
        return result;
    }
    result.documents = value.value("documents", false) == Json(true);
    return result;
}

struct Checked {
    QStringList problems;
    QList<std::pair<QString, QByteArray>> data;
    bool documents = false;
};

// Collects as many problems as it can, so the user sees them together. It stops early when the
// file cannot be opened, the zip cannot be read or the manifest does not fit. The data files'
// bytes are kept in the result, so a restore writes exactly what was checked here.
Checked check(const QString& path) {
    Checked result;
    const QString what = QStringLiteral("«%1»").arg(QFileInfo(path).fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problems << QStringLiteral("Не удалось открыть файл %1: %2")
                               .arg(shown(path), file.errorString());
        return result;
    }
    try {
        const zip_archive::Reader zip(file, what);
        const Manifest about = read_manifest(zip);
        if (!about.problem.isEmpty()) {
            result.problems << QStringLiteral("Файл %1 не подходит: %2").arg(what, about.problem);
            return result;
        }
        result.documents = about.documents;
        for (const DataFile& data : DATA_FILES) {
            const QString name = QLatin1String(DATA_PREFIX) + QLatin1String(data.name);
            if (!zip.contains(name)) {
                if (data.required)
                    result.problems << QStringLiteral("В копии нет файла %1").arg(data.name);
                continue;
            }
            QByteArray bytes;
            // Caught for each data file on its own, so one unreadable entry does not hide problems
            // in the others.
            try {
                bytes = zip.read(name, MAX_DATA_BYTES);
            } catch (const UserError& error) {
                result.problems << error.message();
                continue;
            }
            const QString problem = problem_of(data, bytes);
            if (!problem.isEmpty())
                result.problems
                    << QStringLiteral("Файл %1 в копии не читается: %2").arg(data.name, problem);
            else
                result.data.append({QString::fromLatin1(data.name), bytes});
        }
        for (const zip_archive::Entry& entry : zip.entries()) {
            if (entry.encrypted)
                result.problems << QStringLiteral("Запись «%1» защищена паролем").arg(entry.name);
            // The bare "documents/" entry is let through by name, because safe_relative returns
            // empty for it just as it does for a refused path. The restore relies on this check
            // when it joins entry names to its staging folder.
            if (entry.name.startsWith(QLatin1String(DOCS_PREFIX)) &&
                entry.name != QLatin1String(DOCS_PREFIX) && safe_relative(entry.name).isEmpty())
                result.problems
                    << QStringLiteral("Недопустимое имя в архиве: «%1»").arg(entry.name);
        }
    } catch (const UserError& error) {
        result.problems << error.message();
    }
    return result;
}

// The chosen folder lives in a function-local static, handed out by reference so that
// set_documents_folder can write it and documents_folder read it.
QString& documents_override() {
    static QString folder;
    return folder;
}

// The documents base folder beside which things are unpacked and kept.
QString documents_base() {
    return documents_folder();
}

// A path that is already gone counts as success. A link is removed itself and its target left
// alone; it is tested separately because exists() is false for a link whose target is missing.
bool remove_tree(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// A name beside `path` not taken yet: path + mark + stamp, "-2", "-3"...
QString free_beside(const QString& path, const QString& mark, const QString& stamp) {
    const QString base = path + mark + stamp;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

void rename_or_fail(const QString& from, const QString& to) {
    if (!QDir().rename(from, to))
        throw StorageError(QStringLiteral("Не удалось переименовать папку %1 в %2: возможно, "
                                          "она открыта в другой программе")
                               .arg(shown(from), shown(to)));
}

} // namespace

QString documents_folder() {
    const QString& chosen = documents_override();
    // cleanPath also drops a closing slash. That matters to free_beside, which appends its mark to
    // this text: with the slash kept, the staging folder would land inside the documents folder,
    // not beside it.
    return QDir::cleanPath(chosen.isEmpty() ? file_service::docs_base_dir() : chosen);
}

void set_documents_folder(const QString& folder) {
    documents_override() = folder;
}

DataCopy read_data_files() {
    if (store::current().home() != store::Home::folder)
        return read_through_store();
    return read_folder_files(data_lock::Wait::bounded);
}

QString backup_name(const QDateTime& moment) {
    return QStringLiteral("kestro-backup-%1.zip")
        .arg(moment.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

QString write_backup(const QString& folder, const QString& file_name, const DataCopy& data,
                     bool with_documents, const Progress& progress) {
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Не удалось создать папку %1").arg(shown(folder)));
    // Two backups within one second get "-2", "-3"...
    QString path = QDir(folder).filePath(file_name);
    // The number goes before the extension: "kestro-backup-2026-12-18_10-30-00.zip" becomes
    // "kestro-backup-2026-12-18_10-30-00-2.zip". An existing backup is therefore not chosen as the
    // target.
    for (int n = 2; QFileInfo::exists(path); ++n) {
        const QFileInfo info(file_name);
        path = QDir(folder).filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    }

    const QString base = documents_base();
    const DocsListing docs = with_documents ? list_documents(base) : DocsListing{};
    // The data files and documents are counted together in bytes, so progress runs over one total.
    // The manifest and the zip's own headers are not counted.
    qint64 total = docs.bytes;
    for (const auto& [name, bytes] : data.files)
        total += bytes.size();
    qint64 done = 0;
    // Adds to the running count and answers whether to go on; an empty Progress means never stop.
    // The data loop below calls it directly, while the writer calls it during add_file.
    const auto step = [&](qint64 bytes) {
        done += bytes;
        return !progress || progress(done, total);
    };
    // Asked once before the file is created, so a caller who has already cancelled causes no
    // writing.
    if (progress && !progress(0, total))
        throw Cancelled{};

    // QSaveFile writes to a temporary file and gives it the final name only in commit(). Leaving
    // this function by an exception therefore leaves no half-written zip under `path`.
    QSaveFile file(path);
    // Unbuffered: a write that fails part-way (a full disk) is seen at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw StorageError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(shown(path), file.errorString()));
    try {
        zip_archive::Writer zip(file, shown(path));
        zip.add(QString::fromLatin1(MANIFEST), manifest(data, with_documents), data.taken);
        for (const auto& [name, bytes] : data.files) {
            zip.add(QLatin1String(DATA_PREFIX) + name, bytes, data.taken);
            if (!step(bytes.size()))
                throw Cancelled{};
        }
        if (with_documents) {
            // Written even when there are no documents, so an empty base folder is still
            // represented in the zip. Subfolders get entries of their own for the same reason.
            zip.add_folder(QString::fromLatin1(DOCS_PREFIX), data.taken);
            const QDir root(base);
            for (const QString& folder_name : docs.folders)
                zip.add_folder(QLatin1String(DOCS_PREFIX) + folder_name,
                               QFileInfo(root.filePath(folder_name)).lastModified());
            for (const QString& file_name_in : docs.files)
                zip.add_file(QLatin1String(DOCS_PREFIX) + file_name_in, root.filePath(file_name_in),
                             step);
        }
        zip.finish();
    } catch (const zip_archive::Stopped&) {
        file.cancelWriting();
        throw Cancelled{};
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw StorageError(QStringLiteral("Не удалось сохранить файл %1: %2")
                               .arg(shown(path), file.errorString()));
    return path;
}

QString create_backup(const QString& folder, const Progress& progress) {
    const DataCopy data = read_data_files();
    // The name comes from the moment the data was read, so it agrees with the "created" value in
    // the manifest even if packing the documents takes long.
    return write_backup(folder, backup_name(data.taken), data, true, progress);
}

QStringList check_backup(const QString& zip) {
    return check(zip).problems;
}

// ---- restore ----------------------------------------------------------------------

Restore::Restore(const QString& zip, const Progress& progress) {
    Checked checked = check(zip);
    if (!checked.problems.isEmpty())
        throw UserError(QStringLiteral("Копия не подходит для восстановления:\n") +
                        checked.problems.join(u'\n'));
    data = std::move(checked.data);
    with_documents = checked.documents;
    if (!with_documents)
        return;

    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(shown(zip), file.errorString()));
    const zip_archive::Reader reader(file, QStringLiteral("«%1»").arg(QFileInfo(zip).fileName()));
    qint64 total = 0;
    // Only document files count towards this total; the data files were already read into memory
    // by check().
    for (const zip_archive::Entry& entry : reader.entries())
        if (entry.name.startsWith(QLatin1String(DOCS_PREFIX)) && !entry.folder)
            total += entry.size;
    qint64 done = 0;
    const auto step = [&](qint64 bytes) {
        done += bytes;
        return !progress || progress(done, total);
    };

    // Unpacked beside the base folder, on the same disk, so putting it in
    // place is a rename.
    const QString base = documents_base();
    staging = free_beside(base, QStringLiteral(".restoring-"),
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!QDir().mkpath(staging))
        throw StorageError(QStringLiteral("Не удалось создать папку %1").arg(shown(staging)));
    const QDir root(staging);
    try {
        for (const zip_archive::Entry& entry : reader.entries()) {
            if (!entry.name.startsWith(QLatin1String(DOCS_PREFIX)) ||
                entry.name == QLatin1String(DOCS_PREFIX))
                continue;
            const QString relative = safe_relative(entry.name);
            const QString target = root.filePath(relative);
            if (entry.folder) {
                if (!QDir().mkpath(target))
                    throw StorageError(
                        QStringLiteral("Не удалось создать папку %1").arg(shown(target)));
                continue;
            }
            // A zip need not list a folder before the files in it, or at all, so the parent is
            // made for each file. A failure here shows up when the file is opened next.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly))
                throw StorageError(QStringLiteral("Не удалось создать файл %1: %2")
                                       .arg(shown(target), out.errorString()));
            reader.extract(entry.name, out, step);
            // Flushing brings out a write error still waiting in the buffer, such as a full disk.
            // It also has to come before the time is set, because a later write would move the
            // modification time again; setFileTime in turn needs the file still open.
            if (!out.flush())
                throw StorageError(QStringLiteral("Не удалось записать файл %1: %2")
                                       .arg(shown(target), out.errorString()));
            out.setFileTime(entry.modified, QFileDevice::FileModificationTime);
        }
    } catch (const zip_archive::Stopped&) {
        remove_tree(staging);
        throw Cancelled{};
    } catch (...) {
        // A constructor that fails has no destructor run.
        remove_tree(staging);
        throw;
    }
}

// apply() clears `staging` once the folder has become the documents folder, so this removes only
// what was not used.
Restore::~Restore() {
    if (!staging.isEmpty())
        remove_tree(staging);
}

// The order is: remember the old bytes, take the kept copies, swap the documents folder, then
// write the data files. Each step can be undone from what the earlier ones saved. The unpacking
// was done in the constructor to keep the time under the lock short.
void Restore::apply() {
    if (store::current().home() != store::Home::folder)
        throw UserError(QStringLiteral("Реестр хранится на сервере: восстановление из копии "
                                       "делает администратор сервера"));
    const data_lock::Hold hold;

    // What is there now, to put back should a write fail part-way.
    QList<std::pair<const DataFile*, std::optional<QByteArray>>> before;
    QList<const char*> also;
    for (const DataFile& file : DATA_FILES) {
        if (!file.restored)
            continue;
        const QString path = storage::file_path(file.name);
        before.append(
            {&file, QFileInfo(path).isFile() ? std::optional(read_whole(path)) : std::nullopt});
        // The two register files are left out of the extra names given to the snapshot. With
        // DATA_FILES as it stands, and settings skipped above, `also` can hold just the archive.
        if (qstrcmp(file.name, storage::CLIENTS_FILE) != 0 &&
            qstrcmp(file.name, storage::CITIES_FILE) != 0)
            also.append(file.name);
    }
    // Taken before the first change. The returned stamp also goes into the name of the documents
    // folder set aside, so both can be recognised as belonging to one restore.
    stamp = snapshots::take(QDateTime::currentDateTime(), snapshots::RESTORE_MARK, also);

    // The documents first: a folder held open by another program stops the
    // restore before any data file changes.
    const QString base = documents_base();
    if (with_documents) {
        if (QFileInfo::exists(base)) {
            documents_aside = free_beside(base, QLatin1String(snapshots::RESTORE_MARK), stamp);
            rename_or_fail(base, documents_aside);
        }
        try {
            rename_or_fail(staging, base);
            // From here an empty `staging` together with with_documents means that the backup's
            // documents are in place. The rollback below tests exactly that, and the destructor
            // must not touch the folder any more.
            staging.clear();
        } catch (...) {
            // If the new folder could not take its place, the old one goes back. The path is
            // cleared only when that rename worked, so kept_documents() still names the folder if
            // it stayed aside.
            if (!documents_aside.isEmpty() && QDir().rename(documents_aside, base))
                documents_aside.clear();
            throw;
        }
    }

    QList<std::pair<const DataFile*, std::optional<QByteArray>>> changed;
    try {
        for (const auto& [file, old] : before) {
            const QString path = storage::file_path(file->name);
            const auto found =
                std::find_if(data.cbegin(), data.cend(), [file = file](const auto& item) {
                    return item.first == QLatin1String(file->name);
                });
            data_lock::freshen();
            if (found != data.cend()) {
                // Noted before the write, not after, so a file whose own write fails is also put
                // back.
                changed.append({file, old});
                storage::file_check::write_atomically(path, found->second);
            } else if (old) {
                // The backup had none (an archive made later): the kept copy
                // holds it.
                changed.append({file, old});
                if (!QFile::remove(path))
                    throw StorageError(
                        QStringLiteral("Не удалось удалить файл %1").arg(shown(path)));
            }
        }
    } catch (...) {
        // Goes through only the files that were reached. One that cannot be put back does not stop
        // the others, and the first error is the one the caller gets.
        for (const auto& [file, old] : changed) {
            const QString path = storage::file_path(file->name);
            try {
                if (old)
                    storage::file_check::write_atomically(path, *old);
                else
                    QFile::remove(path);
            } catch (const StorageError&) {
                // The copy kept aside above still holds it.
            }
        }
        if (with_documents && staging.isEmpty()) {
            // Back as it was: the backup's documents go, the kept ones return.
            const QString unpacked =
                free_beside(base, QStringLiteral(".restoring-"), QStringLiteral("failed"));
            // The backup's folder is renamed away before it is deleted, so the base name is freed
            // in one step. If that rename fails, nothing is deleted and documents_aside keeps the
            // path of the old documents.
            if (QDir().rename(base, unpacked)) {
                remove_tree(unpacked);
                if (!documents_aside.isEmpty() && QDir().rename(documents_aside, base))
                    documents_aside.clear();
            }
        }
        // Needed after a rollback as well as after success: the files have been rewritten, so a
        // register cached earlier must not be used further.
        register_cache::reset();
        throw;
    }
    register_cache::reset();
}

void restore_backup(const QString& zip, const Progress& progress) {
    // Progress covers the unpacking and can stop it; apply() takes no Progress, so it cannot be
    // cancelled once begun.
    Restore restore(zip, progress);
    restore.apply();
}

// ---- the daily copy -----------------------------------------------------------------

QString daily_folder() {
    return QDir(storage::DATA_DIR()).filePath(QString::fromLatin1(BACKUPS_FOLDER));
}

// Changes nothing; `made` here means that a copy is due. The store is asked first, so on a server
// neither the setting nor the folder is looked at. One existing register file is enough for a
// copy, since read_folder_files fills in the other as empty.
DailyOutcome daily_due(const QDateTime& now) {
    if (store::current().home() != store::Home::folder)
        return DailyOutcome::not_folder;
    if (!settings::get_daily_backup())
        return DailyOutcome::switched_off;
    if (!QFileInfo::exists(storage::file_path(storage::CLIENTS_FILE)) &&
        !QFileInfo::exists(storage::file_path(storage::CITIES_FILE)))
        return DailyOutcome::no_data;
    // Looks for today's plain name, so deleting that file makes a copy due again on the same day.
    if (QFileInfo::exists(QDir(daily_folder()).filePath(daily_name(now))))
        return DailyOutcome::already_today;
    return DailyOutcome::made;
}

QString write_daily_copy(const QDateTime& now) {
    const QString folder = daily_folder();
    DataCopy data = read_folder_files(data_lock::Wait::none);
    // Replaces the time of reading with the caller's, so the manifest and entry times match the
    // date in the file name even if midnight passes in between.
    data.taken = now;
    // Written before the old copies are cleared: if it throws, nothing is deleted.
    QString path = write_backup(folder, daily_name(now), data, false);

    // The copies of the newest DAILY_KEEP days stay. Two computers sharing
    // the folder may both write one on a day ("…-2.zip"): a day counts once.
    const QStringList copies = QDir(folder).entryList({DAILY_PREFIX + QStringLiteral("*.zip")},
                                                      QDir::Files, QDir::Name | QDir::Reversed);
    QStringList days;
    for (const QString& copy : copies) {
        const QString day = copy.mid(DAILY_PREFIX.size(), 10);
        if (!days.contains(day))
            days << day;
        // The names come newest first, so once an eighth day is seen, that copy and those after it
        // are older than the days kept. With copies for 11 to 18 December, the 18th down to the
        // 12th fill the seven places and the 11th is removed. A "-2" copy of a kept day adds no
        // new day and stays.
        if (days.size() > DAILY_KEEP)
            QFile::remove(QDir(folder).filePath(copy));
    }
    return path;
}

// `path` stays empty unless a copy was written. A StorageError from the writing passes to the
// caller, so a result with `made` means the zip exists.
DailyResult daily_copy(const QDateTime& now) {
    DailyResult result;
    result.outcome = daily_due(now);
    if (result.outcome == DailyOutcome::made)
        result.path = write_daily_copy(now);
    return result;
}

} // namespace backup_service
