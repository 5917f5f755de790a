/*
 * Shows the accounts of one role in a dialog where each can be assigned to the role or taken off
 * it. showRoleUsersDialog opens it and settles who frees the view model; the dialog becomes the
 * model's parent and starts it when first shown. Pages from the model pass through ResourceBody to
 * buildTable, which creates the table once and afterwards updates it, and cell fills the single
 * cells. The model's changed signal leads to sync, which refreshes the toolbar.
 */
#include "tenancy/ui/roles/role_users_dialog.h"
#include "foundation/ui/table/paged_table.h"

#include "tenancy/ui/core/management_status.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"

#include <QLabel>

#include <QVBoxLayout>

namespace tenancy {

using namespace foundation;

namespace {
// The order must match the headers and the column list in buildTable, since cell receives the
// column as a plain number. kBinding has no case of its own and lands in the default branch there.
enum Column { kNickname, kPhone, kStaffNo, kStatus, kBinding };

// `effective` counts only for an assigned role: assigned without effect reads "已分配（未生效）", while an
// unassigned one reads "未分配" whatever `effective` says.
QString bindingLabel(const RoleBindingCapabilities& binding)
{
    if (!binding.assigned) {
        return QStringLiteral("未分配");
    }
    return binding.effective ? QStringLiteral("已分配") : QStringLiteral("已分配（未生效）");
}
} // namespace

RoleUsersDialog::RoleUsersDialog(RoleUsersViewModel* viewModel, QWidget* parent) : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("role-users-dialog"));
    setAccessibleName(QStringLiteral("分配用户 · ") + model_->role().name);
    // As a child of the dialog the model is deleted by QObject's destructor, which runs after the
    // dialog's own destructor body. The dispose call there therefore still finds it alive.
    model_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    ManagementToolbarParams toolbar;
    toolbar.searchKey = QStringLiteral("management-search");
    toolbar.placeholder = QStringLiteral("搜索用户昵称、手机号或工号");
    toolbar_ = new ManagementToolbar(toolbar);
    // Closing from the header gives the dialog the result false.
    column->addWidget(new AppDialogHeader(toolbar_, nullptr, [this] { closeAppDialog(this, false); }));

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("role-users-box"));
    // The fixed size keeps the dialog from resizing when the body changes its content or a page
    // has fewer rows.
    box->setFixedSize(760, 450);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    body_ = ResourceBody::of<PageResult<RoleUserEntry>>(
        model_, [this](const PageResult<RoleUserEntry>& page, QWidget* previous) { return buildTable(page, previous); });
    inner->addWidget(body_);
    column->addWidget(box);
    connect(model_, &RoleUsersViewModel::changed, this, &RoleUsersDialog::sync);
    sync();
}

RoleUsersDialog::~RoleUsersDialog() { model_->dispose(); }

void RoleUsersDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again, so the flag keeps the model from
    // being initialized twice.
    if (!started_) {
        started_ = true;
        model_->initialize();
    }
}

void RoleUsersDialog::sync()
{
    RoleUsersViewModel* vm = model_;
    // Begins with the current parameters, which keeps the search key and placeholder set in the
    // constructor.
    ManagementToolbarParams toolbar = toolbar_->params();
    toolbar.showSearch = vm->canRead();
    toolbar.enabled = !vm->mutating();
    toolbar.onSearch = [vm](const QString& text) { vm->search(text); };
    toolbar_->setParams(toolbar);
}

QWidget* RoleUsersDialog::buildTable(const PageResult<RoleUserEntry>& page, QWidget* previous)
{
    QWidget* holder = previous;
    // With no widget to reuse, a new paged table is made and table_ and pagination_ are pointed at
    // its parts. Otherwise both still point into `previous`, which is why they are set only here.
    if (holder == nullptr) {
        auto* paged = new foundation::PagedTable(QStringLiteral("role-users"));
        table_ = paged->table();
        pagination_ = paged->pagination();
        holder = paged;
    }
    RoleUsersViewModel* vm = model_;
    // The closures below are kept by the table after this call returns, so they capture this list
    // and not the `page` reference.
    const QList<RoleUserEntry> rows = page.items;
    const auto text = foundation::columnTextOf(rows);
    ManagementTableParams params;
    params.headers = {QStringLiteral("用户昵称"), QStringLiteral("手机号"), QStringLiteral("工号"), QStringLiteral("账号状态"),
                      QStringLiteral("操作")};
    params.columns = {
        TableColumn::growing(100, std::numeric_limits<double>::infinity(), text([](const RoleUserEntry& r) { return r.user.nickname; })),
        TableColumn::growing(90, 140, text([](const RoleUserEntry& r) {
                                 return r.user.phone.isEmpty() ? QStringLiteral("暂无") : r.user.phone;
                             })),
        TableColumn::growing(64, 140, text([](const RoleUserEntry& r) { return r.user.staffNo.value_or(QString()); })),
        TableColumn::fixed(90),
        TableColumn::fixed(150),
    };
    // "已分配（未生效）" beside its switch needs nearly all of the fixed 150.
    params.columnPadding = {{kBinding, QMargins(4, 0, 4, 0)}};
    params.rowCount = static_cast<int>(rows.size());
    params.showIndex = true;
    // Numbers run on across pages: page 3 with 20 rows each starts at (3 - 1) * 20 + 1 = 41.
    params.indexStart = static_cast<int>((page.page - 1) * page.pageSize + 1);
    params.rowKey = [rows](int row) { return QStringLiteral("role-user-row-") + rows.at(row).user.id.value(); };
    params.cellBuilder = [this, rows](int row, int column, QWidget* previousCell) {
        return cell(rows.at(row), column, previousCell);
    };
    table_->sync(params);

    pagination_->setParams(foundation::pagingOf(vm, page, vm->loading() || vm->mutating()));
    return holder;
}

