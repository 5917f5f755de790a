#pragma once

// The filter dialog of a flow list: the three processing statuses, a
// checkable category tree with "未分类", and the channel accounts of the
// list's side. It edits a private copy of the list's filters and hands them
// out only through "应用"; it loads nothing itself: the card starts both
// loads and hands them in as shared results.

#include "finance/ui/ledger/flow_filter_sections.h"
#include "finance/models/finance_query.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "foundation/core/async_latch.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace finance {

// What "应用" hands back: the list's new filters.
using FlowFilterResult = FinanceFlowFilter;

namespace detail {
template <typename T>
QCoro::Task<void> fillLatch(QCoro::Task<T> task, foundation::AsyncLatch<T> latch)
{
    try {
        latch.open(co_await std::move(task));
    } catch (...) {
        latch.fail(std::current_exception());
    }
}
} // namespace detail

// Starts awaiting `task` now and shares its result with any number of waiters.
template <typename T>
foundation::AsyncLatch<T> shareLoad(QObject* context, QCoro::Task<T> task)
{
    foundation::AsyncLatch<T> latch(context);
    QCoro::Task<void> running = detail::fillLatch(std::move(task), latch);
    static_cast<void>(running);
    return latch;
}


class FlowFilterDialog : public QWidget {
    Q_OBJECT
public:
    using TreeLoad = foundation::AsyncLatch<FinanceCategoryTree>;
    using AccountLoad = foundation::AsyncLatch<QList<FinanceChannelFilterOption>>;

    static constexpr int contentWidth = 460;

    FlowFilterDialog(const FinanceQuery& query, TreeLoad categoryTree, AccountLoad accountOptions,
                     QWidget* parent = nullptr);

    // The values and labels of the status drop-downs, "*" meaning no filter.
    static const std::vector<std::pair<QString, QString>>& statusOptions();

    // The result "应用" would give now.
    FlowFilterResult result() const;
    QStringList _labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> awaitTree(TreeLoad load);
    QCoro::Task<void> awaitAccounts(AccountLoad load);
    void toggleCategories(const QList<DomainId>& ids, bool checked);
    void normalise();
    void toggleAccounts(const QList<FinanceChannelFilterOption>& options, bool checked);
    void sync();
    void fitToWindow();
    QList<FinanceCategory> childrenOf(const std::optional<DomainId>& parent) const;
    QList<DomainId> branch(const FinanceCategory& category) const;

    FinanceQuery query_;
    QString invoice_;
    QString reimbursement_;
    QString tax_;
    bool uncategorized_;
    QList<DomainId> selected_;
    QList<FinanceChannelFilterOption> accounts_;
    std::optional<FinanceCategoryTree> tree_;
    QHash<QString, QList<FinanceCategory>> children_;

    QList<Choice*> statusChoices_;
    FilterSection* categories_;
    FilterSection* accountsSection_;
    QPointer<CategoryFilter> categoryBody_;
    QPointer<ChannelAccountFilter> accountBody_;
    QScrollArea* scroll_ = nullptr;
};

} // namespace finance
