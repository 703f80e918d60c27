/*
 * Builds small .xlsx packages in memory from hand-written XML. book_entries() turns a Book into
 * named parts, and make_zip() packs such a list, so a test can change, drop or add entries between
 * the two calls. The archive writer follows each entry's flags even where they contradict the
 * data, which is how broken archives are made.
 */
#include "support/workbook_parts.h"

#include <zlib.h>

namespace workbook_parts {

namespace {

void put16(QByteArray& out, quint16 v) {
    // Zip numbers are stored low byte first: 0x1234 becomes the bytes 34 12.
    out.append(char(v & 0xff)).append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

QByteArray raw_deflate(const QByteArray& data) {
    z_stream stream{};
    // Negative window bits give a bare deflate stream without zlib's header and trailer, as zip
    // entries require.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound is the largest size the result can take, so the single Z_FINISH call below has
    // room to complete; the excess is cut off afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray make_zip(const QList<ZipEntry>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        // Taken over the unpacked data and before the corruption below, so the damaged bytes no
        // longer match it.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                          uInt(entry.data.size())));
        QByteArray stored = entry.deflate ? raw_deflate(entry.data) : entry.data;
        // Flips the lowest bit of the middle byte, leaving the length as it was. The entry needs
        // at least one stored byte. In a deflated entry the flip hits the packed stream, so
        // unpacking itself may fail before the checksum is compared.
        if (entry.corrupt_after_checksum)
            stored[stored.size() / 2] = char(stored[stored.size() / 2] ^ 0x01);
        // A claimed size of 0 or more replaces the real unpacked size in both headers, while the
        // packed size stays true. With 5 bytes of data and a claim of 1000, both headers say 1000.
        const quint32 size =
            quint32(entry.claimed_size >= 0 ? entry.claimed_size : entry.data.size());
        // Only the flag is set; the data itself is not encrypted.
        const quint16 flags = entry.encrypted_flag ? 1 : 0;
        const quint16 method = entry.deflate ? 8 : 0;
        // Noted before the local header is written, because the directory must point at that
        // header. The header takes 30 bytes, so after a first entry with a 5-byte name and 10
        // stored bytes the second one starts at 45.
        const quint32 offset = quint32(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(stored.size()));
        put32(out, size);
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += stored;

        // The directory record repeats the local header's values and adds the offset. It grows in
        // a buffer of its own, as the directory has to follow all entries.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(stored.size()));
        put32(directory, size);
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directory_offset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-file archive. Both fields hold 16 bits, so the limit is 65535 entries.
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directory_offset);
    put16(out, 0);
    return out;
}

// The extern declarations in the header give these constants external linkage; a namespace-level
// const would otherwise be private to this source.
const char* const MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray xml(const QString& body) {
    // The body goes in unescaped, so callers must pass finished markup.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body).toUtf8();
}

QList<ZipEntry> book_entries(const Book& book) {
    QString sheets;
    QString relationships;
    QList<ZipEntry> entries;
    for (int i = 0; i < book.sheets.size(); ++i) {
        // Numbers start at 1: the first sheet is named S1, has the id rIdS1 and lives in
        // sheet1.xml. The same id must appear in the workbook and in its relationships, or the
        // sheet cannot be found.
        const QString n = QString::number(i + 1);
        sheets += QString("<sheet name=\"S%1\" sheetId=\"%1\" r:id=\"rIdS%1\"/>").arg(n);
        relationships += QString("<Relationship Id=\"rIdS%1\" Type=\"%2/worksheet\" "
                                 "Target=\"worksheets/sheet%1.xml\"/>")
                             .arg(n, REL_NS);
        // Both values go in through one arg() call, so a "%1" inside the sheet's content is not
        // taken for a place marker.
        entries << ZipEntry{"xl/worksheets/sheet" + n + ".xml",
                            xml(QString("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData>"
                                        "</worksheet>")
                                    .arg(MAIN_NS, book.sheets[i]))};
    }
    relationships +=
        QString("<Relationship Id=\"rIdSt\" Type=\"%1/styles\" Target=\"styles.xml\"/>")
            .arg(REL_NS);
    // The relationship and the part are added together, so a book without shared strings has no
    // link to a missing part.
    if (!book.shared_strings.isEmpty()) {
        relationships += QString("<Relationship Id=\"rIdSs\" Type=\"%1/sharedStrings\" "
                                 "Target=\"sharedStrings.xml\"/>")
                             .arg(REL_NS);
        entries << ZipEntry{
            "xl/sharedStrings.xml",
            xml(QString("<sst xmlns=\"%1\">%2</sst>").arg(MAIN_NS, book.shared_strings))};
    }
    // 0 is a real choice, the first sheet; only a negative number leaves the element out.
    const QString view = book.active_tab < 0
                             ? QString()
                             : QString("<bookViews><workbookView activeTab=\"%1\"/></bookViews>")
                                   .arg(book.active_tab);
    entries << ZipEntry{"[Content_Types].xml", xml("<Types/>")};
    entries << ZipEntry{"_rels/.rels",
                        xml(QString("<Relationships><Relationship Id=\"rId1\" "
                                    "Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                    "</Relationships>")
                                .arg(REL_NS))};
    entries << ZipEntry{"xl/workbook.xml",
                        xml(QString("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><workbookPr "
                                    "date1904=\"%3\"/>%4<sheets>%5</sheets></workbook>")
                                .arg(MAIN_NS, REL_NS, book.date1904 ? "1" : "0", view, sheets))};
    entries << ZipEntry{"xl/_rels/workbook.xml.rels",
                        xml("<Relationships>" + relationships + "</Relationships>")};
    // A cell's style number counts within cellXfs. The different format in cellStyleXfs exposes a
    // reader that looks in the wrong list: for style 0 of a default book it would find 14 instead
    // of 0.
    entries << ZipEntry{
        "xl/styles.xml",
        xml(QString("<styleSheet xmlns=\"%1\"><numFmts>%2</numFmts><cellStyleXfs><xf "
                    "numFmtId=\"14\"/></cellStyleXfs><cellXfs>%3</cellXfs></styleSheet>")
                .arg(MAIN_NS, book.num_fmts, book.cell_xfs))};
    return entries;
}

} // namespace workbook_parts
