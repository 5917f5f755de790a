// Times the statement import's preparation on a 10,001-row statement of the
// current column set, the size of the reader benchmark's statement, with six
// pictures in a proof column, and on its CSV copies in UTF-8 and GB18030:
// reading, the sheet rules and the payload apart, then _prepareImport whole;
// and first the peak memory of an import of the workbook beside openpyxl's
// reading the same file (python3-openpyxl).
//
//   corvane_import_benchmark [runs]
#include "bench_timing.h"

#include "finance/data/statement_import/finance_import_csv.h"
#include "finance/data/statement_import/finance_import_preparation.h"
#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/data/statement_import/xlsx_reader.h"
#include "finance/models/finance_time.h"
#include "foundation/core/zip_writer.h"

#include "support/process_memory.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace finance;

// Generates one statement as rows of cells and writes it out as a workbook and as CSV text, so the
// formats are timed on the same data. A cell that starts with "#" is a number; workbook and
// csvText both decode that mark and must agree on it. The program has two modes: with --peak and a
// path it imports that one file and prints its own peak memory, and otherwise it starts itself in
// that mode through peaks, then times the stages in run. The peak is taken in separate processes
// because a process's peak never falls, and here it would include generating the data.
constexpr int kRows = 10001;  // the header and 10,000 flows
constexpr int kPictures = 6;

// The seed changes both the length and the filler letter, so the pictures differ from each other:
// seed 0 gives 2,000 times "a" in the middle, seed 5 gives 2,005 times "f".
QByteArray png(int seed)
{
    return QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(2000 + seed, char('a' + seed))
        + QByteArray::fromHex("0000000049454E44AE426082");
}

// Turns a zero-based index into a sheet column: 0 is A, 25 is Z, 26 is AA, 51 is AZ. It holds up
// to 701, which is ZZ; a third letter is not handled.
QString columnName(int index)
{
    return index < 26 ? QString(QChar('A' + index)) : QString(QChar('A' + index / 26 - 1)) + QChar('A' + index % 26);
}

// The statement's cells: text, or a number when it starts with "#".
std::vector<QStringList> statementCells()
{
    QStringList header;
    for (const auto& column : _templateColumns()) {
        header.append(column.header);
    }
    const QStringList titles{"房租", "办公用品", "微信转账", "差旅", "招待", "Salary", "报销", "广告投放", "server", "水电"};
    // The seed is fixed and the standard defines this generator's output, so the statement is the
    // same on each run and figures can be compared.
    std::mt19937 random(20261231);
    std::vector<QStringList> rows{header};
    // r is the row's number in the sheet, where the header is row 1, so the loop adds 10,000 rows.
    for (int r = 2; r <= kRows; ++r) {
        // All cells start empty and the ones below are set by position. The highest is 25, so the
        // template must have at least 26 columns.
        QStringList row(header.size());
        // One draw decides the whole row. The fields are therefore linked: a row with pick
        // divisible by 3 is an income and also gets its row number appended to the title.
        const auto pick = random();
        const bool income = pick % 3 == 0;
        // The whole part moves through 300 values and the fraction is a second of the day: r = 2
        // with pick % 86400 = 43200 gives #45660.500000. Six decimals are steps of about 0.09 s,
        // fine enough to keep single seconds apart.
        row[0] = QStringLiteral("#") + QString::number(45658 + (r % 300) + double(pick % 86400) / 86400, 'f', 6);
        row[1] = income ? "INCOME" : "OUTCOME";
        row[3] = "ALIPAY";
        row[4] = "2088001";
        // Padded to eight digits, as TX00000002 for the first flow, and unique because r does not
        // repeat.
        row[7] = QStringLiteral("TX%1").arg(r, 8, 10, QChar('0'));
        // From 0.00 to 9999.99: a remainder of 123456 becomes #1234.56.
        row[8] = QStringLiteral("#") + QString::number(double(pick % 1000000) / 100, 'f', 2);
        row[9] = titles[pick % titles.size()] + (pick % 3 == 0 ? QString::number(r) : QString());
        row[10] = pick % 2 ? QStringLiteral("张三%1").arg(r % 50) : QStringLiteral("Company %1").arg(pick % 7919);
        row[12] = QStringLiteral("Payee %1").arg(pick % 977);
        row[16] = "不需要";
        row[25] = pick % 4 == 0 ? QStringLiteral("备注 %1").arg(pick) : QString();
        rows.push_back(row);
    }
    return rows;
}

