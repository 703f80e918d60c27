// The client form's rules without a window: the contract number's shape and
// composition, the problems that block saving (their messages and order),
// the record built from what was typed, and the running total under the
// services.

#include "core/services/client_input.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "support/test_env.h"

#include <QtTest>

using client_input::ClientInput;

// Lets QTest::addColumn and QFETCH carry a whole form as one table column. The macro specializes a
// Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ClientInput)

namespace {

// A form filled as a user would for a new client of branch 01: every rule passes.
ClientInput valid_input() {
    // Tests take this form and spoil one field at a time, so a reported problem can only come from
    // that field. A new rule in check_client needs its field filled here too, or unrelated tests
    // begin to fail.
    ClientInput input;
    input.number_field = QStringLiteral("000100");
    input.branch_code = QStringLiteral("01");
    input.branch_name = QStringLiteral("Тбилиси");
    input.date = QStringLiteral("05.03.2024");
    // The blanks are deliberate: record_from_the_fields expects the stored name without them.
    input.name = QStringLiteral("  Нино  ");
    // The fourth member of the row is left at its default, which counts as filled in by the user.
    // Rows that pass false stand for one the form put there itself.
    input.services.push_back(
        {QStringLiteral("Охрана"), QStringLiteral("150"), QStringLiteral("GEL")});
    return input;
}

} // namespace

class TestClientInput : public QObject {
    Q_OBJECT

private slots:
    // Gives each test and data row a register with exactly one client, 01/000007. That number is
    // therefore taken throughout, while 01/000100 from valid_input is free.
    void init() {
        test_env::fresh_data_dir();
        test_env::write_file(storage::file_path(storage::CLIENTS_FILE),
                             R"([{"number": "01/000007", "city_code": "01"}])");
        // Comes after the write, so that nothing the cache kept from an earlier row can answer the
        // check for taken numbers.
        register_cache::reset();
    }

    void number_composition_data();
    void number_composition();
    void problems_data();
    void problems();
    void record_from_the_fields();
    void prices_and_totals_data();
    void prices_and_totals();
    void running_total_data();
    void running_total();
    void stored_record_back_in_the_form();
    void phones_as_people_type_them_data();
    void phones_as_people_type_them();
    void a_client_without_services();
    void amount_without_service_lines_survives_an_edit();
};

// The columns follow one field through three functions: the part after the slash, the full number
// with its branch, and the shape of that part. The shape travels as an int, which keeps the column
// a plain type.
void TestClientInput::number_composition_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("shape");
    using client_input::NumberShape;
    // The blanks around the field go before anything else is decided; counted as characters they
    // would make the length eight.
    QTest::newRow("six digits") << " 000012 "
                                << "05"
                                << "000012"
                                << "05/000012" << int(NumberShape::six_digits);
    QTest::newRow("automatic number") << "05/000013"
                                      << "05"
                                      << "000013"
                                      << "05/000013" << int(NumberShape::six_digits);
    // The branch chosen in the form wins over whatever stands before the slash: 07 is dropped and
    // 05 put in its place.
    QTest::newRow("a typed prefix gives way to the branch")
        << "07/000013"
        << "05"
        << "000013"
        << "05/000013" << int(NumberShape::six_digits);
    // With no branch to put in front, the typed prefix is kept and only the outer blanks go. The
    // part is still taken from behind the slash.
    QTest::newRow("no branch: the field as it is") << " 07/000013 "
                                                   << ""
                                                   << "000013"
                                                   << "07/000013" << int(NumberShape::six_digits);
    // The composed number is 05/ and so not empty, although nothing was typed. Whether a number is
    // present has to be judged by the shape, not by the composed text.
    QTest::newRow("empty") << "  "
                           << "05"
                           << ""
                           << "05/" << int(NumberShape::empty);
    // Exactly six characters, so the length alone would let it pass; the character check has to
    // refuse it.
    QTest::newRow("letter") << "12a456"
                            << "05"
                            << "12a456"
                            << "05/12a456" << int(NumberShape::not_digits);
    // Six characters that Unicode classes as decimal digits, so a check with QChar::isDigit would
    // accept them. Only 0 to 9 count here.
    QTest::newRow("other digits than 0-9") << "١٢٣٤٥٦"
                                           << "05"
                                           << "١٢٣٤٥٦"
                                           << "05/١٢٣٤٥٦" << int(NumberShape::not_digits);
    QTest::newRow("five digits") << "00001"
                                 << "05"
                                 << "00001"
                                 << "05/00001" << int(NumberShape::wrong_length);
}

