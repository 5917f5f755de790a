/*
 * Shows the paged list of companies and starts the actions on them: create, edit, switch status,
 * delete and open the module grants. A change in the view model runs sync(), which adapts toolbar
 * and visibility to the user's rights, while the resource body passes the loaded page to
 * buildTable() and on to cell(). Saving takes a longer path: openEditor() shows the form,
 * runSave() performs the save and leaves its outcome in a shared SaveRecord, and openEditor()
 * reads that after the dialog has closed to present a newly created account. Actions that wait for
 * the user check afterwards that the view and its model still exist.
 */
#include "tenancy/ui/tenants/tenants_view.h"
#include "foundation/ui/table/paged_table.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/core/management_status.h"
#include "tenancy/ui/tenants/tenant_grants_dialog.h"
#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/layout/placed_visibility.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/table/table_value.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <limits>

namespace tenancy {

using namespace foundation;

namespace {

// The order must match the headers and columns in buildTable(); kActions falls into the default
// branch of cell().
enum Column { kName, kCode, kModules, kStatus, kActions };

// Gives an empty value a visible mark, so a missing code doesn't look like a cell that failed to
// fill.
QString orDash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// The 权限模块 cell: a text button over the whole cell, with the summary in at
// most two lines beneath it and every module in its tooltip.
class ModulesCell : public QWidget {
public:
    ModulesCell()
    {
        text_ = new QLabel(this);
        text_->setWordWrap(true);
        text_->setTextFormat(Qt::PlainText);
        // The label lets mouse events through and the button is raised above it, so a press
        // anywhere in the cell reaches the button and its tooltip appears over the text as well.
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
        button = AppButton::textButton(QString(), this);
        // Short name; the whole list of modules is its description (the tooltip).
        button->setAccessibleName(QStringLiteral("权限模块"));
        button->raise();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // A constant hint keeps the length of the summary from influencing the cell size; the text is
    // cut to fit instead.
    QSize sizeHint() const override { return QSize(200, 60); }
    void setSummary(const QString& summary)
    {
        // Keeps the uncut summary, because a later resize must cut from the full text and not from
        // one already shortened.
        summary_ = summary;
        layoutParts();
    }
    AppButton* button;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        layoutParts();
    }

private:
    // Runs on a new summary and on each resize, since the place for the cut depends on the width.
    void layoutParts()
    {
        button->setGeometry(rect());
        const QRect area = rect().adjusted(8, 4, -8, -4);
        text_->setGeometry(area);
        // Two lines' worth of width, cut with an ellipsis.
        const QFontMetrics metrics(text_->font());
        // A floor for the width, so the first layout of a tiny or still unsized cell doesn't give
        // a negative length to cut to.
        const int width = std::max(40, area.width());
        // The budget is two lines less four average characters, slack for the space word wrapping
        // leaves at a line end. A cell 216 wide has an area of 200; with characters averaging 7
        // pixels the text is cut at 400 - 28 = 372.
        text_->setText(metrics.elidedText(summary_, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4));
    }
    QLabel* text_;
    QString summary_;
};

// Keeps both buttons for the life of the cell; cell() renames them and swaps their handlers when
// the widget is reused for another company.
class RowActions : public QWidget {
public:
    RowActions()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        edit = new ActionButton(QStringLiteral("编辑"), nullptr);
        remove = new ActionButton(QStringLiteral("删除"), nullptr, ActionButton::Options{.danger = true});
        row->addWidget(edit);
        row->addWidget(remove);
        row->addStretch(1);
    }
    ActionButton* edit;
    ActionButton* remove;
};

// The last save a company dialog started, awaited once the dialog closed.
struct SaveRecord {
    // Empty until the form is submitted for the first time. Each further attempt replaces it, so
    // after a failed try and a good one it holds the good one.
    std::optional<QFuture<std::optional<CreatedAccount>>> last;
    QString name;
};

// Runs one save and reports it twice: to the editor dialog through this task, and to openEditor()
// through the future in the record. Both ways are needed because the task belongs to the dialog,
// while the created account is presented after it has closed.
QCoro::Task<void> runSave(QPointer<TenantsViewModel> vm, std::optional<TenantEntry> company,
                          std::shared_ptr<SaveRecord> record, EditorValues values)
{
    auto promise = std::make_shared<QPromise<std::optional<CreatedAccount>>>();
    promise->start();
    // Stored before the first suspension, so openEditor() finds the future even if the dialog
    // closes while the save is still running.
    record->last = promise->future();
    record->name = editorValue(values, QStringLiteral("name")).trimmed();
    try {
        if (!vm) {
            throw ApiFailure(QStringLiteral("保存失败，请重试"));
        }
        const std::optional<CreatedAccount> created = co_await vm->saveTenant(values, company);
        // An edit or a creation without an account may give an empty optional, which still counts
        // as one result.
        promise->addResult(created);
        promise->finish();
    } catch (...) {
        // The failure goes into the future so that the waiting side ends too, and is thrown again
        // so the dialog learns of it.
        promise->setException(std::current_exception());
        promise->finish();
        throw;
    }
}

} // namespace

