/*
 * Implements the user, role and tenant repositories over one shared TenancyApiService. Drafts and
 * id lists become JSON bodies through the helpers at the top, the service sends them, and its task
 * goes straight back to the caller. The helpers fix what a missing value means: some keys are sent
 * as null and others are left out, and the two are not interchangeable. Apart from one method that
 * awaits for itself, the repository methods are plain functions that have finished building the
 * body before they return.
 */
#include "tenancy/data/repositories/tenancy_repositories.h"

#include "tenancy/data/services/tenancy_api_service.h"

#include <utility>

namespace tenancy {

namespace {

// toStdString yields UTF-8, the encoding the JSON library expects of its strings.
Json text(const QString& value) { return value.toStdString(); }
// Keeps the key with a null value when there is nothing to send. Use it where null must reach the
// server, and an if around the assignment where the key should be missing.
Json textOrNull(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }
// Fails for a year outside 1000 to 9999, inside the caller's task.
Json instantOrNull(const std::optional<Instant>& value)
{
    // No value becomes null, so an open start or end is stated outright in the body.
    return value ? text(foundation::AppTime::toApi(*value)) : Json(nullptr);
}

Json idList(const QList<DomainId>& ids)
{
    // Starting from an array makes an empty list go out as [], not null. The ids keep the order
    // they were given in.
    Json list = Json::array();
    for (const DomainId& id : ids) {
        list.push_back(id.toJson());
    }
    return list;
}

// Takes the previous order first, whereas the repositories' reorder methods take the new order
// first. Both lists have the same type, so the compiler accepts swapped arguments and the move
// would be sent backwards.
Json reorderBody(const QList<DomainId>& previousIds, const QList<DomainId>& orderedIds)
{
    Json body = Json::object();
    body["previous_ids"] = idList(previousIds);
    body["ordered_ids"] = idList(orderedIds);
    return body;
}

void addTrimmedName(Json& body, const QString& name)
{
    // A name of blanks adds no key at all, and "  Li " goes out as "Li". The directory's reorder
    // differs: it sends the name untouched, even when empty.
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        body["name"] = text(trimmed);
    }
}

// Keys in the server's order; an update without a phone keeps the stored
// one, while staff number and e-mail are always sent so that none clears them.
Json userBody(const UserDraft& draft, bool creating)
{
    // With no phone in the draft, creating sends "phone": null and updating sends no phone key.
    // Staff number and e-mail become null in both cases when absent.
    Json body = Json::object();
    if (creating || draft.phone) {
        body["phone"] = textOrNull(draft.phone);
    }
    body["nickname"] = text(draft.nickname);
    body["staff_no"] = textOrNull(draft.staffNo);
    body["email"] = textOrNull(draft.email);
    // No assignments and an empty list are different requests: the first leaves the key out, the
    // second sends [].
    if (draft.assignments) {
        Json list = Json::array();
        for (const AssignmentDraft& assignment : *draft.assignments) {
            list.push_back(assignment.toJson());
        }
        body["assignments"] = std::move(list);
    }
    // Roles go along only with a new account. An update ignores the draft's roleIds, so a change
    // of roles for an existing user has to go through assignRoles.
    if (creating) {
        body["role_ids"] = idList(draft.roleIds.values());
    }
    return body;
}

// Forwards staff account calls to the service. Create and update share userBody and differ in its
// flag, which decides how a missing phone is treated and whether roles are included.
class Users final : public UserRepository {
public:
    explicit Users(std::shared_ptr<TenancyApiService> service) : service_(std::move(service)) {}

