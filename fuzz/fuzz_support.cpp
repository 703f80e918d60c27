/*
 * Gives each input an emptied data folder and aborts when the folder or a file cannot be prepared,
 * so no input runs on a half-made store.
 */
#include "fuzz_support.h"

#include "core/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzz_support {

void fresh_store() {
    // Static, so one temporary folder serves the whole process and only its "data" subfolder is
    // cleared.
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    const QString data = QDir(folder.path()).filePath(QStringLiteral("data"));
    QDir(data).removeRecursively();
    storage::set_data_dir(data);
    storage::take_notices();
}

void write_data_file(const char* name, const QByteArray& bytes) {
    QFile file(storage::file_path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray bytes_of(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz_support
