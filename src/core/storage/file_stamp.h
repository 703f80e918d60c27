#pragma once
// What identifies one state of a file without reading it: its size, its
// modification time to the nanosecond (100 ns on Windows) and which file it
// is (device and inode; volume serial number and file index on Windows), so
// a file another program replaced is told apart even with the same size and
// time. Internal to the store and its cache.

#include <QString>
#include <QtGlobal>

namespace storage {

struct FileStamp {
    bool exists = false;
    qint64 size = -1;
    qint64 modified_ns = -1; // since 1970-01-01 UTC
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; `exists` is false when there is none (or
// it cannot be looked at).
FileStamp stamp_of(const QString& path);

} // namespace storage
