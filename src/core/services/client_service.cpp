/*
 * Lists, numbers, adds, edits and deletes client records on top of the register cache, the archive
 * and the store. The saving paths here open a store::Session before they look at the register,
 * check the record against it, hand the change to session.change() and finish with commit(), so a
 * refusal on the way leaves the files as they were. Both ways of adding go through
 * complete_new_record, which receives the numbering and the duplicate test as callables and so
 * works alike on the stored register and on an array in memory.
 */
#include "core/services/client_service.h"

#include "core/errors.h"
#include "core/services/archive_service.h"
#include "core/services/city_service.h"
#include "core/storage/client_records.h"
#include "core/storage/register_cache.h"
#include "core/storage/store.h"
#include "core/utils/numbers.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace client_service {

using client_records::default_phone_entry;
using client_records::is_empty_value;

namespace {

// Compares JSON values, so the text "7" and the number 7 are different numbers here. Entries that
// are no objects are passed over.
bool has_number(const Json& clients, const Json& number) {
    for (const Json& client : clients)
        if (client.is_object() && client.contains("number") && client["number"] == number)
            return true;
    return false;
}

// The rules of adding a record to a register, whichever register it goes
// into: a branch is required, an empty number becomes the branch's next
// one, a number the register holds is refused. Fills "number", "services",
// "phones" and "amount" of `data`; a refused record is left as it was.
void complete_new_record(Json& data, const std::function<QString(const QString&)>& next_number,
                         const std::function<bool(const Json&)>& taken) {
    if (is_empty_value(data, "city_code"))
        throw UserError(QStringLiteral("Пожалуйста, выберите филиал"));
    // The number stays in a local until both refusals are past, so neither a missing branch nor a
    // taken number changes `data`. A generated number goes through the same taken() test as a
    // typed one.
    Json number = data.contains("number") ? data["number"] : Json();
    if (is_empty_value(data, "number"))
        number = json_text::from_qstring(next_number(numbers::to_text(data["city_code"])));
    if (taken(number))
        throw UserError(QStringLiteral("Такой номер уже существует"));

    data["number"] = number;
    Json services = is_empty_value(data, "services") ? Json::array() : data["services"];
    data["services"] = services;
    // The legacy "phone" member stays in the record beside the new list.
    data["phones"] = normalize_phones(data);
    data["amount"] = resolve_amount(data, services);
}

} // namespace

Json calculate_total(const Json& services) {
    client_records::PriceTotal total = client_records::price_total(services);
    // This is std::invalid_argument and no UserError, so a caller that catches only UserError lets
    // it through.
    if (!total.ok)
        throw std::invalid_argument("service price is not a number: " + total.bad_price.dump());
    return total.sum;
}

// Services win over a given amount: prices 100 and 50 beside an "amount" of 999 give 150. With no
// services the given amount is kept.
Json resolve_amount(const Json& data, const Json& services) {
    if (services.is_array() && !services.empty())
        return calculate_total(services);
    const Json amount = data.is_object() && data.contains("amount") ? data["amount"] : Json();
    return numbers::to_float(amount).value_or(0.0);
}

Json normalize_phones(const Json& data) {
    // A "phones" list that is present is returned unchanged even when it is empty, so the legacy
    // member counts only when "phones" is absent or null.
    auto phones_it = data.find("phones");
    if (phones_it != data.end() && !phones_it->is_null())
        return *phones_it;
    if (is_empty_value(data, "phone"))
        return Json::array();
    const QString phone = numbers::to_text(data["phone"]).trimmed();
    if (phone.isEmpty())
        return Json::array();
    return Json::array({default_phone_entry(json_text::from_qstring(phone))});
}

Json get_clients_with_city() {
    Json listing = Json::array();
    for (const int position : register_cache::all())
        listing.push_back(register_cache::enriched(position));
    return listing;
}

Json search_and_filter(const std::optional<QString>& query,
                       const std::optional<QString>& city_code) {
    Json result = Json::array();
    for (const int position : register_cache::search_and_filter(query.value_or(QString()),
                                                                city_code.value_or(QString())))
        result.push_back(register_cache::enriched(position));
    return result;
}

