/*
 * Shows one company's module grants as an expandable tree table and starts the grant actions from
 * its cells. When the view model reports a change, sync() resizes the box, while the resource body
 * calls buildTable(), which turns the visible tree rows into table parameters and lets cell() fill
 * or reuse a widget per position. A press in a cell starts a coroutine that asks the user in a
 * second dialog and then hands the answer to the view model. The set expanded_ decides both the
 * rows and the box height, so whoever changes it must refresh the body and the box together. Since
 * the dialog can be destroyed while a coroutine is suspended, the callbacks hold guarded pointers
 * and test them again after waiting.
 */
#include "tenancy/ui/tenants/tenant_grants_dialog.h"

#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/core/management_status.h"

#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/picker/app_date_time_picker_dialog.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tenancy {

using namespace foundation;

namespace {

// Upper limit of the box width; sync() goes below it in a narrow window.
constexpr int kWidth = 1100;
// The header and row heights are used twice, by sync() to compute the box height and by
// buildTable() to lay out the table. Keeping them shared makes the box fit its rows: 5 visible
// rows need 42 + 56 * 5 = 322 pixels.
constexpr int kHeaderHeight = 42;
constexpr int kRowHeight = 56;

// The order must match the headers and columns lists in buildTable(), because cell() receives the
// plain column index. kActions is handled by the default branch there.
enum Column { kName, kType, kStarts, kExpires, kStatus, kActions };

// The result becomes part of the time buttons' object names, as in "module-startsAt-" followed by
// the module id.
QString timeFieldName(GrantTimeField field)
{
    return field == GrantTimeField::startsAt ? QStringLiteral("startsAt") : QStringLiteral("expiresAt");
}

// Dynamic property that marks a widget as a NameCell for the accessibility factory.
constexpr const char* kTreeToggle = "corvaneTreeToggle";

// A node with children reads as a button that says whether it is expanded.
class TreeToggleAccessible final : public QAccessibleWidget {
public:
    explicit TreeToggleAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QAccessible::Role role() const override
    {
        // The property is read at query time because a NameCell is reused for other rows and can
        // change between a node with children and a leaf.
        return widget()->property("hasChildren").toBool() ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!widget()->property("hasChildren").toBool()) {
            return s;
        }
        // Expanded and collapsed are kept as exact opposites. A leaf has returned above with the
        // base state, so it reports neither.
        s.expandable = true;
        s.expanded = widget()->property("expanded").toBool();
        s.collapsed = !s.expanded;
        return s;
    }
};

