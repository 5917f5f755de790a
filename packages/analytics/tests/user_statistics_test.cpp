/*
 * Checks the number and date formats, then the texts of the dashboard tiles and their tooltips.
 * Both tile tests parse the same JSON document into a DashboardKpi and turn it into tiles with
 * fromDashboardKpi; the tooltip test then passes single tiles on with a period and a fixed time.
 */
#include "analytics/dashboard/user_statistics.h"

#include "dashboard_document.h"

#include <gtest/gtest.h>

using namespace analytics;

namespace {

TEST(UserStatistics, NumberFormats)
{
    // Trailing zeros of the fraction go, but 100 keeps its own. 0.004 rounds to 0, and -0.001 must
    // give "0" without a minus sign.
    const std::pair<double, const char*> maxTwo[] = {
        {12.5, "12.5"}, {3, "3"}, {0, "0"}, {10.25, "10.25"}, {100, "100"},
        {1234.5, "1234.5"}, {1234, "1234"}, {0.004, "0"}, {12.30, "12.3"}, {-0.001, "0"},
    };
    for (const auto& [value, text] : maxTwo) {
        EXPECT_EQ(formatMaxTwoDecimals(value), QString::fromUtf8(text)) << value;
    }
    EXPECT_EQ(formatPercentage(12.5), QStringLiteral("12.50%"));
    EXPECT_EQ(formatPercentage(0), QStringLiteral("0.00%"));
    // The date leaves month and day unpadded, while the time pads both parts to two digits.
    const foundation::WallTime morning{2025, 3, 7, 9, 5, 0, 0, 0};
    EXPECT_EQ(formatDateCn(morning), QStringLiteral("2025年3月7号"));
    EXPECT_EQ(formatTimeHm(morning), QStringLiteral("09:05"));
}

TEST(UserStatistics, TilesInOrderWithTheirSubTexts)
{
    DashboardKpi kpi = PlimoDashboard::fromJson(analytics_test::dashboardDocument()).kpi;
    // Replaces the document's value so that a zero share is seen to print as 0.00% and not as a
    // blank.
    kpi.todayActivePaidUsersPercentage = 0;
    const QList<UserCountInfo> tiles = fromDashboardKpi(kpi);
    const QList<UserCountInfo> expected{
        {UserCountType::totalUsers, "12840", "日均增35.2"},
        {UserCountType::rangeNewUsers, "640", "日均12.5"},
        {UserCountType::todayActiveUsers, "318", "付费0.00%"},
        {UserCountType::rangeSharedUsers, "96", "占比15.00%"},
        {UserCountType::rangePaidUsers, "72", "占比11.25%"},
        {UserCountType::rangePaidAmount, "1234.5", "人均¥12.3"},
    };
    EXPECT_EQ(tiles, expected);
    QStringList labels;
    for (UserCountType type : UserCountTypeExtension::all()) {
        labels << UserCountTypeExtension::label(type);
    }
    EXPECT_EQ(labels.join(','), QStringLiteral("累计用户,新增用户,今日活跃,分享人数,付费人数,付费金额"));
}

TEST(UserStatistics, TooltipTextsCarryScopeDateAndCounts)
{
    const DashboardKpi kpi = PlimoDashboard::fromJson(analytics_test::dashboardDocument()).kpi;
    const QList<UserCountInfo> tiles = fromDashboardKpi(kpi);
    const foundation::WallTime now{2025, 3, 7, 9, 5, 0, 0, 0};
    const DashboardPeriod year(2025);

    // The indexes follow the tile order checked in the test above: 0 total, 1 new, 2 active, 3
    // shared, 4 paid.
    const UserCountTooltipTexts active = buildTooltipTexts(year, tiles[2], kpi, now);
    EXPECT_EQ(active.valueText, QStringLiteral("2025年3月7号00:00点至09:05活跃的微信注册用户"));
    EXPECT_EQ(active.subText, QStringLiteral("2025年3月7号00:00点至09:05活跃的付费用户"));

    const UserCountTooltipTexts added = buildTooltipTexts(year, tiles[1], kpi, now);
    EXPECT_EQ(added.valueTitle, QStringLiteral("新增用户"));
    EXPECT_EQ(added.valueText, QStringLiteral("所选 2025 年 · 全年 范围内新增微信注册用户"));

    // A day period is spelled out to the day. The count here is the 40 sharers among the 640 new
    // users, not the 96 that the tile itself shows.
    const UserCountTooltipTexts shared = buildTooltipTexts(DashboardPeriod(2025, 3, 5), tiles[3], kpi, now);
    EXPECT_EQ(shared.subTitle, QStringLiteral("所选范围新增用户的分享新占"));
    EXPECT_EQ(shared.subText, QStringLiteral("所选 2025 年 3 月 5 日 范围内新增640用户中分享40人的比例"));

    const UserCountTooltipTexts paid = buildTooltipTexts(year, tiles[4], kpi, now);
    EXPECT_EQ(paid.subText, QStringLiteral("所选 2025 年 · 全年 范围内新增640用户中付费30人的比例"));

    // The total ignores the period, so the year passed in must not appear in the text.
    EXPECT_EQ(buildTooltipTexts(year, tiles[0], kpi, now).valueText,
              QStringLiteral("累计微信注册用户，不受所选日期范围限制"));
}

} // namespace
