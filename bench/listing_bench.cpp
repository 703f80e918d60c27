/*
 * Measures the clients window in child processes and prints medians beside their targets. run()
 * writes a register for each size, then starts this same program again through run_child(), which
 * gathers the "name value" lines the child prints. window_run() is the child's side: it drives the
 * real widgets with synthetic input and waits for paint events, so a figure covers the way from
 * the action to the repaint. The printed names tie the two sides together, since the result tables
 * look their figures up by them.
 */
#include "listing_bench.h"

#include "bench_register.h"
#include "core/storage/register_cache.h"
#include "core/storage/storage.h"
#include "floor_bench.h"
#include "paint_probe.h"
#include "ui/qt/qt_app.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace listing_bench {

namespace {

const char* const SPAWN_VARIABLE = "KESTRO_BENCH_SPAWN_NS";
// A search for one surname with an ending lists 1 % of the register.
const QString FEW_QUERY = QStringLiteral("Ивановски");
// Sent as the one timed keystroke once FEW_QUERY is in the field, which makes the search
// "Ивановский".
const QString FEW_KEY = QStringLiteral("й");

using bench_clock::monotonic_ns;

// Runs the event loop until `probe` has seen a paint (what the user sees
// is then on the screen's buffer). A run that never repaints is a failure.
void until_painted(PaintProbe& probe) {
    QElapsedTimer guard;
    guard.start();
    // The flag is tested before any event is processed, so a paint already seen ends the wait at
    // once. A caller that waits for a new paint has to clear the flag first.
    while (!probe.painted) {
        // Without WaitForMoreEvents the call returns when the queue is empty, so the loop polls
        // and adds no sleep to the measured time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (guard.elapsed() > 60'000) {
            std::fprintf(stderr, "kestro_bench: the table was not repainted\n");
            // The non-zero exit code is what makes run_child() report the failure and run() stop.
            std::exit(1);
        }
    }
}

// Lets the window settle, as a user who pauses between two actions.
void idle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

// sendEvent() runs the widget's handlers before it returns, so the edit has happened by the time
// the caller starts to wait for the paint. A line edit inserts the text of the press, which is why
// Qt::Key_unknown will do for a Cyrillic letter.
void send_key(QWidget* target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// A popup menu is a window of its own, so it is looked for among the top-level widgets. This works
// only if the click that opened the menu has returned with the menu still open; a blocking exec()
// would not let the caller get here. Null means that no such menu is visible.
ModernMenu* open_menu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<ModernMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// The text must equal the entry's own exactly: without a match no event is sent and nothing is
// reported.
void click_action(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() != text)
            continue;
        const QPoint at = menu->actionGeometry(action).center();
        // The second button argument is the state after the event: the left button is held after a
        // press, and none is held after a release.
        QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &release);
        // The loop must not go on, because handling the click may change the menu or its actions.
        return;
    }
}

