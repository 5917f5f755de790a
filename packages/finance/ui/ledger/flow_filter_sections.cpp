/*
 * Provides the parts of the filter sheet: a self-painted check, a group that folds its children, a
 * section with count, clear button and body, and the two bodies for categories and channel
 * accounts. The bodies build their checks once from the loaded data and keep no selection of their
 * own. A press goes out through a callback with the ids or options it covers, and the owner
 * answers by calling sync() with the new selection, which sets the check marks. A group's mark is
 * worked out from how many of its members are chosen. Folding stays inside the group or section
 * and never reaches the owner.
 */
#include "finance/ui/ledger/flow_filter_sections.h"

#include "finance/models/finance_codes.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_status.h"
#include "finance/ui/ledger/ledger_form.h"
#include "foundation/ui/layout/see_through_scroll.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace finance {

using foundation::AppTheme;

namespace filter {


// Categories without a parent are filed under a null QString, the same key CategoryFilter looks up
// for its top level.
QString parentKey(const std::optional<DomainId>& id) { return id ? id->value() : QString(); }

QHash<QString, QList<FinanceCategory>> childrenMap(const FinanceCategoryTree& tree)
{
    QHash<QString, QList<FinanceCategory>> map;
    for (const auto& [parent, children] : tree.childrenByParent()) {
        map.insert(parentKey(parent), children);
    }
    return map;
}

// Lists the category itself first and then its descendants, depth first. P over x and Q, with y
// under Q, gives [P, x, Q, y]; a leaf gives just its own id, so the result is never empty.
QList<DomainId> branchOf(const QHash<QString, QList<FinanceCategory>>& children, const FinanceCategory& category)
{
    QList<DomainId> ids{category.id};
    for (const FinanceCategory& child : children.value(category.id.value())) {
        ids.append(branchOf(children, child));
    }
    return ids;
}

} // namespace filter

using namespace filter;

