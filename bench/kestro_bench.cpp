// The program at register sizes: the clients page (start-up, search, sort,
// memory) at 10,000 and 100,000 clients, with the register cache and with
// the path that re-reads the files for each listing; importing a
// 10,000-row workbook into a register of 10,000 clients; exporting a
// register of 100,000 clients; saving one client through the client form
// on that register (streamed, beside the text made whole first).
//
//   kestro_bench                 runs everything in a temporary folder,
//                                printing the time of each step
//   kestro_bench read DATA_DIR   reads a data folder's register into the cache
//   kestro_bench listings [DIR]  only the clients page figures (their data
//                                kept in DIR when given)
//   kestro_bench prepare DIR     writes the data of both cases into DIR
//   kestro_bench import DIR      runs the import case (restoring its register first)
//   kestro_bench export DIR      runs the export case
//   kestro_bench load DIR        only reads the export case's register through
//                                the store (the export's first step)
//   kestro_bench save DIR        in the window, on a copy of the export case's
//                                register: saves one edited and one new client
//                                through the client form, each with the table
//                                refresh that follows (offscreen without a display)
//   kestro_bench lock [DIR]      the data folder lock's cost per save: saves of
//                                one edited client through the client service,
//                                each taking the lock, beside the same saves
//                                under one lock held throughout (none taken per
//                                save), at 1,000 and 10,000 clients
//
//   kestro_bench finance [DIR]   the finance page's figures at 100,000 clients
//                                (all, one year, one branch) from the register
//                                cache's rows, beside adding up the records
//                                read from the file
//
//   kestro_bench server          the register on a PostgreSQL server beside the
//                                folder (a throwaway server of its own):
//                                100,000 clients opened from each, one save,
//                                the 10,000-row import
//
// Whole-process time and peak memory: after `prepare`, run
//   /usr/bin/time -v kestro_bench import DIR   (and the same with export)

#include "bench_register.h"
#include "core/services/client_service.h"
#include "core/services/excel_service.h"
#include "core/services/finance_service.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/client_rows.h"
#include "core/storage/data_lock.h"
#include "core/storage/file_check.h"
#include "core/storage/json_reader.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#ifdef KESTRO_SERVER_STORE
#include "core/storage/server/server_store.h"
#include "core/storage/store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#endif

#ifdef KESTRO_BENCH_WINDOW
#include "floor_bench.h"
#include "listing_bench.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#endif

