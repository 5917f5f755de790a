/*
 * Carries daily income and expense targets between server JSON and records, spreads a month's
 * total over its days, and sums targets into the points of a trend. Targets are fetched by date
 * range and saved as one batch. A missing amount is kept apart from zero: null in JSON, none in
 * the record. Profit is neither stored nor sent; it is worked out from the other two amounts.
 */
#include "finance/data/ledger/finance_targets.h"

#include <stdexcept>

namespace finance {

namespace {

std::optional<FinanceMoney> optionalMoney(const Json& object, std::string_view key)
{
    const Json& member = foundation::jsonMember(object, key);
    if (member.is_null()) {
        return std::nullopt;
    }
    return FinanceMoney::fromJson(member);
}

Json moneyOrNull(const std::optional<FinanceMoney>& money)
{
    return money ? Json(money->cents) : Json(nullptr);
}

} // namespace

FinanceDailyTarget FinanceDailyTarget::fromJson(const Json& object)
{
    FinanceDailyTarget target;
    target.targetDate = readText(object, "target_date");
    target.targetIncome = optionalMoney(object, "target_income_cent");
    target.targetExpense = optionalMoney(object, "target_expense_cent");
    return target;
}

std::optional<FinanceMoney> FinanceDailyTarget::profit() const
{
    // None only when both sides are missing; with one side set, the other counts as a default
    // FinanceMoney.
    if (!targetIncome && !targetExpense) {
        return std::nullopt;
    }
    return targetIncome.value_or(FinanceMoney{}) - targetExpense.value_or(FinanceMoney{});
}

std::optional<FinanceMoney> FinanceDailyTarget::value(int kind) const
{
    switch (kind) {
    case income:
        return targetIncome;
    case expense:
        return targetExpense;
    default:
        return profit();
    }
}

// Any kind but income or expense returns the copy unchanged, since profit has no field to set.
FinanceDailyTarget FinanceDailyTarget::withValue(int kind, std::optional<FinanceMoney> money) const
{
    FinanceDailyTarget copy = *this;
    if (kind == income) {
        copy.targetIncome = money;
    } else if (kind == expense) {
        copy.targetExpense = money;
    }
    return copy;
}

Json FinanceDailyTarget::toJson() const
{
    return Json{{"target_date", targetDate.toStdString()},
                {"target_income_cent", moneyOrNull(targetIncome)},
                {"target_expense_cent", moneyOrNull(targetExpense)}};
}

QCoro::Task<QList<FinanceDailyTarget>> RemoteFinanceTargets::targets(QString startDate, QString endDate)
{
    const Json data = co_await api_->request(QStringLiteral("GET"), QStringLiteral("/finance/targets"), std::nullopt,
                                             foundation::ApiQuery{{QStringLiteral("start_date"), startDate},
                                                                  {QStringLiteral("end_date"), endDate}});
    QList<FinanceDailyTarget> targets;
    for (const Json& item : foundation::jsonList(data)) {
        targets.append(FinanceDailyTarget::fromJson(foundation::jsonObject(item)));
    }
    co_return targets;
}

QCoro::Task<void> RemoteFinanceTargets::saveTargets(QList<FinanceDailyTarget> targets)
{
    Json items = Json::array();
    for (const FinanceDailyTarget& target : targets) {
        items.push_back(target.toJson());
    }
    co_await api_->request(QStringLiteral("PUT"), QStringLiteral("/finance/targets"), Json{{"items", std::move(items)}});
}

QList<std::int64_t> splitMonthCents(std::int64_t total, int days)
{
    if (days < 1) {
        throw std::invalid_argument("splitMonthCents needs at least one day");
    }
    const std::int64_t q = total / days;
    const std::int64_t r = total % days;
    // Rounds the daily share half up: 119 over 30 days gives q 3 and r 29, so the share is 4 and
    // the last entry 119 - 116 = 3.
    std::int64_t share = q + (2 * r >= days ? 1 : 0);
    // Rounding up can use more than the total before the last day: 110 over 30 days gives share 4,
    // but 29 * 4 = 116, so the share drops back to 3 and the last entry becomes 23.
    if (share * (days - 1) > total) {
        share = q;
    }
    QList<std::int64_t> entries(days - 1, share);
    entries.append(total - static_cast<std::int64_t>(days - 1) * share);
    return entries;
}

FinanceTargetBuckets bucketFinanceTargets(const FinanceTrend& trend, const QMap<QString, FinanceDailyTarget>& targets)
{
    const auto count = trend.points.size();
    FinanceTargetBuckets buckets{QList<std::optional<std::int64_t>>(count), QList<std::optional<std::int64_t>>(count),
                                 QList<std::optional<std::int64_t>>(count)};
    if (count == 0) {
        return buckets;
    }
    // A none entry turns into a number with its first value, so a target of 0 shows as 0 and not
    // as missing.
    const auto add = [](std::optional<std::int64_t>& entry, const std::optional<FinanceMoney>& value) {
        if (value) {
            entry = entry.value_or(0) + value->cents;
        }
    };
    for (const FinanceDailyTarget& target : targets) {
        const QString& date = target.targetDate;
        // Dates are compared as text, so they must share a format whose text order is date order.
        // Both ends of the range count as inside.
        if (date < trend.startDate || date > trend.endDate) {
            continue;
        }
        qsizetype bucket = 0;
        // The last point at or before the date wins, which relies on points in ascending order.
        // With points on days 01, 08 and 15, day 10 lands in index 1; a date before the first
        // point stays in index 0.
        for (qsizetype i = 0; i < count; ++i) {
            if (trend.points[i].bucketDate <= date) {
                bucket = i;
            }
        }
        add(buckets.income[bucket], target.targetIncome);
        add(buckets.expense[bucket], target.targetExpense);
        add(buckets.profit[bucket], target.profit());
    }
    return buckets;
}

} // namespace finance
