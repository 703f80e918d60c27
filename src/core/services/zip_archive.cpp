/*
 * Writes and reads zip archives through minizip over a Qt device, using one table of callbacks for
 * both directions. The writer produces entries one after another, each opened, filled with
 * deflated pieces and closed, and finish() ends the archive. The reader lists the entries once
 * when it is built; later reads locate an entry by name and then inflate it in pieces into a sink.
 * Both keep a single minizip handle with one current entry, so the work on one entry must end
 * before the next begins.
 */
#include "core/services/zip_archive.h"

#include "core/errors.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include <ioapi.h>
#include <unzip.h>
#include <zip.h>

namespace zip_archive {

namespace {

// The general purpose flag that says the entry's name is UTF-8.
constexpr uLong UTF8_NAMES = 1u << 11;
// minizip's exact name comparison.
constexpr int CASE_SENSITIVE = 1;
// Entries at or beyond this size need the zip64 extension.
constexpr qint64 ZIP64_FROM = 0xffffffffLL;
// Bounds the memory used for one step and fits minizip's unsigned and int sizes, so the casts of a
// piece's length lose nothing.
constexpr qint64 PIECE = qint64{256} * 1024;

// minizip's file access over a QIODevice: the "file name" minizip hands to
// the open function is the device itself.
QIODevice* device_of(voidpf stream) {
    return static_cast<QIODevice*>(stream);
}

// minizip passes the direction in `mode`, which lets the same function serve Writer and Reader.
// Null makes the open fail.
voidpf ZCALLBACK open_device(voidpf, const void* device, int mode) {
    auto* io = static_cast<QIODevice*>(const_cast<void*>(device));
    const bool wants_write = (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0;
    return (wants_write ? io->isWritable() : io->isReadable()) ? io : nullptr;
}

uLong ZCALLBACK read_device(voidpf, voidpf stream, void* buffer, uLong size) {
    const qint64 got = device_of(stream)->read(static_cast<char*>(buffer), qint64(size));
    return got < 0 ? 0 : uLong(got);
}

// A failed write becomes 0, a short count that minizip treats as an error; -1 cast to unsigned
// would be a huge number instead.
uLong ZCALLBACK write_device(voidpf, voidpf stream, const void* buffer, uLong size) {
    const qint64 put = device_of(stream)->write(static_cast<const char*>(buffer), qint64(size));
    return put < 0 ? 0 : uLong(put);
}

ZPOS64_T ZCALLBACK tell_device(voidpf, voidpf stream) {
    return ZPOS64_T(device_of(stream)->pos());
}

long ZCALLBACK seek_device(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    QIODevice* io = device_of(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = io->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = io->size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // Keeps base + offset within qint64: the room left above the base is compared unsigned, before
    // the cast and the addition.
    if (offset > ZPOS64_T(std::numeric_limits<qint64>::max() - base))
        return -1;
    const qint64 target = base + static_cast<qint64>(offset);
    // A reader never moves beyond the end; a writer may (minizip does not).
    if (!io->isWritable() && target > io->size())
        return -1;
    return io->seek(target) ? 0 : -1;
}

int ZCALLBACK close_device(voidpf, voidpf) {
    return 0; // the owner closes the device
}

int ZCALLBACK device_error(voidpf, voidpf) {
    return 0;
}

// The same table is given to zipOpen2_64 and unzOpen2_64.
zlib_filefunc64_def device_access() {
    zlib_filefunc64_def access{};
    access.zopen64_file = open_device;
    access.zread_file = read_device;
    access.zwrite_file = write_device;
    access.ztell64_file = tell_device;
    access.zseek64_file = seek_device;
    access.zclose_file = close_device;
    access.zerror_file = device_error;
    return access;
}

// Zip dates carry no time zone, so local time is stored. An invalid moment becomes the current
// time, and one before 1980 becomes midnight on 1 January 1980.
tm_zip zip_time(const QDateTime& moment) {
    // The format's dates begin in 1980.
    QDateTime local = moment.isValid() ? moment.toLocalTime() : QDateTime::currentDateTime();
    if (local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    tm_zip time{};
    time.tm_sec = uInt(local.time().second());
    time.tm_min = uInt(local.time().minute());
    time.tm_hour = uInt(local.time().hour());
    time.tm_mday = uInt(local.date().day());
    // minizip counts months from 0, Qt from 1: March is 3 in Qt and 2 here. The year is passed in
    // full.
    time.tm_mon = uInt(local.date().month() - 1);
    time.tm_year = uInt(local.date().year());
    return time;
}

// The reverse of zip_time(), with 1 added to the month and the result taken as local time. A
// stored date that does not exist, such as day 0, gives an invalid QDateTime.
QDateTime from_zip_time(const tm_unz& time) {
    return QDateTime(QDate(int(time.tm_year), int(time.tm_mon) + 1, int(time.tm_mday)),
                     QTime(int(time.tm_hour), int(time.tm_min), int(time.tm_sec)));
}

} // namespace

// ---- Writer -------------------------------------------------------------------

Writer::Writer(QIODevice& device, QString what) : what_(std::move(what)) {
    zlib_filefunc64_def access = device_access();
    zip_ = zipOpen2_64(&device, APPEND_STATUS_CREATE, nullptr, &access);
    if (!zip_)
        fail(device.errorString());
}

Writer::~Writer() {
    // finish() clears zip_, so this closes just the handle of a writer that was not finished. The
    // result is dropped because a destructor must not throw.
    if (zip_)
        zipClose(zip_, nullptr);
}

void Writer::fail(const QString& reason) const {
    throw StorageError(QStringLiteral("Не удалось записать архив %1: %2").arg(what_, reason));
}

// `size` serves only to choose the zip64 form, which has to be settled before any data is written:
// 4,294,967,294 bytes gives 0 and 4,294,967,295 gives 1. The negative window size asks zlib for
// raw deflate data without its own header, as zip entries need.
void Writer::open_entry(const QString& name, const QDateTime& modified, qint64 size) {
    zip_fileinfo info{};
    info.tmz_date = zip_time(modified);
    const QByteArray utf8 = name.toUtf8();
    const int status = zipOpenNewFileInZip4_64(
        zip_, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
        Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
        0 /* made by MS-DOS: no Unix attributes */, UTF8_NAMES, size >= ZIP64_FROM ? 1 : 0);
    if (status != ZIP_OK)
        fail(QStringLiteral("не удалось начать запись «%1»").arg(name));
}

// Goes to the entry last opened. minizip takes an unsigned length, so larger data is split: 600
// KiB goes out as 256, 256 and 88 KiB. A size of 0 writes nothing.
void Writer::write(const char* data, qint64 size) {
    while (size > 0) {
        const auto piece = static_cast<unsigned>(std::min(size, PIECE));
        if (zipWriteInFileInZip(zip_, data, piece) != ZIP_OK)
            fail(QStringLiteral("диск заполнен или недоступен"));
        data += piece;
        size -= piece;
    }
}

void Writer::close_entry() {
    // Compressed data still held back is written here, so a full disk may show up only at this
    // point.
    if (zipCloseFileInZip(zip_) != ZIP_OK)
        fail(QStringLiteral("диск заполнен или недоступен"));
}

void Writer::add(const QString& name, const QByteArray& bytes, const QDateTime& modified) {
    open_entry(name, modified, bytes.size());
    write(bytes.constData(), bytes.size());
    close_entry();
}

void Writer::add_folder(const QString& name, const QDateTime& modified) {
    // The trailing slash is what marks a folder, and Reader recognises folders by it: "photos" is
    // stored as "photos/", and "photos/" stays as it is.
    open_entry(name.endsWith(u'/') ? name : name + u'/', modified, 0);
    close_entry();
}

void Writer::add_file(const QString& name, const QString& path,
                      const std::function<bool(qint64)>& read) {
    QFile file(path);
    // The source is opened before the entry is started, so a file that cannot be opened adds
    // nothing to the archive.
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    open_entry(name, file.fileTime(QFileDevice::FileModificationTime), file.size());
    QByteArray buffer(PIECE, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            throw StorageError(
                QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        write(buffer.constData(), got);
        // Called after the piece has been handed to the archive. Stopped is not a StorageError, so
        // a caller can tell a requested stop from a failure; the entry is left unclosed.
        if (read && !read(got))
            throw Stopped{};
    }
    close_entry();
}

void Writer::finish() {
    // zip_ is cleared first because zipClose releases the handle even when it reports an error.
    // Otherwise the exception from fail() would lead the destructor to close it a second time.
    void* zip = zip_;
    zip_ = nullptr;
    if (zipClose(zip, nullptr) != ZIP_OK)
        fail(QStringLiteral("диск заполнен или недоступен"));
}

// ---- Reader -------------------------------------------------------------------

Reader::Reader(QIODevice& device, QString what) : what_(std::move(what)) {
    zlib_filefunc64_def access = device_access();
    zip_ = unzOpen2_64(&device, &access);
    if (!zip_)
        throw UserError(QStringLiteral("Файл %1 — не zip-архив или архив повреждён").arg(what_));
    // An archive without entries is accepted and gives an empty list. The walk leaves minizip's
    // current entry somewhere in the archive, which is why later reads begin with locate().
    for (int status = unzGoToFirstFile(zip_); status == UNZ_OK; status = unzGoToNextFile(zip_)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            fail(QStringLiteral("неверный заголовок записи"));
        // The header is asked for twice: the first call gives the length of the name, the second
        // fills a buffer of exactly that length. The array knows its own size, so no terminating
        // zero is needed.
        QByteArray raw(qsizetype(info.size_filename), '\0');
        if (unzGetCurrentFileInfo64(zip_, &info, raw.data(), uLong(raw.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            fail(QStringLiteral("неверный заголовок записи"));
        Entry entry;
        // Names without the UTF-8 flag are taken as UTF-8 too: what this
        // program writes always carries it, and other tools mostly write it.
        entry.name = QString::fromUtf8(raw);
        // The claimed size is an unsigned 64-bit number; capping it keeps a value too large for
        // qint64 from turning negative.
        entry.size = static_cast<qint64>(
            std::min<ZPOS64_T>(info.uncompressed_size, std::numeric_limits<qint64>::max()));
        entry.folder = entry.name.endsWith(u'/');
        entry.encrypted = (info.flag & 1u) != 0;
        entry.modified = from_zip_time(info.tmu_date);
        entries_.append(entry);
    }
}

Reader::~Reader() {
    if (zip_)
        unzClose(zip_);
}

void Reader::fail(const QString& reason) const {
    throw UserError(QStringLiteral("Архив %1 повреждён: %2").arg(what_, reason));
}

bool Reader::contains(const QString& name) const {
    // Searches the list made at opening, so minizip's current entry does not move. Case matters,
    // as it does in locate().
    return std::any_of(entries_.cbegin(), entries_.cend(),
                       [&name](const Entry& entry) { return entry.name == name; });
}

// Makes the named entry minizip's current one; read_current() works on that entry and uses its own
// `name` just for messages.
void Reader::locate(const QString& name) const {
    if (unzLocateFile(zip_, name.toUtf8().constData(), CASE_SENSITIVE) != UNZ_OK)
        fail(QStringLiteral("нет записи «%1»").arg(name));
}

// Inflates the current entry and passes it to `sink` in order. A negative limit means no limit.
// The checksum is known only after the last piece, so the sink may already have received
// everything when this raises; the output counts as good only once the call returns.
void Reader::read_current(const QString& name, const std::function<void(const char*, int)>& sink,
                          qint64 limit) const {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        fail(QStringLiteral("неверный заголовок записи «%1»").arg(name));
    if (info.flag & 1u)
        fail(QStringLiteral("запись «%1» защищена паролем").arg(name));
    if (limit >= 0 && info.uncompressed_size > static_cast<quint64>(limit))
        fail(QStringLiteral("запись «%1» слишком велика").arg(name));
    if (unzOpenCurrentFile(zip_) != UNZ_OK)
        fail(QStringLiteral("не удаётся распаковать «%1»").arg(name));
    QByteArray buffer(PIECE, Qt::Uninitialized);
    qint64 total = 0;
    // Whatever is thrown inside, by fail() or by the sink, the entry is closed before the
    // exception goes on, so the reader can open another entry afterwards.
    try {
        for (;;) {
            const int got = unzReadCurrentFile(zip_, buffer.data(), unsigned(buffer.size()));
            if (got < 0)
                fail(QStringLiteral("сжатые данные «%1» повреждены").arg(name));
            if (got == 0)
                break;
            // Counted before the sink is called, so it never gets more than the limit. With a
            // limit of 300,000, a piece of 262,144 passes; a next one of 37,857 makes 300,001 and
            // raises.
            total += got;
            // The directory's size may be false: the bytes themselves count.
            if (limit >= 0 && total > limit)
                fail(QStringLiteral("запись «%1» слишком велика").arg(name));
            sink(buffer.constData(), got);
        }
    } catch (...) {
        unzCloseCurrentFile(zip_);
        throw;
    }
    // Closing after reading everything checks the checksum.
    const int closed = unzCloseCurrentFile(zip_);
    if (closed == UNZ_CRCERROR)
        fail(QStringLiteral("не совпадает контрольная сумма «%1»").arg(name));
    if (closed != UNZ_OK)
        fail(QStringLiteral("сжатые данные «%1» повреждены").arg(name));
}

// The bytes are returned only after the checksum has matched; when anything raises, the partial
// data is dropped with the local array.
QByteArray Reader::read(const QString& name, qint64 limit) const {
    locate(name);
    QByteArray bytes;
    read_current(
        name, [&bytes](const char* data, int size) { bytes.append(data, size); }, limit);
    return bytes;
}

// Holds one piece in memory at a time, so no size limit is set. Trouble with the archive raises
// UserError, trouble with `out` StorageError. After any exception `out` may hold part of the
// entry, and removing it is up to the caller.
void Reader::extract(const QString& name, QIODevice& out,
                     const std::function<bool(qint64)>& written) const {
    locate(name);
    read_current(
        name,
        [&](const char* data, int size) {
            // A short write counts as a failure too; going on would leave a gap in the output.
            if (out.write(data, size) != size)
                throw StorageError(
                    QStringLiteral("Не удалось записать файл: %1").arg(out.errorString()));
            if (written && !written(size))
                throw Stopped{};
        },
        -1);
}

} // namespace zip_archive
