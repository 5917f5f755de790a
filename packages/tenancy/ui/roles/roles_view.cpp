/*
 * Lists the company's roles in a table and starts the actions on them: creating, switching on or
 * off, showing in the sidebar, granting permissions, assigning users and deleting. The model's
 * changed signal leads to sync, which sets the toolbar and picks between the table area and a
 * notice for missing read rights. ResourceBody hands the role list to buildTable, and cell turns
 * each role into widgets whose handlers depend on the user's rights and on what the model is
 * doing. The actions are coroutines that open a dialog first and then work through the model.
 */
#include "tenancy/ui/roles/roles_view.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/core/management_status.h"
#include "tenancy/ui/core/selection_dialog.h"
#include "tenancy/ui/roles/role_users_dialog.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_value.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// The order must match the headers and columns in buildTable. The last three are also the ones
// pinned there, so a new column at the end would change which stay in view.
enum Column { kName, kKind, kDescription, kStatus, kSidebar, kActions };

// The 操作 cell: "权限管理", "用户授权" and "删除角色" in a row that wraps.
class RoleActions : public QWidget {
public:
    // The buttons start without handlers; cell gives them names, visibility and handlers for the
    // role of their row. They belong to this widget through its layout, so the public pointers
    // stay valid as long as it lives.
    RoleActions()
    {
        auto* row = new FlowLayout(this, 4, 4);
        edit = new ActionButton(QStringLiteral("权限管理"), nullptr);
        assign = new ActionButton(QStringLiteral("用户授权"), nullptr);
        remove = new ActionButton(QStringLiteral("删除角色"), nullptr, ActionButton::Options{.danger = true});
        row->addWidget(edit);
        row->addWidget(assign);
        row->addWidget(remove);
    }
    ActionButton* edit;
    ActionButton* assign;
    ActionButton* remove;
};

} // namespace

RolesView::RolesView(RolesViewModel* viewModel, QWidget* header, QWidget* parent) : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("roles-view"));
    ManagementToolbarParams toolbar;
    toolbar.searchKey = QStringLiteral("management-search");
    toolbar.placeholder = QStringLiteral("搜索角色名称");
    toolbar.createLabel = QStringLiteral("添加");
    toolbar_ = new ManagementToolbar(toolbar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The notice and the table body share this column, and sync shows exactly one of them.
    noRight_ = new QLabel(QStringLiteral("当前角色没有角色列表查看权限"));
    noRight_->setObjectName(QStringLiteral("roles-no-right"));
    noRight_->setAlignment(Qt::AlignCenter);
    column->addWidget(noRight_, 1);
    body_ = ResourceBody::of<QList<RoleEntry>>(
        viewModel, [this](const QList<RoleEntry>& roles, QWidget* previous) { return buildTable(roles, previous); });
    column->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkPanel(content, header, {toolbar_}));
    connect(viewModel, &RolesViewModel::changed, this, &RolesView::sync);
    // Applies the user's rights to the toolbar and the notice before the first signal arrives.
    sync();
}

void RolesView::sync()
{
    if (!model_) {
        return;
    }
    RolesViewModel* vm = model_;
    // Begins with the current parameters, so the search key, placeholder and create label from the
    // constructor are kept.
    ManagementToolbarParams toolbar = toolbar_->params();
    toolbar.showSearch = vm->canRead();
    toolbar.onSearch = [vm](const QString& text) { vm->search(text); };
    // Without the right to create, the toolbar gets no create handler; a handler from an earlier
    // sync is cleared the same way.
    toolbar.onCreate = vm->canCreate() ? std::function<void()>([this] { openCreate(); }) : nullptr;
    toolbar_->setParams(toolbar);
    noRight_->setVisible(!vm->canRead());
    body_->setVisible(vm->canRead());
}

