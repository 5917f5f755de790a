/*
 * Runs embeddedInvoice over picture bytes, PDF bytes and hand-built compound files, and checks the
 * name and bytes it returns or the failure it throws. The helpers nest: nativeStream wraps a
 * document, ole puts a stream into a compound file, and nameOf keeps just the resulting name.
 * Refusals come in two kinds: format failures, whose text formatMessage captures, and other
 * exceptions, which are matched by type.
 */
#include "finance/data/statement_import/embedded_invoice.h"

#include "office_engine/opc/ole/cfbf_file.h"
#include "office_engine/tests/cfbf_writer.h"
#include "xlsx_fixture.h"

#include <gtest/gtest.h>

using namespace finance;
using xlsxtest::formatMessage;
using xlsxtest::jpeg;
using xlsxtest::pdf;
using xlsxtest::png;

namespace {

QByteArray u32(std::uint32_t v)
{
    QByteArray bytes(4, '\0');
    cfbftest::putU32(bytes, 0, v);
    return bytes;
}

// The packaged-file layout of an Ole10Native stream.
QByteArray nativeStream(const QByteArray& label, const QByteArray& document, std::uint16_t flag = 2)
{
    // The size field in front counts the body only, so a finished stream is N + 4 bytes long. The
    // six zero bytes at the end lie inside N, and the overrun test relies on their number.
    QByteArray body(2, '\0');
    cfbftest::putU16(body, 0, flag);
    body += label + '\0' + "C:\\src\\" + label + '\0' + u32(0x00030000) + u32(6) + "C:\\tmp" + u32(std::uint32_t(document.size()))
        + document + QByteArray(6, '\0');
    return u32(std::uint32_t(body.size())) + body;
}

QByteArray ole(const QString& streamName, const QByteArray& stream)
{
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the C of CompObj is one. The extra stream means the document has to be found by name,
    // not by being the only stream.
    return cfbftest::compoundFile({{"\x01" "CompObj", QByteArray(30, 'c')}, {streamName, stream}}).bytes;
}

QString nameOf(const QString& part, const QByteArray& bytes) { return embeddedInvoice(part, bytes).name; }

} // namespace

TEST(EmbeddedInvoice, PicturePartsKeepTheirBytesAndTakeTheExtensionFromTheContent)
{
    const auto image = png();
    const auto file = embeddedInvoice("xl/media/image1.png", image);
    EXPECT_EQ(file.name, QStringLiteral("image1.png"));
    EXPECT_EQ(file.bytes, image);
    EXPECT_EQ(nameOf("xl/media/image2.jpeg", jpeg()), QStringLiteral("image2.jpg"));
    // Only the last suffix is replaced, so "scan.v2" survives.
    EXPECT_EQ(nameOf("xl/media/scan.v2.bin", pdf()), QStringLiteral("scan.v2.pdf"));
    // A part name with nothing before its suffix falls back to the fixed stem 票据.
    EXPECT_EQ(nameOf("xl/media/.png", png()), QStringLiteral("票据.png"));
    // A PDF whose %%EOF lies within its last 1024 bytes, and one of exactly 1024 bytes.
    EXPECT_EQ(nameOf("a.pdf", pdf(1010)), QStringLiteral("a.pdf"));
    EXPECT_EQ(nameOf("b.pdf", "%PDF-" + QByteArray(1014, 'x') + "%%EOF"), QStringLiteral("b.pdf"));
}

TEST(EmbeddedInvoice, IncompleteOrOtherPicturesAreRefused)
{
    // The first three are spoiled by little: a byte after the PNG, a JPEG short of its last byte,
    // and a PDF whose %%EOF is pushed out of the last 1024 bytes by 1030 spaces.
    const QByteArray cases[] = {
        png() + "x",
        jpeg().chopped(1),
        pdf(2000) + QByteArray(1030, ' '),
        QByteArray("GIF89a") + QByteArray(20, 'g'),
        QByteArray("BM") + QByteArray(40, 'b'),
        QByteArray::fromHex("01000000") + QByteArray(40, 'e'),
        QByteArray(),
        QByteArray::fromHex("89504E470D0A1A0A"),
    };
    for (const auto& bytes : cases) {
        EXPECT_EQ(formatMessage([&] { embeddedInvoice("xl/media/image1.png", bytes); }),
                  QStringLiteral("请嵌入完整的 PNG、JPG 或 PDF 文件"))
            << bytes.left(8).toHex().toStdString();
    }
}

