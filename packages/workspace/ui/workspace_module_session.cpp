// What the workspace's module pages take from the session: the company-logo
// upload and who is signed in.

#include "workspace/ui/workspace_module_pages.h"
#include "workspace/workspace_session.h"

#include "foundation/core/validation.h"
#include "foundation/ui/feedback/app_toast.h"

#include <exception>

namespace workspace {

QString WorkspaceModulePages::signedInNickname() const
{
    const WorkspaceSession::Snapshot snapshot = session_ != nullptr ? session_->snapshot() : nullptr;
    return snapshot != nullptr ? snapshot->nickname : QString();
}

bool WorkspaceModulePages::canUploadTenantLogo(const authorization::AccessSnapshot& snapshot) const
{
    return snapshot.administrator && static_cast<bool>(registry_.upload(kTenantLogoUpload)) &&
           static_cast<bool>(pickTenantLogo_);
}

QCoro::Task<void> WorkspaceModulePages::uploadTenantLogo()
{
    if (uploadingLogo_ || disposed_ || session_ == nullptr) {
        co_return;
    }
    // The snapshot of this moment decides whose logo this is.
    const WorkspaceSession::Snapshot snapshot = session_->snapshot();
    if (snapshot == nullptr || !canUploadTenantLogo(*snapshot)) {
        co_return;
    }
    QPointer<WorkspaceModulePages> self(this);
    QPointer<WorkspaceSession> session(session_);
    const WorkspaceUpload upload = registry_.upload(kTenantLogoUpload);
    const foundation::PickFile pick = pickTenantLogo_;
    setUploading(true);
    std::exception_ptr failure;
    try {
        // Each call in a statement of its own: g++ 12 destroys the temporaries
        // of a call inside a co_await expression twice.
        QCoro::Task<std::optional<foundation::PickedFile>> picking = pick();
        const std::optional<foundation::PickedFile> file = co_await std::move(picking);
        if (file && self != nullptr && self->mounted()) {
            QCoro::Task<std::optional<QString>> uploading = upload(*file);
            const std::optional<QString> logoUrl = co_await std::move(uploading);
            // Patched only into the session of the same user and tenant.
            if (session != nullptr) {
                session->updateTenantLogo(snapshot->userId, snapshot->tenantId, logoUrl);
            }
            if (self != nullptr && self->mounted()) {
                foundation::AppToast::success(self->context_, kLogoUpdated);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self == nullptr || !self->mounted()) {
        co_return;
    }
    if (failure) {
        foundation::AppToast::error(self->context_, foundation::failureMessage(failure));
    }
    self->setUploading(false);
}

} // namespace workspace
