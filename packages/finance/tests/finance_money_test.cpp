/*
 * Pins down how text becomes cents, instants and references, and how those values are shown again.
 * Tables pair an input with either its result or the exact text of its failure, which
 * formatMessage obtains by running the parser in a lambda. Expected instants are written in UTC
 * while wall and form times are read in Shanghai time, so eight hours usually lie between the two
 * columns. The tests share no state and can run in any order.
 */
#include "finance/models/finance_codes.h"
#include "finance/models/finance_money.h"
#include "finance/models/finance_time.h"
#include "finance/tests/finance_failure.h"

#include <gtest/gtest.h>

using namespace finance;
using finance::testing::formatMessage;
using foundation::AppTime;
using foundation::Json;

namespace {

// A null message selects the success branch, so the 0 cents in the failing rows is filler that is
// not compared.
struct YuanCase {
    const char* text;
    std::int64_t cents;   // when message is null
    const char* message;  // the failure, or null
};

QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

TEST(FinanceMoney, ParseYuan)
{
    // Digits after the point are place values: "12.5" is 1250 cents, not 1205. The ceiling is 2^53
    // - 1 cents, so 90071992547409.91 passes and one cent more fails. 9223372036854775807 still
    // fits 64 bits as yuan but not after multiplying by 100, so the range must be checked before
    // the product can wrap. Ideographic spaces are trimmed, yet full-width digits are refused.
    const std::vector<YuanCase> cases{
        {"12", 1200, nullptr},
        {"12.5", 1250, nullptr},
        {"12.05", 1205, nullptr},
        {" 0.01 ", 1, nullptr},
        {"\u30000.01\u3000", 1, nullptr},
        {"007.50", 750, nullptr},
        {"90071992547409.91", 9007199254740991, nullptr},
        {"12.", 0, "请填写相关金额"},
        {".5", 0, "请填写相关金额"},
        {"12.345", 0, "请填写相关金额"},
        {"-1", 0, "请填写相关金额"},
        {"+1", 0, "请填写相关金额"},
        {"1,000", 0, "请填写相关金额"},
        {"１２", 0, "请填写相关金额"},
        {"", 0, "请填写相关金额"},
        {"¥12", 0, "请填写相关金额"},
        {"90071992547409.92", 0, "金额超出可记录范围"},
        {"90071992547410", 0, "金额超出可记录范围"},
        {"1234567890123456789012345", 0, "金额超出可记录范围"},
        {"9223372036854775807", 0, "金额超出可记录范围"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.message == nullptr) {
            EXPECT_EQ(FinanceMoney::parseYuan(u(c.text)).cents, c.cents);
        } else {
            EXPECT_EQ(formatMessage([&] { FinanceMoney::parseYuan(u(c.text)); }), u(c.message));
        }
    }
}

TEST(FinanceMoney, FromJsonTakesOnlySafeIntegers)
{
    // Negative cents are valid here although parseYuan refuses a minus sign; the limits are
    // symmetric around zero.
    EXPECT_EQ(FinanceMoney::fromJson(Json::parse("9007199254740991")).cents, 9007199254740991);
    EXPECT_EQ(FinanceMoney::fromJson(Json::parse("-9007199254740991")).cents, -9007199254740991);
    // "100.0" is whole but is a JSON real, so the type decides and not the value.
    // 18446744073709551615 is stored unsigned; cast to a signed 64-bit integer it would become -1
    // and slip through the range check.
    for (const char* text : {"9007199254740992", "-9007199254740992", "1.5", "100.0", "\"100\"", "true", "null",
                             "18446744073709551615"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatMessage([&] { FinanceMoney::fromJson(Json::parse(text)); }), u("接口金额必须为安全范围内的整数分"));
    }
}

TEST(FinanceMoney, YuanTextAndArithmetic)
{
    // For -5 the integer quotient by 100 is 0, which has no sign, so the minus must be written
    // separately. INT64_MIN has no positive counterpart in 64 bits, so negating it first would
    // overflow.
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {-1, "-0.01"}, {100, "1.00"}, {123456, "1234.56"},
        {INT64_MIN, "-92233720368547758.08"}};
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(FinanceMoney{cents}.yuan(), u(text));
    }
    EXPECT_EQ((FinanceMoney{500} - FinanceMoney{725}).cents, -225);
    // Only the sign of compareTo is relied on, not a particular value such as -1.
    EXPECT_LT(FinanceMoney{1}.compareTo(FinanceMoney{2}), 0);
    EXPECT_EQ(FinanceMoney{3}.compareTo(FinanceMoney{3}), 0);
    // toString gives the bare cents; yuan() would give 12.50 for the same amount.
    EXPECT_EQ(FinanceMoney{1250}.toString(), u("1250"));
}

