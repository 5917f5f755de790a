/*
 * Speaks the HTTP side of tenancy administration: each method awaits one client request and either
 * parses the reply or drops it. Small helpers build the paths, the query filters and the one-key
 * bodies, while larger bodies arrive ready-made from the repositories. The methods are coroutines
 * and take their arguments by value, because a task can resume after the caller's own variables
 * have gone. Nothing is caught here, so a failed request or a malformed reply reaches whoever
 * awaits the task. Methods without a result still await the request, which is how their failures
 * get out.
 */
#include "tenancy/data/services/tenancy_api_service.h"

namespace tenancy {

using foundation::ApiQuery;
using foundation::FormatFailure;

namespace {

// The verbs used here. Edits go out as PUT, including those that change a single field such as a
// status.
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kDelete = QStringLiteral("DELETE");

QString number(int value) { return QString::number(value); }
// Query values are text, so a flag has to be spelled out. In JSON bodies a bool stays a real JSON
// boolean.
QString truth(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// List filters send the name trimmed, and only when something is left.
void addTrimmedName(ApiQuery& query, const QString& name)
{
    // A name of blanks leaves the query as it was, so the list comes back unfiltered by name
    // instead of being searched for spaces.
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        query.append({QStringLiteral("name"), trimmed});
    }
}

// The starting query of the paged lists, to which callers append their filters: pageQuery(2, 20)
// holds page "2" and page_size "20". The numbers are passed on without a range check.
ApiQuery pageQuery(int page, int pageSize)
{
    return {{QStringLiteral("page"), number(page)}, {QStringLiteral("page_size"), number(pageSize)}};
}

// Builds a body with one key, so single("bound", true) gives {"bound": true}. The value converts
// to Json at the call, which lets strings, flags and arrays share this helper.
Json single(const char* key, Json value)
{
    Json body = Json::object();
    body[key] = std::move(value);
    return body;
}

// These helpers put the id's text into the path exactly as value() returns it. Bodies use toJson()
// instead.
QString tenantPath(const DomainId& id) { return QStringLiteral("/platform/tenants/") + id.value(); }
QString rolePath(const DomainId& id) { return QStringLiteral("/roles/") + id.value(); }
QString userPath(const DomainId& id) { return QStringLiteral("/users/") + id.value(); }
// Departments and positions share the same four operations, and the kind only changes this first
// path segment.
QString directoryPath(DirectoryKind kind) { return QLatin1Char('/') + directorySegment(kind); }

} // namespace

// Companies -------------------------------------------------------------------

QCoro::Task<PageResult<TenantEntry>> TenancyApiService::tenants(QString name, int page, int pageSize)
{
    ApiQuery query = pageQuery(page, pageSize);
    addTrimmedName(query, name);
    // The nullopt fills the body argument, so that the query lands in the parameter after it. The
    // other filtered lists do the same.
    const Json data = co_await api_.request(kGet, QStringLiteral("/platform/tenants"), std::nullopt, query);
    co_return PageResult<TenantEntry>::fromJson(data);
}

QCoro::Task<CreatedAccount> TenancyApiService::createTenant(Json body)
{
    const Json data = co_await api_.request(kPost, QStringLiteral("/platform/tenants"), std::move(body));
    // The company's first administrator is the account it made.
    const Json object = foundation::jsonObject(data);
    // The account is nested under "administrator" in this reply, whereas createUser finds it at
    // the top level.
    co_return CreatedAccount::fromJson(foundation::jsonObject(foundation::jsonMember(object, "administrator")));
}

QCoro::Task<void> TenancyApiService::editTenant(DomainId id, QString name)
{
    // The name goes out as given. Trimming applies to list filters, not to values being stored.
    co_await api_.request(kPut, tenantPath(id), single("name", name.toStdString()));
}

QCoro::Task<void> TenancyApiService::deleteTenant(DomainId id)
{
    co_await api_.request(kDelete, tenantPath(id));
}

QCoro::Task<void> TenancyApiService::tenantStatus(DomainId id, QString status)
{
    co_await api_.request(kPut, tenantPath(id) + QStringLiteral("/status"), single("status", status.toStdString()));
}

QCoro::Task<void> TenancyApiService::reorderTenants(Json body)
{
    // The fixed word "order" stands where tenantPath would put an id; the ids being moved are in
    // the body.
    co_await api_.request(kPut, QStringLiteral("/platform/tenants/order"), std::move(body));
}

QCoro::Task<QList<ModuleOption>> TenancyApiService::modules(DomainId tenantId)
{
    const Json data = co_await api_.request(kGet, tenantPath(tenantId) + QStringLiteral("/available-modules"));
    co_return readRecordList<ModuleOption>(data);
}

QCoro::Task<QList<ModuleGrant>> TenancyApiService::grants(DomainId tenantId)
{
    const Json data = co_await api_.request(kGet, tenantPath(tenantId) + QStringLiteral("/entitlements"));
    co_return readRecordList<ModuleGrant>(data);
}

QCoro::Task<void> TenancyApiService::grant(DomainId tenantId, DomainId moduleId, Json body)
{
    // Company and module both come from the path, so the body holds just the status and the dates
    // of the grant.
    co_await api_.request(kPut, tenantPath(tenantId) + QStringLiteral("/entitlements/") + moduleId.value(),
                          std::move(body));
}

QCoro::Task<void> TenancyApiService::renameModule(ModuleOption module, QString name)
{
    // The code is copied unchanged from the option next to the new name, which is why the whole
    // ModuleOption is passed in and not just its id.
    Json body = Json::object();
    body["module_name"] = name.toStdString();
    body["module_code"] = module.code.toStdString();
    co_await api_.request(kPut, QStringLiteral("/platform/tenants/modules/") + module.id.value(), std::move(body));
}

QCoro::Task<void> TenancyApiService::reorderModules(Json body)
{
    co_await api_.request(kPut, QStringLiteral("/platform/tenants/module-order"), std::move(body));
}

// Roles -----------------------------------------------------------------------

QCoro::Task<QList<RoleEntry>> TenancyApiService::roles(QString name)
{
    // Roles are not paged: without a name the query stays empty and the reply is read as one plain
    // list.
    ApiQuery query;
    addTrimmedName(query, name);
    const Json data = co_await api_.request(kGet, QStringLiteral("/roles"), std::nullopt, query);
    co_return readRecordList<RoleEntry>(data);
}

QCoro::Task<void> TenancyApiService::createRole(Json body)
{
    co_await api_.request(kPost, QStringLiteral("/roles"), std::move(body));
}

QCoro::Task<void> TenancyApiService::editRole(DomainId id, Json body)
{
    co_await api_.request(kPut, rolePath(id), std::move(body));
}

QCoro::Task<void> TenancyApiService::deleteRole(DomainId id)
{
    co_await api_.request(kDelete, rolePath(id));
}

QCoro::Task<OrderedSet<QString>> TenancyApiService::rolePermissions(DomainId id)
{
    const Json data = co_await api_.request(kGet, rolePath(id) + QStringLiteral("/permissions"));
    OrderedSet<QString> codes;
    for (const Json& code : foundation::jsonList(data)) {
        // One entry that is not a string fails the whole call, so the caller never gets a partial
        // set that could later be saved back as if it were complete.
        if (!code.is_string()) {
            throw FormatFailure(QStringLiteral("权限编码格式不正确"));
        }
        // get_ref reads the stored string without copying it and throws on any other type; the
        // check above rules that out.
        codes.insert(QString::fromStdString(code.get_ref<const std::string&>()));
    }
    co_return codes;
}

QCoro::Task<void> TenancyApiService::assignPermissions(DomainId id, OrderedSet<QString> codes)
{
    // The set is sent whole in one request, not as a difference from the earlier codes. An empty
    // set goes out as [].
    Json list = Json::array();
    for (const QString& code : codes) {
        list.push_back(code.toStdString());
    }
    co_await api_.request(kPut, rolePath(id) + QStringLiteral("/permissions"), single("permission_codes", list));
}

QCoro::Task<QList<PermissionModule>> TenancyApiService::permissionModules(DomainId roleId)
{
    // Here the role is a query parameter, not part of the path as in the other calls about a
    // single role.
    const ApiQuery query{{QStringLiteral("role_id"), roleId.value()}};
    const Json data = co_await api_.request(kGet, QStringLiteral("/permission-modules"), std::nullopt, query);
    co_return readRecordList<PermissionModule>(data);
}

QCoro::Task<void> TenancyApiService::setRoleSidebarVisibility(DomainId id, bool visible)
{
    co_await api_.request(kPut, rolePath(id) + QStringLiteral("/sidebar-visibility"), single("visible", visible));
}

QCoro::Task<PageResult<RoleUserEntry>> TenancyApiService::roleUsers(DomainId roleId, QString name, int page,
                                                                    int pageSize)
{
    // Page first, then the optional name, as in the company list; only the path is tied to the
    // role.
    ApiQuery query = pageQuery(page, pageSize);
    addTrimmedName(query, name);
    const Json data = co_await api_.request(kGet, rolePath(roleId) + QStringLiteral("/users"), std::nullopt, query);
    co_return PageResult<RoleUserEntry>::fromJson(data);
}

QCoro::Task<void> TenancyApiService::setRoleUserBinding(DomainId roleId, DomainId userId, bool bound)
{
    // Binding and unbinding use the same request, and the flag in the body tells them apart. The
    // path names the role first and then the user.
    co_await api_.request(kPut, rolePath(roleId) + QStringLiteral("/users/") + userId.value(), single("bound", bound));
}

// Staff accounts --------------------------------------------------------------

QCoro::Task<PageResult<UserEntry>> TenancyApiService::users(std::optional<DomainId> departmentId, QString name,
                                                            int page, int pageSize,
                                                            std::optional<DomainId> positionId,
                                                            std::optional<bool> staffNoAscending)
{
    ApiQuery query = pageQuery(page, pageSize);
    // Fixed to false: this method has no argument through which a caller could ask for deleted
    // accounts.
    query.append({QStringLiteral("include_deleted"), truth(false)});
    addTrimmedName(query, name);
    // Department and position are independent filters. Each is added only when given, so with both
    // set the query carries both.
    if (departmentId) {
        query.append({QStringLiteral("department_id"), departmentId->value()});
    }
    if (positionId) {
        query.append({QStringLiteral("position_id"), positionId->value()});
    }
    // No value leaves out both sort keys and with them any request for an order. True sends
    // sort_by=staff_no with sort_order=asc, false the same key with desc.
    if (staffNoAscending) {
        query.append({QStringLiteral("sort_by"), QStringLiteral("staff_no")});
        query.append({QStringLiteral("sort_order"), *staffNoAscending ? QStringLiteral("asc") : QStringLiteral("desc")});
    }
    const Json data = co_await api_.request(kGet, QStringLiteral("/users"), std::nullopt, query);
    co_return PageResult<UserEntry>::fromJson(data);
}

QCoro::Task<CreatedAccount> TenancyApiService::createUser(Json body)
{
    const Json data = co_await api_.request(kPost, QStringLiteral("/users"), std::move(body));
    // The reply itself is the account, with no wrapper to open first.
    co_return CreatedAccount::fromJson(data);
}

QCoro::Task<void> TenancyApiService::editUser(DomainId id, Json body)
{
    co_await api_.request(kPut, userPath(id), std::move(body));
}

QCoro::Task<void> TenancyApiService::deleteUser(DomainId id)
{
    co_await api_.request(kDelete, userPath(id));
}

QCoro::Task<void> TenancyApiService::userStatus(DomainId id, QString status)
{
    co_await api_.request(kPut, userPath(id) + QStringLiteral("/status"), single("status", status.toStdString()));
}

QCoro::Task<void> TenancyApiService::resetPassword(DomainId id)
{
    // Sent without a body, and the reply is dropped, so no password passes through this method in
    // either direction.
    co_await api_.request(kPut, userPath(id) + QStringLiteral("/password"));
}

QCoro::Task<void> TenancyApiService::reorderUsers(Json body)
{
    co_await api_.request(kPut, QStringLiteral("/users/order"), std::move(body));
}

QCoro::Task<void> TenancyApiService::assignRoles(DomainId id, QList<DomainId> roleIds)
{
    // The list holds all the roles the caller chose, in the order given; an empty choice is sent
    // as [] and not as null.
    Json list = Json::array();
    for (const DomainId& roleId : roleIds) {
        list.push_back(roleId.toJson());
    }
    co_await api_.request(kPut, userPath(id) + QStringLiteral("/roles"), single("role_ids", list));
}

QCoro::Task<QList<RoleOption>> TenancyApiService::userRoleOptions(DomainId id)
{
    const Json data = co_await api_.request(kGet, userPath(id) + QStringLiteral("/role-options"));
    co_return readRecordList<RoleOption>(data);
}

QCoro::Task<QList<RoleOption>> TenancyApiService::newUserRoleOptions()
{
    // A user who does not exist yet has no id, so the options come from a fixed path instead of
    // one built by userPath.
    const Json data = co_await api_.request(kGet, QStringLiteral("/users/role-options"));
    co_return readRecordList<RoleOption>(data);
}

QCoro::Task<QList<UserRoleEntry>> TenancyApiService::userRolePermissions(DomainId id)
{
    const Json data = co_await api_.request(kGet, userPath(id) + QStringLiteral("/role-permissions"));
    co_return readRecordList<UserRoleEntry>(data);
}

// Departments and positions ---------------------------------------------------

QCoro::Task<QList<DirectoryEntry>> TenancyApiService::directory(DirectoryKind kind,
                                                                std::optional<DomainId> departmentId,
                                                                bool includeInactive, QString name)
{
    // The flag is sent either way, as "true" or "false", and the choice is the caller's, unlike
    // include_deleted in the staff list.
    ApiQuery query{{QStringLiteral("include_inactive"), truth(includeInactive)}};
    addTrimmedName(query, name);
    // Added for either kind when given; this method does not check that a department suits the
    // kind.
    if (departmentId) {
        query.append({QStringLiteral("department_id"), departmentId->value()});
    }
    const Json data = co_await api_.request(kGet, directoryPath(kind), std::nullopt, query);
    co_return readRecordList<DirectoryEntry>(data);
}

QCoro::Task<void> TenancyApiService::saveDirectory(DirectoryKind kind, std::optional<DomainId> id, Json body)
{
    // A present id means an existing entry: PUT to the kind's path plus the id. Without one, POST
    // to the bare path creates an entry. The body is sent as received, so leaving the status out
    // of a creation is up to the repository.
    if (id) {
        co_await api_.request(kPut, directoryPath(kind) + QLatin1Char('/') + id->value(), std::move(body));
    } else {
        co_await api_.request(kPost, directoryPath(kind), std::move(body));
    }
}

QCoro::Task<void> TenancyApiService::deleteDirectory(DirectoryKind kind, DomainId id)
{
    co_await api_.request(kDelete, directoryPath(kind) + QLatin1Char('/') + id.value());
}

QCoro::Task<void> TenancyApiService::reorderDirectory(DirectoryKind kind, Json body)
{
    // The kind picks the path, and the body already holds both id lists, the name and, if there is
    // one, the department.
    co_await api_.request(kPut, directoryPath(kind) + QStringLiteral("/order"), std::move(body));
}

} // namespace tenancy
