// The development backend's dashboard, read through the client's repository
// for every kind of period it offers: each figure is what the figure's own
// rule gives over the backend's daily records.
#include "analytics/dashboard/dashboard_api_service.h"
#include "analytics/dashboard/dashboard_repository.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_dashboard.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace analytics;
using testsupport::DevDashboardDay;
using testsupport::devDashboardDay;
using testsupport::devDashboardDayNumber;
using testsupport::runTask;

namespace {

// Percent units and money are sent rounded to two decimals.
constexpr double kRounding = 0.0051;

double ratio(long long part, long long whole, double scale = 1.0)
{
    return whole > 0 ? static_cast<double>(part) * scale / static_cast<double>(whole) : 0.0;
}

struct Expected {
    DevDashboardDay range;
    long long days = 0;  // of the period, up to today
};

Expected expectedFor(const DashboardPeriod& period)
{
    const long long first = devDashboardDayNumber(period.year(), period.month().value_or(1), period.day().value_or(1));
    const long long last = period.day()     ? first
                           : period.month() ? devDashboardDayNumber(period.year(), *period.month(), period.daysInMonth())
                                            : devDashboardDayNumber(period.year(), 12, 31);
    Expected out;
    for (long long d = first; d <= std::min(last, testsupport::devDashboardToday()); ++d) {
        out.range += devDashboardDay(d);
        ++out.days;
    }
    return out;
}

std::string nameOf(const DashboardPeriod& period)
{
    return period.label().toStdString();
}

// Every year from before the statistics began to next year, every month of
// last, this and next year, and every day of last month, this month and the
// first of next month.
std::vector<DashboardPeriod> offeredPeriods()
{
    const QDate today = QDate::fromJulianDay(testsupport::devDashboardToday() + 2440588);
    std::vector<DashboardPeriod> periods;
    for (int year = 2023; year <= today.year() + 1; ++year) {
        periods.emplace_back(year);
    }
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        for (int month = 1; month <= 12; ++month) {
            periods.emplace_back(year, month);
        }
    }
    for (const QDate first : {today.addMonths(-1), today}) {
        for (int day = 1; day <= first.daysInMonth(); ++day) {
            periods.emplace_back(first.year(), first.month(), day);
        }
    }
    const QDate next = today.addMonths(1);
    periods.emplace_back(next.year(), next.month(), 1);
    return periods;
}

} // namespace

TEST(DashboardDevBackendTest, EveryPeriodAddsUpItsDaysAndKeepsTotalsAndTodayApart)
{
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    backend.mount(server);
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    testsupport::signInAsDemo(api);
    DashboardApiService service{api};
    RemoteDashboardRepository repository{service};

    // The running totals count every day since the start, whatever the period.
    const long long today = testsupport::devDashboardToday();
    long long totalUsers = 0;
    for (long long d = testsupport::devDashboardStart(); d <= today; ++d) {
        totalUsers += devDashboardDay(d).newUsers;
    }
    const long long sinceStart = today - testsupport::devDashboardStart() + 1;
    const DevDashboardDay now = devDashboardDay(today);
    ASSERT_GT(now.activeUsers, 0);

    std::map<std::pair<int, int>, long long> monthNew;  // (year, month) to its new users
    std::map<int, long long> yearNew;
    for (const DashboardPeriod& period : offeredPeriods()) {
        SCOPED_TRACE(nameOf(period));
        const PlimoDashboard shown = runTask(repository.load(period));
        const Expected e = expectedFor(period);
        const DevDashboardDay& r = e.range;
        const DashboardKpi& kpi = shown.kpi;

        EXPECT_EQ(kpi.totalUsers, totalUsers);
        EXPECT_NEAR(kpi.totalDailyAverageNewUsers, ratio(totalUsers, sinceStart), kRounding);
        EXPECT_EQ(kpi.todayActiveUsers, now.activeUsers);
        EXPECT_NEAR(kpi.todayActivePaidUsersPercentage, ratio(now.activePaidUsers, now.activeUsers, 100), kRounding);

        EXPECT_EQ(kpi.rangeNewUsers, r.newUsers);
        EXPECT_NEAR(kpi.rangeDailyAverageNewUsers, ratio(r.newUsers, e.days), kRounding);
        EXPECT_EQ(kpi.rangeSharedUsers, r.sharedUsers);
        EXPECT_EQ(kpi.rangeSharedNewUsers, r.sharedNewUsers);
        EXPECT_NEAR(kpi.rangeSharedUsersPercentage, ratio(r.sharedNewUsers, r.newUsers, 100), kRounding);
        EXPECT_EQ(kpi.rangePaidUsers, r.paidUsers);
        EXPECT_EQ(kpi.rangePaidNewUsers, r.paidNewUsers);
        EXPECT_NEAR(kpi.rangePaidUsersPercentage, ratio(r.paidNewUsers, r.newUsers, 100), kRounding);
        EXPECT_NEAR(kpi.rangePaidAmount, static_cast<double>(r.paidCents) / 100, kRounding);
        EXPECT_NEAR(kpi.rangePaidAmountPerUser, ratio(r.paidCents, r.paidUsers, 0.01), kRounding);

        // The audience of the period is its new users; the visitors' split is of its visits.
        EXPECT_EQ(shown.userProfile.rangeNewUsers, r.newUsers);
        EXPECT_NEAR(shown.userProfile.genderDistribution.maleUsersPercentage, ratio(r.genders[0], r.newUsers, 100),
                    kRounding);
        EXPECT_EQ(shown.userOriginAndPayment.rangeVisitUsers, r.visits);
        EXPECT_EQ(shown.userOriginAndPayment.virusIndex.rangeInviteeUsers, r.origins[1]);
        EXPECT_EQ(shown.userOriginAndPayment.virusIndex.rangeInviterUsers, r.inviters);
        EXPECT_NEAR(shown.userOriginAndPayment.virusIndex.rangeVirusIndex, ratio(r.origins[1], r.inviters), 0.051);
        EXPECT_EQ(shown.conversionFunnel.rangeLoginUsers, r.logins);

        if (period.day()) {
            EXPECT_LE(r.newUsers, monthNew.at({period.year(), *period.month()}));
        } else if (period.month()) {
            monthNew[{period.year(), *period.month()}] = kpi.rangeNewUsers;
            EXPECT_LE(kpi.rangeNewUsers, yearNew.at(period.year()));
        } else {
            yearNew[period.year()] = kpi.rangeNewUsers;
        }
    }
    // The months of a year add up to the year.
    for (const auto& [year, total] : yearNew) {
        long long months = 0;
        for (int month = 1; month <= 12; ++month) {
            const auto found = monthNew.find({year, month});
            months += found != monthNew.end() ? found->second : 0;
        }
        if (monthNew.count({year, 1}) != 0) {
            EXPECT_EQ(months, total) << year;
        }
    }
}
