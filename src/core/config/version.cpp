#include "core/config/version.h"

#include "core/config/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace version {

QString built_version() {
    return QStringLiteral(KESTRO_BUILT_VERSION);
}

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
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return QStringLiteral("0.0.0");
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(bytes);
            if (utf8.hasError()) // not UTF-8 text: no version to show
                return QStringLiteral("0.0.0");
            return text.trimmed();
        }
        // No version.txt where the program looked (a build run from another
        // folder): the version it was built as, which is the package's.
        return built_version();
    } catch (...) {
    }
    return QStringLiteral("0.0.0");
}

} // namespace version
