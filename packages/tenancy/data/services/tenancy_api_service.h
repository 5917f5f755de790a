#pragma once

#include "tenancy/models/directory.h"
#include "tenancy/models/ordered_set.h"
#include "tenancy/models/tenancy_records.h"

#include "foundation/core/api_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tenancy {

// The tenancy endpoints: each operation builds its method, path, query and
// body and reads the answer's `data` strictly. It checks no rights and
// catches nothing; bodies of writes are built by the repositories.
class TenancyApiService {
public:
    explicit TenancyApiService(foundation::ApiClient& api) : api_(api) {}

    // Companies (platform administration).
    QCoro::Task<PageResult<TenantEntry>> tenants(QString name, int page, int pageSize);
    QCoro::Task<CreatedAccount> createTenant(Json body);
    QCoro::Task<void> editTenant(DomainId id, QString name);
    QCoro::Task<void> deleteTenant(DomainId id);
    QCoro::Task<void> tenantStatus(DomainId id, QString status);
    QCoro::Task<void> reorderTenants(Json body);
    QCoro::Task<QList<ModuleOption>> modules(DomainId tenantId);
    QCoro::Task<QList<ModuleGrant>> grants(DomainId tenantId);
    QCoro::Task<void> grant(DomainId tenantId, DomainId moduleId, Json body);
    QCoro::Task<void> renameModule(ModuleOption module, QString name);
    QCoro::Task<void> reorderModules(Json body);

    // Roles of the current company.
    QCoro::Task<QList<RoleEntry>> roles(QString name);
    QCoro::Task<void> createRole(Json body);
    QCoro::Task<void> editRole(DomainId id, Json body);
    QCoro::Task<void> deleteRole(DomainId id);
    QCoro::Task<OrderedSet<QString>> rolePermissions(DomainId id);
    QCoro::Task<void> assignPermissions(DomainId id, OrderedSet<QString> codes);
    QCoro::Task<QList<PermissionModule>> permissionModules(DomainId roleId);
    QCoro::Task<void> setRoleSidebarVisibility(DomainId id, bool visible);
    QCoro::Task<PageResult<RoleUserEntry>> roleUsers(DomainId roleId, QString name, int page, int pageSize);
    QCoro::Task<void> setRoleUserBinding(DomainId roleId, DomainId userId, bool bound);

    // Staff accounts of the current company. `staffNoAscending`: true sorts
    // ascending, false descending, none leaves the server's order.
    QCoro::Task<PageResult<UserEntry>> users(std::optional<DomainId> departmentId, QString name, int page,
                                             int pageSize, std::optional<DomainId> positionId,
                                             std::optional<bool> staffNoAscending);
    QCoro::Task<CreatedAccount> createUser(Json body);
    QCoro::Task<void> editUser(DomainId id, Json body);
    QCoro::Task<void> deleteUser(DomainId id);
    QCoro::Task<void> userStatus(DomainId id, QString status);
    QCoro::Task<void> resetPassword(DomainId id);
    QCoro::Task<void> reorderUsers(Json body);
    QCoro::Task<void> assignRoles(DomainId id, QList<DomainId> roleIds);
    QCoro::Task<QList<RoleOption>> userRoleOptions(DomainId id);
    QCoro::Task<QList<RoleOption>> newUserRoleOptions();
    QCoro::Task<QList<UserRoleEntry>> userRolePermissions(DomainId id);

    // Departments and positions.
    QCoro::Task<QList<DirectoryEntry>> directory(DirectoryKind kind, std::optional<DomainId> departmentId,
                                                 bool includeInactive, QString name);
    // POST without an id (creation), PUT with one.
    QCoro::Task<void> saveDirectory(DirectoryKind kind, std::optional<DomainId> id, Json body);
    QCoro::Task<void> deleteDirectory(DirectoryKind kind, DomainId id);
    QCoro::Task<void> reorderDirectory(DirectoryKind kind, Json body);

private:
    foundation::ApiClient& api_;
};

} // namespace tenancy
