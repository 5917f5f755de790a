/*
 * Lists accounts in a paged table with department and position filters, and runs the row actions:
 * edit, permissions, status switch, deletion and password reset. The view model holds the data;
 * its changed signal leads to sync(), which rewrites filters, toolbar and visibility, while
 * ResourceBody calls buildTable() for a loaded page and the table asks cell() for its contents.
 * Actions are coroutines, and the view or the model may be gone after any suspension, so they hold
 * QPointers and test them after waiting. The model's loading and mutating states switch off
 * whatever would start a second operation.
 */
#include "tenancy/ui/users/users_view.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/ui/table/paged_table.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/core/management_status.h"
#include "tenancy/ui/users/staff_account_editor.h"
#include "tenancy/ui/users/user_assignments.h"
#include "tenancy/ui/users/user_permissions_dialog.h"
#include "tenancy/view_models/users/user_editor_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/table/table_value.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {

// These are indexes into the headers and columns built in buildTable() and the cases of cell(), so
// all three must keep the same order.
enum Column { kUsername, kNickname, kPhone, kEmail, kStaffNo, kAssignments, kStatus, kActions };

// Text of blanks only counts as missing, but other text is returned untrimmed. The column
// measuring uses it as well as the cells, so widths are computed from what is shown.
QString orNone(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty() ? *text : QStringLiteral("暂无");
}

QString filterKey(const char* name, const std::optional<DomainId>& id)
{
    // The name changes with the selection: department 7 gives "user-department-filter-7", and no
    // selection leaves the part after the last dash out. Both arguments are replaced in one step,
    // so a percent sign in an id is not taken for a placeholder.
    return QStringLiteral("user-%1-filter-%2").arg(QLatin1String(name), id ? id->value() : QString());
}

// The 操作 cell: "编辑" (or a disabled one) and "权限".
class RowActions : public QWidget {
public:
    // The buttons start without handlers; cell() sets names, visibility and handlers each time it
    // fills the row.
    RowActions()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        edit = new ActionButton(QStringLiteral("编辑"), nullptr);
        permissions = new ActionButton(QStringLiteral("权限"), nullptr);
        row->addWidget(edit);
        row->addWidget(permissions);
        row->addStretch(1);
    }
    ActionButton* edit;
    ActionButton* permissions;
};

} // namespace

UsersView::UsersView(UsersViewModel* viewModel, QWidget* header, QWidget* parent) : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("users-view"));
    departmentFilter_ = new AppDropdownField<QString>;
    positionFilter_ = new AppDropdownField<QString>;
    // No caption on screen: the names a screen reader gives the two filters.
    departmentFilter_->setAccessibleName(QStringLiteral("部门"));
    positionFilter_->setAccessibleName(QStringLiteral("岗位"));
    // Only the width is set here. sync() starts from the field's current params and replaces
    // value, entries and handler, so the width survives each refresh.
    for (auto* filter : {departmentFilter_, positionFilter_}) {
        InputDecoration decoration;
        decoration.width = 180;
        AppDropdownFieldParams<QString> params;
        params.decoration = decoration;
        filter->setParams(params);
    }
    ManagementToolbarParams toolbar;
    toolbar.searchKey = QStringLiteral("management-search");
    toolbar.placeholder = QStringLiteral("搜索姓名、用户名、手机号、工号");
    toolbar.leading = {departmentFilter_, positionFilter_};
    toolbar_ = new ManagementToolbar(toolbar);
    retry_ = AppButton::textButton(QStringLiteral("重试部门岗位"));
    retry_->setObjectName(QStringLiteral("users-retry-organization"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    noRight_ = new QLabel(QStringLiteral("当前角色没有用户列表查看权限"));
    noRight_->setObjectName(QStringLiteral("users-no-right"));
    noRight_->setAlignment(Qt::AlignCenter);
    column->addWidget(noRight_, 1);
    body_ = ResourceBody::of<PageResult<UserEntry>>(
        viewModel, [this](const PageResult<UserEntry>& page, QWidget* previous) { return buildTable(page, previous); });
    column->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkPanel(content, header, {toolbar_, retry_}));
    // The department and position lists' failures are toasted by the screen itself.
    new ErrorToastListener(this, viewModel, [model = QPointer<UsersViewModel>(viewModel)]() -> std::optional<QString> {
        // The closure outlives this constructor, so it holds a QPointer and reports no error once
        // the model is gone.
        return model ? model->filterOptionsError() : std::nullopt;
    });
    connect(viewModel, &UsersViewModel::changed, this, &UsersView::sync);
    // The signal covers only later changes; this call brings the controls into line with the
    // model's present state.
    sync();
}

