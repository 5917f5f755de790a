#include "tenancy/view_models/users/user_editor_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace tenancy {

using foundation::ApiFailure;

UserEditorViewModel::UserEditorViewModel(UsersViewModel* usersViewModel, std::optional<UserEntry> user,
                                         bool rolesEditable, bool profileEditable, QObject* parent)
    : DisposeGuard(parent),
      users_(usersViewModel),
      user_(std::move(user)),
      profileEditable_(profileEditable),
      rolesEditable_(rolesEditable),
      // The form is the dialog's: disposing it must not stop a save that is
      // still running, so the submit step checks this object, not the form.
      form_(new EditorViewModel([this](EditorValues values) { return submitValues(std::move(values)); }, this))
{
}

bool UserEditorViewModel::canSave() const
{
    return !loadingAssignments_ && !loadingRoles_ && (!rolesEditable_ || roleOptions_.has_value());
}

QCoro::Task<void> UserEditorViewModel::loadOptions()
{
    if (disposed()) {
        co_return;
    }
    std::optional<QCoro::Task<void>> assignments;
    std::optional<QCoro::Task<void>> roles;
    if (profileEditable_ && users_ && users_->canReadOrganization()) {
        assignments.emplace(loadAssignments());
    }
    if (rolesEditable_) {
        roles.emplace(loadRoles());
    }
    if (assignments) {
        co_await std::move(*assignments);
    }
    if (roles) {
        co_await std::move(*roles);
    }
}

QCoro::Task<void> UserEditorViewModel::loadAssignments()
{
    const QPointer<UserEditorViewModel> self(this);
    loadingAssignments_ = true;
    notifyListeners();
    std::optional<OrganizationOptions> options;
    if (users_) {
        options = co_await users_->organizationOptions();
    }
    if (!self || disposed()) {
        co_return;
    }
    assignmentOptions_ = options;
    if (!options) {
        assignments_.reset();
    } else {
        QList<AssignmentDraft> current;
        if (user_) {
            for (const UserAssignment& assignment : user_->assignments) {
                current.append(AssignmentDraft{assignment.departmentId, assignment.positionId});
            }
        }
        assignments_ = current;
    }
    loadingAssignments_ = false;
    notifyListeners();
}

QCoro::Task<void> UserEditorViewModel::loadRoles()
{
    if (disposed() || loadingRoles_ || form_->busy() || !users_) {
        co_return;
    }
    const QPointer<UserEditorViewModel> self(this);
    loadingRoles_ = true;
    rolesError_.reset();
    notifyListeners();
    try {
        QList<RoleOption> options =
            user_ ? co_await users_->userRoleOptions(*user_) : co_await users_->newUserRoleOptions();
        if (self && !disposed()) {
            roleOptions_ = options;
            assignedRoleIds_ = {};
            for (const RoleOption& option : options) {
                if (option.binding.assigned) {
                    assignedRoleIds_.insert(option.role.id);
                }
            }
            selectedRoleIds_ = assignedRoleIds_;  // a retry starts again from the bound roles
            ++rolesGeneration_;
        }
    } catch (...) {
        if (self && !disposed()) {
            rolesError_ = foundation::failureMessage(std::current_exception());
        }
    }
    if (self && !disposed()) {
        loadingRoles_ = false;
        notifyListeners();
    }
}

void UserEditorViewModel::setRoleIds(OrderedSet<DomainId> ids)
{
    if (form_->busy() || disposed()) {
        return;
    }
    selectedRoleIds_ = std::move(ids);
    notifyListeners();
}

void UserEditorViewModel::setAssignments(QList<AssignmentDraft> assignments)
{
    if (form_->busy() || disposed()) {
        return;
    }
    assignments_ = std::move(assignments);
    notifyListeners();
}

QCoro::Task<void> UserEditorViewModel::submitValues(EditorValues values)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    lastOperation_ = done->future();
    // Ends the promise whatever happens below.
    const std::shared_ptr<void> finish(nullptr, [done](void*) { done->finish(); });

    if (loadingAssignments_ || loadingRoles_ || (rolesEditable_ && !roleOptions_)) {
        throw ApiFailure(QStringLiteral("请等待表单选项加载完成后再保存"));
    }
    if (!users_) {
        throw ApiFailure(QStringLiteral("请等待表单选项加载完成后再保存"));
    }
    const bool canEdit = !user_ || users_->canUpdate(*user_);
    std::optional<OrderedSet<DomainId>> roleChange;
    if (user_ && roleOptions_ && !(selectedRoleIds_ == assignedRoleIds_)) {
        roleChange = selectedRoleIds_;
    }
    const QPointer<UserEditorViewModel> self(this);
    std::optional<CreatedAccount> created =
        co_await users_->saveUser(values, assignments_, user_, selectedRoleIds_, canEdit, roleChange);
    if (self && created) {
        createdAccount_ = created;
    }
}

QCoro::Task<bool> UserEditorViewModel::runAction(EditorViewModel::Action action)
{
    co_return co_await form_->runAction(std::move(action));
}

QCoro::Task<std::optional<CreatedAccount>> UserEditorViewModel::complete()
{
    const QPointer<UserEditorViewModel> self(this);
    if (lastOperation_ && !lastOperation_->isFinished()) {
        const QFuture<void> last = *lastOperation_;
        co_await last;
    }
    if (!self) {
        co_return std::nullopt;
    }
    std::optional<CreatedAccount> created = std::move(createdAccount_);
    createdAccount_.reset();
    co_return created;
}

} // namespace tenancy
