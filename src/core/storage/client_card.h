#pragma once
// What a client's card shows: the texts of its twelve values, from the
// stored record, with the table row's cells where the record lacks a value
// or is gone.

#include "core/json.h"

#include <QString>

namespace client_card {

// The cells of the row the card was opened from.
struct RowCells {
    QString name;
    QString number;
    QString date;
    QString branch;
    QString address;
    QString phone;
    QString amount;
};

// The card's texts; a value with nothing to show is "" (the panel marks it).
// The window's branch card and form previews fill the same twelve values.
struct Texts {
    QString name;
    QString id;
    QString number;
    QString date;
    QString branch;
    QString address;
    QString type;
    QString phones;   // one line per stored phone
    QString email;    // one line per stored e-mail, "type: address"
    QString services; // one line per service, "• name — price"
    QString amount;   // the sum per currency where the services use several
    QString comment;
};

// The texts of `record` (not an object counts as an empty record). A member
// counts when it is given: not null, false, zero, blank text or an empty list.
Texts card_texts(const Json& record, const RowCells& cells);
// The texts of the cells alone (the record cannot be read).
Texts card_texts(const RowCells& cells);
// The texts of the stored record with the row's contract number, or of the
// cells alone when there is none. Raises StorageError when the register
// cannot be read.
Texts stored_card_texts(const RowCells& cells);

} // namespace client_card
