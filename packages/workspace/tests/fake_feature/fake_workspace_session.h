/*
 * Lets a test steer a session by writing public fields and calling setSnapshot and send, while the
 * code under test works through the WorkspaceSession interface. Several overrides answer straight
 * from those fields, and others leave a record there to read afterwards.
 */
#pragma once

#include "workspace/workspace_session.h"

#include <QList>

namespace fake_feature {

// A session of the tests: the snapshot they set, events they send, and the
// services they hand in (asking for one that was not handed in is a fault).
class FakeWorkspaceSession final : public workspace::WorkspaceSession {
    Q_OBJECT
public:
    explicit FakeWorkspaceSession(Snapshot snapshot = nullptr, QObject* parent = nullptr);

    // Replaces the snapshot and notifies.
    void setSnapshot(Snapshot snapshot);
    // Reaches the listeners whatever connected says; the flag does not hold events back.
    void send(const foundation::SseEvent& event);

    Snapshot snapshot() const override { return snapshot_; }
    bool eventsConnected() const override { return connected; }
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
    foundation::AppToastHost* toastHost() const override { return toasts; }
    foundation::AppOverlayHost* overlayHost() const override { return overlays; }

    bool connected = true;
    // Goes up by one for each refreshAccess call, forced or not; the snapshot stays as it is.
    int accessRefreshes = 0;
    // One entry per updateTenantLogo call, in call order; a call without a URL adds an empty
    // entry.
    QList<std::optional<QString>> logoUpdates;
    // The service pointers are borrowed: the test keeps the objects alive for as long as the
    // session may hand them out.
    foundation::ApiClient* apiClient = nullptr;
    foundation::FilePickers* filePickers = nullptr;
    foundation::Preferences* settings = nullptr;
    workspace::DraftStore* draftStore = nullptr;
    // Unlike the services above, the two hosts may stay null and are then returned as null.
    foundation::AppToastHost* toasts = nullptr;
    foundation::AppOverlayHost* overlays = nullptr;

private:
    Snapshot snapshot_;
};

} // namespace fake_feature
