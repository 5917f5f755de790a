/*
 * Builds the dialog content that adds or edits a staff account, and ties it to a
 * `UserEditorViewModel`. `showStaffAccountEditor` puts the plain fields, their validators and the
 * callbacks into one parameter object, then waits on the dialog. Below the fields sits a
 * `StaffEditorContent`, which creates the assignment and role inputs once their options have
 * loaded. User choices go straight to the view model through setters; its `changed` signal comes
 * back through `sync`, which refreshes visibility, editability and the dialog's save state. The
 * callbacks hold the view model through a `QPointer`, so they do nothing harmful to it once it has
 * been deleted.
 */
#include "tenancy/ui/users/staff_account_editor.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/users/user_assignments.h"
#include "tenancy/ui/users/user_roles_field.h"
#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/input_feedback.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// Below the fields: the assignments and the roles, re-synced from the editor.
class StaffEditorContent : public QWidget {
public:
    // Child order here is the order on screen. The two slots are empty layouts that hold a place
    // for widgets created later by `sync`, so a late role field still lands above the unavailable
    // note.
    explicit StaffEditorContent(UserEditorViewModel* editor) : editor_(editor)
    {
        setObjectName(QStringLiteral("staff-editor-content"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(12);
        assignmentsLoading_ = note(QStringLiteral("正在加载部门岗位…"), QStringLiteral("staff-editor-assignments-loading"));
        assignmentsSlot_ = new QVBoxLayout;
        column_->addLayout(assignmentsSlot_);
        readOnly_ = new UserAssignmentsValue(editor->user() ? editor->user()->assignments : QList<UserAssignment>());
        readOnly_->setObjectName(QStringLiteral("staff-editor-assignments-value"));
        column_->addWidget(readOnly_);
        rolesLoading_ = note(QStringLiteral("正在加载角色…"), QStringLiteral("staff-editor-roles-loading"));
        rolesError_ = new InputErrorText;
        rolesError_->setObjectName(QStringLiteral("staff-editor-roles-error"));
        column_->addWidget(rolesError_);
        retry_ = AppButton::textButton(QStringLiteral("重试加载角色"));
        retry_->setObjectName(QStringLiteral("staff-editor-roles-retry"));
        retry_->setOnPressed([this] {
            if (editor_) {
                editor_->loadRoles();
            }
        });
        column_->addWidget(retry_, 0, Qt::AlignLeft);
        rolesSlot_ = new QVBoxLayout;
        column_->addLayout(rolesSlot_);
        unavailable_ = note(QStringLiteral("任职选项读取失败，保存资料将保留当前任职。"),
                            QStringLiteral("staff-editor-assignments-unavailable"));
        // The signal carries no saving state, so the last one received from the dialog is
        // replayed; otherwise a change during a save would unlock the inputs.
        connect(editor, &UserEditorViewModel::changed, this, [this] { sync(saving_); });
        sync(false);
    }

    void sync(bool saving)
    {
        saving_ = saving;
        if (!editor_) {
            return;
        }
        const bool isNew = !editor_->user();
        const auto& options = editor_->assignmentOptions();
        assignmentsLoading_->setVisible(editor_->loadingAssignments());
        // Built on the first sync that finds options, then kept: later syncs change its
        // editability but leave the rows the user has edited alone.
        if (options && assignments_ == nullptr) {
            QPointer<UserEditorViewModel> editor(editor_);
            assignments_ = new UserAssignmentsEditor(*options, isNew ? QList<UserAssignment>() : editor_->user()->assignments,
                                                     [editor](QList<AssignmentDraft> list) {
                                                         if (editor) {
                                                             editor->setAssignments(std::move(list));
                                                         }
                                                     });
            assignmentsSlot_->addWidget(assignments_);
        }
        if (assignments_) {
            assignments_->setEditable(editor_->profileEditable() && !saving);
        }
        // Stands in for the assignments editor on an existing account until options arrive, and
        // stays if they do not. A new account has nothing to show here.
        readOnly_->setVisible(!isNew && !options);
        rolesLoading_->setVisible(editor_->loadingRoles());
        rolesError_->setErrorText(editor_->rolesError().value_or(QString()));
        rolesError_->setVisible(editor_->rolesError().has_value());
        retry_->setVisible(editor_->rolesError().has_value());
        // A reload of the options brings a new field, chosen afresh from the bound roles.
        if (editor_->roleOptions() && rolesShown_ != editor_->rolesGeneration()) {
            // The holder owns the previous field, so deleting it removes both; on the first build
            // it is null and the delete does nothing. `roles_` is reassigned below before it is
            // used again.
            delete rolesHolder_;
            rolesHolder_ = new QWidget;
            rolesHolder_->setObjectName(QStringLiteral("user-editor-roles"));
            auto* holder = new QVBoxLayout(rolesHolder_);
            holder->setContentsMargins(0, 0, 0, 0);
            QPointer<UserEditorViewModel> editor(editor_);
            roles_ = new UserRolesField(*editor_->roleOptions(), isNew, [editor](OrderedSet<DomainId> ids) {
                if (editor) {
                    editor->setRoleIds(std::move(ids));
                }
            });
            holder->addWidget(roles_);
            rolesSlot_->addWidget(rolesHolder_);
            // Remembering the generation keeps the field, and the selection in it, through syncs
            // caused by anything other than a reload. With 1 stored, further syncs at 1 skip this
            // block and generation 2 rebuilds.
            rolesShown_ = editor_->rolesGeneration();
        }
        if (roles_) {
            roles_->setEditable(editor_->rolesEditable() && !saving);
        }
        // The note needs a failed list load as well as absent options, so it does not show merely
        // because loading has not produced options yet.
        const bool listsFailed = editor_->usersViewModel() && editor_->usersViewModel()->filterOptionsError();
        unavailable_->setVisible(editor_->profileEditable() && !editor_->loadingAssignments() && !options && listsFailed);
        // During the constructor's sync there is no parent, hence no dialog to find; the initial
        // save state comes from `params.canSave` instead.
        if (auto* dialog = findDialog()) {
            dialog->setCanSave(editor_->canSave());
        }
    }

    bool validate()
    {
        bool valid = true;
        // Assignments are checked only while the profile may be edited, so someone who may change
        // just the roles is not held up by rows they cannot correct.
        if (assignments_ && editor_ && editor_->profileEditable()) {
            valid = assignments_->validate() && valid;
        }
        if (roles_) {
            // The call stands left of `&&` so it runs even when the assignments failed, letting
            // both inputs be checked in one pass.
            valid = roles_->validate() && valid;
        }
        return valid;
    }

private:
    QLabel* note(const QString& text, const QString& key)
    {
        auto* label = new QLabel(text);
        label->setObjectName(key);
        label->setWordWrap(true);
        column_->addWidget(label);
        return label;
    }
    EditorDialog* findDialog() const
    {
        // Walks up through the ancestors at call time, since the content is created without a
        // parent and placed in the dialog afterwards.
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<EditorDialog*>(w)) {
                return dialog;
            }
        }
        return nullptr;
    }