// Writes the package's parts by hand. They refer to each other by relationship ids and relative
// paths, so an id or a part name changed in one place has to change in its counterpart too. Text
// is stored inline in the cells, which saves a shared string table.
QByteArray workbook(const std::vector<QStringList>& rows)
{
    const char* sml = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const char* pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Counted from zero, as drawing anchors count, so the pictures sit in column T.
    constexpr int proofColumn = 19;  // 发票凭证
    QByteArray sheet = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + sml + "\" xmlns:r=\""
        + rel + "\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QByteArray number = QByteArray::number(qsizetype(r + 1));
        sheet += "<row r=\"" + number + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& text = rows[r][c];
            // Empty cells are left out, so a cell's column is known from its reference alone and
            // not from its order in the row.
            if (text.isEmpty()) {
                continue;
            }
            const QByteArray ref = columnName(c).toLatin1() + number;
            if (text.startsWith(u'#')) {
                sheet += "<c r=\"" + ref + "\"><v>" + text.mid(1).toLatin1() + "</v></c>";
            } else {
                // Text is escaped because a bare & or < would make the sheet malformed XML.
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text.toHtmlEscaped().toUtf8() + "</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    // rIdDrawing has to match the id in sheet1.xml.rels below, or the sheet has no link to its
    // pictures.
    sheet += "</sheetData><drawing r:id=\"rIdDrawing\"/></worksheet>";

    QByteArray drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr "
                         "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\""
        + QByteArray(rel) + "\">";
    QByteArray drawingRels = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + pkg + "\">";
    foundation::ZipEntries entries;
    for (int p = 0; p < kPictures; ++p) {
        // Anchor rows also count from zero: the six pictures land on sheet rows 3, 1503 and so on
        // to 7503, all within the 10,001 rows.
        drawing += "<xdr:oneCellAnchor><xdr:from><xdr:col>" + QByteArray::number(proofColumn)
            + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(2 + p * 1500)
            + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"100\"/><xdr:pic><xdr:nvPicPr>"
              "<xdr:cNvPr id=\"" + QByteArray::number(p + 1) + "\" name=\"p\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
              "<a:blip r:embed=\"rIdImage" + QByteArray::number(p) + "\"/></xdr:blipFill><xdr:spPr/></xdr:pic>"
              "<xdr:clientData/></xdr:oneCellAnchor>";
        // The relationship ids count from 0 and the media names from 1, so rIdImage0 points to
        // image1.png. The target is relative to xl/drawings.
        drawingRels += "<Relationship Id=\"rIdImage" + QByteArray::number(p) + "\" Type=\"" + QByteArray(rel)
            + "/image\" Target=\"../media/image" + QByteArray::number(p + 1) + ".png\"/>";
        entries.emplace_back(QStringLiteral("xl/media/image%1.png").arg(p + 1), png(p));
    }
    drawing += "</xdr:wsDr>";
    drawingRels += "</Relationships>";
    const auto rels = [&](const QByteArray& body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + pkg + "\">" + body
            + "</Relationships>";
    };
    entries.emplace_back(
        "[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        // Named as a spreadsheet program writes them, so openpyxl opens the file too.
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/drawings/drawing1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>");
    entries.emplace_back("_rels/.rels", rels(QByteArray("<Relationship Id=\"rId1\" Type=\"") + rel
                                             + "/officeDocument\" Target=\"xl/workbook.xml\"/>"));
    entries.emplace_back("xl/workbook.xml", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + sml
                                                + "\" xmlns:r=\"" + rel
                                                + "\"><sheets><sheet name=\"收支导入\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels(QByteArray("<Relationship Id=\"rId1\" Type=\"") + rel
                                                            + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"));
    entries.emplace_back("xl/worksheets/sheet1.xml", sheet);
    entries.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                         rels(QByteArray("<Relationship Id=\"rIdDrawing\" Type=\"") + rel
                              + "/drawing\" Target=\"../drawings/drawing1.xml\"/>"));
    entries.emplace_back("xl/drawings/drawing1.xml", drawing);
    entries.emplace_back("xl/drawings/_rels/drawing1.xml.rels", drawingRels);
    return foundation::writeZip(entries, foundation::ZipCompression::deflate);
}

// Cells are joined without quoting, so no cell may hold a comma, a quote or a line break. The
// generated rows hold none; a new kind of cell text has to keep to that.
QString csvText(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row) {
            // A numeric cell's date is typed as text in a CSV.
            if (cell.startsWith(u'#') && &cell == &row[0]) {
                // The address comparison picks out the first column, since cell is a reference
                // into row. The other numeric cells just lose their mark, as #1234.56 becomes
                // 1234.56. The result is dereferenced unchecked, so the serials generated for this
                // column must be ones _serialTime can convert.
                cells.append(*_serialTime(cell.mid(1), false));
            } else {
                cells.append(cell.startsWith(u'#') ? cell.mid(1) : cell);
            }
        }
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    return text;
}

