// The window when another program shares the data folder: the question
// asked when the record being edited was changed or deleted meanwhile (each
// answer), the busy folder that keeps the form filled and the window alive,
// and the automatic contract number and branch code drawn again when the
// other program took them. The other program's writes are made here by
// writing the files directly, as it would (the register cache notices them
// by their stamps).

#include "client_form_driver.h"
#include "core/storage/data_lock.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QStackedWidget>

#include <chrono>

using namespace window_fixture;
using namespace form_driver;
using namespace std::chrono_literals;

namespace {

// Writes what another program would store.
void others_write(const char* file_name, const Json& value) {
    test_env::write_file(storage::file_path(file_name), storage::serialize(value));
}

Json stored_clients() {
    return clients_json();
}

const Json* find_record(const Json& clients, const char* number) {
    for (const Json& record : clients)
        if (record.value("number", Json()) == Json(number))
            return &record;
    return nullptr;
}

// Answers the next message box named `name` by clicking its button named
// `button_name`; the box's text is kept in `text`.
void answer_box(const QString& name, const QString& button_name, QString* text) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        *text = box->text();
        auto* chosen = box->findChild<QPushButton*>(button_name);
        if (!chosen)
            qFatal("no button %s", qPrintable(button_name));
        QTest::mouseClick(chosen, Qt::LeftButton); // through the window's pointer guard
    });
    poll->start();
}

// Opens the edit form of a client from its card.
void open_edit_form(MainWindow& window, const QString& number) {
    ui(window).btn_clients->click();
    click_row(window, number);
    button(&window, "btn_edit")->click();
}

} // namespace

class TestSharedFolderWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { resources_rc::register_resources(); }
    void init() {
        start_from_the_sample_register();
        data_lock::set_limits(0ms, 0ms);
    }

    void edit_meets_a_change_data();
    void edit_meets_a_change();
    void busy_folder_keeps_the_form_and_the_window_alive();
    void automatic_number_taken_meanwhile_is_drawn_again();
    void automatic_branch_code_taken_meanwhile_is_drawn_again();
};

void TestSharedFolderWindow::edit_meets_a_change_data() {
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored_name"); // empty: no such record
    QTest::addColumn<FormMode>("form_mode");  // the form's state afterwards
    QTest::addColumn<QString>("form_name");
    QTest::addColumn<QString>("message");

    QTest::newRow("changed, save mine over it") << false << "conflict_keep_mine"
                                                << "Альфа-моя" << FormMode::view << ""
                                                << "Клиент обновлен";
    QTest::newRow("changed, load theirs into the form")
        << false << "conflict_take_stored"
        << "Альфа-их" << FormMode::edit << "Альфа-их"
        << "В форму загружена сохранённая версия объекта";
    QTest::newRow("changed, neither") << false << "conflict_cancel"
                                      << "Альфа-их" << FormMode::edit << "Альфа-моя"
                                      << "";
    QTest::newRow("deleted, save mine again as new") << true << "conflict_keep_mine"
                                                     << "Альфа-моя" << FormMode::view << ""
                                                     << "Клиент добавлен";
    QTest::newRow("deleted, leave the form") << true << "conflict_take_stored"
                                             << "" << FormMode::view << ""
                                             << "";
}

void TestSharedFolderWindow::edit_meets_a_change() {
    QFETCH(bool, deleted);
    QFETCH(QString, answer);
    QFETCH(QString, stored_name);
    QFETCH(FormMode, form_mode);
    QFETCH(QString, form_name);
    QFETCH(QString, message);

    auto window = make_window();
    show(*window);
    open_edit_form(*window, QStringLiteral("05/000007"));
    type_into(line(window.get(), "input_name"), QStringLiteral("Альфа-моя"));

    // Meanwhile another operator changes the record (or deletes it).
    Json theirs = Json::parse(CLIENTS.toStdString());
    if (deleted) {
        theirs.erase(0);
    } else {
        theirs[0]["name"] = "Альфа-их";
        theirs[0]["address"] = "ул. Новая, 2";
    }
    others_write(storage::CLIENTS_FILE, theirs);

    QString question;
    answer_box(QStringLiteral("edit_conflict"), answer, &question);
    button(window.get(), "btn_save")->click();

    QVERIFY2(question.contains(QStringLiteral("05/000007")), qPrintable(question));
    QVERIFY2(question.contains(deleted ? QStringLiteral("удалил") : QStringLiteral("изменил")),
             qPrintable(question));
    const Json clients = stored_clients();
    const Json* record = find_record(clients, "05/000007");
    QCOMPARE(record ? json_text::member_text(*record, "name") : QString(), stored_name);
    QCOMPARE(clients.size(), size_t(2) - (record ? 0 : 1));
    QCOMPARE(window->form_mode(), form_mode);
    if (form_mode == FormMode::edit)
        QCOMPARE(line(window.get(), "input_name")->text(), form_name);
    if (!message.isEmpty())
        QCOMPARE(toast(*window), message);

    if (answer == QLatin1String("conflict_take_stored") && !deleted) {
        // The form now holds theirs: an edit of it saves without a question,
        // keeping what they changed.
        QCOMPARE(line(window.get(), "input_address")->text(), QStringLiteral("ул. Новая, 2"));
        type_into(line(window.get(), "input_name"), QStringLiteral("Альфа-третья"));
        button(window.get(), "btn_save")->click();
        QCOMPARE(toast(*window), QStringLiteral("Клиент обновлен"));
        const Json after = stored_clients();
        QCOMPARE(json_text::member_text(*find_record(after, "05/000007"), "address"),
                 QStringLiteral("ул. Новая, 2"));
    }
}

