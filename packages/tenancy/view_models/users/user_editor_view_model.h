#pragma once

#include "tenancy/view_models/core/editor_view_model.h"
#include "tenancy/view_models/users/users_view_model.h"

#include "foundation/core/dispose_guard.h"

#include <QFuture>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tenancy {

// The state of one open staff account editor: its option lists, the chosen
// roles and assignments, and the form whose save goes through the list's
// view model. complete() waits for the last operation even after the dialog
// closed, so a creation finished after a close still hands out its account.
class UserEditorViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    UserEditorViewModel(UsersViewModel* usersViewModel, std::optional<UserEntry> user, bool rolesEditable,
                        bool profileEditable, QObject* parent = nullptr);

    UsersViewModel* usersViewModel() const { return users_; }
    const std::optional<UserEntry>& user() const noexcept { return user_; }
    bool profileEditable() const noexcept { return profileEditable_; }
    bool rolesEditable() const noexcept { return rolesEditable_; }
    EditorViewModel* form() const noexcept { return form_; }
    const std::optional<OrganizationOptions>& assignmentOptions() const noexcept { return assignmentOptions_; }
    const std::optional<QList<RoleOption>>& roleOptions() const noexcept { return roleOptions_; }
    const OrderedSet<DomainId>& assignedRoleIds() const noexcept { return assignedRoleIds_; }
    const OrderedSet<DomainId>& selectedRoleIds() const noexcept { return selectedRoleIds_; }
    bool loadingAssignments() const noexcept { return loadingAssignments_; }
    bool loadingRoles() const noexcept { return loadingRoles_; }
    const std::optional<QString>& rolesError() const noexcept { return rolesError_; }
    // Counts the successful role loads: each one starts a new choice.
    int rolesGeneration() const noexcept { return rolesGeneration_; }
    const std::optional<QList<AssignmentDraft>>& assignments() const noexcept { return assignments_; }
    // "保存" may run: nothing loads, and the roles are there when they are editable.
    bool canSave() const;

    QCoro::Task<void> loadOptions();
    QCoro::Task<void> loadRoles();
    void setRoleIds(OrderedSet<DomainId> ids);
    void setAssignments(QList<AssignmentDraft> assignments);
    // The created account once the last operation has ended, handed out once.
    QCoro::Task<std::optional<CreatedAccount>> complete();

    // Runs one account action as an operation of the form.
    QCoro::Task<bool> runAction(EditorViewModel::Action action);

private:
    QCoro::Task<void> loadAssignments();
    QCoro::Task<void> submitValues(EditorValues values);
    QCoro::Task<bool> track(QCoro::Task<bool> operation);

    QPointer<UsersViewModel> users_;
    std::optional<UserEntry> user_;
    bool profileEditable_;
    bool rolesEditable_;
    EditorViewModel* form_;
    std::optional<OrganizationOptions> assignmentOptions_;
    std::optional<QList<RoleOption>> roleOptions_;
    OrderedSet<DomainId> assignedRoleIds_;
    bool loadingAssignments_ = false;
    bool loadingRoles_ = false;
    std::optional<QString> rolesError_;
    int rolesGeneration_ = 0;
    std::optional<QList<AssignmentDraft>> assignments_;
    std::optional<CreatedAccount> createdAccount_;
    OrderedSet<DomainId> selectedRoleIds_;
    // Ends when the submit step that runs now has ended.
    std::optional<QFuture<void>> lastOperation_;
};

} // namespace tenancy
