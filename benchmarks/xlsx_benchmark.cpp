// Times the statement reader on a large statement it builds itself, beside a
// floor: inflating the sheet and one pass of a byte scan over it (no reader
// can do less), and beside XML parsers given handlers that do nothing: expat,
// Qt's stream reader and our own scanner. Writes the file so
// scripts/bench-xlsx can time other readers on the very same bytes.
//
//   corvane_xlsx_benchmark <out.xlsx> [runs]
#include "bench_timing.h"

#include "finance/data/statement_import/xlsx_archive.h"
#include "finance/data/statement_import/xlsx_reader.h"
#include "finance/data/statement_import/xml_events.h"
#include "finance/data/statement_import/xml_scanner.h"
#include "foundation/core/zip_writer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Rows are numbered from 1, so this is also the last row number, and the reader's row count has to
// equal it for a zero exit code.
constexpr int kRows = 10001;  // the header and 10,000 flows
constexpr int kColumns = 12;
constexpr int kPictures = 6;
// Zero-based, as drawing anchors count columns: 'A' + 11 is L. It has to stay the column whose
// header main's predicate accepts.
constexpr int kProofColumn = 11;  // L

// Single letters only, so it holds for indexes 0 to 25.
QString columnName(int index) { return QString(QChar('A' + index)); }

// Fixed bytes at both ends with a filler between them, not a real picture. The seed changes both
// length and letter: 0 gives 2000 times 'a', 5 gives 2005 times 'f', so no two pictures are equal.
QByteArray png(int seed)
{
    return QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(2000 + seed, char('a' + seed))
        + QByteArray::fromHex("0000000049454E44AE426082");
}

