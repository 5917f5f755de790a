#pragma once

// The data access objects of tenancy administration: each operation is one
// call of the API service, with the drafts turned into request bodies. They
// keep no state and catch nothing, so tests may hand in in-memory ones.

#include "tenancy/data/repositories/directory_repository.h"
#include "tenancy/models/ordered_set.h"
#include "tenancy/models/tenancy_drafts.h"
#include "tenancy/models/tenancy_records.h"

#include "foundation/core/api_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tenancy {

// Staff accounts. `staffNoAscending`: true ascending, false descending, none unsorted.
class UserRepository {
public:
    virtual ~UserRepository() = default;

    virtual QCoro::Task<PageResult<UserEntry>> list(std::optional<DomainId> departmentId, QString name, int page,
                                                    int pageSize, std::optional<DomainId> positionId,
                                                    std::optional<bool> staffNoAscending) = 0;
    virtual QCoro::Task<CreatedAccount> create(UserDraft draft) = 0;
    virtual QCoro::Task<void> update(DomainId id, UserDraft draft) = 0;
    virtual QCoro::Task<void> assignRoles(DomainId id, OrderedSet<DomainId> roleIds) = 0;
    virtual QCoro::Task<void> setStatus(DomainId id, QString status) = 0;
    virtual QCoro::Task<void> resetPassword(DomainId id) = 0;
    virtual QCoro::Task<void> remove(DomainId id) = 0;
    virtual QCoro::Task<void> reorder(std::optional<DomainId> departmentId, QString name, QList<DomainId> orderedIds,
                                      int page, int pageSize, std::optional<DomainId> positionId,
                                      QList<DomainId> previousIds) = 0;
    virtual QCoro::Task<QList<RoleOption>> roleOptions(DomainId id) = 0;
    virtual QCoro::Task<QList<RoleOption>> newUserRoleOptions() = 0;
    virtual QCoro::Task<QList<UserRoleEntry>> rolePermissions(DomainId id) = 0;
};

// Roles and the users bound to them.
class RoleRepository {
public:
    virtual ~RoleRepository() = default;

    virtual QCoro::Task<QList<RoleEntry>> list(QString name) = 0;
    virtual QCoro::Task<void> create(RoleDraft draft) = 0;
    virtual QCoro::Task<void> update(DomainId id, RoleDraft draft) = 0;
    virtual QCoro::Task<void> remove(DomainId id) = 0;
    virtual QCoro::Task<OrderedSet<QString>> assignedPermissions(DomainId roleId) = 0;
    virtual QCoro::Task<void> assignPermissions(DomainId roleId, OrderedSet<QString> codes) = 0;
    virtual QCoro::Task<QList<PermissionModule>> permissionModules(DomainId roleId) = 0;
    virtual QCoro::Task<void> setSidebarVisibility(DomainId roleId, bool visible) = 0;
    virtual QCoro::Task<PageResult<RoleUserEntry>> users(DomainId roleId, QString name, int page, int pageSize) = 0;
    virtual QCoro::Task<void> setUserBinding(DomainId roleId, DomainId userId, bool bound) = 0;
};

// Companies and their module grants.
class TenantRepository {
public:
    virtual ~TenantRepository() = default;

    virtual QCoro::Task<PageResult<TenantEntry>> list(QString name, int page, int pageSize) = 0;
    // The company's first administrator.
    virtual QCoro::Task<CreatedAccount> create(TenantDraft draft) = 0;
    virtual QCoro::Task<void> update(DomainId id, QString name) = 0;
    virtual QCoro::Task<void> remove(DomainId id) = 0;
    virtual QCoro::Task<void> setStatus(DomainId id, QString status) = 0;
    virtual QCoro::Task<void> reorder(QString name, QList<DomainId> orderedIds, int page, int pageSize,
                                      QList<DomainId> previousIds) = 0;
    virtual QCoro::Task<QList<ModuleOption>> modules(DomainId tenantId) = 0;
    virtual QCoro::Task<QList<ModuleGrant>> grants(DomainId tenantId) = 0;
    virtual QCoro::Task<void> grant(DomainId tenantId, DomainId moduleId, GrantDraft draft) = 0;
    virtual QCoro::Task<void> renameModule(ModuleOption module, QString name) = 0;
    virtual QCoro::Task<void> reorderModules(QList<DomainId> orderedIds, QList<DomainId> previousIds) = 0;
};

// The four repositories the management screens share, built once.
struct TenancyRepositories {
    std::shared_ptr<UserRepository> users;
    std::shared_ptr<RoleRepository> roles;
    std::shared_ptr<TenantRepository> tenants;
    std::shared_ptr<DirectoryRepository> directory;

    // Users, roles and companies share one service; the directory makes its own.
    // The client must outlive the repositories.
    static TenancyRepositories remote(foundation::ApiClient& api);
};

} // namespace tenancy
