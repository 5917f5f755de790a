/*
 * Puts the tenancy screens into the workspace: registration makes the repositories once, and the
 * page factories capture them for each page they build. A page compares the resource code in its
 * context with four constants, creates the matching view model and view, and starts the model
 * last. The users, roles and organization models also get a callback that refreshes the session's
 * access. On destruction the page disposes whichever model it made.
 */
#include "tenancy/ui/management_page.h"

#include "tenancy/ui/organization/organization_view.h"
#include "tenancy/ui/profile/profile_page.h"
#include "tenancy/ui/roles/roles_view.h"
#include "tenancy/ui/tenants/tenants_view.h"
#include "tenancy/ui/users/users_view.h"
#include "tenancy/view_models/roles/roles_view_model.h"
#include "tenancy/view_models/tenants/tenants_view_model.h"
#include "tenancy/view_models/users/users_view_model.h"

#include "workspace/workspace_session.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tenancy {

namespace {

// A coroutine of its own rather than a capturing lambda: the lambda may be
// gone while the refresh still runs.
QCoro::Task<void> refreshAccessOf(QPointer<workspace::WorkspaceSession> session)
{
    // The pointer clears itself when the session is destroyed, so a late callback finishes without
    // doing anything.
    if (session) {
        co_await session->refreshAccess(true);
    }
}

} // namespace

ManagementPage::ManagementPage(const TenancyRepositories& repositories, const workspace::ModulePageContext& context,
                               QWidget* parent)
    : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("tenancy-management-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The four codes differ, so at most one branch runs; with another code the page stays empty
    // and its getters return null.
    if (context.resourceCode == kUsers) {
        QPointer<workspace::WorkspaceSession> session(context.session);
        users_ = new UsersViewModel(
            repositories.users, context.snapshot, repositories.directory,
            [session] { return refreshAccessOf(session); },
            {}, this);
        usersView_ = new UsersView(users_, headerSlot());
        layout->addWidget(usersView_);
        users_->initialize();
    }
    if (context.resourceCode == kTenants) {
        tenants_ = new TenantsViewModel(repositories.tenants, context.snapshot, this);
        tenantsView_ = new TenantsView(tenants_, headerSlot());
        layout->addWidget(tenantsView_);
        tenants_->initialize();
    }
    if (context.resourceCode == kRoles) {
        QPointer<workspace::WorkspaceSession> session(context.session);
        roles_ = new RolesViewModel(
            repositories.roles, context.snapshot,
            [session] { return refreshAccessOf(session); },
            QString(), this);
        rolesView_ = new RolesView(roles_, headerSlot());
        layout->addWidget(rolesView_);
        roles_->initialize();
    }
    if (context.resourceCode == kOrganization) {
        QPointer<workspace::WorkspaceSession> session(context.session);
        organization_ = new OrganizationViewModel(
            repositories.directory, context.snapshot, [session] { return refreshAccessOf(session); }, {}, this);
        layout->addWidget(new OrganizationView(organization_, headerSlot()));
        // Started after the view exists, because the view connects to the model's changed signal
        // in its constructor and would miss earlier changes.
        organization_->initialize();
    }
}

ManagementPage::~ManagementPage()
{
    // Child objects are deleted later, in the base destructor, so the model pointers are still
    // valid here.
    if (users_) {
        users_->dispose();
    }
    if (tenants_) {
        tenants_->dispose();
    }
    if (roles_) {
        roles_->dispose();
    }
    if (organization_) {
        organization_->dispose();
    }
}

void registerTenancyFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    // Without an API neither the pages nor the logo upload are registered.
    if (services.api == nullptr) {
        return;
    }
    const TenancyRepositories repositories = TenancyRepositories::remote(*services.api);
    // Shared by the settings page factory and the upload handler, so it lives as long as either
    // closure does.
    const std::shared_ptr<ProfileRepository> profile = ProfileRepository::remote(*services.api);
    registry.registerPage({workspace::kSettingsPage},
                          [profile](const workspace::ModulePageContext& context) -> workspace::ModuleHostPage* {
                              return new ProfileSettingsPage(profile, context);
                          });
    registry.registerUpload(workspace::kTenantLogoUpload,
                            [profile](foundation::PickedFile file) { return profile->uploadTenantLogo(std::move(file)); });
    // One factory serves four codes; the page constructor picks the screen from the context it is
    // given.
    registry.registerPage({ManagementPage::kUsers, ManagementPage::kTenants, ManagementPage::kRoles,
                           ManagementPage::kOrganization},
                          [repositories](const workspace::ModulePageContext& context) -> workspace::ModuleHostPage* {
                              return new ManagementPage(repositories, context);
                          });
}

} // namespace tenancy
