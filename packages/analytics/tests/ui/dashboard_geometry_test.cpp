// The dashboard's pure layout rules: chart side, bar segments, viral index
// figures, funnel ratios, clamps, pie titles, marital fills, age columns and
// the tooltip bubble's place.
#include "analytics/dashboard/ui/audience_charts.h"
#include "analytics/dashboard/ui/dashboard_view.h"
#include "analytics/dashboard/ui/metric_tooltip.h"
#include "analytics/dashboard/ui/user_source_detail_card.h"
#include "analytics/dashboard/ui/user_transform_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace analytics;

namespace {

TEST(DashboardGeometry, ChartSideFollowsTheCanvasHeight)
{
    // The rows fit (height - 104) * 0.3 held between 219 and 360: 1300 gives 1196 * 0.3 = 358.8,
    // 1304 just reaches 360, and at 834 the rule meets the lower bound.
    const std::pair<double, double> rows[] = {{600, 219}, {834, 219}, {1300, 358.8}, {1304, 360}, {2000, 360}};
    for (const auto& [height, side] : rows) {
        EXPECT_NEAR(dashboardChartSide(height), side, 1e-9) << height;
    }
    // At the smallest canvas the bottom row keeps 425 pixels.
    EXPECT_NEAR(834 - 150 - dashboardChartSide(834) - 40, 425, 1e-9);
}

TEST(DashboardGeometry, BarSegmentsFollowEachOtherAndStopAtTheEnd)
{
    const QList<QColor> colors{Qt::red, Qt::green, Qt::blue};
    // 60 and 50 together exceed the bar, so b is cut to the remaining 0.4 and c gets no segment.
    const QList<BarSegment> full = barSegments({{"a", 6, 60}, {"b", 5, 50}, {"c", 1, 10}}, colors);
    ASSERT_EQ(full.size(), 2);
    EXPECT_DOUBLE_EQ(full[0].start, 0);
    EXPECT_DOUBLE_EQ(full[0].width, 0.6);
    EXPECT_DOUBLE_EQ(full[1].start, 0.6);
    EXPECT_NEAR(full[1].width, 0.4, 1e-12);
    EXPECT_EQ(full[1].color, QColor(Qt::green));

    // No count: no room taken; the next starts where the previous ended.
    const QList<BarSegment> skipped = barSegments({{"a", 3, 30}, {"b", 0, 20}, {"c", 2, 10}}, colors);
    ASSERT_EQ(skipped.size(), 2);
    EXPECT_DOUBLE_EQ(skipped[1].start, 0.3);
    EXPECT_DOUBLE_EQ(skipped[1].width, 0.1);
    // Colours go by place in the input, not in the result: c keeps the third colour although b was
    // left out.
    EXPECT_EQ(skipped[1].color, QColor(Qt::blue));

    // Shares outside 0 … 100 are clamped; a share of 0 takes nothing.
    const QList<BarSegment> clamped = barSegments({{"a", 1, 0}, {"b", 1, 130}, {"c", 1, 10}}, colors);
    ASSERT_EQ(clamped.size(), 1);
    EXPECT_DOUBLE_EQ(clamped[0].width, 1);
}

TEST(DashboardGeometry, SectionsAndSummaries)
{
    DashboardUserOriginAndPayment origin;
    origin.payment.rangeMarketedFriendPaidUsers.count = 2;
    origin.payment.rangeCommonFriendPaidUsers.count = 3;
    origin.payment.rangeWithoutFriendPaidUsers.count = 4;
    origin.payment.rangeUnpaidUsers.count = 100;
    // The paid figure is 2 + 3 + 4 = 9, and the 100 unpaid users stay out of it. The 5 passed here
    // is the login count.
    const QList<DetailSection> sections = detailSections(origin, 5);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(detailSummary(sections[0]), QStringLiteral("0访问用户"));
    EXPECT_EQ(detailSummary(sections[1]), QStringLiteral("5登录用户/0访问用户"));
    EXPECT_EQ(detailSummary(sections[2]), QStringLiteral("9付费用户/0访问用户"));
    EXPECT_EQ(sections[0].items[0].label, QStringLiteral("普通受邀用户"));
    EXPECT_EQ(detailSummary({QStringLiteral("其他"), {}, 7, 0}), QStringLiteral("7用户"));
    EXPECT_EQ(detailItemColor(QStringLiteral("用户访问来源"), QStringLiteral("普通受邀用户"), false).rgba(), 0xFFFFFC5Au);
    EXPECT_EQ(detailItemColor(QStringLiteral("用户访问来源"), QStringLiteral("无付费"), true).rgba(), 0xFF9E9E9Eu);
}

TEST(DashboardGeometry, ViralIndexFigures)
{
    struct Row {
        double k;
        ViralFigures figures;
    };
    // The count is 1 plus k rounded up, and partial is the fraction of k: 2.4 gives 1 + 3 = 4 and
    // 0.4. A negative k counts as 0. The count stops at 20, so 18.5 just fits with its half, while
    // 1e9 gives 20 and no fraction.
    const Row rows[] = {{0, {1, 0}}, {2, {3, 0}}, {2.4, {4, 0.4}}, {-3, {1, 0}}, {1e9, {20, 0}}, {18.5, {20, 0.5}}};
    for (const Row& row : rows) {
        const ViralFigures got = viralFigures(row.k);
        EXPECT_EQ(got.count, row.figures.count) << row.k;
        EXPECT_NEAR(got.partial, row.figures.partial, 1e-9) << row.k;
    }
    EXPECT_EQ(LeftFractionClipper{0.4}.clip(QRectF(0, 0, 24, 24)), QRectF(0, 0, 24 * 0.4, 24));
    // A fraction above 1 is held at 1, and the rectangle keeps its offset.
    EXPECT_EQ(LeftFractionClipper{3}.clip(QRectF(2, 2, 24, 24)), QRectF(2, 2, 24, 24));
}

TEST(DashboardGeometry, FunnelRatiosClampsAndOutline)
{
    // A zero base gives 0% instead of a division by zero; 200 of 300 is 66.7 and rounds to 67.
    EXPECT_EQ(stageRatio(200, 0), QStringLiteral("0%"));
    EXPECT_EQ(stageRatio(200, 300), QStringLiteral("67%"));
    EXPECT_EQ(stageRatio(300, 300), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(clampMetricPercentage(130), 100);
    EXPECT_DOUBLE_EQ(clampMetricPercentage(-5), 0);
    // NaN needs its own case, since comparisons with it are false and a plain range check could
    // let it through.
    EXPECT_DOUBLE_EQ(clampMetricPercentage(std::numeric_limits<double>::quiet_NaN()), 0);

    EXPECT_EQ(StagePalette::of(4, true).accent, StagePalette::of(0, true).accent);
    EXPECT_EQ(StagePalette::of(3, false).soft.rgba(), 0x4DE5A8FFu);
    EXPECT_EQ(StagePalette::of(7, true).gradient.rgba(), 0xFFDA74FFu);
    EXPECT_EQ(TrapezoidSize::of(2, 50).top, 90);
    EXPECT_EQ(TrapezoidSize::of(2, 50).bottom, 80);

    // The top width of 100 is centred in 110, so it runs from 5 to 105; the bottom width of 90
    // runs from 10 to 100. At y = 58 the left edge is near 9.8, which leaves x = 6 outside.
    const QPainterPath outline = TrapezoidPainter{Qt::red, 100, 90, 60, 5}.path(110);
    EXPECT_NEAR(outline.boundingRect().left(), 5, 1e-6);
    EXPECT_NEAR(outline.boundingRect().right(), 105, 1e-6);
    EXPECT_NEAR(outline.boundingRect().bottom(), 60, 1e-6);
    EXPECT_TRUE(outline.contains(QPointF(55, 30)));
    EXPECT_FALSE(outline.contains(QPointF(6, 58)));  // the bottom is narrower than the top

    // The groups and their labels exist even for a funnel without figures.
    const QList<ConversionGroup> groups = buildStageGroups(DashboardConversionFunnel{});
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[2].metrics[0].label, QStringLiteral("付费1元看高级解析"));
}

TEST(DashboardGeometry, PieTitlesAreSharesOfTheSum)
{
    const QList<GenderPieSection> even = genderPieSections(30, 30, 30);
    ASSERT_EQ(even.size(), 3);
    // Each title is rounded by itself, so three equal parts show 33.3% and add up to 99.9.
    for (const GenderPieSection& s : even) {
        EXPECT_EQ(s.title, QStringLiteral("33.3%"));
    }
    EXPECT_EQ(even[0].label, QStringLiteral("未知"));
    EXPECT_EQ(even[2].label, QStringLiteral("男性"));

    const QList<GenderPieSection> male = genderPieSections(150, 0, 0);
    // Zero parts keep their sections as long as the sum is positive, so male stays at index 2.
    ASSERT_EQ(male.size(), 3);
    EXPECT_DOUBLE_EQ(male[2].value, 1);
    EXPECT_EQ(male[2].title, QStringLiteral("100.0%"));
    EXPECT_TRUE(genderPieSections(0, 0, 0).isEmpty());
    // A negative count is taken as 0, which leaves no sum and so no sections.
    EXPECT_TRUE(genderPieSections(-5, 0, 0).isEmpty());
}

TEST(DashboardGeometry, MaritalFillsAndAgeColumns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fill is value / maximum * height, as in 25 / 50 * 100 = 50, and the flag marks the value
    // equal to the maximum. A zero maximum or a NaN height gives an empty fill.
    EXPECT_EQ(marriageFill(10, 0, 100), (MarriageFill{0, false}));
    EXPECT_EQ(marriageFill(50, 50, 100), (MarriageFill{100, true}));
    EXPECT_EQ(marriageFill(25, 50, 100), (MarriageFill{50, false}));
    EXPECT_EQ(marriageFill(0, 50, 100), (MarriageFill{0, false}));
    EXPECT_EQ(marriageFill(25, 50, nan), (MarriageFill{0, false}));
    EXPECT_DOUBLE_EQ(knownShare(12, 0), 0);
    EXPECT_DOUBLE_EQ(knownShare(50, 200), 25);

    // On a tie the first of the largest values is highlighted; with nothing above zero the index
    // is -1.
    EXPECT_EQ(ageHighlight({1, 5, 5, 2}), 1);
    EXPECT_EQ(ageHighlight({0, 0, 0}), -1);
    // 20 pixels of the height are kept free: (120 - 20) * 50% * 1 = 50. The share is held at 100,
    // and a height of 10 leaves nothing, not a negative bar.
    EXPECT_DOUBLE_EQ(ageBarHeight(120, 50, 1), 50);
    EXPECT_DOUBLE_EQ(ageBarHeight(120, 150, 1), 100);
    EXPECT_DOUBLE_EQ(ageBarHeight(120, 50, 0), 0);
    EXPECT_DOUBLE_EQ(ageBarHeight(10, 50, 1), 0);
    EXPECT_DOUBLE_EQ(ageBarHeight(nan, 50, 1), 0);
}

TEST(TooltipPosition, PlacesTheBubbleBesideBelowOrAboveAndInside)
{
    const QSizeF overlay(1000, 800);
    const QSizeF bubble(200, 60);
    struct Row {
        const char* name;
        QRectF anchor;
        std::optional<double> pointer;
        QSizeF bubble;
        QPointF at;
    };
    // The gap is 12 pixels with a pointer and 8 without. In the first row x is 200 + 12 = 212 and
    // y is 110 - 30 = 80, centred on the pointer. In the fifth, below would end at 770 + 12 + 60 =
    // 842, past 788, so the bubble goes above at 770 - 60 - 12 = 698. Clamping keeps 12 pixels at
    // the right, as in 1000 - 950 - 12 = 38, but lets the top reach 0.
    const Row rows[] = {
        {"room on the right", {100, 100, 100, 40}, 110, bubble, {212, 80}},
        {"right edge: to the left, centred on the pointer", {850, 100, 100, 40}, 120, bubble, {638, 90}},
        {"anchored: beside the anchor's centre", {850, 100, 100, 40}, std::nullopt, bubble, {642, 90}},
        {"neither side: below the pointer", {100, 100, 800, 40}, 120, {300, 60}, {100, 132}},
        {"neither side, no room below: above", {100, 700, 800, 90}, 770, {300, 60}, {100, 698}},
        {"anchored, neither side: below the anchor", {100, 100, 800, 40}, std::nullopt, {300, 60}, {100, 148}},
        {"clamped right", {100, 5, 100, 20}, std::nullopt, {950, 60}, {38, 33}},
        {"left of the anchor, clamped top", {900, 5, 90, 20}, std::nullopt, {300, 60}, {592, 0}},
        {"clamped top", {100, 0, 100, 10}, std::nullopt, bubble, {208, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TooltipPosition position{row.anchor, row.pointer, TooltipPosition::kUnlimited};
        const QPointF at = position.position(overlay, row.bubble);
        EXPECT_NEAR(at.x(), row.at.x(), 1e-9);
        EXPECT_NEAR(at.y(), row.at.y(), 1e-9);
        EXPECT_LE(at.x() + row.bubble.width(), overlay.width() - 12);
        EXPECT_LE(at.y() + row.bubble.height(), overlay.height() - 12);
    }
}

TEST(TooltipPosition, SideWidthAndConstraints)
{
    const double inf = TooltipPosition::kUnlimited;
    // Anchored: the wider free side less 8 and 12, or unlimited below 96.
    EXPECT_DOUBLE_EQ(TooltipPosition::sideWidthFor(true, QRectF(300, 0, 500, 20), 900), 280);
    // The right side is wider here: 800 - 600 - 20 = 180.
    EXPECT_DOUBLE_EQ(TooltipPosition::sideWidthFor(true, QRectF(100, 0, 500, 20), 800), 180);
    // The wider side gives 110 - 20 = 90, which is under 96, so the width is not limited.
    EXPECT_EQ(TooltipPosition::sideWidthFor(true, QRectF(110, 0, 500, 20), 700), inf);
    EXPECT_EQ(TooltipPosition::sideWidthFor(false, QRectF(300, 0, 500, 20), 900), inf);

    const TooltipPosition limited{QRectF(300, 0, 500, 20), std::nullopt, 280};
    // The height is 600 less 12 at both ends; without a side limit the width is reduced in the
    // same way, 900 - 24 = 876.
    EXPECT_EQ(limited.maximumSize(QSizeF(900, 600)), QSizeF(280, 576));
    const TooltipPosition open{QRectF(300, 0, 500, 20), 5.0, inf};
    EXPECT_EQ(open.maximumSize(QSizeF(900, 600)), QSizeF(876, 576));

    EXPECT_TRUE(limited.shouldRelayout(open));
    EXPECT_FALSE(limited.shouldRelayout(limited));
    TooltipPosition moved = limited;
    // A shift of one pixel is enough to ask for a new layout.
    moved.anchor.translate(1, 0);
    EXPECT_TRUE(moved.shouldRelayout(limited));
}

} // namespace
