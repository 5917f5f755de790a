// Files made by real spreadsheet programs (see data/make_fixtures.sh), so the
// reader is proved on packages it did not write itself.
#include "finance/data/statement_import/xlsx_reader.h"
#include "finance/data/statement_import/xlsx_writer.h"

#include "xlsx_fixture.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace finance;
using xlsxtest::describeRows;

namespace {

// A fixture that cannot be opened counts as a failure, but the caller still runs on with empty
// bytes: the ASSERT macros need a void function, so ADD_FAILURE and an empty return stand in for
// them.
QByteArray fixture(const char* name)
{
    // CORVANE_TEST_DATA_DIR has to be a string literal, since it is joined to "/" at compile time.
    QFile file(QStringLiteral(CORVANE_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

// Handed to readXlsx to pick out the picture column by an exact match of its header. In these
// fixtures that header stands in column 3, counted from zero, which is where the pictures are
// expected.
bool proofHeader(const QString& header) { return header == QStringLiteral("凭证"); }

// The rows of a CSV as Calc wrote them: plain commas, double-quoted fields.
std::vector<QStringList> parseCsv(const QByteArray& bytes)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, and the extra step of i skips
            // its twin. The field """引号""" opens, yields ", then 引号, then ", and closes, giving
            // "引号".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // A last line without a line feed is still pending here. After a closing line feed both are
    // empty, so no blank row is added.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ReadXlsxRealFiles, OpenpyxlInlineStringsDatesAndAnAnchoredPicture)
{
    const auto table = readXlsx(fixture("openpyxl_statement.xlsx"), proofHeader, 10001);
    // Dates come back as raw serials: 46082 is 2026-03-01. The blank fourth row is left out while
    // the next one keeps its sheet number, so 5 follows 3.
    EXPECT_EQ(describeRows(table), (QStringList{
        "1: 0=日期 1=摘要 2=金额 3=凭证",
        "2: 0=46082# 1=房租 March 2=1200.5#",
        "3: 0=46083# 1=办公用品 2=-86#",
        "5: 0=46085# 1=房租 March 2=0.25# 3=见附件",
    }));
    EXPECT_FALSE(table.date1904);
    // The sizes are asserted, not expected, because the lines below index [0] and must not run on
    // an empty list.
    ASSERT_EQ(table.attachments.size(), 1u);
    EXPECT_EQ(table.attachments[0].first, 2);
    ASSERT_EQ(table.attachments[0].second.size(), 1u);
    EXPECT_EQ(table.attachments[0].second[0].column, 3);
    // The hex escape ends at 89 because P is no hex digit; these four bytes open the PNG
    // signature.
    EXPECT_TRUE(table.attachments[0].second[0].file.bytes.startsWith("\x89PNG"));
    EXPECT_TRUE(table.ignoredImageColumns.empty());
}

TEST(ReadXlsxRealFiles, CalcSharedStringsFromACsv)
{
    const auto table = readXlsx(fixture("calc_statement.xlsx"), proofHeader, 10001);
    EXPECT_EQ(describeRows(table), (QStringList{
        "1: 0=日期 1=摘要 2=金额 3=凭证",
        "2: 0=46082# 1=微信转账 张三 2=1200.5#",
        "3: 0=46083# 1=含,逗号 2=-86#",
        "4: 0=46112# 1=Alipay 退款 2=0.25# 3=无",
    }));
    EXPECT_TRUE(table.attachments.empty());
}

TEST(ReadXlsxRealFiles, CalcResavedPictureKeepsItsRow)
{
    const auto table = readXlsx(fixture("calc_resaved_statement.xlsx"), proofHeader, 10001);
    // Only the header row is compared in full here; the other rows just have to be there.
    ASSERT_GE(table.rows.size(), 4u);
    EXPECT_EQ(describeRows(table).first(), "1: 0=日期 1=摘要 2=金额 3=凭证");
    ASSERT_EQ(table.attachments.size(), 1u);
    EXPECT_EQ(table.attachments[0].first, 2);
    ASSERT_EQ(table.attachments[0].second.size(), 1u);
    EXPECT_EQ(table.attachments[0].second[0].column, 3);
    EXPECT_TRUE(table.attachments[0].second[0].file.bytes.startsWith("\x89PNG"));
}

// Calc opened the writer's output and saved it as CSV: the same sheet written
// now must read back to exactly those rows.
TEST(WriteXlsxRealFiles, CalcReadsTheWriterOutputAsWeDo)
{
    // The choice is keyed by column 3 counted from zero, the fourth column 类别.
    const QByteArray written = writeXlsx({XlsxSheet{
        QStringLiteral("导入模板"),
        {{"日期", "摘要", "金额", "类别"}, {"2026-03-01", "房租, March", "1200.50", "支出"}, {"", "\"引号\"", "", "收入"}},
        20,
        {{3, XlsxChoice{false, {"支出", "收入"}}}},
    }});
    // make_fixtures.sh sets this to hand the same bytes to Calc.
    if (const QByteArray out = qgetenv("CORVANE_WRITER_SAMPLE_OUT"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(written);
    }
    // The CSV is stored, not made on the spot: a change to the rows written above also needs the
    // fixtures made again, or the comparison fails.
    const auto calcRows = parseCsv(fixture("writer_sample_by_calc.csv"));
    const auto table = readXlsx(written, [](const QString&) { return false; }, 10001);
    ASSERT_EQ(table.rows.size(), calcRows.size());
    for (std::size_t r = 0; r < calcRows.size(); ++r) {
        QStringList ours;
        for (int c = 0; c < calcRows[r].size(); ++c) {
            // The reader keeps no cell for an empty string, so a null pointer stands for an empty
            // field. In the third row that happens at columns 0 and 2; a null QString equals the
            // empty one parseCsv gives.
            const auto* cell = table.rows[r].cell(c);
            ours << (cell ? cell->text : QString());
        }
        EXPECT_EQ(ours, calcRows[r]) << "row " << r;
    }
}
