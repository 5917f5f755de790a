#pragma once

#include "analytics/dashboard/dashboard_period.h"
#include "analytics/dashboard/dashboard_records.h"
#include "analytics/dashboard/user_statistics.h"

#include "foundation/core/app_time.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace analytics {

class MetricTooltip;

// One key figure: icon and value under one tooltip, label and sub badge under another.
class UserStatisticsTile : public QWidget {
    Q_OBJECT
public:
    UserStatisticsTile(UserCountType type, int index, QWidget* parent = nullptr);

    void setInfo(const UserCountInfo& info, const UserCountTooltipTexts& texts);
    MetricTooltip* valueTooltip() const noexcept { return valueTip_; }
    MetricTooltip* subTooltip() const noexcept { return subTip_; }
    QLabel* valueLabel() const noexcept { return value_; }
    QLabel* subLabel() const noexcept { return sub_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    UserCountType type_;
    QLabel* icon_;
    QLabel* value_;
    QLabel* label_;
    QLabel* sub_;
    MetricTooltip* valueTip_;
    MetricTooltip* subTip_;
};

// The strip of six key figures at the top of the dashboard, 150 high.
class UserStatisticsLayout : public QWidget {
    Q_OBJECT
public:
    explicit UserStatisticsLayout(QWidget* parent = nullptr);

    // `now` is the business time of this build; the tooltips quote it.
    void setData(const DashboardKpi& kpi, const DashboardPeriod& period, const foundation::WallTime& now);
    const QList<UserStatisticsTile*>& tiles() const noexcept { return tiles_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<UserStatisticsTile*> tiles_;
    QList<QWidget*> dividers_;
};

} // namespace analytics
