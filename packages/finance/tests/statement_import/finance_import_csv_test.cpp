/*
 * Checks the two steps from CSV bytes to rows: _decodeCsv makes text from UTF-8 or GB18030 bytes,
 * and csvRows splits text into numbered rows of cells. shape flattens the rows to strings so that
 * a whole table compares in one assertion, and gb18030 makes encoded input through ICU.
 */
#include "finance/data/statement_import/finance_import_csv.h"

#include "finance_failure.h"

#include <QStringList>

#include <unicode/ucnv.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace finance;
using finance::testing::formatMessage;

QString u(const char* text) { return QString::fromUtf8(text); }

// Row number, then each present cell as "column=text".
QStringList shape(const std::vector<SheetRow>& rows)
{
    QStringList out;
    for (const SheetRow& row : rows) {
        QStringList cells{QString::number(row.number)};
        for (const auto& [column, cell] : row.cells) {
            EXPECT_FALSE(cell.numeric);
            cells.append(QString::number(column) + u'=' + cell.text);
        }
        out.append(cells.join(u'|'));
    }
    return out;
}

QByteArray gb18030(const QString& text)
{
    // ICU calls do nothing once the status holds a failure, so it must start at zero, and one
    // check after the last call covers both.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("GB18030", &status), ucnv_close);
    // A UTF-16 unit takes at most four bytes in GB18030; the spare four leave room for the
    // terminating zero.
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const auto length = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.truncate(length);
    return out;
}

TEST(CsvRows, Splitting)
{
    struct Case {
        const char* name;
        QString text;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"quoted comma and doubled quotes", u("a,\"b,\"\"c\"\"\",  ,"), {u("1|0=a|1=b,\"c\"")}},
        {"field over two lines", u("\"x\ny\",1\nz"), {u("1|0=x\ny|1=1"), u("3|0=z")}},
        {"carriage return inside quotes does not count", u("\"x\ry\"\nz"), {u("1|0=x\ry"), u("2|0=z")}},
        {"crlf", u("a\r\n"), {u("1|0=a")}},
        {"cr", u("a\r"), {u("1|0=a")}},
        {"lf", u("a\n"), {u("1|0=a")}},
        {"no final line break", u("a\nb"), {u("1|0=a"), u("2|0=b")}},
        {"mixed endings count lines", u("a\r\rb\r\n\nc"), {u("1|0=a"), u("3|0=b"), u("5|0=c")}},
        {"blank rows skipped", u("\n,,\n  , \nh\n"), {u("4|0=h")}},
        {"byte-order mark dropped", QChar(0xFEFF) + u("h,i"), {u("1|0=h|1=i")}},
        {"white space kept", u(" a ,b"), {u("1|0= a |1=b")}},
        {"quote mid-field", u("ab\"c,d\"e"), {u("1|0=abc,de")}},
        {"unterminated quote", u("a,\"b\nc"), {u("1|0=a|1=b\nc")}},
        {"semicolons and tabs are text", u("a;b\tc"), {u("1|0=a;b\tc")}},
        {"short and long rows", u("a,b,c\n,,d"), {u("1|0=a|1=b|2=c"), u("2|2=d")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(csvRows(c.text, 10001)), c.rows);
    }
}

TEST(CsvRows, RowLimitCountsOnlyKeptRows)
{
    QString text;
    for (int i = 0; i < 10001; ++i) {
        text += u("r,") + QString::number(i) + u("\n\n");
    }
    const auto rows = csvRows(text, 10001);
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows.back().number, 20001);
    EXPECT_EQ(formatMessage([&] { csvRows(text + u("one more"), 10001); }), u("表格超过 10001 行，请拆分后再导入"));
    // A row of blank cells beyond the limit is not counted, so nothing is thrown.
    EXPECT_EQ(formatMessage([&] { csvRows(text + u(" , \n"), 10001); }), u("<ok>"));
}

TEST(DecodeCsv, Utf8WithMarkAndGbkGiveTheSameRows)
{
    const QString text = u("支付时间,收支类型,标题\n2026-01-05,OUTCOME,\"房租，一月\"\n");
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    const QByteArray gbk = gb18030(text);
    // If both encodings gave the same bytes, the comparison below would prove nothing.
    ASSERT_NE(gbk, text.toUtf8());
    const auto fromUtf8 = csvRows(_decodeCsv(utf8), 10001);
    EXPECT_EQ(shape(fromUtf8), shape(csvRows(_decodeCsv(gbk), 10001)));
    EXPECT_EQ(shape(fromUtf8), (QStringList{u("1|0=支付时间|1=收支类型|2=标题"), u("2|0=2026-01-05|1=OUTCOME|2=房租，一月")}));
    // Four-byte GB18030 sequences too.
    EXPECT_EQ(_decodeCsv(gb18030(u("𠀀€"))), u("𠀀€"));
}

TEST(DecodeCsv, RefusesBytesOfNeitherCharset)
{
    // 0xFF is invalid in both charsets, and 0x81 opens a multi-byte GB18030 character that the end
    // of the input cuts off.
    for (const QByteArray& bytes : {QByteArray("a,\xFF"), QByteArray("\x80"), QByteArray("ok\x81")}) {
        EXPECT_EQ(formatMessage([&] { _decodeCsv(bytes); }), u("CSV 编码无效，请使用 UTF-8、GBK 或 GB18030"))
            << bytes.toHex().toStdString();
    }
}

} // namespace
