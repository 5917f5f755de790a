/*
 * Feeds hand-built workbooks to readXlsx, XlsxArchive and the part-name helpers and checks rows,
 * failure messages and timings. Most tests take one path: fill a Package, zip it, read it, then
 * compare the output of describeRows or formatMessage. Case tables keep each input beside its
 * expected result, and the text streamed into an assertion tells which case failed. Bad or
 * oversized files are expected to end in a FormatFailure message, but a shared string index past
 * the table in std::out_of_range. Two tests also bound the elapsed time, so that doing all the
 * work before refusing counts as a failure.
 */
#include "finance/data/statement_import/part_names.h"
#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xlsx_reader.h"

#include "xlsx_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <optional>
#include <stdexcept>

using namespace finance;
using xlsxtest::describeRows;
using xlsxtest::formatMessage;
using xlsxtest::inlineCell;
using xlsxtest::Package;
using xlsxtest::sheetXml;

namespace {

// Answers false whatever string it is given, so no expectation here depends on the callback's
// argument.
bool noProofs(const QString&) { return false; }

// The limit counts recorded rows, a header included: 10001 rows pass and the next one fails.
SheetTable read(const Package& package, int limit = 10001) { return readXlsx(package.bytes(), noProofs, limit); }

} // namespace

TEST(ReadXlsx, CellTypesGapsAndRowNumbers)
{
    // Shared item 3 is split into two runs that join to 收入, and its phonetic rPh text is dropped.
    // Item 1 is empty, yet it still takes an index, so the items after it keep their positions.
    Package package;
    package.sharedStrings = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>金额</t></si><si/><si><t xml:space=\"preserve\"> 备注 </t></si>"
        "<si><r><t>收</t></r><r><rPr><b/></rPr><t>入</t></r><rPh sb=\"0\" eb=\"1\"><t>しゅう</t></rPh></si>"
        "<si><t><![CDATA[a&b]]></t></si></sst>");
    package.sheet = sheetXml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>3</v></c><c r=\"D1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>45123.5</v></c><c r=\"B3\" t=\"b\"><v>0</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
        "<c r=\"D3\" t=\"str\"><f>A3*2</f><v>90247</v></c><c r=\"E3\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F3\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"7\"><c r=\"B7\" t=\"inlineStr\"><is><r><t>x</t></r><rPh><t>y</t></rPh></is></c><c r=\"C7\" t=\"n\"><v>1.5</v></c>"
        "<c r=\"D7\" t=\"d\"><v>2024-01-02</v></c></row>"
        "<row><c r=\"A8\" t=\"inlineStr\"><is><t>  </t></is></c><c t=\"inlineStr\"><is><t>after blank</t></is></c></row>"
        "<row r=\"9\"><c r=\"A9\" t=\"inlineStr\"><is><t> </t></is></c><c r=\"B9\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"10\"><c r=\"C10\" t=\"inlineStr\"><is><t>c</t></is></c><c r=\"a10\" t=\"inlineStr\"><is><t>lower</t></is></c>"
        "<c r=\"1A\" t=\"inlineStr\"><is><t>digit</t></is></c></row>"
        "<row r=\" 12 \"><c r=\"AA12\"><v>26</v></c><c r=\"XFD12\"><v>last</v></c></row>");
    const auto table = read(package);
    // Row 7 keeps the rPh text of an inline string, giving xy, unlike the shared item. The row
    // without a number follows 7 and becomes 8, and its blank A8 still takes column 0, so the next
    // cell lands in 1. Row 9 holds only blanks and disappears. In row 10 the references a10 and 1A
    // cannot be read as columns, so those cells continue after C as 3 and 4. The spaces in " 12 "
    // are ignored, and the untyped "last" counts as numeric because the mark follows the cell
    // type, not the text.
    EXPECT_EQ(describeRows(table), (QStringList{
        "1: 0=金额 2=收入 3= 备注 ",
        "3: 0=45123.5# 1=FALSE 2=TRUE 3=90247 4=#DIV/0! 5=a&b",
        "7: 1=xy 2=1.5# 3=2024-01-02",
        "8: 1=after blank",
        "10: 2=c 3=lower 4=digit",
        "12: 26=26# 16383=last#",
    }));
    // Width is the last recorded column plus one, gaps included: D1 has index 3, so 4.
    EXPECT_EQ(table.rows[0].width(), 4);
    // B1 is not in the sheet; a gap reads as a null pointer, not as an empty cell, so callers must
    // check.
    EXPECT_EQ(table.rows[0].cell(1), nullptr);
    ASSERT_NE(table.rows[0].cell(2), nullptr);
    EXPECT_EQ(table.rows[0].cell(2)->text, QStringLiteral("收入"));
    EXPECT_FALSE(table.date1904);
    EXPECT_TRUE(table.attachments.empty());
}