// Puts the message for missing rights and the table body into one column, of which sync() shows
// one. The first sync() call is needed because no change may have been reported yet.
TenantsView::TenantsView(TenantsViewModel* viewModel, QWidget* header, QWidget* parent)
    : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("tenants-view"));
    ManagementToolbarParams toolbar;
    toolbar.searchKey = QStringLiteral("management-search");
    toolbar.placeholder = QStringLiteral("搜索公司名称或编码");
    toolbar_ = new ManagementToolbar(toolbar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    noRight_ = new QLabel(QStringLiteral("当前角色没有公司列表查看权限"));
    noRight_->setObjectName(QStringLiteral("tenants-no-right"));
    noRight_->setAlignment(Qt::AlignCenter);
    column->addWidget(noRight_, 1);
    body_ = ResourceBody::of<PageResult<TenantEntry>>(
        viewModel, [this](const PageResult<TenantEntry>& page, QWidget* previous) { return buildTable(page, previous); });
    column->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkPanel(content, header, {toolbar_}));
    connect(viewModel, &TenantsViewModel::changed, this, &TenantsView::sync);
    sync();
}

// False also when the model is gone, so cells then get no handlers that depend on it.
bool TenantsView::idle() const { return model_ && !model_->mutating() && !model_->loading(); }

// Applies the current rights to the toolbar and the content. It touches neither rows nor cells,
// which the resource body rebuilds through buildTable().
void TenantsView::sync()
{
    if (!model_) {
        return;
    }
    TenantsViewModel* vm = model_;
    // Starts from the present parameters so that the search key and placeholder set in the
    // constructor survive.
    ManagementToolbarParams toolbar = toolbar_->params();
    toolbar.showSearch = vm->canRead();
    toolbar.onSearch = [vm](const QString& text) { vm->search(text); };
    toolbar.createLabel = QStringLiteral("添加");
    // Without the right to create, the toolbar receives no handler.
    toolbar.onCreate = vm->canCreate() ? std::function<void()>([this] { openEditor(std::nullopt); }) : nullptr;
    toolbar_->setParams(toolbar);
    // The two conditions are opposites, so either the message or the table is visible.
    noRight_->setVisible(!vm->canRead());
    body_->setVisible(vm->canRead());
}

QWidget* TenantsView::buildTable(const PageResult<TenantEntry>& page, QWidget* previous)
{
    // The first call builds the paged table and remembers its parts. Later calls get that holder
    // back as previous and rely on table_ and pagination_ still pointing into it.
    QWidget* holder = previous;
    if (holder == nullptr) {
        auto* paged = new foundation::PagedTable(QStringLiteral("tenants"));
        table_ = paged->table();
        pagination_ = paged->pagination();
        holder = paged;
    }
    TenantsViewModel* vm = model_;
    const QList<TenantEntry> rows = page.items;
    ManagementTableParams params;
    params.headers = {QStringLiteral("公司名称"), QStringLiteral("公司编码"), QStringLiteral("权限模块"),
                      QStringLiteral("状态"), QStringLiteral("操作")};
    const auto text = foundation::columnTextOf(rows);
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    params.columns = {
        TableColumn::growing(100, unbounded, text([](const TenantEntry& c) { return c.name; })),
        TableColumn::growing(80, 220, text([](const TenantEntry& c) { return orDash(c.code); })),
        TableColumn::growing(200, unbounded, text([](const TenantEntry& c) { return TenantsViewModel::moduleSummary(c); })),
        TableColumn::fixed(112),
        TableColumn::fixed(146),
    };
    params.rowCount = static_cast<int>(rows.size());
    params.showIndex = true;
    // Numbers the rows across pages: page 3 with 20 per page starts at (3 - 1) * 20 + 1 = 41.
    params.indexStart = static_cast<int>((page.page - 1) * page.pageSize + 1);
    params.indexWidth = 52;
    params.rowHeight = 76;
    params.headerHeight = 42;
    params.rowKey = [rows](int row) { return QStringLiteral("tenant-row-") + rows.at(row).id.value(); };
    // The rows are captured by value because the table calls back after this function has
    // returned, when the page reference may no longer be valid.
    params.cellBuilder = [this, rows](int row, int column, QWidget* previousCell) {
        return cell(rows.at(row), column, previousCell);
    };
    params.reorderEnabled = vm->canReorder();
    params.dragHandleColumn = 0;
    // Passes positions within the current page, and skips a row dropped where it was.
    params.onReorder = [vm](int from, int to) {
        if (from != to) {
            vm->reorder(from, to);
        }
    };
    table_->sync(params);

    pagination_->setParams(foundation::pagingOf(vm, page, !idle()));
    return holder;
}

