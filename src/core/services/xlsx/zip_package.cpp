/*
 * Reads whole parts of a zip archive into memory through minizip, with a Qt device standing in for
 * minizip's own file access. Both constructors end in open(), which hands minizip the device and a
 * table of the callbacks below. A read then finds the part by name, checks its header, inflates it
 * piece by piece against the size limit and closes it to verify the checksum. Finding a part moves
 * the archive handle's current entry, which the later minizip calls act on, so the order of these
 * steps matters.
 */
#include "core/services/xlsx/zip_package.h"

#include "core/services/xlsx/read_error.h"

#include <QFile>

#include <ioapi.h>
#include <unzip.h>

namespace xlsx {

namespace {

// minizip's case-insensitive name comparison.
constexpr int CASE_INSENSITIVE = 2;

// Whole megabytes, rounded down: 1,572,864 bytes (1.5 MB) gives "1".
QString megabytes(qint64 bytes) {
    return QString::number(bytes / (qint64(1024) * 1024));
}

[[noreturn]] void fail_too_big(const QString& part, qint64 limit) {
    fail_read(QStringLiteral("часть «%1» в распакованном виде больше %2 МБ. "
                             "Файл слишком велик или повреждён.")
                  .arg(part, megabytes(limit)));
}

// minizip's file access over a QIODevice: the "file name" minizip hands to
// the open function is the device itself.
QIODevice* device_of(voidpf stream) {
    return static_cast<QIODevice*>(stream);
}

// A null result makes minizip's open fail, so a device that is not readable ends in
// fail_not_workbook().
voidpf ZCALLBACK open_device(voidpf, const void* device, int) {
    auto* io = static_cast<QIODevice*>(const_cast<void*>(device));
    return io->isReadable() ? io : nullptr;
}

// minizip expects an unsigned byte count, so Qt's -1 for a failed read must become 0; cast
// directly it would look like a huge successful read.
uLong ZCALLBACK read_device(voidpf, voidpf stream, void* buffer, uLong size) {
    const qint64 got = device_of(stream)->read(static_cast<char*>(buffer), qint64(size));
    return got < 0 ? 0 : uLong(got);
}

uLong ZCALLBACK write_device(voidpf, voidpf, const void*, uLong) {
    return 0; // read only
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
    // Every move minizip makes is forward from its origin; none can be longer
    // than the device.
    const qint64 size = io->size();
    // Compared while still unsigned: an offset above the qint64 range would turn negative in the
    // cast below and pass the next check.
    if (offset > ZPOS64_T(size))
        return -1;
    const qint64 target = base + static_cast<qint64>(offset);
    // Standing exactly at the end is allowed. In a device of 1000 bytes, offset 0 from the end
    // gives 1000 and passes, while offset 1 gives 1001 and is refused.
    if (target > size)
        return -1;
    return io->seek(target) ? 0 : -1;
}

int ZCALLBACK close_device(voidpf, voidpf) {
    return 0; // the owner closes the device
}

int ZCALLBACK device_error(voidpf, voidpf) {
    return 0;
}

} // namespace

ZipPackage::ZipPackage(const QString& path, qint64 max_part_bytes)
    : file_(std::make_unique<QFile>(path)), max_part_bytes_(max_part_bytes) {
    // The device must be open before minizip gets it, since open_device() checks that it is
    // readable.
    if (!file_->open(QIODevice::ReadOnly))
        fail_not_workbook();
    open(*file_);
}

ZipPackage::ZipPackage(QIODevice& device, qint64 max_part_bytes) : max_part_bytes_(max_part_bytes) {
    open(device);
}

void ZipPackage::open(QIODevice& device) {
    zlib_filefunc64_def access{};
    access.zopen64_file = open_device;
    access.zread_file = read_device;
    access.zwrite_file = write_device;
    access.ztell64_file = tell_device;
    access.zseek64_file = seek_device;
    access.zclose_file = close_device;
    access.zerror_file = device_error;
    zip_ = unzOpen2_64(&device, &access);
    if (!zip_)
        fail_not_workbook();
}

ZipPackage::~ZipPackage() {
    // Runs before the members are destroyed, so a file held in file_ is still there while minizip
    // closes.
    if (zip_)
        unzClose(zip_);
}

bool ZipPackage::contains(const QString& part) const {
    // Success also makes the part the archive's current entry; read() relies on this.
    return unzLocateFile(zip_, part.toUtf8().constData(), CASE_INSENSITIVE) == UNZ_OK;
}

QByteArray ZipPackage::read(const QString& part) const {
    if (!contains(part))
        fail_damaged(part, QStringLiteral("часть отсутствует"));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        fail_damaged(part, QStringLiteral("неверный заголовок"));
    // Bit 0 of a zip entry's flags marks it as encrypted.
    if (info.flag & 1u)
        fail_read(QStringLiteral("файл защищён паролем."));
    // The size the directory claims is checked first; the bytes actually
    // inflated are counted below, since the claim may be false.
    if (info.uncompressed_size > static_cast<quint64>(max_part_bytes_))
        fail_too_big(part, max_part_bytes_);
    if (unzOpenCurrentFile(zip_) != UNZ_OK)
        fail_damaged(part, QStringLiteral("не удаётся распаковать"));

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.uncompressed_size)); // within the limit, see above
    char buffer[64 * 1024];
    for (;;) {
        const int got = unzReadCurrentFile(zip_, buffer, sizeof buffer);
        if (got < 0) {
            unzCloseCurrentFile(zip_);
            fail_damaged(part, QStringLiteral("сжатые данные повреждены"));
        }
        if (got == 0)
            break;
        // Checked before appending, so the result never grows past the limit. With a limit of
        // 100,000, a first piece of 65,536 fits, and a second of 34,465 would make 100,001 and
        // raises.
        if (bytes.size() + got > max_part_bytes_) {
            unzCloseCurrentFile(zip_);
            fail_too_big(part, max_part_bytes_);
        }
        bytes.append(buffer, got);
    }
    // Closing after reading everything checks the CRC.
    const int closed = unzCloseCurrentFile(zip_);
    if (closed == UNZ_CRCERROR)
        fail_damaged(part, QStringLiteral("не совпадает контрольная сумма"));
    if (closed != UNZ_OK)
        fail_damaged(part, QStringLiteral("сжатые данные повреждены"));
    return bytes;
}

} // namespace xlsx