// Counting starts from zero, so the first row without a number is 1. An r that is not a number,
// such as "x", is treated like a missing one and also takes the previous number plus one.
TEST(ReadXlsx, FirstRowWithoutNumberIsRowOne)
{
    Package package;
    package.sheet = sheetXml("<row><c><v>1</v></c></row><row><c><v>2</v></c></row><row r=\"x\"><c><v>3</v></c></row>");
    EXPECT_EQ(describeRows(read(package)), (QStringList{"1: 0=1#", "2: 0=2#", "3: 0=3#"}));
}

// The cached value of a picture formula is a placeholder, so DISPIMG, in any case and with or
// without its prefix, and _xlfn.IMAGE leave no cell behind. A non-zero vm does the same, which
// removes D2. The cell E2 stays because its vm is 0, and G2 stays because DISPIMG( only occurs
// there inside a string argument of another function.
TEST(ReadXlsx, PictureFormulasAndValueMetadataRecordNoText)
{
    Package package;
    package.sheet = sheetXml(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>_xlfn.DISPIMG(\"ID_1\",1)</f><v>=DISPIMG(\"ID_1\",1)</v></c>"
        "<c r=\"B2\" t=\"str\"><f>dispimg(\"ID_2\",1)</f><v>x</v></c><c r=\"C2\" t=\"str\"><f>_xlfn.IMAGE(\"http://x/a.png\")</f><v>i</v></c>"
        "<c r=\"D2\" vm=\"1\" t=\"e\"><v>#VALUE!</v></c><c r=\"E2\" vm=\"0\"><f>1+1</f><v>2</v></c><c r=\"F2\" vm=\"2\"/>"
        "<c r=\"G2\" t=\"str\"><f>CONCAT(\"DISPIMG(\")</f><v>kept</v></c></row>");
    EXPECT_EQ(describeRows(read(package)), (QStringList{"1: 0=h", "2: 4=2# 6=kept"}));
}

TEST(ReadXlsx, WorkbookDateSystemAndSheetLookup)
{
    // The last workbookPr decides: in the sixth case the second element has no date1904, which
    // sets the flag back to false.
    const struct {
        QByteArray workbookPr;
        bool date1904;
    } cases[] = {
        {"<workbookPr date1904=\"1\"/>", true},
        {"<workbookPr date1904=\"true\"/>", true},
        {"<workbookPr date1904=\"0\"/>", false},
        {"<workbookPr date1904=\"false\"/>", false},
        {"<workbookPr/>", false},
        {"<workbookPr date1904=\"1\"/><workbookPr/>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Package package;
        package.workbookExtra = c.workbookPr;
        package.sheet = sheetXml("<row><c><v>1</v></c></row>");
        EXPECT_EQ(read(package).date1904, c.date1904) << c.workbookPr.toStdString();
    }

    // The first sheet without r:id is passed over; an absolute target works too.
    const auto workbook = QByteArray(
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"a\" sheetId=\"1\"/><sheet name=\"b\" r:id=\"rId7\"/>"
        "<sheet name=\"c\" r:id=\"rId8\"/></sheets></workbook>");
    const auto rels = xlsxtest::relationships({{"rId8", "worksheet", "worksheets/other.xml"},
                                               {"rId7", "worksheet", "worksheets/wrong.xml"},
                                               {"rId7", "worksheet", "/xl/worksheets/./b.xml"}});
    // Only b.xml is packed, so choosing sheet c or the earlier rId7 would find no part and fail
    // instead of returning the value 2.
    const auto bytes = xlsxtest::zipEntries({{"xl/workbook.xml", workbook},
                                             {"xl/_rels/workbook.xml.rels", rels},
                                             {"xl/worksheets/b.xml", sheetXml("<row><c><v>2</v></c></row>")}});
    EXPECT_EQ(describeRows(readXlsx(bytes, noProofs, 10)), QStringList{"1: 0=2#"});
}

TEST(ReadXlsx, PackageFailures)
{
    Package good;
    good.sheet = sheetXml("<row><c><v>1</v></c></row>");
    // Packs a workbook and its relationships but no worksheet part, so whatever the workbook names
    // cannot be found.
    const auto workbookOnly = [](const QByteArray& workbook, const QByteArray& rels) {
        return xlsxtest::zipEntries({{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels}});
    };
    // Two messages are kept apart. A package that cannot be opened, or that lacks the workbook or
    // its relationships, is not a valid .xlsx file; one whose workbook is readable but leads to no
    // worksheet part has no sheet. The truncated case loses the zip directory, which stands at the
    // end of the archive. The file: target must end like a missing part.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"not a zip", "PK\x03\x04 not really", "文件不是有效的 .xlsx 表格"},
        {"empty", {}, "文件不是有效的 .xlsx 表格"},
        {"truncated zip", good.bytes().left(good.bytes().size() / 2), "文件不是有效的 .xlsx 表格"},
        {"no workbook", xlsxtest::zipEntries({{"xl/_rels/workbook.xml.rels", "<Relationships/>"}}), "文件不是有效的 .xlsx 表格"},
        {"no workbook rels", xlsxtest::zipEntries({{"xl/workbook.xml", "<workbook/>"}}), "文件不是有效的 .xlsx 表格"},
        {"no sheet", workbookOnly("<workbook><sheets/></workbook>", "<Relationships/>"), "表格中没有工作表"},
        {"no relationship", workbookOnly("<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>",
                                         "<Relationships/>"), "表格中没有工作表"},
        {"missing part", workbookOnly("<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>",
                                      xlsxtest::relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}})),
         "表格中没有工作表"},
        {"external target", workbookOnly("<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>",
                                         xlsxtest::relationships({{"rId1", "worksheet", "file:///etc/passwd"}})),
         "表格中没有工作表"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMessage([&] { readXlsx(c.bytes, noProofs, 10); }), c.message) << c.name;
    }
}

