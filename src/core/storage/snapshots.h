#pragma once
// Copies of clients.json and cities.json kept beside them before an import
// writes, so that a wrong import can be undone by copying them back. Each
// copy is named "<file>.before-import-<yyyyMMdd-HHmmss>"; the two files of
// one import share the stamp. Only the newest KEEP pairs stay.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace snapshots {

inline constexpr int KEEP = 5;
inline constexpr char MARK[] = ".before-import-";

// Copies both files as they are now (a file that does not exist yet is kept
// as the empty register or branch list it stands for), then removes the
// pairs beyond the newest KEEP. Returns the stamp. Raises StorageError when
// a copy cannot be written; the data files are never touched.
QString take(const QDateTime& moment = QDateTime::currentDateTime());

// The stamps of the kept pairs, newest first.
QStringList stamps();

// Path of one file's copy under a stamp.
QString path_of(const char* file_name, const QString& stamp);

} // namespace snapshots