// The shape is asked about the part alone. A whole number such as 05/000012 has a slash and nine
// characters and would not pass as six digits.
void TestClientInput::number_composition() {
    QFETCH(QString, field);
    QFETCH(QString, branch);
    QFETCH(QString, part);
    QFETCH(QString, number);
    QFETCH(int, shape);
    QCOMPARE(client_input::number_part(field), part);
    QCOMPARE(client_input::contract_number(field, branch), number);
    QCOMPARE(int(client_input::number_shape(part)), shape);
}

// One input is changed from row to row. Streaming it into a row stores a copy, so later edits do
// not reach back, but they do carry forward until valid_input starts a new group.
void TestClientInput::problems_data() {
    QTest::addColumn<ClientInput>("input");
    QTest::addColumn<QStringList>("problems");

    ClientInput input = valid_input();
    input.number_field.clear();
    QTest::newRow("no number") << input << QStringList{"Номер договора обязателен"};
    input.number_field = QStringLiteral("12a456");
    QTest::newRow("letters") << input
                             << QStringList{"Номер договора должен содержать только цифры"};
    input.number_field = QStringLiteral("12345");
    QTest::newRow("five digits") << input << QStringList{"Номер договора должен содержать 6 цифр"};
    // With branch 01 this composes to 01/000007, the client that init stored. The problem arises
    // only for the full number; 000007 under another branch would be a different contract.
    input.number_field = QStringLiteral("000007");
    QTest::newRow("taken") << input << QStringList{"Номер договора уже занят"};
    // The register still holds this number, but it belongs to the record being edited. Without the
    // exemption no stored client could be saved again.
    input.editing_number = QStringLiteral("01/000007");
    QTest::newRow("the edited record's own number") << input << QStringList{};
    // Has to be cleared before the next row, which uses the taken number once more. Otherwise that
    // row would pass because of the edit and prove nothing about automatic numbers.
    input.editing_number.reset();
    input.number_field = QStringLiteral("01/000007");
    input.automatic_number = true; // drawn again when stored
    QTest::newRow("automatic number is not checked") << input << QStringList{};

    input = valid_input();
    // The first and third numbers contain letters and give one message each, even though the texts
    // are equal. The second is blank and is skipped, so the list has two entries and not three or
    // one.
    input.phones = {{"Основной", "🇬🇪 +995", "555 12a"},
                    {"Рабочий", "🇬🇪 +995", "  "},
                    {"Рабочий", "🇬🇪 +995", "x1"}};
    QTest::newRow("each bad phone once") << input
                                         << QStringList{"Телефон должен содержать только цифры",
                                                        "Телефон должен содержать только цифры"};

    input = valid_input();
    // An odd address is let through on purpose; record_from_the_fields shows it being stored with
    // a warning flag instead.
    input.emails = {{"Основная", "not an address"}};
    QTest::newRow("a strange address does not block") << input << QStringList{};

    input = valid_input();
    // The price alone makes this row a service, so the missing name is a problem and not a reason
    // to skip the row.
    input.services = {{"", "10", "GEL"}};
    QTest::newRow("price without a name") << input << QStringList{"У услуги должно быть название"};
    input.services = {{"Охрана", "", "GEL"}};
    QTest::newRow("name without a price")
        << input << QStringList{"Цена услуги 'Охрана' должна быть числом"};
    // The first has two decimal points. The second would read as 1000 in an ordinary conversion to
    // double, yet exponents are refused too. Each message names its service, so the user can tell
    // which row is meant.
    input.services = {{"Охрана", "12.5.1", "GEL"}, {"Уборка", "1e3", "USD"}};
    QTest::newRow("no plain decimal") << input
                                      << QStringList{"Цена услуги 'Охрана' должна быть числом",
                                                     "Цена услуги 'Уборка' должна быть числом"};
    // The first row has blanks in both name and price and so counts as empty. The second shows
    // that 0 is a price like any other and is not mistaken for a missing one.
    input.services = {{" ", " ", "GEL"}, {"Охрана", "0", "GEL"}};
    QTest::newRow("an empty row is skipped, a price of 0 passes") << input << QStringList{};
    // The form's first service row always shows a name; left as it came, it
    // is no service, so a client without services can be saved.
    input.services = {{"Монтаж", "", "GEL", false}};
    QTest::newRow("a row nobody filled in is no service") << input << QStringList{};
    // The same name and empty price as the row above. Only the last member differs, and it turns a
    // skipped row into a problem.
    input.services = {{"Монтаж", "", "GEL", true}};
    QTest::newRow("a row filled in without a price")
        << input << QStringList{"Цена услуги 'Монтаж' должна быть числом"};
    // The flag excuses a row only while its price is empty. Once something is typed there the
    // price has to read as a number, or the user's entry would vanish without a word.
    input.services = {{"Монтаж", "abc", "GEL", false}};
    QTest::newRow("a typed price counts however the row came")
        << input << QStringList{"Цена услуги 'Монтаж' должна быть числом"};

    // Every problem at once, in the order the form is read.
    input = valid_input();
    // The number gives one problem, the phone one and the service two, since its name and its
    // price are judged separately. The price message then quotes an empty name.
    input.number_field = QStringLiteral("1");
    input.phones = {{"Основной", "🇬🇪 +995", "abc"}};
    input.services = {{"", "x", "GEL"}};
    QTest::newRow("all in order") << input
                                  << QStringList{"Номер договора должен содержать 6 цифр",
                                                 "Телефон должен содержать только цифры",
                                                 "У услуги должно быть название",
                                                 "Цена услуги '' должна быть числом"};
}

