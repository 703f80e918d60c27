#pragma once
// The workbook commands of the settings panel: import through a preview,
// and export.

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ClientsPage;
class QWidget;

class Exchange : public QObject {
    Q_OBJECT

public:
    Exchange(QWidget& window, ClientsPage& clients_page);

    // Asks for a workbook, shows its rows in the preview and imports them
    // when the user confirms.
    void import_data();
    // Imports the rows of the workbook; nothing is written until every row
    // has been read, and a copy of the data files is kept first.
    // `preview_numbers`: the stored numbers the preview marked its rows by.
    void run_import(const QString& file_path,
                    const std::optional<QSet<QString>>& preview_numbers = std::nullopt);
    void export_data();

private:
    QWidget& window;
    ClientsPage& clients_page;
};
