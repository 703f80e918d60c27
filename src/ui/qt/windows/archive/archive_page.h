#pragma once
// The archive page: the clients taken out of work ("Архив") and those
// deleted lately ("Удалённые", kept for a while), a table of either (a view
// over a model), the chosen client's card, and the ways back: "Вернуть" puts
// the client into the register again (asking for another contract number
// when its own was taken meanwhile), "Удалить навсегда" removes the entry
// after asking. The search field narrows the table. It lists again when the
// register changes (the window's outside-change check asks it).

#include "core/services/archive_service.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class TextTableModel;
struct FormObjects;

class ArchivePage : public QObject {
    Q_OBJECT

public:
    // The page's widget goes into `form`'s page stack.
    ArchivePage(QWidget& window, const FormObjects& form);

    // Shows the page: drops the deleted clients whose time is over, lists.
    void show_page();
    // Lists the entries of the list shown again (and the header).
    void render();
    // Whether the page shows the archive as it is now.
    bool shows_current_archive() const;
    void apply_search(const QString& text);

    // Which list is shown.
    void show_list(archive_service::State shown);
    archive_service::State list_shown() const { return state; }
    // The entries in the table, in its order.
    const std::vector<archive_service::Entry>& listed() const { return entries; }
    // The page header's subtitle.
    QString subtitle() const;

    // The buttons' work for the chosen row.
    void restore_chosen();
    void drop_chosen();

signals:
    // A client went back into the register.
    void restored();

private:
    std::optional<int> chosen_row() const;
    void show_card();

    QWidget& window;
    const FormObjects& form;
    QWidget* page = nullptr;
    QPushButton* kept_button = nullptr;
    QPushButton* deleted_button = nullptr;
    QTableView* table = nullptr;
    TextTableModel* model = nullptr;
    QLabel* card = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* drop_button = nullptr;
    archive_service::State state = archive_service::State::archived;
    std::vector<archive_service::Entry> all;     // of the list shown
    std::vector<archive_service::Entry> entries; // those the search keeps
    QString search;
    std::optional<quint64> listed_generation; // the register when listed
};
