/*
 * Has the file service create the folder for a client number, then hands its path to the stored
 * replacement opener or, when there is none, to the system's file manager.
 */
#include "ui/qt/utils/docs_folder.h"

#include "core/services/file_service.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace docs_folder {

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

void open_docs_folder(const QString& number) {
    // The folder comes first: if making it throws, no opener runs.
    const QString folder = file_service::make_client_docs_folder(number);
    if (custom_opener())
        custom_opener()(folder);
    else
        open_in_file_manager(folder);
}

void set_folder_opener(std::function<void(const QString&)> opener) {
    custom_opener() = std::move(opener);
}

} // namespace docs_folder