// Read when cells are built and decides whether their handlers are set, so a row does not start an
// action while the list is loading or another change is running.
bool UsersView::rowActionsEnabled() const { return model_ && !model_->mutating() && !model_->loading(); }

void UsersView::sync()
{
    if (!model_) {
        return;
    }
    UsersViewModel* vm = model_;
    const bool idle = !vm->loading() && !vm->mutating();
    const bool filters = vm->canRead() && vm->canReadOrganization();
    const auto& options = vm->filterOptions();
    // A filter can be used only when the model is idle and its lists have arrived. Until then the
    // current value stays displayed but has no handler.
    const bool listsReady = idle && !vm->loadingFilterOptions() && options.has_value();

    AppDropdownFieldParams<QString> department = departmentFilter_->params();
    // No selection is passed as QString(), the key of the first entry, so the field then shows
    // "全部部门".
    department.value = vm->departmentFilter() ? vm->departmentFilter()->value() : QString();
    department.entries = {AppDropdownEntry<QString>(QString(), QStringLiteral("全部部门"))};
    if (options) {
        const auto paths = departmentPaths(options->departments);
        for (const DirectoryEntry& entry : options->departments) {
            // The label is the department's path, which tells apart departments of the same name;
            // an id without a path falls back to its own name.
            department.entries.append(AppDropdownEntry<QString>(entry.id.value(), paths.value(entry.id, entry.name)));
        }
    }
    department.onSelected = listsReady ? std::function<void(std::optional<QString>)>([vm](std::optional<QString> value) {
        vm->selectDepartment(value.value_or(QString()));
    })
                                       : nullptr;
    departmentFilter_->setParams(department);
    departmentFilter_->setObjectName(filterKey("department", vm->departmentFilter()));

    AppDropdownFieldParams<QString> position = positionFilter_->params();
    position.value = vm->positionFilter() ? vm->positionFilter()->value() : QString();
    position.entries = {AppDropdownEntry<QString>(QString(), QStringLiteral("全部岗位"))};
    // Positions are offered only within the chosen department: with department 5 selected, those
    // whose parent is 5. Without a department the list holds just "全部岗位".
    if (options && vm->departmentFilter()) {
        for (const DirectoryEntry& entry : options->positions) {
            if (entry.parent == vm->departmentFilter()) {
                position.entries.append(AppDropdownEntry<QString>(entry.id.value(), entry.name));
            }
        }
    }
    // The extra condition keeps the position filter inert until a department is chosen, matching
    // its entries.
    position.onSelected = listsReady && vm->departmentFilter()
                              ? std::function<void(std::optional<QString>)>([vm](std::optional<QString> value) {
                                    vm->selectPosition(value.value_or(QString()));
                                })
                              : nullptr;
    positionFilter_->setParams(position);
    positionFilter_->setObjectName(filterKey("position", vm->positionFilter()));

    // Starts from the current params, so the search key, placeholder and leading filters set in
    // the constructor are kept.
    ManagementToolbarParams toolbar = toolbar_->params();
    toolbar.showSearch = vm->canRead();
    toolbar.showSearchButton = vm->canRead();
    toolbar.onSearch = [vm](const QString& text) { vm->search(text); };
    toolbar.createLabel = QStringLiteral("添加");
    // Without the right to create, the handler is null; a press otherwise opens the same editor as
    // a row's edit button, with no account given.
    toolbar.onCreate = vm->canCreate() ? std::function<void()>([this] { openEditor(std::nullopt); }) : nullptr;
    toolbar.enabled = idle;
    toolbar_->setParams(toolbar);
    // Filters only with both read rights; after the toolbar, which shows its leading controls.
    departmentFilter_->setVisible(filters);
    positionFilter_->setVisible(filters);

    retry_->setVisible(vm->filterOptionsError().has_value());
    // The button stays visible while a retry is loading if the error is still set, but pressing it
    // then does nothing, so requests do not pile up.
    retry_->setOnPressed(!vm->loadingFilterOptions() ? std::function<void()>([vm] { vm->loadOrganizationFilters(); })
                                                     : std::function<void()>());

    // The notice and the table body take turns: exactly one of them is set visible, by the read
    // right.
    noRight_->setVisible(!vm->canRead());
    body_->setVisible(vm->canRead());
}

