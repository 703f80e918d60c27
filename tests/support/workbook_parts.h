#pragma once
// Hand-made .xlsx packages for the tests and the fuzzers: a minimal zip
// writer that can also write broken archives, and a small workbook made of
// hand-written parts.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace workbook_parts {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool deflate = true;
    bool corrupt_after_checksum = false; // flips one stored byte: a CRC error
    qint64 claimed_size = -1;            // the size the directory claims, when not the real one
    bool encrypted_flag = false;
};

// The zip archive holding `entries`, in order.
QByteArray make_zip(const QList<ZipEntry>& entries);

extern const char* const MAIN_NS;
extern const char* const REL_NS;

struct Book {
    QStringList sheets{QString()}; // the <sheetData> content of each sheet
    int active_tab = -1;           // -1: no workbookView
    bool date1904 = false;
    QString shared_strings; // <si> items; none when empty
    QString num_fmts;       // <numFmt> items
    QString cell_xfs = "<xf numFmtId=\"0\"/>";
};

// An XML part: the declaration, then `body`.
QByteArray xml(const QString& body);
// The parts of `book`: content types, relationships, workbook, styles,
// shared strings and one part per sheet.
QList<ZipEntry> book_entries(const Book& book);

} // namespace workbook_parts
