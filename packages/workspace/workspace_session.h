#pragma once

// What a workspace page may ask of the signed-in session, and of the
// long-lived objects that the app owns beside it. The app implements it; a
// feature sees only this.

#include "authorization/access_snapshot.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/sse/sse_event.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class ApiClient;
class AppOverlayHost;
class AppToastHost;
class FilePickers;
class Preferences;
} // namespace foundation

namespace workspace {

class DraftStore;

class WorkspaceSession : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::shared_ptr<const authorization::AccessSnapshot>;
    using EventListener = std::function<void(const foundation::SseEvent&)>;

    using QObject::QObject;

    // The user, the tenant and their rights; present exactly while signed
    // in, a new object on every change.
    virtual Snapshot snapshot() const = 0;
    std::optional<foundation::DomainId> userId() const;
    std::optional<foundation::DomainId> tenantId() const;

    // The session's server events, with the connection's own "disconnected".
    virtual bool eventsConnected() const = 0;
    // Listens to events() until the answered call is made (or the session goes).
    virtual std::function<void()> subscribeEvents(EventListener listener) = 0;
    // Reloads the rights; a running reload is replaced only when forced.
    virtual QCoro::Task<void> refreshAccess(bool force = false) = 0;
    // Patch the snapshot after a save, for this session's user and tenant only.
    virtual void updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                               const QString& nickname, const std::optional<QString>& avatarUrl,
                               const QString& phone) = 0;
    virtual void updateTenantLogo(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                  const std::optional<QString>& logoUrl) = 0;

    // The app's long-lived objects; each lives as long as the session.
    virtual foundation::ApiClient& api() const = 0;
    virtual foundation::FilePickers& pickers() const = 0;
    virtual foundation::Preferences& preferences() const = 0;
    virtual DraftStore& drafts() const = 0;
    // Where toasts and overlay layers go; null before the window is built.
    virtual foundation::AppToastHost* toastHost() const = 0;
    virtual foundation::AppOverlayHost* overlayHost() const = 0;

signals:
    void changed();
    void events(const foundation::SseEvent& event);
};

} // namespace workspace
