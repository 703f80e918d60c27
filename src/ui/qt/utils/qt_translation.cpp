/*
 * Makes Russian the default locale, then tries the search folders in order until a translation
 * file both loads and installs. The application object must exist first, since the first folder is
 * found through it.
 */
#include "ui/qt/utils/qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace qt_translation {

QStringList search_folders() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString install(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString name = QString::fromLatin1(FILE_NAME);
    const QStringList folders = search_folders();
    for (const QString& folder : folders) {
        QString path = QDir(folder).filePath(name);
        // A missing file is no error yet: the message after the loop names the folders searched.
        if (!QFileInfo::exists(path))
            continue;
        auto* translator = new QTranslator(&app);
        if (translator->load(path) && QCoreApplication::installTranslator(translator))
            return path;
        // `app` is its parent and would otherwise keep the unused translator until it is destroyed
        // itself.
        delete translator;
        std::fprintf(stderr, "Qt's Russian texts could not be loaded from %s\n",
                     qPrintable(QDir::toNativeSeparators(path)));
    }
    std::fprintf(stderr, "Qt's Russian texts (%s) were not found in: %s\n", FILE_NAME,
                 qPrintable(QDir::toNativeSeparators(folders.join(QStringLiteral("; ")))));
    return QString();
}

} // namespace qt_translation
