#pragma once
// The per-client documents folder.

#include <QString>
#include <functional>

namespace file_service {

// ~/Documents/Kestro_Docs (the name "Documents" is literal).
QString docs_base_dir();
// The same inside the home folder `home`, given as the system gives it (on
// Windows a drive letter and backslashes are fine).
QString docs_base_dir_under(const QString& home);
// The client's folder: the number with every "/" replaced by "_". Raises
// UserError for a number that would not name one folder inside the base.
QString client_docs_folder(const QString& number);
// Creates the client's folder (with the base) and opens it in the file manager.
void open_docs_folder(const QString& number);

// Replaces the file-manager launcher (tests); an empty function restores it.
void set_folder_opener(std::function<void(const QString& folder)> opener);

} // namespace file_service
