#pragma once
// Zip archives written and read through minizip over Qt's file access (so a
// path with any letters works on every platform): the writer behind the
// backups, and a reader that lists the entries and inflates them with their
// checksums checked.

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

namespace zip_archive {

// Writes a new archive into `device` (open for writing, seekable), which
// must outlive the writer. Entry names are stored as UTF-8 (and flagged so).
// Every failure raises StorageError with `what` (the archive's name for the
// user) in its message.
class Writer {
public:
    Writer(QIODevice& device, QString what);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // One entry holding `bytes`.
    void add(const QString& name, const QByteArray& bytes, const QDateTime& modified);
    // An empty folder entry ("name/").
    void add_folder(const QString& name, const QDateTime& modified);
    // One entry holding the file at `path`, read in pieces; `read` hears the
    // bytes of each piece and may return false to stop (the writer then
    // raises Stopped).
    void add_file(const QString& name, const QString& path,
                  const std::function<bool(qint64)>& read = {});
    // Writes the central directory. Without it the archive is unreadable.
    void finish();

private:
    void open_entry(const QString& name, const QDateTime& modified, qint64 size);
    void write(const char* data, qint64 size);
    void close_entry();
    [[noreturn]] void fail(const QString& reason) const;

    void* zip_ = nullptr; // minizip's zipFile
    QString what_;
};

// Raised when a progress callback asked to stop.
struct Stopped {};

// One entry of an archive.
struct Entry {
    QString name;
    qint64 size = 0; // as the directory claims, uncompressed
    bool folder = false;
    bool encrypted = false;
    QDateTime modified;
};

// Reads an archive from `device` (open for reading, seekable), which must
// outlive the reader. Failures raise UserError with `what` in the message.
class Reader {
public:
    Reader(QIODevice& device, QString what);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Every entry, in the archive's order.
    const QList<Entry>& entries() const { return entries_; }
    bool contains(const QString& name) const;
    // The whole entry, at most `limit` bytes once inflated (more raises).
    QByteArray read(const QString& name, qint64 limit) const;
    // The entry into `out` in pieces; `written` hears each piece's size and
    // may return false to stop (raises Stopped).
    void extract(const QString& name, QIODevice& out,
                 const std::function<bool(qint64)>& written = {}) const;

private:
    void locate(const QString& name) const;
    void read_current(const QString& name, const std::function<void(const char*, int)>& sink,
                      qint64 limit) const;
    [[noreturn]] void fail(const QString& reason) const;

    void* zip_ = nullptr; // minizip's unzFile
    QString what_;
    QList<Entry> entries_;
};

} // namespace zip_archive
