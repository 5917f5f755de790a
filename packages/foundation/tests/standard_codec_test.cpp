/*
 * Pins the binary format of StandardCodec from both directions. Values, method calls and answers
 * must come back equal after encoding and decoding, fixed byte strings hold the layout in place,
 * and malformed input must end in a FormatFailure. Wire data is spelled out as integers, so
 * expected output and broken input read alike. Larger sets of cases run from tables, with
 * SCOPED_TRACE naming the case that failed.
 */
#include "foundation/core/format_failure.h"
#include "foundation/core/standard_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace foundation;

namespace {

struct RoundTrip {
    const char* name;
    CodecValue value;
};

// Takes ints because a byte such as 0xFE would be a narrowing error in a braced list of signed
// chars; the cast turns each value into one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// Gives the ints 0 to count - 1. A count of 300 is past 253, the largest size that the text cases
// put in a single byte.
CodecList numbers(int count)
{
    CodecList items;
    for (int i = 0; i < count; ++i) {
        items.emplace_back(i);
    }
    return items;
}

} // namespace

TEST(StandardCodec, EveryKindSurvivesARoundTripWithItsKind)
{
    // The text lengths sit on both sides of each change in the size prefix: 253 against 254, and
    // 65535 against 65536. The int64 7 would fit 32 bits but has to stay an int64.
    const std::vector<RoundTrip> cases = {
        {"null", CodecValue()},
        {"true", true},
        {"false", false},
        {"int32 zero", 0},
        {"int32 minus one", -1},
        {"int32 min", std::numeric_limits<std::int32_t>::min()},
        {"int32 max", std::numeric_limits<std::int32_t>::max()},
        {"int64 that fits 32 bits stays 64", std::int64_t{7}},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"empty text", QString()},
        {"chinese text", QStringLiteral("更新并重启")},
        {"text outside the basic plane", QString::fromUtf8("版本 \xF0\x9F\x9A\x80")},
        {"text of 253 bytes (one-byte size)", QString(253, QLatin1Char('a'))},
        {"text of 254 bytes (two-byte size)", QString(254, QLatin1Char('a'))},
        {"text of 65535 bytes", QString(65535, QLatin1Char('a'))},
        {"text of 65536 bytes (four-byte size)", QString(65536, QLatin1Char('a'))},
        {"empty list", CodecList{}},
        {"list of 300", numbers(300)},
        {"mixed nested list", CodecList{CodecValue(), true, 3, QStringLiteral("x"), CodecList{CodecList{}}}},
        {"empty map", CodecMap{}},
        {"map keeps order and non-text keys",
         CodecMap{{QStringLiteral("z"), 1}, {2, QStringLiteral("two")}, {CodecValue(), CodecMap{{"a", false}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CodecValue back = StandardCodec::decode(StandardCodec::encode(c.value));
        EXPECT_EQ(back, c.value);
        // Checked apart from equality, so the test does not depend on whether == tells an int32 7
        // from an int64 7.
        EXPECT_EQ(back.kind(), c.value.kind());
    }
}

TEST(StandardCodec, WireLayoutIsLittleEndianWithCompactSizes)
{
    EXPECT_EQ(StandardCodec::encode(1), bytes({3, 1, 0, 0, 0}));
    // In two's complement -2 is FF...FE; with the lowest byte first, FE follows the kind byte.
    EXPECT_EQ(StandardCodec::encode(std::int64_t{-2}), bytes({4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(StandardCodec::encode(QStringLiteral("ab")), bytes({7, 2, 'a', 'b'}));
    // 300 is 0x012C, so the marker 254 is followed by 2C 01. Only the first four bytes are
    // compared; the rest is the text itself.
    EXPECT_EQ(StandardCodec::encode(QString(300, QLatin1Char('a'))).left(4), bytes({7, 254, 0x2C, 0x01}));
    // One pair: the key is a complete text value (7, length 1, 'k') and the final 0 is the null
    // value, so keys carry their kind just as values do.
    EXPECT_EQ(StandardCodec::encode(CodecMap{{"k", CodecValue()}}), bytes({13, 1, 7, 1, 'k', 0}));
}

TEST(StandardCodec, MalformedBytesFailWithoutCrashing)
{
    // 100000 lists of one element around a null. The bytes are complete and well formed, so depth
    // is the one reason to refuse them; recursion without a limit could exhaust the stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i) {
        deep.append(bytes({12, 1}));
    }
    deep.append('\0');
    // The huge list count announces 4294967295 elements but brings a single byte, so reserving
    // memory by the count would fail in another way than the expected one. In the invalid text,
    // 0xC3 opens a two-byte sequence that 0x28 cannot continue.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"unknown kind", bytes({6})},
        {"truncated int32", bytes({3, 1, 0})},
        {"truncated int64", bytes({4, 1, 0, 0, 0, 0, 0, 0})},
        {"text longer than the bytes", bytes({7, 5, 'a'})},
        {"truncated two-byte size", bytes({7, 254, 1})},
        {"truncated four-byte size", bytes({12, 255, 1, 0})},
        {"huge list count", bytes({12, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        {"map missing its value", bytes({13, 1, 7, 1, 'k'})},
        {"invalid utf-8", bytes({7, 2, 0xC3, 0x28})},
        {"trailing byte", bytes({0, 0})},
        {"nested far too deeply", deep},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(StandardCodec::decode(input), FormatFailure);
    }
}

TEST(StandardCodec, MethodCallsAndAnswersRoundTrip)
{
    const MethodCall call{QStringLiteral("installUpdate"), QStringLiteral("2.9.20-build.3")};
    EXPECT_EQ(StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call)), call);
    // The arguments are left value-initialised, and that empty value has to survive the trip too.
    const MethodCall bare{QStringLiteral("getVersion"), {}};
    EXPECT_EQ(StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(bare)), bare);

    const MethodAnswer success = StandardCodec::decodeAnswer(StandardCodec::encodeSuccess(CodecMap{{"configured", true}}));
    // Stops the test here on the wrong alternative, since std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<CodecValue>(success));
    EXPECT_EQ(std::get<CodecValue>(success).find(QStringLiteral("configured"))->asBool(), true);

    // The second error has neither message nor details; its nullopt must not come back as an empty
    // text.
    for (const MethodError& error : {MethodError{QStringLiteral("busy"), QStringLiteral("已在更新"), 5},
                                     MethodError{QStringLiteral("busy"), std::nullopt, {}}}) {
        const MethodAnswer answer = StandardCodec::decodeAnswer(StandardCodec::encodeError(error));
        ASSERT_TRUE(std::holds_alternative<MethodError>(answer));
        EXPECT_EQ(std::get<MethodError>(answer), error);
    }
}

TEST(StandardCodec, MalformedCallsAndAnswersFail)
{
    // A call is a name followed by its arguments, which must be present even when null. An answer
    // starts with 0 for success or 1 for an error. In the numeric code case, 1 marks an error, 3 1
    // 0 0 0 is the int 1 where a text belongs, and the last two zeros are a null message and null
    // details.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"call named by a number", [] { StandardCodec::decodeMethodCall(bytes({3, 1, 0, 0, 0, 0})); }},
        {"call without arguments", [] { StandardCodec::decodeMethodCall(bytes({7, 1, 'm'})); }},
        {"unknown answer kind", [] { StandardCodec::decodeAnswer(bytes({2, 0})); }},
        {"error with a numeric code", [] { StandardCodec::decodeAnswer(bytes({1, 3, 1, 0, 0, 0, 0, 0})); }},
        {"error with a numeric message", [] { StandardCodec::decodeAnswer(bytes({1, 7, 1, 'c', 1, 0})); }},
        {"success with trailing bytes", [] { StandardCodec::decodeAnswer(bytes({0, 0, 0})); }},
    };
    for (const auto& [name, decode] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(decode(), FormatFailure);
    }
}

TEST(CodecValue, AccessorsAnswerOnlyTheirKind)
{
    // The second key is the number 1, so a lookup by the text "1" must miss it.
    const CodecValue map = CodecMap{{"n", std::int64_t{5}}, {1, "not found by text"}};
    EXPECT_EQ(map.find(QStringLiteral("n"))->asInt(), 5);
    EXPECT_EQ(map.find(QStringLiteral("1")), nullptr);
    // Nothing is converted between kinds: "5" is not parsed, 1 is not true and true is not 1.
    EXPECT_EQ(CodecValue("5").asInt(), std::nullopt);
    EXPECT_EQ(CodecValue(1).asBool(), std::nullopt);
    EXPECT_EQ(CodecValue(true).asInt(), std::nullopt);
    // A lookup in something that is not a map gives null, just like a missing key.
    EXPECT_EQ(CodecValue(3).find(QStringLiteral("n")), nullptr);
}
