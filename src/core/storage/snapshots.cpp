#include "core/storage/snapshots.h"

#include "core/errors.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace snapshots {

namespace {

const char* const FILES[] = {storage::CLIENTS_FILE, storage::CITIES_FILE};

QDir data_folder() {
    return QFileInfo(storage::file_path(storage::CLIENTS_FILE)).absoluteDir();
}

// The bytes the copy of `file_name` holds: the file as it is, or the empty
// value the store reads for a missing file.
QByteArray current_bytes(const char* file_name) {
    const QString path = storage::file_path(file_name);
    QFile file(path);
    if (!file.exists())
        return storage::serialize(qstrcmp(file_name, storage::CLIENTS_FILE) == 0 ? Json::array()
                                                                                 : Json::object());
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void write_copy(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StorageError(QStringLiteral("Не удалось сохранить копию данных %1: %2")
                               .arg(path, file.errorString()));
}

// A stamp not used yet: the moment, with "-2", "-3"... when two imports
// fall within one second.
QString free_stamp(const QDateTime& moment, const char* mark) {
    const QString base = moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QStringList taken = stamps(mark);
    QString stamp = base;
    for (int n = 2; taken.contains(stamp); ++n)
        stamp = base + QStringLiteral("-%1").arg(n);
    return stamp;
}

// Orders stamps by time, a same-second "-N" after the plain one.
bool older(const QString& a, const QString& b) {
    const auto parts = [](const QString& stamp) {
        const qsizetype dash = stamp.indexOf(QLatin1Char('-'), 9);
        const QString time = dash < 0 ? stamp : stamp.left(dash);
        const int n = dash < 0 ? 1 : stamp.mid(dash + 1).toInt();
        return std::make_pair(time, n);
    };
    return parts(a) < parts(b);
}

} // namespace

QString path_of(const char* file_name, const QString& stamp, const char* mark) {
    return storage::file_path(file_name) + QLatin1String(mark) + stamp;
}

QStringList stamps(const char* mark) {
    QStringList found;
    const QString prefix = QString::fromLatin1(storage::CLIENTS_FILE) + QLatin1String(mark);
    for (const QString& name :
         data_folder().entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name))
        found << name.mid(prefix.size());
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return older(b, a); });
    return found;
}

QString take(const QDateTime& moment, const char* mark, const QList<const char*>& also) {
    // A register on a server has no files to keep: its import is one
    // transaction, and the server's own backups (pg_dump) go further back.
    if (store::current().home() != store::Home::folder)
        return {};
    QString stamp = free_stamp(moment, mark);
    // Read all first, so a copy is never made of one file without the other.
    const QByteArray bytes[] = {current_bytes(FILES[0]), current_bytes(FILES[1])};
    QList<std::pair<const char*, QByteArray>> others;
    for (const char* file_name : also)
        if (QFileInfo::exists(storage::file_path(file_name)))
            others.append({file_name, current_bytes(file_name)});
    // The others and cities first: the clients copy is what marks a complete set.
    QList<const char*> written;
    try {
        for (const auto& [file_name, content] : others) {
            write_copy(path_of(file_name, stamp, mark), content);
            written.append(file_name);
        }
        write_copy(path_of(FILES[1], stamp, mark), bytes[1]);
        written.append(FILES[1]);
        write_copy(path_of(FILES[0], stamp, mark), bytes[0]);
    } catch (...) {
        for (const char* file_name : written)
            QFile::remove(path_of(file_name, stamp, mark));
        throw;
    }

    const QStringList kept = stamps(mark);
    for (qsizetype i = KEEP; i < kept.size(); ++i) {
        for (const char* file_name : FILES)
            QFile::remove(path_of(file_name, kept[i], mark));
        for (const char* file_name : also)
            QFile::remove(path_of(file_name, kept[i], mark));
    }
    return stamp;
}

} // namespace snapshots