    QCoro::Task<PageResult<UserEntry>> list(std::optional<DomainId> departmentId, QString name, int page,
                                            int pageSize, std::optional<DomainId> positionId,
                                            std::optional<bool> staffNoAscending) override
    {
        return service_->users(std::move(departmentId), std::move(name), page, pageSize, std::move(positionId),
                               staffNoAscending);
    }
    QCoro::Task<CreatedAccount> create(UserDraft draft) override
    {
        return service_->createUser(userBody(draft, true));
    }
    QCoro::Task<void> update(DomainId id, UserDraft draft) override
    {
        return service_->editUser(std::move(id), userBody(draft, false));
    }
    QCoro::Task<void> assignRoles(DomainId id, OrderedSet<DomainId> roleIds) override
    {
        // The service wants a plain list, so the set is unwrapped here.
        return service_->assignRoles(std::move(id), roleIds.values());
    }
    QCoro::Task<void> setStatus(DomainId id, QString status) override
    {
        return service_->userStatus(std::move(id), std::move(status));
    }
    QCoro::Task<void> resetPassword(DomainId id) override { return service_->resetPassword(std::move(id)); }
    QCoro::Task<void> remove(DomainId id) override { return service_->deleteUser(std::move(id)); }
    QCoro::Task<void> reorder(std::optional<DomainId> departmentId, QString name, QList<DomainId> orderedIds,
                              int page, int pageSize, std::optional<DomainId> positionId,
                              QList<DomainId> previousIds) override
    {
        // The page and the filters travel with the ids, since the lists may cover just one page of
        // a filtered view. They should be the values that view was loaded with.
        Json body = reorderBody(previousIds, orderedIds);
        body["page"] = page;
        body["page_size"] = pageSize;
        addTrimmedName(body, name);
        if (departmentId) {
            body["department_id"] = departmentId->toJson();
        }
        if (positionId) {
            body["position_id"] = positionId->toJson();
        }
        return service_->reorderUsers(std::move(body));
    }
    QCoro::Task<QList<RoleOption>> roleOptions(DomainId id) override
    {
        return service_->userRoleOptions(std::move(id));
    }
    QCoro::Task<QList<RoleOption>> newUserRoleOptions() override { return service_->newUserRoleOptions(); }
    QCoro::Task<QList<UserRoleEntry>> rolePermissions(DomainId id) override
    {
        return service_->userRolePermissions(std::move(id));
    }

private:
    std::shared_ptr<TenancyApiService> service_;
};

// Forwards role calls to the service, shaping a body only for create and update; the permission
// and user binding calls pass their arguments through.
class Roles final : public RoleRepository {
public:
    explicit Roles(std::shared_ptr<TenancyApiService> service) : service_(std::move(service)) {}

    QCoro::Task<QList<RoleEntry>> list(QString name) override { return service_->roles(std::move(name)); }
    QCoro::Task<void> create(RoleDraft draft) override
    {
        Json body = Json::object();
        body["name"] = text(draft.name);
        // A missing description is sent as "" here but as null in update. The draft's status is
        // not read when creating.
        body["description"] = text(draft.description.value_or(QString()));
        return service_->createRole(std::move(body));
    }
    QCoro::Task<void> update(DomainId id, RoleDraft draft) override
    {
        Json body = Json::object();
        body["name"] = text(draft.name);
        body["description"] = textOrNull(draft.description);
        // Status is part of each update, and a draft without one sends null, so fill it in with
        // the current value to state it.
        body["status"] = textOrNull(draft.status);
        return service_->editRole(std::move(id), std::move(body));
    }
    QCoro::Task<void> remove(DomainId id) override { return service_->deleteRole(std::move(id)); }
    QCoro::Task<OrderedSet<QString>> assignedPermissions(DomainId roleId) override
    {
        return service_->rolePermissions(std::move(roleId));
    }
    QCoro::Task<void> assignPermissions(DomainId roleId, OrderedSet<QString> codes) override
    {
        return service_->assignPermissions(std::move(roleId), std::move(codes));
    }
    QCoro::Task<QList<PermissionModule>> permissionModules(DomainId roleId) override
    {
        return service_->permissionModules(std::move(roleId));
    }
    QCoro::Task<void> setSidebarVisibility(DomainId roleId, bool visible) override
    {
        return service_->setRoleSidebarVisibility(std::move(roleId), visible);
    }
    QCoro::Task<PageResult<RoleUserEntry>> users(DomainId roleId, QString name, int page, int pageSize) override
    {
        return service_->roleUsers(std::move(roleId), std::move(name), page, pageSize);
    }
    QCoro::Task<void> setUserBinding(DomainId roleId, DomainId userId, bool bound) override
    {
        return service_->setRoleUserBinding(std::move(roleId), std::move(userId), bound);
    }

private:
    std::shared_ptr<TenancyApiService> service_;
};

// Forwards calls on companies, their modules and their grants. Creating a company also describes
// its first administrator, whose account is what create returns.
class Tenants final : public TenantRepository {
public:
    explicit Tenants(std::shared_ptr<TenancyApiService> service) : service_(std::move(service)) {}

