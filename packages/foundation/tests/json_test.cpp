/*
 * Checks the helpers that read fields from JSON and the ID type built on them, mainly for what
 * they refuse. Each refusal is a FormatFailure whose message names the field or the rule that was
 * broken, and a small helper turns it into text for comparison. The last test does the same for
 * text that can't be parsed at all.
 */
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace foundation;

namespace {

// Returns the message of the FormatFailure thrown by f, or a marker that equals none of the
// expected messages when nothing is thrown. Another type of exception passes through and fails the
// test.
template <typename F>
QString formatMessage(F&& f)
{
    try {
        f();
    } catch (const FormatFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(JsonReaders, OptionalStringToleratesMissingAndNullOnly)
{
    EXPECT_FALSE(jsonOptionalString(Json::parse(R"({"a":null})"), "a").has_value());
    EXPECT_FALSE(jsonOptionalString(Json::parse("{}"), "a").has_value());
    EXPECT_EQ(jsonOptionalString(Json::parse(R"({"a":"x"})"), "a"), QStringLiteral("x"));
    EXPECT_EQ(formatMessage([] { jsonOptionalString(Json::parse(R"({"a":1})"), "a"); }),
              QStringLiteral("接口字段 a 必须为字符串"));
    // A required field that is missing gives the same message as one of the wrong type.
    EXPECT_EQ(formatMessage([] { jsonString(Json::parse("{}"), "tenant_id"); }),
              QStringLiteral("接口字段 tenant_id 必须为字符串"));
}

TEST(JsonReaders, IntAcceptsOnlyIntegersAsWritten)
{
    EXPECT_EQ(jsonInt(Json::parse(R"({"n":3})"), "n"), 3);
    EXPECT_EQ(jsonInt(Json::parse(R"({"n":-9223372036854775808})"), "n"), INT64_MIN);
    EXPECT_EQ(jsonInt(Json::parse(R"({"n":9223372036854775807})"), "n"), INT64_MAX);
    // 3.0 and 1e3 are whole numbers but are not written as integers, so they are refused.
    // 9223372036854775808 is one above the largest 64-bit value and must fail, not wrap around.
    for (const char* text : {R"({"n":3.0})", R"({"n":"3"})", R"({"n":1e3})", R"({"n":200.5})",
                             R"({"n":9223372036854775808})", R"({"n":true})", R"({})"}) {
        EXPECT_EQ(formatMessage([&] { jsonInt(Json::parse(text), "n"); }), QStringLiteral("接口字段 n 必须为整数"))
            << text;
    }
}

TEST(JsonReaders, BoolObjectAndList)
{
    EXPECT_TRUE(jsonBool(Json::parse(R"({"b":true})"), "b"));
    EXPECT_EQ(formatMessage([] { jsonBool(Json::parse(R"({"b":0})"), "b"); }), QStringLiteral("接口字段 b 必须为布尔值"));
    EXPECT_EQ(formatMessage([] { jsonObject(Json::parse("[]")); }), QStringLiteral("接口对象格式不正确"));
    EXPECT_EQ(formatMessage([] { jsonList(Json::parse("{}")); }), QStringLiteral("接口列表格式不正确"));
    // The container is checked before the field, so the message speaks of the object and not of
    // field a.
    EXPECT_EQ(formatMessage([] { jsonString(Json::parse("[]"), "a"); }), QStringLiteral("接口对象格式不正确"));

    const Json source = Json::parse(R"({"a":[1]})");
    Json copy = jsonObject(source);
    // Changing the nested list of the result must leave the source alone, so the copy has to be
    // deep.
    copy["a"].push_back(2);
    EXPECT_EQ(source["a"].size(), 1u);
}

TEST(DomainIdRule, AcceptsPositiveLongsOnly)
{
    // From 1 up to the largest signed 64-bit value.
    for (const char* ok : {"1", "42", "9223372036854775807", "1000000000000000000"}) {
        EXPECT_TRUE(DomainId::isValid(QString::fromLatin1(ok))) << ok;
        EXPECT_EQ(DomainId(QString::fromLatin1(ok)).toString(), QString::fromLatin1(ok));
    }
    // Zero, leading zeros, signs and spaces are refused, so each ID has just one written form. The
    // two long numbers lie above the 64-bit limit, and the last entry is a full-width digit one,
    // which a Unicode-aware digit check would let through.
    for (const char* bad : {"", "0", "01", "-1", "+1", " 1", "1 ", "9223372036854775808", "10000000000000000000",
                            "1a", "１"}) {
        EXPECT_EQ(formatMessage([&] { DomainId(QString::fromUtf8(bad)); }),
                  QStringLiteral("ID 必须为正数 long 的十进制字符串"))
            << bad;
    }
}

TEST(DomainIdRule, JsonFormAndEquality)
{
    EXPECT_EQ(formatMessage([] { DomainId::fromJson(Json(42)); }), QStringLiteral("后端 ID 必须字符串化"));
    // Passes the check for a string but breaks the rule against leading zeros, hence the other
    // message.
    EXPECT_EQ(formatMessage([] { DomainId::fromJson(Json("007")); }), QStringLiteral("ID 必须为正数 long 的十进制字符串"));
    const DomainId a = DomainId::fromJson(Json("17"));
    const DomainId b(QStringLiteral("17"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toJson(), Json("17"));
    // Equal IDs need equal hashes, or the set below could keep both.
    EXPECT_EQ(std::hash<DomainId>{}(a), std::hash<DomainId>{}(b));
    std::unordered_set<DomainId> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    // Order follows the number: compared as plain text, "10" would come before "9".
    EXPECT_LT(DomainId(QStringLiteral("9")), DomainId(QStringLiteral("10")));
}

TEST(JsonReaders, TextThatIsNoReadableJsonIsAFormatFailure)
{
    // Numbers beyond a double's range fail inside the parser as out_of_range,
    // not as a syntax error; they are unreadable all the same.
    for (const char* text : {"{", "1e999", "-1e999", R"({"code":200,"data":1e400})", "[1,]", "\"\xff\""}) {
        // The last text is a string holding the byte 0xFF, which can't occur in UTF-8.
        EXPECT_EQ(formatMessage([&] { (void)parseJson(text); }), QStringLiteral("接口返回的不是 JSON")) << text;
    }
    // Large but still within a double's range, which ends near 1.8e308, so it must be read.
    EXPECT_EQ(parseJson("1e308"), Json(1e308));
}
