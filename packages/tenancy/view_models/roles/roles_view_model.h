#pragma once

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/view_models/core/editor_view_model.h"
#include "tenancy/view_models/core/selection_view_model.h"
#include "tenancy/view_models/roles/role_users_view_model.h"

#include "authorization/access_snapshot.h"

#include "foundation/core/resource_view_model.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tenancy {

// The roles of the company: the list, and what the viewer may do to which
// role, judged against the snapshot the view model was built with.
class RolesViewModel : public foundation::ResourceViewModel<QList<RoleEntry>> {
public:
    using RefreshAccess = std::function<QCoro::Task<void>()>;

    RolesViewModel(std::shared_ptr<RoleRepository> roles, authorization::AccessSnapshot snapshot,
                   RefreshAccess refreshAccess, QString searchText = {}, QObject* parent = nullptr);

    const authorization::AccessSnapshot& snapshot() const noexcept { return snapshot_; }
    const QString& searchText() const noexcept { return searchText_; }

    QCoro::Task<void> initialize();
    QCoro::Task<void> search(QString text);

    // Rules.
    bool canRead() const;
    bool canCreate() const;
    bool showEdit() const;
    bool showDelete() const;
    bool showAssign() const;
    bool canUpdate(const RoleEntry& role) const;
    bool canDelete(const RoleEntry& role) const;
    bool canConfigureSidebar(const RoleEntry& role) const;
    bool canAuthorize(const RoleEntry& role) const;
    bool canAssign(const RoleEntry& role) const;

    // The editor's submit step: fails with the editor's message, reloads after.
    QCoro::Task<void> saveRole(EditorValues values);
    QCoro::Task<bool> toggleStatus(RoleEntry role);
    QCoro::Task<bool> toggleSidebarVisibility(RoleEntry role);
    QCoro::Task<bool> remove(RoleEntry role);

    // New view models, owned by the dialog that shows them.
    SelectionViewModel* permissionSelection(const RoleEntry& role) const;
    RoleUsersViewModel* userAssignment(const RoleEntry& role) const;

protected:
    QCoro::Task<QList<RoleEntry>> fetch() override;

private:
    bool allows(const char* code) const;

    std::shared_ptr<RoleRepository> roles_;
    authorization::AccessSnapshot snapshot_;
    RefreshAccess refreshAccess_;
    QString searchText_;
};

} // namespace tenancy