    QCoro::Task<PageResult<TenantEntry>> list(QString name, int page, int pageSize) override
    {
        return service_->tenants(std::move(name), page, pageSize);
    }
    QCoro::Task<CreatedAccount> create(TenantDraft draft) override
    {
        Json body = Json::object();
        body["name"] = text(draft.name);
        // A blank code lets the server choose one.
        if (draft.code && !draft.code->trimmed().isEmpty()) {
            // Sent trimmed, the same form the check above tested: " A1 " becomes "A1".
            body["tenant_code"] = text(draft.code->trimmed());
        }
        // The administrator is nested in the company's body, so one request carries both. Only
        // these three fields of the administrator's draft are read; a missing phone or staff
        // number is sent as null.
        Json administrator = Json::object();
        administrator["phone"] = textOrNull(draft.administrator.phone);
        administrator["nickname"] = text(draft.administrator.nickname);
        administrator["staff_no"] = textOrNull(draft.administrator.staffNo);
        body["administrator"] = std::move(administrator);
        return service_->createTenant(std::move(body));
    }
    QCoro::Task<void> update(DomainId id, QString name) override
    {
        return service_->editTenant(std::move(id), std::move(name));
    }
    QCoro::Task<void> remove(DomainId id) override { return service_->deleteTenant(std::move(id)); }
    QCoro::Task<void> setStatus(DomainId id, QString status) override
    {
        return service_->tenantStatus(std::move(id), std::move(status));
    }
    QCoro::Task<void> reorder(QString name, QList<DomainId> orderedIds, int page, int pageSize,
                              QList<DomainId> previousIds) override
    {
        Json body = reorderBody(previousIds, orderedIds);
        body["page"] = page;
        body["page_size"] = pageSize;
        addTrimmedName(body, name);
        return service_->reorderTenants(std::move(body));
    }
    QCoro::Task<QList<ModuleOption>> modules(DomainId tenantId) override
    {
        return service_->modules(std::move(tenantId));
    }
    QCoro::Task<QList<ModuleGrant>> grants(DomainId tenantId) override
    {
        return service_->grants(std::move(tenantId));
    }
    // The co_await below makes this method a coroutine, unlike its neighbours. A date that cannot
    // be converted therefore fails inside the task and is seen on awaiting it; with a plain return
    // of the service's task, the exception would leave the call itself.
    QCoro::Task<void> grant(DomainId tenantId, DomainId moduleId, GrantDraft draft) override
    {
        Json body = Json::object();
        body["status"] = text(draft.status);
        body["starts_at"] = instantOrNull(draft.startsAt);
        body["expires_at"] = instantOrNull(draft.expiresAt);
        co_await service_->grant(std::move(tenantId), std::move(moduleId), std::move(body));
    }
    QCoro::Task<void> renameModule(ModuleOption module, QString name) override
    {
        return service_->renameModule(std::move(module), std::move(name));
    }
    QCoro::Task<void> reorderModules(QList<DomainId> orderedIds, QList<DomainId> previousIds) override
    {
        return service_->reorderModules(reorderBody(previousIds, orderedIds));
    }

private:
    std::shared_ptr<TenancyApiService> service_;
};

} // namespace

TenancyRepositories TenancyRepositories::remote(foundation::ApiClient& api)
{
    // Each of the three repositories holds a share of this service, so it lives until the last of
    // them is released, even if the struct is gone by then.
    auto service = std::make_shared<TenancyApiService>(api);
    // The initialisers follow the field order of the struct. The field types differ, so a
    // reordering on one side alone does not compile.
    return TenancyRepositories{
        std::make_shared<Users>(service),
        std::make_shared<Roles>(service),
        std::make_shared<Tenants>(service),
        DirectoryRepository::remote(api),
    };
}

} // namespace tenancy