// Creates the table on the first call and returns the same widget afterwards with new parameters.
// table_ is set only when there is nothing to reuse, as it otherwise already points at `previous`.
QWidget* RolesView::buildTable(const QList<RoleEntry>& roles, QWidget* previous)
{
    if (previous == nullptr) {
        table_ = new ManagementTable;
        table_->setObjectName(QStringLiteral("roles-table"));
        previous = table_;
    }
    // Turns a function that reads a role into one that takes a row number, so row 2 reads
    // roles.at(2). The list is captured by value because the table keeps these functions after the
    // `roles` reference has ended.
    const auto text = [roles](std::function<QString(const RoleEntry&)> of) {
        return [roles, of](int row) -> std::optional<QString> { return of(roles.at(row)); };
    };
    ManagementTableParams params;
    params.headers = {QStringLiteral("角色"), QStringLiteral("类型"), QStringLiteral("说明"), QStringLiteral("状态"),
                      QStringLiteral("侧栏显示"), QStringLiteral("操作")};
    params.columns = {
        TableColumn::growing(80, 220, text([](const RoleEntry& r) { return r.name; })),
        TableColumn::fixed(110),
        TableColumn::growing(160, std::numeric_limits<double>::infinity(),
                             text([](const RoleEntry& r) { return r.description.value_or(QString()); })),
        TableColumn::fixed(120),
        TableColumn::fixed(120),
        TableColumn::fixed(300),
    };
    params.rowCount = static_cast<int>(roles.size());
    // A role's state, its sidebar switch and its actions stay in view.
    params.pinnedColumns = 3;
    params.showIndex = true;
    // The list comes whole and not in pages, so numbering starts at 1 on every update.
    params.indexStart = 1;
    params.autoRowHeight = true;
    params.rowKey = [roles](int row) { return QStringLiteral("role-row-") + roles.at(row).id.value(); };
    params.cellBuilder = [this, roles](int row, int column, QWidget* previousCell) {
        return cell(roles.at(row), column, previousCell);
    };
    table_->sync(params);
    return previous;
}

// Fills one cell, reusing `previous` when it has the right type. Since a reused widget may come
// from another role, its key, value and handlers are all set again. Handlers capture the role by
// value, as the reference is valid only during this call.
QWidget* RolesView::cell(const RoleEntry& role, int column, QWidget* previous)
{
    RolesViewModel* vm = model_;
    // The two switches need the model to be neither loading nor changing something. The action
    // buttons further down wait only for changes, so their dialogs can be opened during a reload.
    const bool idle = !vm->loading() && !vm->mutating();
    const QPointer<RolesView> self(this);
    switch (column) {
    case kName:
        return TableValue::reuse(previous, role.name);
    case kKind:
        // Any kind other than CUSTOM is shown as built in.
        return TableValue::reuse(previous, role.kind == QLatin1String("CUSTOM") ? QStringLiteral("自定义角色")
                                                                               : QStringLiteral("平台内置角色"));
    case kDescription:
        return TableValue::reuse(previous, role.description.value_or(QString()));
    case kStatus: {
        auto* status = dynamic_cast<ManagementStatus*>(previous);
        if (status == nullptr) {
            status = new ManagementStatus;
        }
        status->setSwitchKey(QStringLiteral("role-status-") + role.id.value());
        // Stays empty when the status may not be changed now; the cell then shows the status with
        // no action behind it.
        ManagementStatus::Toggle toggle;
        if (idle && vm->canUpdate(role)) {
            // coroutine-closure: kept alive by ManagementStatus's launch
            toggle = [self, role]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->changeStatus(role);
                }
            };
        }
        status->sync(role.status, role.name, false, toggle);
        return status;
    }
    case kSidebar: {
        auto* sidebar = dynamic_cast<LabeledSwitch*>(previous);
        if (sidebar == nullptr) {
            sidebar = new LabeledSwitch;
        }
        sidebar->setSwitchKey(QStringLiteral("role-sidebar-") + role.id.value());
        sidebar->setValue(role.showInSidebar);
        sidebar->setLabel(role.showInSidebar ? QStringLiteral("显示") : QStringLiteral("隐藏"));
        sidebar->setSemanticsLabel(role.name + QStringLiteral("侧栏显示"));
        std::function<void(bool)> onChanged;
        // As with the status, the handler is left empty unless the model is idle and this role may
        // be configured.
        if (idle && vm->canConfigureSidebar(role)) {
            const QPointer<RolesViewModel> model(vm);
            onChanged = [self, model, role](bool) {
                if (!self || !model) {
                    return;
                }
                // The message is chosen from the value before the change: a role that was visible
                // reports that it is now hidden.
                runSwitchAction(
                    // coroutine-closure: kept alive by runSwitchAction
                    self, [model, role]() -> QCoro::Task<bool> {
                        co_return model ? co_await model->toggleSidebarVisibility(role) : false;
                    },
                    model, role.showInSidebar ? QStringLiteral("侧栏角色已隐藏") : QStringLiteral("侧栏角色已显示"));
            };
        }
        // Also called with an empty handler, which clears one left by an earlier role.
        sidebar->setOnChanged(onChanged);
        return sidebar;
    }
    default: {
        auto* actions = dynamic_cast<RoleActions*>(previous);
        if (actions == nullptr) {
            actions = new RoleActions;
        }
        const bool free = !vm->mutating();
        const QString id = role.id.value();
        actions->edit->setObjectName(QStringLiteral("role-permissions-") + id);
        // Visibility is decided for the table as a whole, the handler for each role. A button can
        // thus be shown in every row and yet have no handler in some, which keeps the rows alike.
        actions->edit->setVisible(vm->showEdit());
        actions->edit->setOnPressed(free && vm->canAuthorize(role)
                                        ? std::function<void()>([this, role] { openPermissions(role); })
                                        : std::function<void()>());
        actions->assign->setObjectName(QStringLiteral("role-users-") + id);
        actions->assign->setVisible(vm->showAssign());
        actions->assign->setOnPressed(free && vm->canAssign(role)
                                          ? std::function<void()>([this, role] { openUsers(role); })
                                          : std::function<void()>());
        actions->remove->setObjectName(QStringLiteral("role-delete-") + id);
        actions->remove->setVisible(vm->showDelete());
        actions->remove->setOnPressed(free && vm->canDelete(role)
                                          ? std::function<void()>([this, role] { confirmDelete(role); })
                                          : std::function<void()>());
        return actions;
    }
    }
}

