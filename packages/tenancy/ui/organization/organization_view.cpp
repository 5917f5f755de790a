/*
 * Shows departments and positions on two tabs over one view model, with a toolbar, a table that
 * can be reordered, and dialogs for changes. The model's changed signal runs sync(), which
 * refreshes the tabs, the toolbar and the no-permission notice, while the table comes from the
 * builder handed to the resource body. Button and switch handlers are set again on each pass from
 * the user's rights and the model's busy state, and an empty handler stands for an action that is
 * not available now. The actions are coroutines that hold view and model through weak pointers,
 * since either may go away while a dialog is open.
 */
#include "tenancy/ui/organization/organization_view.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/ui/theme/line_icons.h"
#include "tenancy/ui/core/management_status.h"

#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_value.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

#include <limits>

namespace tenancy {

using namespace foundation;

namespace {

// The numeric value is what buildTable() passes to cell() as its column argument, so a cell is
// known by its meaning and not by its place in the table.
enum class Cell { department, name, description, status, actions };

// The order of this list sets the headers, the column widths and the cells together. Index 1 is
// the name for positions but the description for departments.
QList<Cell> columnsOf(DirectoryKind kind)
{
    if (kind == DirectoryKind::positions) {
        return {Cell::department, Cell::name, Cell::description, Cell::status, Cell::actions};
    }
    return {Cell::name, Cell::description, Cell::status, Cell::actions};
}

// A description of at most two lines, the second cut with an ellipsis.
class TwoLineText : public QLabel {
public:
    TwoLineText()
    {
        // Wrapping is off because relayout() inserts the line break itself. Plain text keeps
        // markup in a description from being interpreted, and the ignored horizontal policy lets
        // the column decide the width instead of the text.
        setWordWrap(false);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        // Cells are reused when the table syncs again, so an unchanged text skips the layout work.
        // The tooltip keeps the whole text, including what the label cuts off.
        if (full_ != text) {
            full_ = text;
            setToolTip(text);
            relayout();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // The break and the ellipsis depend on the width, so both are worked out again from the
        // full text and not from the shortened one on display.
        relayout();
    }

private:
    // Lets QTextLayout find where the first line breaks, then treats everything after that break
    // as the second line. If the text wraps at 20 and again at 40, the label shows characters 0 to
    // 19, then the text from 20 to the end, elided to the width.
    void relayout()
    {
        // A label without a size yet may report a width of zero; the layout gets at least one
        // pixel.
        const int width = std::max(1, contentsRect().width());
        const QFontMetrics metrics(font());
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        int consumed = 0;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            if (lines.size() == 1) {
                // Takes the whole remainder and not just this line's part, otherwise the elision
                // could not tell that more text follows. simplified() turns inner line breaks into
                // spaces, so the remainder stays on one line.
                lines.append(metrics.elidedText(full_.mid(line.textStart()).simplified(), Qt::ElideRight, width));
                consumed = static_cast<int>(full_.size());
                break;
            }
            lines.append(full_.mid(line.textStart(), line.textLength()).trimmed());
            consumed = line.textStart() + line.textLength();
        }
        layout.endLayout();
        Q_UNUSED(consumed);
        setText(lines.join(QLatin1Char('\n')));
    }
    QString full_;
};

// The 操作 cell: "编辑" and "删除" as 40 by 40 icon buttons.
class RowActions : public QWidget {
public:
    RowActions()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        edit = AppButton::iconButton(editIcon(), QStringLiteral("编辑"));
        edit->setFixedSize(40, 40);
        edit->setToolTip(QStringLiteral("编辑"));
        edit->setAccessibleName(QStringLiteral("编辑"));
        remove = AppButton::iconButton(deleteIcon(), QStringLiteral("删除"));
        remove->setType(QStringLiteral("danger"));
        remove->setFixedSize(40, 40);
        remove->setToolTip(QStringLiteral("删除"));
        remove->setAccessibleName(QStringLiteral("删除"));
        row->addWidget(edit);
        row->addWidget(remove);
        row->addStretch(1);
    }
    // Both buttons belong to this widget through its layout. They start without handlers; cell()
    // gives them names, visibility and actions for the row they stand in.
    AppButton* edit;
    AppButton* remove;
};

// A department is labelled by its path, or by its plain name when the path map has no entry for
// it. The column text and the cell itself both come from here, so they agree.
QString entryLabel(const OrganizationData& data, const DirectoryEntry& entry, DirectoryKind kind)
{
    if (kind == DirectoryKind::departments) {
        return data.paths().value(entry.id, entry.name);
    }
    return entry.name;
}

// Empty for a position without a parent, and also when the parent's id is not in the path map.
QString departmentOf(const OrganizationData& data, const DirectoryEntry& position)
{
    return position.parent ? data.paths().value(*position.parent) : QString();
}

} // namespace

