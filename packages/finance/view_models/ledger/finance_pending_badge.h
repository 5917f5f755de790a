#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "foundation/core/dispose_guard.h"
#include "foundation/core/one_shot_timer.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace finance {

// How many flows still need work, for the workspace's menu: asked once on
// start, every minute, and whenever the ledger reports a change. Failures are
// swallowed; the last count stays.
class FinancePendingBadge final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;

    static constexpr std::chrono::milliseconds interval{60'000};

    explicit FinancePendingBadge(RemoteFinanceRepository& repository, TimerFactory timers = {},
                                 QObject* parent = nullptr);
    ~FinancePendingBadge() override;

    std::int64_t count() const noexcept { return count_; }
    std::uint64_t generation() const noexcept { return generation_; }
    bool timerRunning() const { return timer_ && timer_->active(); }

    // Starts the poll once; every call refreshes at once.
    void start();
    QCoro::Task<void> refresh();

    void dispose() override;

private:
    void arm();

    RemoteFinanceRepository* repository_;
    TimerFactory timers_;
    std::unique_ptr<foundation::OneShotTimer> timer_;
    std::int64_t count_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace finance
