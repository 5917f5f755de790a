/*
 * Tests how marketing JSON is read: the rounding of money, required and optional members, and the
 * exact failure messages. Two builders give a valid KOL and a valid withdraw request, and most
 * failure cases change one member of them, so the failure can only come from that change.
 * failureOf turns the outcome into text that a table can compare.
 */
#include "marketing/models/marketing_records.h"

#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

using namespace marketing;
using foundation::FormatFailure;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

// Catches FormatFailure only, so another exception type fails the test by itself. A read that
// succeeds gives "no failure", which then shows up in the mismatch.
std::string failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const FormatFailure& failure) {
        return failure.message().toStdString();
    }
    return "no failure";
}

// Parsed anew on each call, so a test may change its copy without touching the others.
Json kol()
{
    return parse(R"({"user_id":"11","nickname":"小鹿","commission_amount":120.5,"withdrawn_amount":20,
      "balance":100.5,"commission_rate":30,"invited_users":4,"status":"ENABLED","account_present":true,
      "pending_withdraw_requests":1})");
}

// Leaves out the payee nickname and the handler, so reading it unchanged also shows that both are
// optional.
Json request()
{
    return parse(R"({"id":"501","kol_user_id":"11","kol_nickname":"小鹿","amount":50,"payment_channel":"ALIPAY",
      "payee_name":"王芳","payee_account":"13800138000","requested_at":"2026-12-30T08:00:00Z","status":"PENDING"})");
}

} // namespace