OrganizationView::OrganizationView(OrganizationViewModel* viewModel, QWidget* header, QWidget* parent)
    : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("organization-view"));
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(16);
    // The header is optional; without one the tabs start the row.
    if (header != nullptr) {
        titleRow->addWidget(header);
    }
    tabs_ = new AppSegmentedTabs<DirectoryKind>;
    tabs_->setObjectName(QStringLiteral("organization-tabs"));
    SegmentedTabsLook look;
    look.width = 160;
    look.height = 40;
    tabs_->setLook(look);
    tabs_->setItems({{DirectoryKind::departments, directoryLabel(DirectoryKind::departments)},
                     {DirectoryKind::positions, directoryLabel(DirectoryKind::positions)}});
    titleRow->addWidget(tabs_);
    titleRow->addStretch(1);

    departmentFilter_ = new AppDropdownField<QString>;
    departmentFilter_->setAccessibleName(QStringLiteral("部门"));
    AppDropdownFieldParams<QString> filter;
    filter.decoration.width = 220;
    filter.decoration.minHeight = 40;
    departmentFilter_->setParams(filter);
    departmentFilter_->setFixedHeight(40);
    ManagementToolbarParams toolbar;
    toolbar.searchKey = QStringLiteral("management-search");
    // The filter sits in the toolbar for both kinds, and syncToolbar() shows or hides it, so
    // switching tabs does not rebuild the toolbar.
    toolbar.leading = {departmentFilter_};
    toolbar_ = new ManagementToolbar(toolbar);
    toolbar_->createButton()->setObjectName(QStringLiteral("organization-add"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    noRight_ = new QLabel(QStringLiteral("当前角色没有部门职位查看权限"));
    noRight_->setObjectName(QStringLiteral("organization-no-right"));
    noRight_->setAlignment(Qt::AlignCenter);
    column->addWidget(noRight_, 1);
    // The body gets the model itself and calls back with the data to draw and the widget it drew
    // before, which buildTable() reuses when it can. That is why sync() does not touch the table.
    body_ = ResourceBody::of<OrganizationData>(
        viewModel, [this](const OrganizationData& data, QWidget* previous) { return buildTable(data, previous); });
    column->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkPanel(content, title, {toolbar_}));
    connect(viewModel, &OrganizationViewModel::changed, this, &OrganizationView::sync);
    // Run once by hand so that tabs, toolbar and visibility are right before the first changed
    // signal arrives.
    sync();
}

void OrganizationView::sync()
{
    // The model is held weakly and is not owned here, so it may already be gone.
    if (!model_) {
        return;
    }
    OrganizationViewModel* vm = model_;
    tabs_->setSelected(vm->kind());
    // During a mutation the tabs get an empty handler, so a click cannot switch the kind under a
    // change that is still running.
    tabs_->setOnChanged(vm->mutating() ? std::function<void(const DirectoryKind&)>()
                                       : std::function<void(const DirectoryKind&)>([vm](const DirectoryKind& kind) {
                                             vm->selectKind(kind);
                                         }));
    syncToolbar();
    // Exactly one of the notice and the body is visible, depending on the right to read.
    noRight_->setVisible(!vm->canRead());
    body_->setVisible(vm->canRead());
}

