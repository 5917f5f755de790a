/*
 * Turns server events and timer ticks into one queued signal, changes, and keeps a count that
 * follows it. A changed id waits in pending_ until the batch timer fires, while a ready event or a
 * reconciliation tick drops the waiting ids and signals an empty list instead. Emissions go
 * through emitLater, so listeners run from the event loop and not inside receive or a timer
 * callback. The badge asks the repository again on every signal, whatever ids it carries.
 */
#include "marketing/view_models/marketing_withdraw_events.h"

#include <QPointer>

namespace marketing {

TimerFactory qtTimers()
{
    return [] { return std::make_unique<foundation::QtOneShotTimer>(); };
}

MarketingWithdrawEvents::MarketingWithdrawEvents(ServerEvents events, bool connected, TimerFactory timers)
    : reconciliation_(timers()), batch_(timers())
{
    // Armed before subscribing, so an event delivered at once finds the timer running and has the
    // last word on its period.
    scheduleReconciliation(connected);
    subscription_ = events(this, [this](const foundation::SseEvent& event) { receive(event); });
}

MarketingWithdrawEvents::~MarketingWithdrawEvents()
{
    dispose();
}

void MarketingWithdrawEvents::dispose()
{
    disposed_ = true;
    QObject::disconnect(subscription_);
    batch_->cancel();
    reconciliation_->cancel();
    pending_.clear();
}

void MarketingWithdrawEvents::receive(const foundation::SseEvent& event)
{
    if (disposed_) {
        return;
    }
    if (event.name == QLatin1String("ready")) {
        scheduleReconciliation(true);
        refreshAll();
    } else if (event.name == QLatin1String("disconnected")) {
        scheduleReconciliation(false);
    } else if (event.name == QLatin1String("marketing.withdraw.changed")) {
        const auto it = event.data.find("kolUserId");
        if (it == event.data.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            return;
        }
        const QString id = QString::fromStdString(it->get<std::string>());
        if (!pending_.contains(id)) {
            pending_.push_back(id);
        }
        // The window opens with the first announcement and is never extended.
        if (!batch_->active()) {
            batch_->start(batchWindow, [this] {
                // The exchange leaves pending_ empty, so the next id opens a new window. The list
                // sent here holds at least one id, because refreshAll cancels this timer when it
                // clears them; an empty list keeps its special meaning.
                emitLater(std::exchange(pending_, {}));
            });
        }
    }
}

void MarketingWithdrawEvents::scheduleReconciliation(bool connected)
{
    period_ = connected ? connectedPeriod : disconnectedPeriod;
    // A one-shot timer re-armed on every tick stands for the periodic one.
    reconciliation_->start(period_, [this] {
        // Passes the current mode on: a 30 s tick arms another 30 s until a ready event changes
        // the period.
        scheduleReconciliation(period_ == connectedPeriod);
        refreshAll();
    });
}

void MarketingWithdrawEvents::refreshAll()
{
    batch_->cancel();
    pending_.clear();
    emitLater({});
}

void MarketingWithdrawEvents::emitLater(QStringList ids)
{
    QMetaObject::invokeMethod(
        this,
        [this, ids = std::move(ids)] {
            if (!disposed_) {
                emit changes(ids);
            }
        },
        Qt::QueuedConnection);
}

MarketingWithdrawBadge::MarketingWithdrawBadge(MarketingRepository& repository) : repository_(repository) {}

void MarketingWithdrawBadge::start(MarketingWithdrawEvents& events)
{
    if (!subscription_) {
        subscription_ = QObject::connect(&events, &MarketingWithdrawEvents::changes, this, [this] { refresh(); });
    }
    refresh();
}

QCoro::Task<void> MarketingWithdrawBadge::refresh()
{
    if (disposed()) {
        co_return;
    }
    // Two overlapping refreshes take numbers 1 and 2; when the answer to 1 arrives it no longer
    // matches generation_ and is dropped.
    const std::uint64_t generation = ++generation_;
    QPointer<MarketingWithdrawBadge> self(this);
    std::int64_t pending = 0;
    try {
        pending = co_await repository_.withdrawTaskSummary();
    } catch (...) {
        co_return;  // the next change set or reconciliation tries again
    }
    // self is tested first: the badge may be gone after the await, and then no member may be read.
    if (!self || disposed() || generation != generation_ || pending == count_) {
        co_return;
    }
    count_ = pending;
    notifyListeners();
}

void MarketingWithdrawBadge::dispose()
{
    QObject::disconnect(subscription_);
    foundation::DisposeGuard::dispose();
}

} // namespace marketing