// Takes a copy because it sorts. For {30, 10, 20, 40} the middle is 2, and the result is (20 + 30)
// / 2 = 25; for three values it is the second smallest. No values give 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int window_run(int argc, char** argv) {
    const qint64 spawned = qEnvironmentVariableIntValue(SPAWN_VARIABLE) > 0
                               ? qEnvironmentVariable(SPAWN_VARIABLE).toLongLong()
                               : monotonic_ns();
    // The five are the program, the word "window", the path, DIR and REPEATS, which is why the
    // path is argv[2].
    if (argc != 5) {
        std::fprintf(stderr, "usage: kestro_bench window cache|reread DIR REPEATS\n");
        return 2;
    }
    // Any word other than "reread" selects the cache path.
    const bool reread = QString::fromLocal8Bit(argv[2]) == QLatin1String("reread");
    const QString dir = QString::fromLocal8Bit(argv[3]);
    // toInt() gives 0 for text that is not a number; raising it to 1 keeps at least one timing in
    // each list and sets the row counts.
    const int repeats = std::max(1, QString::fromLocal8Bit(argv[4]).toInt());

    // The platform's notes (no raise() offscreen and the like) are not figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The window's state store lives beside the data, never in the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir(dir).filePath(QStringLiteral("settings")));
    QApplication app(argc, argv);
    resources_rc::register_resources();
    qt_app::set_up_application(app);
    // Has to come before the window is built and before the first load, so that both work on this
    // run's register.
    storage::set_data_dir(QDir(dir).filePath(QStringLiteral("data")));
    // The re-reading path: every listing reads and parses the files again,
    // and the window reads the register while it is built, as it did before
    // the cache.
    const auto before_listing = [reread] {
        if (reread)
            register_cache::reset();
    };

    MainWindow window;

    const FormObjects form = form_objects::find(window);
    if (reread)
        storage::load_clients();
    theme::apply_theme(app);
    // Installed before show(), or the first paint could pass unseen and until_painted() would wait
    // for another.
    PaintProbe shown_probe(window.centralWidget());
    window.show();
    // As the program does: the register is read once the window has painted.
    if (!reread)
        qt_app::read_register_once_shown(window);
    until_painted(shown_probe);

    const double shown_ms = (monotonic_ns() - spawned) / 1e6;

    // A table view draws its cells on the viewport, so the paint events that count arrive there
    // and not at the table itself.
    PaintProbe table_probe(form.table_clients->viewport());
    before_listing();
    form.btn_clients->click();
    until_painted(table_probe);

    const double filled_ms = (monotonic_ns() - spawned) / 1e6;
    const int total_rows = form.table_clients->model()->rowCount();

    // Times one action up to the table's next paint. The pause lets earlier repaints finish, and
    // the flag is cleared after it, because a paint during the pause would otherwise end the wait
    // at once. The cache is dropped before the clock starts, so on the re-reading path the timed
    // part holds the reading of the files but not the reset. 42,000,000 ns come back as 42.0.
    const auto timed = [&](const std::function<void()>& action) {
        idle(300);
        before_listing();
        table_probe.painted = false;
        QElapsedTimer timer;
        timer.start();
        action();
        until_painted(table_probe);
        return timer.nsecsElapsed() / 1e6;
    };

    std::vector<double> few;
    std::vector<double> whole;
    std::vector<double> sort;
    int few_rows = 0;
    int whole_rows = 0;
    for (int i = 0; i < repeats; ++i) {
        // Not timed: the pause at the start of timed() absorbs the listing this causes, and only
        // the last letter is measured.
        form.search_input->setText(FEW_QUERY);
        few.push_back(timed([&] { send_key(form.search_input, Qt::Key_unknown, FEW_KEY); }));
        few_rows = form.table_clients->model()->rowCount();

        // With everything selected, one Backspace empties the field, so a single keystroke goes
        // from the short list back to the whole register.
        form.search_input->selectAll();
        whole.push_back(timed([&] { send_key(form.search_input, Qt::Key_Backspace, {}); }));
        whole_rows = form.table_clients->model()->rowCount();

        // Alternates from round to round (sum, date, sum), so each sort asks for another order
        // than the one before.
        const QString entry = i % 2 ? QStringLiteral("Дата (сначала новые)")
                                    : QStringLiteral("Сумма (от большей к меньшей)");
        // The menu is opened outside the timed part and stays open through the pause in timed();
        // only the choice of the entry is measured.
        form.btn_sort->click();
        ModernMenu* menu = open_menu();
        if (!menu) {
            std::fprintf(stderr, "kestro_bench: the sort menu did not open\n");
            return 1;
        }
        sort.push_back(timed([&] { click_action(menu, entry); }));
    }

    // Saving one client through the form at this size: from the click to the
    // message painted, and the longest the window went without a 16 ms
    // timer's tick meanwhile (how long it stopped painting).
    double save_ms = 0;
    double save_gap_ms = 0;
    {
        // The last Backspace left the whole register listed, so 10,000 rows give row 5,000.
        const int middle = form.table_clients->model()->rowCount() / 2;
        window.info_panel().on_row_selected(form.table_clients->model()->index(middle, 0));
        form.btn_edit->click();
        idle(300);
        form.input_name->setText(QStringLiteral("Изменённое имя"));
        // The wait below takes any text in this label as the answer to the save, so an older
        // message must be gone first.
        form.label_notification->clear();
        qint64 last_tick = monotonic_ns();
        qint64 worst_gap = 0;
        QTimer ticker;
        ticker.setInterval(16);
        // A tick can run only when the event loop does, so the time between two ticks shows how
        // long the window was held up.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = monotonic_ns();
            worst_gap = std::max(worst_gap, now - last_tick);
            last_tick = now;
        });
        ticker.start();
        idle(100);
        // Forgets the gaps from preparing the form and starting the timer, so that only the save
        // counts.
        worst_gap = 0;
        last_tick = monotonic_ns();
        // Created after the cleared label had 100 ms to repaint, so that paint does not count as
        // the message's.
        PaintProbe message_probe(form.label_notification);
        const qint64 clicked = monotonic_ns();
        form.btn_save->click();
        QElapsedTimer guard;
        guard.start();
        // Both are needed: the text shows that the save has answered, the paint that the answer
        // was drawn. The wait ends after 60 s without failing the run, and save_ms is then about
        // 60,000.
        while ((form.label_notification->text().isEmpty() || !message_probe.painted) &&
               guard.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        save_ms = (monotonic_ns() - clicked) / 1e6;
        // Counts the stretch since the last tick, which no later tick would record. With a last
        // tick 40 ms after the click and the message at 340 ms, the gap is 300 ms.
        const qint64 now = monotonic_ns();
        worst_gap = std::max(worst_gap, now - last_tick);
        save_gap_ms = worst_gap / 1e6;
    }

    // run_child() keeps only lines of two parts separated by one space, so a name must not contain
    // a space.
    std::printf("shown_ms %.1f\nfilled_ms %.1f\nfew_ms %.1f\nwhole_ms %.1f\nsort_ms %.1f\n"
                "peak_mb %.1f\nfew_rows %d\nwhole_rows %d\ntotal_rows %d\nsave_ms %.1f\n"
                "save_gap_ms %.1f\n",
                shown_ms, filled_ms, median(few), median(whole), median(sort),
                bench_memory::peak_mb(), few_rows, whole_rows, total_rows, save_ms, save_gap_ms);
    return 0;
}

