#pragma once
// The client form's row groups and their boxes. Rows are found by their
// position in the row's layout (phones: type, code, number; e-mails: type,
// address wrapper; services: name, price, currency), so the first rows of
// the designer form and the rows added at run time read alike.
//
// A stored value that no entry of a box shows is kept as an extra entry of
// that box, marked with a warning icon and a tool tip, whose text is the
// stored value itself: reading the box gives the value back unchanged.

#include "core/services/client_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <vector>

class QLayout;

namespace form_rows {

// The object name of every remove button of an added row.
inline constexpr char REMOVE_BUTTON_NAME[] = "btn_round_remove";

struct PhoneRow {
    QComboBox* type = nullptr;
    QComboBox* code = nullptr;
    QLineEdit* number = nullptr;
};
struct EmailRow {
    QComboBox* type = nullptr;
    QLineEdit* address = nullptr;
    QLabel* warning = nullptr;
};
struct ServiceRow {
    QComboBox* name = nullptr;
    QLineEdit* price = nullptr;
    QComboBox* currency = nullptr;
};

// The rows of a group's container layout, in order. A layout item that is
// not a row of the expected shape is passed over.
std::vector<PhoneRow> phone_rows(const QLayout* container);
std::vector<EmailRow> email_rows(const QLayout* container);
std::vector<ServiceRow> service_rows(const QLayout* container);
// The service rows' texts, in order.
std::vector<client_input::Service> service_inputs(const QLayout* container);
// A service row counts as filled in once the user types in its price or
// chooses its name or currency (a row that shows a stored service is filled
// in from the start); a row nobody filled in whose price is empty is no
// service. watch_filled_in connects the row's boxes once.
void watch_filled_in(const ServiceRow& row);
void set_filled_in(const ServiceRow& row, bool filled_in);

// A new row widget whose horizontal layout takes the contents margins and
// spacing of `template_row`'s layout.
QWidget* make_row(const QWidget* template_row);
// The round minus button of an added row.
QPushButton* make_remove_button();
// The size `from` has now: its laid-out size once shown, the size it will
// take before that.
QSize template_size(const QWidget* from);
// Fixes `to` at template_size(from).
void copy_fixed_size(const QWidget* from, QWidget* to);
// The popup settings every small box shares.
void set_popup(QComboBox* box, int min_popup_width);

// The entries of the boxes, in their order.
QStringList phone_types();
QStringList email_types();
QStringList currency_codes();
// Fills a box with `texts` (signals blocked; the selection falls on the first).
void fill(QComboBox* box, const QStringList& texts);
// Fills a phone-code box: "<flag> <code>" per country, the country as data.
void fill_phone_codes(QComboBox* box);

// Selects the entry showing `text`. When none does, adds a marked entry
// showing `text` (before `insert_before` when it is a valid index, else at
// the end) and selects that. The box's signals run.
void show_value(QComboBox* box, const QString& text, int insert_before = -1);
// Whether the entry at `index` is such an added entry.
bool is_unlisted(const QComboBox* box, int index);
// Marks the entry at `index` as one that is not from the list.
void mark_unlisted(QComboBox* box, int index, const QString& note = {});
// Removes the added entries; the selection falls on the first entry when it
// was on one of them. Signals blocked.
void drop_unlisted(QComboBox* box);

} // namespace form_rows
