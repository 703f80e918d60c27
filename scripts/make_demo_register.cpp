// Writes a demo register into a folder of its own, for `make demo`: six
// branches and a few hundred clients with Russian names, Georgian addresses
// and phone numbers, e-mail addresses and services priced in lari and
// dollars, every record in the shape the client form saves. The same folder
// always gets the same register.
//
//   make_demo_register FOLDER [CLIENTS]

#include "core/constants/phones.h"
#include "core/constants/services.h"
#include "core/storage/storage.h"
#include "core/utils/validators.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// `code` ties the data together: it is the branch's key among the cities, the client's city_code
// and the first part of the client's number. `opened` is written out as it stands, in the
// dd.MM.yyyy form that client dates also have.
struct Branch {
    const char* code;
    const char* name;
    const char* city;
    const char* address;
    const char* type;
    const char* opened;
};

// Ordered from the oldest branch to the newest. The draw in main favours low indexes, so the order
// decides which branches get more clients.
constexpr std::array<Branch, 6> BRANCHES{{
    {"01", "Тбилиси", "г. Тбилиси", "пр. Руставели, 24", "Головной офис", "12.01.2021"},
    {"02", "Сабуртало", "г. Тбилиси", "ул. Пекина, 41", "Филиал", "03.06.2021"},
    {"03", "Батуми", "г. Батуми", "ул. Горгиладзе, 58", "Филиал", "15.03.2022"},
    {"04", "Кутаиси", "г. Кутаиси", "ул. Царицы Тамары, 7", "Филиал", "01.09.2022"},
    {"05", "Рустави", "г. Рустави", "ул. Шартава, 13", "Представительство", "20.02.2023"},
    {"06", "Зугдиди", "г. Зугдиди", "ул. Звиада Гамсахурдиа, 5", "Представительство", "11.10.2023"},
}};

// Each one must form its feminine by adding "а", as person does: "Иванов" becomes "Иванова". A
// surname in "-ский" would come out wrong.
constexpr std::array<const char*, 24> MALE_SURNAMES{
    "Иванов",  "Петров",  "Смирнов", "Кузнецов", "Попов",  "Соколов", "Лебедев",  "Козлов",
    "Новиков", "Морозов", "Волков",  "Алексеев", "Егоров", "Павлов",  "Степанов", "Николаев",
    "Орлов",   "Андреев", "Макаров", "Захаров",  "Зайцев", "Борисов", "Яковлев",  "Григорьев"};
constexpr std::array<const char*, 18> MALE_NAMES{
    "Александр", "Дмитрий", "Максим", "Сергей",   "Андрей", "Алексей",
    "Артём",     "Илья",    "Кирилл", "Михаил",   "Никита", "Матвей",
    "Роман",     "Егор",    "Иван",   "Владимир", "Павел",  "Георгий"};
constexpr std::array<const char*, 18> FEMALE_NAMES{
    "Анна",  "Мария",     "Елена",    "Ольга",  "Наталья",   "Татьяна",
    "Ирина", "Екатерина", "Светлана", "Юлия",   "Анастасия", "Марина",
    "Дарья", "Ксения",    "Виктория", "Полина", "Алина",     "Вера"};
// Stems that take "ич" for a man and "на" for a woman: "Сергеев" gives "Сергеевич" and
// "Сергеевна".
constexpr std::array<const char*, 18> PATRONYMIC_ROOTS{
    "Александров", "Дмитриев", "Сергеев", "Андреев",    "Алексеев", "Михайлов",
    "Николаев",    "Павлов",   "Иванов",  "Владимиров", "Петров",   "Викторов",
    "Юрьев",       "Олегов",   "Борисов", "Евгеньев",   "Романов",  "Георгиев"};
constexpr std::array<const char*, 12> COMPANY_ROOTS{
    "Кавказ",   "Колхида", "Иверия",     "Арагви",       "Мтацминда",  "Меридиан",
    "Горизонт", "Альфа",   "Сакартвело", "Черноморский", "Тбилисский", "Батумский"};
constexpr std::array<const char*, 7> COMPANY_KINDS{"Трейд",    "Строй",  "Сервис", "Групп",
                                                   "Логистик", "Маркет", "Энерго"};
constexpr std::array<const char*, 4> COMPANY_FORMS{"ООО", "АО", "ИП", "ТОО"};
constexpr std::array<const char*, 20> STREETS{
    "ул. Руставели",    "ул. Чавчавадзе", "ул. Пекина",       "ул. Марджанишвили", "ул. Палиашвили",
    "ул. Казбеги",      "ул. Церетели",   "ул. Леселидзе",    "ул. Костава",       "ул. Барнова",
    "ул. Горгиладзе",   "ул. Руставели",  "ул. Агмашенебели", "ул. Табидзе",       "ул. Николадзе",
    "ул. Джавахишвили", "ул. Ахвледиани", "ул. Абашидзе",     "пр. Гамсахурдиа",   "ул. Иосебидзе"};
constexpr std::array<const char*, 7> OBJECT_TYPES{"Квартира",    "Офис",     "Магазин",     "Склад",
                                                  "Частный дом", "Ресторан", "Производство"};
