/*
 * Forwards the workspace's badge calls to the finance badge it holds and turns that badge's change
 * signal into countChanged, so a listener knows when to read count() again.
 */
#include "app/workspace/finance_pending_workspace_badge.h"

#include <limits>

namespace app {

FinancePendingWorkspaceBadge::FinancePendingWorkspaceBadge(finance::RemoteFinanceRepository& repository,
                                                           finance::FinancePendingBadge::TimerFactory timers,
                                                           QObject* parent)
    : WorkspaceBadge(parent), badge_(repository, std::move(timers))
{
    connect(&badge_, &foundation::DisposeGuard::changed, this, &WorkspaceBadge::countChanged);
}

FinancePendingWorkspaceBadge::~FinancePendingWorkspaceBadge()
{
    // An earlier dispose() call does not prevent this one, so the inner badge can be disposed
    // twice.
    badge_.dispose();
}

int FinancePendingWorkspaceBadge::count() const
{
    const std::int64_t count = badge_.count();
    // Clamps instead of narrowing: a 64-bit count of 3000000000 gives 2147483647, not a negative
    // number.
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

void FinancePendingWorkspaceBadge::start()
{
    badge_.start();
}

void FinancePendingWorkspaceBadge::refresh()
{
    // Never fails: the badge swallows its own failures.
    QCoro::connect(badge_.refresh(), this, [] {});
}

void FinancePendingWorkspaceBadge::dispose()
{
    badge_.dispose();
}

} // namespace app

#include "moc_finance_pending_workspace_badge.cpp"