// A record exists exactly when the problem list is empty, so callers may test either one.
// Dereferencing the record while there are problems would be undefined behaviour.
void TestClientInput::problems() {
    QFETCH(ClientInput, input);
    QFETCH(QStringList, problems);
    const client_input::CheckedClient checked = client_input::check_client(input);
    QCOMPARE(checked.problems, problems);
    QCOMPARE(checked.record.has_value(), problems.isEmpty());
}

// Nearly every text is typed with blanks or a line break around it, and each must come out
// trimmed. The id code keeps its leading zero because it is stored as text and not as a number.
void TestClientInput::record_from_the_fields() {
    ClientInput input = valid_input();
    input.id_code = QStringLiteral(" 01010 ");
    input.address = QStringLiteral(" Руставели 1 ");
    input.object_type = QStringLiteral(" Квартира ");
    input.comment = QStringLiteral(" ключи у соседа \n");
    // The second phone has a type and a code but no number. Those two come from choices in the
    // form, so they do not make it an entry and it is left out.
    input.phones = {{"Основной", " 🇬🇪 +995 ", " 555123 "}, {"Рабочий", "🇬🇪 +995", ""}};
    // One good address, one blank that is dropped, and one without a domain that is kept with its
    // warning set to true.
    input.emails = {{"Основная", " nino@example.com "}, {"Рабочая", ""}, {"Другая", "nino@"}};
    const client_input::CheckedClient checked = client_input::check_client(input);
    QVERIFY(checked.record);
    const Json& record = *checked.record;
    // Compares the member names as a sequence, so it fixes their order in the stored file as well
    // as their presence. A new member has to be added here at its proper place.
    QCOMPARE(keys_of(record),
             (std::vector<std::string>{"number", "city_code", "city_name", "date", "name",
                                       "id_code", "address", "emails", "phones", "object_type",
                                       "services", "amount", "totals_by_currency", "comment"}));
    // Put together from the branch code and the number field: 01, a slash and 000100.
    QCOMPARE(record["number"], Json("01/000100"));
    QCOMPARE(record["city_code"], Json("01"));
    QCOMPARE(record["city_name"], Json("Тбилиси"));
    QCOMPARE(record["date"], Json("05.03.2024"));
    QCOMPARE(record["name"], Json("Нино"));
    QCOMPARE(record["id_code"], Json("01010"));
    QCOMPARE(record["address"], Json("Руставели 1"));
    QCOMPARE(record["object_type"], Json("Квартира"));
    QCOMPARE(record["comment"], Json("ключи у соседа"));
    QCOMPARE(record["phones"],
             Json::parse(R"([{"type": "Основной", "code": "🇬🇪 +995", "number": "555123"}])"));
    QCOMPARE(record["emails"], Json::parse(R"([
        {"type": "Основная", "email": "nino@example.com", "warning": false},
        {"type": "Другая", "email": "nino@", "warning": true}])"));
    // The price was typed as the text 150 and is stored as a JSON number, which the sums in amount
    // and totals_by_currency rely on.
    QCOMPARE(record["services"],
             Json::parse(R"([{"name": "Охрана", "price": 150.0, "currency": "GEL"}])"));
}