namespace {

// FilterCheck measures its label with this font in the size hints and draws with it in
// paintEvent(). The two have to agree, or labels would be cut off or leave a gap.
QFont mediumBody(int weight = 400) { return AppTheme::font(14, weight); }

// The title of a group: a press opens or closes it.
class GroupTitle : public QLabel {
public:
    GroupTitle(const QString& title, std::function<void()> onPressed, QWidget* parent)
        : QLabel(title, parent), onPressed_(std::move(onPressed))
    {
        setFont(mediumBody(600));
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(4, 0, 8, 0);
        setMinimumHeight(36);
        // Opens and closes the group from the keyboard as the click does.
        setAccessibleName(title);
        foundation::setAccessibleRole(this, QAccessible::Button);
        foundation::activateOnKeys(this, [this] { onPressed_(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // A press that is dragged off the title and released outside it does nothing.
        if (rect().contains(event->position().toPoint())) {
            onPressed_();
        }
    }

private:
    std::function<void()> onPressed_;
};

} // namespace


// ---- FilterCheck ----

FilterCheck::FilterCheck(const QString& label, bool wide, std::function<void(bool)> onChanged, QWidget* parent)
    : QCheckBox(label, parent), wide_(wide)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    // clicked is emitted for a user's press but not by setCheckState(), so sync() can set marks
    // without setting off the callback again.
    connect(this, &QCheckBox::clicked, this, [this, onChanged = std::move(onChanged)] {
        if (onChanged) {
            // A mixed group counts as not chosen: pressing it chooses all.
            onChanged(checkState() != Qt::Checked);
        }
    });
}

// Tristate is on only while the mixed state is shown; any other value puts the box back to two
// states before the state is set.
void FilterCheck::setValue(Qt::CheckState state)
{
    if (state != Qt::PartiallyChecked) {
        setTristate(false);
    } else {
        setTristate(true);
    }
    setCheckState(state);
}

QSize FilterCheck::sizeHint() const
{
    if (text().isEmpty()) {
        return QSize(36, 36);
    }
    const int label = QFontMetrics(mediumBody()).horizontalAdvance(text());
    // 36 px hold the box and 10 px follow the label, so a label 60 px wide asks for 106 px.
    // paintEvent() takes the same 46 px off the width to get the label's space.
    return QSize(36 + label + 10, 36);
}

QSize FilterCheck::minimumSizeHint() const
{
    // A wide check refuses to shrink below its full label, because paintEvent() does not elide it.
    // Other checks may shrink until only the ellipsis fits.
    if (wide_ || text().isEmpty()) {
        return sizeHint();
    }
    return QSize(36 + QFontMetrics(mediumBody()).horizontalAdvance(QStringLiteral("…")) + 10, 36);
}

void FilterCheck::enterEvent(QEnterEvent* event)
{
    QCheckBox::enterEvent(event);
    // paintEvent() reads this flag for the hover background, so a change needs a repaint.
    hovered_ = true;
    update();
}

void FilterCheck::leaveEvent(QEvent* event)
{
    QCheckBox::leaveEvent(event);
    hovered_ = false;
    update();
}

void FilterCheck::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forWidget(this);
    // A check without a label, such as the one heading a group, gets no hover background.
    if (hovered_ && !text().isEmpty()) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(back, foundation::withAlpha(theme.text(), 0.05));
    }
    // The 18 px box is centred in the 36 px column, so it runs from x = 9 to 27 and the label
    // starts at 36.
    const QRectF box(36 / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    const QColor primary = QColor::fromRgba(foundation::StatusColors::primary);
    const Qt::CheckState state = checkState();
    if (state == Qt::Unchecked) {
        p.setPen(QPen(theme.colors().onSurfaceVariant, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 px pen, which keeps the outline inside the same 18 px that the
        // filled box covers.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (state == Qt::Checked) {
            QPainterPath tick;
            tick.moveTo(box.left() + 4, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 5);
            tick.lineTo(box.right() - 4, box.top() + 5);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.drawLine(QPointF(box.left() + 4.5, box.center().y()), QPointF(box.right() - 4.5, box.center().y()));
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(primary, 1));
        p.setBrush(Qt::NoBrush);
        // The ring lies 3 px outside the box, from x = 6 to 30, and so stays clear of the label.
        p.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 5, 5);
    }
    if (!text().isEmpty()) {
        p.setFont(mediumBody());
        p.setPen(theme.text());
        const QRect label(36, 0, width() - 36 - 10, height());
        const QString shown = wide_ ? text() : p.fontMetrics().elidedText(text(), Qt::ElideRight, label.width());
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
}

// ---- FilterGroup ----

FilterGroup::FilterGroup(const QString& id, const QString& title, std::function<void(bool)> onChanged,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-filter-") + id + QStringLiteral("-group"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setMinimumHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    check_ = new FilterCheck(QString(), false, std::move(onChanged), header);
    check_->setObjectName(QStringLiteral("finance-filter-") + id);
    // FilterCheck names itself after its label, which is empty here, so the real name has to be
    // set after construction.
    check_->setAccessibleName(QStringLiteral("全选") + title);
    row->addWidget(check_);
    // The title only folds the group, while the check beside it only chooses. The two stay
    // separate, so looking into a group never changes the selection.
    auto* expand = new GroupTitle(title, [this] { setOpen(!open_); }, header);
    expand->setObjectName(QStringLiteral("finance-filter-") + id + QStringLiteral("-expand"));
    row->addWidget(expand);
    row->addStretch(1);
    column->addWidget(header);
    children_ = new QWidget(this);
    body_ = new QVBoxLayout(children_);
    body_->setContentsMargins(26, 0, 0, 0);
    body_->setSpacing(0);
    // A group starts folded, even when some of its members are already chosen; the mixed mark on
    // its check then shows that.
    children_->hide();
    column->addWidget(children_);
}

void FilterGroup::setCounts(int selected, int total)
{
    // 0 of 3 is unchecked, 2 of 3 mixed and 3 of 3 checked. The zero test comes first, so an empty
    // group with 0 of 0 shows as unchecked, not as full.
    check_->setValue(selected == 0 ? Qt::Unchecked : selected >= total ? Qt::Checked : Qt::PartiallyChecked);
}

void FilterGroup::setOpen(bool open)
{
    open_ = open;
    children_->setVisible(open);
}

// ---- FilterSection ----

FilterSection::FilterSection(const QString& title, const QString& clearKey, int maxHeight,
                             std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), maxHeight_(maxHeight)
{
    setMinimumHeight(44);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header_ = header;
    header->setMinimumHeight(44);
    header->setCursor(Qt::PointingHandCursor);
    header->setObjectName(QStringLiteral("finance-filter-section-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    title_ = new QLabel(title, header);
    title_->setFont(mediumBody(500));
    row->addWidget(title_);
    countLabel_ = new QLabel(header);
    countLabel_->setFont(AppTheme::font(12));
    row->addWidget(countLabel_);
    row->addStretch(1);
    clear_ = foundation::AppButton::textButton(QStringLiteral("清空"), header);
    clear_->setObjectName(clearKey);
    clear_->setConstraints(QSize(0, 28), std::nullopt);
    // The section does not reset its own count here; the owner clears its selection and then calls
    // setCount().
    clear_->setOnPressed([onClear = std::move(onClear)] {
        if (onClear) {
            onClear();
        }
    });
    row->addWidget(clear_);
    column->addWidget(header);

    body_ = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body_);
    // The separator is painted; its 1 px is left free here.
    bodyColumn->setContentsMargins(0, 1, 0, 0);
    bodyColumn->setSpacing(0);
    errorLine_ = new foundation::InputErrorText(QString(), body_);
    errorLine_->setContentsMargins(12, 12, 12, 12);
    bodyColumn->addWidget(errorLine_);
    spinnerBox_ = new QWidget(body_);
    spinnerBox_->setFixedHeight(80);
    auto* spinnerRow = new QHBoxLayout(spinnerBox_);
    auto* spinner = new foundation::AppSpinner(spinnerBox_);
    spinner->setFixedSize(18, 18);
    spinner->setStrokeWidth(2);
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    bodyColumn->addWidget(spinnerBox_);
    scroll_ = new QScrollArea(body_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport leaves its background unfilled so that the panel drawn in paintEvent() shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
    bodyColumn->addWidget(scroll_);
    column->addWidget(body_);
    // Mouse releases on the header reach eventFilter(), and the keyboard handler below makes the
    // same switch, so both ways of folding have to stay alike.
    header->installEventFilter(this);
    header->setAccessibleName(title);
    foundation::setAccessibleRole(header, QAccessible::Button);
    foundation::activateOnKeys(header, [this] {
        open_ = !open_;
        syncBody();
    });
    // Both calls use the label, the clear button, the error line, the spinner and the scroll area,
    // so they have to come after all of these exist.
    setCount(0);
    syncBody();
}

QString FilterSection::countText() const
{
    // Nothing chosen means no filter, which is why zero reads as all and not as 0 chosen.
    return count_ > 0 ? QStringLiteral("（已选 %1）").arg(count_) : QStringLiteral("（全部）");
}

void FilterSection::setCount(int count)
{
    count_ = count;
    countLabel_->setText(countText());
    // With nothing chosen there is nothing to clear, so the button goes away.
    clear_->setVisible(count > 0);
    styleCount();
}

void FilterSection::styleCount()
{
    // The colour is written into the style sheet as fixed text, so it has to be built again
    // whenever the theme changes. HexArgb keeps the colour's alpha.
    countLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                   .arg(AppTheme::forWidget(this).colors().onSurfaceVariant.name(QColor::HexArgb)));
}

void FilterSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The count's colour is the look's: a theme switch takes the new one.
    if (event->type() == QEvent::PaletteChange && countLabel_ != nullptr) {
        styleCount();
    }
}

// An error hides the child without deleting it, and passing no value brings the child back, or the
// spinner if there is none.
void FilterSection::setError(const std::optional<QString>& error)
{
    error_ = error;
    syncBody();
}

void FilterSection::setChild(QWidget* child)
{
    // Without this test, passing the current child again would delete it below and then wrap a
    // dead pointer.
    if (child_ == child) {
        return;
    }
    if (child_) {
        child_->removeEventFilter(this);
        // takeWidget() hands the old wrapper back to the caller. Deleting it also deletes the old
        // child, which the wrapper's layout had made its own.
        delete scroll_->takeWidget();
    }
    child_ = child;
    if (child) {
        // The wrapper adds the padding, and its stretch keeps a short child at the top. The scroll
        // area owns the wrapper, and the wrapper owns the child.
        auto* padded = new QWidget;
        padded->setAutoFillBackground(false);
        auto* pad = new QVBoxLayout(padded);
        pad->setContentsMargins(6, 6, 6, 6);
        pad->addWidget(child);
        pad->addStretch(1);
        scroll_->setWidget(padded);
        foundation::seeThroughScroll(scroll_);
        // The wrapper, not the child, is what scroll_->widget() returns, so this is the widget
        // eventFilter() has to watch for a new height.
        padded->installEventFilter(this);
    }
    syncBody();
}

// Shows exactly one of three parts inside the body: the error line if there is an error, else the
// scroll area if a child is set, else the spinner. Every change of open_, error_ or child_ has to
// end here.
void FilterSection::syncBody()
{
    body_->setVisible(open_);
    errorLine_->setErrorText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
    spinnerBox_->setVisible(!error_ && !child_);
    scroll_->setVisible(!error_ && child_);
    fitScroll();
}

void FilterSection::fitScroll()
{
    QWidget* content = scroll_->widget();
    if (!content) {
        return;
    }
    // The viewport can have no width before the first layout, so at least 1 is passed on.
    const int width = std::max(1, scroll_->viewport()->width());
    // Checks in a wrapping row need more height when the width shrinks, so the height is asked for
    // the actual width where the content supports it.
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    // With a limit of 280, content wanting 150 gets 150, and content wanting 400 gets 280 and
    // scrolls.
    const int height = std::min(maxHeight_, wanted);
    // Setting a height can cause another resize event, which leads back here; doing nothing when
    // the height already fits ends that round. The minimum is compared as well, because the height
    // may match by chance before it has been fixed.
    if (scroll_->height() != height || scroll_->minimumHeight() != height) {
        scroll_->setFixedHeight(height);
    }
}

bool FilterSection::eventFilter(QObject* watched, QEvent* event)
{
    if (scroll_ && watched == scroll_->widget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        fitScroll();
    }
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        // The title and count labels do not handle the mouse, so a release on them travels up to
        // the header and folds the section too.
        open_ = !open_;
        syncBody();
    }
    return QWidget::eventFilter(watched, event);
}

void FilterSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SheetColors colors = SheetColors::of(this);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(panel, colors.panel);
    if (open_) {
        // The half pixel centres the 1 px line on the row that the body's top margin leaves free.
        // Without that margin the body's widgets would cover the line.
        const qreal y = body_->geometry().top() + 0.5;
        p.setPen(QPen(colors.divider, 1));
        p.drawLine(QPointF(12, y), QPointF(width() - 12, y));
    }
}

