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
QString free_stamp(const QDateTime& moment) {
    const QString base = moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QStringList taken = stamps();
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

QString path_of(const char* file_name, const QString& stamp) {
    return storage::file_path(file_name) + QLatin1String(MARK) + stamp;
}

QStringList stamps() {
    QStringList found;
    const QString prefix = QString::fromLatin1(storage::CLIENTS_FILE) + QLatin1String(MARK);
    for (const QString& name :
         data_folder().entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name))
        found << name.mid(prefix.size());
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return older(b, a); });
    return found;
}

QString take(const QDateTime& moment) {
    // A register on a server has no files to keep: its import is one
    // transaction, and the server's own backups (pg_dump) go further back.
    if (store::current().home() != store::Home::folder)
        return {};
    QString stamp = free_stamp(moment);
    // Read both first, so a copy is never made of one file without the other.
    const QByteArray bytes[] = {current_bytes(FILES[0]), current_bytes(FILES[1])};
    // Cities first: the clients copy is what marks a complete pair.
    write_copy(path_of(FILES[1], stamp), bytes[1]);
    try {
        write_copy(path_of(FILES[0], stamp), bytes[0]);
    } catch (...) {
        QFile::remove(path_of(FILES[1], stamp));
        throw;
    }

    const QStringList kept = stamps();
    for (qsizetype i = KEEP; i < kept.size(); ++i)
        for (const char* file_name : FILES)
            QFile::remove(path_of(file_name, kept[i]));
    return stamp;
}

} // namespace snapshots