// The sheet is written first, because its cells hand out the shared string indexes; the string
// table can follow only when all texts are known. Then come the drawing with its pictures and the
// parts that link everything by relationship ids, and last the zip.
QByteArray buildStatement()
{
    const char* sml = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const char* pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QStringList words{"房租", "办公用品", "微信转账", "支付宝", "Alipay", "refund", "差旅", "招待", "Salary", "报销",
                            "广告投放", "server", "水电", "快递", "会员"};
    // A fixed seed gives the same cell values in every run, so timings taken on different days
    // compare the same statement.
    std::mt19937 random(20261231);

    // About a third of the text cells are unique, the rest repeat a few phrases.
    std::vector<QString> strings;
    QHash<QString, int> indexOf;
    // Returns the index of a text in the string table, adding it on first use. The twelve headers
    // take 0 to 11, so the first text of row 2, TX00000002, gets 12; a repeated text gets its old
    // index back.
    auto share = [&](const QString& text) {
        const auto found = indexOf.constFind(text);
        if (found != indexOf.cend()) {
            return *found;
        }
        indexOf.insert(text, int(strings.size()));
        strings.push_back(text);
        return int(strings.size()) - 1;
    };
    QByteArray sheet;
    sheet.reserve(8 * 1024 * 1024);
    sheet += QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet xmlns=\"") + sml
        + "\" xmlns:r=\"" + rel + "\"><sheetData>";
    const QStringList header{"日期", "流水号", "摘要", "对方户名", "收入", "支出", "余额", "渠道", "类别", "备注", "经办人", "凭证"};
    // Counts every use of a shared string, repeats included: 12 headers plus 7 text cells in each
    // of 10,000 rows make 70,012.
    int sharedRefs = 0;
    for (int r = 1; r <= kRows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray ref = columnName(c).toLatin1() + QByteArray::number(r);
            // The cell holds the index, not the text: B2 becomes a cell of type s with the value
            // 12. This and the next lambda use the current ref, so they are made anew for each
            // cell.
            auto text = [&](const QString& value) {
                ++sharedRefs;
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(share(value)) + "</v></c>";
            };
            // The style is an index into cellXfs of styles.xml; 0 is the default there, so the
            // attribute is left out.
            auto number = [&](const QByteArray& value, int style = 0) {
                sheet += "<c r=\"" + ref + "\"" + (style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray())
                    + "><v>" + value + "</v></c>";
            };
            if (r == 1) {
                text(header[c]);
                continue;
            }
            // Drawn for every cell, even where the column ignores it, so a data row always takes
            // twelve numbers and a change to one column's formula leaves the other columns' values
            // alone.
            const auto pick = random();
            switch (c) {
            // Day numbers from 45658 to 46022, repeating every 365 rows; row 2 gets 45660. Style 1
            // is what makes them dates.
            case 0: number(QByteArray::number(45658 + (r % 365)), 1); break;
            // Differs in each row, so this column alone adds 10,000 unique strings.
            case 1: text(QStringLiteral("TX%1").arg(r, 8, 10, QChar('0'))); break;
            // There are 15 words, a multiple of 3, so the row number is only ever added to words
            // 0, 3, 6, 9 and 12. A pick of 18 in row 20 takes word 3 and gives 支付宝20.
            case 2: text(words[pick % words.size()] + (pick % 3 == 0 ? QString::number(r) : QString())); break;
            // Odd picks share 50 names, even ones spread over at most 7,919.
            case 3: text(pick % 2 ? QStringLiteral("张三%1").arg(r % 50) : QStringLiteral("Company %1").arg(pick % 7919)); break;
            // Whole cents divided by 100: a pick of 123456 becomes 1234.56, and the largest amount
            // is 9999.99.
            case 4: number(QByteArray::number(double(pick % 1000000) / 100, 'f', 2)); break;
            case 5: number(QByteArray::number(double((pick >> 8) % 100000) / 100, 'f', 2)); break;
            // The balance is drawn on its own and does not follow from the income and expense
            // beside it.
            case 6: number(QByteArray::number(double(pick % 99999999) / 100, 'f', 2)); break;
            case 7: text(words[(pick >> 4) % 5]); break;
            case 8: text(words[(pick >> 6) % words.size()]); break;
            // One note in four carries the whole random number and so hardly ever repeats; the
            // others share one text.
            case 9: text(pick % 4 == 0 ? QStringLiteral("备注 %1").arg(pick) : QStringLiteral("无")); break;
            case 10: text(QStringLiteral("经办%1").arg(pick % 9)); break;
            // No cell is written here, not even an empty one, so a data row has 11 cells. The
            // drawing places the pictures by row and column.
            default: break;  // the proof column holds pictures only
            }
        }
        sheet += "</row>";
    }
    // The drawing's id is resolved in sheet1.xml.rels further down, so the two have to match.
    sheet += "</sheetData><drawing r:id=\"rIdDrawing\"/></worksheet>";

    QByteArray shared = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst xmlns=\"") + sml
        + "\" count=\"" + QByteArray::number(sharedRefs) + "\" uniqueCount=\"" + QByteArray::number(qsizetype(strings.size()))
        + "\">";
    // The order must stay that of the vector, since a cell finds its text by position.
    for (const auto& s : strings) {
        shared += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    }
    shared += "</sst>";

    QByteArray drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><xdr:wsDr "
                         "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\""
        + QByteArray(rel) + "\">";
    QByteArray drawingRels = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + pkg + "\">";
    std::vector<std::pair<QString, QByteArray>> entries;
    for (int p = 0; p < kPictures; ++p) {
        // Gives 2, 1502, ... 7502, which are the sheet rows 3 to 7503. The rows differ, so six
        // pictures mean six rows with files. A seventh would still fit at 9002, but an eighth at
        // 10502 would lie below the last row.
        const int row = 2 + p * 1500;  // zero-based anchor row
        drawing += "<xdr:oneCellAnchor><xdr:from><xdr:col>" + QByteArray::number(kProofColumn)
            + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(row)
            + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"100\"/><xdr:pic><xdr:nvPicPr>"
              "<xdr:cNvPr id=\"" + QByteArray::number(p + 1) + "\" name=\"p\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
              "<a:blip r:embed=\"rIdImage" + QByteArray::number(p) + "\"/></xdr:blipFill><xdr:spPr/></xdr:pic>"
              "<xdr:clientData/></xdr:oneCellAnchor>";
        // The id joins the picture in the drawing to its file: rIdImage0 leads to image1.png.
        // Targets are relative to the folder of the drawing, hence the step up to xl/media.
        drawingRels += "<Relationship Id=\"rIdImage" + QByteArray::number(p) + "\" Type=\"" + QByteArray(rel)
            + "/image\" Target=\"../media/image" + QByteArray::number(p + 1) + ".png\"/>";
        entries.emplace_back(QStringLiteral("xl/media/image%1.png").arg(p + 1), png(p));
    }
    drawing += "</xdr:wsDr>";
    drawingRels += "</Relationships>";

    auto rels = [&](const QByteArray& body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + pkg + "\">" + body
            + "</Relationships>";
    };
    entries.emplace_back("[Content_Types].xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                         "<Override PartName=\"/xl/workbook.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                         "<Override PartName=\"/xl/sharedStrings.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
                         "<Override PartName=\"/xl/styles.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                         "<Override PartName=\"/xl/drawings/drawing1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>");
    entries.emplace_back("_rels/.rels", rels(QByteArray("<Relationship Id=\"rId1\" Type=\"") + rel
                                             + "/officeDocument\" Target=\"xl/workbook.xml\"/>"));
    entries.emplace_back("xl/workbook.xml", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + sml
                                                + "\" xmlns:r=\"" + rel
                                                + "\"><sheets><sheet name=\"流水\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    entries.emplace_back("xl/_rels/workbook.xml.rels",
                         rels(QByteArray("<Relationship Id=\"rId1\" Type=\"") + rel
                              + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                              + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
                              + "/styles\" Target=\"styles.xml\"/>"));
    // Cells with s="1" use the second entry of cellXfs, which points to number format 164,
    // yyyy-mm-dd. An entry put in front of it would take the dates their format.
    entries.emplace_back("xl/styles.xml",
                         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"") + sml
                             + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                               "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                               "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
                               "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders>"
                               "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf/>"
                               "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>");
    entries.emplace_back("xl/worksheets/sheet1.xml", sheet);
    entries.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                         rels(QByteArray("<Relationship Id=\"rIdDrawing\" Type=\"") + rel
                              + "/drawing\" Target=\"../drawings/drawing1.xml\"/>"));
    entries.emplace_back("xl/sharedStrings.xml", shared);
    entries.emplace_back("xl/drawings/drawing1.xml", drawing);
    entries.emplace_back("xl/drawings/_rels/drawing1.xml.rels", drawingRels);
    // Goes to stderr, so stdout carries only the results.
    std::fprintf(stderr, "statement: %d rows, %d columns, %zu unique of %d shared strings, %d pictures\n", kRows,
                 kColumns, strings.size(), sharedRefs, kPictures);
    // Deflated, so that every reader has to inflate the sheet and the floor includes that work.
    return foundation::writeZip(entries, foundation::ZipCompression::deflate);
}

