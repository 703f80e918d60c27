#include "core/config/version.h"

#include "core/config/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace version {

QString get_version() {
    try {
        QStringList candidates;
        if (paths::is_packaged_run()) {
            candidates << QDir(paths::base_dir()).filePath(QStringLiteral("version.txt"));
            candidates << QDir(paths::executable_dir()).filePath(QStringLiteral("version.txt"));
        }
        candidates << QDir::current().filePath(QStringLiteral("version.txt"));

        for (const QString& candidate : candidates) {
            if (!QFileInfo::exists(candidate))
                continue;
            // The first existing candidate decides, even when it cannot be read.
            QFile file(candidate);
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("0.0.0");
            return QString::fromUtf8(file.readAll()).trimmed();
        }
    } catch (...) {
    }
    return QStringLiteral("0.0.0");
}

} // namespace version