void TestClientInput::prices_and_totals_data() {
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QByteArray>("totals");
    QTest::newRow("one currency") << QStringList{"100", "50.5"} << QStringList{"GEL", "GEL"}
                                  << 150.5 << QByteArray(R"({"GEL": 150.5})");
    QTest::newRow("comma as decimal separator")
        << QStringList{"12,5"} << QStringList{"USD"} << 12.5 << QByteArray(R"({"USD": 12.5})");
    // The amount adds up plain figures whatever their currency, 10 + 300 + 5 = 315. The totals
    // keep them apart: 10 + 5 = 15 for USD and 300 for GEL.
    QTest::newRow("per currency, in order of first use")
        << QStringList{"10", "300", "5"} << QStringList{"USD", "GEL", "USD"} << 315.0
        << QByteArray(R"({"USD": 15.0, "GEL": 300.0})");
    QTest::newRow("a negative price subtracts")
        << QStringList{"100", "-5"} << QStringList{"GEL", "GEL"} << 95.0
        << QByteArray(R"({"GEL": 95.0})");
    // A price of 0 still creates an entry for its currency. The running total below the services
    // treats it differently and leaves it out.
    QTest::newRow("zero counts under its currency")
        << QStringList{"0"} << QStringList{"EUR"} << 0.0 << QByteArray(R"({"EUR": 0.0})");
    // The 7 has a blank currency, so it goes into the amount, 7 + 3 = 10, but into no total. The
    // blank after GEL is trimmed for the key in the totals, though not in the stored service line.
    QTest::newRow("no currency: in the amount only")
        << QStringList{"7", "3"} << QStringList{" ", "GEL "} << 10.0
        << QByteArray(R"({"GEL": 3.0})");
}

void TestClientInput::prices_and_totals() {
    QFETCH(QStringList, prices);
    QFETCH(QStringList, currencies);
    QFETCH(double, amount);
    QFETCH(QByteArray, totals);
    ClientInput input = valid_input();
    // Drops the service that valid_input brings along; its 150 would otherwise enter each expected
    // sum.
    input.services.clear();
    for (qsizetype i = 0; i < prices.size(); ++i)
        input.services.push_back({QStringLiteral("Услуга %1").arg(i), prices[i], currencies[i]});
    const client_input::CheckedClient checked = client_input::check_client(input);
    // Stops the row with the reported problems as its message before the lines below dereference
    // the record.
    QVERIFY2(checked.record, qPrintable(checked.problems.join(u'|')));
    QCOMPARE((*checked.record)["amount"].get<double>(), amount);
    QCOMPARE((*checked.record)["totals_by_currency"], Json::parse(totals.constData()));
    // The currency is stored as the box shows it.
    QCOMPARE((*checked.record)["services"].back()["currency"],
             Json(json_text::to_std(currencies.back())));
}

using PriceRows = QList<QPair<QString, QString>>;