QCoro::Task<void> RolesView::openCreate()
{
    if (!model_) {
        co_return;
    }
    // A guarded copy for the submit closure, which runs later and must not rely on the view or the
    // model still being there.
    QPointer<RolesViewModel> vm = model_;
    EditorDialogParams params;
    params.title = QStringLiteral("添加角色");
    params.description = QStringLiteral("角色只属于当前公司，需手动分配给用户。");
    EditField name;
    name.key = QStringLiteral("name");
    name.label = QStringLiteral("角色名称");
    // Only the name is checked for content; the description has no validator and may stay empty.
    name.validator = [](const QString& value) { return requiredText(value); };
    name.maxLength = 80;
    EditField description;
    description.key = QStringLiteral("description");
    description.label = QStringLiteral("说明（可选）");
    description.maxLength = 255;
    params.fields = {name, description};
    // coroutine-closure: kept alive by keepClosure
    params.onSubmit = foundation::keepClosure([vm](EditorValues values) -> QCoro::Task<void> {
        // Throwing tells the caller that nothing was saved; a plain return would look like a
        // finished submit.
        if (!vm) {
            throw ApiFailure(QStringLiteral("无权创建角色"));
        }
        co_await vm->saveRole(std::move(values));
    });
    co_await showEditorDialog(this, std::move(params));
}

// Asks for confirmation, then toggles the role's status. The role is taken by value because a
// coroutine keeps its parameters across the await, whereas a reference could dangle once the table
// is refreshed.
QCoro::Task<void> RolesView::changeStatus(RoleEntry role)
{
    // Any status other than ENABLED counts as off, so the action enables it. The same flag selects
    // the question and the success message, which keeps the two in agreement.
    const bool enabling = role.status != QLatin1String("ENABLED");
    const QString message =
        enabling ? QStringLiteral("启用角色“") + role.name +
                       QStringLiteral("”？已分配该角色的账号将恢复该角色在公司当前有效授权范围内的功能权限。")
                 : QStringLiteral("该角色提供的功能权限将不可访问，确认要禁用角色“") + role.name + QStringLiteral("”？");
    const QPointer<RolesView> self(this);
    const bool confirmed = co_await confirmAction(this, message);
    // The view or model may have gone while the question was open. `self` is tested before its
    // model_ is read, and from here on the code goes through `self` instead of `this`.
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    QPointer<RolesViewModel> vm = self->model_;
    co_await runSwitchAction(
        // coroutine-closure: kept alive by runSwitchAction
        self, [vm, role]() -> QCoro::Task<bool> { co_return vm ? co_await vm->toggleStatus(role) : false; }, vm,
        enabling ? QStringLiteral("启用成功") : QStringLiteral("禁用成功"));
}

// Follows the order of changeStatus: ask, check that view and model still exist, then act.
// Declining leaves the role untouched.
QCoro::Task<void> RolesView::confirmDelete(RoleEntry role)
{
    const QPointer<RolesView> self(this);
    const bool confirmed = co_await confirmAction(this, QStringLiteral("确认要删除角色“") + role.name + QStringLiteral("”？"));
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    co_await self->model_->remove(role);
}

QCoro::Task<void> RolesView::openPermissions(RoleEntry role)
{
    if (!model_) {
        co_return;
    }
    // The model creates the selection for this role, and the dialog takes care of choosing and
    // saving it.
    co_await showSelectionDialog(this, model_->permissionSelection(role), QStringLiteral("授权保存成功"),
                                 std::chrono::milliseconds(800));
}

QCoro::Task<void> RolesView::openUsers(RoleEntry role)
{
    if (!model_) {
        co_return;
    }
    // userAssignment supplies the view model for this role's users. showRoleUsersDialog takes
    // charge of it, also when the dialog is never created, so it must not be freed here.
    co_await showRoleUsersDialog(this, model_->userAssignment(role));
}

} // namespace tenancy
