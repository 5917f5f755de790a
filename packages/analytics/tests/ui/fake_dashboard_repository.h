#pragma once

// An in-memory dashboard source for widget tests: answers the fixture
// document, as changed by the test, and counts the loads.

#include "analytics/dashboard/dashboard_repository.h"

#include "dashboard_document.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>

namespace analytics_test {

class FakeDashboardRepository : public analytics::DashboardRepository {
public:
    nlohmann::ordered_json document = dashboardDocument();
    int loads = 0;
    std::optional<analytics::DashboardPeriod> lastPeriod;
    // A server takes a moment: meanwhile the page shows its spinner.
    std::chrono::milliseconds delay{0};

    QCoro::Task<analytics::PlimoDashboard> load(analytics::DashboardPeriod period) override
    {
        ++loads;
        lastPeriod = period;
        if (delay.count() > 0) {
            co_await QCoro::sleepFor(delay);
        }
        co_return analytics::PlimoDashboard::fromJson(document);
    }
};

// 09:05 on 7 March 2025 in Shanghai.
inline foundation::Instant seventhOfMarch()
{
    return foundation::AppTime::fromWallTime(foundation::WallTime{2025, 3, 7, 9, 5, 0, 0, 0});
}

} // namespace analytics_test
