/*
 * Checks the daily targets below the editor: reading and writing one target as JSON, loading and
 * saving lists over a loopback server, and two pieces of arithmetic. One splits a month's amount
 * into days without losing a cent, the other adds targets up under the points of a trend. Amounts
 * are whole cents throughout, and a missing amount is kept apart from zero at each step.
 */
#include "finance/data/ledger/finance_targets.h"
#include "finance/tests/finance_failure.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace finance;
using finance::testing::formatMessage;
using finance::testing::removed;
using finance::testing::with;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Builds a target from cents. An amount that is not given stays unset and does not become zero.
FinanceDailyTarget target(const char* date, std::optional<std::int64_t> income, std::optional<std::int64_t> expense)
{
    FinanceDailyTarget t;
    t.targetDate = u(date);
    if (income) {
        t.targetIncome = FinanceMoney{*income};
    }
    if (expense) {
        t.targetExpense = FinanceMoney{*expense};
    }
    return t;
}

// Two weekly points, 5 and 12 January, in a range that ends on the 18th. The first bucket
// therefore covers the 5th to the 11th.
FinanceTrend weekly()
{
    FinanceTrend trend;
    trend.startDate = u("2026-01-05");
    trend.endDate = u("2026-01-18");
    trend.granularity = u("WEEK");
    trend.points = {FinanceTrendPoint{u("2026-01-05"), {}, {}}, FinanceTrendPoint{u("2026-01-12"), {}, {}}};
    return trend;
}

using Entries = QList<std::optional<std::int64_t>>;

} // namespace

TEST(FinanceDailyTarget, ReadsValuesAndProfit)
{
    // The expense key is left out on purpose and must read the same as no value.
    const Json base = Json::parse(R"({"target_date":"2026-01-05","target_income_cent":10000})");
    const auto t = FinanceDailyTarget::fromJson(base);
    EXPECT_EQ(t.targetIncome->yuan(), u("100.00"));
    EXPECT_FALSE(t.targetExpense.has_value());
    // One missing side counts as zero here, so the profit is the whole income. With both sides
    // missing, as further below, there is no profit at all.
    EXPECT_EQ(t.profit(), FinanceMoney{10000});
    EXPECT_EQ(t.value(2), FinanceMoney{10000});
    // Index 0 is the income and 1 the expense. Index 7 gives the profit just as 2 does.
    EXPECT_EQ(t.value(7), FinanceMoney{10000});
    EXPECT_FALSE(FinanceDailyTarget::fromJson(with(base, "target_income_cent", nullptr)).profit().has_value());

    const auto both = target("2026-01-05", 500, 800);
    EXPECT_EQ(both.profit(), FinanceMoney{-300});
    // Returns a changed copy. The original is used again below and must still hold 500 and 800.
    const auto noExpense = both.withValue(1, std::nullopt);
    EXPECT_EQ(noExpense.targetIncome, FinanceMoney{500});
    EXPECT_FALSE(noExpense.targetExpense.has_value());
    // The profit is derived from the other two, so setting it changes nothing.
    EXPECT_EQ(both.withValue(2, FinanceMoney{1}), both);
    EXPECT_EQ(both.withValue(0, FinanceMoney{1}).targetIncome, FinanceMoney{1});
    // Unset amounts are written as null and not left out. Comparing the text also fixes the order
    // of the keys.
    EXPECT_EQ(target("2026-01-05", std::nullopt, std::nullopt).toJson().dump(),
              R"({"target_date":"2026-01-05","target_income_cent":null,"target_expense_cent":null})");

    // Amounts are not converted: 12.5 is refused and not rounded, and a number given as text is
    // refused too. A missing date gives the same message as one of the wrong type.
    for (const auto& [name, object, message] : std::vector<std::tuple<const char*, Json, const char*>>{
             {"number date", with(base, "target_date", 20260105), "接口字段 target_date 必须为字符串"},
             {"no date", with(base, "target_date", removed()), "接口字段 target_date 必须为字符串"},
             {"real income", with(base, "target_income_cent", 12.5), "接口金额必须为安全范围内的整数分"},
             {"text expense", with(base, "target_expense_cent", "1"), "接口金额必须为安全范围内的整数分"}}) {
        EXPECT_EQ(formatMessage([&] { FinanceDailyTarget::fromJson(object); }), u(message)) << name;
    }
}