using bench::medianSeconds;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.xlsx> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // Built once and kept in memory; every contender below reads these bytes, not the file.
    const QByteArray bytes = buildStatement();
    QFile out(QString::fromLocal8Bit(argv[1]));
    // A short write counts as a failure too, so no truncated statement is left to be timed by
    // other readers.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    out.close();

    std::size_t rows = 0;
    std::size_t files = 0;
    // The only contender that does the whole job, from archive to rows and attachments. The
    // predicate marks the column headed 凭证 as the one with files. Both counts are checked at exit.
    const double reader = medianSeconds(runs, [&] {
        const auto table = finance::readXlsx(bytes, [](const QString& h) { return h == QStringLiteral("凭证"); }, kRows);
        rows = table.rows.size();
        files = table.attachments.size();
    });
    const auto sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    std::size_t tags = 0;
    // Opening the archive is part of the timed work here and in each pass below, so all of them
    // pay for it alike. The counter is reset inside, so it holds one pass and not the sum of the
    // runs.
    const double floor = medianSeconds(runs, [&] {
        const auto archive = finance::XlsxArchive::open(bytes);
        tags = 0;
        archive->stream(sheetPart, [&](QByteArrayView chunk) {
            for (const char c : chunk) {
                tags += c == '<';
            }
        });
    });
    std::size_t expatTags = 0;
    const double expat = medianSeconds(runs, [&] {
        const auto archive = finance::XlsxArchive::open(bytes);
        // A new parser for each run, since expat takes no further input once a document is
        // finished. Creating and freeing it is timed as well.
        XML_Parser parser = XML_ParserCreate("UTF-8");
        expatTags = 0;
        // Expat's handlers are C function pointers and so cannot capture; the counter reaches them
        // as the user data in their first argument.
        XML_SetUserData(parser, &expatTags);
        XML_SetElementHandler(
            parser, [](void* count, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(count); },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        archive->stream(sheetPart, [&](QByteArrayView chunk) {
            // The 0 says more is to come: a chunk may end in the middle of a tag, and expat keeps
            // the state until the next one.
            if (XML_Parse(parser, chunk.data(), int(chunk.size()), 0) != XML_STATUS_OK) {
                throw std::runtime_error("expat failed");
            }
        });
        // An empty last call with the final flag set ends the document.
        XML_Parse(parser, nullptr, 0, 1);
        XML_ParserFree(parser);
    });
    qint64 qtEvents = 0;
    const double qt = medianSeconds(runs, [&] {
        const auto archive = finance::XlsxArchive::open(bytes);
        qtEvents = 0;
        // Counts every event, whatever its kind, so this number is not comparable with the start
        // tags of the other two.
        finance::streamXmlEntry(*archive, sheetPart, [&](const finance::XmlEvent&) { ++qtEvents; });
    });
    // The handler type the scanner is compiled against. It does no more than count start tags, as
    // the expat handler does.
    struct Empty {
        std::size_t starts = 0;
        void startElement(const finance::XmlScanTag&) { ++starts; }
        void endElement(const finance::XmlScanName&) {}
        void text(std::string_view) {}
    } empty;
    const double scanner = medianSeconds(runs, [&] {
        const auto archive = finance::XlsxArchive::open(bytes);
        empty.starts = 0;
        finance::XmlScanner<Empty> scan(empty);
        // One scanner takes all chunks of a run in order, and finish comes after the last.
        archive->stream(sheetPart, [&](QByteArrayView chunk) { scan.feed({chunk.data(), std::size_t(chunk.size())}); });
        scan.finish();
    });
    // The counts check the parsers against each other. The sheet has 230,028 elements: 3 outside
    // the rows, 10,001 rows, and 110,012 cells with a value each. Every element but the drawing
    // has an end tag, and the XML declaration adds one more '<', so the byte scan finds twice as
    // many, 460,056.
    std::printf("rows %zu, rows with files %zu, '<' %zu, expat starts %zu, scanner starts %zu, Qt events %lld\n", rows,
                files, tags, expatTags, empty.starts, static_cast<long long>(qtEvents));
    std::printf("readXlsx %.4f s\nfloor %.4f s (inflate + one byte scan)\n", reader, floor);
    std::printf("expat, empty handlers %.4f s\nQt reader, empty handlers %.4f s\nscanner, empty handlers %.4f s\n", expat, qt,
                scanner);
    // Fails when the reader lost a row or a picture, since its time would mean nothing then. The
    // timings themselves do not affect the exit code.
    return rows == std::size_t(kRows) && files == std::size_t(kPictures) ? 0 : 1;
}