void OrganizationView::syncToolbar()
{
    OrganizationViewModel* vm = model_;
    const DirectoryKind kind = vm->kind();
    // The stored kind is empty at first, so the first pass enters here too and sets the
    // placeholder.
    if (toolbarKind_ != kind) {
        // Each kind starts with an empty search field; the filter, always
        // there, shows only for positions.
        toolbarKind_ = kind;
        toolbar_->searchField()->setText(QString());
        ManagementToolbarParams params = toolbar_->params();
        params.placeholder = QStringLiteral("搜索") + directoryLabel(kind) + QStringLiteral("名称");
        toolbar_->setParams(params);
        departmentFilter_->setVisible(kind == DirectoryKind::positions);
    }
    const bool busy = vm->busy();
    if (kind == DirectoryKind::positions) {
        const std::optional<OrganizationData> data = vm->data();
        AppDropdownFieldParams<QString> filter = departmentFilter_->params();
        const std::optional<DomainId>& chosen = vm->departmentFilter();
        // The empty string stands for no filter and matches the first entry, the one for all
        // departments.
        filter.value = chosen ? chosen->value() : QString();
        filter.entries = {AppDropdownEntry<QString>(QString(), QStringLiteral("全部部门"))};
        const bool known = chosen && data &&
                           std::any_of(data->departments.begin(), data->departments.end(),
                                       [&](const DirectoryEntry& d) { return d.id == *chosen; });
        if (chosen && !known) {
            filter.entries.append(AppDropdownEntry<QString>(chosen->value(), QStringLiteral("已选部门")));
        }
        if (data) {
            for (const DirectoryEntry& department : data->departments) {
                filter.entries.append(
                    AppDropdownEntry<QString>(department.id.value(), data->paths().value(department.id, department.name)));
            }
        }
        // No value and the empty string both reach the model as the empty string, which is the
        // entry for all departments.
        filter.onSelected = busy ? std::function<void(std::optional<QString>)>()
                                 : [vm](std::optional<QString> value) { vm->selectDepartment(value.value_or(QString())); };
        departmentFilter_->setParams(filter);
        // The name follows the chosen id, so it changes with the filter and ends in null when
        // nothing is chosen.
        departmentFilter_->setObjectName(QStringLiteral("department-filter-") +
                                         (chosen ? chosen->value() : QStringLiteral("null")));
    }
    // Read back from the toolbar so that the placeholder set on a change of kind is kept.
    ManagementToolbarParams params = toolbar_->params();
    params.showSearch = vm->canRead();
    params.showSearchButton = false;
    params.query = vm->searchText();
    params.onSearch = [vm](const QString& text) { vm->search(text); };
    params.enabled = !vm->mutating();
    params.createLabel = QStringLiteral("添加");
    // Adding needs the right to manage and an idle model. The task that edit() returns is dropped,
    // which is fine because a QCoro task starts at once and runs on without its handle.
    params.onCreate = vm->canManage() && !busy ? std::function<void()>([this] { edit(std::nullopt); }) : nullptr;
    toolbar_->setParams(params);
    departmentFilter_->setVisible(kind == DirectoryKind::positions);
}

