/*
 * Pages through user accounts with their binding to one role, and binds or unbinds them.
 * canChange() decides from the access snapshot and the row, and toggle() asks it again before it
 * sends anything. search() stores the text that fetch() reads for the page requested by the base
 * class.
 */
#include "tenancy/view_models/roles/role_users_view_model.h"

#include <QPointer>

namespace tenancy {

namespace {
constexpr const char* kRolesRead = "SYSTEM_ROLE_PERMISSION.READ";
constexpr const char* kUsersRead = "SYSTEM_USER_MANAGEMENT.READ";
constexpr const char* kUsersWrite = "SYSTEM_USER_MANAGEMENT.WRITE";
} // namespace

RoleUsersViewModel::RoleUsersViewModel(std::shared_ptr<RoleRepository> roles, RoleEntry role,
                                       authorization::AccessSnapshot snapshot, RefreshAccess refreshAccess,
                                       QObject* parent)
    : PagedViewModel<RoleUserEntry>(parent), roles_(std::move(roles)), role_(std::move(role)),
      snapshot_(std::move(snapshot)), refreshAccess_(std::move(refreshAccess))
{
}

bool RoleUsersViewModel::allows(const char* code) const { return snapshot_.allows(QLatin1String(code)); }

bool RoleUsersViewModel::canRead() const { return allows(kRolesRead) && allows(kUsersRead); }

bool RoleUsersViewModel::canChange(const RoleUserEntry& row) const
{
    // Deleted accounts and super administrators are refused for everyone, and holders of a
    // management role for all but a super administrator. The server's flag for the matching
    // direction decides last: an assigned row with canUnbind false stays fixed even if canBind is
    // true.
    if (!canRead() || !snapshot_.administrator || !allows(kUsersWrite) || row.user.deleted ||
        row.user.superAdministrator()) {
        return false;
    }
    if (!snapshot_.superAdministrator && row.user.managementRole) {
        return false;
    }
    return row.binding.assigned ? row.binding.canUnbind : row.binding.canBind;
}

QCoro::Task<PageResult<RoleUserEntry>> RoleUsersViewModel::fetch()
{
    return roles_->users(role_.id, searchText_, static_cast<int>(page()), pageSize());
}

QCoro::Task<void> RoleUsersViewModel::search(QString text)
{
    if (disposed() || mutating() || !canRead()) {
        co_return;
    }
    searchText_ = text.trimmed();
    co_await resetPage();
}

QCoro::Task<bool> RoleUsersViewModel::toggle(RoleUserEntry row)
{
    // Refused while loading, since the row may be about to be replaced.
    if (!canChange(row) || loading()) {
        co_return false;
    }
    auto roles = roles_;
    // Only a change to the user's own account calls for an access reload; otherwise the callback
    // stays empty and is skipped.
    const bool own = row.user.id == snapshot_.userId;
    RefreshAccess refreshAccess = own ? refreshAccess_ : RefreshAccess();
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([roles, roleId = role_.id, userId = row.user.id, bound = !row.binding.assigned,
                               refreshAccess]() -> QCoro::Task<void> {
        co_await roles->setUserBinding(roleId, userId, bound);
        // The own account's access changes with the binding; the page reloads after.
        if (refreshAccess) {
            co_await refreshAccess();
        }
    });
}

} // namespace tenancy
