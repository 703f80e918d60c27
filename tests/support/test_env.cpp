/*
 * Gives test cases temporary folders, file access and a way to make writes fail part-way.
 * fresh_data_dir() builds on temp_dir() and then points the storage at the new path, so it has to
 * run before the code that uses the store. The file-size limit acts on the whole process while the
 * action runs.
 */
#include "support/test_env.h"

#include "core/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace test_env {

QString temp_dir() {
    // A QTemporaryDir deletes its folder when destroyed, so the owners stay in this static list
    // until the process ends.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    QString path = folder->path();
    folders.push_back(std::move(folder));
    return path;
}

QString fresh_data_dir() {
    QString path = QDir(temp_dir()).filePath(QStringLiteral("data"));
    storage::set_data_dir(path);
    return path;
}

QString fixture(const QString& name) {
    return QDir(QStringLiteral(KESTRO_TEST_DATA_DIR)).filePath(name);
}

void write_file(const QString& path, const QByteArray& bytes) {
    // Opening a file for writing does not create missing parent folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

#ifdef _WIN32

bool can_limit_file_size() {
    return false;
}

void with_file_size_limit(qint64, const std::function<void()>&) {
    throw std::logic_error("no file-size limit on Windows: skip with SKIP_WITHOUT_FILE_SIZE_LIMIT");
}

#else

bool can_limit_file_size() {
    return true;
}

void with_file_size_limit(qint64 bytes, const std::function<void()>& action) {
    std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead of ending the process
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // Only the soft limit is lowered: an unprivileged process may raise it again up to the
    // unchanged hard limit, but could not restore a lowered hard one.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        action();
    } catch (...) {
        // Restored on this path too, or a throwing action would leave the limit on for later test
        // cases.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        throw;
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
}

#endif

QByteArray read_file(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace test_env