namespace {

constexpr int IMPORT_REGISTER = 10'000;
constexpr int IMPORT_ROWS = 10'000;
constexpr int EXPORT_REGISTER = 100'000;
using bench_register::contract;
using bench_register::write_register;
using xlsx::CellValue;

constexpr int BRANCHES = bench_register::BRANCHES;

// A workbook as users bring them: mostly new numbers, some taken, some
// without a branch prefix, some of new branches, dates as date cells and as
// text, several phones per cell.
void write_import_workbook(const QString& path) {
    xlsx::SheetWriter writer(path, "Лист1");
    QStringList header;
    for (const char* text : excel_service::COLUMNS)
        header << text;
    writer.write_header(header);
    const QDateTime date(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < IMPORT_ROWS; ++i) {
        CellValue number;
        if (i % 10 == 0)
            number = CellValue::from_text(contract(1 + i % BRANCHES, i + 1)); // taken
        else if (i % 10 == 1)
            number = CellValue::from_integer(500000 + i); // completed to 01/...
        else if (i % 10 == 2)
            number = CellValue::from_text(contract(30 + i % 7, i)); // a new branch
        else
            number = CellValue::from_text(contract(1 + i % BRANCHES, 200000 + i));
        writer.write_row(
            {number, i % 2 ? CellValue::from_date_time(date) : CellValue::from_text("5.3.2024"),
             CellValue::from_text("Импорт " + QString::number(i) + "\nвторая строка"),
             CellValue::from_integer(500000000 + i),
             CellValue::from_text("г. Батуми, ул. Горгиладзе, " + QString::number(i)),
             CellValue::from_text("555 111 222, +995 599 000 111; 🇬🇪 +995 577 1"),
             CellValue::from_text("Офис"), CellValue::from_number(2500.5 + i)});
    }
    writer.commit();
}

QString import_dir(const QString& dir) {
    return QDir(dir).filePath("import");
}
QString export_dir(const QString& dir) {
    return QDir(dir).filePath("export");
}

void prepare(const QString& dir) {
    QElapsedTimer timer;
    timer.start();
    const QString data = QDir(import_dir(dir)).filePath("data");
    write_register(data, IMPORT_REGISTER);
    QDir().mkpath(QDir(import_dir(dir)).filePath("pristine"));
    for (const char* file : {storage::CLIENTS_FILE, storage::CITIES_FILE}) {
        const QString copy = QDir(import_dir(dir)).filePath(QStringLiteral("pristine/") + file);
        QFile::remove(copy);
        QFile::copy(QDir(data).filePath(file), copy);
    }
    write_import_workbook(QDir(import_dir(dir)).filePath("rows.xlsx"));
    write_register(QDir(export_dir(dir)).filePath("data"), EXPORT_REGISTER);
    std::printf("prepared %s in %.2f s\n", qPrintable(dir), timer.elapsed() / 1000.0);
}

void run_import(const QString& dir) {
    const QString data = QDir(import_dir(dir)).filePath("data");
    for (const char* file : {storage::CLIENTS_FILE, storage::CITIES_FILE}) {
        QFile::remove(QDir(data).filePath(file));
        QFile::copy(QDir(import_dir(dir)).filePath(QStringLiteral("pristine/") + file),
                    QDir(data).filePath(file));
    }
    storage::set_data_dir(data);
    excel_service::set_import_error_sink([](const QString&) {}); // the taken rows
    QElapsedTimer timer;
    timer.start();
    const auto result =
        excel_service::import_from_excel(QDir(import_dir(dir)).filePath("rows.xlsx"));
    std::printf("import: %d rows into %d clients: added %d, skipped %d in %.3f s\n", IMPORT_ROWS,
                IMPORT_REGISTER, result.added, result.skipped, timer.elapsed() / 1000.0);
}

void run_export(const QString& dir) {
    storage::set_data_dir(QDir(export_dir(dir)).filePath("data"));
    QElapsedTimer timer;
    timer.start();
    const QString target = QDir(export_dir(dir)).filePath("register.xlsx");
    excel_service::export_to_path(target);
    std::printf("export: %d records in %.3f s (%lld bytes)\n", EXPORT_REGISTER,
                timer.elapsed() / 1000.0, static_cast<long long>(QFileInfo(target).size()));
}

#ifdef KESTRO_SERVER_STORE
// The register on a server beside the folder, on a throwaway server started
// with the tests' script (tests/support/pg-server).
int run_server(const QString& dir) {
    const QString script = QStringLiteral(KESTRO_SOURCE_DIR "/tests/support/pg-server");
    const QString state = QDir(dir).filePath("postgres.conninfo");
    if (QProcess::execute(QStringLiteral("sh"), {script, QStringLiteral("start"), state}) != 0) {
        std::fprintf(stderr, "server: no PostgreSQL server could be started\n");
        return 1;
    }
    const auto stop = qScopeGuard([&] {
        store::install(nullptr);
        QProcess::execute(QStringLiteral("sh"), {script, QStringLiteral("stop"), state});
    });
    QFile file(state);
    file.open(QIODevice::ReadOnly);
    const QString base = QString::fromUtf8(file.readAll()).trimmed();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "bench-admin");
        db.setConnectOptions(base);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE kestro_bench"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
    QString conninfo = base;
    conninfo.replace(QStringLiteral("dbname=postgres"), QStringLiteral("dbname=kestro_bench"));

    const QString data = QDir(dir).filePath("server-folder");
    write_register(data, EXPORT_REGISTER);
    storage::set_data_dir(data);
    store::install(nullptr);
    QElapsedTimer timer;
    timer.start();
    register_cache::reset();
    const size_t folder_listed = register_cache::all().size();
    const double folder_s = timer.nsecsElapsed() / 1e9;

    {
        store::ServerStore copy(conninfo);
        timer.restart();
        store::copy_folder_to_server(copy);
        std::printf("server: copying %d clients from the folder into the database %.3f s\n",
                    EXPORT_REGISTER, timer.nsecsElapsed() / 1e9);
    }
    store::install(std::make_unique<store::ServerStore>(conninfo));
    timer.restart();
    register_cache::reset();
    const size_t server_listed = register_cache::all().size();
    const double server_s = timer.nsecsElapsed() / 1e9;
    std::printf("server: opening %zu clients: folder %.3f s, server %.3f s (%.2f times)\n",
                server_listed, folder_s, server_s, server_s / folder_s);
    if (folder_listed != server_listed)
        std::printf("server: the folder listed %zu\n", folder_listed);

