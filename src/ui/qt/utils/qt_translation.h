#pragma once
// Qt's own texts in Russian: the standard buttons (Да/Нет, OK/Отмена), the
// file dialog, a field's context menu, and Russian month and day names in the
// date boxes' calendars.

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace qt_translation {

// The file of Qt's Russian texts.
inline constexpr const char* FILE_NAME = "qtbase_ru.qm";

// Where the file is looked for, in this order: "translations" beside the
// program (a Windows package ships it there), then Qt's own translations
// folder (where the system's Qt keeps it).
QStringList search_folders();

// Makes Russian the default locale and loads Qt's Russian texts from the
// first folder that holds them into `app`. Returns the file loaded, or an
// empty text when none could be (Qt's texts then stay English; the reason
// goes to standard error).
QString install(QCoreApplication& app);

} // namespace qt_translation
