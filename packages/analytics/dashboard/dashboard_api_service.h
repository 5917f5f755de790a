#pragma once

#include "analytics/dashboard/dashboard_period.h"

#include "foundation/core/json.h"

#include <qcoro/qcorotask.h>

namespace foundation {
class ApiClient;
}

namespace analytics {

// The one endpoint of the dashboard.
class DashboardApiService {
public:
    explicit DashboardApiService(foundation::ApiClient& client) : client_(client) {}

    // GET /data-analysis/plimo/dashboard?year[&month[&day]]: the document as a JSON object.
    QCoro::Task<foundation::Json> load(DashboardPeriod period);

private:
    foundation::ApiClient& client_;
};

} // namespace analytics