// ---- CategoryFilter ----

CategoryFilter::CategoryFilter(const FinanceCategoryTree& tree, std::function<void(bool)> onUncategorized,
                               std::function<void(const QList<DomainId>&, bool)> onToggle, QWidget* parent)
    : QWidget(parent), onToggle_(std::move(onToggle)), children_(childrenMap(tree))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* wrap = new QWidget(this);
    auto* flow = new foundation::FlowLayout(wrap, 0, 0);
    flow->setContentsMargins(0, 0, 0, 0);
    none_ = new FilterCheck(QStringLiteral("未分类"), false, std::move(onUncategorized), wrap);
    none_->setObjectName(QStringLiteral("finance-filter-category-none"));
    flow->addWidget(none_);
    QList<FinanceCategory> groups;
    // Top-level leaves share the first wrapping row with the uncategorised check. Categories with
    // children are held back and added after it, so the groups always stand below the loose
    // checks.
    for (const FinanceCategory& top : children_.value(QString())) {
        if (children_.value(top.id.value()).isEmpty()) {
            flow->addWidget(leafCheck(top, wrap));
        } else {
            groups.append(top);
        }
    }
    column->addWidget(wrap);
    for (const FinanceCategory& top : groups) {
        addChildren(this, column, {top});
    }
}