TEST(ReadXlsx, MalformedContentFailsAsFormatFailures)
{
    // The byte C3 needs a continuation byte, which 28 is not, and ED A0 80 encodes a surrogate,
    // which UTF-8 forbids. XFE is one column past XFD, the last one allowed. The 5000 letters
    // would overflow a column number that is summed up to the end before it is checked.
    const struct {
        const char* name;
        QByteArray sheet;
        QString prefix;
    } cases[] = {
        {"unclosed", "<worksheet><sheetData><row>", "表格 XML 格式错误："},
        {"mismatched", "<worksheet><sheetData></row></worksheet>", "表格 XML 格式错误："},
        {"bad UTF-8", "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row></sheetData></worksheet>",
         "表格内容不是有效的 UTF-8 文本"},
        {"surrogate in UTF-8", "<worksheet><t>\xED\xA0\x80</t></worksheet>", "表格内容不是有效的 UTF-8 文本"},
        {"shared index not a number", sheetXml("<row><c t=\"s\"><v>x</v></c></row>"), "共享字符串索引不是整数：x"},
        {"column past XFD", sheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>"), "文件不是有效的 .xlsx 表格"},
        {"column letters without end", sheetXml("<row><c r=\"" + QByteArray(5000, 'Z') + "1\"><v>1</v></c></row>"),
         "文件不是有效的 .xlsx 表格"},
    };
    for (const auto& c : cases) {
        Package package;
        package.sheet = c.sheet;
        // Only the start is compared, because for XML errors the message goes on with the parser's
        // own detail.
        EXPECT_TRUE(formatMessage([&] { read(package); }).startsWith(c.prefix)) << c.name << " "
                                                                               << formatMessage([&] { read(package); }).toStdString();
    }
    // The table has one item, so index 1 is the first past its end. This surfaces as
    // std::out_of_range and not as a FormatFailure, so a caller that catches only the latter would
    // miss it.
    Package beyond;
    beyond.sharedStrings = "<sst><si><t>a</t></si></sst>";
    beyond.sheet = sheetXml("<row><c t=\"s\"><v>1</v></c></row>");
    EXPECT_THROW(read(beyond), std::out_of_range);
}

TEST(ReadXlsx, RowLimitCountsRecordedRows)
{
    QByteArray rows;
    for (int i = 1; i <= 10002; ++i) {
        rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i)
            + "</v></c></row>";
        // The blank row sits early and carries a high number. The rows after it go on from 6, so
        // explicit numbers may also run backwards.
        if (i == 5) {
            rows += "<row r=\"100000\"/>"; // blank rows do not count
        }
    }
    Package package;
    package.sheet = sheetXml(rows);
    EXPECT_EQ(formatMessage([&] { read(package); }), QStringLiteral("表格超过 10001 行，请拆分后再导入"));
    const auto bytes = package.bytes();
    // Cutting before row 10002 leaves 10001 recorded rows plus the blank one. That is exactly the
    // limit, so the read succeeds only if the blank row is not counted.
    auto exact = package;
    exact.sheet = sheetXml(rows.left(rows.lastIndexOf("<row r=\"10002\"")));
    EXPECT_EQ(read(exact).rows.size(), 10001u);
    // The message names the limit that was passed in, not a fixed number.
    EXPECT_EQ(formatMessage([&] { readXlsx(bytes, noProofs, 3); }), QStringLiteral("表格超过 3 行，请拆分后再导入"));
}