TEST(MarketingRecordsTest, MoneyIsTheExactBinaryValueRoundedToCents)
{
    struct Case {
        const char* json;
        const char* text;
    };
    // 0.125 is exact in binary, a true half, and goes up to 0.13. 1.005 and 2.675 are stored
    // slightly below their written value and go down. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so it proves the integer path.
    const Case cases[] = {
        {"5", "5.00"},         {"12.5", "12.50"},     {"-3.456", "-3.46"}, {"0.125", "0.13"},
        {"1.005", "1.00"},     {"2.675", "2.67"},     {"0", "0.00"},       {"-0.001", "0.00"},
        {"99.995", "100.00"},  {"-2.5", "-2.50"},     {"1e21", "1000000000000000000000.00"},
        {"9007199254740993", "9007199254740993.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The nested braces build an object with one member, because the inner pair starts with a
        // string.
        EXPECT_EQ(readMoney(Json{{"balance", Json::parse(c.json)}}, "balance"), QString::fromLatin1(c.text));
    }
    // Text, null, a boolean and a missing member all give the same message, which names the key.
    for (const char* bad : {R"({"balance":"5"})", R"({"balance":null})", R"({"balance":true})", R"({})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failureOf([&] { readMoney(parse(bad), "balance"); }), "无效金额 balance");
    }
}

TEST(MarketingRecordsTest, KolsAndWithdrawRequestsReadStrictly)
{
    const Kol read = Kol::fromJson(kol());
    EXPECT_EQ(read.userId.value(), QStringLiteral("11"));
    EXPECT_EQ(read.commissionAmount, QStringLiteral("120.50"));
    EXPECT_EQ(read.commissionRate, 30);
    EXPECT_TRUE(read.withdrawable());

    Json noRate = kol();
    // Null and erased members are both tried: the rate and the nickname are null, the status is
    // gone altogether.
    noRate["commission_rate"] = nullptr;
    noRate["nickname"] = nullptr;
    noRate.erase("status");
    const Kol bare = Kol::fromJson(noRate);
    EXPECT_FALSE(bare.commissionRate.has_value());
    EXPECT_EQ(bare.nickname, QString());
    // The account is still present here, so the missing status alone decides.
    EXPECT_FALSE(bare.withdrawable());

    // `make` builds the input inside the loop, `read` picks the parser, and `message` is the full
    // expected text.
    struct Case {
        const char* name;
        std::function<Json()> make;
        std::function<void(const Json&)> read;
        const char* message;
    };
    // The inner lambda copies `key` and `value`, since it runs later from the table, when this
    // call's parameters are gone.
    const auto kolWith = [](const char* key, Json value) {
        return [key, value] {
            Json j = kol();
            j[key] = value;
            return j;
        };
    };
    const auto requestWith = [](const char* key, Json value) {
        return [key, value] {
            Json j = request();
            j[key] = value;
            return j;
        };
    };
    const auto readKol = [](const Json& j) { Kol::fromJson(j); };
    const auto readRequest = [](const Json& j) { KolWithdrawRequest::fromJson(j); };
    // 12.0 is a whole number but a JSON float, so the integer check refuses it. The last row shows
    // that kol_user_id is checked although the record does not keep it.
    const Case cases[] = {
        {"a number id", kolWith("user_id", 11), readKol, "后端 ID 必须字符串化"},
        {"a real rate", kolWith("commission_rate", 12.0), readKol, "接口字段 commission_rate 必须为整数"},
        {"money as text", kolWith("balance", "1"), readKol, "无效金额 balance"},
        {"an unknown status", requestWith("status", "DONE"), readRequest, "无效的提现申请状态"},
        {"a kol id that is a number", requestWith("kol_user_id", 11), readRequest, "后端 ID 必须字符串化"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { c.read(c.make()); }), c.message);
    }

    // Covers the wire values besides "PENDING", with null first. Several of them lead to the same
    // enum value.
    for (const auto& [wire, status] : std::vector<std::pair<Json, WithdrawRequestStatus>>{
             {nullptr, WithdrawRequestStatus::pending},
             {"UNCLAIMED", WithdrawRequestStatus::pending},
             {"CLAIMED", WithdrawRequestStatus::pending},
             {"PAYING", WithdrawRequestStatus::paying},
             {"REJECTED", WithdrawRequestStatus::rejected},
             {"FAILED", WithdrawRequestStatus::failed},
             {"WITHDRAWN", WithdrawRequestStatus::withdrawn}}) {
        Json j = request();
        j["status"] = wire;
        EXPECT_EQ(KolWithdrawRequest::fromJson(j).status, status) << wire.dump();
    }
    Json noStatus = request();
    // An erased status is a separate case from the null in the table, with the same result.
    noStatus.erase("status");
    EXPECT_EQ(KolWithdrawRequest::fromJson(noStatus).status, WithdrawRequestStatus::pending);
}

TEST(MarketingRecordsTest, OrdersPagesAndPayoutRecords)
{
    // A null paid_at, a missing refunded_at and a missing description are all accepted; the
    // amounts are integers and gain ".00".
    const Json order = parse(R"({"order_id":"9","order_no":"P9","price":30,"status":"PAID",
      "created_at":"2026-12-01T00:00:00Z","paid_at":null,"paid_amount":30,"refund_amount":0,"commission_amount":9})");
    EXPECT_EQ(MarketingOrder::fromJson(order).paidAmount, QStringLiteral("30.00"));
    // A copy with one member changed, so the creation time is the only possible cause.
    Json badCreated = order;
    badCreated["created_at"] = "yesterday";
    EXPECT_THROW(MarketingOrder::fromJson(badCreated), FormatFailure) << "checked although it is not kept";

    // The second row also lacks a nickname, but that is optional; its id "x" is what makes the
    // page fail.
    const Json page = parse(R"({"items":[{"user_id":"3","nickname":"甲"},{"user_id":"x"}],"total":2,"page_no":1,"page_size":10})");
    EXPECT_THROW(MarketingPage<KolCandidate>::fromJson(page, &KolCandidate::fromJson), FormatFailure)
        << "one bad row fails the page";

    // The smallest record that is accepted: a payment time and a list that may be empty.
    const auto detail = KolWithdrawalDetail::fromJson(
        parse(R"({"paid_at":"2026-12-30T08:00:00Z","screenshot_urls":[]})"));
    EXPECT_TRUE(detail.screenshotUrls.isEmpty());
    // First the payment time is missing, then the list holds a number in place of a text; both
    // must fail.
    EXPECT_THROW(KolWithdrawalDetail::fromJson(parse(R"({"screenshot_urls":[]})")), FormatFailure);
    EXPECT_THROW(KolWithdrawalDetail::fromJson(parse(R"({"paid_at":"2026-12-30T08:00:00Z","screenshot_urls":[1]})")),
                 FormatFailure);
}