QWidget* UsersView::buildTable(const PageResult<UserEntry>& page, QWidget* previous)
{
    // The spinner stands in its place on every reload, so the table is only
    // re-synced from a loaded page.
    QWidget* holder = previous;
    // The first loaded page creates the table; later pages reuse the holder, and table_ and
    // pagination_ keep pointing into it.
    if (holder == nullptr) {
        auto* paged = new foundation::PagedTable(QStringLiteral("users"));
        table_ = paged->table();
        pagination_ = paged->pagination();
        holder = paged;
    }
    UsersViewModel* vm = model_;
    // A copy for the closures below, which run after this call returned and could not rely on the
    // page reference. QList shares its data, so copying is cheap.
    const QList<UserEntry> rows = page.items;
    ManagementTableParams params;
    params.headers = {QStringLiteral("用户名"), QStringLiteral("昵称"), QStringLiteral("手机号"), QStringLiteral("邮箱"),
                      QStringLiteral("工号"), QStringLiteral("部门/岗位"), QStringLiteral("状态"), QStringLiteral("操作")};
    const auto text = foundation::columnTextOf(rows);
    params.columns = {
        TableColumn::growing(80, 200, text([](const UserEntry& u) { return orNone(u.username); })),
        TableColumn::growing(64, 160, text([](const UserEntry& u) { return u.nickname; })),
        TableColumn::growing(90, 140, text([](const UserEntry& u) { return orNone(u.phone); })),
        TableColumn::growing(80, 240, text([](const UserEntry& u) { return orNone(u.email); })),
        TableColumn::growing(64, 140, text([](const UserEntry& u) { return orNone(u.staffNo); })),
        TableColumn::growing(180, std::numeric_limits<double>::infinity(),
                             text([](const UserEntry& u) { return UserAssignmentsValue::measureText(u.assignments); })),
        TableColumn::fixed(120),
        TableColumn::fixed(160),
    };
    params.rowCount = static_cast<int>(rows.size());
    params.showIndex = true;
    // Numbering continues across pages: page 3 with 20 rows per page starts at (3 - 1) * 20 + 1 =
    // 41.
    params.indexStart = static_cast<int>((page.page - 1) * page.pageSize + 1);
    params.indexWidth = 60;
    params.autoRowHeight = true;
    params.buildInSlices = true;  // a page of 100 accounts is too much for one frame
    // Keyed by account id and not by row number, so a key still means the same account after a
    // sort or a reorder.
    params.rowKey = [rows](int row) { return QStringLiteral("user-row-") + rows.at(row).id.value(); };
    params.cellBuilder = [this, rows](int row, int column, QWidget* previousCell) {
        return cell(rows.at(row), column, previousCell);
    };
    params.sortableColumns = {kStaffNo};
    // An unset optional means no sorting, and no column is then marked; when set, its bool gives
    // the direction.
    if (vm->staffNoSort()) {
        params.sortColumnIndex = kStaffNo;
        params.sortAscending = *vm->staffNoSort();
    }
    params.onSort = [vm](int, std::optional<bool> ascending) {
        // Tested at the moment of the click, since the model may have become busy after the table
        // was last synced.
        if (!vm->loading() && !vm->mutating()) {
            vm->sortStaffNo(ascending);
        }
    };
    params.reorderEnabled = vm->canReorder();
    params.dragHandleColumn = 0;
    params.onReorder = [vm](int from, int to) {
        // Dropping a row back where it was would otherwise send a reorder that changes nothing.
        if (from != to) {
            vm->reorder(from, to);
        }
    };
    table_->sync(params);

    pagination_->setParams(foundation::pagingOf(vm, page, vm->loading() || vm->mutating()));
    return holder;
}

