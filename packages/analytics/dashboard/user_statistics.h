#pragma once

// The six key figures of the dashboard and the texts that explain them.

#include "analytics/dashboard/dashboard_period.h"
#include "analytics/dashboard/dashboard_records.h"

#include "foundation/core/app_time.h"

#include <QList>
#include <QString>

namespace analytics {

enum class UserCountType { totalUsers, rangeNewUsers, todayActiveUsers, rangeSharedUsers, rangePaidUsers, rangePaidAmount };

struct UserCountTypeExtension {
    static QString label(UserCountType type);
    static const QList<UserCountType>& all();
};

struct UserCountInfo {
    UserCountType type = UserCountType::totalUsers;
    QString value;
    QString sub;  // a short sub-label right before its figure

    friend bool operator==(const UserCountInfo&, const UserCountInfo&) = default;
};

// The tooltip texts of one tile: over the icon and value, and over the sub text.
struct UserCountTooltipTexts {
    QString valueTitle;
    QString valueText;
    QString subTitle;
    QString subText;

    friend bool operator==(const UserCountTooltipTexts&, const UserCountTooltipTexts&) = default;
};

QList<UserCountInfo> fromDashboardKpi(const DashboardKpi& kpi);
// Two decimals, then trailing zeros (and a bare point) dropped: 12.5, 3, 0.
QString formatMaxTwoDecimals(double value);
// Two decimals and "%"; the value is already in percent units.
QString formatPercentage(double value);
// `now` is the business time of the build that shows the texts.
UserCountTooltipTexts buildTooltipTexts(const DashboardPeriod& period, const UserCountInfo& info,
                                        const DashboardKpi& kpi, const foundation::WallTime& now);
// 2025年3月7号
QString formatDateCn(const foundation::WallTime& now);
// 09:05
QString formatTimeHm(const foundation::WallTime& now);

} // namespace analytics
