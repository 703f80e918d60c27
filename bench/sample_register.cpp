/*
 * Builds made-up client records from an index alone, so the same index gives the same record in
 * every run.
 */
#include "sample_register.h"

#include <string>

namespace sample_register {

// Pads but does not cut: 7 gives "07", and 100 would stay "100".
QString code_of(int branch) {
    return QString::number(branch).rightJustified(2, u'0');
}

QString contract(int branch, int serial) {
    return code_of(branch) + u'/' + QString::number(serial).rightJustified(6, u'0');
}

Json client(int i) {
    // Client 41 falls in branch 1 + 41 % 20 = 2 and gets the number 02/000042. The serial runs on
    // across all branches, so it does not repeat within a register.
    const int branch = 1 + i % BRANCHES;
    Json record = Json::object();
    record["number"] = contract(branch, i + 1).toStdString();
    record["city_code"] = code_of(branch).toStdString();
    record["city_name"] = "Филиал " + std::to_string(branch);
    record["date"] = "05.03.2024";
    record["name"] = "ООО «Клиент " + std::to_string(i) + "» Иванов Пётр";
    record["id_code"] = std::to_string(400000000 + i);
    record["address"] = "г. Тбилиси, ул. Руставели, д. " + std::to_string(i % 300);
    record["emails"] = Json::array({{{"type", "Основная"},
                                     {"email", "c" + std::to_string(i) + "@example.com"},
                                     {"warning", false}}});
    record["phones"] =
        Json::array({{{"type", "Основной"}, {"code", "🇬🇪 +995"}, {"number", "555123456"}}});
    record["object_type"] = "Квартира";
    record["services"] =
        Json::array({{{"name", "Охрана"}, {"price", 1500.5}, {"currency", "GEL"}}});
    record["amount"] = 1500.5;
    // Equals the price of the single service above; a changed price has to be changed in all three
    // places.
    record["totals_by_currency"] = {{"GEL", 1500.5}};
    record["comment"] = "";
    return record;
}

} // namespace sample_register
