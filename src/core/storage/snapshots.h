#pragma once
// Copies of clients.json and cities.json kept beside them before an import
// (or a restore from a backup) writes, so that a wrong one can be undone by
// copying them back. Each copy is named "<file>.before-import-<yyyyMMdd-HHmmss>"
// (".before-restore-" for a restore); the files of one occasion share the
// stamp. Only the newest KEEP sets of each occasion stay.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace snapshots {

inline constexpr int KEEP = 5;
inline constexpr char MARK[] = ".before-import-";
inline constexpr char RESTORE_MARK[] = ".before-restore-";

// Copies both files as they are now (a file that does not exist yet is kept
// as the empty register or branch list it stands for) and each file of
// `also` that exists, then removes the sets of this `mark` beyond the newest
// KEEP. Returns the stamp. Raises StorageError when a copy cannot be
// written; the data files are never touched.
QString take(const QDateTime& moment = QDateTime::currentDateTime(), const char* mark = MARK,
             const QList<const char*>& also = {});

// The stamps of the kept sets, newest first.
QStringList stamps(const char* mark = MARK);

// Path of one file's copy under a stamp.
QString path_of(const char* file_name, const QString& stamp, const char* mark = MARK);

} // namespace snapshots