    constexpr int SAVES = 50;
    std::vector<double> took;
    for (int i = 0; i < SAVES; ++i) {
        const int position = (i * 1997) % EXPORT_REGISTER;
        const Json opened = register_cache::record(position);
        Json edited = opened;
        edited["comment"] = "правка " + std::to_string(i);
        timer.restart();
        client_service::save_client_record(edited, opened, false);
        took.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The first save after opening also builds the register cache's index
    // of numbers; the median is what a save takes from then on.
    const double first = took.front();
    double total = 0;
    for (const double ms : took)
        total += ms;
    std::sort(took.begin(), took.end());
    std::printf("server: one edited client saved %.2f ms on average, %.2f ms the median, "
                "%.2f ms the slowest, %.2f ms the first (%d saves)\n",
                total / SAVES, took[took.size() / 2], took.back(), first, SAVES);

    // A save right after another program's change (a form kept open while
    // another office saved): the session reads the register again first.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "bench-other");
        other.setConnectOptions(conninfo);
        other.open();
        constexpr int AFTER = 5;
        double after_total = 0;
        for (int i = 0; i < AFTER; ++i) {
            QSqlQuery(other).exec(QStringLiteral(
                "WITH touched AS (UPDATE clients SET row_version = row_version + 1 WHERE "
                "position = (SELECT min(position) FROM clients)) "
                "UPDATE kestro_register SET change = change + 1"));
            const Json opened = register_cache::record(i + 1);
            Json edited = opened;
            edited["comment"] = "правка после чужой " + std::to_string(i);
            timer.restart();
            client_service::save_client_record(edited, opened, false);
            after_total += timer.nsecsElapsed() / 1e6;
        }
        other.close();
        std::printf("server: one edited client saved right after another program's change "
                    "%.0f ms on average (%d saves; the register is read again first)\n",
                    after_total / AFTER, AFTER);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-other"));

    const QString workbook = QDir(dir).filePath("server-rows.xlsx");
    write_import_workbook(workbook);
    excel_service::set_import_error_sink([](const QString&) {});
    timer.restart();
    const auto result = excel_service::import_from_excel(workbook);
    std::printf("server: import: %d rows into %d clients: added %d, skipped %d in %.3f s\n",
                IMPORT_ROWS, EXPORT_REGISTER, result.added, result.skipped,
                timer.nsecsElapsed() / 1e9);
    return 0;
}
#endif

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Where the time of reading a register into the cache goes (wall and
// processor time, the latter unaffected by other programs).
void run_read(const QString& data_dir) {
    storage::set_data_dir(data_dir);
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    QElapsedTimer timer;
    const auto step = [&](const char* name, const auto& work) {
        timer.start();
        const double cpu = cpu_seconds();
        work();
        std::printf("  %-36s %6.3f s (processor %6.3f s)\n", name, timer.nsecsElapsed() / 1e9,
                    cpu_seconds() - cpu);
    };
    QByteArray bytes;
    step("read the file", [&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    });
    step("parse, general parser", [&] {
        const Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    });
    step("parse, quick reader",
         [&] { const auto parsed = json_reader::read(bytes.constData(), size_t(bytes.size())); });
    bytes.clear();
    step("store's load (read and parse)", [] { const Json clients = storage::load_clients(); });
    step("into the cache (load, rows)", [] {
        register_cache::reset();
        register_cache::refresh();
    });
    std::printf("read: %d records\n", register_cache::size());
}

// The finance page's figures at 100,000 clients: from the register cache's
// compact rows (what the page does), beside the naive path that reads the
// records from the file and adds them up for each look.
void run_finance(const QString& dir) {
    constexpr int CLIENTS = 100'000;
    const QString data = QDir(dir).filePath("finance");
    write_register(data, CLIENTS);
    register_cache::reset();
    QElapsedTimer timer;
    timer.start();
    register_cache::refresh();
    std::printf("finance: %d clients read into the cache %.3f s (once, at start)\n", CLIENTS,
                timer.nsecsElapsed() / 1e9);

    // The slowest of three runs of each look.
    const auto slowest = [&](const auto& work) {
        qint64 worst = 0;
        for (int run = 0; run < 3; ++run) {
            timer.start();
            work();
            worst = std::max(worst, timer.nsecsElapsed());
        }
        return worst / 1e9;
    };
    int counted = 0;
    const double all = slowest([&] { counted = finance_service::figures().clients; });
    const double year =
        slowest([&] { finance_service::figures(finance_service::this_year(QDate(2020, 6, 1))); });
    const double branch =
        slowest([&] { finance_service::figures({}, bench_register::code_of(3)); });
    std::printf("finance: figures of %d clients: all %.3f s, one year %.3f s, one branch %.3f s "
                "(target 0.300 s)\n",
                counted, all, year, branch);

    // The naive path: the records read from the file and added up.
    const double naive = slowest([&] {
        const Json clients = storage::load_clients();
        std::map<std::pair<std::string, QString>, double> sums;
        for (const Json& record : clients) {
            const QString date = json_text::to_qstring(record.value("date", Json("")));
            if (client_rows::date_sort_value(date) == 0)
                continue;
            const std::string code = record.value("city_code", Json("")).get<std::string>();
            for (const client_rows::CurrencyTotal& total :
                 client_rows::totals_by_currency(record.value("services", Json::array())))
                sums[{code, total.code}] += total.total;
        }
    });
    std::printf("finance: the naive path (read the file, add up the records) %.3f s\n", naive);
}

void run_load(const QString& dir) {
    storage::set_data_dir(QDir(export_dir(dir)).filePath("data"));
    QElapsedTimer timer;
    timer.start();
    const Json clients = storage::load_clients();
    std::printf("load: %zu records in %.3f s\n", clients.size(), timer.elapsed() / 1000.0);
}

// Saves of one edited client through the client service (the form's save):
// each taking the data folder's lock, then the same number under one lock
// held throughout, so that each save's own lock costs nothing. Both kinds
// take turns, in rounds, so that the disk's and the machine's moods fall on
// both alike.
void run_lock(const QString& dir) {
    constexpr int ROUNDS = 5;
    for (const int size : {1'000, 10'000}) {
        const QString data = QDir(dir).filePath(QStringLiteral("lock-%1").arg(size));
        write_register(data, size);
        storage::set_data_dir(data);
        register_cache::reset();
        register_cache::refresh(); // record() reads the copy as it stands
        const int saves = size <= 1'000 ? 40 : 10;
        const auto edit_saves = [&] {
            for (int i = 0; i < saves; ++i) {
                const Json opened = register_cache::record(i);
                Json edited = opened;
                edited["comment"] = json_text::to_std(QStringLiteral("правка %1").arg(i));
                client_service::save_client_record(edited, opened, false);
            }
        };
        edit_saves(); // warms the cache and the file system
        qint64 locked_ns = 0;
        qint64 unlocked_ns = 0;
        QElapsedTimer timer;
        for (int round = 0; round < ROUNDS; ++round) {
            timer.start();
            edit_saves();
            locked_ns += timer.nsecsElapsed();
            timer.start();
            {
                const data_lock::Hold held_throughout;
                edit_saves();
            }
            unlocked_ns += timer.nsecsElapsed();
        }
        const double per_locked = locked_ns / 1e6 / (ROUNDS * saves);
        const double per_unlocked = unlocked_ns / 1e6 / (ROUNDS * saves);
        std::printf("lock: %d clients: a save %.2f ms with its lock, %.2f ms without; "
                    "the lock %.2f ms per save (%d saves each)\n",
                    size, per_locked, per_unlocked, per_locked - per_unlocked, ROUNDS * saves);
    }
    // The lock on its own: taken and let go.
    constexpr int TAKES = 2'000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < TAKES; ++i)
        const data_lock::Hold hold;
    std::printf("lock: taking and letting go of the lock alone %.3f ms\n",
                timer.nsecsElapsed() / 1e6 / TAKES);
}

#ifdef KESTRO_BENCH_WINDOW
double seconds_of(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.elapsed() / 1000.0;
}

void run_save(const QString& dir) {
    const QString data = QDir(dir).filePath("save/data");
    QDir().mkpath(data);
    for (const char* file : {storage::CLIENTS_FILE, storage::CITIES_FILE}) {
        QFile::remove(QDir(data).filePath(file));
        QFile::copy(QDir(export_dir(dir)).filePath(QStringLiteral("data/") + file),
                    QDir(data).filePath(file));
    }
    storage::set_data_dir(data);
    // The window's state store goes beside the data, not into the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir(dir).filePath("save/state"));
    resources_rc::register_resources();
    MainWindow window;
    const FormObjects form = form_objects::find(window);
    window.resize(1400, 860);
    window.show();

    const double listing = seconds_of([&] { form.btn_clients->click(); });
    const int row = form.table_clients->model()->rowCount() / 2;
    const double opening = seconds_of([&] {
        window.info_panel().on_row_selected(form.table_clients->model()->index(row, 0));
        form.btn_edit->click();
    });
    form.input_name->setText(QStringLiteral("Изменённое имя"));
    const double edited = seconds_of([&] { form.btn_save->click(); });
    form.btn_add->click();
    form.input_name->setText(QStringLiteral("Новый клиент"));
    form.input_service_price->setText(QStringLiteral("100"));
    const double added = seconds_of([&] { form.btn_save->click(); });
    std::printf("save: %d clients: clients page %.3f s, open a card for editing %.3f s\n",
                register_cache::size() - 1, listing, opening);
    std::printf("save: one edited client + refresh %.3f s; one new client + refresh %.3f s (%s)\n",
                edited, added, qPrintable(form.label_notification->text()));
    // Where the time goes: the register written back whole, and the table re-filled.
    const Json first = register_cache::record(0);
    const double write = seconds_of(
        [&] { register_cache::save_client(first, json_text::member_text(first, "number")); });
    const double fill = seconds_of([&] { window.clients_page().load_data(); });
    std::printf("save: of which writing the register %.3f s, re-filling the table %.3f s\n", write,
                fill);
    // The naive path: the whole text made first, then written in one piece.
    const QString path = storage::file_path(storage::CLIENTS_FILE);
    const double whole = seconds_of([&] {
        storage::file_check::write_atomically(path, storage::serialize(register_cache::clients()));
    });
    std::printf("save: writing the register streamed %.3f s, made whole first %.3f s\n", write,
                whole);
}
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef KESTRO_BENCH_WINDOW
    if (argc >= 2 && std::strcmp(argv[1], "window") == 0)
        return listing_bench::window_run(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "floor") == 0)
        return floor_bench::floor_run(argc, argv);
#endif
    // Saving runs in the window; without a display it is drawn offscreen.
    const bool window_scenario = argc == 3 && QByteArray(argv[1]) == "save";
    if (window_scenario && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KESTRO_BENCH_WINDOW
    std::unique_ptr<QCoreApplication> app = window_scenario
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
#else
    auto app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    const QStringList args = app->arguments().mid(1);
    try {
#ifdef KESTRO_BENCH_WINDOW
        if (args.size() == 2 && args[0] == "listings")
            return listing_bench::run(args[1]);
        if (args.isEmpty() || args == QStringList{"listings"}) {
            QTemporaryDir dir;
            if (const int status = listing_bench::run(dir.path()); status != 0 || !args.isEmpty())
                return status;
        }
#endif
        if (args.isEmpty()) {
            QTemporaryDir dir;
            prepare(dir.path());
            run_import(dir.path());
            run_export(dir.path());
            run_lock(dir.path());
            run_finance(dir.path());
#ifdef KESTRO_SERVER_STORE
            if (const int status = run_server(dir.path()); status != 0)
                return status;
#endif
#ifdef KESTRO_BENCH_WINDOW
            // Saving through the window, on the export's register, in a
            // process of its own (it needs a window application).
            return QProcess::execute(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("save"), dir.path()});
#else
            return 0;
#endif
        }
#ifdef KESTRO_SERVER_STORE
        if (args == QStringList{"server"}) {
            QTemporaryDir dir;
            return run_server(dir.path());
        }
#endif
        if (args.size() == 2 && args[0] == "prepare") {
            prepare(args[1]);
            return 0;
        }
        if (args.size() == 2 && args[0] == "import") {
            run_import(args[1]);
            return 0;
        }
        if (args.size() == 2 && args[0] == "export") {
            run_export(args[1]);
            return 0;
        }
        if (args.size() == 2 && args[0] == "read") {
            run_read(args[1]);
            return 0;
        }
        if (!args.isEmpty() && args[0] == "lock" && args.size() <= 2) {
            if (args.size() == 2) {
                run_lock(args[1]);
            } else {
                QTemporaryDir dir;
                run_lock(dir.path());
            }
            return 0;
        }
        if (!args.isEmpty() && args[0] == "finance" && args.size() <= 2) {
            if (args.size() == 2) {
                run_finance(args[1]);
            } else {
                QTemporaryDir dir;
                run_finance(dir.path());
            }
            return 0;
        }
        if (args.size() == 2 && args[0] == "load") {
            run_load(args[1]);
            return 0;
        }
#ifdef KESTRO_BENCH_WINDOW
        if (args.size() == 2 && args[0] == "save") {
            run_save(args[1]);
            return 0;
        }
#endif
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestro_bench: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: kestro_bench [listings [DIR] | finance [DIR] | "
                         "prepare|import|export|load|save DIR]\n");
    return 2;
}
