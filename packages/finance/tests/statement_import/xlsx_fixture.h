/*
 * Assembles an xlsx package in memory as a list of named XML parts and zips it. A test fills the
 * public fields of Package, and bytes() puts the workbook and relationship parts around them
 * before passing the list to zipEntries. Tests that need an odd or damaged package skip Package
 * and call zipEntries with parts of their own. On the way back, formatMessage turns a thrown
 * failure into a string and describeRows flattens a parsed table, so both outcomes can be compared
 * by plain equality.
 */
#pragma once

// Builders of small .xlsx packages and embedded files for the reader tests:
// zipped here part by part, so every part is exactly what a test wants.

#include "finance/data/statement_import/sheet_table.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/zip_writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

using Entries = foundation::ZipEntries;

inline QByteArray zipEntries(const Entries& entries)
{
    return foundation::writeZip(entries, foundation::ZipCompression::deflate);
}

// Real leading and trailing bytes around 20 filler bytes: enough to be told apart by signature,
// but with no picture to decode. A different fill gives different content of the same length.
inline QByteArray png(char fill = 'p')
{
    return QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(20, fill)
        + QByteArray::fromHex("0000000049454E44AE426082");
}
inline QByteArray jpeg(char fill = 'j') { return QByteArray::fromHex("FFD8FFE0") + QByteArray(20, fill) + QByteArray::fromHex("FFD9"); }
// The result is padding plus 16 bytes long, so a test can choose an exact file size; the default
// gives 26.
inline QByteArray pdf(qsizetype padding = 10) { return "%PDF-1.7\n" + QByteArray(padding, 'x') + "\n%%EOF\n"; }

inline const char* kSml = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";

inline QByteArray relationships(const std::vector<QStringList>& rels)
{
    // Each: id, type (last segment), target[, "External"]
    QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + kPkg + "\">";
    for (const auto& r : rels) {
        // Only the presence of a fourth element counts, not its text. Values go in unescaped, so a
        // target holding & or a quote must arrive already escaped.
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

// The r prefix is declared here so that elements passed in after can carry r:id attributes.
inline QByteArray sheetXml(const QByteArray& sheetData, const QByteArray& after = {})
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kSml + "\" xmlns:r=\"" + kRel
        + "\"><sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

// The sheet field holds a whole worksheet document, normally made with sheetXml, while
// workbookExtra is only a fragment.
struct Package {
    QByteArray sheet;           // xl/worksheets/sheet1.xml
    QByteArray workbookExtra;   // inside <workbook>, before <sheets>
    std::vector<QStringList> workbookRels;  // beyond the sheet
    std::vector<QStringList> sheetRels;
    std::optional<QByteArray> sharedStrings;
    Entries extra;  // further parts

    QByteArray bytes() const
    {
        Entries entries;
        entries.emplace_back("xl/workbook.xml",
                             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kSml
                                 + "\" xmlns:r=\"" + kRel + "\">" + workbookExtra
                                 + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rIdSheet\"/></sheets></workbook>");
        // Works on a copy, so calling bytes() again after changing a field does not pile up
        // rIdSheet entries.
        auto rels = workbookRels;
        rels.push_back({"rIdSheet", "worksheet", "worksheets/sheet1.xml"});
        entries.emplace_back("xl/_rels/workbook.xml.rels", relationships(rels));
        entries.emplace_back("xl/worksheets/sheet1.xml", sheet);
        if (!sheetRels.empty()) {
            entries.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", relationships(sheetRels));
        }
        // An engaged but empty value still writes the part. No relationship is added for it; a
        // test that wants one puts it in workbookRels.
        if (sharedStrings) {
            entries.emplace_back("xl/sharedStrings.xml", *sharedStrings);
        }
        entries.insert(entries.end(), extra.begin(), extra.end());
        return zipEntries(entries);
    }
};

// FormatFailure gives its bare message, while any other std::exception is wrapped in "<other:
// ...>" so that a wrong exception type cannot match an expected message. Exceptions outside
// std::exception pass through.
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

// Each row as "number: index=text ..." with a trailing # on numeric cells.
inline QStringList describeRows(const finance::SheetTable& table)
{
    QStringList rows;
    for (const auto& row : table.rows) {
        QStringList cells;
        for (const auto& [index, cell] : row.cells) {
            // The index is the zero-based column, so a numeric 45123.5 in A3 prints as
            // "0=45123.5#".
            cells << QString::number(index) + "=" + cell.text + (cell.numeric ? "#" : "");
        }
        rows << QString::number(row.number) + ": " + cells.join(' ');
    }
    return rows;
}

} // namespace xlsxtest
