/*
 * Shows a captioned field that behaves like a combo box and opens a chain of nested menus, and
 * turns a flat category list into the tree such menus show. The shared state is open_: a menu's
 * index there is its depth, and its parent widget is the field or the entry it opened from. A
 * press on the field leads to openMenu() and openLevel(); hovering an entry or pressing Right
 * leads through eventFilter() and openChild() to the next level. A menu is taken out of open_
 * before it is closed, so a closed handler running meanwhile finds nothing left to do.
 */
#include "finance/ui/catalogues/cascade_picker.h"

#include "foundation/ui/layout/divider_line.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace finance {

namespace {

// Dynamic properties that openLevel() puts on the entry widgets and eventFilter() reads back. The
// menus themselves do not carry them, which is how the filter tells an entry from a menu.
constexpr const char* kDepth = "cascadeDepth";
constexpr const char* kIndex = "cascadeIndex";

// The clickable box of the field.
class CascadeField : public QWidget {
public:
    explicit CascadeField(std::function<void()> onPress, QWidget* parent) : QWidget(parent), onPress_(std::move(onPress))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        foundation::setAccessibleRole(this, QAccessible::ComboBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& theme = foundation::AppTheme::forWidget(this);
        painter.setPen(QPen(theme.colors().outline, 1));
        painter.setBrush(theme.inputFill());
        // The half-pixel inset centres the 1-pixel pen on whole pixels, so the border is drawn
        // crisp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), foundation::AppTheme::cornerRadius,
                                foundation::AppTheme::cornerRadius);
        // The drop-down arrow.
        const QPointF c(width() - 18, height() / 2.0);
        // The arrow sits inside the 36-pixel right margin of the row: at width 200 it spans x 177
        // to 187, while the text ends at 164.
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? theme.colors().onSurfaceVariant : theme.disabledText());
        painter.drawPolygon(QPolygonF({c + QPointF(-5, -2.5), c + QPointF(5, -2.5), c + QPointF(0, 3)}));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onPress_) {
            onPress_();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onPress_) {
            onPress_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onPress_;
};

// A transparent picture of the same 20 by 20 size as the field's leading icon, used for categories
// without one of their own.
QIcon emptyBox()
{
    QPixmap box(20, 20);
    box.fill(Qt::transparent);
    return QIcon(box);
}

// Sort rank of a category code: 0 to 3 by position in the list, 4 for any other code. Unlisted
// codes therefore tie here and come after the listed ones.
int knownPlace(const QString& code)
{
    static const QStringList known{QStringLiteral("PLIMO_USER_PAYMENT"), QStringLiteral("PLIMO_USER_PAYMENT_FEE"),
                                   QStringLiteral("PLIMO_USER_REFUND"), QStringLiteral("PLIMO_KOL_WITHDRAW")};
    const qsizetype at = known.indexOf(code);
    return at < 0 ? 4 : static_cast<int>(at);
}

} // namespace

CascadePicker::CascadePicker(Params params, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    caption_ = new QLabel(this);
    layout->addWidget(caption_);
    field_ = new CascadeField(
        [this] {
            if (isMenuOpen()) {
                closeMenu();
            } else {
                openMenu();
            }
        },
        this);
    auto* row = new QHBoxLayout(field_);
    row->setContentsMargins(12, 10, 36, 10);
    row->setSpacing(6);
    leadingLabel_ = new QLabel(field_);
    valueLabel_ = new QLabel(field_);
    // Ignoring the text's own width lets the label shrink with the form, so a long value does not
    // widen the field.
    valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(leadingLabel_);
    row->addWidget(valueLabel_, 1);
    field_->setMinimumHeight(44);
    layout->addWidget(field_);
    sync(std::move(params));
}

// The menus descend from field_ and outlive this body, until the QWidget base deletes its
// children. Detaching the filter first keeps their last events away from a picker whose own
// members are already gone.
CascadePicker::~CascadePicker()
{
    for (const auto& menu : open_) {
        if (menu) {
            menu->removeEventFilter(this);
        }
    }
}