QString delete_client(const QString& number) {
    return archive_service::delete_client(number);
}

// With 000007 as the highest number of branch "01", stored or archived, the result is "01/000008".
// Counting the archived ones keeps a deleted client's number free for its return.
QString generate_contract_number(const QString& city_code) {
    return register_cache::next_contract_number(city_code, archive_service::archived_numbers());
}

bool number_taken(const QString& number, const std::optional<QString>& except) {
    if (register_cache::number_taken(number, except))
        return true;
    // Asked before the archive is searched, so a record being edited may keep its own number even
    // when an archived client holds the same one.
    if (except && *except == number)
        return false;
    const std::vector<QString> archived = archive_service::archived_numbers();
    return std::find(archived.begin(), archived.end(), number) != archived.end();
}

// Only the given array decides the next number and the duplicates; the archive is not asked.
// `data` is completed in place, and the array receives a copy of it.
Json add_client_to(Json& clients, Json& data) {
    complete_new_record(
        data,
        [&clients](const QString& city_code) {
            return client_records::next_contract_number(clients, city_code);
        },
        [&clients](const Json& number) { return has_number(clients, number); });
    clients.push_back(data);
    return data;
}

EditConflict::EditConflict(Kind kind, Json current)
    : UserError(
          kind == Kind::deleted
              ? QStringLiteral("Объект удалён другим пользователем, пока вы его редактировали")
              : QStringLiteral("Объект изменён другим пользователем, пока вы его редактировали")),
      kind_(kind), current_(std::move(current)) {}

SavedClient save_client_record(Json record, const std::optional<Json>& opened,
                               bool automatic_number) {
    // Opened before the first read, so the comparison, the numbering and the write all see the
    // same register.
    store::Session session;
    std::optional<QString> replacing;
    if (opened) {
        // The lookup uses the number the record had when opened, not the one in `record`: changing
        // 01/000005 to 01/000009 still has to find and replace 01/000005.
        replacing = json_text::member_text(*opened, "number");
        const std::optional<int> position = register_cache::find(*replacing);
        if (!position)
            throw EditConflict(EditConflict::Kind::deleted, Json());
        const Json stored = register_cache::record(*position);
        // Any differing member counts as a conflict. `opened` must therefore be the record as
        // stored, not one from the listing, whose city members may differ.
        if (stored != *opened)
            throw EditConflict(EditConflict::Kind::changed, stored);
    }
    SavedClient saved;
    saved.number = json_text::member_text(record, "number");
    // If the form proposed 01/000008 and another program has stored that meanwhile, 01/000009 is
    // drawn and drawn_again becomes true. The new number goes into the record too, so that it
    // matches the one reported. For an edit the flag has no effect.
    if (automatic_number && !opened) {
        const QString drawn = generate_contract_number(json_text::member_text(record, "city_code"));
        saved.drawn_again = drawn != saved.number;
        saved.number = drawn;
        record["number"] = json_text::from_qstring(drawn);
    } else if (number_taken(saved.number, replacing)) {
        throw UserError(QStringLiteral("Номер договора уже занят"));
    }
    if (replacing)
        session.change().replace_client(*replacing, record);
    else
        session.change().add_client(record);
    session.commit();
    saved.replaced = replacing.has_value();
    return saved;
}

namespace {

// Whether a record holds this number that is no text (rare: records from
// outside). Only records whose number is no text are read.
bool stored_number(const Json& number) {
    for (int position = 0; position < register_cache::size(); ++position) {
        const register_cache::Row& row = register_cache::row(position);
        if (row.listed && !row.number_is_text &&
            register_cache::record(position).value("number", Json()) == number)
            return true;
    }
    return false;
}

} // namespace

Json add_client(Json& data) {
    store::Session session;
    // Text numbers are checked against the register and the archive, others against the register
    // alone. The session is already open, so a generated number cannot be taken by another program
    // before the commit.
    complete_new_record(data, generate_contract_number, [](const Json& number) {
        return number.is_string() ? number_taken(json_text::to_qstring(number))
                                  : stored_number(number);
    });
    session.change().add_client(data);
    session.commit();
    return data;
}

} // namespace client_service
