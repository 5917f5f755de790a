/*
 * Shows a permission tree in a dialog, lets the user tick permissions and saves the selection. The
 * view model holds the selection: clicks in PermissionTable go to it, and sync() then copies its
 * state back into the widgets. SelectionDialog hears the model's change signal, refreshes its own
 * controls and passes the sync on to the table. The first show starts the load, and each newly
 * loaded data set gets a new body. showSelectionDialog() hands the view model to the dialog, or
 * disposes it when no dialog was built.
 */
#include "tenancy/ui/core/selection_dialog.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/module_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <deque>

namespace tenancy {

using namespace foundation;

namespace {

// These widths are shared by the header, the rows and the painted grid lines, so they must change
// together. At the 720 minimum, the frame's 1-pixel margins leave 718, and the middle column gets
// 718 - 280 - 96 = 342 less the vertical scroll bar.
constexpr int kNameWidth = 280;
constexpr int kCheckWidth = 96;
constexpr int kMinimumTableWidth = 720;
constexpr int kCellHeight = 52;


// A cell that answers a tap (a module's name and summary, a permission's label).
class TapCell : public QWidget {
public:
    // Empty means the cell is inert.
    std::function<void()> onTap;

protected:
    // An accepted press makes Qt deliver the matching release here; without a handler the press is
    // ignored and travels on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(onTap && isEnabled()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap fires on release and only inside the cell, so dragging off before letting go
        // cancels it.
        if (event->button() == Qt::LeftButton && onTap && isEnabled() && rect().contains(event->position().toPoint())) {
            onTap();
        }
    }
};

// Gives a cell the row height and, for a positive width, a fixed width; 0 leaves the width to the
// layout's stretch. It returns the same widget so that calls can be nested in addWidget().
QWidget* cellBox(QWidget* cell, int width)
{
    cell->setMinimumHeight(kCellHeight);
    if (width > 0) {
        cell->setFixedWidth(width);
    }
    return cell;
}

// A row of the table: fixed height, its own grid lines and, at the top
// level, a tinted background.
class GridRow : public QWidget {
public:
    explicit GridRow(bool tinted) : tinted_(tinted) { setFixedHeight(kCellHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (tinted_) {
            painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
        }
        QColor grid = palette().color(QPalette::WindowText);
        grid.setAlphaF(0.12f);
        painter.setPen(grid);
        // The lines follow the column edges: the name cell covers x 0 to 279, so its line is at
        // 280, and in a row 700 wide the check cell starts at 604, so its line is at 603.
        painter.drawLine(0, height() - 1, width(), height() - 1);
        painter.drawLine(kNameWidth, 0, kNameWidth, height());
        painter.drawLine(width() - kCheckWidth - 1, 0, width() - kCheckWidth - 1, height());
    }

private:
    bool tinted_;
};

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The table's 1-pixel rounded frame, drawn over its rows.
class TableFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor grid = palette().color(QPalette::WindowText);
        grid.setAlphaF(0.2f);
        painter.setPen(grid);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// Installs the layout on the cell, so call it once per widget: a QWidget holds a single layout.
QHBoxLayout* padded(QWidget* cell)
{
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// The tree table of the picker. A node's rows are built the first time it
// opens, so a large tree opens as fast as its top level; a notification only
// re-syncs the ticks of the rows built so far and touches a widget only when
// its state changed, so a tick stays cheap however large the tree is.
class PermissionTable : public QWidget {
public:
    // Builds only the root rows; deeper rows come from toggleExpanded(). The data is taken by
    // value, so the table keeps its own copy for rows it builds later.
    PermissionTable(SelectionViewModel* model, SelectionData data, QWidget* parent = nullptr)
        : QWidget(parent), model_(model), data_(std::move(data))
    {
        setObjectName(QStringLiteral("permission-table"));
        // Indexes the items by group before any row is built, because buildNode() reads this map.
        // Items with groups a, b, a give a → [0, 2] and b → [1].
        for (qsizetype i = 0; i < data_.items.size(); ++i) {
            own_[data_.items.at(i).group].append(i);
        }
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // Two nested scroll areas: the outer one moves header and rows sideways together, the
        // inner one moves only the rows up and down, so the header stays in view.
        sideways_ = new QScrollArea;
        sideways_->setObjectName(QStringLiteral("permission-horizontal-scroll"));
        sideways_->setWidgetResizable(true);
        sideways_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        sideways_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sideways_->setFrameShape(QFrame::NoFrame);
        outer->addWidget(sideways_);

        auto* frame = new QWidget;
        frame->setObjectName(QStringLiteral("permission-table-frame"));
        frame->setMinimumWidth(kMinimumTableWidth);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        down_ = new QScrollArea;
        down_->setObjectName(QStringLiteral("permission-vertical-scroll"));
        down_->setWidgetResizable(true);
        down_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Always there, so the header can keep its columns over the body's.
        down_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(0);
        top->addWidget(header(), 1);
        top->addSpacing(down_->verticalScrollBar()->sizeHint().width());
        column->addLayout(top);
        down_->setFrameShape(QFrame::NoFrame);
        auto* rows = new QWidget;
        rows_ = new QVBoxLayout(rows);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        for (const QString& root : data_.roots) {
            // Roots are appended in order while the layout still holds nothing but rows; the
            // stretch added afterwards keeps a short table at the top.
            buildNode(root, 0, nullptr, rows_->count());
        }
        rows_->addStretch(1);
        down_->setWidget(rows);
        column->addWidget(down_, 1);
        sideways_->setWidget(frame);
        sync();
    }

    const QSet<QString>& expanded() const noexcept { return expanded_; }
    QScrollBar* horizontalBar() const { return sideways_->horizontalScrollBar(); }

    // Opens a closed node or closes an open one; an unknown key is ignored. The rows below are
    // built on the first opening and afterwards only shown or hidden.
    void toggleExpanded(const QString& key)
    {
        Node* node = byKey_.value(key);
        if (node == nullptr) {
            return;
        }
        // remove() returns true when the key was present, so this one call both tests for an open
        // node and closes it. Keys of open descendants stay in the set, and reopening the node
        // brings back their earlier state.
        if (!expanded_.remove(key)) {
            expanded_.insert(key);
            if (!node->built) {
                buildChildren(*node);
            }
        }
        showChildren(*node);
        sync();
    }

    // Copies the model's selection and busy state into the rows built so far. The table does not
    // listen to the model itself, so its owner and its own click handlers must call this after a
    // change.
    void sync()
    {
        // A destroyed model counts as busy, which leaves the whole table disabled.
        const bool busy = !model_ || model_->loading() || model_->mutating() || model_->disposed();
        const bool busyChanged = busy != busy_;
        busy_ = busy;
        const OrderedSet<QString> empty;
        const OrderedSet<QString>& selected = model_ ? model_->selected() : empty;
        for (Node& node : nodes_) {
            if (node.arrow != nullptr) {
                const bool open = expanded_.contains(node.key);
                if (open != node.openShown) {
                    node.openShown = open;
                    node.arrow->setText(open ? QStringLiteral("▾") : QStringLiteral("▸"));
                    const QString state = open ? QStringLiteral("已展开") : QStringLiteral("已收起");
                    node.name->setAccessibleDescription(state);
                    node.summary->setAccessibleDescription(state);
                }
            }
            if (node.box != nullptr) {
                // With three items under the node, 0 ticked gives unchecked, 1 or 2 partially
                // checked, and 3 checked. A box exists only for a node with items, so 0 cannot
                // also mean "all".
                const auto ticked = std::count_if(node.items.begin(), node.items.end(),
                                                  [&](const QString& id) { return selected.contains(id); });
                const Qt::CheckState state = ticked == 0                  ? Qt::Unchecked
                                             : ticked == node.items.size() ? Qt::Checked
                                                                           : Qt::PartiallyChecked;
                if (state != node.box->checkState()) {
                    const QSignalBlocker block(node.box);
                    node.box->setCheckState(state);
                }
                // A row built after the last busy change would miss it, so fresh rows get their
                // enabled state even when busy did not change.
                if (busyChanged || node.fresh) {
                    // Every offered permission may change, so a group with items can always flip.
                    node.box->setEnabled(!busy);
                }
            }
            node.fresh = false;
        }
        for (Item& item : items_) {
            const bool ticked = selected.contains(item.id);
            if (ticked != item.box->isChecked()) {
                // Without the blocker, setChecked() would emit toggled, whose handler writes to
                // the model and calls sync() again from inside this loop.
                const QSignalBlocker block(item.box);
                item.box->setChecked(ticked);
            }
            if (busyChanged || item.fresh) {
                item.box->setEnabled(!busy);
                item.label->setEnabled(!busy);
            }
            item.fresh = false;
        }
    }

private:
    struct Item {
        QString id;
        QWidget* row = nullptr;
        TapCell* label = nullptr;
        QCheckBox* box = nullptr;
        bool fresh = true;  // not synced yet
    };
    // A node's widgets belong to their Qt parents; the pointers here are only links. arrow stays
    // null for a node with nothing below it, and box stays null for a node without items.
    // childRows holds both item rows and child node rows, while childNodes holds just the nodes,
    // for the recursion in showChildren().
    struct Node {
        QString key;
        int depth = 0;
        QWidget* row = nullptr;
        TapCell* name = nullptr;
        TapCell* summary = nullptr;
        QLabel* arrow = nullptr;
        QCheckBox* box = nullptr;
        QList<QString> items;  // the codes under the node, cached for the ticks
        bool built = false;    // its rows below exist
        std::vector<QWidget*> childRows;
        std::vector<Node*> childNodes;
        bool openShown = false;
        bool fresh = true;
    };

    // Built from the same row and cell helpers as the body, so the column edges line up.
    QWidget* header()
    {
        auto* row = new GridRow(true);
        row->setObjectName(QStringLiteral("permission-header"));
        auto* layout = rowLayout(row);
        const auto title = [](const QString& text, int width) {
            auto* cell = new QWidget;
            auto* label = new QLabel(text);
            label->setFont(AppTheme::font(14, 700));
            padded(cell)->addWidget(label);
            return cellBox(cell, width);
        };
        layout->addWidget(title(QStringLiteral("模块名称"), kNameWidth));
        layout->addWidget(title(QStringLiteral("具体权限"), 0), 1);
        layout->addWidget(title(QStringLiteral("操作"), kCheckWidth));
        return row;
    }

    // Whether the rows of `node` show: it and every node above it are open.
    bool opens(const Node& node) const
    {
        if (!expanded_.contains(node.key)) {
            return false;
        }
        // One level is enough: a closed ancestor has already hidden this row. isVisibleTo() looks
        // at the row's own hidden state relative to its parent, so the answer is also right before
        // the dialog is on screen.
        return node.row->isVisibleTo(node.row->parentWidget());
    }

    // Shows or hides the rows below `node` after it opened or closed.
    void showChildren(const Node& node)
    {
        const bool open = opens(node);
        for (QWidget* row : node.childRows) {
            row->setVisible(open);
        }
        // This must follow the loop above, since opens() reads the child's row visibility. If A
        // contains B and both are open, closing A hides B's row, so the recursion hides B's rows
        // too although B is still in expanded_; reopening A shows them again.
        for (const Node* child : node.childNodes) {
            if (child->built) {
                showChildren(*child);
            }
        }
    }

    // The rows of the node's own permissions, then of its children, right below it.
    void buildChildren(Node& node)
    {
        node.built = true;
        // Each insertion takes the next position, so the rows follow their parent without gaps. A
        // new child node is not built yet and adds exactly one row, which is why a plain increment
        // is enough.
        int at = rows_->indexOf(node.row) + 1;
        const QString key = node.key;
        const int depth = node.depth;
        for (const qsizetype index : own_.value(key)) {
            node.childRows.push_back(buildItem(data_.items.at(index), at++));
        }
        for (const QString& child : data_.children.value(key)) {
            Node* childNode = buildNode(child, depth + 1, &node, at++);
            node.childRows.push_back(childNode->row);
            node.childNodes.push_back(childNode);
        }
    }

    // Creates one node and its single row at the given layout position, without its children. The
    // returned pointer stays valid while further nodes are appended.
    Node* buildNode(const QString& key, int depth, Node* parentNode, int at)
    {
        const QString label = data_.labelOf(key);
        const QList<qsizetype> own = own_.value(key);
        const QList<QString> children = data_.children.value(key);
        const bool plain = own.isEmpty() && children.isEmpty();

        Node& node = nodes_.emplace_back();
        byKey_.insert(key, &node);
        node.key = key;
        node.depth = depth;
        // These ids drive the group box: they decide whether it exists and how its tick state is
        // counted in sync(). They are separate from `own`, which feeds the summary and the item
        // rows.
        for (const SelectionItem& item : data_.itemsInGroup(key)) {
            node.items.append(item.id);
        }
        node.row = new GridRow(depth == 0);
        node.row->setObjectName(QStringLiteral("permission-row-") + key);
        auto* layout = rowLayout(node.row);

        node.name = new TapCell;
        node.name->setObjectName(QStringLiteral("permission-module-") + key);
        node.name->setAccessibleName(label);
        auto* name = padded(node.name);
        // A node without an arrow gets 24 extra pixels, the arrow's 18 plus its 6 of spacing, so
        // icons of one depth align. At depth 2 both cases come to 64: 40 + 24, or 40 + 18 + 6.
        name->addSpacing(20 * depth + (plain ? 24 : 0));
        if (!plain) {
            node.arrow = new QLabel(QStringLiteral("▸"));
            node.arrow->setFixedWidth(18);
            node.arrow->setAlignment(Qt::AlignCenter);
            name->addWidget(node.arrow);
            name->addSpacing(6);
        }
        name->addWidget(new ModuleIcon(label, 20));
        name->addSpacing(8);
        auto* text = new ElidedLabel;
        text->setFullText(label);
        text->setFont(AppTheme::font(14, depth == 0 ? 600 : 400));
        name->addWidget(text, 1);
        layout->addWidget(cellBox(node.name, kNameWidth));

        node.summary = new TapCell;
        auto* summaryText = new ElidedLabel;
        if (!plain) {
            node.summary->setObjectName(QStringLiteral("permission-summary-") + key);
            // The summary follows the order of the rows that opening reveals: own permissions
            // first, then child modules. Own labels A and B with child C give "A、B、C".
            QStringList parts;
            for (const qsizetype index : own) {
                parts.append(data_.items.at(index).label);
            }
            for (const QString& child : children) {
                parts.append(data_.labelOf(child));
            }
            const QString summary = parts.join(QStringLiteral("、"));
            summaryText->setFullText(summary);
            node.summary->setToolTip(summary);
            node.summary->setAccessibleName(summary);
            const QString state = QStringLiteral("已收起");
            node.name->setAccessibleDescription(state);
            node.summary->setAccessibleDescription(state);
            // Captures the key by value, because the parameter is a reference that need not
            // outlive this call.
            const auto tap = [this, key] {
                // Inert while a save runs, like every other control of the table.
                if (model_ && !model_->mutating()) {
                    toggleExpanded(key);
                }
            };
            node.name->onTap = tap;
            node.summary->onTap = tap;
            node.name->setCursor(Qt::PointingHandCursor);
            node.summary->setCursor(Qt::PointingHandCursor);
            // One control for the keyboard and the reader: the name expands,
            // and the summary is what it describes.
            foundation::setAccessibleRole(node.name, QAccessible::PushButton);
            foundation::activateOnKeys(node.name, tap);
            node.name->setAccessibleDescription(summary);
            foundation::hideFromAccessibility(node.summary);
        }
        padded(node.summary)->addWidget(summaryText, 1);
        layout->addWidget(cellBox(node.summary, 0), 1);

        auto* check = new QWidget;
        auto* checkLayout = padded(check);
        if (!node.items.isEmpty()) {
            node.box = new QCheckBox;
            // Needed to show the mixed state. It also makes Qt's own click cycle go from unchecked
            // to partially checked, which is not the wanted result of a click.
            node.box->setTristate(true);
            node.box->setObjectName(QStringLiteral("permission-group-selection-") + key);
            node.box->setAccessibleName(label + QStringLiteral("全部权限"));
            // A click on a mixed or empty box selects all; on a full one, none.
            connect(node.box, &QCheckBox::clicked, this, [this, key] {
                if (model_) {
                    model_->toggleGroup(key);
                }
                // The click has already moved the box to Qt's next state, so this sets it back to
                // what the model's selection says.
                sync();
            });
            checkLayout->addWidget(node.box);
        }
        checkLayout->addStretch(1);
        layout->addWidget(cellBox(check, kCheckWidth));
        // Insert before showing: the layout gives the row its parent, and setVisible(true) on a
        // widget without a parent would open it as a separate window.
        rows_->insertWidget(at, node.row);
        node.row->setVisible(parentNode == nullptr || opens(*parentNode));
        return &node;
    }

    // Creates the row of one permission and returns it so that the caller can show and hide it
    // with its node. The empty first cell keeps the label and the check box in their columns.
    QWidget* buildItem(const SelectionItem& item, int at)
    {
        Item& entry = items_.emplace_back();
        entry.id = item.id;
        entry.row = new GridRow(false);
        auto* layout = rowLayout(entry.row);
        layout->addWidget(cellBox(new QWidget, kNameWidth));
        entry.label = new TapCell;
        entry.label->setObjectName(QStringLiteral("permission-label-") + item.id);
        entry.label->setCursor(Qt::PointingHandCursor);
        auto* text = new QLabel(item.label);
        // Plain text keeps a label containing markup characters from being rendered as rich text.
        text->setTextFormat(Qt::PlainText);
        padded(entry.label)->addWidget(text, 1);
        const QString id = item.id;
        // The check box beside it carries the same name and takes the keys.
        foundation::hideFromAccessibility(entry.label);
        // Flips the permission from the model's state, not from the box. There is no busy test
        // here because sync() disables the label while busy and TapCell ignores taps when
        // disabled.
        entry.label->onTap = [this, id] {
            if (model_) {
                model_->toggle(id, !model_->selected().contains(id));
            }
            sync();
        };
        layout->addWidget(cellBox(entry.label, 0), 1);
        auto* check = new QWidget;
        entry.box = new QCheckBox;
        entry.box->setObjectName(QStringLiteral("permission-selection-") + item.id);
        entry.box->setAccessibleName(data_.labelOf(item.group) + QStringLiteral("：") + item.label);
        // Runs for user changes; those made by sync() are blocked. The sync afterwards returns the
        // box to the model's state if the model did not take the change.
        connect(entry.box, &QCheckBox::toggled, this, [this, id](bool value) {
            if (model_) {
                model_->toggle(id, value);
            }
            sync();
        });
        auto* checkLayout = padded(check);
        checkLayout->addWidget(entry.box);
        checkLayout->addStretch(1);
        layout->addWidget(cellBox(check, kCheckWidth));
        rows_->insertWidget(at, entry.row);
        return entry.row;
    }

    // Guarded, because the model can be destroyed while handlers of this table still exist; each
    // use tests it first.
    QPointer<SelectionViewModel> model_;
    SelectionData data_;
    QHash<QString, QList<qsizetype>> own_;  // a node's own permissions, as places in data_.items
    // Keys of open nodes, including those hidden under a closed ancestor.
    QSet<QString> expanded_;
    QScrollArea* sideways_ = nullptr;
    QScrollArea* down_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    // Deques, so the nodes' links to each other stay valid as rows are added.
    std::deque<Node> nodes_;
    std::deque<Item> items_;
    // Points into nodes_, so nodes may be appended but not erased while this map is in use.
    QHash<QString, Node*> byKey_;
    // The busy state last applied to the widgets; sync() compares against it to skip needless
    // setEnabled() calls.
    bool busy_ = false;
};

// Takes over the view model, which must not be null, and builds the frame of the dialog. The tree
// appears through the body callback once there is data; the load itself waits for showEvent().
SelectionDialog::SelectionDialog(SelectionViewModel* viewModel, QString successMessage,
                                 std::chrono::milliseconds successDuration, QWidget* parent)
    : QWidget(parent), model_(viewModel), successMessage_(std::move(successMessage)), successDuration_(successDuration)
{
    setObjectName(QStringLiteral("selection-dialog"));
    model_->setParent(this);
    // The fixed 900-pixel box plus the 24-pixel margins on both sides, 948 in all.
    setMaximumWidth(900 + 48);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* header = new AppDialogHeader(nullptr, nullptr, [this] { closeAppDialog(this, false); });
    header->closeButton()->setToolTip(QStringLiteral("关闭"));
    column->addWidget(header);

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("selection-box"));
    box->setFixedSize(900, 520);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    body_ = ResourceBody::of<SelectionData>(
        model_, [this](const SelectionData& data, QWidget* previous) { return buildBody(data, previous); });
    inner->addWidget(body_);
    column->addWidget(box);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    save_ = new DialogActionButton(QStringLiteral("保存授权"), nullptr, QStringLiteral("primary"));
    save_->setObjectName(QStringLiteral("selection-save"));
    footer->addWidget(save_);
    column->addLayout(footer);

    connect(model_, &SelectionViewModel::changed, this, &SelectionDialog::sync);
    // Sets the save button's first state, since no change signal may have arrived yet; the body's
    // widgets can still be missing here, which sync() allows for.
    sync();
}

// Runs before the QObject base deletes its children, so the model, a child of this dialog, is
// still alive for dispose().
SelectionDialog::~SelectionDialog() { model_->dispose(); }

void SelectionDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag keeps a later show from reloading and so
    // replacing the user's ticks.
    if (!started_) {
        started_ = true;
        model_->refresh();
    }
}

// Returns the previous body while the load generation is unchanged, which preserves expanded nodes
// and scroll position across ordinary notifications. A new generation gets fresh widgets, and the
// members that sync() uses are pointed at them.
QWidget* SelectionDialog::buildBody(const SelectionData& data, QWidget* previous)
{
    // The spinner replaces the body on every reload, so a new data set builds a new body.
    const auto generation = static_cast<qulonglong>(model_->generation());
    if (previous != nullptr && previous->property("loadGeneration").toULongLong() == generation) {
        return previous;
    }
    auto* body = new QWidget;
    body->setProperty("loadGeneration", generation);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    acknowledgement_ = new QWidget;
    acknowledgement_->setObjectName(QStringLiteral("selection-acknowledgement"));
    auto* ack = new QVBoxLayout(acknowledgement_);
    ack->setContentsMargins(0, 0, 0, 0);
    ack->setSpacing(2);
    acknowledgeBox_ = new QCheckBox(QStringLiteral("保存将移除已失效或不可分配的原绑定"));
    acknowledgeBox_->setObjectName(QStringLiteral("selection-acknowledge"));
    // Only a user's click reaches the model this way, as sync() blocks signals when it sets this
    // box.
    connect(acknowledgeBox_, &QCheckBox::toggled, this, [this](bool value) { model_->acknowledge(value); });
    removedCodes_ = new QLabel;
    removedCodes_->setObjectName(QStringLiteral("selection-removed-codes"));
    removedCodes_->setTextFormat(Qt::PlainText);
    removedCodes_->setWordWrap(true);
    removedCodes_->setContentsMargins(26, 0, 0, 0);
    ack->addWidget(acknowledgeBox_);
    ack->addWidget(removedCodes_);
    column->addWidget(acknowledgement_);
    table_ = new PermissionTable(model_, data);
    column->addWidget(table_, 1);
    return body;
}

// Brings the dialog's controls in line with the model after each change. The acknowledgement block
// shows only while the model reports removed codes, and lists them joined with "、".
void SelectionDialog::sync()
{
    // The body is built later than the constructor's first sync(), so its pointers may still be
    // null.
    if (acknowledgement_ != nullptr && model_->hasData()) {
        const OrderedSet<QString> removed = model_->removed();
        acknowledgement_->setVisible(!removed.isEmpty());
        removedCodes_->setText(QStringList(removed.values()).join(QStringLiteral("、")));
        const QSignalBlocker block(acknowledgeBox_);
        acknowledgeBox_->setChecked(model_->acknowledged());
        acknowledgeBox_->setEnabled(!model_->mutating());
    }
    if (table_ != nullptr && model_->hasData()) {
        table_->sync();
    }
    save_->setText(model_->mutating() ? QStringLiteral("正在保存…") : QStringLiteral("保存授权"));
    // The handler is replaced on each sync: with canSave() false it is empty, so a press cannot
    // start a save.
    save_->setOnPressed(model_->canSave() ? std::function<void()>([this] { save(); }) : std::function<void()>());
}

// Saves the selection, then shows the toast and closes the dialog with true. The user may close
// the dialog during the wait, so whatever is needed afterwards is copied into locals first, and
// members must not be touched after the await without checking `self`.
QCoro::Task<void> SelectionDialog::save()
{
    const QPointer<AppToastHost> host(AppToastHost::above(this));
    const QPointer<SelectionDialog> self(this);
    const QString message = successMessage_;
    const auto duration = successDuration_;
    const bool saved = co_await model_->saveSelection();
    // A save that did not succeed leaves the dialog open with the user's selection.
    if (!saved) {
        co_return;
    }
    // Host and dialog are tested separately: a dialog closed during the save still gets its
    // success toast as long as the host exists.
    if (host) {
        AppToast::success(host, message, duration);
    }
    if (self) {
        closeAppDialog(self, true);
    }
}

// Takes responsibility for the view model from the call on. The result is true after a save and
// false when the header's close button was used.
QCoro::Task<std::optional<bool>> showSelectionDialog(QWidget* context, SelectionViewModel* viewModel,
                                                     QString successMessage, std::chrono::milliseconds successDuration)
{
    QPointer<SelectionViewModel> model(viewModel);
    // Captured by reference below, which works because this local lives in the coroutine frame and
    // the frame stays alive while the dialog is awaited.
    bool built = false;
    auto result = co_await showAppDialog<bool>(context, [model, successMessage, successDuration, &built]() -> QWidget* {
        built = true;
        return new SelectionDialog(model, successMessage, successDuration);
    });
    // A dialog that was never built cannot have taken the view model.
    if (!built && model) {
        // Here the model has no dialog to end it, so it is disposed first and then deleted from
        // the event loop.
        model->dispose();
        model->deleteLater();
    }
    co_return result;
}

} // namespace tenancy
