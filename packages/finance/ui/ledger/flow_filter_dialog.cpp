/*
 * Builds and runs the filter sheet: the constructor copies the query's filters into members, lays
 * out three drop-downs and two foldable sections, and starts waiting for both loads. When a load
 * arrives, awaitTree() or awaitAccounts() puts a checkable body into its section, or an error if
 * it failed. The checks report to toggleCategories() and toggleAccounts(), which change selected_
 * and accounts_ and then call sync() to write counts and check marks back. The members therefore
 * hold the truth and the widgets only show it. The drop-downs write straight into their members,
 * and result() reads everything when the apply button is pressed.
 */
#include "finance/ui/ledger/flow_filter_dialog.h"

#include "finance/ui/ledger/flow_filter_sections.h"

#include "finance/models/finance_codes.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_status.h"
#include "finance/ui/ledger/ledger_form.h"
#include "foundation/ui/layout/see_through_scroll.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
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
using namespace filter;

namespace {

// The tune glyph of the header: three sliders.
QWidget* tuneIcon()
{
    class Tune : public QWidget {
    public:
        Tune() { setFixedSize(20, 20); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // Colours are read while painting, so the next repaint after a theme switch uses the
            // new ones.
            const QColor color = AppTheme::forWidget(this).text();
            p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            const qreal knobs[] = {13, 6, 11};
            for (int i = 0; i < 3; ++i) {
                // The rows fall at y = 4.5, 10 and 15.5. Each knob is drawn after its line and
                // filled with the dialog background, so the line does not show through it.
                const qreal y = 4.5 + i * 5.5;
                p.drawLine(QPointF(3, y), QPointF(17, y));
                p.setBrush(AppTheme::forWidget(this).dialogBackground());
                p.drawEllipse(QPointF(knobs[i], y), 2.2, 2.2);
            }
        }
    };
    return new Tune;
}

} // namespace

const std::vector<std::pair<QString, QString>>& FlowFilterDialog::statusOptions()
{
    // Built on first use and then shared, so the returned reference stays valid. The two calls of
    // choices() must refer to the same container, or begin() and end() would not belong together.
    static const std::vector<std::pair<QString, QString>> options = [] {
        std::vector<std::pair<QString, QString>> all{{QStringLiteral("*"), QStringLiteral("全部")}};
        all.insert(all.end(), FlowStatus::choices().begin(), FlowStatus::choices().end());
        return all;
    }();
    return options;
}

