/*
 * Builds an .xlsx package in memory from plain rows of strings. Each helper returns the XML text
 * of one part, and writeXlsx() encodes these as UTF-8 and hands them to the zip writer under fixed
 * path names. The parts refer to each other by path, by relationship id and by style index, so a
 * change to one of these in one helper has to be repeated in the others. Caller text passes
 * through escape() before it enters the XML.
 */
#include "finance/data/statement_import/xlsx_writer.h"

#include "foundation/core/zip_writer.h"

#include <charconv>
#include <memory>
#include <stdexcept>

namespace finance {

namespace {

const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
const QString kContentTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kPackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kSpreadsheet = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Serves two ends: it is the namespace behind the r: prefix in the workbook, and the stem of the
// relationship types, which add /officeDocument, /worksheet or /styles to it.
const QString kDocumentRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// XML 1.0 has no way to write most control characters, not even as
// references; a cell holding one would make the whole file unreadable, so
// they are dropped.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Works for element text and for double-quoted attribute values, hence the &quot; case. A valid
// surrogate pair is copied whole, since its halves would fail the character test one by one; a
// lone half is dropped. So a, U+0001, b, < comes out as ab&lt;.
QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || !allowedInXml(c.unicode())) {
            continue;
        }
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// to_chars gives the shortest digits that read back as the same double, with a point in any
// locale. A whole number gets a fraction added, so 20 becomes 20.0 while 8.43 and 1e+22 stay as
// they are. The tests for n and i keep the suffix off nan and inf.
QString shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QLatin1String(".0");
    }
    return text;
}

