/*
 * Plays the workspace session for tests: snapshots and events go out through the base class's
 * signals, some calls are only recorded, and services come from pointers the test has set. Direct
 * replacements and profile updates both pass through setSnapshot, so changed follows either.
 */
#include "fake_feature/fake_workspace_session.h"

#include <stdexcept>

namespace fake_feature {

namespace {

template <typename T>
T& handedIn(T* service, const char* name)
{
    // The accessors return references, so a missing service has to stop here, with its name in the
    // message.
    if (service == nullptr) {
        throw std::logic_error(std::string("the test handed the session no ") + name);
    }
    return *service;
}

} // namespace

FakeWorkspaceSession::FakeWorkspaceSession(Snapshot snapshot, QObject* parent)
    : WorkspaceSession(parent), snapshot_(std::move(snapshot))
{
}

void FakeWorkspaceSession::setSnapshot(Snapshot snapshot)
{
    // Stored before the signal, so listeners that ask for the snapshot get the new one.
    snapshot_ = std::move(snapshot);
    emit changed();
}

void FakeWorkspaceSession::send(const foundation::SseEvent& event)
{
    emit events(event);
}

std::function<void()> FakeWorkspaceSession::subscribeEvents(EventListener listener)
{
    const QMetaObject::Connection connection = connect(this, &WorkspaceSession::events, this, std::move(listener));
    // The returned function holds just the connection handle; calling it a second time does
    // nothing.
    return [connection] { QObject::disconnect(connection); };
}

QCoro::Task<void> FakeWorkspaceSession::refreshAccess(bool)
{
    ++accessRefreshes;
    co_return;
}

void FakeWorkspaceSession::updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                         const QString& nickname, const std::optional<QString>& avatarUrl,
                                         const QString& phone)
{
    // Both identifiers must match, so an update meant for another user or tenant changes nothing.
    if (snapshot_ && snapshot_->userId == userId && snapshot_->tenantId == tenantId) {
        // The snapshot is const and shared, so a changed copy replaces it and holders of the old
        // pointer keep the old values.
        setSnapshot(std::make_shared<const authorization::AccessSnapshot>(
            snapshot_->withProfile(nickname, avatarUrl, phone)));
    }
}

void FakeWorkspaceSession::updateTenantLogo(const foundation::DomainId&, const foundation::DomainId&,
                                            const std::optional<QString>& logoUrl)
{
    logoUpdates.append(logoUrl);
}

foundation::ApiClient& FakeWorkspaceSession::api() const
{
    return handedIn(apiClient, "API client");
}

foundation::FilePickers& FakeWorkspaceSession::pickers() const
{
    return handedIn(filePickers, "file pickers");
}

foundation::Preferences& FakeWorkspaceSession::preferences() const
{
    return handedIn(settings, "preferences");
}

workspace::DraftStore& FakeWorkspaceSession::drafts() const
{
    return handedIn(draftStore, "draft store");
}

} // namespace fake_feature
