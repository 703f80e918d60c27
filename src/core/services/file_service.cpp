/*
 * Derives a client's documents folder from the contract number and creates it on request. The
 * number is checked while the path is built, so a refused one throws before anything is made on
 * disk.
 */
#include "core/services/file_service.h"

#include "core/config/app_config.h"
#include "core/errors.h"

#include <QDir>

namespace file_service {

QString docs_base_dir() {
    return docs_base_dir_under(QDir::homePath());
}

QString docs_base_dir_under(const QString& home) {
    return QDir(QDir::fromNativeSeparators(home))
        .filePath(QStringLiteral("Documents/") + QString::fromUtf8(app_config::APP_NAME) +
                  QStringLiteral("_Docs"));
}

QString client_docs_folder(const QString& number) {
    QString name = number;
    // Replaced before the check, so that 01/000123 gives the single folder name 01_000123 instead
    // of being refused for its slash.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A number from an imported workbook can hold anything; the folder must
    // stay one folder inside the base.
    const bool unsafe = name.isEmpty() || name == QStringLiteral(".") ||
                        name == QStringLiteral("..") || name.contains(QLatin1Char('\\')) ||
                        name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'));
    if (unsafe)
        throw UserError(QStringLiteral("Нельзя открыть папку документов: недопустимый номер «") +
                        number + QStringLiteral("»"));
    return QDir(docs_base_dir()).filePath(name);
}

QString make_client_docs_folder(const QString& number) {
    QString folder = client_docs_folder(number);
    // mkpath creates missing parents too and also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Не удалось создать папку: ") + folder);
    return folder;
}

} // namespace file_service
