/*
 * Sends the period's query through the API client and returns the reply as a JSON object, leaving
 * its fields unread.
 */
#include "analytics/dashboard/dashboard_api_service.h"

#include "foundation/core/api_client.h"

namespace analytics {

// The service and its client must outlive the returned task.
QCoro::Task<foundation::Json> DashboardApiService::load(DashboardPeriod period)
{
    foundation::ApiQuery query;
    for (const auto& [key, value] : period.toQuery()) {
        query.append({key, QString::number(value)});
    }
    const foundation::Json data =
        co_await client_.request(QStringLiteral("GET"), QStringLiteral("/data-analysis/plimo/dashboard"), std::nullopt,
                                 std::move(query));
    co_return foundation::jsonObject(data);
}

} // namespace analytics