    QPointer<UserEditorViewModel> editor_;
    QVBoxLayout* column_;
    QLabel* assignmentsLoading_;
    QVBoxLayout* assignmentsSlot_;
    UserAssignmentsEditor* assignments_ = nullptr;
    UserAssignmentsValue* readOnly_;
    QLabel* rolesLoading_;
    InputErrorText* rolesError_;
    AppButton* retry_;
    QVBoxLayout* rolesSlot_;
    QWidget* rolesHolder_ = nullptr;
    UserRolesField* roles_ = nullptr;
    int rolesShown_ = 0;
    QLabel* unavailable_;
    bool saving_ = false;
};

} // namespace

QCoro::Task<void> showStaffAccountEditor(QWidget* context, UserEditorViewModel* editor,
                                         std::optional<StaffEditorActions> actions)
{
    const std::optional<UserEntry>& user = editor->user();
    const bool isNew = !user;
    EditorDialogParams params;
    params.title = isNew ? QStringLiteral("添加用户") : QStringLiteral("用户信息");
    const QString phone = user ? user->phone : QString();
    EditField phoneField{QStringLiteral("phone"),
                         phone.isEmpty() ? QStringLiteral("手机号（可选）") : QStringLiteral("手机号"),
                         phone,
                         nullptr,
                         std::nullopt,
                         32,
                         {}};
    if (isNew) {
        phoneField.validator = [](const QString& text) { return optionalPhoneError(text); };
    } else {
        // An unchanged number passes without the format check, so an old entry does not block
        // other edits. With "123" stored, " 123 " is accepted after trimming, while "124" goes to
        // `phoneError`. With nothing stored, a blank input also matches and passes.
        phoneField.validator = [phone](const QString& text) -> std::optional<QString> {
            return text.trimmed() == phone ? std::nullopt : phoneError(text);
        };
    }
    EditField nickname{QStringLiteral("nickname"), QStringLiteral("姓名"), user ? user->nickname : QString(),
                       [](const QString& text) { return userNameError(text); }, std::nullopt, 80, {}};
    // Typing is filtered for a new name; an existing name is left to the validator alone.
    if (isNew) {
        nickname.inputFormatters = {userNameInputFormatter};
    }
    params.fields = {
        phoneField,
        nickname,
        EditField{QStringLiteral("staff_no"), QStringLiteral("工号（可选）"), user ? user->staffNo.value_or(QString()) : QString(),
                  nullptr, std::nullopt, 32, {}},
        EditField{QStringLiteral("email"), QStringLiteral("邮箱（可选）"), user ? user->email.value_or(QString()) : QString(),
                  nullptr, std::nullopt, 128, {}},
    };
    QPointer<UserEditorViewModel> guard(editor);
    params.extraContent = [guard]() -> QWidget* { return new StaffEditorContent(guard); };
    // Both casts rely on `extraContent` above creating a `StaffEditorContent`; changing the type
    // there means changing them too.
    params.syncExtraContent = [](QWidget* content, bool saving) { static_cast<StaffEditorContent*>(content)->sync(saving); };
    params.validateExtraContent = [](QWidget* content) { return static_cast<StaffEditorContent*>(content)->validate(); };
    // Extra actions belong to an existing account, so any that are passed for a new one are
    // ignored.
    if (actions && !isNew) {
        params.extraActions = [guard, build = actions->build]() { return guard ? build(guard) : QList<QWidget*>(); };
        params.syncExtraActions = actions->sync;
    }
    params.sectioned = !isNew;
    // Read-only needs both rights to be absent. With roles editable but the profile not,
    // `readOnly` is false and `fieldsLocked` true, so the roles can still be changed and saved.
    params.readOnly = !editor->profileEditable() && !editor->rolesEditable();
    params.fieldsLocked = !editor->profileEditable();
    params.canSave = editor->canSave();
    // Closing the dialog also disposes the view model, so a caller should not expect to go on
    // using it after the await.
    params.onDispose = [guard] {
        if (guard) {
            guard->dispose();
        }
    };
    params.viewModel = editor->form();
    co_await showEditorDialog(context, std::move(params));
}

} // namespace tenancy
