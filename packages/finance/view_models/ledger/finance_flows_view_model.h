#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_query.h"
#include "foundation/core/dispose_guard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace finance {

// What the flow filter dialog hands to a list: the categories, channel
// accounts and the three statuses (none: no filter; "": not filled in).
struct FinanceFlowFilter {
    QList<DomainId> categoryIds;
    QStringList categoryLabels;
    QList<FinanceChannelFilterOption> channelAccounts;
    std::optional<QString> invoice;
    std::optional<QString> reimbursement;
    std::optional<QString> tax;
    bool uncategorized = false;

    friend bool operator==(const FinanceFlowFilter&, const FinanceFlowFilter&) = default;
};

// One side of the ledger (income or expense) as a list that pages by 10.
// Every answered page must still fit the pages loaded before it; a list that
// no longer fits reloads. Nothing here throws to its callers: failures end in
// error() or loadMoreError().
class FinanceFlowsViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using Page = FinancePage<FinanceFlowSummary>;
    using RefreshAll = std::function<QCoro::Task<void>(bool preservePosition)>;
    using CloseDetail = std::function<void()>;
    using FilterLookup = std::function<QCoro::Task<QList<FinanceChannelFilterOption>>(QString side)>;

    static constexpr std::int64_t pageSize = 10;
    static constexpr std::int64_t maxRequestSize = 100;
    static inline const QString pageChangedText = QStringLiteral("列表分页数据已变化，请重新加载");

    FinanceFlowsViewModel(RemoteFinanceRepository& repository, FinanceQuery query, bool canRead,
                          RefreshAll onRefreshAll, CloseDetail onCloseDetail, QObject* parent = nullptr);
    ~FinanceFlowsViewModel() override;

    const FinanceQuery& query() const noexcept { return query_; }
    bool canRead() const noexcept { return canRead_; }
    const std::optional<Page>& page() const noexcept { return page_; }
    // The loaded rows (empty without a page).
    QList<FinanceFlowSummary> items() const { return page_ ? page_->items : QList<FinanceFlowSummary>{}; }
    int pages() const noexcept { return pages_; }
    std::uint64_t generation() const noexcept { return generation_; }
    std::uint64_t scrollVersion() const noexcept { return scrollVersion_; }
    bool loading() const noexcept { return loading_; }
    bool loadingMore() const noexcept { return loadingMore_; }
    const std::optional<QString>& error() const noexcept { return error_; }
    const std::optional<QString>& loadMoreError() const noexcept { return loadMoreError_; }

    QCoro::Task<void> refresh(bool preservePosition = false);
    QCoro::Task<void> loadMore();
    QCoro::Task<void> retryLoadMore();
    bool hasMore() const;
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> filter(FinanceFlowFilter choice);
    // Takes the period's dates and restarts empty; loads nothing, tells nobody.
    void setPeriod(const FinanceQuery& period);
    // After a channel account was made from a flow: the filter choice that
    // stood for the flow's raw account gives way to the new account's.
    QCoro::Task<void> refreshAfterAccountChange(FilterLookup lookup, std::optional<FinanceFlowSummary> source,
                                                std::optional<DomainId> accountId, std::optional<Json> accountBody);

    void dispose() override;

    // Throws the format failure pageChangedText unless `answer` fits the
    // request and the items collected before it.
    static void _validatePage(const Page& answer, std::int64_t pageNo, const QList<FinanceFlowSummary>& collected,
                              std::optional<std::int64_t> earlierTotal, std::int64_t size = pageSize);

private:
    bool live(std::uint64_t generation) const { return !disposed() && generation == generation_; }

    RemoteFinanceRepository* repository_;
    FinanceQuery query_;
    bool canRead_;
    RefreshAll onRefreshAll_;
    CloseDetail onCloseDetail_;
    std::optional<Page> page_;
    int pages_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t scrollVersion_ = 0;
    bool loading_ = false;
    bool loadingMore_ = false;
    std::optional<QString> error_;
    std::optional<QString> loadMoreError_;
    // The next page whose failed check last reloaded the whole page; failing
    // once more after that reload ends loading more for this list.
    std::optional<std::int64_t> reloadedFor_;
};

} // namespace finance
