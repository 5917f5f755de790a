/*
 * Checks how the analytics record types turn server JSON into values, and which exact message they
 * raise when that JSON breaks a rule. One table of malformed inputs drives a parameterized test: a
 * row holds a deferred read, outcome() runs it, and the resulting text is compared with the
 * expected one. The other tests read acceptable JSON, often with keys absent, null or of an odd
 * type, and look at the fields that come out. Inputs mostly start from the plimotest builders and
 * are edited as copies, so the difference from a valid record stays visible in the test.
 */
#include "analytics/models/plimo_ai_records.h"
#include "analytics/models/plimo_user_records.h"

#include "plimo_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

using namespace analytics;
using foundation::Json;

namespace {

// "ok", or the message of the format failure the read raised.
std::string outcome(const std::function<void()>& read)
{
    // Only FormatFailure becomes text. Another exception type passes through and fails the test,
    // so a row cannot pass on the wrong kind of failure.
    try {
        read();
        return "ok";
    } catch (const foundation::FormatFailure& failure) {
        return failure.message().toStdString();
    }
}

// One table row. The read is stored as a closure because it must throw inside the test body, not
// while the table is being built.
struct MalformedCase {
    std::string name;
    std::function<void()> read;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MalformedCase. It makes a failure show the row's name instead of a dump of the object's bytes.
void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the record by value, so the caller's base record stays as it was and calls can be nested.
// An existing key is overwritten, a new one is added.
Json with(Json json, const std::string& key, Json value)
{
    json[key] = std::move(value);
    return json;
}

// Makes the key absent, which the readers may treat differently from a key that is present with
// null.
Json without(Json json, const std::string& key)
{
    json.erase(key);
    return json;
}

// Runs while GoogleTest registers the suite, before the test bodies. Rows named "beats", "wins
// over" or "before" break two rules at once and expect the message of the rule read first, so they
// pin the order in which a reader checks its fields. Reordering the reads in a fromJson can
// therefore fail them.
std::vector<MalformedCase> malformedCases()
{
    using namespace plimotest;
    const Json u = user("101");
    const Json o = orderRecord("201");
    const Json r = receipt("201");
    Json p = preview("201");
    // The totals claim one restored refund while the only result says SKIPPED. The entry itself is
    // well formed, so the contradiction is what the receipt row below trips over.
    Json batch = {{"id", "B-1"}, {"restored_count", 1}, {"skipped_count", 0}, {"rejected_count", 0},
                  {"results", Json::array({Json{{"order_id", "201"}, {"refund_no", "R201"}, {"status", "PROCESSING"},
                                                {"outcome", "SKIPPED"}}})}};
    // Each of these helpers copies the JSON into the closure it returns. The copy is needed
    // because the records here are locals that are gone by the time the tests run.
    auto userRead = [](Json j) { return [j] { PlimoUser::fromJson(j); }; };
    auto orderRead = [](Json j) { return [j] { UserOrder::fromRecordJson(j); }; };
    auto receiptRead = [](Json j) { return [j] { PlimoOrderRefund::fromJson(j); }; };
    auto previewRead = [](Json j) { return [j] { PlimoRefundRecoveryPreview::fromJson(j); }; };
    auto taskRead = [](Json j) { return [j] { PlimoAiTask::fromJson(j); }; };
    // The second item is a copy of the first, so both carry the same refund number.
    Json twoItems = p;
    twoItems["items"].push_back(twoItems["items"][0]);
    // Count and total are brought into line, 2 items of 1000 making 2000, which leaves the shared
    // refund number as the reason for the failure.
    twoItems["count"] = 2;
    twoItems["amount_cent"] = 2000;
    return {
        {"user id as number", userRead(with(u, "id", 101)), "后端 ID 必须字符串化"},
        {"user id not a long", userRead(with(u, "id", "0101")), "ID 必须为正数 long 的十进制字符串"},
        {"user without is_kol", userRead(without(u, "is_kol")), "接口字段 is_kol 必须为布尔值"},
        {"id wins over is_kol by reading order", userRead(with(without(u, "is_kol"), "id", 1)), "后端 ID 必须字符串化"},
        {"is_kol wins over invited_count", userRead(with(without(u, "is_kol"), "invited_count", "x")), "接口字段 is_kol 必须为布尔值"},
        {"age as text", userRead(with(u, "age", "25")), "无效的数值字段 age"},
        {"coupon not a text", userRead(with(u, "coupons", Json::array({1}))), "无效的礼券名称"},
        {"payment records missing", userRead(without(u, "payment_records")), "接口列表格式不正确"},
        {"order row not an object", userRead(with(u, "payment_records", Json::array({1}))), "接口对象格式不正确"},
        {"progress_text wins over coupons", userRead(with(without(u, "progress_text"), "coupons", Json::array({1}))),
         "接口字段 progress_text 必须为字符串"},
        {"order amount before id", orderRead(with(without(o, "amount_cent"), "id", 5)), "接口字段 amount_cent 必须为整数"},
        {"order can_refund not a truth value", orderRead(with(o, "can_refund", "yes")), "接口字段 can_refund 必须为布尔值"},
        {"order refund_pending as text", orderRead(with(o, "refund_pending", "no")), "接口字段 refund_pending 必须为布尔值"},
        {"list order item without quantity",
         [] {
             // The list form of an order goes through fromJson, which reads the items; the order
             // rows above use fromRecordJson.
             Json j = listOrder("201");
             j["items"][0].erase("quantity");
             UserOrder::fromJson(j);
         },
         "接口字段 quantity 必须为整数"},
        {"receipt amount 0", receiptRead(with(r, "amount_cent", 0)), "无效的退款回执"},
        {"receipt status FAILED", receiptRead(with(r, "status", "FAILED")), "无效的退款回执"},
        {"receipt order id number beats a missing refund_no", receiptRead(with(without(r, "refund_no"), "order_id", 201)),
         "后端 ID 必须字符串化"},
        {"receipt refund_id number", receiptRead(with(r, "refund_id", 7001)), "后端 ID 必须字符串化"},
        {"receipt resolution hint number", receiptRead(with(r, "resolution_hint", 3)), "接口字段 resolution_hint 必须为字符串"},
        {"batch counts and outcomes differ", receiptRead(with(r, "recovery_batch", batch)), "无效的退款恢复批次结果"},
        {"outcome blank refund no",
         [batch]() mutable {
             // The closure is mutable because it edits its own captured copy of the batch. Two
             // spaces count as a blank number, and the message names the single result, so the
             // entry is judged before the contradictory totals are.
             batch["results"][0]["refund_no"] = "  ";
             PlimoRefundRecoveryBatch::fromJson(batch);
         },
         "无效的退款恢复结果"},
        {"preview shared refund numbers", previewRead(twoItems), "无效的退款恢复批次"},
        {"preview sum off by one cent", previewRead(with(p, "amount_cent", 1001)), "无效的退款恢复批次"},
        {"preview without truncated", previewRead(without(p, "truncated")), "接口字段 truncated 必须为布尔值"},
        {"preview item amount 0",
         [p]() mutable {
             // Item and total are both zeroed so that the sum still adds up. The failure then
             // names the item, not the batch.
             p["items"][0]["amount_cent"] = 0;
             p["amount_cent"] = 0;
             PlimoRefundRecoveryPreview::fromJson(p);
         },
         "无效的退款恢复候选"},
        {"empty preview is valid", previewRead(with(with(with(p, "count", 0), "amount_cent", 0), "items", Json::array())), "ok"},
        {"overview team_members 3.0", [] { UsersOverview::fromJson(Json{{"project_costs", {{"team_members", 3.0}}}}); },
         "接口字段 team_members 必须为整数"},
        {"overview project_costs a list", [] { UsersOverview::fromJson(Json{{"project_costs", Json::array()}}); },
         "接口对象格式不正确"},
        {"overview launch date not a date", [] { UsersOverview::fromJson(Json{{"project_costs", {{"launch_date", "soon"}}}}); },
         "无效的日期 launch_date"},
        {"payment item status", [] { PaymentSku::fromJson(Json{{"code", "A"}, {"name", "月卡"}, {"status", "ON"}}); },
         "无效的商品状态"},
        {"balance as real", [] { PlimoAiBalance::fromJson(Json{{"code", "a"}, {"name", "A"}, {"balance_cent", 1.5}}); },
         "余额必须是整数分"},
        {"balance without threshold beats status",
         [] { PlimoAiBalance::fromJson(Json{{"code", "a"}, {"name", "A"}, {"status", "BAD"}}); },
         "接口字段 alert_threshold_cent 必须为整数"},
        {"balance status", [] { PlimoAiBalance::fromJson(Json{{"code", "a"}, {"name", "A"}, {"alert_threshold_cent", 1}, {"status", "low"}}); },
         "未知的余额状态"},
        {"balance check time a number",
         [] {
             // The other fields are valid here, so reading gets as far as checked_at. LOW is
             // accepted where the lowercase form in the row above is refused.
             PlimoAiBalance::fromJson(Json{{"code", "a"}, {"name", "A"}, {"alert_threshold_cent", 1}, {"status", "LOW"}, {"checked_at", 5}});
         },
         "时间格式无效"},
        {"latest attempt a list beats a bad id", taskRead(with(with(aiTask("601"), "latest_attempt", Json::array()), "id", 1)),
         "接口对象格式不正确"},
        {"history_count 2.0", taskRead(with(aiTask("601"), "history_count", 2.0)), "接口字段 history_count 必须为整数"},
        {"task without call_count", taskRead(without(aiTask("601"), "call_count")), "接口字段 call_count 必须为整数"},
        {"task cost as text", taskRead(with(aiTask("601"), "cost_cent", "3")), "无效的数值字段 cost_cent"},
        {"task without models", taskRead(without(aiTask("601"), "models")), "接口列表格式不正确"},
        {"avatar missing flag as text", [] { PlimoAiAvatar::fromJson(with(plimotest::avatar("501"), "has_missing_ai_content", "y")); },
         "接口字段 has_missing_ai_content 必须为布尔值"},
        {"avatar detail without call_count", [] { PlimoAiAvatarDetail::fromJson(without(plimotest::avatarDetail("501"), "call_count")); },
         "接口字段 call_count 必须为整数"},
        {"history without subject", [] {
             // No subject id is given, and an absent id raises the same message as one sent as a
             // number.
             PlimoAiTaskHistory::fromJson(Json{{"analysis_id", "501"}, {"task_code", "FACE"}, {"subject_type", "AVATAR"}, {"records", Json::array()}});
         },
         "后端 ID 必须字符串化"},
        {"content call id a number", [] {
             // The task is complete, so the failure comes from call_id and not from the nested
             // record.
             PlimoAiTaskContent::fromJson(Json{{"task", plimotest::aiTask("601")}, {"call_id", 7}, {"input_images", Json::array()}});
         },
         "后端 ID 必须字符串化"},
        {"rerun parent id a number", [] { PlimoAiRerunResult::fromJson(Json{{"task_id", "602"}, {"parent_id", 601}, {"status", "RUNNING"}}); },
         "后端 ID 必须字符串化"},
    };
}

// Carries no state; it exists so that the suite can receive a MalformedCase through GetParam().
class MalformedAnswers : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedAnswers, FailWithTheRulesMessage)
{
    // The texts must match exactly, so rewording a message means updating its rows. The empty
    // preview row expects "ok", which shows that zero items with a zero total is accepted.
    EXPECT_EQ(outcome(GetParam().read), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PlimoRecords, MalformedAnswers, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "receipt amount 0" becomes "receipt_amount_0". Names must
                             // also stay unique after the replacement: two rows that differ only
                             // in punctuation would clash.
                             std::string name;
                             for (char c : info.param.name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold for bytes outside ASCII.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(PlimoUserRecords, UsersReadTheirLenientFieldsAsDocumented)
{
    Json j = plimotest::user("101");
    const PlimoUser a = PlimoUser::fromJson(j);
    EXPECT_EQ(a.avatar, QStringLiteral("https://img.example/a.png")) << "avatar_url stands in for a missing avatar";
    EXPECT_EQ(a.inviterNickname, QStringLiteral("周一")) << "trimmed";
    EXPECT_EQ(a.age, 25) << "truncated toward zero";
    // From here the avatar key is present, so the fallback to avatar_url that applied above no
    // longer does.
    j["avatar"] = nullptr;
    EXPECT_EQ(PlimoUser::fromJson(j).avatar, std::nullopt) << "a present null avatar beats avatar_url";
    // Only a JSON true sets this flag. Text, numbers and null read as false without a failure,
    // unlike is_kol, which raises when it is missing.
    for (const Json& odd : {Json("true"), Json(1), Json(nullptr)}) {
        j["has_missing_ai_content"] = odd;
        EXPECT_FALSE(PlimoUser::fromJson(j).hasMissingAiContent) << odd.dump();
    }
    // An absent key gives the same false as the odd values above.
    j.erase("has_missing_ai_content");
    EXPECT_FALSE(PlimoUser::fromJson(j).hasMissingAiContent);
    j["has_missing_ai_content"] = true;
    EXPECT_TRUE(PlimoUser::fromJson(j).hasMissingAiContent);
}

TEST(PlimoUserRecords, OrderRefundFlagsFollowTheKeysThatArePresent)
{
    Json o = plimotest::orderRecord("201");
    // Null is accepted for refund_pending, while the text "no" in the table above is refused.
    o["refund_pending"] = nullptr;
    UserOrder a = UserOrder::fromRecordJson(o);
    EXPECT_FALSE(a.refundPending);
    EXPECT_FALSE(a.canRefund) << "can_refund needs refund_pending to be a truth value";
    EXPECT_FALSE(a.refundStateComplete);
    EXPECT_TRUE(a.hasRefundFields) << "keys present with null count";

    // can_refund is true here but refund_pending is absent, so the order still does not count as
    // refundable.
    Json bare = {{"id", "202"}, {"amount_cent", 10}, {"status", "PAID"}, {"can_refund", true}};
    a = UserOrder::fromRecordJson(bare);
    EXPECT_FALSE(a.canRefund);
    EXPECT_EQ(a.description, QString()) << "neither description nor order_no";
    // can_refund was the last refund key in this record; with it gone hasRefundFields turns false.
    bare.erase("can_refund");
    EXPECT_FALSE(UserOrder::fromRecordJson(bare).hasRefundFields);
    // order_no serves as the description when there is no description of its own.
    bare["order_no"] = "NO-1";
    EXPECT_EQ(UserOrder::fromRecordJson(bare).description, QStringLiteral("NO-1"));

    // For a listed order the description is built from its items as name ×quantity, joined with
    // "、". An empty list gives an empty text, not a failure.
    Json listed = plimotest::listOrder("203");
    listed["items"] = Json::array({Json{{"sku_name", "A"}, {"quantity", 1}}, Json{{"sku_name", "B"}, {"quantity", 2}}});
    EXPECT_EQ(UserOrder::fromJson(listed).description, QStringLiteral("A ×1、B ×2"));
    listed["items"] = Json::array();
    EXPECT_EQ(UserOrder::fromJson(listed).description, QString());

    // Starts from a new record because the first one had its refund_pending set to null.
    o = plimotest::orderRecord("201");
    o["refund_status"] = "PROCESSING";
    o["refund_no"] = nullptr;
    EXPECT_TRUE(UserOrder::fromRecordJson(o).refundStateComplete) << "refund_no present as null is enough";
    EXPECT_TRUE(UserOrder::fromRecordJson(o).canRefund);
}

TEST(PlimoUserRecords, DetailWithPaymentsReplacesOrdersAndOptionallyTheRefundTotal)
{
    // withPayments returns a changed copy and leaves d alone, which is why d can be used again
    // below with another total.
    const PlimoUserDetail d = PlimoUserDetail::fromJson(plimotest::detail("101", Json::array(), 150));
    std::vector<UserOrder> orders{UserOrder::fromRecordJson(plimotest::orderRecord("201"))};
    const PlimoUserDetail a = d.withPayments(orders);
    // The count follows the orders passed in: one order gives 1, although the detail was built
    // with an empty list.
    EXPECT_EQ(a.user.paymentRecordCount, 1);
    EXPECT_EQ(a.refundCent, d.refundCent);
    // An explicit total replaces the one in the detail; without it the old total is kept, as the
    // line above checks.
    EXPECT_EQ(d.withPayments(orders, 300).refundCent, 300);
    EXPECT_EQ(a.aiCostCent, 12.5);
}

TEST(PlimoUserRecords, PreviewExpiresWhenItsInstantIsNow)
{
    // The expiry instant itself already counts as expired, and one microsecond earlier does not. A
    // change from "at or after" to "after" would break the first expectation.
    const auto p = PlimoRefundRecoveryPreview::fromJson(plimotest::preview("201", "2026-03-01T10:00:00Z"));
    const Instant at = foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T10:00:00Z"));
    EXPECT_TRUE(p.expired(at));
    EXPECT_FALSE(p.expired(at - std::chrono::microseconds(1)));
}

TEST(PlimoUserRecords, MoneyAndTimeTexts)
{
    // Amounts are in cents, so 150 gives 1.50. The second argument sets the number of decimals,
    // and a minus sign comes after the currency sign.
    EXPECT_EQ(userMoney(150), QStringLiteral("¥1.50"));
    EXPECT_EQ(userMoney(150, 6), QStringLiteral("¥1.500000"));
    EXPECT_EQ(userMoney(-5), QStringLiteral("¥-0.05"));
    EXPECT_EQ(userMoney(std::nullopt), QStringLiteral("暂无数据"));
    EXPECT_EQ(userTime(std::nullopt), QStringLiteral("暂无记录"));
    // The text is in UTC+8 with the seconds dropped: 16:05:09Z plus eight hours is 00:05 on the
    // next day.
    EXPECT_EQ(userTime(foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T16:05:09Z"))),
              QStringLiteral("2026-03-02 00:05"));
}

TEST(PlimoUserRecords, OverviewWithoutProjectCostsHasNoCostFigures)
{
    // A missing project_costs is no error and leaves its figures empty, while a list in its place
    // is refused in the table above.
    const auto o = UsersOverview::fromJson(Json{{"total_users", 60}, {"net_revenue_cent", 12.5}});
    EXPECT_EQ(o.totalUsers, 60);
    EXPECT_EQ(o.netRevenueCent, 12.5);
    EXPECT_EQ(o.teamMembers, std::nullopt);
    EXPECT_EQ(o.launchDate, std::nullopt);
    const auto dated = UsersOverview::fromJson(Json{{"project_costs", {{"launch_date", "2025-06-18"}}}});
    EXPECT_EQ(dated.launchDate, QDate(2025, 6, 18));
}

// The check time of a balance must not depend on the workstation's zone.
TEST(PlimoUserRecords, ZonelessCheckTimeIsBusinessTimeOnEveryWorkstation)
{
    // The text behind this pointer may not survive a change of TZ, so it is copied at once. The
    // pointer itself is used later only to tell whether the variable was set.
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    std::vector<Instant> seen;
    // Two zones thirteen hours apart on this date: reading the text as local time would give two
    // different instants.
    for (const char* zone : {"America/New_York", "Asia/Shanghai"}) {
        qputenv("TZ", zone);
        // Makes the C library pick up the new TZ; setting the variable alone need not be enough.
        tzset();
        seen.push_back(*optionalTime(Json("2026-03-01T08:00:00")));
    }
    // TZ belongs to the whole process, so later tests would inherit the last zone. An unset
    // variable is removed again rather than set to empty, because the two can mean different
    // zones.
    if (before != nullptr) {
        qputenv("TZ", QByteArray::fromStdString(saved));
    } else {
        qunsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(seen[0], seen[1]);
    // 08:00 in UTC+8 is 00:00Z, whichever zone the process runs in.
    EXPECT_EQ(seen[0], foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T00:00:00Z")));
    EXPECT_EQ(*optionalTime(Json("2026-03-01T08:00:00+09:00")),
              foundation::AppTime::parseInstant(QStringLiteral("2026-02-28T23:00:00Z")))
        << "an explicit offset is kept";
    // Null means no time and raises nothing, while text that is not a time is a format failure.
    EXPECT_EQ(optionalTime(Json(nullptr)), std::nullopt);
    EXPECT_EQ(outcome([] { optionalTime(Json("yesterday")); }), "时间格式无效");
}

TEST(PlimoAiRecords, TaskWithoutLatestAttemptIsItsOwnAttempt)
{
    // Without history_count and latest_attempt the task stands for its own single attempt, so the
    // attempt takes the task's id and status and the count is 1.
    Json t = plimotest::aiTask("601", "RUNNING");
    t.erase("history_count");
    PlimoAiTask a = PlimoAiTask::fromJson(t);
    EXPECT_EQ(a.attemptId, DomainId(QStringLiteral("601")));
    EXPECT_EQ(a.attemptStatus, QStringLiteral("RUNNING"));
    EXPECT_EQ(a.historyCount, 1);
    EXPECT_TRUE(a.isExecuting());
    EXPECT_TRUE(a.canRerun);

    // A latest_attempt supplies the attempt's id, status and rerun fields in place of the task's
    // own. The cost below still comes from the task.
    t["latest_attempt"] = Json{{"id", "602"}, {"status", "DEAD"}, {"can_rerun", false}, {"rerun_unavailable_reason", "已有任务在运行"}};
    // The number 1 does not count as true here, and it raises nothing either.
    t["input_missing"] = 1;
    t["output_missing"] = true;
    a = PlimoAiTask::fromJson(t);
    EXPECT_EQ(a.attemptId, DomainId(QStringLiteral("602")));
    EXPECT_EQ(a.attemptStatus, QStringLiteral("DEAD"));
    EXPECT_FALSE(a.canRerun);
    EXPECT_EQ(a.rerunUnavailableReason, QStringLiteral("已有任务在运行"));
    EXPECT_FALSE(a.inputMissing);
    EXPECT_TRUE(a.outputMissing);
    EXPECT_EQ(a.costCent, 3.5);
}

TEST(PlimoAiRecords, ImageKindComesFromTheExactLabel)
{
    // Labels are compared without trimming, so a leading space is enough to give UNKNOWN.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"原图", "ORIGINAL"}, {"原始头像", "ORIGINAL"}, {"四象标记图", "FOUR_SYMBOLS_MARKED"},
        {"九宫标记图", "NINE_PALACES_MARKED"}, {" 原图", "UNKNOWN"}, {"其他", "UNKNOWN"}};
    for (const auto& [label, kind] : cases) {
        EXPECT_EQ(PlimoAiImage::fromJson(Json{{"label", label}}).kind.toStdString(), kind) << label;
    }
    // A kind sent by the server wins over the label, even one that is not among the kinds derived
    // above.
    EXPECT_EQ(PlimoAiImage::fromJson(Json{{"label", "原图"}, {"kind", "CUSTOM"}}).kind, QStringLiteral("CUSTOM"));
}

TEST(PlimoAiRecords, AvatarMissingFlagFallsBackToTheExactFailedStatus)
{
    // Without a usable flag the status decides, and the comparison is case-sensitive: FAILED
    // counts, failed does not.
    EXPECT_TRUE(PlimoAiAvatar::fromJson(plimotest::avatar("501", "FAILED")).hasMissingAiContent);
    EXPECT_FALSE(PlimoAiAvatar::fromJson(plimotest::avatar("501", "failed")).hasMissingAiContent);
    Json a = plimotest::avatar("501", "FAILED");
    a["has_missing_ai_content"] = nullptr;
    EXPECT_TRUE(PlimoAiAvatar::fromJson(a).hasMissingAiContent);
    // An explicit false beats the FAILED status, whereas the null above still fell back to it.
    a["has_missing_ai_content"] = false;
    EXPECT_FALSE(PlimoAiAvatar::fromJson(a).hasMissingAiContent);
}

} // namespace
