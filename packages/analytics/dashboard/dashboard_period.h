#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace analytics {

// The dashboard's period: a whole year, a month or one day, as business dates
// of Asia/Shanghai. Only valid periods can be built.
class DashboardPeriod {
public:
    // Refuses anything outside 2000-2099 or not on the calendar with
    // std::invalid_argument "请选择 2000–2099 年内的有效日期".
    explicit DashboardPeriod(int year, std::optional<int> month = std::nullopt, std::optional<int> day = std::nullopt);

    int year() const noexcept { return year_; }
    std::optional<int> month() const noexcept { return month_; }
    std::optional<int> day() const noexcept { return day_; }

    // Days of the chosen month (28 to 31); 0 without a month.
    int daysInMonth() const;
    // "2025 年 · 全年", "2025 年 3 月", "2025 年 3 月 5 日".
    QString label() const;
    // year, then month and day when set, in this order.
    QList<QPair<QString, int>> toQuery() const;

    static int daysInMonth(int year, int month);

    friend bool operator==(const DashboardPeriod&, const DashboardPeriod&) = default;

private:
    int year_;
    std::optional<int> month_;
    std::optional<int> day_;
};

} // namespace analytics
