#pragma once

#include "app/session/session_view_model.h"

#include "workspace/workspace_session.h"

#include <QPointer>

#include <functional>

namespace app {

// The app's side of what a workspace page may ask: the one session, and the
// long-lived objects of the composition root. It forwards the session's
// notifications and never outlives what it was handed.
class AppWorkspaceSession final : public workspace::WorkspaceSession {
    Q_OBJECT
public:
    struct Services {
        foundation::ApiClient* api = nullptr;
        foundation::FilePickers* pickers = nullptr;
        foundation::Preferences* preferences = nullptr;
        workspace::DraftStore* drafts = nullptr;
        // Looked up when asked: the hosts come with the window.
        std::function<foundation::AppToastHost*()> toastHost;
        std::function<foundation::AppOverlayHost*()> overlayHost;
    };

    AppWorkspaceSession(SessionViewModel& session, Services services, QObject* parent = nullptr);

    SessionViewModel& viewModel() const noexcept { return *session_; }

    Snapshot snapshot() const override;
    bool eventsConnected() const override;
    std::function<void()> subscribeEvents(EventListener listener) override;
    QCoro::Task<void> refreshAccess(bool force = false) override;
    void updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                       const QString& nickname, const std::optional<QString>& avatarUrl,
                       const QString& phone) override;
    void updateTenantLogo(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                          const std::optional<QString>& logoUrl) override;

    foundation::ApiClient& api() const override;
    foundation::FilePickers& pickers() const override;
    foundation::Preferences& preferences() const override;
    workspace::DraftStore& drafts() const override;
    foundation::AppToastHost* toastHost() const override;
    foundation::AppOverlayHost* overlayHost() const override;

private:
    template <typename T>
    static T& required(T* service, const char* name);

    QPointer<SessionViewModel> session_;
    Services services_;
};

} // namespace app
