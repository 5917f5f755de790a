#pragma once

// The workspace page of the tenancy modules, and the call that joins
// tenancy administration to the workspace.

#include "tenancy/data/repositories/tenancy_repositories.h"

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"

namespace tenancy {

class TenantsView;
class TenantsViewModel;
class RolesView;
class RolesViewModel;
class OrganizationView;
class OrganizationViewModel;
class UsersView;
class UsersViewModel;

// Builds the screen of one tenancy module with its view model, and disposes
// the view model when the page goes away.
class ManagementPage : public workspace::ModuleHostPage {
    Q_OBJECT
public:
    static inline const QString kUsers = QStringLiteral("SYSTEM_USER_MANAGEMENT");
    static inline const QString kTenants = QStringLiteral("SYSTEM_TENANT_MANAGEMENT");
    static inline const QString kRoles = QStringLiteral("SYSTEM_ROLE_PERMISSION");
    static inline const QString kOrganization = QStringLiteral("SYSTEM_DEPARTMENT_POSITION");

    ManagementPage(const TenancyRepositories& repositories, const workspace::ModulePageContext& context,
                   QWidget* parent = nullptr);
    ~ManagementPage() override;

    UsersViewModel* usersViewModel() const noexcept { return users_; }
    UsersView* usersView() const noexcept { return usersView_; }
    TenantsViewModel* tenantsViewModel() const noexcept { return tenants_; }
    TenantsView* tenantsView() const noexcept { return tenantsView_; }
    RolesViewModel* rolesViewModel() const noexcept { return roles_; }
    RolesView* rolesView() const noexcept { return rolesView_; }
    OrganizationViewModel* organizationViewModel() const noexcept { return organization_; }

private:
    UsersViewModel* users_ = nullptr;
    UsersView* usersView_ = nullptr;
    TenantsViewModel* tenants_ = nullptr;
    TenantsView* tenantsView_ = nullptr;
    RolesViewModel* roles_ = nullptr;
    RolesView* rolesView_ = nullptr;
    OrganizationViewModel* organization_ = nullptr;
};

// Makes the tenancy repositories once over services.api and registers the
// pages of the tenancy modules built so far.
void registerTenancyFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace tenancy