// Fills one cell, reusing the previous widget where its type fits. Rows are recycled for other
// accounts, so each reused widget gets all of its account-specific state set again.
QWidget* UsersView::cell(const UserEntry& user, int column, QWidget* previous)
{
    UsersViewModel* vm = model_;
    switch (column) {
    case kUsername:
        return TableValue::reuse(previous, orNone(user.username));
    case kNickname:
        return TableValue::reuse(previous, user.nickname);
    case kPhone:
        return TableValue::reuse(previous, orNone(user.phone));
    case kEmail:
        return TableValue::reuse(previous, orNone(user.email));
    case kStaffNo:
        return TableValue::reuse(previous, orNone(user.staffNo));
    case kAssignments: {
        // The cast gives null both for a missing widget and for one of another type; either way a
        // new one is made.
        auto* value = dynamic_cast<UserAssignmentsValue*>(previous);
        if (value == nullptr) {
            value = new UserAssignmentsValue;
        }
        value->setAssignments(user.assignments);
        return value;
    }
    case kStatus: {
        auto* status = dynamic_cast<ManagementStatus*>(previous);
        if (status == nullptr) {
            status = new ManagementStatus;
        }
        status->setSwitchKey(QStringLiteral("user-status-") + user.id.value());
        ManagementStatus::Toggle toggle;
        // Without permission, or while the model is busy, the toggle stays an empty function and
        // the cell only shows the status.
        if (rowActionsEnabled() && vm->canChangeStatus(user)) {
            // The closure can run after the view has gone, so it captures a QPointer and its own
            // copy of the account instead of this and a reference.
            const QPointer<UsersView> self(this);
            // coroutine-closure: kept alive by ManagementStatus's launch
            toggle = [self, user]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->changeStatus(user);
                }
            };
        }
        status->sync(user.status, user.nickname, user.deleted, toggle);
        return status;
    }
    // Handles kActions, the one column without a case of its own.
    default: {
        auto* actions = dynamic_cast<RowActions*>(previous);
        if (actions == nullptr) {
            actions = new RowActions;
        }
        const bool enabled = rowActionsEnabled();
        actions->edit->setObjectName(QStringLiteral("user-edit-") + user.id.value());
        // Hidden for a deleted account or when the editor may not be opened at all. When only the
        // right to update this account is lacking, the button stays visible without a handler and
        // its tooltip gives the reason.
        actions->edit->setVisible(!user.deleted && vm->canOpenEditor());
        const bool mayEdit = vm->canUpdate(user);
        actions->edit->setToolTip(mayEdit ? QString() : QStringLiteral("权限不足"));
        actions->edit->setOnPressed(enabled && mayEdit ? std::function<void()>([this, user] { openEditor(user); })
                                                       : std::function<void()>());
        actions->permissions->setObjectName(QStringLiteral("user-permissions-") + user.id.value());
        // Depends only on the model being idle, so permissions can also be looked up for accounts
        // that cannot be edited.
        actions->permissions->setOnPressed(enabled ? std::function<void()>([this, user] { showPermissions(user); })
                                                   : std::function<void()>());
        return actions;
    }
    }
}

// Takes the account by value: a coroutine keeps its parameters in its frame, whereas a reference
// to a table row could dangle once the list reloads during the confirmation.
QCoro::Task<void> UsersView::changeStatus(UserEntry user)
{
    // Any status other than ENABLED counts as off, so the switch then offers to enable.
    const bool enabling = user.status != QLatin1String("ENABLED");
    const QString action = enabling ? QStringLiteral("启用") : QStringLiteral("禁用");
    const QPointer<UsersView> self(this);
    const bool confirmed = co_await confirmAction(
        this, action + QLatin1Char(' ') + user.nickname + QStringLiteral("？该用户的现有会话将失效。"));
    // The confirmation may stay open for long. self has to be tested before model_, which is read
    // through it.
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    QPointer<UsersViewModel> vm = self->model_;
    // The closure answers false if the model has gone in the meantime. Model and account are
    // captured separately, so it does not need the view.
    co_await runSwitchAction(
        self,
        // coroutine-closure: kept alive by runSwitchAction
        [vm, user]() -> QCoro::Task<bool> { co_return vm ? co_await vm->toggleStatus(user) : false; }, vm,
        enabling ? QStringLiteral("启用成功") : QStringLiteral("禁用成功"));
}

