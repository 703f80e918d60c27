/*
 * Asks the operating system for the running executable's path and, by whether it lies inside
 * KESTRO_BINARY_DIR, chooses between the source tree and a folder relative to the executable.
 * Nothing is cached, so each call asks again.
 */
#include "core/config/paths.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#endif

namespace paths {

namespace {

QString executable_path() {
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    return QString::fromWCharArray(buffer, static_cast<int>(length));
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

bool is_inside(const QString& path, const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has an empty canonical path; with the slash added it would
    // match every absolute Unix path.
    if (canonical.isEmpty())
        return false;
    // The slash keeps /work/build2 from counting as inside /work/build.
    return path == canonical || path.startsWith(canonical + QLatin1Char('/'));
}

} // namespace

QString executable_dir() {
    return QFileInfo(executable_path()).absolutePath();
}

bool is_packaged_run() {
    return !is_inside(QFileInfo(executable_path()).canonicalFilePath(),
                      QStringLiteral(KESTRO_BINARY_DIR));
}

QString source_dir() {
    return QStringLiteral(KESTRO_SOURCE_DIR);
}

QString base_dir() {
    if (!is_packaged_run())
        return source_dir();
    // <prefix>/share/kestro beside <prefix>/bin, or the program's own folder
    // on Windows.
    return QDir::cleanPath(executable_dir() + QLatin1Char('/') +
                           QStringLiteral(KESTRO_SHARE_FROM_BINARY));
}

} // namespace paths
