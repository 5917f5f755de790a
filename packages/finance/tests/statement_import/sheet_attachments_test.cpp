/*
 * Checks which embedded files the workbook reader finds, which row and column it ties them to, and
 * which text a broken attachment yields. Small builders produce XML fragments that nest from blip
 * to picture to anchor to drawing and end up in a Package, together with the relationships that
 * resolve their ids. read() turns the package into a SheetTable, and describe() flattens its
 * attachments into strings that keep the order found. Anchors count rows from 0 while the table
 * and the messages count them from 1, so anchor row 4 is reported as row 5.
 */
#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xlsx_reader.h"

#include "office_engine/tests/cfbf_writer.h"
#include "xlsx_fixture.h"

#include <gtest/gtest.h>

using namespace finance;
using xlsxtest::formatMessage;
using xlsxtest::inlineCell;
using xlsxtest::Package;
using xlsxtest::png;
using xlsxtest::sheetXml;

namespace {

// The fragments below use the xdr, a and r prefixes without declaring them, so each root element
// that holds them must carry this text.
const QByteArray kDrawingNs = "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                              "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Header: A 日期, B 发票 (proof), C 付款凭证 (proof), D 备注.
QByteArray header()
{
    return "<row r=\"1\">" + inlineCell("A1", "日期") + inlineCell("B1", "发票") + inlineCell("C1", "付款凭证")
        + inlineCell("D1", "备注") + "</row>";
}

// Both ends are included. Only column A is filled, so an attachment found in such a row cannot
// come from a cell of its own. The day is the last digit of the row: row 8 gets 2024-01-08.
QByteArray dataRows(int from, int to)
{
    QByteArray rows;
    for (int r = from; r <= to; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">" + inlineCell("A" + QString::number(r), "2024-01-0" + QString::number(r % 10))
            + "</row>";
    }
    return rows;
}

// Applied to the header texts above, this accepts B and C, which are columns 1 and 2. A picture in
// D therefore shows up as column 3 in ignoredImageColumns and not as an attachment.
bool isProof(const QString& text) { return text.contains(QStringLiteral("发票")) || text.contains(QStringLiteral("凭证")); }

// column and row are zero-based, so anchor(1, 4, ...) sits at B5. The same body serves both anchor
// kinds, since only the position in the from element differs between the cases here.
QByteArray anchor(int column, int row, const QByteArray& inner, const QByteArray& kind = "twoCellAnchor")
{
    return "<xdr:" + kind + "><xdr:from><xdr:col>" + QByteArray::number(column) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>"
        + QByteArray::number(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"1\" cy=\"1\"/>" + inner
        + "<xdr:clientData/></xdr:" + kind + ">";
}

// Two tests depend on the generated attributes: the id is matched with an OLE object's shapeId,
// and the name "Picture 2" is replaced to give a cell image its lookup name.
QByteArray picture(int id, const QByteArray& blip)
{
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"Picture " + QByteArray::number(id)
        + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>" + blip + "</xdr:blipFill></xdr:pic>";
}

QByteArray embed(const QByteArray& id) { return "<a:blip r:embed=\"" + id + "\"/>"; }

QByteArray drawing(const QByteArray& anchors) { return "<xdr:wsDr " + kDrawingNs + ">" + anchors + "</xdr:wsDr>"; }

// A package whose sheet has one drawing with the given anchors and media.
Package withDrawing(const QByteArray& rows, const QByteArray& anchors, const std::vector<QStringList>& drawingRels,
                    const xlsxtest::Entries& media)
{
    // Two steps of relationships lead to a picture: rIdD takes the sheet to its drawing, then
    // drawingRels takes a blip's id to a media part. Targets are relative to the part that owns
    // them, so "../media/a.png" in the drawing means xl/media/a.png.
    Package package;
    package.sheet = sheetXml(header() + rows, "<drawing r:id=\"rIdD\"/>");
    package.sheetRels = {{"rIdD", "drawing", "../drawings/drawing1.xml"}};
    package.extra = media;
    package.extra.emplace_back("xl/drawings/drawing1.xml", drawing(anchors));
    package.extra.emplace_back("xl/drawings/_rels/drawing1.xml.rels", xlsxtest::relationships(drawingRels));
    return package;
}

// A failing read throws, so the tests that expect one wrap this call in formatMessage to compare
// the text.
SheetTable read(const Package& package) { return readXlsx(package.bytes(), isProof, 10001); }

// "row: column=name ..." in the order found.
QStringList describe(const SheetTable& table)
{
    // Nothing is sorted here, so a comparison with this list also checks the order of the rows and
    // of the files in a row.
    QStringList rows;
    for (const auto& [row, files] : table.attachments) {
        QStringList items;
        for (const auto& attachment : files) {
            items << QString::number(attachment.column) + "=" + attachment.file.name;
        }
        rows << QString::number(row) + ": " + items.join(' ');
    }
    return rows;
}

// anchorAt is a zero-based column and row, in that order: {2, 3} is C4. Without it the element
// holds no position at all, and the reader has to find the place elsewhere.
QByteArray oleObject(const QByteArray& rid, int shapeId, std::optional<std::pair<int, int>> anchorAt)
{
    QByteArray xml = "<oleObject progId=\"Package\" shapeId=\"" + QByteArray::number(shapeId) + "\" r:id=\"" + rid + "\"";
    if (!anchorAt) {
        return xml + "/>";
    }
    return xml + "><objectPr defaultSize=\"0\"><anchor moveWithCells=\"1\"><from><xdr:col>" + QByteArray::number(anchorAt->first)
        + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(anchorAt->second)
        + "</xdr:row><xdr:rowOff>0</xdr:rowOff></from></anchor></objectPr></oleObject>";
}

// Puts the document into a compound file as its CONTENTS stream, so the reader must unwrap it
// before it can see the PDF.
QByteArray oleFile(const QByteArray& document) { return cfbftest::compoundFile({{"CONTENTS", document}}).bytes; }

} // namespace

// Seven pictures go in and three attachments come out. Row 6 lists column 2 before column 1
// because the files follow the order of the anchors in the drawing, not the column order. The
// picture with an absolute anchor has no cell, so it adds nothing, and no error either.
TEST(SheetAttachments, DrawingPicturesInEveryAnchorKind)
{
    const auto anchors = anchor(1, 4, picture(2, embed("rId1"))) + anchor(2, 5, picture(3, embed("rId2")), "oneCellAnchor")
        + anchor(1, 5, picture(4, embed("rId1")))  // the same part at a second cell
        + "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/>" + picture(5, embed("rId1")) + "</xdr:absoluteAnchor>"
        + anchor(1, 0, picture(6, embed("rId1")))  // at the header row: ignored completely
        + anchor(3, 6, picture(7, embed("rIdMissing")));  // not a proof column: only noted
    // rIdMissing is left out of these relationships on purpose: its picture sits in column 3,
    // outside the proof columns, and the read must succeed without resolving it.
    const auto package = withDrawing(dataRows(2, 8), anchors,
                                     {{"rId1", "image", "../media/image1.png"}, {"rId2", "image", "../media/photo.jpeg"}},
                                     {{"xl/media/image1.png", png()}, {"xl/media/photo.jpeg", xlsxtest::jpeg()}});
    const auto table = read(package);
    // The extension is normalised on the way: photo.jpeg is listed as photo.jpg.
    EXPECT_EQ(describe(table), (QStringList{"5: 1=image1.png", "6: 2=photo.jpg 1=image1.png"}));
    EXPECT_EQ(table.ignoredImageColumns, std::vector<qint64>{3});
    // One part, one file object: both rows share its bytes.
    EXPECT_EQ(table.attachments[0].second[0].file.bytes.constData(), table.attachments[1].second[1].file.bytes.constData());
    // Equal pointers alone would also hold for two wrong buffers, so the content is compared as
    // well.
    EXPECT_EQ(table.attachments[0].second[0].file.bytes, png());
}

// Two objects must give exactly two files. The first appears twice, as choice and as fallback, but
// both name rIdO1 and count once. Each object also has a preview picture, which must be recognised
// as such and left out.
TEST(SheetAttachments, OleObjectsWithTheirPreviewsAndFallbacks)
{
    // Chosen form with an anchor at C4, fallback without one; a preview picture
    // (cNvPr id = shapeId) and one tied by compatExt spid; a second object placed
    // only by the legacy drawing at C8.
    const auto sheet = sheetXml(header() + dataRows(2, 9),
                                "<drawing r:id=\"rIdD\"/><legacyDrawing r:id=\"rIdV\"/>"
                                "<oleObjects><mc:AlternateContent xmlns:mc=\"mc\"><mc:Choice Requires=\"x14\">"
                                + oleObject("rIdO1", 1025, std::pair{2, 3}) + "</mc:Choice><mc:Fallback>"
                                + oleObject("rIdO1", 1025, std::nullopt) + "</mc:Fallback></mc:AlternateContent>"
                                + oleObject("rIdO2", 1026, std::nullopt) + "</oleObjects>");
    // The previews are tied to their objects in different ways: the first by its id 1025, the
    // second by the spid that ends in 1026, because its own id is 40. Both show image9.emf, whose
    // bytes are no proof file, so a preview taken for an attachment would make the read fail.
    const auto previews = anchor(2, 3, picture(1025, embed("rIdP")))
        + anchor(2, 7, "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"40\" name=\"x\"><a:extLst><a:ext><a14:compatExt xmlns:a14=\"a14\" "
                       "spid=\"_x0000_s1026\"/></a:ext></a:extLst></xdr:cNvPr></xdr:nvPicPr><xdr:blipFill>"
                       + embed("rIdP") + "</xdr:blipFill></xdr:pic>");
    // A legacy anchor lists the left column, an offset, the top row and an offset, then the same
    // for the opposite corner. "2, 0, 7, 0" is thus column 2, row 7, or C8. Shape 1025 is placed
    // at B2 here, which must lose to the C4 given by the object's own anchor.
    const auto vml = QByteArray("<xml xmlns:v=\"v\" xmlns:x=\"x\"><v:shape id=\"_x0000_s1026\"><x:ClientData><x:Anchor>2, 0, 7, 0, 3, 0, 9, 0"
                                "</x:Anchor></x:ClientData></v:shape><v:shape id=\"_x0000_s1025\"><x:ClientData><x:Anchor>1, 0, 1, 0"
                                "</x:Anchor></x:ClientData></v:shape></xml>");
    Package package;
    package.sheet = sheet;
    package.sheetRels = {{"rIdD", "drawing", "../drawings/drawing1.xml"}, {"rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                         {"rIdO1", "oleObject", "../embeddings/oleObject1.bin"}, {"rIdO2", "oleObject", "../embeddings/Microsoft_Word.bin"}};
    package.extra = {{"xl/drawings/drawing1.xml", drawing(previews)},
                     {"xl/drawings/_rels/drawing1.xml.rels", xlsxtest::relationships({{"rIdP", "image", "../media/image9.emf"}})},
                     {"xl/drawings/vmlDrawing1.vml", vml},
                     {"xl/media/image9.emf", "not a proof"},
                     {"xl/embeddings/oleObject1.bin", oleFile(xlsxtest::pdf())},
                     {"xl/embeddings/Microsoft_Word.bin", oleFile(xlsxtest::pdf(40))}};
    // The names keep the stem of the part but take the extension from the content: both .bin parts
    // hold a PDF.
    EXPECT_EQ(describe(read(package)), (QStringList{"4: 2=oleObject1.pdf", "8: 2=Microsoft_Word.pdf"}));
}

// B9 finds its picture by name: ID_A leads to the cell image called ID_A, then through rId1 to a
// target whose %20 must be decoded. C9 goes by index: vm 1 is the first valueMetadata block, its
// entry with t 2 means the second type, XLRICHVALUE, whose block 0 gives i 1. Rich value 1 has
// structure 1, where the second key is the image identifier, so its second value, 0, selects the
// first rel and image3.jpeg.
TEST(SheetAttachments, CellImagesOfWpsAndExcelComeFirst)
{
    // The entries for XLDAPR and the _error structure are decoys placed first, so a reader that
    // takes the first type or the first rich value ends at no picture.
    Package package;
    package.sheet = sheetXml(header() + dataRows(2, 8)
                             + "<row r=\"9\"><c r=\"B9\" t=\"str\"><f>_xlfn.DISPIMG(\"ID_A\",1)</f><v>=DISPIMG(\"ID_A\",1)</v></c>"
                               "<c r=\"C9\" vm=\"1\" t=\"e\"><v>#VALUE!</v></c><c r=\"D9\" vm=\"1\"/></row>",
                             "<drawing r:id=\"rIdD\"/>");
    package.sheetRels = {{"rIdD", "drawing", "../drawings/drawing1.xml"}};
    package.workbookRels = {{"rIdC", "cellImage", "cellimages.xml"},
                            {"rIdM", "sheetMetadata", "metadata.xml"},
                            {"rIdV", "rdRichValue", "richData/rdrichvalue.xml"},
                            {"rIdS", "rdRichValueStructure", "richData/rdrichvaluestructure.xml"},
                            {"rIdR", "richValueRel", "richData/richValueRel.xml"}};
    package.extra = {
        {"xl/cellimages.xml", "<etc:cellImages xmlns:etc=\"e\" " + kDrawingNs + "><etc:cellImage>" + picture(2, embed("rId1"))
                                   .replace("Picture 2", "ID_A") + "</etc:cellImage></etc:cellImages>"},
        {"xl/_rels/cellimages.xml.rels", xlsxtest::relationships({{"rId1", "image", "media/wps%20pic.png"}})},
        {"xl/media/wps pic.png", png('w')},
        {"xl/metadata.xml", "<metadata><metadataTypes><metadataType name=\"XLDAPR\"/><metadataType name=\"XLRICHVALUE\"/></metadataTypes>"
                            "<futureMetadata name=\"XLDAPR\"><bk/></futureMetadata><futureMetadata name=\"XLRICHVALUE\"><bk><extLst><ext>"
                            "<xlrd:rvb xmlns:xlrd=\"x\" i=\"1\"/></ext></extLst></bk></futureMetadata><valueMetadata><bk>"
                            "<rc t=\"1\" v=\"0\"/><rc t=\"2\" v=\"0\"/></bk></valueMetadata></metadata>"},
        {"xl/richData/rdrichvalue.xml", "<rvData><rv s=\"0\"><v>9</v></rv><rv s=\"1\"><v>5</v><v>0</v></rv></rvData>"},
        {"xl/richData/rdrichvaluestructure.xml", "<rvStructures><s t=\"_error\"><k n=\"errorType\"/></s><s t=\"_localImage\">"
                                                 "<k n=\"CalcOrigin\"/><k n=\"_rvRel:LocalImageIdentifier\"/></s></rvStructures>"},
        {"xl/richData/richValueRel.xml", "<richValueRels xmlns:r=\"r\"><rel r:id=\"rId1\"/></richValueRels>"},
        {"xl/richData/_rels/richValueRel.xml.rels", xlsxtest::relationships({{"rId1", "image", "../media/image3.jpeg"}})},
        {"xl/media/image3.jpeg", xlsxtest::jpeg()},
        {"xl/media/image1.png", png()},
        {"xl/drawings/drawing1.xml", drawing(anchor(1, 2, picture(5, embed("rId1"))))},
        {"xl/drawings/_rels/drawing1.xml.rels", xlsxtest::relationships({{"rId1", "image", "../media/image1.png"}})},
    };
    const auto table = read(package);
    // The in-cell pictures of row 9 come before the drawing picture of row 3.
    EXPECT_EQ(describe(table), (QStringList{"9: 1=wps pic.png 2=image3.jpg", "3: 1=image1.png"}));
    // D9 carries the same vm as C9 but lies outside the proof columns, so it is noted here and
    // gives no file.
    EXPECT_EQ(table.ignoredImageColumns, std::vector<qint64>{3});
    EXPECT_EQ(table.rows.back().cells.size(), 1u); // only A9's date; the picture cells record no text
}

TEST(SheetAttachments, FailuresNameTheirRow)
{
    // The picture stands at B5, so each case built with this must report row 5, whatever is wrong
    // with the file behind it.
    const auto drawn = [](const QByteArray& blip, const std::vector<QStringList>& rels, const xlsxtest::Entries& media) {
        return withDrawing(dataRows(2, 6), anchor(1, 4, picture(2, blip)), rels, media);
    };
    // Puts the formula into row 7 as the sheet's only data cell. The column decides the outcome: B
    // and C are proof columns, D is not.
    const auto cellFormula = [](const QByteArray& formula, const QString& column) {
        Package package;
        package.sheet = sheetXml(header() + "<row r=\"7\"><c r=\"" + column.toUtf8() + "7\" t=\"str\"><f>" + formula
                                 + "</f><v>0</v></c></row>");
        return package;
    };
    // The message is compared as a whole, so the row prefix and the exact wording both count. An
    // external relationship and a linked blip get different texts: the first speaks of a file, the
    // second of a picture. The compound file cut to 700 bytes keeps its 512-byte header but not
    // one full sector after it.
    const struct {
        const char* name;
        Package package;
        QString message;
    } cases[] = {
        {"missing file", drawn(embed("rId1"), {{"rId1", "image", "../media/gone.png"}}, {}), "第 5 行：缺少附件原文件"},
        {"no relationship", drawn(embed("rId9"), {{"rId1", "image", "../media/a.png"}}, {}), "第 5 行：找不到内嵌附件，请重新插入"},
        {"external", drawn(embed("rId1"), {{"rId1", "image", "https://example.com/a.png", "External"}}, {}),
         "第 5 行：请嵌入文件本身，不能使用外部链接"},
        {"absolute URI", drawn(embed("rId1"), {{"rId1", "image", "file:///C:/a.png"}}, {}),
         "第 5 行：请嵌入文件本身，不能使用外部链接"},
        {"linked picture", drawn("<a:blip r:link=\"rId1\"/>", {{"rId1", "image", "a.png"}}, {}),
         "第 5 行：请嵌入图片本身，不能使用外部链接"},
        {"not a proof file", drawn(embed("rId1"), {{"rId1", "image", "../media/a.gif"}}, {{"xl/media/a.gif", "GIF89a......"}}),
         "第 5 行：请嵌入完整的 PNG、JPG 或 PDF 文件"},
        {"broken compound file", drawn(embed("rId1"), {{"rId1", "image", "../media/a.bin"}},
                                       {{"xl/media/a.bin", oleFile(xlsxtest::pdf()).left(700)}}),
         "第 5 行：票据文件或索引损坏，请重新嵌入"},
        {"IMAGE formula", cellFormula("_xlfn.IMAGE(\"https://x/a.png\")", "C"), "第 7 行：请嵌入图片文件，不能使用外部链接"},
        {"DISPIMG without cell images", cellFormula("DISPIMG(\"ID_X\",1)", "B"), "第 7 行：找不到内嵌附件，请重新插入"},
        {"in-cell picture without metadata", [] {
             // Neither helper above writes a vm attribute, so this case builds its sheet on the
             // spot. The index points into metadata that the package does not have.
             Package package;
             package.sheet = sheetXml(header() + "<row r=\"3\"><c r=\"B3\" vm=\"1\"/></row>");
             return package;
         }(), "第 3 行：找不到内嵌附件，请重新插入"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMessage([&] { read(c.package); }), c.message) << c.name;
    }

    // Outside the proof columns the same formula only notes its column.
    const auto table = read(cellFormula("_xlfn.IMAGE(\"https://x/a.png\")", "D"));
    EXPECT_TRUE(table.attachments.empty());
    // The very formula that fails in column C is accepted in D, index 3, so the check for proof
    // columns comes before the refusal of links.
    EXPECT_EQ(table.ignoredImageColumns, std::vector<qint64>{3});

    // A DISPIMG name missing from a present cell-image part.
    auto unknown = cellFormula("DISPIMG(\"ID_X\",1)", "B");
    // Here the workbook does point to a cell-image part, but it holds no picture. The user gets
    // the same text as when there is no such part.
    unknown.workbookRels = {{"rIdC", "CELLIMAGE", "cellimages.xml"}};
    unknown.extra = {{"xl/cellimages.xml", "<cellImages/>"}};
    EXPECT_EQ(formatMessage([&] { read(unknown); }), QStringLiteral("第 7 行：找不到内嵌附件，请重新插入"));
}

// A drawing belongs to the whole sheet, so when it cannot be loaded there is no row to name, and
// the message starts without one.
TEST(SheetAttachments, DrawingFailuresAreNotTiedToARow)
{
    Package missingDrawing;
    missingDrawing.sheet = sheetXml(header(), "<drawing r:id=\"rIdD\"/>");
    missingDrawing.sheetRels = {{"rIdD", "drawing", "../drawings/none.xml"}};
    EXPECT_EQ(formatMessage([&] { read(missingDrawing); }), QStringLiteral("缺少附件索引，请重新嵌入文件"));

    // A drawing element without its id is a broken package, not a format
    // failure with a user's text: it reaches the caller as it is.
    for (const char* element : {"<drawing/>", "<legacyDrawing/>"}) {
        Package noId;
        noId.sheet = sheetXml(header(), element);
        const QString message = formatMessage([&] { read(noId); });
        // Only the prefix that formatMessage gives to other exceptions is checked, since the rest
        // of the text is not meant for users.
        EXPECT_TRUE(message.startsWith(QStringLiteral("<other: "))) << element << ": " << message.toStdString();
    }
}

// The part is one byte over the limit, so the test also pins the limit as the largest size
// allowed. The anchor at row 1 makes the message name row 2, along with the part that is too
// large.
TEST(SheetAttachments, OversizedEmbeddedPartIsRefused)
{
    // About 64 MiB of zeros deflate to some 64 KiB.
    const auto package = withDrawing(dataRows(2, 3), anchor(1, 1, picture(2, embed("rId1"))),
                                     {{"rId1", "image", "../media/bomb.png"}},
                                     {{"xl/media/bomb.png", QByteArray(XlsxArchive::kMaxEntryBytes + 1, '\0')}});
    EXPECT_EQ(formatMessage([&] { read(package); }), QStringLiteral("第 2 行：表格中的 xl/media/bomb.png 解压后过大，无法读取"));
}
