/*
 * Assembles a one-sheet workbook in memory and returns it as zip bytes. A test fills in a Package,
 * usually with XML from sheetXml and inlineCell and with sample images or documents as extra
 * parts; bytes() adds the workbook and relationship parts and passes the list to zipEntries.
 * formatMessage covers the other end, turning what a reader throws into a string to compare.
 */
#pragma once

// Builders of small .xlsx packages and embedded files for the reader tests:
// zipped with libzip here, so every part is exactly what a test wants.

#include "foundation/core/format_failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

using Entries = std::vector<std::pair<QString, QByteArray>>;

inline QByteArray zipEntries(const Entries& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the buffer. This extra one keeps the finished
    // bytes readable afterwards, and the zip_source_free below drops it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : entries) {
        // The last argument, 0, leaves the data with the caller. libzip reads it as late as
        // zip_close, so entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const auto index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) < 0) {
        throw std::runtime_error("test zip failed");
    }
    zip_source_open(buffer);
    QByteArray bytes;
    char chunk[8192];
    zip_int64_t n = 0;
    // Copies in pieces of at most 8192 bytes: an archive of 20000 is appended as 8192, 8192 and
    // 3616.
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, n);
    }
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// An 8-byte head, 20 filler bytes and a 12-byte tail make 40 bytes. Another fill character gives
// different content of the same size.
inline QByteArray png(char fill = 'p')
{
    return QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(20, fill)
        + QByteArray::fromHex("0000000049454E44AE426082");
}
inline QByteArray jpeg(char fill = 'j') { return QByteArray::fromHex("FFD8FFE0") + QByteArray(20, fill) + QByteArray::fromHex("FFD9"); }
// The fixed text takes 16 bytes, so the default padding of 10 gives 26. Tests set the size through
// padding.
inline QByteArray pdf(qsizetype padding = 10) { return "%PDF-1.7\n" + QByteArray(padding, 'x') + "\n%%EOF\n"; }

inline const char* kSml = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

// The presence of a fourth item makes the target external; its text is not read. Values go in
// unescaped, so they must already be valid inside XML attributes.
inline QByteArray relationships(const std::vector<QStringList>& rels)
{
    // Each: id, type (last segment), target[, "External"]
    QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + kPkg + "\">";
    for (const auto& r : rels) {
        xml += "<Relationship Id=\"" + r[0].toUtf8() + "\" Type=\"" + kRel + "/" + r[1].toUtf8() + "\" Target=\""
            + r[2].toUtf8() + "\"" + (r.size() > 3 ? " TargetMode=\"External\"" : "") + "/>";
    }
    return xml + "</Relationships>";
}

// A cell of sheet XML: inline string text.
inline QByteArray inlineCell(const QString& ref, const QString& text)
{
    return "<c r=\"" + ref.toUtf8() + "\" t=\"inlineStr\"><is><t>" + text.toHtmlEscaped().toUtf8() + "</t></is></c>";
}

// Whatever is passed as after follows the cell data and may use r:id, since the r prefix is
// declared on the root element.
inline QByteArray sheetXml(const QByteArray& sheetData, const QByteArray& after = {})
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kSml + "\" xmlns:r=\"" + kRel
        + "\"><sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

struct Package {
    QByteArray sheet;           // xl/worksheets/sheet1.xml
    QByteArray workbookExtra;   // inside <workbook>, before <sheets>
    std::vector<QStringList> workbookRels;  // beyond the sheet
    std::vector<QStringList> sheetRels;
    // Without a value the part is left out of the package; an empty value still writes it, with no
    // content.
    std::optional<QByteArray> sharedStrings;
    Entries extra;  // further parts

    QByteArray bytes() const
    {
        Entries entries;
        entries.emplace_back("xl/workbook.xml",
                             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kSml
                                 + "\" xmlns:r=\"" + kRel + "\">" + workbookExtra
                                 + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rIdSheet\"/></sheets></workbook>");
        // The sheet's relationship is added to a copy, so bytes() can be called again without
        // collecting a second one. The id rIdSheet is taken by it.
        auto rels = workbookRels;
        rels.push_back({"rIdSheet", "worksheet", "worksheets/sheet1.xml"});
        entries.emplace_back("xl/_rels/workbook.xml.rels", relationships(rels));
        entries.emplace_back("xl/worksheets/sheet1.xml", sheet);
        if (!sheetRels.empty()) {
            entries.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", relationships(sheetRels));
        }
        if (sharedStrings) {
            entries.emplace_back("xl/sharedStrings.xml", *sharedStrings);
        }
        entries.insert(entries.end(), extra.begin(), extra.end());
        return zipEntries(entries);
    }
};

// A FormatFailure gives its bare message, while other exceptions are marked: a failed zipEntries
// reads "<other: test zip failed>". A test can so tell the expected kind of failure from an
// accident.
template <typename F>
QString formatMessage(F&& f)
{
    try {
        f();
    } catch (const foundation::FormatFailure& failure) {
        return failure.message();
    } catch (const std::exception& other) {
        return QStringLiteral("<other: ") + QString::fromUtf8(other.what()) + QStringLiteral(">");
    }
    return QStringLiteral("<no failure>");
}

} // namespace xlsxtest
