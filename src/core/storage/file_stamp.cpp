/*
 * Takes a file's stamp from its metadata in one of two builds of the same function: through a file
 * handle on Windows, through stat elsewhere. Both fill the fields only once the lookup has
 * succeeded. A failed lookup returns the default stamp, so two failed lookups compare equal.
 */
#include "core/storage/file_stamp.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace storage {

#ifdef Q_OS_WIN

namespace {

// 100-nanosecond ticks since 1601-01-01 -> nanoseconds since 1970-01-01.
qint64 unix_ns(const FILETIME& time) {
    constexpr qint64 TICKS_1601_TO_1970 = 116444736000000000LL;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined. A time one second past 1970 leaves 10,000,000 ticks, which times 100 gives
    // 1,000,000,000 ns.
    const qint64 ticks =
        static_cast<qint64>((static_cast<quint64>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - TICKS_1601_TO_1970) * 100;
}

} // namespace

FileStamp stamp_of(const QString& path) {
    FileStamp stamp;
    // Opened for no access at all: only the file's attributes are asked, and
    // no other program is kept from reading, writing, renaming or deleting.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    // Closed before the result is looked at, so neither return below leaks the handle.
    CloseHandle(file);
    if (!known)
        return stamp;
    stamp.exists = true;
    stamp.size =
        static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.modified_ns = unix_ns(info.ftLastWriteTime);
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

#else

FileStamp stamp_of(const QString& path) {
    FileStamp stamp;
    struct stat info {};
    // stat follows symbolic links, so the stamp is that of the link's target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modified_ns = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL +
                        static_cast<qint64>(info.st_mtim.tv_nsec);
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    return stamp;
}

#endif

} // namespace storage
