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
    // `preview_numbers`: the stored numbers the preview marked its rows by;
    // `update_existing`: rows with stored numbers update those clients.
    void run_import(const QString& file_path,
                    const std::optional<QSet<QString>>& preview_numbers = std::nullopt,
                    bool update_existing = false);

    // What an export writes: the eight-column table or the full workbook,
    // of the whole register or of the clients the clients page lists now.
    struct ExportChoice {
        bool full = false;
        bool listed_only = false;
    };
    // Asks what to export (the dialog "export_choice"), then where.
    void export_data();
    // Exports without asking what (still asks where).
    void export_as(const ExportChoice& choice);
    // The export dialog's two lines about what is exported: the whole
    // register ("Весь реестр (клиентов: 300)") and what the clients page
    // lists ("Показанные в списке клиентов (12 из 300: поиск «ив», филиал
    // «Тбилиси»)").
    QString whole_register_text() const;
    QString listed_text() const;

private:
    QWidget& window;
    ClientsPage& clients_page;
};
