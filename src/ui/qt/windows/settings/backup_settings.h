#pragma once
// The settings panel's backup page: a backup of the data and the clients'
// documents into a folder the user picks (remembered), a restore from such a
// backup after a check and a question, and the switch of the daily copy of
// the data files. The work itself is the core's (backup_service); the long
// parts run on a worker thread under a progress dialog.

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

class BackupSettings : public QWidget {
    Q_OBJECT

public:
    explicit BackupSettings(QWidget* parent = nullptr);

    // Shows the state in force (called when the page opens).
    void load();

    // Asks for a folder (the last one offered first) and writes a backup there.
    void create_backup();
    // Asks for a backup, checks it, asks to confirm and restores it.
    void restore_backup();
    // Restores `zip` after the question (no file dialog).
    void restore_from(const QString& zip);

    // The interface state store's key of the last backup folder.
    static constexpr char FOLDER_KEY[] = "backup_folder";

signals:
    // The data files were replaced: the pages list again.
    void restored();

private:
    QString remembered_folder() const;

    QPushButton* create_button;
    QPushButton* restore_button;
    QCheckBox* daily_box;
    QLabel* folder_note;
    QLabel* server_note;
    QLabel* daily_note;
};