// Unlike the stored totals, the running total leaves out prices of 0 and
// less, and prices that do not read, with their currencies.
void TestClientInput::running_total_data() {
    // Each pair holds a price and its currency, both as typed. The expected total is the finished
    // line of text, with the currency sign in front.
    QTest::addColumn<PriceRows>("services");
    QTest::addColumn<QString>("total");
    // Nothing to add up gives an empty line and not a sum of zero.
    QTest::newRow("nothing typed") << PriceRows{{"", "GEL"}} << "";
    QTest::newRow("one currency") << PriceRows{{"100", "USD"}, {"50", "USD"}} << "$ 150.0";
    // Sums in different currencies are not added together; the line says that they differ instead.
    QTest::newRow("two currencies") << PriceRows{{"100", "USD"}, {"50", "EUR"}} << "Разные валюты";
    // The EUR row has no price yet, so it must not turn the line into the message about different
    // currencies while the user is still filling it in.
    QTest::newRow("empty price leaves its currency out")
        << PriceRows{{"100", "USD"}, {"", "EUR"}} << "$ 100.0";
    QTest::newRow("zero price leaves its currency out")
        << PriceRows{{"40", "GEL"}, {"0", "USD"}} << "₾ 40.0";
    QTest::newRow("decimal comma counts") << PriceRows{{"12,5", "GEL"}} << "₾ 12.5";
    QTest::newRow("letters count nothing") << PriceRows{{"abc", "USD"}} << "";
    // With the negative row left out only EUR remains, so there is one currency and a sum of 10.
    // In the stored amount a negative price does subtract.
    QTest::newRow("negative skipped with its currency")
        << PriceRows{{"-5", "USD"}, {"10", "EUR"}} << "€ 10.0";
    // Rounded to one place and not cut off: 99.99 becomes 100.0, where cutting would show 99.9.
    QTest::newRow("one decimal place") << PriceRows{{"99.99", "GBP"}} << "£ 100.0";
    // A blank currency does not count as a second one. Its 7 joins the 3 in GEL to make 10, and
    // the blank after GEL is trimmed before the sign is looked up.
    QTest::newRow("a blank currency is none") << PriceRows{{"7", " "}, {"3", "GEL "}} << "₾ 10.0";
}

void TestClientInput::running_total() {
    QFETCH(PriceRows, services);
    QFETCH(QString, total);
    std::vector<client_input::Service> input;
    for (const auto& [price, currency] : services)
        input.push_back({QStringLiteral("Монтаж"), price, currency});
    QCOMPARE(client_input::running_total(input), total);
}

void TestClientInput::stored_record_back_in_the_form() {
    // A record the form stored reads back into the same fields and, saved
    // unchanged, is the same record again.
    ClientInput typed = valid_input();
    typed.number_field = QStringLiteral("000007");
    typed.phones = {{"Рабочий", "🇺🇸 +1", "5551234"}};
    typed.emails = {{"Основная", "nino@example.com"}};
    typed.services = {{"Охрана", "150", "GEL"}, {"Уборка", "12,25", "USD"}};
    // The number 01/000007 is already in the register. Without this line check_client would report
    // it as taken and return no record, and the dereference below would be undefined.
    typed.editing_number = QStringLiteral("01/000007");
    const Json stored = *client_input::check_client(typed).record;

    ClientInput loaded = client_input::from_record(stored);
    QCOMPARE(loaded.number_field, QStringLiteral("000007"));
    QCOMPARE(loaded.branch_code, QStringLiteral("01"));
    QCOMPARE(loaded.branch_name, QStringLiteral("Тбилиси"));
    // The price went through a number on its way, so the typed 150 comes back as 150.0 and the
    // comma in 12,25 as a point. The text changes, but the value saved from it does not.
    QCOMPARE(loaded.services[0].price, QStringLiteral("150.0"));
    QCOMPARE(loaded.services[1].price, QStringLiteral("12.25"));
    // The loaded form is checked against the same register, so it too must name the record it
    // edits.
    loaded.editing_number = QStringLiteral("01/000007");
    // Guards against a client slowly changing each time it is opened and saved: loading and
    // checking have to cancel out for every member.
    QCOMPARE(*client_input::check_client(loaded).record, stored);

    // Older or hand-made entries: bare values, members missing.
    const ClientInput old = client_input::from_record(Json::parse(R"({
        "number": "05/000012", "date": 20240105, "phones": ["555"],
        "emails": [{"email": "a@b.ge"}], "services": [{"name": "X", "price": "10"}, 7]})"));
    QCOMPARE(old.number_field, QStringLiteral("000012"));
    // The record has no city_code, and the branch is not guessed from the 05 in its number. The
    // field stays empty.
    QCOMPARE(old.branch_code, QString());
    // A date stored as a number is shown by its digits and is not turned into a calendar date.
    QCOMPARE(old.date, QStringLiteral("20240105"));
    QCOMPARE(old.phones.size(), size_t(1));
    // A phone given as bare text supplies only the number; type and code are filled with the
    // form's defaults.
    QCOMPARE(old.phones[0].type, QStringLiteral("Основной"));
    QCOMPARE(old.phones[0].code, QStringLiteral("🇬🇪 +995"));
    QCOMPARE(old.phones[0].number, QStringLiteral("555"));
    QCOMPARE(old.emails[0].type, QStringLiteral("Основная"));
    // The bare 7 is no service object but still yields a row, with an empty name. An entry that
    // cannot be read stays visible in the form instead of disappearing.
    QCOMPARE(old.services.size(), size_t(2));
    QCOMPARE(old.services[0].price, QStringLiteral("10"));
    QCOMPARE(old.services[1].name, QString());
    // A record that is no object at all gives an empty form and no exception.
    QCOMPARE(client_input::from_record(Json::array()).name, QString());
}

