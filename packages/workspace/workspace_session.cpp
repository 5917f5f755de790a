/*
 * Reads both ids through one snapshot per call; holding it keeps the object alive, and a null one,
 * when signed out, gives nullopt.
 */
#include "workspace/workspace_session.h"

namespace workspace {

std::optional<foundation::DomainId> WorkspaceSession::userId() const
{
    const Snapshot now = snapshot();
    return now ? std::optional(now->userId) : std::nullopt;
}

std::optional<foundation::DomainId> WorkspaceSession::tenantId() const
{
    const Snapshot now = snapshot();
    return now ? std::optional(now->tenantId) : std::nullopt;
}

} // namespace workspace

#include "moc_workspace_session.cpp"