QString contentTypes(std::size_t sheets)
{
    QString xml = kDeclaration + QStringLiteral("<Types xmlns=\"") + kContentTypes
        + QStringLiteral("\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                         "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    // The xml default above is only a generic type, so each sheet needs an override of its own.
    // The part names count from 1 and must equal the entry names in writeXlsx().
    for (std::size_t k = 1; k <= sheets; ++k) {
        xml += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet") + QString::number(k)
            + QStringLiteral(".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    }
    return xml + QStringLiteral("</Types>");
}

QString packageRelationships()
{
    return kDeclaration + QStringLiteral("<Relationships xmlns=\"") + kPackageRelationships
        + QStringLiteral("\"><Relationship Id=\"rId1\" Type=\"") + kDocumentRelationships
        + QStringLiteral("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
}

QString workbook(const std::vector<XlsxSheet>& sheets)
{
    QString xml = kDeclaration + QStringLiteral("<workbook xmlns=\"") + kSpreadsheet + QStringLiteral("\" xmlns:r=\"")
        + kDocumentRelationships + QStringLiteral("\"><bookViews><workbookView/></bookViews><sheets>");
    // The r:id written here is looked up in workbookRelationships(), which must number the sheets
    // in the same way: sheet k has rId k and lives in sheet k.xml.
    for (std::size_t k = 1; k <= sheets.size(); ++k) {
        const auto number = QString::number(k);
        xml += QStringLiteral("<sheet name=\"") + escape(sheets[k - 1].name) + QStringLiteral("\" sheetId=\"") + number
            + QStringLiteral("\" r:id=\"rId") + number + QStringLiteral("\"/>");
    }
    return xml + QStringLiteral("</sheets></workbook>");
}

QString workbookRelationships(std::size_t sheets)
{
    QString xml = kDeclaration + QStringLiteral("<Relationships xmlns=\"") + kPackageRelationships + QStringLiteral("\">");
    for (std::size_t k = 1; k <= sheets; ++k) {
        const auto number = QString::number(k);
        xml += QStringLiteral("<Relationship Id=\"rId") + number + QStringLiteral("\" Type=\"") + kDocumentRelationships
            + QStringLiteral("/worksheet\" Target=\"worksheets/sheet") + number + QStringLiteral(".xml\"/>");
    }
    // Styles take the first id after the sheets, so that it can't clash with one of theirs: with
    // two sheets they hold rId1 and rId2, and styles get rId3.
    return xml + QStringLiteral("<Relationship Id=\"rId") + QString::number(sheets + 1) + QStringLiteral("\" Type=\"")
        + kDocumentRelationships + QStringLiteral("/styles\" Target=\"styles.xml\"/></Relationships>");
}

// Cells choose a format by its position in cellXfs: 0 is the plain default, 1 is text, 2 is bold
// text. worksheet() writes these positions as literals, so new formats belong at the end of the
// list. Number format 49 is the built-in text format, which keeps entries such as 007 from turning
// into numbers.
QString styles()
{
    return kDeclaration + QStringLiteral("<styleSheet xmlns=\"") + kSpreadsheet
        + QStringLiteral("\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                         "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                         "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                         "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\"/>"
                         "</cellXfs></styleSheet>");
}

QString worksheet(const XlsxSheet& sheet)
{
    // Starts at 1 so that the column range below stays valid, from 1 to 1, for a sheet with no
    // rows or only empty ones.
    qsizetype widest = 1;
    for (const auto& row : sheet.rows) {
        widest = std::max(widest, row.size());
    }
    // The worksheet schema fixes the order of these elements: views, columns, cell data, then
    // validations. Style 1 on the columns gives the text format to cells that aren't written as
    // well, so what a user types there later stays text.
    QString xml = kDeclaration + QStringLiteral("<worksheet xmlns=\"") + kSpreadsheet
        + QStringLiteral("\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                         "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews><cols><col min=\"1\" max=\"")
        + QString::number(widest) + QStringLiteral("\" width=\"") + shortestDecimal(sheet.columnWidth)
        + QStringLiteral("\" style=\"1\" customWidth=\"1\"/></cols><sheetData>");
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        const auto number = QString::number(i + 1);
        xml += QStringLiteral("<row r=\"") + number + QStringLiteral("\">");
        const auto& row = sheet.rows[i];
        for (qsizetype j = 0; j < row.size(); ++j) {
            // Blank cells may be left out because each written cell carries its own address, so
            // those after a gap don't shift.
            if (row[j].isEmpty()) {
                continue;
            }
            // The address joins column letters and row number: j = 27 in the third row gives AB3.
            // Strings sit in the cell itself, so the package needs no shared-string part, and
            // xml:space keeps leading and trailing blanks.
            xml += QStringLiteral("<c r=\"") + columnLetters(j + 1) + number + QStringLiteral("\" s=\"")
                + (i == 0 ? u'2' : u'1') + QStringLiteral("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                + escape(row[j]) + QStringLiteral("</t></is></c>");
        }
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData>");
    // An empty dataValidations element isn't allowed by the schema, so it is left out when there
    // are no choices.
    if (!sheet.choices.empty()) {
        xml += QStringLiteral("<dataValidations count=\"") + QString::number(sheet.choices.size()) + QStringLiteral("\">");
        for (const auto& [column, choice] : sheet.choices) {
            // Choices count columns from 0 and columnLetters() from 1. Column 0 thus covers
            // A2:A10001, which is 10,000 rows below the header however many rows the sheet has
            // now.
            const auto letters = columnLetters(qint64(column) + 1);
            xml += QStringLiteral("<dataValidation type=\"list\" errorStyle=\"stop\" showErrorMessage=\"1\" allowBlank=\"")
                + (choice.allowBlank ? u'1' : u'0') + QStringLiteral("\" error=\"")
                + escape(QStringLiteral("请从下拉列表选择") + choice.labels.join(QStringLiteral("、")) + QStringLiteral("。"))
                + QStringLiteral("\" sqref=\"") + letters + QStringLiteral("2:") + letters + QStringLiteral("10001\"><formula1>")
                + escape(u'"' + choice.labels.join(u',') + u'"') + QStringLiteral("</formula1></dataValidation>");
        }
        xml += QStringLiteral("</dataValidations>");
    }
    return xml + QStringLiteral("</worksheet>");
}

} // namespace

QString columnLetters(qint64 number)
{
    // Base 26 without a zero digit, which is why 1 is taken off before both the remainder and the
    // division. For 28, 27 % 26 gives B and 27 / 26 leaves 1, which gives A: AB. Without it 26
    // would carry into a second letter. Numbers below 1 give an empty string.
    QString letters;
    while (number >= 1) {
        letters.prepend(QChar(u'A' + int((number - 1) % 26)));
        number = (number - 1) / 26;
    }
    return letters;
}

QByteArray writeXlsx(const std::vector<XlsxSheet>& sheets)
{
    // Names here are the targets of the relationships and content types above; those in
    // workbook.xml.rels are relative to xl/, so worksheets/sheet1.xml there is
    // xl/worksheets/sheet1.xml here. UTF-8 matches the encoding stated in each part's declaration.
    std::vector<std::pair<QString, QByteArray>> entries;
    entries.emplace_back(QStringLiteral("[Content_Types].xml"), contentTypes(sheets.size()).toUtf8());
    entries.emplace_back(QStringLiteral("_rels/.rels"), packageRelationships().toUtf8());
    entries.emplace_back(QStringLiteral("xl/workbook.xml"), workbook(sheets).toUtf8());
    entries.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships(sheets.size()).toUtf8());
    entries.emplace_back(QStringLiteral("xl/styles.xml"), styles().toUtf8());
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        entries.emplace_back(QStringLiteral("xl/worksheets/sheet") + QString::number(k + 1) + QStringLiteral(".xml"),
                             worksheet(sheets[k]).toUtf8());
    }

    return foundation::writeZip(entries, foundation::ZipCompression::deflate);
}

} // namespace finance
