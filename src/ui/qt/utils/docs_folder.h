#pragma once
// Opening a client's documents folder in the system's file manager.

#include <QString>

#include <functional>

namespace docs_folder {

// Creates the client's folder (file_service::make_client_docs_folder, whose
// errors it passes on) and opens it in the file manager.
void open_docs_folder(const QString& number);

// Replaces the file-manager launcher (tests); an empty function restores it.
void set_folder_opener(std::function<void(const QString& folder)> opener);

} // namespace docs_folder
