/*
 * Checks which year, month and day combinations DashboardPeriod accepts, and what an accepted
 * period reports. A table drives the constructor through its limits and expects one exception type
 * with one text for all rejected dates. The second test reads the day count, the display label and
 * the query pairs for periods of year, month and day precision.
 */
#include "analytics/dashboard/dashboard_period.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using analytics::DashboardPeriod;

namespace {

struct PeriodCase {
    const char* name;
    int year;
    std::optional<int> month;
    std::optional<int> day;
    bool valid;
};

TEST(DashboardPeriod, AcceptsOnlyCalendarDatesOf2000To2099)
{
    const PeriodCase cases[] = {
        {"first year", 2000, std::nullopt, std::nullopt, true},
        {"last day", 2099, 12, 31, true},
        {"1999", 1999, std::nullopt, std::nullopt, false},
        {"2100", 2100, std::nullopt, std::nullopt, false},
        {"29 Feb leap year", 2024, 2, 29, true},
        {"29 Feb common year", 2023, 2, 29, false},
        {"30 Apr", 2025, 4, 30, true},
        {"31 Apr", 2025, 4, 31, false},
        {"day 0", 2025, 3, 0, false},
        {"month 0", 2025, 0, std::nullopt, false},
        {"month 13", 2025, 13, std::nullopt, false},
        {"day without month", 2025, std::nullopt, 5, false},
    };
    // A wrong result is recorded without ending the loop, so one run reports all failing rows; the
    // trace adds the row's name.
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(DashboardPeriod(c.year, c.month, c.day));
        } else {
            try {
                DashboardPeriod(c.year, c.month, c.day);
                // Reached when the constructor did not throw. ADD_FAILURE is not fatal and throws
                // nothing, so the catch below is not entered.
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& failure) {
                EXPECT_STREQ(failure.what(), "请选择 2000–2099 年内的有效日期");
            }
        }
    }
}

TEST(DashboardPeriod, DaysLabelAndQuery)
{
    // A period without a month has no day count and reports 0, so callers must not take 0 for a
    // real month length.
    EXPECT_EQ(DashboardPeriod(2025).daysInMonth(), 0);
    EXPECT_EQ(DashboardPeriod(2024, 2).daysInMonth(), 29);
    EXPECT_EQ(DashboardPeriod(2023, 2).daysInMonth(), 28);
    EXPECT_EQ(DashboardPeriod(2025, 12).daysInMonth(), 31);
    EXPECT_EQ(DashboardPeriod(2025, 4).daysInMonth(), 30);

    EXPECT_EQ(DashboardPeriod(2025).label(), QStringLiteral("2025 年 · 全年"));
    EXPECT_EQ(DashboardPeriod(2025, 3).label(), QStringLiteral("2025 年 3 月"));
    EXPECT_EQ(DashboardPeriod(2025, 3, 5).label(), QStringLiteral("2025 年 3 月 5 日"));

    using Query = QList<QPair<QString, int>>;
    // The list compares in order, so year, month, day is part of the expectation, and absent parts
    // are left out rather than sent as 0.
    EXPECT_EQ(DashboardPeriod(2025).toQuery(), (Query{{"year", 2025}}));
    EXPECT_EQ(DashboardPeriod(2025, 3).toQuery(), (Query{{"year", 2025}, {"month", 3}}));
    EXPECT_EQ(DashboardPeriod(2025, 3, 5).toQuery(), (Query{{"year", 2025}, {"month", 3}, {"day", 5}}));
}

} // namespace
