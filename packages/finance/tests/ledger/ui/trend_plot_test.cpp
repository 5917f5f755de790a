// The trend chart's pure functions with their worked values, and the chart
// hovered by the mouse as a user would.

#include "finance/ui/ledger/trend_plot.h"
#include "finance/models/finance_time.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include "finance_failure.h"
#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace finance;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

using Values = QList<std::optional<double>>;
using Entries = QList<std::optional<std::int64_t>>;

// Fifteen days from 2026-03-01; bucket i earns 1000 + 100 i yuan and spends 600.
FinanceTrend days(int count = 15, const char* start = "2026-03-01")
{
    FinanceTrend trend;
    trend.granularity = u("DAY");
    const QDate first = QDate::fromString(u(start), Qt::ISODate);
    trend.startDate = financeDate(first);
    // With a count of 0 this is the day before the start, and the trend has no points.
    trend.endDate = financeDate(first.addDays(count - 1));
    for (int i = 0; i < count; ++i) {
        // Money is in hundredths of a yuan: bucket 4 holds 100000 + 10000 * 4 = 140000, shown as
        // 1400.00.
        trend.points.append({financeDate(first.addDays(i)), FinanceMoney{100000 + 10000 * i}, FinanceMoney{60000}});
    }
    return trend;
}

// Income, expense and profit lists of `n` entries without a value, one entry for each bucket.
FinanceTargetBuckets noTargets(qsizetype n)
{
    return {Entries(n), Entries(n), Entries(n)};
}

// Writes points as short text so that a whole line can be compared at once. A point whose x is NaN
// marks a break in the line and is written as "gap".
QString spots(const QList<QPointF>& points)
{
    QStringList parts;
    for (const QPointF& p : points) {
        parts.append(std::isnan(p.x()) ? u("gap") : QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()));
    }
    return parts.join(u' ');
}