FilterCheck* CategoryFilter::leafCheck(const FinanceCategory& category, QWidget* parent)
{
    // The id is copied because the callback runs long after the reference to the category has
    // gone.
    const DomainId id = category.id;
    auto* check = new FilterCheck(category.label(), false,
                                  [this, id](bool checked) { onToggle_({id}, checked); }, parent);
    check->setObjectName(QStringLiteral("finance-filter-category-") + id.value());
    checks_.insert(id.value(), check);
    return check;
}

// `parents` are categories with children: one group each, holding a wrap of
// their leaf children and then their own groups.
void CategoryFilter::addChildren(QWidget* parent, QVBoxLayout* into, const QList<FinanceCategory>& parents)
{
    for (const FinanceCategory& category : parents) {
        // The branch holds the category's own id and every descendant, not only direct children.
        // One press therefore hands over the whole subtree in a single callback, and sync() counts
        // against the same list.
        const QList<DomainId> branch = branchOf(children_, category);
        auto* group = new FilterGroup(QStringLiteral("category-") + category.id.value(), category.label(),
                                      [this, branch](bool checked) { onToggle_(branch, checked); }, parent);
        groups_.append({group, branch});
        QList<FinanceCategory> leaves;
        QList<FinanceCategory> nested;
        // A child with children of its own needs a group; the others become plain checks. For P
        // over x and Q, with y under Q, P's group holds a row with x and then Q's group.
        for (const FinanceCategory& child : children_.value(category.id.value())) {
            (children_.value(child.id.value()).isEmpty() ? leaves : nested).append(child);
        }
        if (!leaves.isEmpty()) {
            auto* wrap = new QWidget(group);
            auto* flow = new foundation::FlowLayout(wrap, 0, 0);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const FinanceCategory& leaf : leaves) {
                flow->addWidget(leafCheck(leaf, wrap));
            }
            group->body()->addWidget(wrap);
        }
        // Each level fills the body of the group above it. The recursion ends where nested is
        // empty, as the loop then has nothing to do.
        addChildren(group, group->body(), nested);
        into->addWidget(group);
    }
}