// The first entry is the type of every client's first phone; a second phone may get any of the
// four.
constexpr std::array<const char*, 4> PHONE_TYPES{"Основной", "Рабочий", "Директор", "WhatsApp"};
// Used by position in client: 0 for the first address, 1 for a person's second and 3 for a
// company's second, so reordering changes the meaning.
constexpr std::array<const char*, 4> EMAIL_TYPES{"Основная", "Рабочая", "Личная", "Бухгалтерия"};
constexpr std::array<const char*, 5> MAIL_DOMAINS{"mail.ru", "gmail.com", "yandex.ru", "inbox.ru",
                                                  "outlook.com"};
constexpr std::array<const char*, 6> COMMENTS{"",
                                              "",
                                              "Звонить после 18:00",
                                              "Оплата ежеквартально",
                                              "Ключи у консьержа",
                                              "Договор продлён на год"};

// The single source of chance for the whole register. Each draw moves the engine on, so adding,
// removing or reordering one changes the records after it.
class Dice {
public:
    // Gives 0 to n - 1; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    // below(100) gives 0 to 99, so chance(30) holds for the 30 values under 30.
    bool chance(int percent) { return below(100) < percent; }
    // Every position is equally likely, so an entry listed twice comes up twice as often. The
    // result refers into `items`.
    template <typename T, size_t N> const T& pick(const std::array<T, N>& items) {
        return items[size_t(below(int(N)))];
    }

private:
    // The fixed seed makes runs repeatable. The standard fixes the engine's numbers but not how
    // uniform_int_distribution maps them, so another standard library may give another register.
    std::mt19937 engine_{20240305};
};