TEST(ReadXlsx, HostileSizesFailEarly)
{
    // Each file is small on disk but would inflate into far more than any
    // statement holds; the read must stop at its bound, not build it all.
    const QString notXlsx = QStringLiteral("文件不是有效的 .xlsx 表格");
    const auto repeated = [](const QByteArray& unit, qsizetype count) { return unit.repeated(count); };
    const auto cellRow = [&](qsizetype cells) { return "<row>" + repeated("<c><v>1</v></c>", cells) + "</row>"; };
    // The inputs sit just past their bounds where that matters. The shared string and text cases
    // go one past 1048576 items or 16777216 bytes. A full row has 16384 cells, so 64 rows would
    // make exactly 1048576 and the 65th goes over. A single row with more cells than columns is an
    // invalid file rather than a large one, even when its cells are empty. After XFD, the
    // unreadable reference "a" means the next column, which does not exist.
    const struct {
        const char* name;
        std::optional<QByteArray> sharedStrings;
        QByteArray sheetData;
        QString message;
    } cases[] = {
        // Budgets that a sound workbook can pass name their limit.
        {"shared-string count", "<sst>" + repeated("<si/>", (1 << 20) + 1) + "</sst>", cellRow(1),
         QStringLiteral("表格的共享字符串超过 1048576 条，请拆分后再导入")},
        {"shared-string text", "<sst><si><t>" + repeated("a", (1 << 24) + 1) + "</t></si></sst>", cellRow(1),
         QStringLiteral("表格的共享字符串超过 16 MB，请拆分后再导入")},
        {"cells in one row", std::nullopt, cellRow(2'000'000), notXlsx},
        {"empty cells in one row", std::nullopt, "<row>" + repeated("<c/>", 3'000'000) + "</row>", notXlsx},
        {"cells appended after XFD", std::nullopt,
         "<row><c r=\"XFD1\"><v>1</v></c>" + repeated("<c r=\"a\"><v>1</v></c>", 100'000) + "</row>", notXlsx},
        {"cells in all", std::nullopt, repeated(cellRow(16384), 65), QStringLiteral("表格超过 1048576 个单元格，请拆分后再导入")},
        {"text of one cell", std::nullopt,
         "<row><c t=\"inlineStr\"><is><t>" + repeated("a", (1 << 24) + 1) + "</t></is></c></row>",
         QStringLiteral("表格的单元格文字超过 16 MB，请拆分后再导入")},
        {"rows", std::nullopt, repeated(cellRow(1), 1'000'000), QStringLiteral("表格超过 10001 行，请拆分后再导入")},
    };
    for (const auto& c : cases) {
        Package package;
        package.sharedStrings = c.sharedStrings;
        package.sheet = sheetXml(c.sheetData);
        const auto bytes = package.bytes();
        // Guards the premise of the test: if the package were large on disk, the case would no
        // longer show a small file inflating.
        EXPECT_LT(bytes.size(), 256 * 1024) << c.name;
        QElapsedTimer clock;
        // Started after bytes(), so building and zipping the input does not count towards the two
        // seconds.
        clock.start();
        EXPECT_EQ(formatMessage([&] { readXlsx(bytes, noProofs, 10001); }), c.message) << c.name;
        EXPECT_LT(clock.elapsed(), 2000) << c.name;
    }
}

TEST(ReadXlsx, ASoundWorkbookOverTheSharedStringBudgetsSaysSo)
{
    // Well-formed tables of ordinary items, as a spreadsheet program writes
    // them for a workbook with many sheets: too large, not broken.
    const QByteArray sheet = sheetXml("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>");
    // The long items hold 6 UTF-8 bytes times 5000, or 30000 bytes each, and 600 of them make
    // 18000000, over the 16777216 allowed. No single item comes near the limit, so the budget has
    // to run over the whole table. The sheet uses only items 0 and 1, yet the unused ones count
    // too.
    const struct {
        const char* name;
        QByteArray items;
        QString message;
    } cases[] = {
        {"many short items", QByteArray("<si><t>收款</t></si>").repeated((1 << 20) + 1),
         QStringLiteral("表格的共享字符串超过 1048576 条，请拆分后再导入")},
        {"long items", ("<si><t>" + QByteArray("备注").repeated(5000) + "</t></si>").repeated(600),
         QStringLiteral("表格的共享字符串超过 16 MB，请拆分后再导入")},
    };
    for (const auto& c : cases) {
        Package package;
        package.sharedStrings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                                "spreadsheetml/2006/main\">"
                                + c.items + "</sst>";
        package.sheet = sheet;
        EXPECT_EQ(formatMessage([&] { read(package); }), c.message) << c.name;
    }
}

TEST(ReadXlsx, LargeSharedStringTables)
{
    // A table over many inflated chunks, named in any order.
    QByteArray items;
    for (int i = 0; i < 20000; ++i) {
        items += "<si><t>共享 " + QByteArray::number(i) + "</t></si>";
    }
    // Indexes are zero-based, so with 20000 items 19999 is the last valid one and 20000 the first
    // that must throw.
    const auto sharedCell = [](int index) { return "<c t=\"s\"><v>" + QByteArray::number(index) + "</v></c>"; };
    Package package;
    package.sharedStrings = "<sst>" + items + "</sst>";
    package.sheet = sheetXml("<row>" + sharedCell(19999) + sharedCell(0) + sharedCell(10000) + "</row><row>" + sharedCell(5)
                             + "</row>");
    // The first cell asks for the last item and the next one for the first, so lookups must work
    // by position and not by the order in which items arrive.
    EXPECT_EQ(describeRows(read(package)), (QStringList{"1: 0=共享 19999 1=共享 0 2=共享 10000", "2: 0=共享 5"}));

    package.sheet = sheetXml("<row>" + sharedCell(1) + sharedCell(20000) + "</row>");
    EXPECT_THROW(read(package), std::out_of_range);

    // A broken table fails the read before the sheet can fail on its own.
    package.sharedStrings = "<sst>" + items;
    package.sheet = sheetXml(QByteArray("<row><c><v>1</v></c></row>").repeated(10));
    // The sheet has 10 rows against a limit of 3 and would fail by itself, but the unclosed sst
    // must be the failure reported, however the two reads overlap.
    EXPECT_TRUE(formatMessage([&] { read(package, 3); }).startsWith(QStringLiteral("表格 XML 格式错误："))) << formatMessage([&] { read(package, 3); }).toStdString();
    package.sheet = sheetXml("<row>" + sharedCell(19999) + "</row>");
    // Item 19999 is complete before the table breaks off. Finding every string the sheet needs is
    // not enough; the table must also be well formed to its end.
    EXPECT_TRUE(formatMessage([&] { read(package); }).startsWith(QStringLiteral("表格 XML 格式错误：")));
}

TEST(ReadXlsx, RowNumbersStopAtTheLastSheetRow)
{
    const QString notXlsx = QStringLiteral("文件不是有效的 .xlsx 表格");
    // Row 1048576 is the last one allowed. A blank row still moves the count, so an unnumbered row
    // after it would be 1048577 and is refused. Adding one to the largest 64-bit value must not
    // wrap round to a low row number, and a number too long for 64 bits is refused instead of
    // being treated as missing, unlike r="x".
    const struct {
        QByteArray rows;
        QString result;
    } cases[] = {
        {"<row r=\"1048576\"><c><v>1</v></c></row>", "1048576: 0=1#"},
        {"<row r=\"1048577\"><c><v>1</v></c></row>", notXlsx},
        {"<row r=\"1048576\"/><row><c><v>1</v></c></row>", notXlsx},
        {"<row r=\"9223372036854775807\"/><row><c><v>1</v></c></row>", notXlsx},
        {"<row r=\"99999999999999999999\"><c><v>1</v></c></row><row><c><v>2</v></c></row>", notXlsx},
    };
    for (const auto& c : cases) {
        Package package;
        package.sheet = sheetXml(c.rows);
        // The inner check runs only if the read succeeds. A case that ought to fail but does not
        // is still caught there, because its rows cannot equal the failure message.
        const auto result = formatMessage([&] { EXPECT_EQ(describeRows(read(package)), QStringList{c.result}); });
        if (result != QStringLiteral("<no failure>")) {
            EXPECT_EQ(result, c.result) << c.rows.toStdString();
        }
    }
}

TEST(ReadXlsx, InflationIsCapped)
{
    // A megabyte of spaces deflates to a kilobyte; the reader stops at its cap.
    const auto archive = XlsxArchive::open(xlsxtest::zipEntries({{"big.xml", QByteArray(1 << 20, ' ')}}));
    qint64 seen = 0;
    // The part inflates to 1048576 bytes against a cap of 100000, so the failure comes while
    // streaming. The sink may have received data by then, but never more than the cap.
    EXPECT_EQ(formatMessage([&] { archive->stream("big.xml", [&](QByteArrayView chunk) { seen += chunk.size(); }, 100000); }),
              QStringLiteral("表格中的 big.xml 解压后过大，无法读取"));
    EXPECT_LE(seen, 100000);
    // A missing part is an empty result and not an exception, so callers can treat parts as
    // optional.
    EXPECT_FALSE(archive->read("missing.xml").has_value());

    // Inflated ahead on a helper thread: the same bytes, the same failures, and
    // a sink that fails stops the helper.
    QByteArray text;
    // Counting numbers make the text differ throughout its 3 MB, so a lost, repeated or swapped
    // chunk shows up in the comparison; a run of equal bytes would hide a swap.
    for (int i = 0; text.size() < (3 << 20); ++i) {
        text += QByteArray::number(i) + ' ';
    }
    const auto ahead = XlsxArchive::open(xlsxtest::zipEntries({{"big.xml", text}}));
    QByteArray got;
    EXPECT_TRUE(ahead->streamAhead("big.xml", [&](QByteArrayView chunk) { got.append(chunk); }));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(got == text);
    EXPECT_FALSE(ahead->streamAhead("missing.xml", [&](QByteArrayView) {}));
    EXPECT_EQ(formatMessage([&] { ahead->streamAhead("big.xml", [&](QByteArrayView) {}, 1 << 20); }),
              QStringLiteral("表格中的 big.xml 解压后过大，无法读取"));
    // Throws on the second chunk. The exception must reach the caller unchanged, and a count of
    // exactly 2 shows that the sink is not called again after it has failed.
    int chunks = 0;
    EXPECT_EQ(formatMessage([&] {
                  ahead->streamAhead("big.xml", [&](QByteArrayView) {
                      if (++chunks == 2) {
                          throw foundation::FormatFailure(QStringLiteral("stop"));
                      }
                  });
              }),
              QStringLiteral("stop"));
    EXPECT_EQ(chunks, 2);
}

TEST(PartNames, ResolveAgainstThePartThatNamesThem)
{
    // A relative target starts from the folder of the naming part, and a leading slash starts from
    // the package root. Surplus .. segments stop at that root: from xl/worksheets the four of them
    // give etc/passwd, which is still a name inside the package. Percent escapes, ? and # are kept
    // as written, since decoding is a separate step.
    const struct {
        QString part, target, resolved;
    } cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/worksheets/sheet1.xml", "../../../../etc/passwd", "etc/passwd"},
        {"xl/drawings/drawing1.xml", "../media/my%20image.png", "xl/media/my%20image.png"},
        {"xl/workbook.xml", "./a/./b/../c.xml?x#y", "xl/a/c.xml?x#y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolvePartName(c.part, c.target), c.resolved) << c.target.toStdString();
    }
    // The three escaped bytes E5 9B BE form one character, so bytes must be gathered before UTF-8
    // is decoded. FF can never occur in UTF-8 and throws.
    EXPECT_EQ(percentDecodeUtf8("xl/media/my%20image%E5%9B%BE.png"), QStringLiteral("xl/media/my image图.png"));
    EXPECT_THROW(percentDecodeUtf8("%FF"), std::runtime_error);
    EXPECT_TRUE(hasSchemeOrAuthority("https://x/y"));
    EXPECT_TRUE(hasSchemeOrAuthority("//host/y"));
    EXPECT_TRUE(hasSchemeOrAuthority("file:a"));
    // A colon after the first slash belongs to a file name and does not start a scheme.
    EXPECT_FALSE(hasSchemeOrAuthority("media/a:b.png"));
    EXPECT_EQ(relationshipsPartName("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"));
}

TEST(PartNames, LongHostileTargetsResolveInLinearTime)
{
    // Millions of dot segments in one Target attribute must not cost a copy of the rest per segment.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(resolvePartName("xl/workbook.xml", QStringLiteral("./").repeated(1'000'000) + "a.xml"), "xl/a.xml");
    // The 300000 folders are all cancelled by as many .. segments, which leaves only xl. This
    // covers removing segments, where the call before covers skipping them.
    EXPECT_EQ(resolvePartName("xl/workbook.xml",
                              QStringLiteral("x/").repeated(300'000) + QStringLiteral("../").repeated(300'000) + "b.xml"),
              "xl/b.xml");
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(ReadXlsx, BlankCellsAreLeftOutByWhatTheirTextIs)
{
    // A cell whose text is all space is not recorded, whether the space is
    // ASCII, beyond ASCII, or in a shared item; anything else is kept as written.
    Package package;
    package.sharedStrings = QByteArray("<sst><si><t xml:space=\"preserve\"> \t </t></si><si><t>&#x3000;</t></si>"
                                       "<si><t>&#160;x</t></si><si/></sst>");
    // Numeric follows the cell type alone: an untyped cell is marked even for "1,5" or a
    // full-width digit. Text is never trimmed or converted, so " -1.5E+3 " keeps its spaces and
    // the 23-digit number loses no precision.
    const struct {
        const char* name;
        QByteArray cell;
        std::optional<QString> text;  // none: left out
        bool numeric = false;
    } cases[] = {
        {"ASCII spaces", "<c><v> \t\n </v></c>", std::nullopt},
        {"empty value", "<c><v></v></c>", std::nullopt},
        {"number with spaces", "<c><v> -1.5E+3 </v></c>", QStringLiteral(" -1.5E+3 "), true},
        {"many digits", "<c><v>12345678901234567890123</v></c>", QStringLiteral("12345678901234567890123"), true},
        {"not a number", "<c><v>1,5</v></c>", QStringLiteral("1,5"), true},
        {"carriage return and tab", "<c t=\"str\"><v>&#13;&#9;</v></c>", std::nullopt},
        {"no-break space", "<c t=\"str\"><v>&#160;</v></c>", std::nullopt},
        {"ideographic space", "<c t=\"inlineStr\"><is><t>&#x3000; </t></is></c>", std::nullopt},
        {"text beside wide space", "<c t=\"str\"><v>a&#x3000;</v></c>", QStringLiteral("a\u3000")},
        {"number beyond ASCII", "<c><v>１</v></c>", QStringLiteral("１"), true},
        {"shared ASCII spaces", "<c t=\"s\"><v>0</v></c>", std::nullopt},
        {"shared wide space", "<c t=\"s\"><v>1</v></c>", std::nullopt},
        {"shared text after a no-break space", "<c t=\"s\"><v>2</v></c>", QStringLiteral("\u00A0x")},
        {"shared empty item", "<c t=\"s\"><v>3</v></c>", std::nullopt},
        {"false", "<c t=\"b\"><v>0</v></c>", QStringLiteral("FALSE")},
    };
    // The closing "end" cell keeps the row recorded. Without it a blank case would leave no row at
    // all, and rows[0] could not be examined.
    for (const auto& c : cases) {
        package.sheet = sheetXml("<row>" + c.cell + "<c t=\"str\"><v>end</v></c></row>");
        const auto table = read(package);
        // ASSERT rather than EXPECT, because the next step indexes rows[0].
        ASSERT_EQ(table.rows.size(), 1u) << c.name;
        const auto* cell = table.rows[0].cell(0);
        if (!c.text) {
            EXPECT_EQ(cell, nullptr) << c.name << ": " << (cell ? cell->text.toStdString() : "");
            continue;
        }
        ASSERT_NE(cell, nullptr) << c.name;
        EXPECT_EQ(cell->text, *c.text) << c.name;
        EXPECT_EQ(cell->numeric, c.numeric) << c.name;
    }
}

TEST(ReadXlsx, ASoundSharedTableLeavesTheSheetsOwnFailure)
{
    // The table is read beside the sheet; the sheet failing while it is read,
    // or before, is still the sheet's failure.
    QByteArray items;
    for (int i = 0; i < 20000; ++i) {
        items += "<si><t>共享 " + QByteArray::number(i) + "</t></si>";
    }
    Package package;
    package.sharedStrings = "<sst>" + items + "</sst>";
    // With nothing before it, the bad cell fails the sheet without needing the table. With index
    // 19999 first, the sheet needs the very last item before it reaches the bad cell. Both must
    // report the column past XFD, so a sound table adds no failure of its own.
    for (const QByteArray& before : {QByteArray(), QByteArray("<c t=\"s\"><v>19999</v></c>")}) {
        package.sheet = sheetXml("<row>" + before + "<c r=\"XFE1\"><v>1</v></c></row>");
        EXPECT_EQ(formatMessage([&] { read(package); }), QStringLiteral("文件不是有效的 .xlsx 表格"));
    }
}