// Spaces, dashes, dots and brackets are taken as separators and removed before the digits are
// stored. Any other character refuses the whole number.
void TestClientInput::phones_as_people_type_them_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" when refused
    QTest::newRow("digits") << "555123456"
                            << "555123456";
    QTest::newRow("spaces and dashes") << "555 12-34-56"
                                       << "555123456";
    QTest::newRow("dots") << "555.12.34.56"
                          << "555123456";
    QTest::newRow("brackets") << "(555) 12 34 56"
                              << "555123456";
    QTest::newRow("blanks around") << "  555 12  "
                                   << "55512";
    // The last character is the Cyrillic letter that looks much like a 6. Dropping it silently
    // would store a number one digit short.
    QTest::newRow("a letter") << "555 12-34-5б"
                              << "";
    // The country code has its own field beside the number, so a plus typed here is refused and
    // not dropped as a separator.
    QTest::newRow("a plus") << "+995 555"
                            << "";
    // Something was typed, so this is not the blank phone that is skipped elsewhere. Once the
    // separators are gone no digit is left, and that has to be reported.
    QTest::newRow("no digit") << "--"
                              << "";
}

void TestClientInput::phones_as_people_type_them() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ClientInput input = valid_input();
    input.phones = {{"Основной", "🇬🇪 +995", typed}};
    const client_input::CheckedClient checked = client_input::check_client(input);
    if (stored.isEmpty()) {
        QCOMPARE(checked.problems, QStringList{"Телефон должен содержать только цифры"});
        // A refused number leaves no record, so the row must end before the lines that dereference
        // it.
        return;
    }
    QVERIFY2(checked.record, qPrintable(checked.problems.join("; ")));
    QCOMPARE((*checked.record)["phones"][0]["number"], Json(stored.toStdString()));
}

void TestClientInput::a_client_without_services() {
    // A stored client without services comes back with no service rows; the
    // form then shows its one untouched row, which stores nothing.
    const Json stored = Json::parse(R"({"number": "01/000100", "city_code": "01",
        "date": "05.03.2024", "name": "Нино", "services": [], "amount": 0})");
    ClientInput input = client_input::from_record(stored);
    QVERIFY(input.services.empty());
    input.branch_code = QStringLiteral("01");
    input.editing_number = QStringLiteral("01/000100");
    // The false marks the row as one the form put there itself. With true the missing price would
    // block saving a client who has no services.
    input.services = {{"Монтаж", "", "GEL", false}};
    const client_input::CheckedClient checked = client_input::check_client(input);
    QVERIFY2(checked.record, qPrintable(checked.problems.join("; ")));
    QCOMPARE((*checked.record)["services"], Json::array());
    QCOMPARE((*checked.record)["amount"], Json(0.0));
}