void CategoryFilter::sync(const QList<DomainId>& selected, bool uncategorized)
{
    none_->setValue(uncategorized ? Qt::Checked : Qt::Unchecked);
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
        if (it.value()) {
            it.value()->setValue(selected.contains(DomainId(it.key())) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The total includes the group's own id, so P over x and y counts to 3. With only y chosen it
    // is 1 of 3 and mixed. With x and y chosen, the owner must add P as well, or the group would
    // stay mixed at 2 of 3.
    for (const GroupRef& ref : groups_) {
        if (ref.group) {
            const auto chosen = std::count_if(ref.branch.begin(), ref.branch.end(),
                                              [&](const DomainId& id) { return selected.contains(id); });
            ref.group->setCounts(static_cast<int>(chosen), static_cast<int>(ref.branch.size()));
        }
    }
}

// ---- ChannelAccountFilter ----

ChannelAccountFilter::ChannelAccountFilter(
    const QList<FinanceChannelFilterOption>& options,
    std::function<void(const QList<FinanceChannelFilterOption>&, bool)> onToggle, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("暂无渠道账号"), this);
        empty->setObjectName(QStringLiteral("finance-filter-account-empty"));
        empty->setFont(AppTheme::font(12));
        empty->setContentsMargins(10, 10, 10, 10);
        column->addWidget(empty);
        // With no options checks_ and groups_ stay empty, so a later sync() has nothing to update.
        return;
    }
    // Collects each channel type once, in the order of its first appearance, which becomes the
    // order of the groups.
    QStringList types;
    for (const FinanceChannelFilterOption& option : options) {
        if (!types.contains(option.channelType)) {
            types.append(option.channelType);
        }
    }
    for (const QString& type : types) {
        QList<FinanceChannelFilterOption> members;
        for (const FinanceChannelFilterOption& option : options) {
            if (option.channelType == type) {
                members.append(option);
            }
        }
        // members is copied into the callback, so the group can still report all its accounts
        // after this constructor has returned.
        auto* group = new FilterGroup(QStringLiteral("channel-") + type, financeChannelLabel(type),
                                      [onToggle, members](bool checked) { onToggle(members, checked); }, this);
        GroupRef ref{group, {}};
        for (const FinanceChannelFilterOption& option : members) {
            // Passing true asks for a wide check, so the account's summary is shown in full and
            // never elided.
            auto* check = new FilterCheck(option.summary(), true,
                                          [onToggle, option](bool checked) { onToggle({option}, checked); }, group);
            check->setObjectName(QStringLiteral("finance-filter-account-") + option.accountKey);
            group->body()->addWidget(check, 0, Qt::AlignLeft);
            checks_.insert(option.accountKey, check);
            ref.keys.append(option.accountKey);
        }
        groups_.append(ref);
        column->addWidget(group);
    }
}

// Works on account keys alone, so an option whose other details differ from the stored one still
// counts as chosen.
void ChannelAccountFilter::sync(const QStringList& selectedKeys)
{
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
        if (it.value()) {
            it.value()->setValue(selectedKeys.contains(it.key()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Unlike a category group, a channel group has no id of its own: with two accounts the total
    // is 2, and choosing both is enough to show it checked.
    for (const GroupRef& ref : groups_) {
        if (ref.group) {
            const auto chosen = std::count_if(ref.keys.begin(), ref.keys.end(),
                                              [&](const QString& key) { return selectedKeys.contains(key); });
            ref.group->setCounts(static_cast<int>(chosen), static_cast<int>(ref.keys.size()));
        }
    }
}

// ---- FlowFilterDialog ----

} // namespace finance
