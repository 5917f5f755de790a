/*
 * Checks bounds-checked reading of bytes in memory, first as views at any offset and then through
 * a cursor that walks the bytes in little-endian order. Refused reads are compared by their exact
 * message, because that text carries the offset, length or position that failed. rangeMessage
 * turns the thrown ByteRangeError into a string, so each table of cases can hold plain expected
 * text.
 */
#include "office_engine/io/byte_source.h"

#include <gtest/gtest.h>

#include <functional>

using namespace office_engine;

namespace {

// Exceptions of other types pass through and fail the calling test. A read that succeeds gives a
// marker that no expected message equals.
std::string rangeMessage(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ByteRangeError& failure) {
        return failure.what();
    }
    return "<no failure>";
}

} // namespace

TEST(MemoryByteSource, ViewsShareTheBytesAndRefuseEveryRangeOutside)
{
    const QByteArray bytes("abcdef");
    const MemoryByteSource source(bytes);
    const auto view = source.view(2, 3);
    EXPECT_EQ(view, QByteArrayView("cde"));
    // Equal addresses show that the view points into the array's own buffer, so it is usable only
    // while that buffer lives.
    EXPECT_EQ(view.data(), bytes.constData() + 2);
    // An empty range exactly at the end is legal: offset 6 plus length 0 just reaches size 6.
    EXPECT_EQ(source.view(6, 0).size(), 0);

    const struct {
        std::int64_t offset, length;
        std::string message;
    } cases[] = {
        {4, 3, "ByteSource read out of range: offset=4 length=3 size=6"},
        {-1, 1, "ByteSource read out of range: offset=-1 length=1 size=6"},
        {0, -1, "ByteSource read out of range: offset=0 length=-1 size=6"},
        // Would wrap around if the end were computed as a sum.
        {INT64_MAX, 2, "ByteSource read out of range: offset=9223372036854775807 length=2 size=6"},
        {2, INT64_MAX, "ByteSource read out of range: offset=2 length=9223372036854775807 size=6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rangeMessage([&] { source.view(c.offset, c.length); }), c.message) << c.offset << " " << c.length;
    }
}

TEST(ByteCursor, ReadsLittleEndianAndAdvances)
{
    const QByteArray bytes = QByteArray::fromHex("01 3412 78563412 ffffffffffffffff 00000080aabbccdd");
    auto cursor = ByteCursor::view(bytes);
    EXPECT_EQ(cursor.u8(), 0x01);
    EXPECT_EQ(cursor.u16le(), 0x1234);
    EXPECT_EQ(cursor.u32le(), 0x12345678u);
    EXPECT_EQ(cursor.u64le(), -1);
    // 1 + 2 + 4 + 8 bytes have been read.
    EXPECT_EQ(cursor.position(), 15);
    EXPECT_EQ(cursor.bytes(2), QByteArrayView(QByteArray::fromHex("0000")));
    cursor.skip(1);
    EXPECT_EQ(cursor.copyBytes(1), QByteArray::fromHex("80"));
    cursor.seek(19);
    EXPECT_EQ(cursor.u32le(), 0xddccbbaau);
}

TEST(ByteCursor, ReadsPastTheEndFailWithTheirPosition)
{
    const QByteArray bytes("abc");
    // Standing at the end is allowed, so seek(3) on three bytes works and only the read after it
    // fails, while seek(4) is refused. copyBytes reports under the name of bytes, and skip under
    // that of seek with the target position: 0 + 5 = 5.
    const struct {
        const char* name;
        std::function<void(ByteCursor&)> read;
        std::string message;
    } cases[] = {
        {"u8", [](ByteCursor& c) { c.seek(3); c.u8(); }, "u8 past end at 3"},
        {"u16le", [](ByteCursor& c) { c.seek(2); c.u16le(); }, "u16le past end at 2"},
        {"u32le", [](ByteCursor& c) { c.u32le(); }, "u32le past end at 0"},
        {"u64le", [](ByteCursor& c) { c.u64le(); }, "u64le past end at 0"},
        {"bytes", [](ByteCursor& c) { c.u8(); c.bytes(3); }, "bytes(3) past end at 1 (len=3)"},
        {"bytes negative", [](ByteCursor& c) { c.bytes(-1); }, "bytes(-1) past end at 0 (len=3)"},
        {"copyBytes", [](ByteCursor& c) { c.copyBytes(4); }, "bytes(4) past end at 0 (len=3)"},
        {"seek", [](ByteCursor& c) { c.seek(4); }, "seek out of range: 4"},
        {"seek negative", [](ByteCursor& c) { c.seek(-1); }, "seek out of range: -1"},
        {"skip", [](ByteCursor& c) { c.skip(5); }, "seek out of range: 5"},
    };
    for (const auto& c : cases) {
        // Cases move the cursor, so each starts with a fresh one.
        auto cursor = ByteCursor::view(bytes);
        EXPECT_EQ(rangeMessage([&] { c.read(cursor); }), c.message) << c.name;
    }
    // A failed read leaves the position where it was.
    auto cursor = ByteCursor::view(bytes);
    cursor.u8();
    EXPECT_THROW(cursor.u32le(), ByteRangeError);
    EXPECT_EQ(cursor.position(), 1);
}
