#include "core/storage/storage.h"

#include "core/config/app_config.h"
#include "core/config/paths.h"
#include "core/errors.h"
#include "core/storage/data_lock.h"
#include "core/storage/file_check.h"
#include "core/storage/file_stamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <iomanip>
#include <map>
#include <optional>
#include <set>

namespace storage {

using file_check::Problem;

namespace {

std::optional<QString>& data_dir_slot() {
    static std::optional<QString> dir;
    return dir;
}

QString default_data_dir() {
    const QString override_dir = qEnvironmentVariable("KESTRO_DATA_DIR");
    if (!override_dir.isEmpty())
        return QDir::cleanPath(override_dir);
    if (!paths::is_packaged_run())
        return QDir(paths::source_dir()).filePath(QStringLiteral("data"));
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString parent =
        !local.isEmpty() ? local
                         : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data_dir_under(parent);
}

void make_folder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Не удалось создать папку: ") + folder);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Files whose content this process last saw as well-formed (read or written
// by us), so a save need not check them again.
std::map<QString, FileStamp>& known_good() {
    static std::map<QString, FileStamp> files;
    return files;
}

// Damaged contents already reported (and kept aside), so loading the same
// file again does not look for its copy again.
std::map<QString, FileStamp>& known_damaged() {
    static std::map<QString, FileStamp> files;
    return files;
}

std::optional<QByteArray> read_whole(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

void report_damaged(const QString& path, const FileStamp& stamp, const QByteArray& bytes,
                    Problem problem, const Json& expected) {
    const QString reason = file_check::describe(problem, expected);
    if (problem == Problem::empty) {
        add_notice(QStringLiteral("Файл данных «%1» пуст. Программа открыла его как пустой.")
                       .arg(shown(path)));
        return;
    }
    auto known = known_damaged().find(path);
    if (known != known_damaged().end() && known->second == stamp)
        return;
    try {
        const QString copy = file_check::keep_copy(path, bytes);
        known_damaged()[path] = stamp;
        add_notice(QStringLiteral("Файл данных «%1» повреждён: %2. Программа открыла его как "
                                  "пустой. Его содержимое сохранено в копии «%3»; ничего не "
                                  "удалено.")
                       .arg(shown(path), reason, shown(copy)));
    } catch (const StorageError& error) {
        add_notice(QStringLiteral("Файл данных «%1» повреждён: %2. Программа открыла его как "
                                  "пустой. %3, поэтому файл не будет перезаписан; ничего не "
                                  "удалено.")
                       .arg(shown(path), reason, error.message()));
    }
}

// Makes sure a save loses nothing: keeps an unusable content in a copy,
// renames a folder (or other non-file) in the file's place aside, and refuses
// to replace a file it cannot read.
void keep_what_would_be_lost(const QString& path, const Json& data) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (!info.isFile()) {
        const QString aside = file_check::aside_name(path);
        if (!QDir().rename(path, aside))
            throw StorageError(QStringLiteral("На месте файла «%1» находится папка или другой "
                                              "объект, и переименовать его не удалось")
                                   .arg(shown(path)));
        add_notice(QStringLiteral("Папка, стоявшая на месте файла данных «%1», переименована в "
                                  "«%2»; ничего не удалено.")
                       .arg(shown(path), shown(aside)));
        return;
    }
    auto known = known_good().find(path);
    if (known != known_good().end() && known->second == stamp_of(path))
        return;

    QString error;
    const std::optional<QByteArray> bytes = read_whole(path, &error);
    if (!bytes)
        throw StorageError(QStringLiteral("Файл «%1» не удалось прочитать (%2), поэтому он не "
                                          "будет перезаписан")
                               .arg(shown(path), error));
    const Problem problem = file_check::parse_content(*bytes, data).problem;
    if (problem == Problem::none || problem == Problem::empty)
        return;
    file_check::keep_copy(path, *bytes);
}

struct Notices {
    QStringList waiting;
    std::set<QString> given; // every text added in this run
    std::function<void()> listener;
};

Notices& notices() {
    static Notices state;
    return state;
}

// A store pointed at another folder starts afresh.
void forget_notices() {
    notices().waiting.clear();
    notices().given.clear();
}

} // namespace

QString data_dir_under(const QString& local) {
    return QDir(QDir::fromNativeSeparators(local))
        .filePath(QString::fromUtf8(app_config::APP_NAME));
}

QString DATA_DIR() {
    auto& dir = data_dir_slot();
    if (!dir)
        dir = default_data_dir();
    return *dir;
}

void init_data_dir() {
    make_folder(DATA_DIR());
}

void set_data_dir(const QString& folder) {
    data_dir_slot() = QDir::cleanPath(folder);
    known_good().clear();
    known_damaged().clear();
    forget_notices();
    make_folder(folder);
}

QString file_path(const char* file_name) {
    return QDir(DATA_DIR()).filePath(QString::fromUtf8(file_name));
}

QByteArray serialize(const Json& data) {
    const std::string text = data.dump(4, ' ', false, Json::error_handler_t::strict);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void serialize_into(std::ostream& out, const Json& data) {
    // The same text as serialize(): four spaces, UTF-8 as it is, and an
    // error for text that is no UTF-8.
    out << std::setw(4) << std::setfill(' ') << data;
}

Json load_data(const QString& file_path, const Json& fallback) {
    const QFileInfo info(file_path);
    if (!info.exists())
        return fallback;
    if (!info.isFile()) {
        add_notice(QStringLiteral("На месте файла данных «%1» находится папка или другой объект, "
                                  "а не файл. Программа открыла данные как пустые; при первом "
                                  "сохранении этот объект будет переименован (к имени добавится "
                                  "«.corrupt-» и дата); ничего не будет удалено.")
                       .arg(shown(file_path)));
        return fallback;
    }
    const FileStamp before = stamp_of(file_path);
    QString error;
    const std::optional<QByteArray> bytes = read_whole(file_path, &error);
    if (!bytes) {
        add_notice(QStringLiteral("Файл данных «%1» не удалось прочитать (%2). Программа открыла "
                                  "его как пустой и не будет его перезаписывать; ничего не "
                                  "удалено.")
                       .arg(shown(file_path), error));
        return fallback;
    }
    file_check::Checked checked = file_check::parse_content(*bytes, fallback);
    if (checked.problem != Problem::none) {
        report_damaged(file_path, before, *bytes, checked.problem, fallback);
        return fallback;
    }
    known_good()[file_path] = before;
    return std::move(checked.value);
}

std::optional<Json> load_data_taken(const QString& file_path, const Json& fallback,
                                    const std::function<bool(const QByteArray&)>& take) {
    const QFileInfo info(file_path);
    if (info.isFile()) {
        const FileStamp before = stamp_of(file_path);
        QString error;
        const std::optional<QByteArray> bytes = read_whole(file_path, &error);
        if (bytes && !bytes->isEmpty() && take(*bytes)) {
            known_good()[file_path] = before;
            known_damaged().erase(file_path);
            return std::nullopt;
        }
    }
    return load_data(file_path, fallback);
}

void save_data(const QString& file_path, const Json& data) {
    save_data_streamed(file_path, data, [&data](std::ostream& out) { serialize_into(out, data); });
}

void save_data_streamed(const QString& file_path, const Json& kind,
                        const std::function<void(std::ostream&)>& write,
                        const std::function<void(const std::function<void()>&)>& run) {
    const QString folder = QFileInfo(file_path).absolutePath();
    make_folder(folder);
    // A data file is written under the data folder's lock. The callers hold
    // it already, from before they read what they change (this inner hold
    // then costs nothing); it is taken here as well so that no write of a
    // data file ever overlaps another program's change.
    std::optional<data_lock::Hold> hold;
    if (QDir::cleanPath(folder) == QDir::cleanPath(QDir(DATA_DIR()).absolutePath()))
        hold.emplace();
    data_lock::freshen();
    keep_what_would_be_lost(file_path, kind);
    const auto bytes = [&file_path, &write] {
        file_check::write_atomically(file_path, write);
    };
    if (run)
        run(bytes);
    else
        bytes();
    if (kind.is_array() || kind.is_object())
        known_good()[file_path] = stamp_of(file_path);
    known_damaged().erase(file_path);
}

void add_notice(const QString& text) {
    Notices& state = notices();
    if (!state.given.insert(text).second)
        return;
    state.waiting.append(text);
    if (state.listener)
        state.listener();
}

QStringList take_notices() {
    QStringList taken;
    taken.swap(notices().waiting);
    return taken;
}

void set_notice_listener(std::function<void()> listener) {
    notices().listener = std::move(listener);
}

int remove_stale_temp_files() {
    // Every save happens under the data folder's lock, so while this copy of
    // the program holds it no temporary file is being written: those there
    // are left from saves that were interrupted. When another program holds
    // the lock (a save from another computer), or when no lock can be made
    // (a folder that cannot be written), nothing is removed now.
    std::optional<data_lock::Hold> hold;
    try {
        hold.emplace(data_lock::Wait::none);
    } catch (const StorageError&) {
        return 0;
    }
    // The atomic save's temporary name: the target's name, a dot and six
    // letters (of a data file, or of a copy kept aside).
    static const QRegularExpression temp_name(
        QStringLiteral("^(clients|cities|settings)\\.json(\\.corrupt-[0-9-]+)?\\.[A-Za-z]{6}$"));
    const QDir folder(DATA_DIR());
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (temp_name.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

Json load_clients() {
    return load_data(file_path(CLIENTS_FILE), Json::array());
}
void save_clients(const Json& clients) {
    save_data(file_path(CLIENTS_FILE), clients);
}
Json load_cities() {
    return load_data(file_path(CITIES_FILE), Json::object());
}
void save_cities(const Json& cities) {
    save_data(file_path(CITIES_FILE), cities);
}
Json load_settings() {
    return load_data(file_path(SETTINGS_FILE), Json::object());
}
void save_settings(const Json& settings) {
    save_data(file_path(SETTINGS_FILE), settings);
}

} // namespace storage
