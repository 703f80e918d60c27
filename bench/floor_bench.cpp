/*
 * Measures how long a bare table takes to show the register. write_rows saves the cached rows as
 * text, one line per record with tabs between cells, and floor_run, in its own process, loads that
 * text into a table and waits for the first paint. The two agree only on this format, so a change
 * to one needs the other.
 */
#include "floor_bench.h"

#include "paint_probe.h"

#include "core/storage/register_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>

#include <cstdio>
#include <ctime>

namespace floor_bench {

namespace {

using bench_clock::monotonic_ns;

} // namespace

void write_rows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const int position : register_cache::all()) {
        const register_cache::Row& row = register_cache::row(position);
        QString line;
        for (int column = 0; column < register_cache::COLUMN_COUNT; ++column) {
            if (column > 0)
                line += u'\t';
            // A copy, because replace() edits in place and the row belongs to the cache. A tab or
            // line break left inside a cell would shift columns or split the record.
            QString cell = row.cells[static_cast<size_t>(column)];
            line += cell.replace(u'\t', u' ').replace(u'\n', u' ');
        }
        line += u'\n';
        file.write(line.toUtf8());
    }
}

int floor_run(int argc, char** argv) {
    // The parent can pass its own start time, so that process launch counts too; it must come from
    // the same clock as monotonic_ns().
    const qint64 spawned = qEnvironmentVariableIsSet("KESTRO_BENCH_SPAWN_NS")
                               ? qEnvironmentVariable("KESTRO_BENCH_SPAWN_NS").toLongLong()
                               : monotonic_ns();
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestro_bench floor ROWS_FILE\n");
        return 2;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    QTableWidget table;
    table.setColumnCount(register_cache::COLUMN_COUNT);
    int rows = 0;
    // The newline ending the last record leaves an empty piece after the split; both passes skip
    // it.
    for (const QByteArray& line : lines)
        rows += line.isEmpty() ? 0 : 1;
    // Rows must exist before setItem() can place anything in them.
    table.setRowCount(rows);
    int row = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        for (int column = 0; column < cells.size(); ++column)
            table.setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
    table.resize(1400, 860);
    // The table draws its cells in the viewport, and watching starts before show() so that the
    // first paint is not missed.
    PaintProbe probe(table.viewport());
    table.show();
    QElapsedTimer guard;
    guard.start();
    // Gives up after a minute; the figures are still printed, and the exit code 1 marks the
    // missing paint.
    while (!probe.painted && guard.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("floor_ms %.1f\nfloor_peak_mb %.1f\n", (monotonic_ns() - spawned) / 1e6,
                bench_memory::peak_mb());
    return probe.painted ? 0 : 1;
}

} // namespace floor_bench