namespace {

// Collects one value per child under each printed name. get() takes the median over the children,
// so a keystroke figure is a median of medians: 20, 22, 21, 30 and 19 give 21. A name that was not
// received gives 0.
struct Figures {
    std::map<QString, std::vector<double>> values;
    double get(const char* key) const {
        const auto found = values.find(QString::fromLatin1(key));
        return found == values.end() ? 0.0 : median(found->second);
    }
};

// One start of the window (or of the bare table) in a process of its own.
bool run_child(const QStringList& arguments, Figures& figures) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Offscreen is chosen only when neither a platform nor a display is named, so a desktop
    // session still measures real windows.
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
        !environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(SPAWN_VARIABLE), QString::number(monotonic_ns()));
    child.setProcessEnvironment(environment);
    // Errors go straight to this process's error output, which leaves only the figures in the text
    // parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // There is no time limit here. The wait is also false when the child could not be started.
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "kestro_bench: the %s run failed\n", qPrintable(arguments.first()));
        return false;
    }
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        const QStringList parts = line.split(u' ');
        // "few_ms 21.4" appends 21.4 under few_ms. The empty piece after the last newline has one
        // part and is skipped.
        if (parts.size() == 2)
            figures.values[parts[0]].push_back(parts[1].toDouble());
    }
    return true;
}

bool run_once(const QString& path, const QString& dir, int repeats, Figures& figures) {
    return run_child({QStringLiteral("window"), path, dir, QString::number(repeats)}, figures);
}

