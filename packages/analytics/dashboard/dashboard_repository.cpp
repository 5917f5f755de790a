/*
 * Awaits the service's JSON for a period, then parses it; a failure in either step reaches the
 * awaiting caller.
 */
#include "analytics/dashboard/dashboard_repository.h"

#include "analytics/dashboard/dashboard_api_service.h"

namespace analytics {

QCoro::Task<PlimoDashboard> RemoteDashboardRepository::load(DashboardPeriod period)
{
    const foundation::Json document = co_await service_.load(period);
    co_return PlimoDashboard::fromJson(document);
}

} // namespace analytics
