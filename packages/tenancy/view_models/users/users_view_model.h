#pragma once

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/models/directory.h"
#include "tenancy/view_models/core/editor_view_model.h"
#include "tenancy/view_models/core/paged_view_model.h"

#include "authorization/access_snapshot.h"

#include "foundation/core/reorder_controller.h"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tenancy {

// The staff accounts screen: one page of accounts with search, department
// and position filters and a staff-number sort; the department and position
// lists behind the filters and the editor; the rules of what the viewer may
// do to which account; and the changes. Every rule reads the snapshot the
// view model was built with.
class UsersViewModel : public PagedViewModel<UserEntry> {
public:
    using RefreshAccess = std::function<QCoro::Task<void>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds optionsLifetime{300};

    UsersViewModel(std::shared_ptr<UserRepository> users, authorization::AccessSnapshot snapshot,
                   std::shared_ptr<DirectoryRepository> directory, RefreshAccess refreshAccess, Clock now = {},
                   QObject* parent = nullptr);

    const authorization::AccessSnapshot& snapshot() const noexcept { return snapshot_; }
    const QString& searchText() const noexcept { return searchText_; }
    const std::optional<DomainId>& departmentFilter() const noexcept { return departmentFilter_; }
    const std::optional<DomainId>& positionFilter() const noexcept { return positionFilter_; }
    const std::optional<bool>& staffNoSort() const noexcept { return staffNoSort_; }
    const std::optional<OrganizationOptions>& filterOptions() const noexcept { return filterOptions_; }
    bool loadingFilterOptions() const noexcept { return loadingFilterOptions_; }
    const std::optional<QString>& filterOptionsError() const noexcept { return filterOptionsError_; }

    // The first page (with the read right) and the department and position lists, side by side.
    QCoro::Task<void> initialize();
    // The loaded page, or the order of a drag still being saved.
    std::optional<PageResult<UserEntry>> data() const override;

    QCoro::Task<void> search(QString text);
    // The identifier as text, "" for all.
    QCoro::Task<void> selectDepartment(QString value);
    QCoro::Task<void> selectPosition(QString value);
    // true ascending, false descending, none unsorted.
    QCoro::Task<void> sortStaffNo(std::optional<bool> ascending);
    QCoro::Task<bool> reorder(int from, int to);

    // One load for all callers at a time.
    QCoro::Task<void> loadOrganizationFilters();
    // Enabled departments and positions for the editor; never fails.
    QCoro::Task<std::optional<OrganizationOptions>> organizationOptions();

    QCoro::Task<QList<RoleOption>> newUserRoleOptions();
    QCoro::Task<QList<RoleOption>> userRoleOptions(UserEntry user);
    QCoro::Task<QList<UserRoleEntry>> rolePermissions(DomainId id);

    // Rules.
    bool canRead() const override;
    bool canReadOrganization() const;
    bool canOpenEditor() const;
    bool canCreate() const;
    bool canAssignRoles() const;
    bool canReorder() const;
    bool canUpdate(const UserEntry& user) const;
    bool canChangeStatus(const UserEntry& user) const;
    bool canResetPassword(const UserEntry& user) const;
    bool canDelete(const UserEntry& user) const;
    bool canAssignRolesTo(const UserEntry& user) const;

    // Creates or updates an account; the created account, or none.
    QCoro::Task<std::optional<CreatedAccount>> saveUser(EditorValues values,
                                                        std::optional<QList<AssignmentDraft>> assignments,
                                                        std::optional<UserEntry> user, OrderedSet<DomainId> roleIds,
                                                        bool canEdit, std::optional<OrderedSet<DomainId>> roleChange);
    QCoro::Task<bool> toggleStatus(UserEntry user);
    QCoro::Task<bool> remove(UserEntry user);
    QCoro::Task<void> resetPassword(UserEntry user);

protected:
    QCoro::Task<PageResult<UserEntry>> fetch() override;

private:
    bool allows(const char* code) const;
    bool mayChangeList() const;
    QCoro::Task<void> runOrganizationLoad(std::shared_ptr<QPromise<void>> done);
    QCoro::Task<void> afterChange(std::optional<DomainId> id);
    QList<RoleOption> visible(QList<RoleOption> options) const;
    bool managesAccount(const UserEntry& user) const;

    std::shared_ptr<UserRepository> users_;
    std::shared_ptr<DirectoryRepository> directory_;
    authorization::AccessSnapshot snapshot_;
    RefreshAccess refreshAccess_;
    Clock now_;
    QString searchText_;
    std::optional<DomainId> departmentFilter_;
    std::optional<DomainId> positionFilter_;
    std::optional<bool> staffNoSort_;
    std::optional<OrganizationOptions> filterOptions_;
    std::optional<std::chrono::steady_clock::time_point> filterOptionsExpiry_;
    bool loadingFilterOptions_ = false;
    std::optional<QString> filterOptionsError_;
    std::optional<QFuture<void>> filterOptionsLoad_;
    foundation::ReorderController<UserEntry> reorderController_;
};

} // namespace tenancy