// runs counts the processes and repeats the rounds within each: 5 and 5 make 25 timed keystrokes
// of a kind, 3 and 3 make 9.
struct Size {
    int clients;
    int runs;
    int repeats;
};

struct Target {
    const char* scenario;
    // Must equal a name that window_run() prints, or the row shows 0.
    const char* key;
    double targets[2]; // 10,000 and 100,000 clients
    const char* unit;
};

const Target TARGETS[] = {
    {"keystroke -> table repainted, <= 1,000 rows", "few_ms", {30, 100}, "ms"},
    {"keystroke -> table repainted, whole register", "whole_ms", {60, 400}, "ms"},
    {"menu sort -> table repainted", "sort_ms", {80, 500}, "ms"},
    {"start -> window shown", "shown_ms", {250, 1500}, "ms"},
    {"start -> clients table filled", "filled_ms", {400, 2000}, "ms"},
    {"peak memory", "peak_mb", {150, 250}, "MB"},
};

} // namespace

// Returns 1 as soon as a child fails. A missed target is only marked in the table and leaves the
// result at 0.
int run(const QString& dir) {
    // The order is fixed by Target::targets and by the column headings, which go by position.
    const Size sizes[] = {{10'000, 5, 5}, {100'000, 3, 3}};
    const QString platform = qEnvironmentVariable(
        "QT_QPA_PLATFORM",
        qEnvironmentVariableIsSet("DISPLAY") ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    // Keyed by client count and by "cache", "reread" or "floor". operator[] creates an empty entry
    // on first use, which the child runs then fill.
    std::map<std::pair<int, QString>, Figures> results;
    for (const Size& size : sizes) {
        const QString folder = QDir(dir).filePath(QStringLiteral("listing-%1").arg(size.clients));
        QElapsedTimer timer;
        timer.start();
        bench_register::write_register(QDir(folder).filePath(QStringLiteral("data")), size.clients);
        std::printf(
            "register of %d clients written in %.2f s (%lld bytes)\n", size.clients,
            timer.elapsed() / 1000.0,
            static_cast<long long>(QFileInfo(storage::file_path(storage::CLIENTS_FILE)).size()));
        // Files written just now are re-read at every use until they are
        // older than the file system's time granularity.
        QThread::msleep(100);
        // The bare-table floor, on the same rows.
        const QString rows = QDir(folder).filePath(QStringLiteral("rows.tsv"));
        // Makes write_rows() start from the files just written and not from the register of the
        // previous size.
        register_cache::reset();
        floor_bench::write_rows(rows);
        register_cache::reset();
        for (int run = 0; run < size.runs; ++run)
            if (!run_child({QStringLiteral("floor"), rows}, results[{size.clients, "floor"}]))
                return 1;
        // All runs of one size share the folder, so a run reads what the one before it saved. The
        // floor's rows were written earlier and do not change with it.
        for (const QString& path : {QStringLiteral("cache"), QStringLiteral("reread")}) {
            Figures& figures = results[{size.clients, path}];
            for (int run = 0; run < size.runs; ++run)
                if (!run_once(path, folder, size.repeats, figures))
                    return 1;
            std::fflush(stdout);
        }
    }

    // The zeros stay if getloadavg() cannot supply the averages. The one printed, load[1], covers
    // five minutes.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nListings (median of %d / %d starts; platform %s; load average %.1f on %d "
                "processors)\n",
                sizes[0].runs, sizes[1].runs, qPrintable(platform), load[1],
                QThread::idealThreadCount());
    std::printf("| %-46s | %-24s | %-24s |\n", "Scenario", "10,000 clients", "100,000 clients");
    std::printf("| %-46s | %-24s | %-24s |\n", "", "cache / re-read (target)",
                "cache / re-read (target)");
    // Each rule is two characters wider than its column, for the spaces beside the bars: 46 + 2
    // and 24 + 2.
    std::printf("|%s|%s|%s|\n", QByteArray(48, '-').constData(), QByteArray(26, '-').constData(),
                QByteArray(26, '-').constData());
    for (const Target& target : TARGETS) {
        QString cells[2];
        for (int i = 0; i < 2; ++i) {
            const double cache = results[{sizes[i].clients, "cache"}].get(target.key);
            const double reread = results[{sizes[i].clients, "reread"}].get(target.key);
            // Cache 24.6 and re-read 310.2 against 100 give "25 / 310 (<= 100 ms)". The mark
            // depends on the cache figure alone and on its unrounded value, so 100.4 prints as 100
            // and is still marked.
            cells[i] = QStringLiteral("%1 / %2 (<= %3 %4)%5")
                           .arg(cache, 0, 'f', 0)
                           .arg(reread, 0, 'f', 0)
                           .arg(target.targets[i])
                           .arg(QString::fromLatin1(target.unit))
                           .arg(cache <= target.targets[i] ? QString() : QStringLiteral(" !"));
        }
        std::printf("| %-46s | %-24s | %-24s |\n", target.scenario, qPrintable(cells[0]),
                    qPrintable(cells[1]));
    }
    // Beside the bare table: the same rows in a plain table, item per cell.
    std::printf("\nBeside the bare-table floor (a plain table filled with the same rows, "
                "from its start to its first paint)\n");
    std::printf("| %-46s | %-24s | %-24s |\n", "Scenario", "10,000 clients", "100,000 clients");
    std::printf("|%s|%s|%s|\n", QByteArray(48, '-').constData(), QByteArray(26, '-').constData(),
                QByteArray(26, '-').constData());
    struct Ratio {
        const char* scenario;
        const char* key;
        double target; // at most this many floors (0: shown only)
    };
    // The limits scale with the machine: with a floor of 500 ms, 0.15 allows 75 ms, and a
    // keystroke of 60 ms shows as 0.12x.
    const Ratio ratios[] = {
        {"bare table filled (the floor)", "floor_ms", 0},
        {"start -> clients table filled", "filled_ms", 2.0},
        {"keystroke -> table repainted, whole register", "whole_ms", 0.15},
        {"save one client: click -> message", "save_ms", 1.0},
        {"save one client: longest paint gap", "save_gap_ms", 0.25},
    };
    for (const Ratio& ratio : ratios) {
        QString cells[2];
        for (int i = 0; i < 2; ++i) {
            const double floor = results[{sizes[i].clients, "floor"}].get("floor_ms");
            // The floor's own row has its figure in the "floor" results, the others in the cache
            // path's. string_view compares the characters, where == on the pointers would compare
            // addresses.
            const double value = std::string_view(ratio.key) == "floor_ms"
                                     ? floor
                                     : results[{sizes[i].clients, "cache"}].get(ratio.key);
            // A floor of 0 would divide by zero; the ratio is then given as 0.
            const double times = floor > 0 ? value / floor : 0;
            cells[i] = ratio.target > 0
                           ? QStringLiteral("%1 ms = %2x (<= %3x)%4")
                                 .arg(value, 0, 'f', 0)
                                 .arg(times, 0, 'f', 2)
                                 .arg(ratio.target)
                                 .arg(times <= ratio.target ? QString() : QStringLiteral(" !"))
                           : QStringLiteral("%1 ms").arg(value, 0, 'f', 0);
        }
        std::printf("| %-46s | %-24s | %-24s |\n", ratio.scenario, qPrintable(cells[0]),
                    qPrintable(cells[1]));
    }
    for (const Size& size : sizes)
        std::printf("%d clients: the bare table peaks at %.0f MB\n", size.clients,
                    results[{size.clients, "floor"}].get("floor_peak_mb"));
    // The row counts were parsed as doubles like the timings, hence %.0f.
    for (const Size& size : sizes) {
        const Figures& figures = results[{size.clients, "cache"}];
        std::printf("%d clients: %.0f rows for the short search, %.0f for the whole register\n",
                    size.clients, figures.get("few_rows"), figures.get("whole_rows"));
    }
    return 0;
}

} // namespace listing_bench
