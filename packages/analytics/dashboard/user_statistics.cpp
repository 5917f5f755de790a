/*
 * Turns the dashboard's KPI record into display strings: a value and sub text for each key figure,
 * and the tooltips that explain them. fromDashboardKpi produces one UserCountInfo per type, and
 * buildTooltipTexts takes such an entry to choose its wording. The functions keep no state apart
 * from two constants built on first use, and the current time comes in as an argument, so the same
 * input gives the same text.
 */
#include "analytics/dashboard/user_statistics.h"

#include <QRegularExpression>

namespace analytics {

QString UserCountTypeExtension::label(UserCountType type)
{
    switch (type) {
    case UserCountType::totalUsers:
        return QStringLiteral("累计用户");
    case UserCountType::rangeNewUsers:
        return QStringLiteral("新增用户");
    case UserCountType::todayActiveUsers:
        return QStringLiteral("今日活跃");
    case UserCountType::rangeSharedUsers:
        return QStringLiteral("分享人数");
    case UserCountType::rangePaidUsers:
        return QStringLiteral("付费人数");
    case UserCountType::rangePaidAmount:
        return QStringLiteral("付费金额");
    }
    // Reached just for a value outside the enumeration. The switch has no default, so compilers
    // can warn when a new type lacks a case.
    return {};
}

// Lists the types in the same order as fromDashboardKpi; keep the two in step. The list is built
// on the first call and lives until the program ends, so the reference may be kept.
const QList<UserCountType>& UserCountTypeExtension::all()
{
    static const QList<UserCountType> types{UserCountType::totalUsers,       UserCountType::rangeNewUsers,
                                            UserCountType::todayActiveUsers, UserCountType::rangeSharedUsers,
                                            UserCountType::rangePaidUsers,   UserCountType::rangePaidAmount};
    return types;
}

// Rounds first, then trims: 12.50 loses "0" and becomes "12.5", 3.00 loses ".00" and becomes "3",
// while 10.05 has nothing to trim.
QString formatMaxTwoDecimals(double value)
{
    QString text = QString::number(value, 'f', 2);
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    const QRegularExpressionMatch match = trailing.match(text);
    // Only zeros after the point may go: "100" has no point and stays whole.
    if (match.hasMatch() && text.contains(QLatin1Char('.'))) {
        text.truncate(match.capturedStart());
    }
    // A small negative such as -0.001 rounds to "-0.00" and is trimmed to "-0", so the sign is
    // dropped here, after the trimming.
    if (text == QStringLiteral("-0")) {
        text = QStringLiteral("0");
    }
    return text;
}

QString formatPercentage(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("%");
}

// Counts are printed as whole numbers, averages and amounts with up to two decimals, and shares
// with exactly two, so 12.5 reads "12.5" as an average but "12.50%" as a share. The percentages
// are taken from the record, not worked out here.
QList<UserCountInfo> fromDashboardKpi(const DashboardKpi& kpi)
{
    return {
        {UserCountType::totalUsers, QString::number(kpi.totalUsers),
         QStringLiteral("日均增") + formatMaxTwoDecimals(kpi.totalDailyAverageNewUsers)},
        {UserCountType::rangeNewUsers, QString::number(kpi.rangeNewUsers),
         QStringLiteral("日均") + formatMaxTwoDecimals(kpi.rangeDailyAverageNewUsers)},
        {UserCountType::todayActiveUsers, QString::number(kpi.todayActiveUsers),
         QStringLiteral("付费") + formatPercentage(kpi.todayActivePaidUsersPercentage)},
        {UserCountType::rangeSharedUsers, QString::number(kpi.rangeSharedUsers),
         QStringLiteral("占比") + formatPercentage(kpi.rangeSharedUsersPercentage)},
        {UserCountType::rangePaidUsers, QString::number(kpi.rangePaidUsers),
         QStringLiteral("占比") + formatPercentage(kpi.rangePaidUsersPercentage)},
        {UserCountType::rangePaidAmount, formatMaxTwoDecimals(kpi.rangePaidAmount),
         QStringLiteral("人均¥") + formatMaxTwoDecimals(kpi.rangePaidAmountPerUser)},
    };
}

// Month and day are not padded, unlike the hour and minute in formatTimeHm.
QString formatDateCn(const foundation::WallTime& now)
{
    return QStringLiteral("%1年%2月%3号").arg(now.year).arg(now.month).arg(now.day);
}

QString formatTimeHm(const foundation::WallTime& now)
{
    // Width 2, base 10 and fill '0' pad each part, so 9 and 5 give "09:05".
    return QStringLiteral("%1:%2").arg(now.hour, 2, 10, QLatin1Char('0')).arg(now.minute, 2, 10, QLatin1Char('0'));
}

// Of info, the type alone is read; figures quoted in the texts come from kpi.
UserCountTooltipTexts buildTooltipTexts(const DashboardPeriod& period, const UserCountInfo& info,
                                        const DashboardKpi& kpi, const foundation::WallTime& now)
{
    // Two prefixes cover the time-bound texts: scope names the selected period, and today runs
    // from midnight to now, as in "2025年3月7号00:00点至09:05". The total-users texts use neither,
    // because that figure ignores the selected range.
    const QString scope = QStringLiteral("所选 ") + period.label() + QStringLiteral(" 范围内");
    const QString today = formatDateCn(now) + QStringLiteral("00:00点至") + formatTimeHm(now);
    switch (info.type) {
    case UserCountType::totalUsers:
        return {QStringLiteral("累计用户"), QStringLiteral("累计微信注册用户，不受所选日期范围限制"),
                QStringLiteral("累计日均新增"), QStringLiteral("累计日均新增微信注册用户，按服务端统计起点计算")};
    case UserCountType::rangeNewUsers:
        return {QStringLiteral("新增用户"), scope + QStringLiteral("新增微信注册用户"),
                QStringLiteral("所选范围日均新增"), scope + QStringLiteral("平均每日新增微信注册用户")};
    case UserCountType::todayActiveUsers:
        return {QStringLiteral("今日活跃"), today + QStringLiteral("活跃的微信注册用户"), QStringLiteral("今日活跃付费"),
                today + QStringLiteral("活跃的付费用户")};
    // The sub text spells out both sides of the share among new users: with 40 new users of whom
    // 10 shared, it quotes 40 and 10. The paid-users case below is built the same way.
    case UserCountType::rangeSharedUsers:
        return {QStringLiteral("分享人数"), scope + QStringLiteral("累计触发分享行为用户"),
                QStringLiteral("所选范围新增用户的分享新占"),
                scope + QStringLiteral("新增") + QString::number(kpi.rangeNewUsers) + QStringLiteral("用户中分享") +
                    QString::number(kpi.rangeSharedNewUsers) + QStringLiteral("人的比例")};
    case UserCountType::rangePaidUsers:
        return {QStringLiteral("付费人数"), scope + QStringLiteral("累计付费用户"),
                QStringLiteral("所选范围新增用户的付费新占"),
                scope + QStringLiteral("新增") + QString::number(kpi.rangeNewUsers) + QStringLiteral("用户中付费") +
                    QString::number(kpi.rangePaidNewUsers) + QStringLiteral("人的比例")};
    case UserCountType::rangePaidAmount:
        return {QStringLiteral("付费金额"), scope + QStringLiteral("累计付费金额"),
                QStringLiteral("所选范围人均付费金额"), scope + QStringLiteral("累计付费金额除以该范围的付费用户")};
    }
    return {};
}

} // namespace analytics
