/*
 * Checks the xlsx writer from three sides: the exact XML of the package it builds, the handling of
 * awkward cell text, and a round trip through the reader. Each test fills XlsxSheet values, passes
 * them to writeXlsx and looks at the returned bytes. The list of entries is taken with libzip
 * directly, while the text of a part is fetched through XlsxArchive. Because whole parts are
 * compared as strings, a change in attribute order or spacing in the writer shows up here even
 * where the meaning stays the same.
 */
#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xlsx_reader.h"
#include "finance/data/statement_import/xlsx_writer.h"

#include <gtest/gtest.h>

#include <zip.h>

using namespace finance;

namespace {

// Lists the entries in archive order, so the comparison below also fixes the order of the parts,
// and checks on the way that each one is deflated.
QStringList entryNames(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it still belongs to bytes, which must outlive the
    // archive.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        names << QString::fromUtf8(stat.name);
    }
    // The opened archive owns the source, so discarding it releases both and writes nothing. The
    // names were copied into QStrings before, as stat.name points into the archive.
    zip_discard(archive);
    zip_error_fini(&error);
    return names;
}

QString part(const QByteArray& bytes, const QString& name)
{
    return QString::fromUtf8(XlsxArchive::open(bytes)->read(name).value());
}

// The compared parts begin with this and go straight on to their root element, with no line break
// between.
const QString kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// One header row of three columns with an empty middle one, plus two dropdowns on columns far to
// the right of it. The keys count from zero, so 14 becomes O and 26 becomes AA; the flag becomes
// allowBlank, "0" for false and "1" for true.
XlsxSheet importTemplate()
{
    XlsxSheet sheet;
    sheet.name = "收支导入";
    sheet.rows = {{"日期", "", "金额"}};
    sheet.columnWidth = 20;
    sheet.choices = {{14, {false, {"不需要", "已完成", "未完成"}}}, {26, {true, {"INCOME", "OUTCOME"}}}};
    return sheet;
}

} // namespace

