/*
 * Separates loading a dashboard for a period from how it is fetched, so the view model depends on
 * the abstract class alone.
 */
#pragma once

#include "analytics/dashboard/dashboard_period.h"
#include "analytics/dashboard/dashboard_records.h"

#include <qcoro/qcorotask.h>

namespace analytics {

class DashboardApiService;

class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;
    virtual QCoro::Task<PlimoDashboard> load(DashboardPeriod period) = 0;
};

// Reads each answer afresh; nothing is cached.
class RemoteDashboardRepository : public DashboardRepository {
public:
    explicit RemoteDashboardRepository(DashboardApiService& service) : service_(service) {}

    QCoro::Task<PlimoDashboard> load(DashboardPeriod period) override;

private:
    // Not owned: the service must outlive this repository and any load still in progress.
    DashboardApiService& service_;
};

} // namespace analytics