// Returns the wrapper that holds the table. While the kind stays the same, the earlier wrapper is
// kept and table_ still points inside it, so a sync updates the table in place.
QWidget* OrganizationView::buildTable(const OrganizationData& data, QWidget* previous)
{
    OrganizationViewModel* vm = model_;
    const DirectoryKind kind = vm->kind();
    if (previous == nullptr || tableKind_ != kind) {
        // Another kind has other columns: a new table, kept at the top of the body.
        previous = new QWidget;
        auto* column = new QVBoxLayout(previous);
        column->setContentsMargins(0, 0, 0, 0);
        table_ = new ManagementTable;
        table_->setObjectName(QStringLiteral("organization-table"));
        column->addWidget(table_, 0, Qt::AlignTop);
        column->addStretch(1);
        tableKind_ = kind;
    }
    // The closures below run after this call has returned, so they capture copies of the rows, the
    // columns and the data instead of references to the argument.
    const QList<DirectoryEntry> rows = data.entries;
    const QList<Cell> cells = columnsOf(kind);
    ManagementTableParams params;
    const auto text = foundation::columnTextOf(rows);
    for (Cell c : cells) {
        switch (c) {
        case Cell::department:
            params.headers.append(QStringLiteral("所属部门"));
            params.columns.push_back(
                TableColumn::growing(80, 200, text([data](const DirectoryEntry& e) { return departmentOf(data, e); })));
            break;
        case Cell::name:
            params.headers.append(kind == DirectoryKind::positions ? QStringLiteral("职位名称") : QStringLiteral("部门"));
            params.columns.push_back(TableColumn::growing(
                80, 240, text([data, kind](const DirectoryEntry& e) { return entryLabel(data, e, kind); })));
            break;
        case Cell::description:
            params.headers.append(QStringLiteral("说明"));
            params.columns.push_back(TableColumn::growing(160, std::numeric_limits<double>::infinity(),
                                                          text([](const DirectoryEntry& e) {
                                                              return e.description.value_or(QString());
                                                          })));
            break;
        case Cell::status:
            params.headers.append(QStringLiteral("状态"));
            params.columns.push_back(TableColumn::fixed(120));
            break;
        case Cell::actions:
            params.headers.append(QStringLiteral("操作"));
            params.columns.push_back(TableColumn::fixed(120));
            break;
        }
    }
    params.rowCount = static_cast<int>(rows.size());
    params.showIndex = true;
    params.indexStart = 1;
    params.indexWidth = 60;
    params.rowHeight = 76;
    params.headerHeight = 42;
    // The key comes from the entry's id and not from its index, so it stays with the entry when
    // the order changes.
    params.rowKey = [rows](int row) { return QStringLiteral("organization-row-") + rows.at(row).id.value(); };
    params.cellBuilder = [this, rows, cells, data](int row, int column, QWidget* previousCell) {
        // Turns the table's column index into its Cell number. For departments, column 0 arrives
        // in cell() as 1, which is Cell::name.
        return cell(data, rows.at(row), static_cast<int>(cells.at(column)), previousCell);
    };
    params.reorderEnabled = vm->canManage() && !vm->busy();
    params.onReorder = [vm](int from, int to) {
        // Dropping a row back on its own place changes nothing and does not reach the model.
        if (from != to) {
            vm->reorder(from, to);
        }
    };
    table_->sync(params);
    return previous;
}

