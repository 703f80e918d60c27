#include "core/services/xlsx/zip_package.h"

#include "core/services/xlsx/read_error.h"

#include <QFile>

#include <unzip.h>

namespace xlsx {

namespace {

// minizip's case-insensitive name comparison.
constexpr int CASE_INSENSITIVE = 2;

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

[[noreturn]] void fail_too_big(const QString& part, qint64 limit) {
    fail_read(QStringLiteral("часть «%1» в распакованном виде больше %2 МБ. "
                             "Файл слишком велик или повреждён.")
                  .arg(part, megabytes(limit)));
}

} // namespace

ZipPackage::ZipPackage(const QString& path, qint64 max_part_bytes)
    : max_part_bytes_(max_part_bytes) {
    const QByteArray name = QFile::encodeName(path);
    zip_ = unzOpen64(name.constData());
    if (!zip_)
        fail_not_workbook();
}

ZipPackage::~ZipPackage() {
    unzClose(zip_);
}

bool ZipPackage::contains(const QString& part) const {
    return unzLocateFile(zip_, part.toUtf8().constData(), CASE_INSENSITIVE) == UNZ_OK;
}

QByteArray ZipPackage::read(const QString& part) const {
    if (!contains(part))
        fail_damaged(part, QStringLiteral("часть отсутствует"));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        fail_damaged(part, QStringLiteral("неверный заголовок"));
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