QByteArray gb18030(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("GB18030", &status), ucnv_close);
    // GB18030 needs at most four bytes for a character, so four per UTF-16 unit is enough for any
    // text. The buffer is then cut to the length the converter returns.
    QByteArray out(text.size() * 4, Qt::Uninitialized);
    out.truncate(ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                 reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status));
    return out;
}

using bench::medianSeconds;

void run(const char* name, const foundation::PickedFile& file, int runs)
{
    // A fixed time keeps the outcome of the rules independent of the day the benchmark runs.
    const Instant now = parseFinanceWallTime(QStringLiteral("2026-12-31 00:00:00"));
    const FindLogin noLogin = [](const QString&) { return std::optional<AlipayImportAccount>(); };
    // A zip package starts with PK, so the bytes choose the reader and not the file name.
    const bool xlsx = file.bytes.startsWith("PK");
    const auto read = [&] {
        if (xlsx) {
            // The predicate is asked about a column's header and accepts the proof columns.
            return readXlsx(file.bytes, [](const QString& h) { return _proofColumn(_header(h)).has_value(); }, 10001);
        }
        ImportSheet sheet;
        sheet.rows = csvRows(_decodeCsv(file.bytes), 10001);
        return sheet;
    };
    // Read and parsed once outside the timers, so the rules are timed on a finished sheet and the
    // payload on a finished plan.
    const ImportSheet sheet = read();
    const FinanceImportPlan plan = parseFinanceImportSheet(sheet, std::nullopt, noLogin, now);
    const double reading = medianSeconds(runs, [&] { (void)read(); });
    const double rules = medianSeconds(runs, [&] { (void)parseFinanceImportSheet(sheet, std::nullopt, noLogin, now); });
    std::optional<ImportPayload> payload;
    // The key check takes the plan by value, as _prepareImport hands it over.
    std::vector<FinanceImportPlan> copies(std::size_t(runs), plan);
    std::size_t next = 0;
    // Each call consumes one of the copies made above, which keeps the copying out of the figure.
    // There are exactly runs copies, so the lambda must not be called more often than that.
    const double packing = medianSeconds(runs, [&] { payload = _encodePayload(_replacementPlan(std::move(copies[next++]))); });
    std::optional<ImportPreparation> whole;
    const double total = medianSeconds(runs, [&] { whole = _prepareImport({file}, now, {}, std::nullopt); });
    // payload and whole are dereferenced here, which relies on the timed lambdas having run at
    // least once; main passes no fewer than one run.
    std::printf("%-8s read %.4f s  rules %.4f s  payload %.4f s  (rules+payload)/read %.2fx  whole %.4f s  "
                "entries %zu issues %zu proofs %lld payload %lld bytes\n",
                name, reading, rules, packing, (rules + packing) / reading, total, whole->plan.entries.size(),
                whole->plan.issues.size(), static_cast<long long>(payload->proofCount),
                static_cast<long long>(payload->bytes.size()));
}