TEST(FinanceDailyTarget, LoadsAndSavesOverTheServer)
{
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceTargets targets(api);
    // The entries are out of date order and lack some amounts, which shows that loading neither
    // sorts nor demands them.
    server.on("GET", "/api/finance/targets",
              Answer::envelope(R"([{"target_date":"2026-01-02","target_expense_cent":5},{"target_date":"2026-01-01"}])"));
    server.on("PUT", "/api/finance/targets", Answer::envelope("null"));
    const auto loaded = runTask(targets.targets(u("2026-01-01"), u("2026-12-31")));
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].targetDate, u("2026-01-02"));  // the server's order
    EXPECT_EQ(server.requests().front().rawQuery, "start_date=2026-01-01&end_date=2026-12-31");
    // The second target has no amounts and must still be sent, since that is how a cleared day
    // reaches the server.
    runTask(targets.saveTargets({target("2026-01-02", 100, std::nullopt), target("2026-01-03", std::nullopt, std::nullopt)}));
    EXPECT_EQ(server.requestsTo("/api/finance/targets").back().body,
              R"({"items":[{"target_date":"2026-01-02","target_income_cent":100,"target_expense_cent":null},)"
              R"({"target_date":"2026-01-03","target_income_cent":null,"target_expense_cent":null}]})");
}

TEST(FinanceTargets, SplitMonthCents)
{
    // The share goes to each day but the last, and last is the remainder.
    struct Case {
        std::int64_t total;
        int days;
        std::int64_t share;
        std::int64_t last;
    };
    // 1566 over 31 is 50.5, so the share is 51; thirty days take 1530 and leave 36. For 20 over 30
    // the nearest cent would be 1, but 29 days would then take 29 and push the last day below
    // zero, so the share is 0. A single day gets the whole amount as the last one.
    const std::vector<Case> cases{{1000, 30, 33, 43}, {1566, 31, 51, 36}, {20, 30, 0, 20}, {1550, 31, 50, 50},
                                  {0, 31, 0, 0},      {31, 31, 1, 1},     {10000, 31, 323, 310}, {7, 1, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " over " + std::to_string(c.days));
        const auto entries = splitMonthCents(c.total, c.days);
        ASSERT_EQ(entries.size(), c.days);
        for (int i = 0; i + 1 < c.days; ++i) {
            EXPECT_EQ(entries[i], c.share);
        }
        EXPECT_EQ(entries.back(), c.last);
        // Whatever the rounding did, the days must add up to the total.
        EXPECT_EQ(std::accumulate(entries.begin(), entries.end(), std::int64_t{0}), c.total);
    }
}

TEST(FinanceTargets, BucketsByTrendPoint)
{
    // The expected lists have one entry per trend point, unset where no target gave an amount.
    struct Case {
        const char* name;
        QList<FinanceDailyTarget> targets;
        Entries income, expense, profit;
    };
    // 11 January is the last day of the first bucket, so 100 and 50 add up to 150, and the profit
    // is 150 less 30. The 4th and the 19th lie just outside the range and are dropped. An expense
    // without income gives a negative profit.
    const std::vector<Case> cases{
        {"one per week", {target("2026-01-08", 100, std::nullopt), target("2026-01-12", 200, std::nullopt)},
         {100, 200}, {std::nullopt, std::nullopt}, {100, 200}},
        {"two in one bucket", {target("2026-01-06", 100, 30), target("2026-01-11", 50, std::nullopt)},
         {150, std::nullopt}, {30, std::nullopt}, {120, std::nullopt}},
        {"outside the range", {target("2026-01-19", 100, 1), target("2026-01-04", 5, 5)},
         {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}},
        {"expense only", {target("2026-01-13", std::nullopt, 300)},
         {std::nullopt, std::nullopt}, {std::nullopt, 300}, {std::nullopt, -300}},
        {"empty target", {target("2026-01-13", std::nullopt, std::nullopt)},
         {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, FinanceDailyTarget> map;
        for (const auto& t : c.targets) {
            map.insert(t.targetDate, t);
        }
        const auto buckets = bucketFinanceTargets(weekly(), map);
        EXPECT_EQ(buckets.income, c.income);
        EXPECT_EQ(buckets.expense, c.expense);
        EXPECT_EQ(buckets.profit, c.profit);
    }

    // Before the first bucket but inside the range: the first point takes it.
    FinanceTrend late = weekly();
    // The range still starts on the 5th, but its one point is the 7th.
    late.points = {FinanceTrendPoint{u("2026-01-07"), {}, {}}};
    const auto early = bucketFinanceTargets(late, {{u("2026-01-05"), target("2026-01-05", 9, std::nullopt)}});
    EXPECT_EQ(early.income, (Entries{9}));
    FinanceTrend none = weekly();
    none.points.clear();
    // Without points there is no bucket to fill, so the result is an empty list.
    EXPECT_TRUE(bucketFinanceTargets(none, {{u("2026-01-05"), target("2026-01-05", 9, std::nullopt)}}).income.isEmpty());
}