// Replaces all parameters and refreshes the field from them. The constructor ends with this call
// too, so every widget used here must exist before it.
void CascadePicker::sync(Params params)
{
    params_ = std::move(params);
    field_->setObjectName(params_.key);
    caption_->setText(params_.label);
    // A combo box named by its caption, its choice as value.
    caption_->setBuddy(field_);
    field_->setAccessibleName(params_.label);
    foundation::setAccessibleValue(field_, params_.value);
    leadingLabel_->setVisible(!params_.leading.isNull());
    if (!params_.leading.isNull()) {
        leadingLabel_->setPixmap(params_.leading.pixmap(20, 20));
    }
    valueLabel_->setWordWrap(params_.wrapValue);
    // Without wrapping, the text is cut to the label's width at the time of this call, but to no
    // less than 40 pixels; the tooltip keeps the full value.
    valueLabel_->setText(params_.wrapValue
                             ? params_.value
                             : valueLabel_->fontMetrics().elidedText(params_.value, Qt::ElideRight,
                                                                     std::max(40, valueLabel_->width())));
    valueLabel_->setToolTip(params_.value);
    field_->setEnabled(canOpen());
}

// A selection callback is required even when there is only the action. With no items but an
// action, the menu still opens and holds that single entry.
bool CascadePicker::canOpen() const
{
    return params_.onSelected && (!params_.items.isEmpty() || params_.onAction);
}

// Only the root level decides. The pointer may be null because a menu can be destroyed while still
// listed.
bool CascadePicker::isMenuOpen() const
{
    return !open_.isEmpty() && open_.first() && open_.first()->isVisible();
}

QList<foundation::AppMenu*> CascadePicker::menus() const
{
    QList<foundation::AppMenu*> out;
    for (const auto& menu : open_) {
        if (menu && menu->isVisible()) {
            out.append(menu);
        }
    }
    return out;
}

void CascadePicker::openMenu()
{
    if (!canOpen() || isMenuOpen()) {
        return;
    }
    // The root may be hidden or gone while entries remain in open_; they are cleared so that the
    // new root gets index 0.
    closeMenu();
    openLevel(field_, params_.items, static_cast<bool>(params_.onAction), 0);
}

// Works on a copy and empties open_ first, so closed handlers triggered by close() see no levels
// to remove. The deepest menu goes first, as each one is a child of an entry in the menu before
// it. Deletion is deferred because this also runs from within a menu's own signal.
void CascadePicker::closeMenu()
{
    const auto menus = open_;
    open_.clear();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        if (*it) {
            (*it)->removeEventFilter(this);
            (*it)->close();
            (*it)->deleteLater();
        }
    }
}

