/*
 * Keeps the daily targets of one tracked date range. track() switches the range and starts
 * reload() detached; reload() gathers its chunks in a local map and publishes them in one step, so
 * readers see a complete range or an empty one. A reload that finds generation_ raised by a newer
 * one stops without storing anything.
 */
#include "finance/view_models/ledger/finance_trend_targets.h"

#include "finance/models/finance_time.h"
#include "foundation/core/detached_task.h"

#include <QDate>
#include <QPointer>

namespace finance {

namespace {

QDate calendarDate(const QString& text)
{
    const foundation::WallTime wall = foundation::AppTime::utcFields(parseFinanceDate(text));
    return QDate(wall.year, wall.month, wall.day);
}

} // namespace

FinanceTrendTargets::FinanceTrendTargets(RemoteFinanceTargets& repository, QObject* parent)
    : DisposeGuard(parent), repository_(&repository)
{
}

FinanceTrendTargets::~FinanceTrendTargets() = default;

void FinanceTrendTargets::track(const QString& startDate, const QString& endDate)
{
    const Range range{startDate, endDate};
    if (disposed() || range_ == range) {
        return;
    }
    range_ = range;
    targets_.clear();
    foundation::startDetached(reload(), this);
}

QCoro::Task<void> FinanceTrendTargets::reload()
{
    if (disposed() || !range_) {
        co_return;
    }
    const std::uint64_t generation = ++generation_;
    const Range range = *range_;
    QPointer<FinanceTrendTargets> self(this);
    QMap<QString, FinanceDailyTarget> loaded;
    try {
        const QDate end = calendarDate(range.second);
        for (QDate start = calendarDate(range.first); start <= end;) {
            // Both ends are included, so a full chunk covers 366 days and the next begins one day
            // later. For 2024-01-01 to 2025-06-30 the first chunk ends on 2024-12-31 and the
            // second runs from 2025-01-01 to the end.
            const QDate chunkEnd = std::min(start.addDays(chunkDays), end);
            const QList<FinanceDailyTarget> answered =
                co_await repository_->targets(financeDate(start), financeDate(chunkEnd));
            if (!self || self->disposed() || generation_ != generation) {
                co_return;  // superseded: the rest is not worth asking for
            }
            for (const FinanceDailyTarget& target : answered) {
                loaded.insert(target.targetDate, target);
            }
            start = chunkEnd.addDays(1);
        }
    } catch (...) {
        // No message: the chart simply draws no target lines.
        loaded.clear();
    }
    // self is tested first, because the members are gone if the object was destroyed during the
    // wait.
    if (!self || disposed() || generation_ != generation) {
        co_return;
    }
    targets_ = std::move(loaded);
    notifyListeners();
}

} // namespace finance
