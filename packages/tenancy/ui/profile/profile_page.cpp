/*
 * Sets up the personal settings page by joining a view model, its form and the workspace session.
 * The constructor seeds the model with a profile taken from the access snapshot and hands it
 * callbacks that reach the session for picking an avatar and publishing an accepted profile. The
 * model is started last, once the form exists, and the destructor disposes it.
 */
#include "tenancy/ui/profile/profile_page.h"

#include "tenancy/ui/profile/profile_view.h"
#include "tenancy/view_models/profile/profile_view_model.h"

#include "workspace/account_avatar.h"
#include "workspace/workspace_session.h"

#include "foundation/core/coroutine_closure.h"
#include "foundation/core/file_pickers.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tenancy {

ProfileSettingsPage::ProfileSettingsPage(std::shared_ptr<ProfileRepository> repository,
                                         const workspace::ModulePageContext& context, QWidget* parent)
    : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("profile-settings-page"));
    const authorization::AccessSnapshot& snapshot = context.snapshot;
    // The snapshot carries no e-mail; the server's profile brings it.
    SelfProfile first{snapshot.userId,
                      snapshot.tenantId,
                      snapshot.nickname,
                      snapshot.avatarUrl,
                      snapshot.phone.isEmpty() ? std::nullopt : std::optional<QString>(snapshot.phone),
                      std::nullopt};
    // The callbacks below may run after the session is destroyed, so they hold a guarded pointer
    // and test it on each run.
    QPointer<workspace::WorkspaceSession> session(context.session);
    // Stays empty when the context has no session.
    foundation::PickFile pick;
    if (context.session != nullptr) {
        // coroutine-closure: kept alive by keepClosure
        pick = foundation::keepClosure([session]() -> QCoro::Task<std::optional<foundation::PickedFile>> {
            if (!session) {
                co_return std::nullopt;
            }
            co_return co_await session->pickers().pickLocalAvatar();
        });
    }
    model_ = new ProfileViewModel(
        std::move(repository), first,
        [session](const SelfProfile& profile) {
            if (session) {
                // A missing phone goes out as an empty string, the reverse of the seed above,
                // where an empty phone became nullopt.
                session->updateProfile(profile.userId, profile.tenantId, profile.nickname, profile.avatarUrl,
                                       profile.phone.value_or(QString()));
            }
        },
        pick, this);
    view_ = new ProfileView(model_, context.onChangePassword,
                            workspace::assetResource(workspace::accountAvatarAsset(snapshot.gender)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Comes after the view has connected to the model, so changes signalled from here on reach the
    // form.
    model_->initialize();
}

ProfileSettingsPage::~ProfileSettingsPage()
{
    // Runs before the base destructor deletes the child widgets, so the form still exists while
    // the model is disposed.
    model_->dispose();
}

} // namespace tenancy
