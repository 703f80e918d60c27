#pragma once
// What the branch form typed, checked and turned into a record: the code's
// shape and whether it is free, the required name, the record's members.
// The form only gathers its fields' texts and shows what these answer.

#include "core/json.h"

#include <QString>

#include <optional>

namespace branch_input {

// A typed code, tested in this order: at least two characters, digits only
// (0-9), at most four characters, not stored yet. Codes compare as texts:
// "001" is free beside a stored "01".
enum class CodeVerdict { too_short, not_digits, too_long, taken, free };
CodeVerdict check_code(const QString& code, const Json& cities);

// The branch form's fields as texts.
struct BranchInput {
    QString name;
    QString date; // as stored: dd.MM.yyyy, or a loaded date kept as it was
    QString address;
    QString branch_type;
    QString comment;
};

// "Введите название филиала" for a name that is blank once trimmed.
std::optional<QString> name_problem(const QString& name);

// The record the form stores (name, date, address, branch_type, comment, in
// this order, texts trimmed), or the problem that keeps it from being stored.
struct CheckedBranch {
    std::optional<Json> record;
    QString problem;
};
CheckedBranch check_branch(const BranchInput& input);

// A stored branch record's members as texts ("" for one that is absent or
// no text), as the form shows them for editing.
BranchInput from_record(const Json& branch);

} // namespace branch_input
