// clients.json as it may be found: start-up's load, the listing with its
// migration and write-back, search, numbering, the export and a save.

#include "core/errors.h"
#include "core/services/city_service.h"
#include "core/services/client_service.h"
#include "core/services/excel_service.h"
#include "core/storage/storage.h"
#include "fuzz_support.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::fresh_store();
    fuzz_support::write_data_file(storage::CLIENTS_FILE, fuzz_support::bytes_of(data, size));
    fuzz_support::write_data_file(storage::CITIES_FILE,
                                  R"({"01": {"name": "Тбилиси"}, "02": {"name": "Батуми"}})");

    client_service::get_clients_with_city();
    client_service::search_and_filter(QStringLiteral("ив"), QStringLiteral("01"));
    city_service::generate_city_code(city_service::get_all_cities());
    client_service::generate_contract_number(QStringLiteral("01"));
    excel_service::export_to_path(QDir(storage::DATA_DIR()).filePath(QStringLiteral("out.xlsx")));

    // A save of everything that was read, with one record added the way the
    // import adds it.
    Json clients = storage::load_clients();
    Json added = Json::object({{"city_code", "01"}, {"amount", "1500"}});
    try {
        client_service::add_client_to(clients, added);
    } catch (const UserError&) {
    }
    storage::save_clients(clients);
    client_service::delete_client(QStringLiteral("01/000001"));
    storage::take_notices();
    return 0;
}