// The peak of a process that only imports `path`, next to that of openpyxl
// reading every cell of the same file (read-only mode, as scripts/bench-xlsx).
void peaks(const char* self, const QString& path, int runs)
{
    // The child must print nothing but one number on its standard output. A program that fails to
    // start or prints something else parses as 0, which is reported with its error output and
    // still returned.
    const auto peakOf = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        const long kib = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toLong();
        if (kib <= 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        }
        return kib;
    };
    // On Linux ru_maxrss is in KiB, hence the division by 1024 for both sides below.
    const QString openpyxl = QStringLiteral("import resource, sys\n"
                                            "from openpyxl import load_workbook\n"
                                            "wb = load_workbook(sys.argv[1], read_only=True)\n"
                                            "n = 0\n"
                                            "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
                                            "    for value in row:\n"
                                            "        n += 1\n"
                                            "wb.close()\n"
                                            "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n");
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so neither profits from a quieter moment.
        ours.push_back(peakOf(QString::fromLocal8Bit(self), {QStringLiteral("--peak"), path}) / 1024.0);
        theirs.push_back(peakOf(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), openpyxl, path}) / 1024.0);
    }
    const double a = bench::median(ours);
    const double b = bench::median(theirs);
    // Failed runs count as 0, so a median of 0 means openpyxl mostly gave no figure. Returning
    // here also avoids dividing by it.
    if (b <= 0) {
        std::printf("peak memory: import %.1f MiB; openpyxl did not run (python3-openpyxl missing?)\n", a);
        return;
    }
    std::printf("peak memory of the xlsx import: %.1f MiB, openpyxl reading it %.1f MiB: %.2fx (goal < 1)\n", a, b,
                a / b);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Handled before any data is generated, so the peak belongs to the import and the program's
    // own start.
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) {
        // One import of the file, then this process's peak.
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        const foundation::PickedFile picked{QStringLiteral("statement.xlsx"), file.readAll()};
        file.close();
        const Instant now = parseFinanceWallTime(QStringLiteral("2026-12-31 00:00:00"));
        const ImportPreparation prepared = _prepareImport({picked}, now, {}, std::nullopt);
        // An import without a payload prints 0, which peakOf treats as a failure, so a rejected
        // file does not pass for a cheap one.
        std::printf("%ld\n", prepared.payload ? testsupport::processMemory().peakKb : 0L);
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto rows = statementCells();
    const QString csv = csvText(rows);
    {
        // The suffix stays behind the random part because openpyxl refuses file names without a
        // spreadsheet extension. The block's end removes the file, after peaks has waited for its
        // children.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/statement-XXXXXX.xlsx"));
        if (file.open()) {
            file.write(workbook(rows));
            // The child processes open the file by its path and would miss bytes still in this
            // process's buffer.
            file.flush();
            peaks(argv[0], file.fileName(), std::max(runs, 3));
        }
    }
    run("xlsx", {QStringLiteral("statement.xlsx"), workbook(rows)}, runs);
    run("utf-8", {QStringLiteral("statement.csv"), csv.toUtf8()}, runs);
    run("gb18030", {QStringLiteral("statement.csv"), gb18030(csv)}, runs);
    return 0;
}