// Builds the menu for one depth, replaces whatever was open at that depth or deeper, and shows it.
// The anchor becomes the menu's parent, which openChild() and eventFilter() rely on to find the
// entry a level belongs to. Depth must not exceed the number of levels already open, or the index
// in open_ would no longer match it.
foundation::AppMenu* CascadePicker::openLevel(QWidget* anchor, const QList<CascadeItem>& items, bool withAction,
                                              int depth)
{
    auto* menu = new foundation::AppMenu(anchor);
    menu->setObjectName(QStringLiteral("cascade-menu-%1").arg(depth));
    QList<foundation::AppMenuEntry> entries;
    for (const CascadeItem& item : items) {
        foundation::AppMenuEntry entry;
        entry.label = item.children.isEmpty() ? item.label : item.label + QStringLiteral("  ›");
        entry.icon = item.leading;
        entry.tintIcon = false;  // channel marks and category pictures keep their colours
        entry.key = QStringLiteral("cascade-item-") + item.id;
        entries.append(entry);
    }
    if (withAction) {
        foundation::AppMenuEntry action;
        action.label = params_.actionLabel;
        action.key = QStringLiteral("cascade-action");
        if (!items.isEmpty()) {
            // The divider above the action: a 1-pixel rule in a 9-pixel band.
            action.content = [label = params_.actionLabel](QWidget* parent) -> QWidget* {
                auto* box = new QWidget(parent);
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(0);
                auto* rule = new foundation::DividerLine(box);
                rule->setFixedHeight(9);
                column->addWidget(rule);
                column->addWidget(new QLabel(label, box));
                return box;
            };
        }
        entries.append(action);
    }
    menu->setEntries(entries);
    QPointer<CascadePicker> self(this);
    // The handler keeps its own copy of the items, since sync() can replace params_ while the menu
    // is open.
    const QList<CascadeItem> kept = items;
    connect(menu, &foundation::AppMenu::triggered, this, [self, kept](int index) {
        if (!self) {
            return;
        }
        // The action follows the items: with three items, indexes 0 to 2 select and 3 runs the
        // action. An item with children is selected like any other.
        if (index < kept.size()) {
            self->select(kept[index].id);
        } else {
            self->closeMenu();
            if (self->params_.onAction) {
                // Called through a copy, because the callback may call sync() and so replace the
                // function stored in params_ while it runs.
                const auto action = self->params_.onAction;
                action();
            }
        }
    });
    connect(menu, &foundation::AppMenu::closed, this, [self, depth] {
        // Esc or a click outside: a level going closes the levels above it.
        if (!self) {
            return;
        }
        // With three levels open, closing depth 1 removes indexes 2 and 1, this menu included, and
        // leaves the root.
        while (self->open_.size() > depth) {
            QPointer<foundation::AppMenu> top = self->open_.takeLast();
            if (top && top->isVisible()) {
                top->close();
            }
            if (top) {
                top->deleteLater();
            }
        }
    });
    // Only the items are marked and filtered; the action entry, having no children, opens nothing
    // on hover.
    for (int i = 0; i < items.size(); ++i) {
        if (QWidget* item = menu->item(i)) {
            item->setProperty(kDepth, depth);
            item->setProperty(kIndex, i);
            item->installEventFilter(this);
        }
    }
    menu->installEventFilter(this);
    // Trims to exactly the levels below this one, so the append puts the menu at its depth. With
    // three levels open and depth 1, indexes 2 and 1 go and the new menu becomes index 1.
    while (open_.size() > depth) {
        QPointer<foundation::AppMenu> extra = open_.takeLast();
        if (extra) {
            extra->close();
            extra->deleteLater();
        }
    }
    open_.append(menu);
    menu->popup(depth == 0 ? 4 : 0);
    if (depth > 0) {
        // Beside its entry, not below it.
        const QPoint beside = anchor->mapToGlobal(QPoint(anchor->width(), -foundation::AppMenu::shadowMargin - 4));
        // Moved after popup() so that this position is the final one. The upward shift is the
        // menu's shadow margin plus 4 pixels.
        menu->move(beside);
    }
    return menu;
}

// Makes the level after the given depth match the entry: a leaf closes everything deeper, a parent
// shows its children there.
void CascadePicker::openChild(int depth, const CascadeItem& item, QWidget* entry)
{
    if (item.children.isEmpty()) {
        while (open_.size() > depth + 1) {
            QPointer<foundation::AppMenu> extra = open_.takeLast();
            if (extra) {
                extra->close();
                extra->deleteLater();
            }
        }
        return;
    }
    // The pointer can enter the same entry repeatedly; without this check its submenu would be
    // rebuilt each time, losing any deeper levels.
    if (open_.size() > depth + 1 && open_[depth + 1] && open_[depth + 1]->parentWidget() == entry) {
        return;  // already open
    }
    openLevel(entry, item.children, false, depth + 1);
}

bool CascadePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse's back button on any level is a back request: the menu closes, the form stays.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        closeMenu();
        return true;
    }
    const QVariant depthValue = watched->property(kDepth);
    if (depthValue.isValid() &&
        (event->type() == QEvent::Enter ||
         (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Right))) {
        const int depth = depthValue.toInt();
        const int index = watched->property(kIndex).toInt();
        // Find the items of that level by walking the open path.
        QList<CascadeItem> level = params_.items;
        // The parent entry of each open submenu tells which item was taken. For depth 2, if the
        // menu at index 1 hangs on entry 3 and the one at index 2 on entry 1, the level is the
        // children of item 1 among the children of item 3.
        for (int d = 0; d < depth && d + 1 < open_.size(); ++d) {
            const QWidget* anchor = open_[d + 1] ? open_[d + 1]->parentWidget() : nullptr;
            const int at = anchor != nullptr ? anchor->property(kIndex).toInt() : -1;
            // A vanished menu yields -1 and ends the walk, as does an index beyond the current
            // items.
            if (at < 0 || at >= level.size()) {
                return false;
            }
            level = level[at].children;
        }
        if (index >= 0 && index < level.size()) {
            openChild(depth, level[index], static_cast<QWidget*>(watched));
        }
        // The Right key is consumed, even on a leaf; the enter event passes on so the entry can
        // still handle it.
        return event->type() == QEvent::KeyPress;
    }
    return QWidget::eventFilter(watched, event);
}

