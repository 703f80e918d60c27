// The store's save path on its own, for scripts/crash-trials, which kills it
// with SIGKILL at random moments.
//
//   crash_trial_driver prepare DATA_DIR CLIENTS
//       writes a register of CLIENTS clients as DATA_DIR/clients.json, and
//       beside DATA_DIR the two contents a save may leave: old.json (that
//       register) and new.json (the register after one edit and one new
//       client)
//   crash_trial_driver save DATA_DIR
//       loads old.json through the store and saves it once, writes how long
//       that save took (ms) to DATA_DIR/../ready, then saves the new and the
//       old content as clients.json in turn, without end, as the program saves
//   crash_trial_driver start DATA_DIR
//       what the program does with the data folder at start, under the
//       single-instance guard; prints how many leftovers it removed

#include "bench_register.h"
#include "core/storage/storage.h"
#include "core/utils/instance_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The register after one edit and one new client.
Json edited(Json clients) {
    clients[clients.size() / 2]["name"] = "Петрова Анна Ивановна";
    clients.push_back(bench_register::client(int(clients.size())));
    return clients;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString beside(const QString& data_dir, const char* name) {
    return QFileInfo(data_dir).dir().filePath(QString::fromLatin1(name));
}

int prepare(const QString& data_dir, int count) {
    Json clients = Json::array();
    for (int i = 0; i < count; ++i)
        clients.push_back(bench_register::client(i));
    storage::save_clients(clients);
    const bool written = write(beside(data_dir, "old.json"), storage::serialize(clients)) &&
                         write(beside(data_dir, "new.json"), storage::serialize(edited(clients)));
    return written ? 0 : 1;
}

int save(const QString& data_dir) {
    const Json old_content = storage::load_data(beside(data_dir, "old.json"), Json::array());
    const Json new_content = edited(old_content);
    // One save first, of the content already there: it shows how long a save
    // takes now, so the kill can be timed to land anywhere in the next two.
    QElapsedTimer timer;
    timer.start();
    storage::save_clients(old_content);
    if (!write(beside(data_dir, "ready"), QByteArray::number(timer.elapsed())))
        return 1;
    for (;;) {
        storage::save_clients(new_content);
        storage::save_clients(old_content);
    }
}

int start() {
    instance_guard::InstanceGuard guard(QStringLiteral("Kestro_Crash_Trials"));
    if (!guard.acquired())
        return 3;
    storage::init_data_dir();
    std::printf("%d\n", storage::remove_stale_temp_files());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_trial_driver prepare|save|start DATA_DIR [CLIENTS]\n");
        return 2;
    }
    const QString data_dir = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    storage::set_data_dir(data_dir);
    if (std::strcmp(argv[1], "prepare") == 0)
        return prepare(data_dir, argc > 3 ? std::atoi(argv[3]) : 10000);
    if (std::strcmp(argv[1], "save") == 0)
        return save(data_dir);
    if (std::strcmp(argv[1], "start") == 0)
        return start();
    return 2;
}
