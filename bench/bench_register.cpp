/*
 * Builds a synthetic client register in which every field follows from the client's index alone,
 * so the same count gives the same records on each run. The index also selects array elements, so
 * it must not be negative. write_register collects the clients, adds the matching branches and
 * hands both to the store.
 */
#include "bench_register.h"

#include "core/storage/storage.h"

#include <array>
#include <string>

namespace bench_register {

namespace {

// Roots of surnames; none contains another.
const std::array<const char*, 20> ROOTS = {
    "Иванов",  "Петров",  "Сидоров",    "Кузнецов", "Попов",    "Лебедев", "Козлов",
    "Новиков", "Морозов", "Волков",     "Соловьёв", "Васильев", "Зайцев",  "Павлов",
    "Семёнов", "Голубев", "Виноградов", "Богданов", "Воробьёв", "Фёдоров"};
const std::array<const char*, 5> ENDINGS = {"", "ский", "ич", "енко", "ишвили"};

const std::array<const char*, 8> FIRST_NAMES = {"Пётр",  "Анна",   "Георгий", "Нино",
                                                "Давид", "Тамара", "Леван",   "Мария"};

} // namespace

QString code_of(int branch) {
    return QString::number(branch).rightJustified(2, u'0');
}

// Padding only widens: branch 3 with serial 42 gives "03/000042", and a seven-digit serial is kept
// whole.
QString contract(int branch, int serial) {
    return code_of(branch) + u'/' + QString::number(serial).rightJustified(6, u'0');
}

QString surname(int i) {
    // Roots change fastest: index 27 takes root 7 and ending 1, "Новиковский", and index 127
    // repeats it.
    const int k = i % SURNAMES;
    // 20 roots x 5 endings. A surname with an ending ("Ивановский") is
    // contained in no other, so searching for it lists exactly its clients.
    return QString::fromUtf8(ROOTS[static_cast<size_t>(k % 20)]) +
           QString::fromUtf8(ENDINGS[static_cast<size_t>(k / 20)]);
}

Json client(int i) {
    // Clients are dealt to the branches in turn, so client 20 is back in branch 1. The serial
    // counts across the whole register, which keeps numbers distinct even without their branch
    // prefix.
    const int branch = 1 + i % BRANCHES;
    Json record = Json::object();
    record["number"] = contract(branch, i + 1).toStdString();
    record["city_code"] = code_of(branch).toStdString();
    record["city_name"] = "Филиал " + std::to_string(branch);
    // Days stop at 28 so that every month has them. Index 400 gives 09.03.2016, and dates repeat
    // after 3360 clients.
    const int day = 1 + i % 28;
    const int month = 1 + (i / 28) % 12;
    const int year = 2015 + (i / 336) % 10;
    record["date"] = QStringLiteral("%1.%2.%3")
                         .arg(day, 2, 10, QLatin1Char('0'))
                         .arg(month, 2, 10, QLatin1Char('0'))
                         .arg(year)
                         .toStdString();
    record["name"] = "ООО «Клиент " + std::to_string(i) + "» " + surname(i).toStdString() + " " +
                     FIRST_NAMES[static_cast<size_t>(i % 8)];
    record["id_code"] = std::to_string(400000000 + i);
    record["address"] = "г. Тбилиси, ул. Руставели, д. " + std::to_string(i % 300);
    record["emails"] = Json::array({{{"type", "Основная"},
                                     {"email", "c" + std::to_string(i) + "@example.com"},
                                     {"warning", false}}});
    record["phones"] = Json::array(
        {{{"type", "Основной"}, {"code", "🇬🇪 +995"}, {"number", std::to_string(555000000 + i)}}});
    record["object_type"] = "Квартира";
    // Prices run from 100.5 to 5099.5; index 200 gives 7400 % 5000 + 100.5 = 2500.5.
    const double price = 100.0 + (i * 37) % 5000 + 0.5;
    record["services"] = Json::array({{{"name", "Охрана"}, {"price", price}, {"currency", "GEL"}}});
    // The amount and the GEL total both repeat the one service's price, so a second service would
    // change all three.
    record["amount"] = price;
    record["totals_by_currency"] = {{"GEL", price}};
    record["comment"] = "";
    return record;
}

void write_register(const QString& data_dir, int count) {
    // The folder stays selected after the return, and callers may go on reading from it.
    storage::set_data_dir(data_dir);
    Json cities = Json::object();
    for (int b = 1; b <= BRANCHES; ++b)
        cities[code_of(b).toStdString()] = {{"name", "Филиал " + std::to_string(b)}};
    Json clients = Json::array();
    for (int i = 0; i < count; ++i)
        clients.push_back(client(i));
    storage::save_cities(cities);
    storage::save_clients(clients);
}

} // namespace bench_register