TEST(FinanceDates, ParseFinanceDate)
{
    // A plain date becomes midnight UTC, not midnight in Shanghai as with the form times below.
    EXPECT_EQ(AppTime::toApi(parseFinanceDate(u("2024-02-29"))), u("2024-02-29T00:00:00.000Z"));
    // Shape and calendar have separate messages: "2026-04-31" is well formed but no such day
    // exists, while "2026-1-01" lacks a digit. Surrounding blanks are not trimmed, and year 0999
    // is refused despite its four digits.
    const std::vector<std::pair<const char*, const char*>> failures{
        {"2023-02-29", "日期无效"},          {"0999-01-01", "日期无效"},
        {"2026-13-01", "日期无效"},          {"2026-04-31", "日期无效"},
        {"2026-1-01", "请参考：2026-01-01的格式"}, {"2026-01-1", "请参考：2026-01-01的格式"},
        {" 2026-01-01", "请参考：2026-01-01的格式"}, {"2026/01/01", "请参考：2026-01-01的格式"},
        {"", "请参考：2026-01-01的格式"},
    };
    for (const auto& [text, message] : failures) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatMessage([&] { parseFinanceDate(u(text)); }), u(message));
    }
}

TEST(FinanceDates, ParseFinanceWallTime)
{
    // 08:00 in Shanghai less eight hours is 00:00Z. The 1988 row needs real zone rules, since a
    // fixed +08:00 would give 04:00Z instead of 03:00Z.
    const std::vector<std::pair<const char*, const char*>> accepted{
        {"2026-01-01 08:00", "2026-01-01T00:00:00.000Z"},
        {"2026-01-01 08:00:05", "2026-01-01T00:00:05.000Z"},
        {"2026-01-01 08:00:05.123", "2026-01-01T00:00:05.123Z"},
        {"  2026-01-01 08:00  ", "2026-01-01T00:00:00.000Z"},
        // Daylight saving time: +09:00 in summer 1988.
        {"1988-07-01 12:00", "1988-07-01T03:00:00.000Z"},
    };
    for (const auto& [text, instant] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AppTime::toApi(parseFinanceWallTime(u(text))), u(instant));
    }
    // A fraction needs three digits, so ".12" is a format error. The skipped hour and the repeated
    // hour share one message, because neither names a single instant.
    const std::vector<std::pair<const char*, const char*>> refused{
        {"2026-01-01T08:00", "请参考：2026-01-01 12:30:00的格式"},
        {"2026-01-01 08:00:00.12", "请参考：2026-01-01 12:30:00的格式"},
        {"2026-01-01", "请参考：2026-01-01 12:30:00的格式"},
        {"2026-02-30 08:00", "无效的日期时间"},
        {"0999-01-01 08:00", "时间点超出数据库范围"},
        // 1986-05-04 02:00 jumped to 03:00; 1986-09-14 02:00 fell back to 01:00.
        {"1986-05-04 02:30", "当地时间不存在或有歧义，请选择明确的时间点"},
        {"1986-09-14 01:30", "当地时间不存在或有歧义，请选择明确的时间点"},
    };
    for (const auto& [text, message] : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatMessage([&] { parseFinanceWallTime(u(text)); }), u(message));
    }
}