// The id may refer to the item copy held by the menu's triggered handler. It stays valid after
// closeMenu() because the menus are deleted later, not at once.
void CascadePicker::select(const QString& id)
{
    closeMenu();
    if (params_.onSelected) {
        // Copied for the same reason as the action: the callback may replace params_ through
        // sync().
        const auto onSelected = params_.onSelected;
        onSelected(id);
    }
}

// The item tree is built once, here, and iconOf is not kept. items() runs before the base class is
// constructed, so it must not depend on the object's state. An empty onManage leaves out the
// action entry.
CategoryPicker::CategoryPicker(const FinanceCategoryTree& tree, QString value, QIcon leading, IconOf iconOf,
                               std::function<void(const QString&)> onSelected, std::function<void()> onManage,
                               QWidget* parent)
    : CascadePicker({.key = QStringLiteral("finance-category-picker"),
                     .label = QStringLiteral("收支分类"),
                     .value = std::move(value),
                     .leading = std::move(leading),
                     .wrapValue = true,
                     .items = items(tree, iconOf),
                     .onSelected = std::move(onSelected),
                     .actionLabel = QStringLiteral("分类管理"),
                     .onAction = std::move(onManage)},
                    parent)
{
}

QList<CascadeItem> CategoryPicker::items(const FinanceCategoryTree& tree, const IconOf& iconOf)
{
    const QList<FinanceCategory>& all = tree.categoriesById();
    QSet<DomainId> known;
    for (const FinanceCategory& c : all) {
        known.insert(c.id);
    }
    // Parent (none: top level) → its children, in answer order.
    QHash<QString, QList<FinanceCategory>> groups;
    for (const FinanceCategory& c : all) {
        // A category whose parent is not in the list moves to the top level instead of
        // disappearing.
        const bool top = !c.parentId || !known.contains(*c.parentId);
        groups[top ? QString() : c.parentId->value()].append(c);
    }
    for (auto& group : groups) {
        // Order is by sort value, then listed codes before others, then code. Full ties keep the
        // answer order. With equal sort values, the fourth listed code (rank 3) precedes any
        // unlisted one (rank 4).
        std::stable_sort(group.begin(), group.end(), [](const FinanceCategory& a, const FinanceCategory& b) {
            if (a.sort != b.sort) {
                return a.sort < b.sort;
            }
            const int pa = knownPlace(a.code);
            const int pb = knownPlace(b.code);
            if (pa != pb) {
                return pa < pb;
            }
            return a.code < b.code;
        });
    }
    const QIcon blank = emptyBox();
    // From the top level down, so a parent cycle (never reached from the top) is left out.
    std::function<QList<CascadeItem>(const QString&, QSet<QString>&)> build = [&](const QString& parent,
                                                                                   QSet<QString>& path) {
        QList<CascadeItem> out;
        for (const FinanceCategory& c : groups.value(parent)) {
            const QString id = c.id.value();
            // The path holds only the ancestors of the current entry. It stops endless recursion
            // when an id occurs twice: with 7 at the top, 9 under 7 and a second 7 under 9, that
            // second 7 is skipped.
            if (path.contains(id)) {
                continue;
            }
            path.insert(id);
            CascadeItem item;
            item.id = id;
            item.label = c.label();
            item.children = build(id, path);
            const QIcon icon = iconOf ? iconOf(c) : QIcon();
            item.leading = icon.isNull() ? blank : icon;
            // Removed again once its children are built, so the same id may still appear in
            // another branch.
            path.remove(id);
            out.append(item);
        }
        return out;
    };
    QSet<QString> path;
    return build(QString(), path);
}

} // namespace finance