TEST(WriteXlsx, PartsAreExactlyTheMinimalPackage)
{
    // Only the name is set, so the width of 20.0 expected for this sheet at the end is the default
    // of XlsxSheet.
    XlsxSheet second;
    // Holds the five characters XML has entities for. The writer must escape four of them; the
    // apostrophe may stay, since the attribute stands in double quotes.
    second.name = R"(a&b<c>"d"'e)";
    const auto bytes = writeXlsx({importTemplate(), second});
    EXPECT_EQ(entryNames(bytes), (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                              "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
    EXPECT_EQ(part(bytes, "_rels/.rels"),
              kDeclaration + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    EXPECT_EQ(part(bytes, "xl/workbook.xml"),
              kDeclaration + R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                             R"(<bookViews><workbookView/></bookViews><sheets><sheet name="收支导入" sheetId="1" r:id="rId1"/>)"
                             R"(<sheet name="a&amp;b&lt;c&gt;&quot;d&quot;'e" sheetId="2" r:id="rId2"/></sheets></workbook>)");
    // Sheets take the first ids in order and the styles follow, hence rId3 with two sheets. The
    // ids must agree with the r:id values in xl/workbook.xml above, which is how a sheet finds its
    // part.
    EXPECT_EQ(part(bytes, "xl/_rels/workbook.xml.rels"),
              kDeclaration + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
                             R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
                             R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    EXPECT_TRUE(part(bytes, "[Content_Types].xml").endsWith(
        R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)"));
    EXPECT_TRUE(part(bytes, "xl/styles.xml").contains(
        R"(<xf numFmtId="49" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs></styleSheet>)"));

    // The empty B1 gets no cell element, yet it counts for the column range (max is 3) and C1
    // keeps its letter. Both validations start at row 2, leaving the header free, and their
    // formula is one quoted list joined by commas, while the error text joins the same choices
    // with 、.
    EXPECT_EQ(part(bytes, "xl/worksheets/sheet1.xml"),
              kDeclaration + R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews><sheetView workbookViewId="0">)"
                             R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)"
                             R"(<cols><col min="1" max="3" width="20.0" style="1" customWidth="1"/></cols><sheetData><row r="1">)"
                             R"(<c r="A1" s="2" t="inlineStr"><is><t xml:space="preserve">日期</t></is></c>)"
                             R"(<c r="C1" s="2" t="inlineStr"><is><t xml:space="preserve">金额</t></is></c></row></sheetData>)"
                             R"(<dataValidations count="2"><dataValidation type="list" errorStyle="stop" showErrorMessage="1" allowBlank="0" )"
                             R"(error="请从下拉列表选择不需要、已完成、未完成。" sqref="O2:O10001"><formula1>&quot;不需要,已完成,未完成&quot;</formula1></dataValidation>)"
                             R"(<dataValidation type="list" errorStyle="stop" showErrorMessage="1" allowBlank="1" )"
                             R"(error="请从下拉列表选择INCOME、OUTCOME。" sqref="AA2:AA10001"><formula1>&quot;INCOME,OUTCOME&quot;</formula1></dataValidation>)"
                             R"(</dataValidations></worksheet>)");
    // No rows: an empty sheetData, max 1 and no validations.
    EXPECT_TRUE(part(bytes, "xl/worksheets/sheet2.xml").endsWith(
        R"(<cols><col min="1" max="1" width="20.0" style="1" customWidth="1"/></cols><sheetData></sheetData></worksheet>)"));
}

TEST(WriteXlsx, CellsWidthsAndLetters)
{
    XlsxSheet sheet;
    sheet.name = "s";
    sheet.columnWidth = 12.75;
    // The widest row is the second, with three empty cells: it sets max to 3 but writes no cell.
    // Its row element must stay all the same, and the cells after it are numbered A3 onwards.
    sheet.rows = {{"h"}, {"", "", ""}, {" a < b ", "x\x01y\ttab", QString(QChar(0xD800)) + "z" + QString::fromUtf8("😀")}};
    const auto xml = part(writeXlsx({sheet}), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(xml.contains(R"(max="3" width="12.75")"));
    EXPECT_TRUE(xml.contains(R"(<row r="2"></row>)"));
    EXPECT_TRUE(xml.contains(R"(<c r="A3" s="1" t="inlineStr"><is><t xml:space="preserve"> a &lt; b </t></is></c>)"));
    // Control characters XML cannot carry are dropped; tab stays; a lone surrogate goes.
    EXPECT_TRUE(xml.contains("<t xml:space=\"preserve\">xy\ttab</t>"));
    EXPECT_TRUE(xml.contains(QString::fromUtf8("<t xml:space=\"preserve\">z😀</t>")));

    // columnLetters counts from one, unlike the keys of choices. There is no zero digit: 26 is Z
    // and 27 is AA, and 26 + 26 * 26 = 702 is ZZ, so 703 starts the three-letter names. 16384 is
    // the last column xlsx allows.
    const struct {
        qint64 number;
        const char* letters;
    } letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : letters) {
        EXPECT_EQ(columnLetters(c.number), QString(c.letters));
    }
}

// Four rows go in and three come out, since a row of empty strings gives the reader nothing to
// keep.
TEST(WriteXlsx, ReadsBackToTheSameRows)
{
    XlsxSheet sheet = importTemplate();
    sheet.rows = {{"日期", "", "金额", "备注"},
                  {"2024-01-02", "收入", "12.50", " 留白 "},
                  {"", "", "", ""},
                  {"a&b", "<tag>", "\"q\"", "'s'"}};
    const auto table = readXlsx(writeXlsx({sheet}), [](const QString&) { return false; }, 10001);
    ASSERT_EQ(table.rows.size(), 3u);
    // Each pair is a column counted from zero and its text. Empty cells are missing, so positions
    // in the list are not columns: 金额 is the second entry but column 2.
    const std::vector<std::vector<std::pair<int, QString>>> expected = {
        {{0, "日期"}, {2, "金额"}, {3, "备注"}},
        {{0, "2024-01-02"}, {1, "收入"}, {2, "12.50"}, {3, " 留白 "}},
        {{0, "a&b"}, {1, "<tag>"}, {2, "\"q\""}, {3, "'s'"}},
    };
    // Row numbers count from one and keep the gap left by the empty third row.
    const qint64 numbers[] = {1, 2, 4};
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(table.rows[r].number, numbers[r]);
        ASSERT_EQ(table.rows[r].cells.size(), expected[r].size());
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            EXPECT_EQ(table.rows[r].cells[c].first, expected[r][c].first);
            EXPECT_EQ(table.rows[r].cells[c].second.text, expected[r][c].second);
            // Cells are written as strings, so 12.50 keeps its last zero and is not taken for a
            // number.
            EXPECT_FALSE(table.rows[r].cells[c].second.numeric);
        }
    }
}