// Fills the earlier widget when it has the type this cell needs and makes a new one otherwise. The
// casts yield null both for a missing widget and for one of another type, so either case leads to
// a fresh widget.
QWidget* OrganizationView::cell(const OrganizationData& data, const DirectoryEntry& entry, int column,
                                QWidget* previous)
{
    OrganizationViewModel* vm = model_;
    const DirectoryKind kind = vm->kind();
    const bool idle = !vm->busy();
    switch (static_cast<Cell>(column)) {
    case Cell::department:
        return TableValue::reuse(previous, departmentOf(data, entry));
    case Cell::name:
        return TableValue::reuse(previous, entryLabel(data, entry, kind));
    case Cell::description: {
        auto* label = dynamic_cast<TwoLineText*>(previous);
        if (label == nullptr) {
            label = new TwoLineText;
        }
        label->setFullText(entry.description.value_or(QString()));
        return label;
    }
    case Cell::status: {
        auto* status = dynamic_cast<ManagementStatus*>(previous);
        if (status == nullptr) {
            status = new ManagementStatus;
        }
        status->setSwitchKey(QStringLiteral("organization-status-") + entry.id.value());
        ManagementStatus::Toggle toggle;
        // Without the right to manage, or while the model is busy, the toggle stays empty and the
        // status gets no action.
        if (vm->canManage() && idle) {
            // The toggle may be called after the view is gone, so it checks a weak pointer and
            // carries its own copy of the entry.
            const QPointer<OrganizationView> self(this);
            // coroutine-closure: kept alive by ManagementStatus's launch
            toggle = [self, entry]() -> QCoro::Task<void> {
                if (self) {
                    co_await self->changeStatus(entry);
                }
            };
        }
        status->sync(entry.status, entry.name, false, toggle);
        return status;
    }
    case Cell::actions: {
        auto* actions = dynamic_cast<RowActions*>(previous);
        if (actions == nullptr) {
            actions = new RowActions;
        }
        // A reused cell may now stand for another entry, so names and handlers are written again
        // each time.
        actions->edit->setObjectName(QStringLiteral("organization-edit-") + entry.id.value());
        actions->remove->setObjectName(QStringLiteral("organization-delete-") + entry.id.value());
        // Visibility follows the right alone. A busy model only takes the handlers away, so the
        // buttons do not vanish and come back around each operation.
        actions->edit->setVisible(vm->canManage());
        actions->remove->setVisible(vm->canManage());
        actions->edit->setOnPressed(vm->canManage() && idle ? std::function<void()>([this, entry] { edit(entry); })
                                                            : std::function<void()>());
        actions->remove->setOnPressed(vm->canManage() && idle ? std::function<void()>([this, entry] { remove(entry); })
                                                              : std::function<void()>());
        return actions;
    }
    }
    return previous;
}

QCoro::Task<void> OrganizationView::edit(std::optional<DirectoryEntry> entry)
{
    if (!model_) {
        co_return;
    }
    QPointer<OrganizationViewModel> vm = model_;
    // Read once at the start, so title, fields and checks are all built for the same kind.
    const DirectoryKind kind = vm->kind();
    const QString label = directoryLabel(kind);
    QList<QPair<QString, QString>> choices;
    if (const std::optional<OrganizationData> data = vm->data()) {
        // A department is left out of its own list of possible parents. A position has no such
        // conflict, because its parents are departments.
        const std::optional<DomainId> exclude =
            kind == DirectoryKind::departments && entry ? std::optional<DomainId>(entry->id) : std::nullopt;
        choices = data->parentOptions(exclude, entry ? entry->parent : std::nullopt);
    }
    // A new position must have a department, so with none on offer the dialog would be impossible
    // to complete. Editing a position passes, since it does not ask for the department.
    if (kind == DirectoryKind::positions && !entry && choices.isEmpty()) {
        AppToast::info(this, QStringLiteral("请先添加并启用部门"));
        co_return;
    }
    EditorDialogParams params;
    params.title = (entry ? QStringLiteral("编辑") : QStringLiteral("添加")) + label;
    // The department can be picked for departments and for new positions. An existing position
    // shows no such field, so its dialog offers only name and description.
    if (kind == DirectoryKind::departments || !entry) {
        EditField department;
        department.key = QStringLiteral("department_id");
        department.label = kind == DirectoryKind::departments ? QStringLiteral("上级部门") : QStringLiteral("所属部门");
        // The empty id comes first in both cases: for a department it means top level, for a
        // position it is a prompt that the validator below rejects.
        QList<QPair<QString, QString>> options = {
            {QString(), kind == DirectoryKind::departments ? QStringLiteral("无（顶级部门）") : QStringLiteral("请选择部门")}};
        options.append(choices);
        department.options = options;
        const auto offered = [&choices](const QString& id) {
            return std::any_of(choices.begin(), choices.end(), [&](const auto& c) { return c.first == id; });
        };
        // The entry's present parent goes first. Otherwise the toolbar filter is the preset, but
        // only if it is among the choices: a new position under filter 5 starts on 5 when 5 is
        // offered, and on the prompt when it is not.
        if (entry && entry->parent) {
            department.initialValue = entry->parent->value();
        } else if (vm->departmentFilter() && offered(vm->departmentFilter()->value())) {
            department.initialValue = vm->departmentFilter()->value();
        }
        if (kind == DirectoryKind::positions) {
            department.validator = [](const QString& value) { return requiredText(value); };
        }
        params.fields.append(department);
    }
    EditField name;
    name.key = QStringLiteral("name");
    name.label = label + QStringLiteral("名称");
    name.initialValue = entry ? entry->name : QString();
    name.validator = [](const QString& value) { return requiredText(value); };
    name.maxLength = 80;
    params.fields.append(name);
    EditField description;
    description.key = QStringLiteral("description");
    description.label = QStringLiteral("说明（可选）");
    description.initialValue = entry ? entry->description.value_or(QString()) : QString();
    description.maxLength = 255;
    params.fields.append(description);
    // coroutine-closure: kept alive by keepClosure
    params.onSubmit = foundation::keepClosure([vm, entry](EditorValues values) -> QCoro::Task<void> {
        if (!vm) {
            co_return;
        }
        co_await vm->save(std::move(values), entry);
    });
    co_await showEditorDialog(this, std::move(params));
}

