#include "core/storage/storage.h"

#include "core/config/app_config.h"
#include "core/config/paths.h"
#include "core/errors.h"
#include "core/storage/json_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <map>
#include <optional>

namespace storage {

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
    return QDir(parent).filePath(QString::fromUtf8(app_config::APP_NAME));
}

void make_folder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Не удалось создать папку: ") + folder);
}

// Files whose content this process last saw as well-formed (read or written
// by us), by size and modification time, so a save need not re-check them.
struct Stamp {
    qint64 size = -1;
    qint64 modified = -1;
    bool operator==(const Stamp&) const = default;
};

std::map<QString, Stamp>& known_good() {
    static std::map<QString, Stamp> files;
    return files;
}

Stamp stamp_of(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool is_valid_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes); // the conversion runs here
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

QByteArray without_bom(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    return bytes;
}

bool same_kind(const Json& value, const Json& fallback) {
    return (fallback.is_array() && value.is_array()) || (fallback.is_object() && value.is_object());
}

QByteArray read_whole(const QString& path) {
    if (QFileInfo(path).isDir())
        throw StorageError(QStringLiteral("Не удалось открыть файл: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("Не удалось открыть файл: ") + path +
                           QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StorageError(QStringLiteral("Не удалось прочитать файл: ") + path);
    return bytes;
}

// Keeps a damaged or foreign content before it is replaced.
void preserve_if_unusable(const QString& path, const Json& data) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    auto known = known_good().find(path);
    if (known != known_good().end() && known->second == stamp_of(path))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // the save itself will report what is wrong
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        return;
    if (is_valid_utf8(bytes)) {
        const QByteArray body = without_bom(bytes);
        const Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (!parsed.is_discarded() && same_kind(parsed, data))
            return;
    }

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, copy))
        throw StorageError(QStringLiteral("Не удалось сохранить копию повреждённого файла: ") +
                           path);
}

} // namespace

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
    make_folder(folder);
}

QString file_path(const char* file_name) {
    return QDir(DATA_DIR()).filePath(QString::fromUtf8(file_name));
}

QByteArray serialize(const Json& data) {
    const std::string text = data.dump(4, ' ', false, Json::error_handler_t::strict);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Json load_data(const QString& file_path, const Json& fallback) {
    if (!QFileInfo::exists(file_path))
        return fallback;
    const Stamp before = stamp_of(file_path);
    const QByteArray bytes = read_whole(file_path);
    const QByteArray body = without_bom(bytes);
    // The parser accepts only well-formed UTF-8 (outside strings JSON is
    // ASCII), so a parsed file is valid text; only a failed parse needs the
    // separate check that tells unreadable text from malformed JSON.
    std::optional<Json> quick = json_reader::read(body.constData(), size_t(body.size()));
    Json parsed =
        quick ? std::move(*quick) : Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded() && !is_valid_utf8(bytes))
        throw StorageError(QStringLiteral("Файл не в кодировке UTF-8: ") + file_path);
    if (parsed.is_discarded() || !same_kind(parsed, fallback))
        return fallback;
    known_good()[file_path] = before;
    return parsed;
}

void save_data(const QString& file_path, const Json& data) {
    make_folder(QFileInfo(file_path).absolutePath());
    preserve_if_unusable(file_path, data);

    const QByteArray bytes = serialize(data);
    QSaveFile file(file_path);
    if (!file.open(QIODevice::WriteOnly))
        throw StorageError(QStringLiteral("Не удалось открыть файл для записи: ") + file_path +
                           QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw StorageError(QStringLiteral("Не удалось записать файл: ") + file_path +
                           QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
    if (!file.commit())
        throw StorageError(QStringLiteral("Не удалось записать файл: ") + file_path +
                           QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
    if (data.is_array() || data.is_object())
        known_good()[file_path] = stamp_of(file_path);
}

namespace {
QStringList& notice_list() {
    static QStringList notices;
    return notices;
}
} // namespace

void add_notice(const QString& text) {
    if (!notice_list().contains(text))
        notice_list().append(text);
}

QStringList take_notices() {
    QStringList notices;
    notices.swap(notice_list());
    return notices;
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
