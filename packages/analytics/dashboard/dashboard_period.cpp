/*
 * Checks a period once, in the constructor, and throws through refuse() before a bad one can
 * exist; label() and toQuery() then rely on the fields without checking again. A day without a
 * month is refused, so an unset month means the whole year.
 */
#include "analytics/dashboard/dashboard_period.h"

#include <chrono>
#include <stdexcept>

namespace analytics {

namespace {

[[noreturn]] void refuse()
{
    throw std::invalid_argument("请选择 2000–2099 年内的有效日期");
}

} // namespace

DashboardPeriod::DashboardPeriod(int year, std::optional<int> month, std::optional<int> day)
    : year_(year), month_(month), day_(day)
{
    if (year < 2000 || year > 2099) {
        refuse();
    }
    if (month && (*month < 1 || *month > 12)) {
        refuse();
    }
    // The order matters: month is known to be set and within 1 to 12 before daysInMonth gets it.
    // 2024-02-29 passes, while 2023-02-29 fails because 29 > 28.
    if (day && (!month || *day < 1 || *day > daysInMonth(year, *month))) {
        refuse();
    }
}

// month must be 1 to 12; it is not checked here.
int DashboardPeriod::daysInMonth(int year, int month)
{
    using namespace std::chrono;
    // Day 0 of the following month is the last day of this one.
    const year_month_day last{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) / std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int DashboardPeriod::daysInMonth() const
{
    return month_ ? daysInMonth(year_, *month_) : 0;
}

QString DashboardPeriod::label() const
{
    QString text = QString::number(year_) + QStringLiteral(" 年");
    if (!month_) {
        return text + QStringLiteral(" · 全年");
    }
    text += QStringLiteral(" ") + QString::number(*month_) + QStringLiteral(" 月");
    if (day_) {
        text += QStringLiteral(" ") + QString::number(*day_) + QStringLiteral(" 日");
    }
    return text;
}

QList<QPair<QString, int>> DashboardPeriod::toQuery() const
{
    QList<QPair<QString, int>> query{{QStringLiteral("year"), year_}};
    if (month_) {
        query.append({QStringLiteral("month"), *month_});
    }
    if (day_) {
        query.append({QStringLiteral("day"), *day_});
    }
    return query;
}

} // namespace analytics
