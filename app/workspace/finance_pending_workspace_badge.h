/*
 * Holds the finance badge by value behind the general workspace badge interface, so code that
 * shows the count needs no finance types.
 */
#pragma once

// The finance ledger's pending-flows count as a workspace badge.

#include "finance/view_models/ledger/finance_pending_badge.h"
#include "workspace/module_registry.h"

namespace app {

class FinancePendingWorkspaceBadge final : public workspace::WorkspaceBadge {
    Q_OBJECT
public:
    explicit FinancePendingWorkspaceBadge(finance::RemoteFinanceRepository& repository,
                                          finance::FinancePendingBadge::TimerFactory timers = {},
                                          QObject* parent = nullptr);
    ~FinancePendingWorkspaceBadge() override;

    int count() const override;
    void start() override;
    void refresh() override;
    void dispose() override;

    // The reference is valid only as long as this object lives, since the badge is its member.
    finance::FinancePendingBadge& badge() noexcept { return badge_; }

private:
    finance::FinancePendingBadge badge_;
};

} // namespace app
