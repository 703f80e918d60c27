#include "core/services/file_service.h"

#include "core/config/app_config.h"
#include "core/errors.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace file_service {

namespace {

std::function<void(const QString&)>& custom_opener() {
    static std::function<void(const QString&)> opener;
    return opener;
}

void open_in_file_manager(const QString& folder) {
#ifdef _WIN32
    QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(folder)});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

} // namespace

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

void open_docs_folder(const QString& number) {
    const QString folder = client_docs_folder(number);
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Не удалось создать папку: ") + folder);
    if (custom_opener())
        custom_opener()(folder);
    else
        open_in_file_manager(folder);
}

void set_folder_opener(std::function<void(const QString&)> opener) {
    custom_opener() = std::move(opener);
}

} // namespace file_service
