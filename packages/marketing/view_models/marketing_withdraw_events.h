#pragma once

// Withdraw requests change on the server while the client runs; these turn
// the session's events into change sets of KOL ids (empty: refresh
// everything), and keep the count of undecided requests for the menu badge.

#include "marketing/data/marketing_repository.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/sse/sse_event.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace marketing {

// Connects a listener to the session's server events for as long as `context` lives.
using ServerEvents =
    std::function<QMetaObject::Connection(QObject* context, std::function<void(const foundation::SseEvent&)>)>;
using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;
TimerFactory qtTimers();

class MarketingWithdrawEvents final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds batchWindow{100};
    static constexpr std::chrono::milliseconds connectedPeriod{600'000};
    static constexpr std::chrono::milliseconds disconnectedPeriod{30'000};

    MarketingWithdrawEvents(ServerEvents events, bool connected, TimerFactory timers = qtTimers());
    ~MarketingWithdrawEvents() override;

    // Ends the subscription and both timers; nothing is emitted afterwards.
    void dispose();

signals:
    // Delivered after the step that emitted it.
    void changes(const QStringList& kolIds);

private:
    void receive(const foundation::SseEvent& event);
    void scheduleReconciliation(bool connected);
    void refreshAll();
    void emitLater(QStringList ids);

    QMetaObject::Connection subscription_;
    std::unique_ptr<foundation::OneShotTimer> reconciliation_;
    std::unique_ptr<foundation::OneShotTimer> batch_;
    std::chrono::milliseconds period_{0};
    QStringList pending_;
    bool disposed_ = false;
};

class MarketingWithdrawBadge final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    explicit MarketingWithdrawBadge(MarketingRepository& repository);

    std::int64_t count() const { return count_; }
    // Follows the change sets (once) and refreshes now, on every call.
    void start(MarketingWithdrawEvents& events);
    // Never fails; only the latest answer may change the count.
    QCoro::Task<void> refresh();
    void dispose() override;

private:
    MarketingRepository& repository_;
    std::int64_t count_ = 0;
    QMetaObject::Connection subscription_;
    std::uint64_t generation_ = 0;
};

} // namespace marketing
