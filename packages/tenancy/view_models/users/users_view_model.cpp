#include "tenancy/view_models/users/users_view_model.h"

#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

#include <algorithm>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace tenancy {

using foundation::ApiFailure;
using foundation::FieldFailures;

namespace {

const char* const kUsersRead = "SYSTEM_USER_MANAGEMENT.READ";
const char* const kUsersWrite = "SYSTEM_USER_MANAGEMENT.WRITE";
const char* const kRolesRead = "SYSTEM_ROLE_PERMISSION.READ";
const char* const kDirectoryRead = "SYSTEM_DEPARTMENT_POSITION.READ";
const char* const kDirectoryWrite = "SYSTEM_DEPARTMENT_POSITION.WRITE";

bool hasValue(const EditorValues& values, const QString& key)
{
    for (const auto& [k, v] : values) {
        if (k == key) {
            return true;
        }
    }
    return false;
}

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

UsersViewModel::UsersViewModel(std::shared_ptr<UserRepository> users, authorization::AccessSnapshot snapshot,
                               std::shared_ptr<DirectoryRepository> directory, RefreshAccess refreshAccess, Clock now,
                               QObject* parent)
    : PagedViewModel<UserEntry>(parent),
      users_(std::move(users)),
      directory_(std::move(directory)),
      snapshot_(std::move(snapshot)),
      refreshAccess_(std::move(refreshAccess)),
      now_(now ? std::move(now) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

bool UsersViewModel::allows(const char* code) const { return snapshot_.allows(QLatin1String(code)); }

// Rules ---------------------------------------------------------------------

bool UsersViewModel::canRead() const { return allows(kUsersRead); }
bool UsersViewModel::canReadOrganization() const { return allows(kDirectoryRead); }
bool UsersViewModel::canOpenEditor() const { return allows(kUsersWrite); }

bool UsersViewModel::canCreate() const
{
    return snapshot_.administrator && allows(kUsersWrite) && allows(kRolesRead);
}

bool UsersViewModel::canAssignRoles() const
{
    return snapshot_.administrator && allows(kUsersWrite) && allows(kUsersRead) && allows(kRolesRead);
}

bool UsersViewModel::canReorder() const
{
    const auto shown = data();
    return allows(kUsersRead) && allows(kUsersWrite) && !staffNoSort_ && !loading() && !mutating() &&
           !loadingFilterOptions_ && !disposed() && !reorderController_.pending() && shown && shown->items.size() >= 2;
}

// The account has no management role and is not the only administrator.
bool UsersViewModel::managesAccount(const UserEntry& user) const
{
    return !user.managementRole && !user.soleAdministrator;
}

bool UsersViewModel::canUpdate(const UserEntry& user) const
{
    return allows(kUsersWrite) && !user.deleted &&
           (snapshot_.superAdministrator || (snapshot_.administrator && managesAccount(user)));
}

bool UsersViewModel::canChangeStatus(const UserEntry& user) const
{
    const bool disabling = user.status == QLatin1String("ENABLED");
    return allows(kUsersWrite) && !user.deleted && (snapshot_.superAdministrator || managesAccount(user)) &&
           !(disabling && user.soleAdministrator);
}

bool UsersViewModel::canResetPassword(const UserEntry& user) const
{
    return snapshot_.administrator && allows(kUsersWrite) && user.id != snapshot_.userId && !user.deleted &&
           (snapshot_.superAdministrator || managesAccount(user));
}

bool UsersViewModel::canDelete(const UserEntry& user) const
{
    return allows(kUsersWrite) && !user.deleted && !user.soleAdministrator &&
           (snapshot_.superAdministrator || !user.managementRole);
}

bool UsersViewModel::canAssignRolesTo(const UserEntry& user) const
{
    return canAssignRoles() && !user.deleted && !user.superAdministrator() &&
           (snapshot_.superAdministrator || !user.managementRole);
}

// The list ------------------------------------------------------------------

QCoro::Task<void> UsersViewModel::initialize()
{
    auto page = PagedViewModel<UserEntry>::initialize();
    auto lists = loadOrganizationFilters();
    co_await std::move(page);
    co_await std::move(lists);
}

QCoro::Task<PageResult<UserEntry>> UsersViewModel::fetch()
{
    return users_->list(departmentFilter_, searchText_, static_cast<int>(page()), pageSize(), positionFilter_,
                        staffNoSort_);
}

std::optional<PageResult<UserEntry>> UsersViewModel::data() const
{
    const auto& loaded = loadedData();
    if (loaded && reorderController_.pending()) {
        return PageResult<UserEntry>{*reorderController_.pending(), loaded->total, loaded->page, loaded->pageSize};
    }
    return loaded;
}

bool UsersViewModel::mayChangeList() const { return !disposed() && !mutating() && canRead(); }

QCoro::Task<void> UsersViewModel::search(QString text)
{
    if (!mayChangeList()) {
        co_return;
    }
    searchText_ = text.trimmed();
    co_await resetPage();
}

QCoro::Task<void> UsersViewModel::selectDepartment(QString value)
{
    if (!mayChangeList()) {
        co_return;
    }
    const std::optional<DomainId> department = value.isEmpty() ? std::nullopt : std::optional<DomainId>(DomainId(value));
    if (department == departmentFilter_) {
        co_return;
    }
    if (department) {
        const bool known = filterOptions_ && std::any_of(filterOptions_->departments.begin(), filterOptions_->departments.end(),
                                                         [&](const DirectoryEntry& d) { return d.id == *department; });
        if (!known) {
            co_return;
        }
    }
    departmentFilter_ = department;
    positionFilter_.reset();
    co_await resetPage();
}

QCoro::Task<void> UsersViewModel::selectPosition(QString value)
{
    if (!mayChangeList()) {
        co_return;
    }
    const std::optional<DomainId> position = value.isEmpty() ? std::nullopt : std::optional<DomainId>(DomainId(value));
    if (position == positionFilter_) {
        co_return;
    }
    if (position) {
        const bool known = filterOptions_ && departmentFilter_ &&
                           std::any_of(filterOptions_->positions.begin(), filterOptions_->positions.end(),
                                       [&](const DirectoryEntry& p) { return p.id == *position && p.parent == departmentFilter_; });
        if (!known) {
            co_return;
        }
    }
    positionFilter_ = position;
    co_await resetPage();
}

QCoro::Task<void> UsersViewModel::sortStaffNo(std::optional<bool> ascending)
{
    if (!mayChangeList() || ascending == staffNoSort_) {
        co_return;
    }
    staffNoSort_ = ascending;
    co_await resetPage();
}

QCoro::Task<bool> UsersViewModel::reorder(int from, int to)
{
    const auto shown = data();
    if (!shown) {
        co_return false;
    }
    const QPointer<UsersViewModel> self(this);
    auto users = users_;
    const int page = static_cast<int>(shown->page);
    const int pageSize = static_cast<int>(shown->pageSize);
    const QString name = searchText_;
    const auto department = departmentFilter_;
    const auto position = positionFilter_;
    co_return co_await reorderController_.reorder(
        canReorder(), [](const UserEntry& user) { return user.id; }, shown->items, to, from, *this,
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [self]() -> QCoro::Task<void> {
            if (self) {
                co_await self->refresh();
            }
        },
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [users, page, pageSize, name, department, position](QList<DomainId> previous,
                                                            QList<DomainId> ordered) -> QCoro::Task<void> {
            // The sort is never sent: reordering is closed while sorted.
            co_await users->reorder(department, name, ordered, page, pageSize, position, previous);
        });
}

// Departments and positions ---------------------------------------------------

QCoro::Task<void> UsersViewModel::loadOrganizationFilters()
{
    if (disposed() || !canReadOrganization()) {
        co_return;
    }
    QFuture<void> load;
    if (filterOptionsLoad_) {
        load = *filterOptionsLoad_;
    } else {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        load = done->future();
        filterOptionsLoad_ = load;
        // May end before it returns; the member is cleared when it ends.
        runOrganizationLoad(done);
    }
    if (!load.isFinished()) {
        co_await load;
    }
}

QCoro::Task<void> UsersViewModel::runOrganizationLoad(std::shared_ptr<QPromise<void>> done)
{
    const QPointer<UsersViewModel> self(this);
    loadingFilterOptions_ = true;
    filterOptionsExpiry_.reset();
    filterOptionsError_.reset();
    notifyListeners();
    try {
        const bool inactive = allows(kDirectoryWrite);
        auto departments = directory_->list(DirectoryKind::departments, inactive);
        auto positions = directory_->list(DirectoryKind::positions, inactive);
        QList<DirectoryEntry> loadedDepartments = co_await std::move(departments);
        QList<DirectoryEntry> loadedPositions = co_await std::move(positions);
        if (self && !disposed()) {
            filterOptions_ = OrganizationOptions{loadedDepartments, loadedPositions};
            filterOptionsExpiry_ = now_() + optionsLifetime;
            bool changed = false;
            const bool departmentKnown =
                departmentFilter_ && std::any_of(loadedDepartments.begin(), loadedDepartments.end(),
                                                 [&](const DirectoryEntry& d) { return d.id == *departmentFilter_; });
            if (!departmentKnown) {
                changed = departmentFilter_.has_value() || positionFilter_.has_value();
                departmentFilter_.reset();
                positionFilter_.reset();
            } else if (positionFilter_) {
                const bool positionKnown = std::any_of(loadedPositions.begin(), loadedPositions.end(), [&](const DirectoryEntry& p) {
                    return p.id == *positionFilter_ && p.parent == departmentFilter_;
                });
                if (!positionKnown) {
                    positionFilter_.reset();
                    changed = true;
                }
            }
            if (changed && canRead()) {
                co_await resetPage();
            }
        }
    } catch (...) {
        if (self && !disposed()) {
            filterOptionsError_ = foundation::failureMessage(std::current_exception());
        }
    }
    if (self) {
        filterOptionsLoad_.reset();
        if (!disposed()) {
            loadingFilterOptions_ = false;
            notifyListeners();
        }
    }
    done->finish();
}

QCoro::Task<std::optional<OrganizationOptions>> UsersViewModel::organizationOptions()
{
    if (disposed() || !canReadOrganization()) {
        co_return std::nullopt;
    }
    const QPointer<UsersViewModel> self(this);
    const bool fresh = filterOptionsExpiry_ && *filterOptionsExpiry_ > now_();
    if (filterOptionsLoad_ || !fresh) {
        co_await loadOrganizationFilters();
    }
    if (!self || disposed() || filterOptionsError_ || !filterOptions_) {
        co_return std::nullopt;
    }
    OrganizationOptions enabled;
    for (const DirectoryEntry& department : filterOptions_->departments) {
        if (department.status == QLatin1String("ENABLED")) {
            enabled.departments.append(department);
        }
    }
    for (const DirectoryEntry& position : filterOptions_->positions) {
        const bool underEnabled =
            position.parent && std::any_of(enabled.departments.begin(), enabled.departments.end(),
                                           [&](const DirectoryEntry& d) { return d.id == *position.parent; });
        if (position.status == QLatin1String("ENABLED") && underEnabled) {
            enabled.positions.append(position);
        }
    }
    co_return enabled;
}

// Roles -----------------------------------------------------------------------

QList<RoleOption> UsersViewModel::visible(QList<RoleOption> options) const
{
    if (snapshot_.superAdministrator) {
        return options;
    }
    options.removeIf([](const RoleOption& option) {
        return option.role.kind == QLatin1String("ADMINISTRATOR") && !option.binding.assigned;
    });
    return options;
}

QCoro::Task<QList<RoleOption>> UsersViewModel::newUserRoleOptions()
{
    if (!canCreate()) {
        throw ApiFailure(QStringLiteral("仅当前公司管理员可新增账号"));
    }
    const QPointer<UsersViewModel> self(this);
    QList<RoleOption> options = co_await users_->newUserRoleOptions();
    co_return self ? visible(std::move(options)) : options;
}

QCoro::Task<QList<RoleOption>> UsersViewModel::userRoleOptions(UserEntry user)
{
    if (!canAssignRolesTo(user)) {
        throw ApiFailure(QStringLiteral("无权分配该用户的角色"));
    }
    const QPointer<UsersViewModel> self(this);
    QList<RoleOption> options = co_await users_->roleOptions(user.id);
    co_return self ? visible(std::move(options)) : options;
}

QCoro::Task<QList<UserRoleEntry>> UsersViewModel::rolePermissions(DomainId id)
{
    if (disposed() || !canRead()) {
        throw ApiFailure(QStringLiteral("没有查看用户权限"));
    }
    co_return co_await users_->rolePermissions(id);
}

// Changes -------------------------------------------------------------------

QCoro::Task<void> UsersViewModel::afterChange(std::optional<DomainId> id)
{
    std::optional<QCoro::Task<void>> access;
    std::optional<QCoro::Task<void>> list;
    if (id && *id == snapshot_.userId && refreshAccess_) {
        access.emplace(refreshAccess_());
    }
    if (canRead()) {
        list.emplace(refresh());
    }
    if (access) {
        co_await std::move(*access);
    }
    if (list) {
        co_await std::move(*list);
    }
}

QCoro::Task<std::optional<CreatedAccount>> UsersViewModel::saveUser(EditorValues values,
                                                                    std::optional<QList<AssignmentDraft>> assignments,
                                                                    std::optional<UserEntry> user,
                                                                    OrderedSet<DomainId> roleIds, bool canEdit,
                                                                    std::optional<OrderedSet<DomainId>> roleChange)
{
    const QPointer<UsersViewModel> self(this);
    auto users = users_;
    if (user && roleChange && !canAssignRolesTo(*user)) {
        throw ApiFailure(QStringLiteral("无权分配该用户的角色"));
    }
    if (user && !canEdit) {
        if (roleChange) {
            co_await users->assignRoles(user->id, *roleChange);
            if (self) {
                co_await self->afterChange(user->id);
            }
        }
        co_return std::nullopt;
    }

    // A phone, once set, can be changed but not removed: an existing phone
    // keeps an empty input as "" so that the check refuses it.
    std::optional<QString> phone;
    if (hasValue(values, QStringLiteral("phone"))) {
        phone = editorValue(values, QStringLiteral("phone")).trimmed();
    }
    const bool accountHasPhone = user && !user->phone.isEmpty();
    if (!accountHasPhone && (!phone || phone->isEmpty())) {
        phone.reset();
    }
    const QString nickname = normalizeUserName(editorValue(values, QStringLiteral("nickname")));
    std::optional<QString> staffNo = user ? user->staffNo : std::nullopt;
    if (hasValue(values, QStringLiteral("staff_no"))) {
        staffNo = nonEmpty(editorValue(values, QStringLiteral("staff_no")).trimmed());
    }
    const std::optional<QString> email = nonEmpty(editorValue(values, QStringLiteral("email")).trimmed());
    UserDraft draft{nickname, phone, staffNo, email, assignments, user ? OrderedSet<DomainId>() : roleIds};

    FieldFailures::Fields failures;
    if (const auto message = userNameError(nickname)) {
        failures.emplace_back(QStringLiteral("nickname"), *message);
    }
    std::optional<QString> phoneMessage;
    if (!user) {
        phoneMessage = optionalPhoneError(phone);
    } else if (phone && *phone != user->phone) {
        phoneMessage = foundation::phoneError(phone);
    }
    if (phoneMessage) {
        failures.emplace_back(QStringLiteral("phone"), *phoneMessage);
    }
    if (!failures.empty()) {
        throw FieldFailures(std::move(failures));
    }

    if (!user) {
        if (!canCreate()) {
            throw ApiFailure(QStringLiteral("仅当前公司管理员可新增账号"));
        }
        if (draft.roleIds.isEmpty()) {
            throw ApiFailure(QStringLiteral("请为新用户分配至少一个角色"));
        }
        std::optional<CreatedAccount> created;
        bool unreadable = false;
        try {
            created = co_await users->create(draft);
        } catch (const foundation::FormatFailure&) {
            // The account exists although its answer cannot be read: show it in
            // the list, and keep the administrator from creating it twice.
            unreadable = true;
        }
        if (self) {
            co_await self->afterChange(std::nullopt);
        }
        if (unreadable) {
            throw ApiFailure(QStringLiteral("创建结果未确认，请刷新列表核对后再操作"));
        }
        co_return created;
    }

    if (!canUpdate(*user)) {
        throw ApiFailure(QStringLiteral("无权编辑该用户"));
    }
    co_await users->update(user->id, draft);
    if (roleChange) {
        co_await users->assignRoles(user->id, *roleChange);
    }
    if (self) {
        co_await self->afterChange(user->id);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> UsersViewModel::toggleStatus(UserEntry user)
{
    if (!canChangeStatus(user)) {
        co_return false;
    }
    auto users = users_;
    const QString status = user.status == QLatin1String("ENABLED") ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([users, id = user.id, status]() -> QCoro::Task<void> { co_await users->setStatus(id, status); });
}

QCoro::Task<bool> UsersViewModel::remove(UserEntry user)
{
    const QPointer<UsersViewModel> self(this);
    const bool allowed = canDelete(user);
    auto users = users_;
    co_return co_await mutate(
        // coroutine-closure: kept alive by mutate
        [self, users, allowed, id = user.id]() -> QCoro::Task<void> {
            if (!allowed) {
                throw ApiFailure(QStringLiteral("无权注销该用户"));
            }
            co_await users->remove(id);
            if (self) {
                co_await self->afterChange(id);
            }
        },
        {.refreshAfter = false});
}

QCoro::Task<void> UsersViewModel::resetPassword(UserEntry user)
{
    if (!canResetPassword(user)) {
        throw ApiFailure(QStringLiteral("仅有重置权限的管理员可重置允许管理的其他账号密码；本人请使用个人设置修改密码"));
    }
    co_await users_->resetPassword(user.id);
}

} // namespace tenancy