// Sends the move straight to the widget, so the real cursor plays no part.
void move(QWidget* widget, QPointF at)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The axis is listed as maximum, minimum, step and the flag for labels in 万. For 0 to 523456 the
// step is 200000 and the top 600000, labelled in yuan as 0, 2000, 4000 and 6000. The flag follows
// the data and not the rounded axis: 999999 gives an axis up to 1000000 still labelled 10000,
// while 1000000 itself gives 1万.
TEST(TrendPureFunctions, AxisWorkedValues)
{
    struct Case {
        std::int64_t minimum, maximum;
        TrendAxis axis;
        QStringList labels;
    };
    const std::vector<Case> cases{
        {0, 0, {100, 0, 100, false}, {u("0"), u("1")}},
        {0, 523456, {600000, 0, 200000, false}, {u("0"), u("2000"), u("4000"), u("6000")}},
        {-250000, 1230000, {2000000, -1000000, 1000000, true}, {u("-1万"), u("0"), u("1万"), u("2万")}},
        {0, 999999, {1000000, 0, 500000, false}, {u("0"), u("5000"), u("10000")}},
        {0, 1000000, {1000000, 0, 1000000, true}, {u("0"), u("1万")}},
        {-30000, 0, {0, -30000, 10000, false}, {u("-300"), u("-200"), u("-100"), u("0")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + " … " + std::to_string(c.maximum));
        const TrendAxis axis = _trendAxis(c.minimum, c.maximum);
        EXPECT_EQ(axis, c.axis);
        QStringList labels;
        // Walking by the step must land on the maximum exactly, or the last label would be missing
        // from the comparison.
        for (std::int64_t v = axis.minimum; v <= axis.maximum; v += axis.step) {
            labels.append(_trendAxisLabel(v, axis.wan));
        }
        EXPECT_EQ(labels, c.labels);
    }
    // The width is 6.5 for each character of the longest label plus 12: one character gives 18.5,
    // and the three of "-1万" give 31.5.
    EXPECT_DOUBLE_EQ(_trendLabelWidth(_trendAxis(0, 0)), 18.5);
    EXPECT_DOUBLE_EQ(_trendLabelWidth(_trendAxis(-250000, 1230000)), 3 * 6.5 + 12);
}

// A run of values is widened by half a bucket on both sides, so even a single value draws a piece
// one bucket wide. In the worked example buckets 1 and 2 run from 0.5 to 2.5, then a gap, then
// bucket 4 from 3.5 to 4.5. Empty buckets before the first run or after the last one leave no gap.
TEST(TrendPureFunctions, LineSpotsWidenRunsAndBreakAtGaps)
{
    const std::optional<double> none;
    struct Case {
        const char* name;
        Values values;
        const char* spots;
    };
    const std::vector<Case> cases{
        {"worked example", {none, 5, 6, none, 7}, "(0.5,5) (1,5) (2,6) (2.5,6) gap (3.5,7) (4,7) (4.5,7)"},
        {"nothing", {none, none}, ""},
        {"one bucket", {3}, "(-0.5,3) (0,3) (0.5,3)"},
        {"buckets 3 to 5", {none, none, none, 1, 2, 3, none}, "(2.5,1) (3,1) (4,2) (5,3) (5.5,3)"},
        {"a single value in bucket 7", {none, none, none, none, none, none, none, 9}, "(6.5,9) (7,9) (7.5,9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spots(_trendLineSpots(c.values)), u(c.spots));
    }
}

TEST(TrendPureFunctions, PlacesDatesAndValues)
{
    // The labels take 40 of the 600 pixels and the x range from -0.5 to 14.5 is 15 buckets wide,
    // so bucket 0 sits half a bucket in, at about 58.7.
    EXPECT_DOUBLE_EQ(_trendSpotCenterX(600, 40, 14.5, -0.5, 0), 40 + 0.5 / 15 * 560);
    // The labels are wider than the whole chart here. The span is then taken as 1, which puts the
    // right end at 40 + 1 = 41.
    EXPECT_DOUBLE_EQ(_trendSpotCenterX(30, 40, 0.5, -0.5, 0.5), 41);  // never a negative span
    // The tooltip sits 16 above its point. For a value at the top of the axis there is no room for
    // its 120 pixels, so the top is held at 0; for a value at the bottom, 145 - 40 - 16 = 89.
    EXPECT_DOUBLE_EQ(_trendTooltipTop(171, 100, 0, 100, 120), 0);
    EXPECT_DOUBLE_EQ(_trendTooltipTop(171, 100, 0, 0, 40), 145 - 40 - 16);

    struct Case {
        const char* granularity;
        const char* date;
        const char* caption;
        const char* title;
    };
    // Only a day's title gets the weekday, a week's says that it is a week, and a month's names
    // the year. A date without leading zeros is not read as a date and comes back unchanged.
    const std::vector<Case> cases{{"DAY", "2026-03-02", "3月2日", "3月2日（周一）"},
                                  {"DAY", "2026-03-08", "3月8日", "3月8日（周日）"},
                                  {"WEEK", "2026-03-02", "3月2日", "3月2日当周"},
                                  {"MONTH", "2026-03-01", "2026年3月", "2026年3月"},
                                  {"DAY", "2026-3-1", "2026-3-1", "2026-3-1"}};
    const auto& scheme = foundation::AppTheme::of(true).colors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(_chartDateText(u(c.date), u(c.granularity)), u(c.caption));
        FinanceTrend trend;
        trend.granularity = u(c.granularity);
        trend.startDate = u("2026-01-01");
        trend.points = {{u(c.date), FinanceMoney{123}, FinanceMoney{23}}};
        const auto item = financeTrendTooltipItem(scheme, 5, noTargets(1), u("2026-12-31"), trend);  // clamped to 0
        EXPECT_EQ(item.title, u(c.title));
        EXPECT_EQ(item.titleFont.pixelSize(), 11);
        EXPECT_EQ(item.titleFont.weight(), QFont::DemiBold);
        // Three pairs of actual and target, for income, expense and profit, so the actual values
        // are children 0, 2 and 4. Profit is worked out from the two amounts: 1.23 - 0.23 = 1.00.
        ASSERT_EQ(item.children.size(), 6);
        EXPECT_EQ(item.children[1].text, u("\n目标收入：暂无数据"));
        if (QString(u(c.date)).size() != 10) {
            continue;  // not a date: the plain text comparison with today decides nothing useful
        }
        EXPECT_EQ(item.children[0].text, u("\n实际收入：1.23"));
        EXPECT_EQ(item.children[4].text, u("\n实际利润：1.00"));
    }
}

// Sources 0 to 2 are the actual income, expense and profit, 3 to 5 their targets. With today on
// March 2, bucket 2 is March 3: its actual values are withheld although the trend has amounts for
// it, but its profit target of 7 still reads 0.07.
TEST(TrendPureFunctions, SeriesValuesReadActualsOnlyForObservedBuckets)
{
    FinanceTrend trend = days(3);
    const FinanceTargetBuckets targets{{5000, std::nullopt, std::nullopt}, Entries(3), {-100, std::nullopt, 7}};
    struct Case {
        const char* today;
        qsizetype index;
        QStringList values;  // sources 0 to 5
    };
    const std::vector<Case> cases{
        {"2026-03-02", 0, {u("1000.00"), u("600.00"), u("400.00"), u("50.00"), u("暂无数据"), u("-1.00")}},
        {"2026-03-02", 2, {u("暂无数据"), u("暂无数据"), u("暂无数据"), u("暂无数据"), u("暂无数据"), u("0.07")}},
        {"2026-02-28", 0, {u("暂无数据"), u("暂无数据"), u("暂无数据"), u("50.00"), u("暂无数据"), u("-1.00")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " #" + std::to_string(c.index));
        // The observed flag is worked out once for a bucket and passed in, since it is the same
        // for all six sources.
        const bool observed = _trendObserved(trend, c.index, u(c.today));
        QStringList values;
        for (int source = 0; source < 6; ++source) {
            values.append(_trendSeriesValue(c.index, observed, trend.points[c.index], source, targets));
        }
        EXPECT_EQ(values, c.values);
    }
    // A trend that starts after today has no observed bucket at all.
    trend.startDate = u("2026-03-03");
    // Bucket 0 still has the date March 1, which is before today, so it is the later start date
    // that decides.
    EXPECT_FALSE(_trendObserved(trend, 0, u("2026-03-02")));
}

TEST(TrendPlotModel, DrawsObservedActualsAndTheTargetKindsThatHaveValues)
{
    // One bucket: flat pieces a bucket wide, each with dots.
    {
        const FinanceTrend one = days(1);
        // The expense target has no value and therefore gets no line, which moves the profit
        // target up to index 4.
        const auto model = _trendPlotModel(u("2026-03-01"), one, {{500}, Entries(1), {500}});
        ASSERT_EQ(model.lines.size(), 6);  // three actual, income and profit targets, the hover line
        // Index 5 is the hover line, which is checked separately below.
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(model.lines[i].dots) << i;
            EXPECT_EQ(model.lines[i].spots.size(), 3) << i;
            EXPECT_DOUBLE_EQ(model.lines[i].spots.front().x(), -0.5);
            EXPECT_DOUBLE_EQ(model.lines[i].spots.back().x(), 0.5);
        }
        EXPECT_TRUE(model.lines[3].dashed);
        EXPECT_EQ(model.lines[3].color, QColor::fromRgba(0xFFEC4300));
        EXPECT_EQ(model.lines[4].color, QColor::fromRgba(0xFF00C89D));
        EXPECT_TRUE(model.lines[5].hover);
    }
    // Fifteen buckets, today the fifth: later buckets draw no actual points.
    const FinanceTrend trend = days();
    // A single target in bucket 7, after today: targets are drawn there even though actual values
    // are not.
    Entries income(15);
    income[7] = 999999;
    const auto model = _trendPlotModel(u("2026-03-05"), trend, {income, Entries(15), Entries(15)});
    ASSERT_EQ(model.lines.size(), 5);
    // Today is bucket 4, so the run ends half a bucket after it, at 4.5, with no gap for the ten
    // later buckets.
    EXPECT_EQ(spots(model.lines[0].spots), u("(-0.5,100000) (0,100000) (1,110000) (2,120000) (3,130000) (4,140000) (4.5,140000)"));
    EXPECT_FALSE(model.lines[0].dots);
    EXPECT_EQ(spots(model.lines[3].spots), u("(6.5,999999) (7,999999) (7.5,999999)"));
    EXPECT_TRUE(model.lines[3].dots);  // a target line with a single value
    // The target counts towards the axis. At 999999 it is just below the limit of 1000000 and the
    // labels stay in yuan; the next value up switches them to 万.
    EXPECT_FALSE(model.axis.wan);
    income[7] = 1000000;
    EXPECT_TRUE(_trendPlotModel(u("2026-03-05"), trend, {income, Entries(15), Entries(15)}).axis.wan);
    // Nothing observed and no targets: the axis of zero.
    EXPECT_EQ(_trendPlotModel(u("2026-01-01"), trend, noTargets(15)).axis, (TrendAxis{100, 0, 100, false}));
}

// With today on March 2 the actual lines have points at -0.5, 0, 1 and 1.5. At x = 1.3 the point
// 1.5 is nearer than 1 and rounds to bucket 2. Positions beyond either end are held to the first
// or last bucket, so -3 gives 0 and 9 gives 4.
TEST(TrendPlotModel, HoverPicksTheNearestPointOfAnyLine)
{
    const FinanceTrend trend = days(5);
    const auto model = _trendPlotModel(u("2026-03-02"), trend, noTargets(5));  // actuals end at x = 1.5
    struct Case {
        double x;
        std::optional<int> index;
    };
    // Near the run's end point (1.5) the point beyond it is picked: 1.5 rounds to 2.
    const std::vector<Case> cases{{-3, 0}, {0.2, 0}, {0.6, 1}, {1.3, 2}, {1.7, 2}, {2.6, 3}, {9, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(_trendHoverIndex(model.lines, c.x, 5), c.index) << c.x;
    }
    // Without lines there is no point to be near to, so there is no index even though five buckets
    // are claimed.
    EXPECT_EQ(_trendHoverIndex({}, 1, 5), std::nullopt);
}

class TrendPlotWidgetTest : public ::testing::Test {
protected:
    // Fixes today to 2026-03-10, which makes bucket 9 of the default trend the last one with
    // actual values. The plot is a child of `host` and is deleted with it.
    void show(bool light, const FinanceTrend& trend, const FinanceTargetBuckets& targets)
    {
        host = std::make_unique<QWidget>();
        foundation::WorkspaceAppearance(light).applyTo(host.get());
        host->resize(640, 171);
        plot = new TrendPlot(u("2026-03-10"), trend, targets, host.get());
        plot->setGeometry(0, 0, 640, 171);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // The horizontal pixel position of a bucket's centre, at a fixed height inside the chart.
    QPointF bucket(int i) const { return {plot->toPixel(QPointF(i, 0)).x(), 60}; }

    std::unique_ptr<QWidget> host;
    TrendPlot* plot = nullptr;
};

TEST_F(TrendPlotWidgetTest, MouseMovesPickTheNearestBucketAndLeavingClearsIt)
{
    FinanceTargetBuckets targets = noTargets(15);
    // Buckets 3 to 12 lie on both sides of today, so one test can hover a bucket with actual
    // values and one with targets only.
    for (int i = 3; i <= 12; ++i) {
        targets.income[i] = 120000;
        targets.expense[i] = 50000;
        targets.profit[i] = 70000;
    }
    show(true, days(), targets);
    EXPECT_EQ(plot->objectName(), u("finance-trend"));
    EXPECT_FALSE(plot->hoverTooltip()->isVisible());

    // Eight pixels off the centre still belongs to bucket 4. The tooltip is then centred on the
    // bucket and not on the mouse, as checked below.
    move(plot, bucket(4) + QPointF(8, 0));
    ASSERT_EQ(plot->hoveredIndex(), 4);
    auto* tooltip = plot->hoverTooltip();
    ASSERT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tooltip->lines(), (QStringList{u("3月5日（周四）"), u("实际收入：1400.00"), u("目标收入：1200.00"),
                                             u("实际支出：600.00"), u("目标支出：500.00"), u("实际利润：800.00"),
                                             u("目标利润：700.00")}));
    EXPECT_EQ(tooltip->y(), 0);
    EXPECT_NEAR(tooltip->geometry().center().x(), bucket(4).x(), 1.5);
    // The tooltip lies over the chart, so without this it would take the mouse moves meant for the
    // plot.
    EXPECT_TRUE(tooltip->testAttribute(Qt::WA_TransparentForMouseEvents));
    host->grab().save(testsupport::picturePath(QStringLiteral("trend_hovered_light.png")));

    move(plot, bucket(12) - QPointF(10, 0));
    EXPECT_EQ(plot->hoveredIndex(), 12);
    EXPECT_EQ(tooltip->lines()[1], u("实际收入：暂无数据"));  // after today

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    EXPECT_EQ(plot->hoveredIndex(), std::nullopt);
    EXPECT_FALSE(tooltip->isVisible());
}

// Centred on the first or last bucket the tooltip would stick out of the chart, so it is pushed
// back until it touches the edge.
TEST_F(TrendPlotWidgetTest, TheTooltipStaysInsideTheChart)
{
    show(false, days(), noTargets(15));
    move(plot, bucket(0));
    ASSERT_EQ(plot->hoveredIndex(), 0);
    EXPECT_EQ(plot->hoverTooltip()->x(), 0);
    EXPECT_EQ(plot->hoverTooltip()->y(), 0);
    move(plot, QPointF(plot->width() - 1, 60));
    ASSERT_EQ(plot->hoveredIndex(), 14);
    // `QRect::right()` is the last pixel inside the rectangle, one less than the left edge plus
    // the width.
    EXPECT_EQ(plot->hoverTooltip()->geometry().right() + 1, plot->width());
    move(plot, bucket(6));
    host->grab().save(testsupport::picturePath(QStringLiteral("trend_hovered_dark.png")));
}

TEST_F(TrendPlotWidgetTest, AnEmptyTrendHasNothingToHover)
{
    FinanceTrend empty = days(0);
    show(true, empty, noTargets(0));
    move(plot, QPointF(300, 60));
    EXPECT_EQ(plot->hoveredIndex(), std::nullopt);
    // The grab makes the plot paint itself once with no points at all.
    const QImage shot = plot->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}
