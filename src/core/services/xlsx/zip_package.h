#pragma once
// Read access to the parts of a zip package (an .xlsx file), through
// minizip, that never inflates more than a set number of bytes from one part
// and reports damaged data instead of passing it on.

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

namespace xlsx {

class ZipPackage {
public:
    // Opens the package through Qt's file access (so any path the platform
    // allows works, whatever its letters); raises the reader's UserError when
    // the file cannot be opened or is not a zip archive.
    ZipPackage(const QString& path, qint64 max_part_bytes);
    // The same over a device open for reading, which must outlive the package.
    ZipPackage(QIODevice& device, qint64 max_part_bytes);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Part names are compared without regard to case, as the format wants.
    bool contains(const QString& part) const;
    // The whole uncompressed part. Raises when the part is missing, encrypted,
    // larger than the limit once inflated, or its data or checksum is bad.
    QByteArray read(const QString& part) const;

private:
    void open(QIODevice& device);

    std::unique_ptr<QFile> file_; // when opened by path
    void* zip_ = nullptr;         // minizip's unzFile
    qint64 max_part_bytes_;
};

} // namespace xlsx