void TestClientInput::amount_without_service_lines_survives_an_edit() {
    // An imported client: an amount, no service lines.
    const Json imported = Json::parse(R"({
        "number": "01/000007", "city_code": "01", "date": "05.03.2024", "name": "Нино",
        "id_code": "", "address": "", "phones": [], "object_type": "", "amount": 5000.0,
        "services": [], "totals_by_currency": {"USD": 5000.0}})");
    ClientInput loaded = client_input::from_record(imported);
    // The amount of 5000 cannot be explained by any service line, so from_record sets it aside.
    // Recomputing it from the empty list would replace it with 0.
    QVERIFY(loaded.kept_amount);
    // The text is made from the stored total: USD gives the sign and 5000.0 the figure.
    QCOMPARE(loaded.kept_amount->text, QStringLiteral("$ 5000.0"));
    loaded.editing_number = QStringLiteral("01/000007");

    // The form shows its one service row untouched (a name, no price) and
    // the kept amount in its total line; saving keeps the amount.
    loaded.services = {{QStringLiteral("Охрана"), QString(), QStringLiteral("GEL")}};
    loaded.name = QStringLiteral("Нино Б.");
    // The words in brackets tell the user that the figure was stored earlier and is not the sum of
    // the rows above it.
    QCOMPARE(client_input::running_total(loaded.services, loaded.kept_amount),
             QStringLiteral("$ 5000.0 (сохранённая сумма)"));
    client_input::CheckedClient saved = client_input::check_client(loaded);
    QVERIFY2(saved.record, qPrintable(saved.problems.join(" • ")));
    QCOMPARE((*saved.record)["amount"], Json(5000.0));
    QCOMPARE((*saved.record)["totals_by_currency"], Json::parse(R"({"USD": 5000.0})"));
    QCOMPARE((*saved.record)["services"], Json::array());

    // A price typed: the amount is the services' sum from then on.
    loaded.services = {{QStringLiteral("Охрана"), QStringLiteral("150"), QStringLiteral("GEL")}};
    // The kept amount is still passed in, but one price that counts is enough to push it aside.
    QCOMPARE(client_input::running_total(loaded.services, loaded.kept_amount),
             QStringLiteral("₾ 150.0"));
    // Nothing has cleared kept_amount in the form, so check_client itself has to prefer the typed
    // prices. The line on screen and the stored amount must follow the same rule, or the user
    // would save a figure other than the one shown.
    saved = client_input::check_client(loaded);
    QCOMPARE((*saved.record)["amount"], Json(150.0));
    // The old USD total is replaced and not added to, so only the currency of the typed price
    // remains.
    QCOMPARE((*saved.record)["totals_by_currency"], Json::parse(R"({"GEL": 150.0})"));

    // An amount that its lines give is no kept amount.
    const Json from_lines = Json::parse(R"({"number": "01/000008", "amount": 150.0,
        "services": [{"name": "Охрана", "price": 150.0, "currency": "GEL"}]})");
    // The single line gives 150 and the amount is 150, so nothing would be lost by computing it
    // again.
    QVERIFY(!client_input::from_record(from_lines).kept_amount);
    // A kept amount beside lines that do not add up to it stays while they stay.
    const Json odd = Json::parse(R"({"number": "01/000009", "amount": 700.0,
        "services": [{"name": "Охрана", "price": 150.0, "currency": "GEL"}]})");
    ClientInput edited = client_input::from_record(odd);
    // Here the line gives 150 while the record says 700, so the stored figure is held on to even
    // though there are priced services.
    QVERIFY(edited.kept_amount);
    // The record has no city_code, so the branch has to be set by hand before the number can be
    // composed as 01/000009.
    edited.branch_code = QStringLiteral("01");
    edited.editing_number = QStringLiteral("01/000009");
    // The priced line is untouched since loading, so it does not displace the kept amount. A
    // changed price does, as the step from 5000 to 150 above shows.
    QCOMPARE((*client_input::check_client(edited).record)["amount"], Json(700.0));
}

QTEST_GUILESS_MAIN(TestClientInput)
#include "tst_client_input.moc"
