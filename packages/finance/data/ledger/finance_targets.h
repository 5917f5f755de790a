#pragma once

#include "finance/models/finance_overview.h"
#include "foundation/core/api_client.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace finance {

// The income and expense targets of one day.
struct FinanceDailyTarget {
    QString targetDate;
    std::optional<FinanceMoney> targetIncome;
    std::optional<FinanceMoney> targetExpense;

    // Target kinds: 0 income, 1 expense, anything else profit.
    static constexpr int income = 0;
    static constexpr int expense = 1;
    static constexpr int profitKind = 2;

    static FinanceDailyTarget fromJson(const Json& object);
    std::optional<FinanceMoney> profit() const;
    std::optional<FinanceMoney> value(int kind) const;
    FinanceDailyTarget withValue(int kind, std::optional<FinanceMoney> money) const;
    // Both values always present, null when none: a day sent with two nulls is cleared.
    Json toJson() const;

    friend bool operator==(const FinanceDailyTarget&, const FinanceDailyTarget&) = default;
};

// The daily-target operations; the finance repository builds on them.
class RemoteFinanceTargets {
public:
    explicit RemoteFinanceTargets(foundation::ApiClient& api) : api_(&api) {}

    QCoro::Task<QList<FinanceDailyTarget>> targets(QString startDate, QString endDate);
    QCoro::Task<void> saveTargets(QList<FinanceDailyTarget> targets);

protected:
    foundation::ApiClient& api() const { return *api_; }

private:
    foundation::ApiClient* api_;
};

// A month's target spread over its days: the entries add up to total exactly
// and the last one is never negative.
QList<std::int64_t> splitMonthCents(std::int64_t total, int days);

// Target sums per trend point; an entry that got no value stays none.
struct FinanceTargetBuckets {
    QList<std::optional<std::int64_t>> income;
    QList<std::optional<std::int64_t>> expense;
    QList<std::optional<std::int64_t>> profit;

    friend bool operator==(const FinanceTargetBuckets&, const FinanceTargetBuckets&) = default;
};

// `targets` by date text.
FinanceTargetBuckets bucketFinanceTargets(const FinanceTrend& trend, const QMap<QString, FinanceDailyTarget>& targets);

} // namespace finance
