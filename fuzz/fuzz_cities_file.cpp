// cities.json as it may be found: the branch listing, code generation, the
// clients' listing that names branches, adding, renaming and deleting.

#include "core/errors.h"
#include "core/services/branch_service.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/storage/storage.h"
#include "fuzz_support.h"

// Only UserError is caught, as the expected refusal; any other exception ends the run as a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::fresh_store();
    fuzz_support::write_data_file(storage::CITIES_FILE, fuzz_support::bytes_of(data, size));
    // The second client has no city_code or name, so the listing also meets incomplete records.
    fuzz_support::write_data_file(
        storage::CLIENTS_FILE,
        R"([{"number": "01/000001", "city_code": "01", "name": "Иван"}, {"number": "7/1"}])");

    const Json cities = branch_service::get_all_branches();
    const QString code = branch_service::generate_branch_code(cities);
    client_service::get_clients_with_city();
    branch_service::can_delete_branch(QStringLiteral("01"));
    try {
        // If adding is refused, the renaming is skipped too; the deletion below has its own try
        // and is still attempted.
        branch_service::add_branch(code, Json::object({{"name", "Новый"}}));
        branch_service::update_branch(QStringLiteral("01"), Json::object({{"name", "Кутаиси"}}));
    } catch (const UserError&) {
    }
    try {
        branch_service::delete_branch(QStringLiteral("02"));
    } catch (const UserError&) {
    }
    // Empties the collected notices so that they do not pile up over many inputs.
    storage::take_notices();
    return 0;
}