// NameCell has no Q_OBJECT, so its class name reads as QWidget and can't identify it; the marker
// property does that instead. Returning null leaves other objects to Qt's remaining factories.
QAccessibleInterface* treeToggleFactory(const QString& /*className*/, QObject* object)
{
    if (object != nullptr && object->isWidgetType() && object->property(kTreeToggle).toBool()) {
        return new TreeToggleAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installTreeToggleAccessibility()
{
    // The initializer of a function-local static runs once, so the factory is registered a single
    // time however many cells call this.
    static const bool installed = [] {
        QAccessible::installFactory(&treeToggleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

// The 功能模块 cell: indent, chevron slot, label and code. A node with children
// toggles its expansion when pressed anywhere in the cell.
class NameCell : public QWidget {
public:
    NameCell()
    {
        installTreeToggleAccessibility();
        setProperty(kTreeToggle, true);
        foundation::activateOnKeys(this, [this] {
            if (onToggle_) {
                // The callback is copied before it runs because toggling rebuilds the table, and
                // sync() may then assign a new onToggle_ to this same cell. Calling the member
                // directly could destroy the function while it is executing.
                auto toggle = onToggle_;
                toggle();
            }
        });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        indent_ = new QWidget;
        chevron_ = new QLabel;
        chevron_->setFixedWidth(24);
        chevron_->setAlignment(Qt::AlignCenter);
        label_ = new QLabel;
        // Names and codes are data, so plain text keeps characters such as "<" from being read as
        // markup.
        label_->setTextFormat(Qt::PlainText);
        code_ = new QLabel;
        code_->setTextFormat(Qt::PlainText);
        code_->setFont(AppTheme::font(12));
        auto* lines = new QVBoxLayout;
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        // Equal stretches above and below keep the text centred, also when the code line is hidden
        // and the label stands alone.
        lines->addStretch(1);
        lines->addWidget(label_);
        lines->addWidget(code_);
        lines->addStretch(1);
        row->addWidget(indent_);
        row->addWidget(chevron_);
        row->addLayout(lines, 1);
    }

    // Brings a new or reused cell to the state of one row. Without a module the code line is
    // hidden; without children the chevron, the callback and the focus are taken away.
    void sync(const QString& label, const std::optional<ModuleOption>& module, int depth, bool hasChildren,
              bool expanded, std::function<void()> onToggle)
    {
        // A node at depth 2 is indented by 32 pixels. The chevron slot keeps its 24 pixels even
        // when empty, so leaves and branches of the same depth line up.
        indent_->setFixedWidth(16 * depth);
        chevron_->setText(hasChildren ? (expanded ? QStringLiteral("▾") : QStringLiteral("▸")) : QString());
        label_->setText(label);
        code_->setVisible(module.has_value());
        if (module) {
            code_->setText(module->code);
            label_->setObjectName(QStringLiteral("module-name-") + module->id.value());
        }
        // An empty onToggle_ marks a leaf. The cursor and focus policy below, the key handler and
        // the mouse handler test this one value, so it has to be assigned before them.
        onToggle_ = hasChildren ? std::move(onToggle) : std::function<void()>();
        setCursor(onToggle_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(onToggle_ ? Qt::StrongFocus : Qt::NoFocus);
        setToolTip(hasChildren ? (expanded ? QStringLiteral("收起") : QStringLiteral("展开")) + label : QString());
        // These two properties are what TreeToggleAccessible reads, so they must follow the
        // visible chevron. A leaf is stored as not expanded, whatever the caller passed.
        setProperty("hasChildren", hasChildren);
        setProperty("expanded", hasChildren && expanded);
        // Reads back the tooltip set above, so for a branch the accessible name also contains the
        // action, for example "展开" plus the label.
        setAccessibleName(hasChildren ? toolTip() : label);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left release inside the cell toggles, so dragging out before letting go cancels
        // the press. The callback is copied for the same reason as in the key handler.
        if (onToggle_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            auto toggle = onToggle_;
            toggle();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    // QWidget would ignore the press and pass it on to the parent. Accepting it keeps the press
    // with this cell, which then gets the matching release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    QWidget* indent_;
    QLabel* chevron_;
    QLabel* label_;
    QLabel* code_;
    std::function<void()> onToggle_;
};

// Holds the four buttons of the last column permanently. cell() changes their names, visibility
// and handlers, so the widget can be reused for a module in another state without being rebuilt.
class GrantActions : public QWidget {
public:
    GrantActions()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        edit = new ActionButton(QStringLiteral("编辑"), nullptr);
        open = new ActionButton(QStringLiteral("开通"), nullptr);
        renew = new ActionButton(QStringLiteral("续期"), nullptr);
        remove = new ActionButton(QStringLiteral("删除"), nullptr, ActionButton::Options{.danger = true});
        for (QWidget* button : {static_cast<QWidget*>(edit), static_cast<QWidget*>(open), static_cast<QWidget*>(renew),
                                static_cast<QWidget*>(remove)}) {
            row->addWidget(button);
        }
        row->addStretch(1);
    }
    ActionButton* edit;
    ActionButton* open;
    ActionButton* renew;
    ActionButton* remove;
};

// Contains both faces of the status column, the "未开通" text and the switch; cell() shows one of
// them depending on whether a grant exists.
class StatusCell : public QWidget {
public:
    StatusCell()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        unopened = new QLabel(QStringLiteral("未开通"));
        status = new ManagementStatus;
        row->addWidget(unopened);
        row->addWidget(status);
        row->addStretch(1);
    }
    QLabel* unopened;
    ManagementStatus* status;
};

// Returns the action unchanged when enabled and an empty function otherwise, so a reused button
// loses the handler of the row it showed before.
std::function<void()> when(bool enabled, std::function<void()> action)
{
    return enabled ? std::move(action) : std::function<void()>();
}

} // namespace

// Builds the header and the sized box, then connects, sizes and loads, in that order.
TenantGrantsDialog::TenantGrantsDialog(TenantGrantsViewModel* viewModel, QWidget* parent)
    : QWidget(parent), model_(viewModel)
{
    setObjectName(QStringLiteral("tenant-grants-dialog"));
    // As a child of the dialog the view model is deleted with it, so the caller must not delete it
    // or keep using it after the dialog is gone.
    model_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(new AppDialogHeader(AppDialogHeader::titleText(model_->tenant().name), nullptr,
                                          [this] { closeAppDialog(this); }));
    box_ = new QWidget;
    auto* inner = new QVBoxLayout(box_);
    inner->setContentsMargins(0, 0, 0, 0);
    body_ = ResourceBody::of<GrantData>(
        model_, [this](const GrantData& data, QWidget* previous) { return buildTable(data, previous); });
    inner->addWidget(body_);
    column->addWidget(box_);
    // Connected before refresh() so that a change reported during the load already reaches sync().
    connect(model_, &TenantGrantsViewModel::changed, this, &TenantGrantsDialog::sync);
    sync();
    model_->refresh();
}

// Child objects are deleted by the base destructor after this body has run, so the view model is
// still alive when it is disposed.
TenantGrantsDialog::~TenantGrantsDialog() { model_->dispose(); }

void TenantGrantsDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The size depends on the surrounding window, which may not have been known when the
    // constructor called sync(), so it is computed again once the dialog is shown.
    sync();
}

// A running load or write blocks the cell actions, because cell() gives out no grant handlers
// while this is true.
bool TenantGrantsDialog::busy() const { return model_->loading() || model_->mutating(); }

// Flips one node and refreshes both dependents of expanded_. Opening a node with 3 leaves when 5
// rows are visible raises the wanted height from 322 to 42 + 56 * 8 = 490 pixels.
void TenantGrantsDialog::toggle(const QString& key)
{
    if (expanded_.contains(key)) {
        expanded_.remove(key);
    } else {
        expanded_.insert(key);
    }
    body_->sync();
    sync();
}

void TenantGrantsDialog::setExpanded(QSet<QString> keys)
{
    expanded_ = std::move(keys);
    body_->sync();
    sync();
}

// Sizes the box from the visible rows and the window. In a window of 1280 by 800 the height limit
// is 640 - 120 = 520, so 10 rows, which want 602, get 520 and the width stays 1100.
void TenantGrantsDialog::sync()
{
    const auto data = model_->data();
    // Height used as long as there is no data to count rows from.
    int height = 240;
    if (data) {
        visibleRows_ = static_cast<int>(data->tree().visibleRows(expanded_).size());
        height = kHeaderHeight + kRowHeight * visibleRows_;
    }
    int width = kWidth;
    // When the dialog is its own window there is no surrounding window to fit into, and comparing
    // against its own size would make the result depend on itself.
    if (QWidget* w = window(); w != nullptr && w != this) {
        height = std::min(height, static_cast<int>(w->height() * 0.8) - 120);
        width = std::max(280, std::min(kWidth, w->width() - 96));
    }
    // Keeps room for the header and one row, 98 pixels, for an empty tree or a low window. A
    // window 250 high would otherwise give 200 - 120 = 80.
    box_->setFixedSize(width, std::max(height, kHeaderHeight + kRowHeight));
}

// Creates the table when there is no previous widget and otherwise updates the existing one
// through table_, so a non-null previous has to be the table made here earlier.
QWidget* TenantGrantsDialog::buildTable(const GrantData& data, QWidget* previous)
{
    if (previous == nullptr) {
        table_ = new ManagementTable;
        table_->setObjectName(QStringLiteral("tenant-grants-table"));
        previous = table_;
    }
    const ModuleMenuTree& tree = data.tree();
    const QList<ModuleMenuTree::Row> rows = tree.visibleRows(expanded_);
    int deepest = 0;
    for (const auto& row : rows) {
        // The deepest visible row widens the minimum of the name column below, so the indent
        // doesn't eat the label: depth 2 gives 160 + 32 = 192.
        deepest = std::max(deepest, row.depth);
    }
    ManagementTableParams params;
    params.headers = {QStringLiteral("功能模块"), QStringLiteral("模块类型"), QStringLiteral("生效时间"),
                      QStringLiteral("到期时间"), QStringLiteral("授权状态"), QStringLiteral("操作")};
    const auto byCode = data.byCode();
    // Maps a row to its module, or to nothing for a menu node that only groups others. The rows
    // and the code map are captured by value because the table keeps these callbacks after this
    // function has returned.
    const auto moduleAt = [rows, byCode](int row) -> std::optional<ModuleOption> {
        const auto found = byCode.constFind(rows.at(row).code);
        return found == byCode.constEnd() ? std::nullopt : std::optional<ModuleOption>(*found);
    };
    const QPointer<TenantGrantsViewModel> vm(model_);
    const auto typeText = [](const ModuleOption& m) {
        // The platform flag matters just for built-in modules; without builtin the text is "业务模块"
        // whatever platform says.
        return m.builtin ? (m.platform ? QStringLiteral("平台模块") : QStringLiteral("内置模块")) : QStringLiteral("业务模块");
    };
    // Permanence is tested before the grant, so a permanent module without a grant still reads "-"
    // and "永久". A grant with no start reads "-", one with no end "永久". cell() repeats these rules
    // for the button text, so both places must change together.
    const auto timeText = [vm, data](const ModuleOption& m, GrantTimeField field) -> QString {
        const bool start = field == GrantTimeField::startsAt;
        if (vm && vm->isPermanent(m)) {
            return start ? QStringLiteral("-") : QStringLiteral("永久");
        }
        const auto grant = data.grantOf(m);
        if (!grant) {
            return QStringLiteral("-");
        }
        const auto& value = start ? grant->startsAt : grant->expiresAt;
        return value ? formatGrantTime(*value) : (start ? QStringLiteral("-") : QStringLiteral("永久"));
    };
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    params.columns = {
        TableColumn::growing(160 + 16 * deepest, unbounded,
                             [rows, tree, moduleAt](int row) -> std::optional<QString> {
                                 const auto m = moduleAt(row);
                                 // Name and code are joined by a line break, matching the two
                                 // lines NameCell shows.
                                 return tree.label(rows.at(row).code) + (m ? QStringLiteral("\n") + m->code : QString());
                             }),
        TableColumn::growing(64, 100, [moduleAt, typeText](int row) -> std::optional<QString> {
            const auto m = moduleAt(row);
            return m ? std::optional(typeText(*m)) : std::nullopt;
        }),
        TableColumn::growing(64, 160, [moduleAt, timeText](int row) -> std::optional<QString> {
            const auto m = moduleAt(row);
            return m ? std::optional(timeText(*m, GrantTimeField::startsAt)) : std::nullopt;
        }),
        TableColumn::growing(64, 160, [moduleAt, timeText](int row) -> std::optional<QString> {
            const auto m = moduleAt(row);
            return m ? std::optional(timeText(*m, GrantTimeField::expiresAt)) : std::nullopt;
        }),
        TableColumn::fixed(110),
        TableColumn::fixed(200),
    };
    params.rowCount = static_cast<int>(rows.size());
    params.showIndex = true;
    params.indexStart = 1;
    params.indexWidth = 60;
    params.rowHeight = kRowHeight;
    params.headerHeight = kHeaderHeight;
    // Modules are keyed by id, and pure menu nodes, which have no id, by their code.
    params.rowKey = [rows, moduleAt](int row) {
        const auto m = moduleAt(row);
        return QStringLiteral("module-row-") + (m ? m->id.value() : rows.at(row).code);
    };
    params.cellBuilder = [this, rows, data](int row, int column, QWidget* previousCell) {
        return cell(data, rows.at(row), column, previousCell);
    };
    params.reorderEnabled = model_->canReorder();
    params.dragHandleColumn = 0;
    // A row may move only among siblings, since the drag changes the order and not the parent. The
    // range is checked first because rows.at() requires a valid index.
    params.canMove = [rows, tree](int from, int to) -> std::optional<bool> {
        if (from < 0 || to < 0 || from >= rows.size() || to >= rows.size()) {
            return false;
        }
        return tree.areSiblings(rows.at(from).code, rows.at(to).code);
    };
    // Row numbers depend on what is expanded, so the move is passed on as two codes. Dropping a
    // row on itself does nothing.
    params.onReorder = [vm, rows](int from, int to) {
        if (vm && from != to && from >= 0 && to >= 0 && from < rows.size() && to < rows.size()) {
            vm->reorder(rows.at(from).code, rows.at(to).code);
        }
    };
    table_->sync(params);
    return previous;
}

// Returns the widget for one position. The previous widget may be null or of another kind, so the
// branches that cast it create a new one when the cast fails, and otherwise overwrite what the old
// row left behind.
QWidget* TenantGrantsDialog::cell(const GrantData& data, const ModuleMenuTree::Row& row, int column, QWidget* previous)
{
    const QPointer<TenantGrantsDialog> self(this);
    const auto found = data.byCode().constFind(row.code);
    const std::optional<ModuleOption> module =
        found == data.byCode().constEnd() ? std::nullopt : std::optional<ModuleOption>(*found);
    if (column == kName) {
        auto* name = dynamic_cast<NameCell*>(previous);
        if (name == nullptr) {
            name = new NameCell;
        }
        const bool hasChildren = !data.tree().childrenOf(row.code).isEmpty();
        // The name is cleared for a leaf so that a reused cell doesn't keep the name of the branch
        // it showed before.
        name->setObjectName(hasChildren ? QStringLiteral("module-expand-") + row.code : QString());
        const QString key = row.code;
        name->sync(data.tree().label(row.code), module, row.depth, hasChildren, expanded_.contains(row.code), [self, key] {
            if (self) {
                self->toggle(key);
            }
        });
        return name;
    }
    if (!module) {
        // A pure menu node shows only its name.
        return previous != nullptr && previous->metaObject() == &QWidget::staticMetaObject ? previous : new QWidget;
    }
    const ModuleOption m = *module;
    const std::optional<ModuleGrant> grant = data.grantOf(m);
    const bool idle = !busy();
    const bool editable = model_->canEdit(m);
    switch (column) {
    case kType:
        return TableValue::reuse(previous, m.builtin ? (m.platform ? QStringLiteral("平台模块") : QStringLiteral("内置模块"))
                                                     : QStringLiteral("业务模块"));
    case kStarts:
    case kExpires: {
        const GrantTimeField field = column == kStarts ? GrantTimeField::startsAt : GrantTimeField::expiresAt;
        auto* button = dynamic_cast<AppButton*>(previous);
        if (button == nullptr) {
            button = AppButton::textButton(QString());
        }
        const bool start = field == GrantTimeField::startsAt;
        QString text;
        if (model_->isPermanent(m)) {
            text = start ? QStringLiteral("-") : QStringLiteral("永久");
        } else if (!grant) {
            text = QStringLiteral("-");
        } else {
            const auto& value = start ? grant->startsAt : grant->expiresAt;
            text = value ? formatGrantTime(*value) : (start ? QStringLiteral("-") : QStringLiteral("永久"));
        }
        button->setText(text);
        button->setObjectName(QStringLiteral("module-") + timeFieldName(field) + QLatin1Char('-') + m.id.value());
        // A date can be changed only on an existing grant, with nothing running and with the
        // model's consent for this module.
        const bool enabled = grant && idle && editable;
        QString tip;
        // The order runs from the broadest reason to the narrowest: the whole company is
        // permanent, the module is built in, there is no grant, and last whether the button can be
        // pressed.
        if (model_->permanent()) {
            tip = QStringLiteral("平台公司模块永久有效");
        } else if (m.builtin) {
            tip = QStringLiteral("内置模块由所有公司自带，永久有效");
        } else if (!grant) {
            tip = QStringLiteral("未开通");
        } else if (enabled) {
            tip = QStringLiteral("点击设置") + grantTimeFieldLabel(field);
        } else {
            tip = grantTimeFieldLabel(field);
        }
        button->setToolTip(tip);
        // Module and grant are captured by value, so the press acts on the row as it was drawn
        // even if the model has loaded new data since.
        button->setOnPressed(when(enabled, [self, m, grant, field] {
            if (self && grant) {
                self->pickTime(m, *grant, field);
            }
        }));
        return button;
    }
    case kStatus: {
        auto* status = dynamic_cast<StatusCell*>(previous);
        if (status == nullptr) {
            status = new StatusCell;
        }
        status->unopened->setVisible(!grant);
        status->unopened->setObjectName(QStringLiteral("module-unopened-") + m.id.value());
        status->status->setVisible(grant.has_value());
        // The tooltip is set further down for one case only, so the text of an earlier row has to
        // be removed first.
        status->setToolTip({});
        if (grant) {
            status->status->setSwitchKey(QStringLiteral("module-status-") + m.id.value());
            ManagementStatus::Toggle toggle;
            // Without these conditions the toggle stays empty and the switch is given no action.
            // Permanent modules are left out because their term isn't governed by a grant.
            if (idle && model_->editable() && !model_->isPermanent(m)) {
                const QPointer<TenantGrantsViewModel> vm(model_);
                const ModuleGrant g = *grant;
                // coroutine-closure: kept alive by ManagementStatus's launch
                toggle = [self, vm, m, g]() -> QCoro::Task<void> {
                    // The dialog or its view model may be gone by the time the task runs.
                    if (!self || !vm) {
                        co_return;
                    }
                    // Uses the status captured with the row, before the write, so an enabled grant
                    // reports "禁用成功" and any other status "启用成功".
                    const bool wasEnabled = g.status == QLatin1String("ENABLED");
                    co_await runSwitchAction(
                        // coroutine-closure: kept alive by runSwitchAction
                        self, [vm, m, g]() -> QCoro::Task<bool> { co_return vm ? co_await vm->toggleStatus(m, g) : false; },
                        vm, wasEnabled ? QStringLiteral("禁用成功") : QStringLiteral("启用成功"));
                };
            }
            status->status->sync(grant->status, m.name, false, toggle);
            // Covers a grant that is switched on but that the model doesn't count as effective,
            // where the switch alone would suggest the module is usable.
            if (!m.builtin && grant->status == QLatin1String("ENABLED") && !model_->effective(*grant)) {
                status->setToolTip(QStringLiteral("授权已启用，实际可用时间以生效及到期时间为准"));
            }
        }
        return status;
    }
    default: {
        auto* actions = dynamic_cast<GrantActions*>(previous);
        if (actions == nullptr) {
            actions = new GrantActions;
        }
        const QString id = m.id.value();
        actions->edit->setObjectName(QStringLiteral("module-edit-") + id);
        actions->open->setObjectName(QStringLiteral("module-open-") + id);
        actions->renew->setObjectName(QStringLiteral("module-renew-") + id);
        actions->remove->setObjectName(QStringLiteral("module-delete-") + id);
        // A module offers either opening, or renewing and deleting, depending on whether it has a
        // grant.
        actions->open->setVisible(!grant);
        actions->renew->setVisible(grant.has_value());
        actions->remove->setVisible(grant.has_value());
        // Renaming concerns the module and not its grant, so it asks for canWrite() and works
        // without a grant, unlike the other three actions.
        actions->edit->setOnPressed(when(idle && model_->canWrite(), [self, m] {
            if (self) {
                self->rename(m);
            }
        }));
        const bool change = idle && editable;
        // Opening and renewing share pickExpiry(); passing no grant is what tells it to open a new
        // one.
        actions->open->setOnPressed(when(change && !grant, [self, m] {
            if (self) {
                self->pickExpiry(m, std::nullopt);
            }
        }));
        actions->renew->setOnPressed(when(change && grant, [self, m, grant] {
            if (self) {
                self->pickExpiry(m, grant);
            }
        }));
        actions->remove->setOnPressed(when(change && grant, [self, m, grant] {
            if (self && grant) {
                self->revoke(m, *grant);
            }
        }));
        return actions;
    }
    }
}

namespace {

// A date picker whose result tells "永久" (inner none) from a dismissal (outer none).
QCoro::Task<std::optional<std::optional<WallTime>>> pickDate(QWidget* context, AppDateTimePickerConfig config,
                                                             QString title)
{
    co_return co_await showAppDialog<std::optional<WallTime>>(context, [config, title]() -> QWidget* {
        AppDateTimePickerDialog::Params params;
        params.config = config;
        params.confirmLabel = QStringLiteral("确定");
        auto* picker = new AppDateTimePickerDialog(params);
        // The header and the confirm handler need the picker's pointer, so the picker is built
        // with partial parameters first and receives the full set through setParams().
        params.header = new AppDialogHeader(AppDialogHeader::titleText(title), nullptr, [picker] { closeAppDialog(picker); });
        // Confirming closes with a value, which is itself empty for "永久". The header's close
        // passes no value, and that yields the outer none.
        params.onConfirm = [picker](std::optional<WallTime> value) { closeAppDialog(picker, value); };
        picker->setParams(params);
        return picker;
    });
}

// Drops the time of day; grants are set by whole dates.
QDate dateOf(const WallTime& wall) { return QDate(wall.year, wall.month, wall.day); }

} // namespace

// Opens a new grant or renews the given one up to a picked date. Dismissing changes nothing, "永久"
// sends no date, and a day sends that date.
QCoro::Task<void> TenantGrantsDialog::pickExpiry(ModuleOption module, std::optional<ModuleGrant> grant)
{
    const QPointer<TenantGrantsDialog> self(this);
    AppDateTimePickerConfig config;
    config.mode = AppDateTimePickerMode::date;
    config.range = AppDateRange::onOrAfterToday;
    config.now = model_->today().instant;
    config.showSummary = false;
    // A shortcut without a date is what makes the picker return the inner none.
    config.shortcuts = {AppDateShortcut{QStringLiteral("永久"), std::nullopt}};
    const auto picked = co_await pickDate(this, config, QStringLiteral("到期时间"));
    // The dialog may have been destroyed while the picker was open, so self is tested before
    // model_ is touched.
    if (!picked || !self) {
        co_return;
    }
    // The first star opens the outer optional, already known to be set, and the second yields the
    // picked time.
    const std::optional<QDate> date = *picked ? std::optional<QDate>(dateOf(**picked)) : std::nullopt;
    co_await self->model_->setGrantExpiry(module, grant, date);
}

// Changes one date of an existing grant. In contrast to pickExpiry() past days are allowed, and no
// "永久" shortcut is offered.
QCoro::Task<void> TenantGrantsDialog::pickTime(ModuleOption module, ModuleGrant grant, GrantTimeField field)
{
    const QPointer<TenantGrantsDialog> self(this);
    AppDateTimePickerConfig config;
    config.mode = AppDateTimePickerMode::date;
    config.range = AppDateRange::any;
    config.now = model_->today().instant;
    config.initialValue = config.now;
    config.showSummary = field == GrantTimeField::startsAt;
    const auto picked = co_await pickDate(this, config, grantTimeFieldLabel(field));
    // An empty inner value has no meaning here, so it is treated like a dismissal. Testing picked
    // first keeps the dereference valid.
    if (!picked || !*picked || !self) {
        co_return;
    }
    co_await self->model_->updateDate(module, grant, field, dateOf(**picked));
}

// Module and grant are taken by value because they must live in the coroutine frame until the user
// has answered; a reference could dangle by then.
QCoro::Task<void> TenantGrantsDialog::revoke(ModuleOption module, ModuleGrant grant)
{
    const QPointer<TenantGrantsDialog> self(this);
    const bool confirmed = co_await confirmAction(
        this, QStringLiteral("删除“") + module.name + QStringLiteral("”授权？该公司将无法使用此模块，全局模块和角色配置保留。"));
    if (!confirmed || !self) {
        co_return;
    }
    co_await self->model_->deleteGrant(module, grant);
}

namespace {

// A free function copies its arguments into the coroutine frame, so the task doesn't depend on the
// lambda that started it.
QCoro::Task<void> submitRename(QPointer<TenantGrantsViewModel> vm, ModuleOption module, EditorValues values)
{
    if (!vm) {
        // Throwing instead of returning keeps a vanished view model from passing as a successful
        // save.
        throw ApiFailure(QStringLiteral("保存失败，请重试"));
    }
    co_await vm->renameModule(module, editorValue(values, QStringLiteral("name")));
}

} // namespace

// Edits the module's menu name, whose levels are separated by colons, and checks the text with the
// view model's own rule. The save runs through submitRename() while the editor dialog is still in
// charge of the result.
QCoro::Task<void> TenantGrantsDialog::rename(ModuleOption module)
{
    const QPointer<TenantGrantsViewModel> vm(model_);
    EditorDialogParams params;
    params.title = QStringLiteral("编辑功能模块");
    params.description = QStringLiteral("模块编码 ") + module.code;
    params.fields.append(EditField{QStringLiteral("name"), QStringLiteral("名称（一级:二级:…，英文冒号分级）"), module.name,
                                   [](const QString& text) { return TenantGrantsViewModel::validateMenuName(text); },
                                   std::nullopt, 100, {}});
    // This lambda is no coroutine itself: it just returns the task, so its captures may go away
    // while the save is running.
    params.onSubmit = [vm, module](EditorValues values) { return submitRename(vm, module, values); };
    co_await showEditorDialog(this, params);
}

// Finishes when the dialog closes. The view model passes to the dialog on construction, so the
// caller hands over a fresh one and must not use it afterwards.
QCoro::Task<void> showTenantGrantsDialog(QWidget* context, TenantGrantsViewModel* viewModel)
{
    co_await showAppDialogAny(context, [viewModel]() -> QWidget* { return new TenantGrantsDialog(viewModel); });
}

} // namespace tenancy
