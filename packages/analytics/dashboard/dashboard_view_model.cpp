/*
 * Keeps the chosen period and reloads the dashboard when it changes. The three selectors build a
 * candidate period and pass it to select(), the one place that rejects future dates, stores the
 * period and refreshes; fetch() then reads the stored period. "Today" comes from the injected
 * clock, converted to display time on each use, so the limits move on at midnight.
 */
#include "analytics/dashboard/dashboard_view_model.h"

#include "analytics/dashboard/dashboard_repository.h"

#include "foundation/core/api_failure.h"

#include <chrono>

namespace analytics {

namespace {

DashboardViewModel::Clock systemClock()
{
    return [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); };
}

} // namespace

// period_ calls clock_ in its initializer, so clock_ must stay declared before period_ in the
// class.
DashboardViewModel::DashboardViewModel(DashboardRepository& repository, bool canRead, Clock clock, QObject* parent)
    : ResourceViewModel(parent),
      repository_(repository),
      canRead_(canRead),
      clock_(clock ? std::move(clock) : systemClock()),
      period_(foundation::AppTime::toDisplay(clock_()).wall.year)
{
}

foundation::ZonedDateTime DashboardViewModel::businessToday() const
{
    return foundation::AppTime::toDisplay(clock_());
}

QCoro::Task<void> DashboardViewModel::initialize()
{
    if (canRead_) {
        co_await refresh();
    }
}

QCoro::Task<PlimoDashboard> DashboardViewModel::fetch()
{
    // This is not a coroutine, so the failure is thrown by the call itself, before any task
    // exists.
    if (!canRead_) {
        throw foundation::ApiFailure(kNoReadRight, 403);
    }
    return repository_.load(period_);
}

QCoro::Task<void> DashboardViewModel::selectYear(int year)
{
    std::optional<int> month = period_.month();
    const foundation::WallTime today = businessToday().wall;
    // Pulls the month back to one select() will accept: in June 2025, going from November 2024 to
    // 2025 gives June 2025. The day is dropped.
    if (year == today.year && month && today.month < *month) {
        month = today.month;
    }
    return select(DashboardPeriod(year, month));
}

QCoro::Task<void> DashboardViewModel::selectMonth(std::optional<int> month)
{
    return select(DashboardPeriod(period_.year(), month));
}

QCoro::Task<void> DashboardViewModel::selectDay(std::optional<int> day)
{
    return select(DashboardPeriod(period_.year(), period_.month(), day));
}

QCoro::Task<void> DashboardViewModel::select(DashboardPeriod period)
{
    if (!canRead_ || disposed()) {
        co_return;
    }
    const foundation::WallTime today = businessToday().wall;
    if (period.year() > today.year) {
        co_return;
    }
    // With today at 10 June 2025, 11 June and July are refused, while June or 2025 as a whole pass
    // although they are unfinished.
    if (period.year() == today.year && period.month()) {
        if (*period.month() > today.month) {
            co_return;
        }
        if (*period.month() == today.month && period.day() && *period.day() > today.day) {
            co_return;
        }
    }
    period_ = period;
    co_await refresh();
}

int DashboardViewModel::lastAvailableMonth() const
{
    const foundation::WallTime today = businessToday().wall;
    return period_.year() == today.year ? today.month : 12;
}

int DashboardViewModel::lastAvailableDay() const
{
    const foundation::WallTime today = businessToday().wall;
    // An unset month compares unequal to today's month and falls through to daysInMonth().
    if (period_.year() == today.year && period_.month() == today.month) {
        return today.day;
    }
    return period_.daysInMonth();
}

} // namespace analytics