// Builds or refills the widget for one position. Handlers capture the company by value and the
// view through a guarded pointer, so a late press acts on the row as drawn and does nothing once
// the view is gone.
QWidget* TenantsView::cell(const TenantEntry& company, int column, QWidget* previous)
{
    TenantsViewModel* vm = model_;
    const QPointer<TenantsView> self(this);
    switch (column) {
    case kName:
        return TableValue::reuse(previous, company.name);
    case kCode:
        return TableValue::reuse(previous, orDash(company.code));
    case kModules: {
        auto* modules = dynamic_cast<ModulesCell*>(previous);
        if (modules == nullptr) {
            modules = new ModulesCell;
        }
        modules->button->setObjectName(QStringLiteral("tenant-modules-") + company.id.value());
        modules->setSummary(TenantsViewModel::moduleSummary(company));
        // The cell shows a shortened summary, so the tooltip lists the enabled modules in full,
        // one per line.
        modules->button->setToolTip(company.enabledModules.join(QLatin1Char('\n')));
        // Looking at grants needs the read right and no write in progress; unlike the other
        // actions it stays possible while the list is loading.
        modules->button->setOnPressed(vm->canRead() && !vm->mutating()
                                  ? std::function<void()>([self, company] {
                                        if (self) {
                                            self->openGrants(company);
                                        }
                                    })
                                  : std::function<void()>());
        return modules;
    }
    case kStatus: {
        auto* status = dynamic_cast<ManagementStatus*>(previous);
        if (status == nullptr) {
            status = new ManagementStatus;
        }
        status->setSwitchKey(QStringLiteral("tenant-status-") + company.id.value());
        ManagementStatus::Toggle toggle;
        // If one condition fails the toggle stays empty, so built-in companies and users without
        // the write right get a switch without an action.
        if (idle() && company.isMutable() && vm->canWrite()) {
            // coroutine-closure: kept alive by ManagementStatus's launch
            toggle = [self, company]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->changeStatus(company);
                }
            };
        }
        status->sync(company.status, company.name, false, toggle);
        return status;
    }
    default: {
        auto* actions = dynamic_cast<RowActions*>(previous);
        if (actions == nullptr) {
            actions = new RowActions;
        }
        // Decides both the handlers and the tooltips, which for a built-in company say why its
        // buttons do nothing.
        const bool mine = company.isMutable();
        const bool enabled = idle() && mine;
        // A new RowActions has no parent at this point, and Qt would show such a widget as a
        // window of its own, so visibility goes through the helper instead of a direct
        // setVisible().
        setVisibleWhenPlaced(actions, vm->canWrite());
        actions->edit->setObjectName(QStringLiteral("tenant-edit-") + company.id.value());
        actions->edit->setToolTip(mine ? QStringLiteral("编辑公司") : QStringLiteral("平台内置公司不可编辑"));
        actions->edit->setOnPressed(enabled ? std::function<void()>([self, company] {
                                        if (self) {
                                            self->openEditor(company);
                                        }
                                    })
                                            : std::function<void()>());
        actions->remove->setObjectName(QStringLiteral("tenant-delete-") + company.id.value());
        actions->remove->setToolTip(mine ? QStringLiteral("删除公司") : QStringLiteral("平台内置公司不可删除"));
        actions->remove->setOnPressed(enabled ? std::function<void()>([self, company] {
                                          if (self) {
                                              self->remove(company);
                                          }
                                      })
                                              : std::function<void()>());
        return actions;
    }
    }
}