TEST(EmbeddedInvoice, CompoundFileStreamsInAnyCase)
{
    // Compound files keep streams below 4096 bytes in the mini stream, so 5000 bytes is past that
    // cutoff.
    const auto document = pdf(5000);  // large enough to live in the FAT
    auto file = embeddedInvoice("xl/embeddings/oleObject1.bin", ole("CONTENTS", document));
    EXPECT_EQ(file.name, QStringLiteral("oleObject1.pdf"));
    EXPECT_EQ(file.bytes, document);
    EXPECT_EQ(nameOf("xl/embeddings/oleObject2.bin", ole("Package", png())), QStringLiteral("oleObject2.png"));
    // "contents" wins over "package" whatever the directory order.
    const auto both = cfbftest::compoundFile({{"PACKAGE", png()}, {"Contents", jpeg()}}).bytes;
    EXPECT_EQ(nameOf("x/o.bin", both), QStringLiteral("o.jpg"));

    // A valid PDF under another stream name is not searched for.
    EXPECT_EQ(formatMessage([&] { embeddedInvoice("o.bin", ole("Workbook", pdf())); }),
              QStringLiteral("对象中没有可读取的票据文件"));
    // A stream of type storage is not a stream.
    const auto storage = cfbftest::compoundFile({{"CONTENTS", pdf()}}, cfbftest::Options{
        .editEntries = [](std::vector<cfbftest::Entry>& e) { e[1].type = 1; }}).bytes;
    EXPECT_EQ(formatMessage([&] { embeddedInvoice("o.bin", storage); }), QStringLiteral("对象中没有可读取的票据文件"));
    // Here the stream is found, so the failure is about its content and not about a missing
    // document.
    EXPECT_EQ(formatMessage([&] { embeddedInvoice("o.bin", ole("CONTENTS", QByteArray(40, 'z'))); }),
              QStringLiteral("请嵌入完整的 PNG、JPG 或 PDF 文件"));
}

TEST(EmbeddedInvoice, SizesBeyondTheObjectAreRefusedBeforeReading)
{
    // Entry 0 is the root and entry 1 the CONTENTS stream. The same size of 2^40 bytes is reported
    // as a damaged object on the root, but as no readable document on the stream.
    const auto oversized = [](int index, std::uint64_t size) {
        return cfbftest::compoundFile({{"CONTENTS", pdf()}}, cfbftest::Options{
            .editEntries = [=](std::vector<cfbftest::Entry>& e) { e[std::size_t(index)].size = size; }}).bytes;
    };
    EXPECT_EQ(formatMessage([&] { embeddedInvoice("o.bin", oversized(0, 1ull << 40)); }), QStringLiteral("票据对象已损坏"));
    EXPECT_EQ(formatMessage([&] { embeddedInvoice("o.bin", oversized(1, 1ull << 40)); }),
              QStringLiteral("对象中没有可读取的票据文件"));
    // A size that reads negative fails, but not as a format failure (the scanner calls it a damaged file).
    EXPECT_THROW(embeddedInvoice("o.bin", oversized(1, 0x8000000000000000ull)), std::length_error);
    // A compound file the reader refuses is no format failure either.
    auto damaged = ole("CONTENTS", pdf());
    // 600 bytes leave the 512-byte header and 88 bytes after it, so the start still looks like a
    // compound file while the sectors it points to are cut off.
    damaged.truncate(600);
    EXPECT_THROW(embeddedInvoice("o.bin", damaged), office_engine::ByteRangeError);
}

