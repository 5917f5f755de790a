#pragma once

// Two small live views of the product's AI side: the providers' balances,
// which follow the server's events and a timer, and the count of users whose
// AI content is incomplete, shown on the workspace's menu.

#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/sse/sse_event.h"

#include <QMetaObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace analytics {

// Connects a listener to the session's server events for as long as `context` lives.
using PlimoServerEvents =
    std::function<QMetaObject::Connection(QObject* context, std::function<void(const foundation::SseEvent&)>)>;
using PlimoTimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;
PlimoTimerFactory plimoQtTimers();

// "刚刚", "N分钟前", "N小时前", "N天前", or "未检查" for none.
QString relativeCheckTime(const std::optional<Instant>& checkedAt, Instant now);

class PlimoAiBalanceViewModel final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds connectedPeriod{600'000};
    static constexpr std::chrono::milliseconds disconnectedPeriod{60'000};

    PlimoAiBalanceViewModel(PlimoUsersRepository& repository, bool canRead, bool connected, PlimoServerEvents events,
                            PlimoTimerFactory timers = plimoQtTimers(), QObject* parent = nullptr);
    ~PlimoAiBalanceViewModel() override;

    bool canRead() const noexcept { return canRead_; }
    bool connected() const noexcept { return connected_; }
    const std::vector<PlimoAiBalance>& balances() const noexcept { return balances_; }
    // The period of the running timer; zero before start.
    std::chrono::milliseconds period() const noexcept { return period_; }
    std::uint64_t requestSeq() const noexcept { return requestSeq_; }

    void start();
    QCoro::Task<void> refresh();
    void receive(const foundation::SseEvent& event);

    void dispose() override;

private:
    void schedule();
    void arm();

    PlimoUsersRepository& repository_;
    bool canRead_;
    bool connected_;
    PlimoTimerFactory timers_;
    QMetaObject::Connection subscription_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    std::chrono::milliseconds period_{0};
    std::vector<PlimoAiBalance> balances_;
    std::uint64_t requestSeq_ = 0;
};

class PlimoAiMissingBadge final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{300'000};

    explicit PlimoAiMissingBadge(PlimoUsersRepository& repository, PlimoTimerFactory timers = plimoQtTimers(),
                                 QObject* parent = nullptr);
    ~PlimoAiMissingBadge() override;

    std::int64_t count() const noexcept { return count_; }
    bool timerRunning() const { return timer_ && timer_->active(); }

    void start();
    QCoro::Task<void> refresh();
    void dispose() override;

private:
    void arm();

    PlimoUsersRepository& repository_;
    PlimoTimerFactory timers_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    std::int64_t count_ = 0;
    std::uint64_t requestSeq_ = 0;
};

} // namespace analytics
