/*
 * Turns the branch form's typed texts into a record fit for storing, and a stored record back into
 * texts, without touching the store itself. check_branch asks name_problem first and builds a
 * record only when no problem comes back; from_record goes the other way. check_code stands apart
 * from both and judges a code against the branches object its caller hands in.
 */
#include "core/services/branch_input.h"

#include "core/services/client_input.h"

namespace branch_input {

CodeVerdict check_code(const QString& code, const Json& cities) {
    if (code.size() < 2)
        return CodeVerdict::too_short;
    if (!client_input::all_digits(code))
        return CodeVerdict::not_digits;
    if (code.size() > 4)
        return CodeVerdict::too_long;
    // A `cities` that is not an object counts as holding no codes, so a well-formed code is free
    // then.
    if (cities.is_object() && cities.contains(json_text::to_std(code)))
        return CodeVerdict::taken;
    return CodeVerdict::free;
}

std::optional<QString> name_problem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Введите название филиала");
    return std::nullopt;
}

CheckedBranch check_branch(const BranchInput& input) {
    CheckedBranch checked;
    if (const std::optional<QString> problem = name_problem(input.name)) {
        checked.problem = *problem;
        return checked;
    }
    Json record = Json::object();
    record["name"] = json_text::from_qstring(input.name.trimmed());
    // Of the five members only the date goes in untrimmed, exactly as the input holds it.
    record["date"] = json_text::from_qstring(input.date);
    record["address"] = json_text::from_qstring(input.address.trimmed());
    record["branch_type"] = json_text::from_qstring(input.branch_type.trimmed());
    record["comment"] = json_text::from_qstring(input.comment.trimmed());
    checked.record = std::move(record);
    return checked;
}

BranchInput from_record(const Json& branch) {
    BranchInput input;
    input.name = json_text::member_text(branch, "name");
    input.date = json_text::member_text(branch, "date");
    input.address = json_text::member_text(branch, "address");
    input.branch_type = json_text::member_text(branch, "branch_type");
    input.comment = json_text::member_text(branch, "comment");
    return input;
}

} // namespace branch_input