// A status the query leaves unset becomes "*" here, and result() turns "*" back into an empty
// optional, so an untouched drop-down returns what came in.
FlowFilterDialog::FlowFilterDialog(const FinanceQuery& query, TreeLoad categoryTree, AccountLoad accountOptions,
                                   QWidget* parent)
    : QWidget(parent), query_(query), invoice_(query.invoiceStatus.value_or(QStringLiteral("*"))),
      reimbursement_(query.reimbursementStatus.value_or(QStringLiteral("*"))),
      tax_(query.taxStatus.value_or(QStringLiteral("*"))), uncategorized_(query.uncategorized),
      selected_(query.categoryIds)
{
    setObjectName(QStringLiteral("finance-flow-filter-dialog"));
    setAccessibleName(QStringLiteral("筛选收支记录"));
    setProperty("appDialogOwnSurface", true);
    // Keeps one entry per accountKey; a later duplicate replaces the earlier one in its place.
    // Keys a, b, a end as two entries, the last a standing first. toggleAccounts() needs this,
    // since it erases only the first match.
    for (const FinanceChannelFilterOption& option : query.channelAccounts) {
        const auto same = std::find_if(accounts_.begin(), accounts_.end(),
                                       [&](const auto& o) { return o.accountKey == option.accountKey; });
        if (same == accounts_.end()) {
            accounts_.append(option);
        } else {
            *same = option;
        }
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    auto* header = new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(QStringLiteral("筛选收支记录")),
                                                   tuneIcon(), [this] { foundation::closeAppDialog(this); }, this);
    header->closeButton()->setObjectName(QStringLiteral("finance-filter-close"));
    column->addWidget(header);

    auto* content = new QWidget;
    content->setFixedWidth(contentWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // The drop-downs' labels take the kit's field look, which follows a theme
    // switch: a style set here once would keep the look it was set in.
    const std::pair<QString, QString*> statuses[] = {
        {QStringLiteral("开票"), &invoice_}, {QStringLiteral("报销"), &reimbursement_}, {QStringLiteral("入账"), &tax_}};
    const QString keys[] = {QStringLiteral("finance-filter-invoice"), QStringLiteral("finance-filter-reimbursement"),
                            QStringLiteral("finance-filter-tax")};
    FormGroup::Row row;
    for (int i = 0; i < 3; ++i) {
        // This points at a member of the dialog, so the callback can keep a copy of the pointer. A
        // reference into the local statuses array would dangle by the time the user makes a
        // choice.
        QString* target = statuses[i].second;
        Choice::Params params;
        params.label = statuses[i].first;
        params.value = *target;
        params.options = statusOptions();
        params.onChanged = [target](const QString& value) { *target = value; };
        auto* choice = new Choice(params);
        choice->setObjectName(keys[i]);
        // Three drop-downs share the 460-px row.
        choice->setFixedWidth(130);
        choice->field()->setFixedWidth(130);
        auto* cell = new QWidget;
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 8, 0, 10);
        cellLayout->addWidget(choice, 0, Qt::AlignCenter);
        statusChoices_.append(choice);
        row.append(cell);
    }
    body->addWidget(new FormGroup({row}, nullptr, true, {}, content));
    body->addSpacing(12);

    categories_ = new FilterSection(QStringLiteral("项目分类"), QStringLiteral("finance-filter-category-clear"), 280,
                                    [this] {
                                        // Both are cleared together, and this also works before
                                        // the tree has arrived. _labels() leans on it: without a
                                        // tree, a selection that is not empty is still the one the
                                        // query brought.
                                        selected_.clear();
                                        uncategorized_ = false;
                                        sync();
                                    },
                                    content);
    categories_->setObjectName(QStringLiteral("finance-filter-category-section"));
    body->addWidget(categories_);
    body->addSpacing(12);
    accountsSection_ = new FilterSection(QStringLiteral("渠道账号"), QStringLiteral("finance-filter-account-clear"), 240,
                                         [this] {
                                             accounts_.clear();
                                             sync();
                                         },
                                         content);
    accountsSection_->setObjectName(QStringLiteral("finance-filter-account-section"));
    body->addWidget(accountsSection_);
    body->addStretch(1);

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width adds room for the vertical scroll bar, so the bar stands beside the fixed 460 px
    // of content instead of covering part of it.
    scroll_->setFixedWidth(contentWidth + scroll_->verticalScrollBar()->sizeHint().width());
    foundation::seeThroughScroll(scroll_);
    // Opening a section or filling its body changes the content's layout; eventFilter() sees the
    // resulting LayoutRequest and fits the height again.
    content->installEventFilter(this);
    column->addWidget(scroll_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* apply = new foundation::DialogActionButton(QStringLiteral("应用"),
                                                     [this] { foundation::closeAppDialog(this, result()); },
                                                     QStringLiteral("primary"), true, false, this);
    apply->setObjectName(QStringLiteral("finance-filter-apply"));
    actions->addWidget(apply);
    column->addLayout(actions);

    // Shows the query's counts before either load is done. It has to follow the creation of both
    // sections, which it uses without a check, while the two bodies are still null and are
    // skipped. The waits below go on after their Task objects are dropped.
    sync();
    awaitTree(std::move(categoryTree));
    awaitAccounts(std::move(accountOptions));
}

QCoro::Task<void> FlowFilterDialog::awaitTree(TreeLoad load)
{
    QPointer<FlowFilterDialog> self(this);
    std::optional<FinanceCategoryTree> tree;
    bool failed = false;
    try {
        tree = co_await load;
    } catch (...) {
        failed = true;
    }
    // The dialog may have been closed and deleted during the wait. Success and failure both pass
    // this check first, since even setError() would otherwise reach a dead widget; that is why the
    // catch block only sets a flag.
    if (!self) {
        co_return;
    }
    if (failed) {
        categories_->setError(QStringLiteral("分类加载失败，请关闭后重试"));
        co_return;
    }
    // From here on normalise() and _labels() work from the tree. The query's selection is kept as
    // it came, because normalise() first runs on a toggle.
    tree_ = std::move(tree);
    children_ = childrenMap(*tree_);
    categoryBody_ = new CategoryFilter(
        *tree_,
        [this](bool checked) {
            uncategorized_ = checked;
            sync();
        },
        [this](const QList<DomainId>& ids, bool checked) { toggleCategories(ids, checked); });
    categories_->setChild(categoryBody_);
    // The new checks know nothing of the selection until this call ticks them.
    sync();
}

QCoro::Task<void> FlowFilterDialog::awaitAccounts(AccountLoad load)
{
    QPointer<FlowFilterDialog> self(this);
    QList<FinanceChannelFilterOption> options;
    bool failed = false;
    try {
        options = co_await load;
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        accountsSection_->setError(QStringLiteral("渠道账号加载失败，请关闭后重试"));
        co_return;
    }
    // An account chosen in the query but absent from these options gets no check, yet it stays in
    // accounts_ and in the count.
    accountBody_ = new ChannelAccountFilter(options, [this](const QList<FinanceChannelFilterOption>& chosen,
                                                            bool checked) { toggleAccounts(chosen, checked); });
    accountsSection_->setChild(accountBody_);
    sync();
}

QList<FinanceCategory> FlowFilterDialog::childrenOf(const std::optional<DomainId>& parent) const
{
    // No parent gives the top-level categories; a category without children gives an empty list.
    return children_.value(parentKey(parent));
}

QList<DomainId> FlowFilterDialog::branch(const FinanceCategory& category) const
{
    return branchOf(children_, category);
}

void FlowFilterDialog::toggleCategories(const QList<DomainId>& ids, bool checked)
{
    for (const DomainId& id : ids) {
        // Ticking a whole branch passes ids that may already be chosen, so this test keeps them
        // from being added twice.
        if (checked && !selected_.contains(id)) {
            selected_.append(id);
        } else if (!checked) {
            selected_.removeAll(id);
        }
    }
    // Parents have to be settled before sync(), because a group's count includes the group's own
    // id.
    normalise();
    sync();
}

// Brings each parent's id in line with its descendants. With P over x and y, unticking x turns [P,
// x, y] into [P, y]; the walk finds P no longer full and leaves [y]. Ticking x again gives [y, x],
// and the walk adds P.
void FlowFilterDialog::normalise()
{
    if (!tree_) {
        return;
    }
    // Depth first, every child walked: a category with children is chosen
    // exactly when everything below it is.
    std::function<bool(const FinanceCategory&)> walk = [&](const FinanceCategory& category) {
        const QList<FinanceCategory> children = childrenOf(category.id);
        if (children.isEmpty()) {
            return selected_.contains(category.id);
        }
        bool full = true;
        for (const FinanceCategory& child : children) {
            // walk(child) stands first so that it runs even when full is already false. The other
            // way round, && would skip the remaining siblings and leave the parents below them
            // uncorrected.
            full = walk(child) && full;
        }
        if (full && !selected_.contains(category.id)) {
            selected_.append(category.id);
        } else if (!full) {
            selected_.removeAll(category.id);
        }
        return full;
    };
    for (const FinanceCategory& top : childrenOf(std::nullopt)) {
        walk(top);
    }
}

void FlowFilterDialog::toggleAccounts(const QList<FinanceChannelFilterOption>& options, bool checked)
{
    for (const FinanceChannelFilterOption& option : options) {
        // Searched afresh for each option, because append() and erase() can invalidate an iterator
        // from the round before.
        const auto same = std::find_if(accounts_.begin(), accounts_.end(),
                                       [&](const auto& o) { return o.accountKey == option.accountKey; });
        if (checked) {
            if (same == accounts_.end()) {
                accounts_.append(option);
            } else {
                *same = option;
            }
        } else if (same != accounts_.end()) {
            accounts_.erase(same);
        }
    }
    sync();
}

// Names the selection as briefly as it can: a fully chosen branch gives only its top label. With P
// over x and y, [P, x, y] gives P alone, while [y] gives y.
QStringList FlowFilterDialog::_labels() const
{
    QStringList labels;
    if (uncategorized_) {
        labels.append(QStringLiteral("未分类"));
    }
    if (!tree_) {
        // Without the tree the selection can only have been cleared, never changed.
        return selected_.isEmpty() ? labels : query_.categoryLabels;
    }
    std::function<void(const FinanceCategory&)> visit = [&](const FinanceCategory& category) {
        const QList<DomainId> ids = branch(category);
        if (std::all_of(ids.begin(), ids.end(), [&](const DomainId& id) { return selected_.contains(id); })) {
            labels.append(category.label());
            return;
        }
        // Applies to a chosen parent with some descendant not chosen. normalise() removes such a
        // parent on the first toggle, so this serves a selection still as the query brought it.
        if (selected_.contains(category.id)) {
            labels.append(category.label());
        }
        for (const FinanceCategory& child : childrenOf(category.id)) {
            visit(child);
        }
    };
    for (const FinanceCategory& top : childrenOf(std::nullopt)) {
        visit(top);
    }
    return labels;
}

FlowFilterResult FlowFilterDialog::result() const
{
    const auto status = [](const QString& value) {
        return value == QStringLiteral("*") ? std::nullopt : std::optional<QString>(value);
    };
    return FlowFilterResult{
        .categoryIds = selected_,
        .categoryLabels = _labels(),
        .channelAccounts = accounts_,
        .invoice = status(invoice_),
        .reimbursement = status(reimbursement_),
        .tax = status(tax_),
        .uncategorized = uncategorized_,
    };
}

void FlowFilterDialog::sync()
{
    // Counts ids, not labels: P over x and y, all chosen, adds 3, and the uncategorised check adds
    // 1 more.
    categories_->setCount(static_cast<int>(selected_.size()) + (uncategorized_ ? 1 : 0));
    accountsSection_->setCount(static_cast<int>(accounts_.size()));
    if (categoryBody_) {
        categoryBody_->sync(selected_, uncategorized_);
    }
    if (accountBody_) {
        QStringList keys;
        for (const FinanceChannelFilterOption& option : accounts_) {
            keys.append(option.accountKey);
        }
        accountBody_->sync(keys);
    }
}

void FlowFilterDialog::fitToWindow()
{
    QWidget* content = scroll_->widget();
    const int wanted = content->sizeHint().height();
    // Header, actions and the dialog's margins take the rest of the window.
    const int room = window() && window() != this ? window()->height() - 48 - 150 : wanted;
    scroll_->setFixedHeight(std::max(120, std::min(wanted, room)));
}

void FlowFilterDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() && window() != this) {
        // The final window is known only once the dialog is shown, so its resizes are watched from
        // here. Installing the same filter again on a later show does not double it.
        window()->installEventFilter(this);
    }
    fitToWindow();
}

bool FlowFilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((scroll_ && watched == scroll_->widget() && event->type() == QEvent::LayoutRequest) ||
        (watched == window() && event->type() == QEvent::Resize)) {
        // The events are only observed: the call below passes them on, so the content and the
        // window still handle them.
        fitToWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void FlowFilterDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    // Only the rounded shape is filled, which leaves the corners outside the 14 px radius
    // unpainted.
    surface.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(surface, SheetColors::of(this).background);
}

} // namespace finance