TEST(FinanceDates, FormTimeCompletesThenParses)
{
    // Completion pads single digits and fills in missing parts with zeros: "9:5:" becomes
    // "09:05:00". Text it cannot complete comes back unchanged, which leaves the refusal to the
    // parsing step.
    const std::vector<std::pair<const char*, const char*>> completions{
        {"2026-01-01", "2026-01-01 00:00:00"}, {"2026-01-01 ", "2026-01-01 00:00:00"},
        {"2026-01-01 9", "2026-01-01 09:00:00"}, {"2026-01-01 9:5:", "2026-01-01 09:05:00"},
        {"2026-01-01 8:5", "2026-01-01 08:05:00"}, {"2026-01-01 12:30:00:00", "2026-01-01 12:30:00:00"},
        {"2026-01-01 123", "2026-01-01 123"},     {"2026-01-01 :", "2026-01-01 :"},
        {"2026-01-01  9", "2026-01-01  9"},       {"x", "x"},
    };
    for (const auto& [text, completed] : completions) {
        SCOPED_TRACE(text);
        EXPECT_EQ(completeFinanceFormTime(u(text)), u(completed));
    }
    // A date alone means midnight in Shanghai, which is 16:00Z on the day before.
    EXPECT_EQ(AppTime::toApi(parseFinanceFormTime(u("2026-01-01"))), u("2025-12-31T16:00:00.000Z"));
    EXPECT_EQ(AppTime::toApi(parseFinanceFormTime(u("2026-01-01 8:5"))), u("2026-01-01T00:05:00.000Z"));
    // Only empty text counts as not filled in; a single blank is already a format mistake, so the
    // input is not trimmed before this check.
    EXPECT_EQ(formatMessage([] { parseFinanceFormTime(QString()); }), u("请填写支付时间"));
    EXPECT_EQ(formatMessage([] { parseFinanceFormTime(u(" ")); }), u("请参考：2026-01-01 12:30:00的格式"));
    // parseFinanceWallTime accepts milliseconds, but the form does not.
    EXPECT_EQ(formatMessage([] { parseFinanceFormTime(u("2026-01-01 12:30:00.000")); }),
              u("请参考：2026-01-01 12:30:00的格式"));
    // Times no calendar has are the form's format mistake, not the parser's.
    for (const char* impossible : {"2026-02-30", "2026-02-30 12:00:00", "2026-01-01 24:00:00", "2026-13-01 10:00:00",
                                   "2026-01-01 12:60:00", "2025-02-29 8:5"}) {
        SCOPED_TRACE(impossible);
        EXPECT_EQ(formatMessage([&] { parseFinanceFormTime(u(impossible)); }), u("请参考：2026-01-01 12:30:00的格式"));
    }
    EXPECT_EQ(AppTime::toApi(parseFinanceFormTime(u("2024-02-29 23:59:59"))), u("2024-02-29T15:59:59.000Z"));
}

TEST(FinanceDates, FormTimeInputAcceptsEveryPrefix)
{
    const QString full = u("2026-01-01 12:30:00");
    // The bound is inclusive so that both the empty text and the complete time are tried. A
    // pattern refusing a prefix would stop the user halfway through typing.
    for (qsizetype n = 0; n <= full.size(); ++n) {
        EXPECT_TRUE(financeFormTimeInput().match(full.left(n)).hasMatch()) << n;
    }
    for (const char* text : {"2026/", "20261", "2026-01-01 12:30:00:00", "2026-01-01T", "a"}) {
        EXPECT_FALSE(financeFormTimeInput().match(u(text)).hasMatch()) << text;
    }
}