void TestSharedFolderWindow::busy_folder_keeps_the_form_and_the_window_alive() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    type_into(line(window.get(), "input_name"), QStringLiteral("Новый"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("10"));
    const QByteArray before = clients_file();

    // Another program holds the folder's lock and does not let go.
    QLockFile other(data_lock::lock_path());
    QVERIFY(other.tryLock(0));
    data_lock::set_limits(400ms, 0ms);
    bool timer_ran_meanwhile = false;
    QTimer::singleShot(50, window.get(), [&] { timer_ran_meanwhile = true; });
    button(window.get(), "btn_save")->click();

    // The save waited (the window kept handling its events), then said so.
    QVERIFY(timer_ran_meanwhile);
    QVERIFY2(toast(*window).startsWith(QStringLiteral("Папка данных занята")),
             qPrintable(toast(*window)));
    QVERIFY(!QGuiApplication::overrideCursor());
    // Nothing was written, and the form keeps what was typed.
    QCOMPARE(clients_file(), before);
    QCOMPARE(window->form_mode(), FormMode::add);
    QCOMPARE(ui(window).stackedWidget_pages->currentWidget(), ui(window).page_add);
    QCOMPARE(line(window.get(), "input_name")->text(), QStringLiteral("Новый"));
    QCOMPARE(line(window.get(), "input_service_price")->text(), QStringLiteral("10"));

    // Once the other program is done, the same form saves.
    other.unlock();
    button(window.get(), "btn_save")->click();
    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен"));
    QCOMPARE(json_text::from_std(clients_json().back()["name"]), QStringLiteral("Новый"));
}

void TestSharedFolderWindow::automatic_number_taken_meanwhile_is_drawn_again() {
    auto window = make_window();
    show(*window);
    open_add_form(*window);
    QCOMPARE(line(window.get(), "input_number")->text(), QStringLiteral("05/000013"));
    type_into(line(window.get(), "input_name"), QStringLiteral("Мой"));
    type_into(line(window.get(), "input_service_price"), QStringLiteral("10"));

    Json theirs = Json::parse(CLIENTS.toStdString());
    theirs.push_back({{"number", "05/000013"}, {"city_code", "05"}, {"name", "Их"}});
    others_write(storage::CLIENTS_FILE, theirs);
    button(window.get(), "btn_save")->click();

    QCOMPARE(toast(*window), QStringLiteral("Клиент добавлен под номером 05/000014 (05/000013 "
                                            "уже занят)"));
    const Json clients = stored_clients();
    QCOMPARE(json_text::member_text(*find_record(clients, "05/000013"), "name"),
             QStringLiteral("Их"));
    QCOMPARE(json_text::member_text(*find_record(clients, "05/000014"), "name"),
             QStringLiteral("Мой"));
}

void TestSharedFolderWindow::automatic_branch_code_taken_meanwhile_is_drawn_again() {
    auto window = make_window();
    show(*window);
    ui(window).btn_branch->click();
    QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
    QCOMPARE(ui(window).input_number->text(), QStringLiteral("08"));
    type_into(line(window.get(), "input_name"), QStringLiteral("Мой филиал"));

    Json theirs = Json::parse(CITIES.toStdString());
    theirs["08"] = {{"name", "Их филиал"}};
    others_write(storage::CITIES_FILE, theirs);
    button(window.get(), "btn_save")->click();

    QCOMPARE(toast(*window), QStringLiteral("Филиал добавлен с кодом 09 (код 08 уже занят)"));
    const Json cities =
        Json::parse(test_env::read_file(storage::file_path(storage::CITIES_FILE)).toStdString());
    QCOMPARE(cities["08"]["name"].get<std::string>(), std::string("Их филиал"));
    QCOMPARE(cities["09"]["name"].get<std::string>(), std::string("Мой филиал"));
}

QTEST_MAIN(TestSharedFolderWindow)
#include "tst_shared_folder_window.moc"
