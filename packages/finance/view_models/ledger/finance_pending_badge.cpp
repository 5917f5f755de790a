/*
 * Polls the repository's pending count on a one-shot timer that is armed again at each tick, and
 * notifies listeners when the number differs from the last one. start() creates the timer once and
 * arm() schedules the next tick; both launch refresh(), which stamps its request with generation_
 * so that a late answer to an older request is dropped.
 */
#include "finance/view_models/ledger/finance_pending_badge.h"

#include <QPointer>

#include <utility>

namespace finance {

FinancePendingBadge::FinancePendingBadge(RemoteFinanceRepository& repository, TimerFactory timers, QObject* parent)
    : DisposeGuard(parent), repository_(&repository), timers_(std::move(timers))
{
}

FinancePendingBadge::~FinancePendingBadge() = default;

void FinancePendingBadge::start()
{
    if (disposed()) {
        return;
    }
    if (!timer_) {
        timer_ = timers_ ? timers_() : std::make_unique<foundation::QtOneShotTimer>();
        arm();
    }
    QCoro::connect(refresh(), this, [] {});
}

void FinancePendingBadge::arm()
{
    QPointer<FinancePendingBadge> self(this);
    timer_->start(interval, [self] {
        if (!self || self->disposed()) {
            return;
        }
        // Re-armed first, so a slow answer never delays the next tick.
        self->arm();
        QCoro::connect(self->refresh(), self.data(), [] {});
    });
}

QCoro::Task<void> FinancePendingBadge::refresh()
{
    if (disposed()) {
        co_return;
    }
    // Of overlapping calls only the newest may store its answer: if call 2 starts while call 1
    // waits, call 1 finds 2 in generation_ and stops.
    const std::uint64_t g = ++generation_;
    QPointer<FinancePendingBadge> self(this);
    std::int64_t answer = 0;
    try {
        answer = co_await repository_->pendingCount();
    } catch (...) {
        // The next tick tries again.
        co_return;
    }
    if (!self || self->disposed() || g != self->generation_ || answer == self->count_) {
        co_return;
    }
    self->count_ = answer;
    self->notifyListeners();
}

void FinancePendingBadge::dispose()
{
    if (timer_) {
        timer_->cancel();
    }
    ++generation_;
    DisposeGuard::dispose();
}

} // namespace finance
