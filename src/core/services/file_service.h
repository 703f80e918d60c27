#pragma once
// The per-client documents folder.

#include <QString>

namespace file_service {

// ~/Documents/Kestro_Docs (the name "Documents" is literal).
QString docs_base_dir();
// The same inside the home folder `home`, given as the system gives it (on
// Windows a drive letter and backslashes are fine).
QString docs_base_dir_under(const QString& home);
// The client's folder: the number with every "/" replaced by "_". Raises
// UserError for a number that would not name one folder inside the base.
QString client_docs_folder(const QString& number);
// Creates the client's folder (with the base) when it is not there and
// returns it; what it holds is kept. Raises UserError for an unsafe number
// (nothing is made) and StorageError when the folder cannot be made. The
// window opens it in the file manager (ui/qt/utils/docs_folder).
QString make_client_docs_folder(const QString& number);

} // namespace file_service
