#pragma once
// The settings panel's storage page: where the register lives (the data
// folder on this computer, or a PostgreSQL server with its connection
// fields), a connection test, and the two moves between the homes: the
// folder's register copied into an empty database, and the server's register
// saved as the data folder's three files into a folder the user picks.

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class StorageSettings : public QWidget {
    Q_OBJECT

public:
    explicit StorageSettings(QWidget* parent = nullptr);

    // Shows the choice in force (called when the page opens).
    void load();
    // The connection string the fields make.
    QString connection() const;

    // Asks the server named by the fields; the answer shows under the button.
    void test_connection();
    // Puts the program on the chosen home and stores the choice; false (and
    // a message) when the server cannot be reached (the choice stays as it was).
    bool apply();
    // Copies the data folder's register into the (empty) database of the
    // fields, with a progress bar.
    void copy_folder_to_server();
    // Saves the server's register as the three data files into `folder`
    // (asked for when empty).
    void save_server_to_folder(QString folder = {});

    // Widgets for the window tests.
    QRadioButton* folder_choice() const { return folder_button; }
    QRadioButton* server_choice() const { return server_button; }
    QLineEdit* host_field() const { return host; }
    QLineEdit* port_field() const { return port; }
    QLineEdit* database_field() const { return dbname; }
    QLineEdit* user_field() const { return user; }
    QComboBox* tls_field() const { return sslmode; }
    QLabel* answer_label() const { return answer; }
    QPushButton* test_button() const { return test; }
    QPushButton* apply_button() const { return apply_now; }

signals:
    // The program is on another register now: the pages list again.
    void home_changed();

private:
    void update_enabled();
    void say(const QString& text, bool ok);

    QRadioButton* folder_button;
    QRadioButton* server_button;
    QLabel* folder_path;
    QLineEdit* host;
    QLineEdit* port;
    QLineEdit* dbname;
    QLineEdit* user;
    QComboBox* sslmode;
    QLabel* environment_note;
    QLabel* answer;
    QPushButton* test;
    QPushButton* apply_now;
    QPushButton* copy_in;
    QPushButton* save_out;
    QWidget* server_fields;
};