// Takes the entry by value, because the coroutine goes on after its caller has returned and the
// table may have been rebuilt by then.
QCoro::Task<void> OrganizationView::changeStatus(DirectoryEntry entry)
{
    if (!model_) {
        co_return;
    }
    // Any status other than ENABLED counts as disabled, so the switch then offers to enable the
    // entry.
    const bool enabling = entry.status != QLatin1String("ENABLED");
    const QString label = directoryLabel(model_->kind());
    const QPointer<OrganizationView> self(this);
    // Enabling undoes nothing the user could lose: it says what it brings back, in the primary colour.
    const QString question = (enabling ? QStringLiteral("启用") : QStringLiteral("禁用")) + label +
                             QStringLiteral("“") + entry.name +
                             (enabling ? QStringLiteral("”？启用后可被新选择，已有任职信息不变。")
                                       : QStringLiteral("”？停用后不可被新选择，已有任职信息保留。"));
    const bool confirmed = co_await confirmAction(this, question,
                                                  enabling ? QStringLiteral("primary") : QStringLiteral("danger"));
    // The view may be destroyed while the question is open. The weak pointer is therefore tested
    // before its model is read, and members are reached through self from here on.
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    QPointer<OrganizationViewModel> vm = self->model_;
    // The action reports false when the model has gone in the meantime, so a lost model does not
    // count as a success.
    co_await runSwitchAction(
        // coroutine-closure: kept alive by runSwitchAction
        self, [vm, entry]() -> QCoro::Task<bool> { co_return vm ? co_await vm->toggleStatus(entry) : false; }, vm,
        enabling ? QStringLiteral("启用成功") : QStringLiteral("禁用成功"));
}

QCoro::Task<void> OrganizationView::remove(DirectoryEntry entry)
{
    if (!model_) {
        co_return;
    }
    // The kind is read before the dialog opens, so the question names the kind of the row that was
    // clicked.
    const QString label = directoryLabel(model_->kind());
    const QPointer<OrganizationView> self(this);
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("删除") + label + QStringLiteral("“") + entry.name +
                  QStringLiteral("”？删除后不可恢复，相关任职中的") + label + QStringLiteral("信息将移除。"));
    // Cancelling, a closed view and a lost model all end here without deleting anything; the order
    // of the tests keeps a dead view from being touched.
    if (!confirmed || !self || !self->model_) {
        co_return;
    }
    co_await self->model_->remove(entry);
}

} // namespace tenancy
