/*
 * Lists roles, decides what the current user may do with them, and creates, changes or deletes
 * them. The can methods combine rights from the access snapshot with the kind of the role, and the
 * changes ask them before calling the repository. Changes to an existing role run through mutate()
 * with copies of what they need, so the closures do not touch the view model.
 * permissionSelection() and userAssignment() build the view models for a role's permissions and
 * users.
 */
#include "tenancy/view_models/roles/roles_view_model.h"

#include "foundation/core/api_failure.h"

#include <QPointer>

namespace tenancy {

namespace {
constexpr const char* kRolesRead = "SYSTEM_ROLE_PERMISSION.READ";
constexpr const char* kRolesWrite = "SYSTEM_ROLE_PERMISSION.WRITE";
constexpr const char* kUsersRead = "SYSTEM_USER_MANAGEMENT.READ";
constexpr const char* kUsersWrite = "SYSTEM_USER_MANAGEMENT.WRITE";

bool custom(const RoleEntry& role) { return role.kind == QLatin1String("CUSTOM"); }

// Takes its arguments by value, so they live in the coroutine frame and outlast the closure that
// started it.
QCoro::Task<SelectionData> loadPermissionSelection(std::shared_ptr<RoleRepository> roles, DomainId id)
{
    const QList<PermissionModule> modules = co_await roles->permissionModules(id);
    const OrderedSet<QString> held = co_await roles->assignedPermissions(id);
    QList<SelectionItem> items;
    QList<QPair<QString, QString>> names;
    QHash<QString, qsizetype> place;
    for (const PermissionModule& module : modules) {
        for (const PermissionEntry& permission : module.permissions) {
            // The module code ties the item to its group in names.
            items.append({permission.code, permission.name, module.code});
        }
        // A module that comes twice keeps its first place and takes the later name.
        if (const auto found = place.constFind(module.code); found != place.cend()) {
            names[*found].second = module.name;
        } else {
            place.insert(module.code, names.size());
            names.append({module.code, module.name});
        }
    }
    co_return SelectionData::permissions(items, held, names);
}

QCoro::Task<void> savePermissionSelection(std::shared_ptr<RoleRepository> roles, DomainId id, bool allowed,
                                          OrderedSet<QString> codes)
{
    if (!allowed) {
        // Thrown inside a coroutine, so it reaches whoever awaits the task and not the code that
        // creates it.
        throw foundation::ApiFailure(QStringLiteral("无权为该角色配置权限"));
    }
    co_await roles->assignPermissions(id, codes);
}
} // namespace

RolesViewModel::RolesViewModel(std::shared_ptr<RoleRepository> roles, authorization::AccessSnapshot snapshot,
                               RefreshAccess refreshAccess, QString searchText, QObject* parent)
    : ResourceViewModel<QList<RoleEntry>>(parent), roles_(std::move(roles)), snapshot_(std::move(snapshot)),
      refreshAccess_(std::move(refreshAccess)), searchText_(searchText.trimmed())
{
}

bool RolesViewModel::allows(const char* code) const { return snapshot_.allows(QLatin1String(code)); }

bool RolesViewModel::canRead() const { return allows(kRolesRead); }
// Also the base of canUpdate(), canDelete() and canConfigureSidebar(), so a stricter rule here
// tightens those as well.
bool RolesViewModel::canCreate() const { return snapshot_.administrator && allows(kRolesWrite); }
// The show methods look at the user alone, the can methods also at the role. An action may thus be
// shown while a particular role refuses it.
bool RolesViewModel::showEdit() const { return allows(kRolesWrite); }
bool RolesViewModel::showDelete() const { return allows(kRolesWrite); }
bool RolesViewModel::showAssign() const { return snapshot_.administrator && allows(kUsersWrite); }

bool RolesViewModel::canUpdate(const RoleEntry& role) const { return canCreate() && custom(role); }
// Deletion goes by isMutable(), not by the custom kind that canUpdate() asks for.
bool RolesViewModel::canDelete(const RoleEntry& role) const { return canCreate() && role.isMutable(); }

bool RolesViewModel::canConfigureSidebar(const RoleEntry& role) const
{
    // A super administrator may set this for roles that are not custom, though canCreate() must
    // still hold.
    return canCreate() && (custom(role) || snapshot_.superAdministrator);
}

bool RolesViewModel::canAuthorize(const RoleEntry& role) const
{
    if (!allows(kRolesWrite)) {
        return false;
    }
    // Custom roles are open to an administrator whatever their status. An administrator role needs
    // a super administrator and must be enabled.
    return (custom(role) && snapshot_.administrator) ||
           (role.administrator() && role.status == QLatin1String("ENABLED") && snapshot_.superAdministrator);
}

bool RolesViewModel::canAssign(const RoleEntry& role) const
{
    // Both read rights are needed because the assignment view model requires them in its own
    // canRead().
    return snapshot_.administrator && allows(kUsersWrite) && allows(kUsersRead) && allows(kRolesRead) &&
           (custom(role) || (role.administrator() && snapshot_.superAdministrator));
}

QCoro::Task<void> RolesViewModel::initialize()
{
    if (canRead()) {
        co_await refresh();
    }
}

QCoro::Task<QList<RoleEntry>> RolesViewModel::fetch() { return roles_->list(searchText_); }

QCoro::Task<void> RolesViewModel::search(QString text)
{
    // Stored before the refresh, since fetch() reads it from the member.
    searchText_ = text.trimmed();
    co_await refresh();
}

QCoro::Task<void> RolesViewModel::saveRole(EditorValues values)
{
    const RoleDraft draft{editorValue(values, QStringLiteral("name")).trimmed(),
                          editorValue(values, QStringLiteral("description")).trimmed(), std::nullopt};
    // Throws where the other changes return false, so the caller gets the reason as a message.
    if (!canCreate()) {
        throw foundation::ApiFailure(QStringLiteral("无权创建角色"));
    }
    const QPointer<RolesViewModel> self(this);
    // Read before the wait, after which only the guarded pointer may be used. Without the read
    // right the role is still created, but no list is requested.
    const bool reload = canRead();
    co_await roles_->create(draft);
    if (self && reload) {
        co_await self->refresh();
    }
}

QCoro::Task<bool> RolesViewModel::toggleStatus(RoleEntry role)
{
    if (!canUpdate(role)) {
        co_return false;
    }
    auto roles = roles_;
    const QString status =
        role.status == QLatin1String("ENABLED") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
    // Name and description go along unchanged, so only the status differs. A status other than
    // ENABLED becomes ENABLED.
    const RoleDraft draft{role.name, role.description, status};
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([roles, id = role.id, draft]() -> QCoro::Task<void> { co_await roles->update(id, draft); });
}

QCoro::Task<bool> RolesViewModel::toggleSidebarVisibility(RoleEntry role)
{
    if (!canConfigureSidebar(role)) {
        co_return false;
    }
    auto roles = roles_;
    RefreshAccess refreshAccess = refreshAccess_;
    co_return co_await mutate(
        // coroutine-closure: kept alive by mutate
        [roles, refreshAccess, id = role.id, visible = !role.showInSidebar]() -> QCoro::Task<void> {
            co_await roles->setSidebarVisibility(id, visible);
            // The sidebar roles are part of the snapshot: it reloads before the list.
            if (refreshAccess) {
                co_await refreshAccess();
            }
        });
}

QCoro::Task<bool> RolesViewModel::remove(RoleEntry role)
{
    if (!canDelete(role)) {
        co_return false;
    }
    auto roles = roles_;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([roles, id = role.id]() -> QCoro::Task<void> { co_await roles->remove(id); });
}

SelectionViewModel* RolesViewModel::permissionSelection(const RoleEntry& role) const
{
    auto roles = roles_;
    const DomainId id = role.id;
    // Decided once, when the selection is created; savePermissionSelection() uses this answer for
    // later saves.
    const bool allowed = canAuthorize(role);
    // The closures only pass their captures on: a coroutine takes them as
    // parameters, in its own frame, so the dialog may close while it waits.
    auto load = [roles, id] { return loadPermissionSelection(roles, id); };
    auto save = [roles, id, allowed](OrderedSet<QString> codes) {
        return savePermissionSelection(roles, id, allowed, std::move(codes));
    };
    return new SelectionViewModel(load, save);
}

RoleUsersViewModel* RolesViewModel::userAssignment(const RoleEntry& role) const
{
    // No check of canAssign() happens here; the new view model applies its own rules to each row.
    // It is created without a parent, so the caller has to take ownership.
    return new RoleUsersViewModel(roles_, role, snapshot_, refreshAccess_);
}

} // namespace tenancy
