#pragma once

#include "analytics/dashboard/dashboard_period.h"
#include "analytics/dashboard/dashboard_records.h"

#include "foundation/core/app_time.h"
#include "foundation/core/resource_view_model.h"

#include <functional>
#include <optional>

namespace analytics {

class DashboardRepository;

// The dashboard screen's state: the chosen period and its loaded document.
// It only reads; future periods are refused without a word.
class DashboardViewModel : public foundation::ResourceViewModel<PlimoDashboard> {
    Q_OBJECT
public:
    using Clock = std::function<foundation::Instant()>;

    static inline const QString kNoReadRight = QStringLiteral("当前角色没有普丽摩看板查看权限");

    // The clock defaults to the system's; the period starts as the whole current business year.
    DashboardViewModel(DashboardRepository& repository, bool canRead, Clock clock = {}, QObject* parent = nullptr);

    bool canRead() const noexcept { return canRead_; }
    const DashboardPeriod& period() const noexcept { return period_; }
    foundation::ZonedDateTime businessToday() const;

    QCoro::Task<void> initialize();
    QCoro::Task<void> selectYear(int year);
    QCoro::Task<void> selectMonth(std::optional<int> month);
    QCoro::Task<void> selectDay(std::optional<int> day);

    // The latest month and day the filters may offer for the current period.
    int lastAvailableMonth() const;
    int lastAvailableDay() const;

protected:
    QCoro::Task<PlimoDashboard> fetch() override;

private:
    QCoro::Task<void> select(DashboardPeriod period);

    DashboardRepository& repository_;
    bool canRead_;
    Clock clock_;
    DashboardPeriod period_;
};

} // namespace analytics