// Latin letters for the Cyrillic ones, for e-mail addresses.
std::string latin(const QString& text) {
    // The letter at a position here is replaced by the entry at the same position in `to`, so both
    // must keep the same length and order. "Юлия" becomes "yuliya".
    static const QString from = QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    static const std::array<const char*, 33> to{
        "a", "b", "v", "g", "d", "e",  "e",  "zh", "z",  "i",    "y", "k", "l", "m", "n",  "o", "p",
        "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};
    std::string out;
    for (QChar c : text.toLower()) {
        // Characters outside the table stay only if they are ASCII letters or digits; spaces and
        // punctuation are dropped.
        const qsizetype at = from.indexOf(c);
        if (at >= 0)
            out += to[size_t(at)];
        else if (c.isLetterOrNumber() && c.unicode() < 128)
            out += char(c.unicode());
    }
    return out;
}

// Returns text, not a number, so leading zeros are kept.
std::string digits(Dice& dice, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += char('0' + dice.below(10));
    return out;
}

Json phone(Dice& dice, const char* type) {
    // Takes the country by position, so it depends on the order of the COUNTRIES table.
    const phones::Country& georgia = phones::COUNTRIES[0];
    Json entry = Json::object();
    entry["type"] = type;
    entry["code"] = std::string(georgia.flag) + " " + georgia.code;
    // Nine digits: a 5, then 5 to 9, then seven free ones. A draw of 3 gives a number that starts
    // with 58.
    entry["number"] = "5" + std::to_string(5 + dice.below(5)) + digits(dice, 7);
    return entry;
}

Json email(const std::string& address, const char* type) {
    Json entry = Json::object();
    entry["type"] = type;
    entry["email"] = address;
    // Stores only whether the validator returned something, not what it returned.
    entry["warning"] = validators::validate_email(QString::fromStdString(address)).has_value();
    return entry;
}

// `mail_name` is the part of an e-mail address before the "@".
struct Person {
    QString full_name;
    std::string mail_name;
};

// The surname gets its feminine ending before it is written in Latin letters, so the address
// agrees with the name: "Анна" and "Иванов" give "anna.ivanova".
Person person(Dice& dice) {
    const bool female = dice.chance(45);
    QString surname = QString::fromUtf8(dice.pick(MALE_SURNAMES));
    const QString name =
        QString::fromUtf8(female ? dice.pick(FEMALE_NAMES) : dice.pick(MALE_NAMES));
    QString patronymic = QString::fromUtf8(dice.pick(PATRONYMIC_ROOTS));
    if (female) {
        surname += QString::fromUtf8("а");
        patronymic += QString::fromUtf8("на");
    } else {
        patronymic += QString::fromUtf8("ич");
    }
    return {surname + ' ' + name + ' ' + patronymic, latin(name) + "." + latin(surname)};
}

// `day` counts from the first contract: the register grows over the years.
Json client(Dice& dice, const Branch& branch, int serial, int day) {
    const bool company = dice.chance(35);
    QString name;
    std::string mail_name;
    std::string domain;
    std::string id_code;
    if (company) {
        const QString root = QString::fromUtf8(dice.pick(COMPANY_ROOTS));
        const QString kind = QString::fromUtf8(dice.pick(COMPANY_KINDS));
        const QString form = QString::fromUtf8(dice.pick(COMPANY_FORMS));
        name = form + QString::fromUtf8(" «") + root + ' ' + kind + QString::fromUtf8("»");
        // Root and kind are joined without a space: "Арагви" and "Сервис" give "aragviservis.ge".
        domain = latin(root + kind) + ".ge";
        mail_name = "info";
        // Nine digits for a company; a person's code below has eleven.
        id_code = "4" + digits(dice, 8);
    } else {
        const Person p = person(dice);
        name = p.full_name;
        mail_name = p.mail_name;
        id_code = "01" + digits(dice, 9);
    }

    // main passes days from 0 to 899, rising with the client's index.
    const QDate date = QDate(2023, 1, 9).addDays(day);
    QString address = QString::fromUtf8(branch.city) + ", " +
                      QString::fromUtf8(dice.pick(STREETS)) + ", д. " +
                      QString::number(1 + dice.below(120));
    if (!company && dice.chance(60))
        address += ", кв. " + QString::number(1 + dice.below(90));

    // Stays an empty array for about 15 clients in 100, so the demo also shows records without
    // e-mail.
    Json emails = Json::array();
    if (dice.chance(85)) {
        // A company already has its own domain; a person gets a public one, and the same one
        // serves for the second address.
        if (!company)
            domain = dice.pick(MAIL_DOMAINS);
        emails.push_back(email(mail_name + "@" + domain, EMAIL_TYPES[0]));
        if (dice.chance(20))
            emails.push_back(email((company ? "buh@" : mail_name + ".work@") + domain,
                                   company ? EMAIL_TYPES[3] : EMAIL_TYPES[1]));
    }
    Json phone_list = Json::array({phone(dice, PHONE_TYPES[0])});
    if (dice.chance(30))
        phone_list.push_back(phone(dice, dice.pick(PHONE_TYPES)));

    Json services = Json::array();
    Json totals = Json::object();
    double amount = 0.0;
    const int lines = 1 + dice.below(3);
    for (int i = 0; i < lines; ++i) {
        const bool dollars = dice.chance(30);
        // Dollar prices run from 50 to 2000 in steps of 50, lari prices from 50 to 3025 in steps
        // of 25. They are whole numbers, so the sums in double are exact.
        const double price = dollars ? 50.0 * (1 + dice.below(40)) : 25.0 * (2 + dice.below(120));
        const std::string currency = dollars ? "USD" : "GEL";
        Json line = Json::object();
        line["name"] = dice.pick(services::DEFAULT_SERVICES);
        line["price"] = price;
        line["currency"] = currency;
        services.push_back(line);
        // Adds up the bare figures whatever the currency, while `totals` keeps the currencies
        // apart: 100 USD and 250 GEL give an amount of 350 and totals of 100 and 250.
        amount += price;
        totals[currency] = totals.value(currency, 0.0) + price;
    }

    // The serial is padded to six digits, not cut: serial 12 in branch 03 gives "03/000012".
    const std::string number = std::string(branch.code) + "/" +
                               QString::number(serial).rightJustified(6, '0').toStdString();
    Json record = Json::object();
    record["number"] = number;
    record["city_code"] = branch.code;
    record["city_name"] = branch.name;
    record["date"] = date.toString("dd.MM.yyyy").toStdString();
    record["name"] = name.toStdString();
    record["id_code"] = id_code;
    record["address"] = address.toStdString();
    record["emails"] = emails;
    record["phones"] = phone_list;
    record["object_type"] = dice.pick(OBJECT_TYPES);
    record["services"] = services;
    record["amount"] = amount;
    record["totals_by_currency"] = totals;
    record["comment"] = dice.pick(COMMENTS);
    return record;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_demo_register FOLDER [CLIENTS]\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // Text that is not a number reads as 0 and is raised to 1, so at least one client is written.
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 360;
    storage::set_data_dir(folder);

    Json cities = Json::object();
    for (const Branch& branch : BRANCHES) {
        Json record = Json::object();
        record["name"] = branch.name;
        record["date"] = branch.opened;
        record["address"] = std::string(branch.city) + ", " + branch.address;
        record["branch_type"] = branch.type;
        record["comment"] = "";
        cities[branch.code] = record;
    }

    Dice dice;
    // Starts at zero and is raised before use, so each branch numbers its clients from 1 without
    // gaps.
    std::array<int, BRANCHES.size()> serials{};
    Json clients = Json::array();
    for (int i = 0; i < count; ++i) {
        // The older branches hold more clients.
        const int first = dice.below(8);
        const int second = dice.below(int(BRANCHES.size()));
        // The smaller of 0..7 and 0..5 never passes 5, so it is a valid index, and it leans
        // towards low ones: the first branch gets 13 clients in 48, the last 3 in 48.
        const size_t b = size_t(std::min(first, second));
        // Multiplies before dividing, because i / count alone is 0 in whole numbers. Of 360
        // clients, the one with index 180 gets day 450.
        clients.push_back(client(dice, BRANCHES[b], ++serials[b], i * 900 / count));
    }

    storage::save_cities(cities);
    storage::save_clients(clients);
    storage::save_settings(Json::object({{"theme", "kestro"}}));
    std::printf("Demo register: %d clients in %zu branches in %s\n", count, BRANCHES.size(),
                qPrintable(QDir::toNativeSeparators(folder)));
    return 0;
}