TEST(FinanceDates, AutoFormatFinanceTime)
{
    struct Case {
        const char* previous;
        const char* next;
        const char* result;  // null: nothing returned
    };
    // Only text that grew is reformatted: "20260101" gains its dashes, and an eleventh character
    // gains the blank before the hour. Deleting, replacing the last digit, typing a separator,
    // using slashes or exceeding the full length returns nothing.
    const std::vector<Case> cases{
        {"2026-01-0", "2026-01-01", "2026-01-01"},
        {"2026-01-01", "2026-01-011", "2026-01-01 1"},
        {"", "20260101", "2026-01-01"},
        {"2026", "20261", "2026-1"},
        {"2026-01-01 12:30:0", "2026-01-01 12:30:00", "2026-01-01 12:30:00"},
        {"2026-01-01 12:30:00", "2026-01-01 12:30:001", nullptr},
        {"2026/01", "2026/011", nullptr},
        {"2026-01", "2026-01-", nullptr},
        {"2026-01-01", "2026-01-0", nullptr},
        {"2026-01-01", "2026-01-02", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.previous) + " → " + c.next);
        const auto result = autoFormatFinanceTime(u(c.previous), u(c.next));
        if (c.result == nullptr) {
            EXPECT_FALSE(result.has_value());
        } else {
            // Comparing the optional itself means an empty result fails the check instead of being
            // dereferenced.
            EXPECT_EQ(result, u(c.result));
        }
    }
}

TEST(FinanceDates, ShownTimesInShanghai)
{
    // 01:07Z is 09:07 in Shanghai. The list form leaves month and day unpadded and drops seconds,
    // the wall form keeps milliseconds, and the form field stops at seconds.
    const auto instant = AppTime::parseInstant(u("2026-01-05T01:07:08.009Z"));
    EXPECT_EQ(financeListTime(instant), u("2026-1-5 09:07"));
    EXPECT_EQ(financeWallTime(instant), u("2026-01-05 09:07:08.009"));
    EXPECT_EQ(financeFormTime(instant), u("2026-01-05 09:07:08"));
    EXPECT_EQ(financeListTime(AppTime::parseInstant(u("2026-11-25T15:59:00Z"))), u("2026-11-25 23:59"));
    EXPECT_EQ(financeDate(QDate(987, 3, 4)), u("0987-03-04"));
}

TEST(FinanceReferences, SplitParentNumbers)
{
    // Both comma widths separate. Parts are trimmed, empty ones dropped and repeats removed,
    // keeping first-seen order.
    EXPECT_EQ(splitFinanceParentNumbers(u(" a ,b，a,, c ")), (QStringList{u("a"), u("b"), u("c")}));
    EXPECT_TRUE(splitFinanceParentNumbers(u(" , ，")).isEmpty());
}

TEST(FinanceReferences, ParentReferenceShape)
{
    // The limit of 128 applies to either side of the colon, so a whole reference may reach 257
    // characters.
    const QString n128(128, u'9');
    const std::vector<std::pair<QString, bool>> cases{
        {u("T2026001"), true},
        {u("T2026001:REFUND"), true},
        {n128, true},
        {n128 + u':' + n128, true},
        {n128 + u'9', false},
        {u(":REFUND"), false},
        {u("T1:"), false},
        {u("a:b:c"), false},
        {u("a b"), false},
        {u("a\u00a0b"), false},
        {u("a\u3000b"), false},
        {QString(), false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(isFinanceParentReference(text), accepted) << text.toStdString();
    }
}

TEST(FinanceReferences, ChannelsAndMessages)
{
    // The mapping is exact: other case or a leading blank passes through untouched.
    EXPECT_EQ(financeChannelCode(u("WECHAT")), u("WXPAY"));
    EXPECT_EQ(financeChannelCode(u("wechat")), u("wechat"));
    EXPECT_EQ(financeChannelCode(u(" WECHAT")), u(" WECHAT"));
    EXPECT_EQ(financeChannelLabel(u("WXPAY")), u("微信"));
    EXPECT_EQ(financeChannelLabel(u("ALIPAY")), u("支付宝"));
    EXPECT_EQ(financeChannelLabel(u("BANK")), u("银行"));
    // A code without a label is shown as it is.
    EXPECT_EQ(financeChannelLabel(u("CASH")), u("CASH"));
    EXPECT_EQ(financeCompletionProofMessage(u("报销"), u("报销凭证")), u("报销改为已完成前，请先上传报销凭证"));
}