// Disabling ends the sessions of the company's users and is therefore confirmed first; enabling
// goes straight to the switch action.
QCoro::Task<void> TenantsView::changeStatus(TenantEntry company)
{
    const bool enabled = company.enabled();
    const QPointer<TenantsView> self(this);
    if (enabled) {
        const bool confirmed = co_await confirmAction(
            this, QStringLiteral("禁用 ") + company.name +
                      QStringLiteral("？所属用户的所有登录会话将立即失效，禁用期间无法登录，员工账号状态不变。"));
        // Both the view and its model may have disappeared while the question was open.
        if (!confirmed || !self || !self->model_) {
            co_return;
        }
    }
    QPointer<TenantsViewModel> vm = self->model_;
    co_await runSwitchAction(
        // coroutine-closure: kept alive by runSwitchAction
        self, [vm, company]() -> QCoro::Task<bool> { co_return vm ? co_await vm->toggleStatus(company) : false; }, vm,
        enabled ? QStringLiteral("禁用成功") : QStringLiteral("启用成功"));
}

// The company is taken by value because it must outlive the confirmation, during which the table
// may be rebuilt and the cell's copy dropped.
QCoro::Task<void> TenantsView::remove(TenantEntry company)
{
    const QPointer<TenantsView> self(this);
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("删除公司“") + company.name + QStringLiteral("”？公司及所属用户将软删除，所有登录会话将失效。"));
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    co_await self->model_->remove(company);
}

QCoro::Task<void> TenantsView::openGrants(TenantEntry company)
{
    if (!model_) {
        co_return;
    }
    // The view model made here is handed to the dialog, which owns it and deletes it when it
    // closes.
    co_await showTenantGrantsDialog(this, model_->grants(company));
}

// Without a company this adds one, with a company it edits that one. After the dialog has closed
// it waits for the last save and, if that produced an account, shows it.
QCoro::Task<void> TenantsView::openEditor(std::optional<TenantEntry> company)
{
    if (!model_) {
        co_return;
    }
    const QPointer<TenantsView> self(this);
    QPointer<TenantsViewModel> vm = model_;
    // Shared between this coroutine and the submit handler, so it stays valid for whichever of
    // them finishes last.
    auto record = std::make_shared<SaveRecord>();
    EditorDialogParams params;
    params.title = company ? QStringLiteral("编辑公司") : QStringLiteral("添加公司");
    params.fields.append(EditField{QStringLiteral("name"), QStringLiteral("公司名称"), company ? company->name : QString(),
                                   [](const QString& text) { return requiredText(text); }, std::nullopt, 120, {}});
    // Code and administrator are asked for only on creation; when editing, the code appears below
    // as text that can be selected but not changed.
    if (!company) {
        params.fields.append(EditField{QStringLiteral("tenant_code"), QStringLiteral("公司编码（选填，留空自动生成）"),
                                       QString(), [](const QString& text) { return TenantsViewModel::codeError(text); },
                                       std::nullopt, 64, {}});
        params.fields.append(EditField{QStringLiteral("phone"), QStringLiteral("管理员手机号（可选）"), QString(),
                                       [](const QString& text) { return optionalPhoneError(text); }, std::nullopt, 32, {}});
        // The name is normalized before it is checked, so the rule judges the cleaned form and not
        // the raw input.
        params.fields.append(EditField{QStringLiteral("nickname"), QStringLiteral("超级管理员姓名"), QString(),
                                       [](const QString& text) { return userNameError(normalizeUserName(text)); },
                                       std::nullopt, 80, {}});
    } else {
        const QString code = orDash(company->code);
        params.extraContent = [code]() -> QWidget* {
            auto* box = new QWidget;
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            auto* label = new QLabel(QStringLiteral("公司编码"));
            auto* value = new QLabel(code);
            value->setObjectName(QStringLiteral("tenant-readonly-code"));
            value->setTextFormat(Qt::PlainText);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            column->addWidget(label);
            column->addWidget(value);
            return box;
        };
    }
    // The lambda only starts runSave(), which takes copies, so the save doesn't depend on the
    // captures once it is running.
    params.onSubmit = [vm, company, record](EditorValues values) { return runSave(vm, company, record, values); };
    co_await showEditorDialog(this, params);
    // The dialog was closed without a submit, so there is nothing to wait for.
    if (!record->last) {
        co_return;
    }
    std::optional<CreatedAccount> created;
    try {
        QFuture<std::optional<CreatedAccount>> last = *record->last;
        co_await last;
        // A future can finish without a result, and result() must not be called then.
        if (last.resultCount() > 0) {
            created = last.result();
        }
    } catch (...) {
        // The dialog showed it already.
    }
    // The account is shown only while the view is still on screen. The name comes from the record
    // because on creation there is no company entry to take it from.
    if (created && self && self->isVisible()) {
        co_await showCreatedAccount(self, *created, record->name);
    }
}

} // namespace tenancy