// Fills one cell, reusing `previous` where it fits. A reused widget may have shown another user
// before, so each property that depends on the row is set again on every call.
QWidget* RoleUsersDialog::cell(const RoleUserEntry& row, int column, QWidget* previous)
{
    switch (column) {
    case kNickname:
        return TableValue::reuse(previous, row.user.nickname);
    case kPhone:
        return TableValue::reuse(previous, row.user.phone.isEmpty() ? QStringLiteral("暂无") : row.user.phone);
    case kStaffNo:
        return TableValue::reuse(previous, row.user.staffNo.value_or(QString()));
    case kStatus:
        return TableValue::reuse(previous, row.user.status == QLatin1String("ENABLED") ? QStringLiteral("启用")
                                                                                      : QStringLiteral("禁用"));
    default: {
        // The cast gives null both for no previous widget and for one of another type; either way
        // a new switch is made.
        auto* binding = dynamic_cast<LabeledSwitch*>(previous);
        if (binding == nullptr) {
            binding = new LabeledSwitch;
            binding->labelText()->setFont(AppTheme::font(12));
        }
        RoleUsersViewModel* vm = model_;
        const bool allowed = vm->canChange(row);
        binding->setSwitchKey(QStringLiteral("role-user-") + row.user.id.value());
        binding->setValue(row.binding.assigned);
        binding->setLabel(bindingLabel(row.binding));
        binding->setSemanticsLabel(row.user.nickname + QStringLiteral("：") +
                                   (row.binding.assigned ? QStringLiteral("已分配") : QStringLiteral("未分配")));
        // The tooltip explains why the switch cannot be changed: the binding's own reason if it
        // has one, else a general text. It is emptied when the change is allowed, so no old reason
        // stays behind.
        binding->setToolTip(allowed ? QString() : row.binding.reason.value_or(QStringLiteral("当前不可更改此绑定")));
        binding->switchButton()->setToolTip(binding->toolTip());
        std::function<void(bool)> onChanged;
        // The handler stays empty during a load or another change, so two changes cannot be
        // started from this table at once.
        if (allowed && !vm->mutating() && !vm->loading()) {
            const QPointer<RoleUsersViewModel> model(vm);
            const QPointer<QWidget> context(this);
            // The switch's new position is ignored, since toggle works from the captured row. Both
            // pointers are tested because the handler can outlive the dialog or the model.
            onChanged = [model, context, row](bool) {
                if (!model || !context) {
                    return;
                }
                // The success text follows from the state before the change: an assigned row
                // reports the removal, an unassigned one the assignment.
                runSwitchAction(
                    // coroutine-closure: kept alive by runSwitchAction
                    context, [model, row]() -> QCoro::Task<bool> { co_return model ? co_await model->toggle(row) : false; },
                    model, row.binding.assigned ? QStringLiteral("取消分配角色成功") : QStringLiteral("分配角色成功"));
            };
        }
        // Set even when empty, to remove a handler left from an earlier row.
        binding->setOnChanged(onChanged);
        return binding;
    }
    }
}

QCoro::Task<std::optional<bool>> showRoleUsersDialog(QWidget* context, RoleUsersViewModel* viewModel)
{
    QPointer<RoleUsersViewModel> model(viewModel);
    bool built = false;
    // `built` can be captured by reference because it lives in this coroutine's frame, which stays
    // suspended here until the dialog has its result.
    auto result = co_await showAppDialog<bool>(context, [model, &built]() -> QWidget* {
        built = true;
        return new RoleUsersDialog(model);
    });
    // If the dialog was never created, nothing took the model over, so it is disposed and deleted
    // here. Once created, the dialog does both itself, and doing it here as well would dispose the
    // model twice.
    if (!built && model) {
        model->dispose();
        model->deleteLater();
    }
    co_return result;
}

} // namespace tenancy
