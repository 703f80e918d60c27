#pragma once
// What the client form typed, checked and turned into a record: the
// contract number's shape and composition, the phones, e-mails and priced
// services, the totals. The form only gathers its fields' texts into a
// ClientInput and shows what check_client() answers.

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace client_input {

struct Phone {
    QString type;
    QString code;   // the code box's text, e.g. "🇬🇪 +995"
    QString number; // as typed
};

struct Email {
    QString type;
    QString address; // as typed
};

struct Service {
    QString name;     // as typed or chosen
    QString price;    // as typed
    QString currency; // the currency box's text
    // Whether the user has given the row anything (typed a price, chosen a
    // name or a currency) or it holds a stored service. A row nobody filled
    // in whose price is empty is no service, whatever name its box offers.
    bool filled_in = true;
};

// A stored amount that does not come from the record's service lines (an
// imported amount, an older record): kept through an edit as long as the
// service rows are those the record was loaded with.
struct KeptAmount {
    Json amount;                   // the stored "amount"
    Json totals;                   // the stored "totals_by_currency" (null when absent)
    std::vector<Service> services; // the service rows as loaded
    QString text;                  // as the total line shows it: "₾ 5000.0"
};

// The client form's fields as texts. Rows come in the order the form shows
// them, the first row first; empty rows are left in (the check skips them).
struct ClientInput {
    // The number field as typed: the six digits alone, or a whole number
    // with a branch prefix (an automatic one).
    QString number_field;
    QString branch_code; // the chosen branch's code; "" without a branch
    QString branch_name; // the name the record keeps for its branch
    QString date;        // as stored: dd.MM.yyyy, or a loaded date kept as it was
    QString name;
    QString id_code;
    QString address;
    QString object_type;
    QString comment;
    std::vector<Phone> phones;
    std::vector<Email> emails;
    std::vector<Service> services;
    // The number is the one numbering proposes (a new record, box checked):
    // it is drawn again when stored, so it is not checked for being taken.
    bool automatic_number = false;
    // The stored number of the record being edited; it does not count as taken.
    std::optional<QString> editing_number;
    // The record being edited keeps this amount while its service rows stay
    // as loaded (rows without a price left aside).
    std::optional<KeptAmount> kept_amount;
};

// Whether the service rows are still those the kept amount was loaded with:
// the rows that have a price, as loaded.
bool keeps_amount(const std::vector<Service>& services, const KeptAmount& kept);

// Whether every character is one of 0-9 (true for "").
bool all_digits(const QString& text);

// A phone number as people write it: digits, with spaces, dashes, dots and
// brackets between them ("555 12-34-56", "(555) 12.34.56"). Gives the digits
// alone; nothing for a text with any other character or with no digit.
std::optional<QString> phone_digits(const QString& typed);

// The number part: the trimmed field text after its first slash, or all of
// it when it has none.
QString number_part(const QString& number_field);
// The full contract number: the branch code, a slash and the number part;
// without a branch code, the trimmed field text as it is.
QString contract_number(const QString& number_field, const QString& branch_code);

// What a number part looks like, tested in this order.
enum class NumberShape { empty, not_digits, wrong_length, six_digits };
NumberShape number_shape(const QString& part);

// The record the form stores, or the problems that keep it from being
// stored (Russian, in the order found). Reads the register only to tell
// whether a typed number is taken; a register that cannot be read raises.
struct CheckedClient {
    std::optional<Json> record;
    QStringList problems;
};
CheckedClient check_client(const ClientInput& input);

// The running total the form shows under its services: the sum of the
// prices that read as more than 0, after the symbol of their one currency
// ("₾ 150.0"), or "Разные валюты" when they use several; "" when no price
// counts. (The stored totals, unlike this one, keep prices of 0 and less.)
QString running_total(const std::vector<Service>& services);
// The same, or the kept amount's text with "(сохранённая сумма)" while the
// rows keep it.
QString running_total(const std::vector<Service>& services, const std::optional<KeptAmount>& kept);

// A stored record as the form shows it for editing: every member as text
// (an absent one as ""), the number field with the number part only, the
// branch's stored code and name, rows for every stored phone, e-mail and
// service (a phone or e-mail type or phone code the entry lacks is the
// form's default; a price as price::to_text writes it), and the kept amount
// of a record whose amount its service lines do not give. Never raises.
ClientInput from_record(const Json& client);

} // namespace client_input