QCoro::Task<void> UsersView::showPermissions(UserEntry user)
{
    // Both are captured by the loader in place of the view, which the request itself does not
    // need.
    QPointer<UsersViewModel> vm = model_;
    const DomainId id = user.id;
    // coroutine-closure: kept alive by keepClosure
    co_await showUserPermissionsDialog(this, user.nickname, foundation::keepClosure([vm, id]() -> QCoro::Task<QList<UserRoleEntry>> {
        // The loader may be called when the model is gone; it then fails with a message rather
        // than following a null pointer.
        if (!vm) {
            throw ApiFailure(QStringLiteral("没有查看用户权限"));
        }
        co_return co_await vm->rolePermissions(id);
    }));
}

// Finds the account's current row by id, because the list may have reloaded since the editor
// opened. If the loaded page no longer contains it, or there is no data, the opened copy serves
// instead.
UserEntry UsersView::latest(const UserEntry& opened) const
{
    if (model_) {
        if (const auto page = model_->data()) {
            for (const UserEntry& row : page->items) {
                if (row.id == opened.id) {
                    return row;
                }
            }
        }
    }
    return opened;
}

// Runs one editor session from opening to the follow-up after closing. Without an account it
// creates a new one; with an account it edits it and also offers deletion and password reset.
QCoro::Task<void> UsersView::openEditor(std::optional<UserEntry> user)
{
    // One editor at a time: a second press while one is open ends here, before editing_ is
    // touched, so it cannot reset the flag of the running session.
    if (editing_ || !model_) {
        co_return;
    }
    editing_ = true;
    const QPointer<UsersView> self(this);
    QPointer<UsersViewModel> vm = model_;
    try {
        // For a new account the right to create decides about the profile, and roles can always be
        // assigned; for an existing one each part has its own right.
        const bool profileEditable = user ? vm->canUpdate(*user) : vm->canCreate();
        const bool rolesEditable = user ? vm->canAssignRolesTo(*user) : true;
        // Kept alive past the dialog: complete() answers once the last save has ended.
        auto* editor = new UserEditorViewModel(vm, user, rolesEditable, profileEditable);
        // Releases the editor model on every way out, including an exception. deleteLater() puts
        // the deletion off to the event loop, so events and calls still under way are not cut
        // short.
        const std::unique_ptr<UserEditorViewModel, void (*)(UserEditorViewModel*)> owner(
            editor, [](UserEditorViewModel* e) { e->deleteLater(); });
        // Started before the dialog is shown and not awaited, so the dialog does not have to wait
        // for the options.
        editor->loadOptions();
        // Stays empty for a new account, which has nothing to delete or reset yet.
        std::optional<StaffEditorActions> actions;
        if (user) {
            const UserEntry opened = *user;
            actions = StaffEditorActions{
                [self, vm, opened](UserEditorViewModel* form) -> QList<QWidget*> {
                    QList<QWidget*> buttons;
                    // With view or model gone there is nothing to act on, so the editor gets no
                    // extra buttons.
                    if (!self || !vm) {
                        return buttons;
                    }
                    // Rights are checked against the current row, not the one the editor was
                    // opened with, whose status may have changed.
                    const UserEntry now = self->latest(opened);
                    QPointer<UserEditorViewModel> guard(form);
                    if (vm->canDelete(now)) {
                        auto* remove = new ActionButton(QStringLiteral("注销该账号"), nullptr, ActionButton::Options{.danger = true});
                        remove->setObjectName(QStringLiteral("delete-user-account"));
                        remove->setOnPressed([self, vm, guard, opened, remove] {
                            // The form belongs to this session and may already be deleted when the
                            // press arrives.
                            if (!guard) {
                                return;
                            }
                            // coroutine-closure: kept alive by runAction
                            guard->runAction([self, vm, opened, dialog = QPointer<QWidget>(remove)]() -> QCoro::Task<void> {
                                // Tested again, as the action has its own lifetime and its
                                // captures may have been cleared since the press.
                                if (!self || !vm) {
                                    co_return;
                                }
                                // Fetched anew at each press, so the name in the question and the
                                // account passed to remove() are up to date.
                                const UserEntry account = self->latest(opened);
                                // The sole administrator is left alone; the action ends before
                                // asking.
                                if (account.soleAdministrator) {
                                    co_return;
                                }
                                const bool confirmed = co_await confirmAction(
                                    dialog, QStringLiteral("是否真的要注销") + account.nickname + QStringLiteral("账号？\n") +
                                                QStringLiteral("账号注销后不可恢复，手机号保留用于历史追溯。"));
                                // dialog points to the button, which lives inside the editor, so
                                // it becomes null when the editor is closed and destroyed.
                                // Deletion is then dropped even after a yes.
                                if (!confirmed || !dialog || !vm) {
                                    co_return;
                                }
                                const bool removed = co_await vm->remove(account);
                                // Comes before the result is looked at: with the editor gone there
                                // is nothing left to close, and a failure is not raised from here.
                                if (!dialog) {
                                    co_return;
                                }
                                if (!removed) {
                                    // Leaves the action as an exception, so the editor stays open.
                                    // The model's message is preferred; the fixed text serves when
                                    // the model is gone or has none.
                                    throw ApiFailure(vm && vm->error() ? *vm->error() : QStringLiteral("账号注销失败，请重试"));
                                }
                                closeAppDialog(dialog, true);
                            });
                        });
                        buttons.append(remove);
                    }
                    // Independent of the deletion right, so either button can appear without the
                    // other.
                    if (vm->canResetPassword(now)) {
                        auto* reset = new ActionButton(QStringLiteral("重置密码"), nullptr, ActionButton::Options{.type = QStringLiteral("warning")});
                        reset->setObjectName(QStringLiteral("reset-user-password"));
                        reset->setOnPressed([self, vm, guard, opened, reset] {
                            if (!guard) {
                                return;
                            }
                            // coroutine-closure: kept alive by runAction
                            guard->runAction([self, vm, opened, dialog = QPointer<QWidget>(reset)]() -> QCoro::Task<void> {
                                if (!self || !vm) {
                                    co_return;
                                }
                                // As with deletion, the current row supplies the name to confirm
                                // and the account to reset.
                                const UserEntry account = self->latest(opened);
                                const bool confirmed = co_await confirmAction(
                                    dialog,
                                    QStringLiteral("是否确认重置") + account.nickname + QStringLiteral("账号的密码？\n") +
                                        QStringLiteral("重置成功后，该账号的所有登录会话将立即失效，用户下次登录时需自行设置密码。"),
                                    QStringLiteral("warning"));
                                if (!confirmed || !self || !dialog || !vm) {
                                    co_return;
                                }
                                co_await vm->resetPassword(account);
                                // The view may have closed during the request, so it is tested
                                // once more before it carries the toast. The editor stays open
                                // after a reset, unlike after a deletion.
                                if (self) {
                                    AppToast::success(self, QStringLiteral("重置密码成功"));
                                }
                            });
                        });
                        buttons.append(reset);
                    }
                    return buttons;
                },
                [](const QList<QWidget*>& buttons, bool busy) {
                    // Locks the buttons while the editor is busy, so a deletion or reset is not
                    // started during another action, and unlocks them afterwards.
                    for (QWidget* button : buttons) {
                        button->setEnabled(!busy);
                    }
                }};
        }
        // Suspends until the editor has been dealt with; editing_ stays true all the while.
        co_await showStaffAccountEditor(this, editor, actions);
        const std::optional<CreatedAccount> created = co_await editor->complete();
        // Has a value only when an account was created, so editing an existing one ends without
        // the extra dialog.
        if (created && self) {
            co_await showCreatedAccount(self, *created);
        }
    } catch (const std::exception& failure) {
        // Failures from any step above end here and are shown as a toast, provided the view still
        // exists to carry it.
        if (self) {
            AppToast::error(self, failureMessage(failure));
        }
    }
    // Placed after the try block so that success and failure both release the flag; without it the
    // editor could not be opened again. It goes through self because the view may have been
    // destroyed while waiting.
    if (self) {
        self->editing_ = false;
    }
}

} // namespace tenancy
