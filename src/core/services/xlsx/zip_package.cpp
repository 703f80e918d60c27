#include "core/services/xlsx/zip_package.h"

#include "core/services/xlsx/read_error.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

namespace xlsx {

namespace {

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
    : zip_(std::make_unique<QuaZip>(path)), max_part_bytes_(max_part_bytes) {
    if (!zip_->open(QuaZip::mdUnzip))
        fail_not_workbook();
}

ZipPackage::~ZipPackage() {
    zip_->close();
}

bool ZipPackage::contains(const QString& part) const {
    return zip_->setCurrentFile(part, QuaZip::csInsensitive);
}

QByteArray ZipPackage::read(const QString& part) const {
    if (!zip_->setCurrentFile(part, QuaZip::csInsensitive))
        fail_damaged(part, QStringLiteral("часть отсутствует"));
    QuaZipFileInfo64 info;
    if (!zip_->getCurrentFileInfo(&info))
        fail_damaged(part, QStringLiteral("неверный заголовок"));
    if (info.flags & 1u)
        fail_read(QStringLiteral("файл защищён паролем."));
    // The size the directory claims is checked first; the bytes actually
    // inflated are counted below, since the claim may be false.
    if (static_cast<qint64>(info.uncompressedSize) > max_part_bytes_)
        fail_too_big(part, max_part_bytes_);

    QuaZipFile file(zip_.get());
    if (!file.open(QIODevice::ReadOnly))
        fail_damaged(part, QStringLiteral("не удаётся распаковать"));
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0) {
            file.close();
            fail_damaged(part, QStringLiteral("сжатые данные повреждены"));
        }
        if (got == 0)
            break;
        if (bytes.size() + got > max_part_bytes_) {
            file.close();
            fail_too_big(part, max_part_bytes_);
        }
        bytes.append(buffer, got);
    }
    file.close();
    if (file.getZipError() == UNZ_CRCERROR)
        fail_damaged(part, QStringLiteral("не совпадает контрольная сумма"));
    if (file.getZipError() != UNZ_OK)
        fail_damaged(part, QStringLiteral("сжатые данные повреждены"));
    return bytes;
}

} // namespace xlsx
