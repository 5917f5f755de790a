/*
 * Keeps AI balances and the count of users with missing content up to date by polling, and for
 * balances also by server events. Both models use a one-shot timer that re-arms itself on each
 * tick and starts a detached refresh. Each refresh takes a sequence number, and only the latest
 * one may store its answer and notify listeners. A failed fetch leaves the shown values as they
 * were.
 */
#include "analytics/view_models/plimo_ai_balance_view_model.h"
#include "foundation/core/detached_task.h"

#include <QPointer>

namespace analytics {

PlimoTimerFactory plimoQtTimers()
{
    return [] { return std::make_unique<foundation::QtOneShotTimer>(); };
}

QString relativeCheckTime(const std::optional<Instant>& checkedAt, Instant now)
{
    if (!checkedAt) {
        return QStringLiteral("未检查");
    }
    const std::int64_t d = (now - *checkedAt).count();  // whole microseconds
    // Each unit is the whole elapsed time, rounded towards zero: 90 minutes give minutes = 90,
    // hours = 1, days = 0 and read "1小时前". A check time slightly ahead of now gives a value below
    // one minute and reads "刚刚".
    const std::int64_t minutes = d / 60'000'000;
    const std::int64_t hours = d / 3'600'000'000LL;
    const std::int64_t days = d / 86'400'000'000LL;
    if (minutes < 1) {
        return QStringLiteral("刚刚");
    }
    if (hours < 1) {
        return QString::number(minutes) + QStringLiteral("分钟前");
    }
    // Days must be tested before hours, since 49 hours also satisfy the hour case but should read
    // "2天前".
    if (days > 0) {
        return QString::number(days) + QStringLiteral("天前");
    }
    return QString::number(hours) + QStringLiteral("小时前");
}

PlimoAiBalanceViewModel::PlimoAiBalanceViewModel(PlimoUsersRepository& repository, bool canRead, bool connected,
                                                 PlimoServerEvents events, PlimoTimerFactory timers, QObject* parent)
    : DisposeGuard(parent), repository_(repository), canRead_(canRead), connected_(connected),
      timers_(std::move(timers))
{
    if (canRead_ && events) {
        subscription_ = events(this, [this](const foundation::SseEvent& event) { receive(event); });
    }
}

PlimoAiBalanceViewModel::~PlimoAiBalanceViewModel()
{
    dispose();
}

void PlimoAiBalanceViewModel::receive(const foundation::SseEvent& event)
{
    if (disposed() || !canRead_) {
        return;
    }
    // The stream is up again: move to the longer period and fetch at once, as changes may have
    // happened while it was down. A disconnect only shortens the period, so the next fetch comes
    // with the timer.
    if (event.name == QStringLiteral("ready")) {
        connected_ = true;
        schedule();
        foundation::startDetached(refresh(), this);
    } else if (event.name == QStringLiteral("disconnected")) {
        connected_ = false;
        schedule();
    } else if (event.name == QStringLiteral("ai.balance.changed")) {
        foundation::startDetached(refresh(), this);
    }
}

// Replaces any running timer, so the new period counts from now and two timers never tick side by
// side.
void PlimoAiBalanceViewModel::schedule()
{
    if (timer_) {
        timer_->cancel();
    }
    timer_ = timers_();
    // The period is fixed here; only the connection events reschedule.
    period_ = connected_ ? connectedPeriod : disconnectedPeriod;
    arm();
}

void PlimoAiBalanceViewModel::arm()
{
    timer_->start(period_, [this] {
        if (disposed()) {
            return;
        }
        // Re-armed before the fetch, so a slow or failing request cannot stop the polling.
        arm();
        foundation::startDetached(refresh(), this);
    });
}

void PlimoAiBalanceViewModel::start()
{
    if (!canRead_ || disposed()) {
        return;
    }
    schedule();
    foundation::startDetached(refresh(), this);
}

QCoro::Task<void> PlimoAiBalanceViewModel::refresh()
{
    if (!canRead_ || disposed()) {
        co_return;
    }
    const std::uint64_t seq = ++requestSeq_;
    // The object may be destroyed while the request is pending. After the await, self has to be
    // tested first, because the other checks read members.
    QPointer<PlimoAiBalanceViewModel> self(this);
    std::vector<PlimoAiBalance> answer;
    try {
        answer = co_await repository_.aiBalances();
    } catch (...) {
        co_return;  // no error state: the last balances stay
    }
    // If refresh 1 answers after refresh 2 has started, its number no longer matches and its older
    // answer is dropped.
    if (!self || disposed() || seq != requestSeq_) {
        co_return;
    }
    balances_ = std::move(answer);
    notifyListeners();
}

// Cuts off both sources of new refreshes before the guard is set; a request already in flight then
// stops at its disposed() check.
void PlimoAiBalanceViewModel::dispose()
{
    QObject::disconnect(subscription_);
    if (timer_) {
        timer_->cancel();
    }
    DisposeGuard::dispose();
}

PlimoAiMissingBadge::PlimoAiMissingBadge(PlimoUsersRepository& repository, PlimoTimerFactory timers, QObject* parent)
    : DisposeGuard(parent), repository_(repository), timers_(std::move(timers))
{
}

PlimoAiMissingBadge::~PlimoAiMissingBadge()
{
    dispose();
}

void PlimoAiMissingBadge::start()
{
    if (disposed()) {
        return;
    }
    // Repeated starts keep the one timer and its rhythm, yet each call still fetches.
    if (!timer_) {
        timer_ = timers_();
        arm();
    }
    foundation::startDetached(refresh(), this);
}

void PlimoAiMissingBadge::arm()
{
    timer_->start(interval, [this] {
        if (disposed()) {
            return;
        }
        arm();
        foundation::startDetached(refresh(), this);
    });
}

QCoro::Task<void> PlimoAiMissingBadge::refresh()
{
    if (disposed()) {
        co_return;
    }
    const std::uint64_t seq = ++requestSeq_;
    QPointer<PlimoAiMissingBadge> self(this);
    std::int64_t answer = 0;
    try {
        answer = co_await repository_.missingAiContentUsers();
    } catch (...) {
        co_return;  // the count stays
    }
    // An unchanged count also ends here, so listeners hear only about real changes.
    if (!self || disposed() || seq != requestSeq_ || answer == count_) {
        co_return;
    }
    count_ = answer;
    notifyListeners();
}

void PlimoAiMissingBadge::dispose()
{
    if (timer_) {
        timer_->cancel();
    }
    DisposeGuard::dispose();
}

} // namespace analytics
