/*
 * Passes workspace requests on to the session and to the services handed in at construction. The
 * session is held through a `QPointer`, so once it is destroyed most calls fall back to null,
 * false or no action. The services are plain pointers: whoever supplies them must keep them alive
 * as long as this object is used.
 */
#include "app/session/app_workspace_session.h"

#include <stdexcept>
#include <string>

namespace app {

AppWorkspaceSession::AppWorkspaceSession(SessionViewModel& session, Services services, QObject* parent)
    : workspace::WorkspaceSession(parent), session_(&session), services_(std::move(services))
{
    // Signals are connected to signals, so listeners of this object hear the session without
    // knowing its type.
    connect(&session, &SessionViewModel::changed, this, &WorkspaceSession::changed);
    connect(&session, &SessionViewModel::events, this, &WorkspaceSession::events);
}

template <typename T>
T& AppWorkspaceSession::required(T* service, const char* name)
{
    // Catches a service that was never supplied, at the moment it is first asked for; it can't
    // detect one that has since been destroyed.
    if (service == nullptr) {
        throw std::logic_error(std::string("the workspace session has no ") + name);
    }
    return *service;
}

AppWorkspaceSession::Snapshot AppWorkspaceSession::snapshot() const
{
    return session_ ? session_->snapshot() : nullptr;
}

bool AppWorkspaceSession::eventsConnected() const
{
    return session_ && session_->eventsConnected();
}

std::function<void()> AppWorkspaceSession::subscribeEvents(EventListener listener)
{
    if (!session_) {
        // Returns a callable that does nothing, so the caller can unsubscribe without checking for
        // an empty function.
        return [] {};
    }
    return session_->subscribeEvents(std::move(listener));
}

QCoro::Task<void> AppWorkspaceSession::refreshAccess(bool force)
{
    // The coroutine keeps its own guarded pointer and doesn't touch `this` after the wait.
    QPointer<SessionViewModel> session = session_;
    if (session) {
        co_await session->refreshAccess(force);
    }
}

void AppWorkspaceSession::updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                        const QString& nickname, const std::optional<QString>& avatarUrl,
                                        const QString& phone)
{
    if (session_) {
        session_->updateProfile(userId, tenantId, nickname, avatarUrl, phone);
    }
}

void AppWorkspaceSession::updateTenantLogo(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                           const std::optional<QString>& logoUrl)
{
    if (session_) {
        session_->updateTenantLogo(userId, tenantId, logoUrl);
    }
}

foundation::ApiClient& AppWorkspaceSession::api() const
{
    return required(services_.api, "API client");
}

foundation::FilePickers& AppWorkspaceSession::pickers() const
{
    return required(services_.pickers, "file pickers");
}

foundation::Preferences& AppWorkspaceSession::preferences() const
{
    return required(services_.preferences, "preferences");
}

workspace::DraftStore& AppWorkspaceSession::drafts() const
{
    return required(services_.drafts, "draft store");
}

foundation::AppToastHost* AppWorkspaceSession::toastHost() const
{
    // Calling an empty `std::function` would throw, so a lookup that wasn't supplied counts as no
    // host.
    return services_.toastHost ? services_.toastHost() : nullptr;
}

foundation::AppOverlayHost* AppWorkspaceSession::overlayHost() const
{
    return services_.overlayHost ? services_.overlayHost() : nullptr;
}

} // namespace app

#include "moc_app_workspace_session.cpp"