TEST(EmbeddedInvoice, PackagedFileLabels)
{
    const auto native = QString(QChar(1)) + "Ole10Native";
    // A path label is cut to its last component, and an empty one gives 票据 and not the part's
    // oleObject3. The GBK labels are not valid UTF-8: 0xB7 cannot begin a character, and 0xD5
    // needs a continuation byte where 0xC5 follows.
    const struct {
        QByteArray label;
        QString name;
    } cases[] = {
        {"scan.final.pdf", "scan.final.pdf"},
        {"C:\\Users\\li\\Desktop\\receipt.pdf", "receipt.pdf"},
        {"", "票据.pdf"},
        {QString("发票.pdf").toUtf8(), "发票.pdf"},
        // GBK, as Chinese Windows writes it.
        {QByteArray::fromHex("B7A2C6B1") + ".pdf", "发票.pdf"},
        {QByteArray::fromHex("D5C5C8FDB5C4B7A2C6B1") + ".pdf", "张三的发票.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf("xl/embeddings/oleObject3.bin", ole(native, nativeStream(c.label, pdf()))), c.name)
            << c.label.toHex().toStdString();
    }
    const auto file = embeddedInvoice("e/o.bin", ole(native, nativeStream("a.pdf", pdf(77))));
    EXPECT_EQ(file.bytes, pdf(77));
}

TEST(EmbeddedInvoice, NativeStreamLayouts)
{
    const auto native = QString(QChar(1)) + "Ole10Native";
    // A stream without a label takes its name from the part, hence oleObject7 below.
    const auto open = [&](const QByteArray& stream) { return embeddedInvoice("xl/embeddings/oleObject7.bin", ole(native, stream)); };

    // The document right after the size field, or right after the flag.
    EXPECT_EQ(open(u32(std::uint32_t(jpeg().size())) + jpeg()).name, QStringLiteral("oleObject7.jpg"));
    EXPECT_EQ(open(u32(std::uint32_t(png().size() + 2)) + QByteArray::fromHex("0200") + png()).name,
              QStringLiteral("oleObject7.png"));

    auto badFlag = nativeStream("a.pdf", pdf(), 3);
    EXPECT_EQ(formatMessage([&] { open(badFlag); }), QStringLiteral("嵌入文件格式无效"));
    auto tooLong = nativeStream("a.pdf", pdf());
    // The whole stream is N + 4 long, so the field now claims four bytes more than follow it.
    cfbftest::putU32(tooLong, 0, std::uint32_t(tooLong.size()));
    EXPECT_EQ(formatMessage([&] { open(tooLong); }), QStringLiteral("嵌入文件长度无效"));
    // A size of 1 fits in the stream but cannot hold the two-byte flag.
    EXPECT_EQ(formatMessage([&] { open(u32(1) + "xx"); }), QStringLiteral("嵌入文件长度无效"));

    // The data size runs past N + 4.
    auto overrun = nativeStream("a.pdf", pdf());
    // Counted from the end: six zero bytes, the document, then its four-byte size. Adding 6 to
    // that size would still end exactly at N + 4, so 7 is the smallest excess that overruns.
    const auto sizeAt = overrun.size() - 6 - pdf().size() - 4;
    cfbftest::putU32(overrun, sizeAt, std::uint32_t(pdf().size() + 7));
    EXPECT_EQ(formatMessage([&] { open(overrun); }), QStringLiteral("嵌入文件内容不完整"));

    // A label without its zero inside N + 4.
    QByteArray unterminated = QByteArray::fromHex("0200") + "label-without-end";
    // N is 19, two flag bytes and 17 of label, so the appended zero is the first byte outside N +
    // 4. A search running to the end of the stream would find it and miss the failure.
    EXPECT_EQ(formatMessage([&] { open(u32(std::uint32_t(unterminated.size())) + unterminated + '\0'); }),
              QStringLiteral("嵌入文件名无效"));

    // A temporary-path length beyond the stream is no format failure.
    auto wild = nativeStream("a.pdf", pdf());
    const auto lengthAt = 4 + 2 + 6 + 15 + 4;
    cfbftest::putU32(wild, lengthAt, 0x7FFFFFFF);
    EXPECT_THROW(open(wild), office_engine::ByteRangeError);
}
