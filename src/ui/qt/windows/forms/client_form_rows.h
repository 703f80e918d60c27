#pragma once
// The client form's row groups: phones, e-mails and priced services, the
// service name boxes with the user's own names (kept in the state store),
// and the running total.

#include "core/services/client_input.h"
#include "ui/qt/windows/form_objects.h"

#include <QObject>
#include <QStringList>

#include <optional>

class QComboBox;
class QEvent;
class QHBoxLayout;
class QLayout;
class QSettings;

class ClientFormRows : public QObject {
    Q_OBJECT

public:
    ClientFormRows(const FormObjects& form, QSettings& store);

    // ---- service names
    // The user's own service names and the last one chosen, in the store.
    QStringList get_custom_services() const;
    void save_custom_services(const QStringList& names);
    QString get_last_service() const;
    void save_last_service(const QString& text);
    void remember_service_text(const QString& text);
    // Forgets one of the user's own service names and refills every box.
    void delete_custom_service(const QString& text);
    // Fills a service name box and attaches its handlers once.
    void load_service_items(QComboBox* box);
    void refresh_all_service_combos();
    void handle_service_choice(QComboBox* box, int index);
    void finish_custom_service_input(QComboBox* box);

    // ---- rows
    void add_phone_row();
    void add_email_row();
    void add_service_row();
    // Presses the remove button of every added row.
    void remove_added_rows_by_minus_buttons();
    // The e-mail check under an address field: a warning when the address
    // looks wrong, nothing otherwise.
    static void validate_email_field(QLineEdit* field, QLabel* label);

    // ---- total
    void update_total();
    // The stored amount of the record being edited where its service lines
    // do not give it: shown and saved while the rows stay as loaded.
    std::optional<client_input::KeptAmount> kept_amount;

    // The popup lists of the service boxes: the hand cursor over the cross of
    // a name of one's own, and a press there forgets the name.
    bool eventFilter(QObject* obj, QEvent* event) override;

signals:
    // What the rows hold changed: the live preview follows.
    void changed();

private:
    // Takes an added row out of its group at once, lets the event loop
    // delete it, then brings the preview (and for a service row the total)
    // up to date.
    void remove_row(QLayout* container, QWidget* row, bool service_row);
    void attach_remove_button(QLayout* container, QWidget* row, QHBoxLayout* layout,
                              bool service_row);

    const FormObjects& form;
    QSettings& store;
};
