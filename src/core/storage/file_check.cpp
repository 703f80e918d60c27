#include "core/storage/file_check.h"

#include "core/errors.h"
#include "core/storage/json_reader.h"
#include "core/storage/storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstring>
#include <streambuf>
#include <vector>

namespace storage::file_check {

namespace {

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

bool same_kind(const Json& value, const Json& expected) {
    return (expected.is_array() && value.is_array()) || (expected.is_object() && value.is_object());
}

QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// An earlier copy of `path` holding exactly `bytes`, or empty.
QString identical_copy(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QStringList copies =
        folder.entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files, QDir::Name);
    for (const QString& name : copies) {
        QString copy = folder.filePath(name);
        if (QFileInfo(copy).size() == bytes.size() && read_all(copy) == bytes)
            return copy;
    }
    return {};
}

} // namespace

bool nesting_exceeds(const QByteArray& bytes, int limit) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int depth = 0;
    while (p < end) {
        switch (*p) {
        case '"': {
            // Skip the string: find the closing quote that no backslash escapes.
            ++p;
            for (;;) {
                const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
                if (!quote)
                    return false; // unterminated: the parser refuses it anyway
                const char* q = static_cast<const char*>(quote);
                const char* back = q;
                while (back > p && back[-1] == '\\')
                    --back;
                p = q + 1;
                if ((q - back) % 2 == 0)
                    break;
            }
            continue;
        }
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
        ++p;
    }
    return false;
}

Checked parse_content(const QByteArray& bytes, const Json& expected) {
    if (bytes.isEmpty())
        return {Json(), Problem::empty};
    const QByteArray body = without_bom(bytes);
    // JSON never holds a NUL byte, but the parser takes one for the end of
    // the text and would silently drop whatever follows it.
    if (body.contains('\0'))
        return {Json(), Problem::not_json};
    if (nesting_exceeds(body, MAX_NESTING))
        return {Json(), Problem::too_deep};
    // The parser accepts only well-formed UTF-8 (outside strings JSON is
    // ASCII), so a parsed file is valid text; only a failed parse needs the
    // separate check that tells unreadable text from malformed JSON.
    // The quick reader answers for the usual file; the general parser
    // decides everything else.
    std::optional<Json> quick = json_reader::read(body.constData(), size_t(body.size()));
    Json parsed =
        quick ? std::move(*quick) : Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return {Json(), is_valid_utf8(bytes) ? Problem::not_json : Problem::not_utf8};
    if (!same_kind(parsed, expected))
        return {Json(), Problem::wrong_kind};
    return {std::move(parsed), Problem::none};
}

QString describe(Problem problem, const Json& expected) {
    switch (problem) {
    case Problem::none:
        return {};
    case Problem::empty:
        return QStringLiteral("файл пуст");
    case Problem::not_utf8:
        return QStringLiteral("это не текст в кодировке UTF-8");
    case Problem::not_json:
        return QStringLiteral("это не JSON");
    case Problem::too_deep:
        return QStringLiteral("вложенность данных глубже %1 уровней").arg(MAX_NESTING);
    case Problem::wrong_kind:
        return expected.is_array() ? QStringLiteral("в нём не список записей")
                                   : QStringLiteral("в нём не набор записей");
    }
    return {};
}

QString aside_name(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

namespace {

// Hands what is streamed into it to a save file one megabyte at a time, and
// remembers the first write that failed (everything after it is dropped).
class SaveFileBuffer : public std::streambuf {
public:
    explicit SaveFileBuffer(QSaveFile& file) : file_(file), buffer_(1 << 20) { reset(); }

    bool drain() {
        const qint64 pending = pptr() - pbase();
        if (ok_ && pending > 0 && file_.write(pbase(), pending) != pending)
            ok_ = false;
        reset();
        return ok_;
    }

protected:
    int_type overflow(int_type ch) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override { return drain() ? 0 : -1; }

private:
    void reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

    QSaveFile& file_;
    std::vector<char> buffer_;
    bool ok_ = true;
};

} // namespace

void write_atomically(const QString& path, const QByteArray& bytes) {
    write_atomically(path, [&bytes](std::ostream& out) {
        out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
    });
}

void write_atomically(const QString& path, const std::function<void(std::ostream&)>& produce) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // Unbuffered: a write that fails part-way is then seen by the save file
    // itself, which refuses to commit. (Through the buffer, a failure while
    // flushing at the commit went unnoticed and replaced the file with what
    // had been written so far.) The pieces come large from SaveFileBuffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw StorageError(QStringLiteral("Не удалось открыть файл для записи: %1 (%2)")
                               .arg(shown, file.errorString()));
    SaveFileBuffer buffer(file);
    std::ostream out(&buffer);
    try {
        produce(out);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!buffer.drain() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw StorageError(QStringLiteral("Не удалось записать файл: %1 (%2)").arg(shown, reason));
    }
    if (!file.commit())
        throw StorageError(
            QStringLiteral("Не удалось записать файл: %1 (%2)").arg(shown, file.errorString()));
}

QString keep_copy(const QString& path, const QByteArray& bytes) {
    QString earlier = identical_copy(path, bytes);
    if (!earlier.isEmpty())
        return earlier;
    QString copy = aside_name(path);
    try {
        write_atomically(copy, bytes);
    } catch (const StorageError& error) {
        throw StorageError(QStringLiteral("Не удалось сохранить копию повреждённого файла «%1»: %2")
                               .arg(QDir::toNativeSeparators(path), error.message()));
    }
    return copy;
}

} // namespace storage::file_check
