/*
 * Loads a flow list from the repository in pages, keeps the loaded rows as one growing page, and
 * rebuilds that page when the query changes. A refresh, a new period or disposal raises
 * generation_, and an answer that comes back under an older number is dropped without touching the
 * state. Answers pass _validatePage before their rows are kept. When the next page does not fit,
 * loadMore asks the owner for a full reload, and reloadedFor_ stops that from repeating for the
 * same page.
 */
#include "finance/view_models/ledger/finance_flows_view_model.h"

#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace finance {

FinanceFlowsViewModel::FinanceFlowsViewModel(RemoteFinanceRepository& repository, FinanceQuery query, bool canRead,
                                             RefreshAll onRefreshAll, CloseDetail onCloseDetail, QObject* parent)
    : DisposeGuard(parent),
      repository_(&repository),
      query_(std::move(query)),
      canRead_(canRead),
      onRefreshAll_(std::move(onRefreshAll)),
      onCloseDetail_(std::move(onCloseDetail))
{
}

FinanceFlowsViewModel::~FinanceFlowsViewModel() = default;

// Checks one answer against the rows before it. With a size of 10 and a total of 25, page 3 must
// bring exactly 5 rows; 7 rows on page 2 fail, since 10 + 7 is still below 25. An empty first page
// passes only with a total of 0.
void FinanceFlowsViewModel::_validatePage(const Page& answer, std::int64_t pageNo,
                                          const QList<FinanceFlowSummary>& collected,
                                          std::optional<std::int64_t> earlierTotal, std::int64_t size)
{
    const auto fail = [] { throw foundation::FormatFailure(pageChangedText); };
    const auto have = static_cast<std::int64_t>(collected.size());
    const auto got = static_cast<std::int64_t>(answer.items.size());
    if (earlierTotal && answer.total != *earlierTotal) {
        fail();
    }
    if (answer.pageNo != pageNo || answer.pageSize != size) {
        fail();
    }
    // The total may never be smaller than the rows already in hand, nor may a page exceed the size
    // asked for.
    if (answer.total < have + got || got > size) {
        fail();
    }
    // Only the last page may be short.
    if (got < size && have + got < answer.total) {
        fail();
    }
    // Equal totals do not prove an unchanged list: one flow added and another deleted between two
    // requests can push a loaded row onto the next page. The repeated id gives that away, within a
    // page as well as across pages.
    QSet<DomainId> seen;
    seen.reserve(collected.size() + answer.items.size());
    for (const auto* list : {&collected, &answer.items}) {
        for (const FinanceFlowSummary& item : *list) {
            if (seen.contains(item.id)) {
                fail();
            }
            seen.insert(item.id);
        }
    }
}

bool FinanceFlowsViewModel::hasMore() const
{
    return page_ && static_cast<std::int64_t>(page_->items.size()) < page_->total;
}

// Reloads as many rows as were shown, or the first page when the position is not kept or nothing
// is loaded. On failure a kept page stays visible next to error_, which blocks loadMore until a
// refresh clears it.
QCoro::Task<void> FinanceFlowsViewModel::refresh(bool preservePosition)
{
    if (disposed() || !canRead_) {
        co_return;
    }
    // Raising the number first makes requests still in flight stale. That is why loadingMore_ is
    // cleared below: the overtaken loadMore returns without doing it.
    const std::uint64_t g = ++generation_;
    if (!preservePosition || !page_) {
        scrollVersion_ = g;
        page_.reset();
        pages_ = 0;
    }
    loading_ = true;
    loadingMore_ = false;
    error_.reset();
    loadMoreError_.reset();
    notifyListeners();

    // Twelve shown pages give a target of 120 but a request size of 100, so two requests are
    // needed and the second contributes only 20 rows.
    const std::int64_t target = std::max<std::int64_t>(pages_, 1) * pageSize;
    const std::int64_t size = std::min(target, maxRequestSize);
    // Locals live in the coroutine frame, so the loop can tell after a wait that the view model is
    // gone. self has to be tested before live(), which reads members.
    QPointer<FinanceFlowsViewModel> self(this);
    RemoteFinanceRepository* repository = repository_;
    const FinanceQuery query = query_;
    QList<FinanceFlowSummary> collected;
    std::optional<std::int64_t> total;
    std::optional<QString> failure;
    try {
        for (std::int64_t pageNo = 1;; ++pageNo) {
            Page answer = co_await repository->flows(query, pageNo, size);
            if (!self || !live(g)) {
                co_return;
            }
            _validatePage(answer, pageNo, collected, total, size);
            // The cut comes after validation, which needs the full answer to judge its length.
            // Only the last pass can cut rows, because reaching the target ends the loop.
            const auto room = target - static_cast<std::int64_t>(collected.size());
            collected.append(answer.items.mid(0, static_cast<qsizetype>(std::min<std::int64_t>(room, answer.items.size()))));
            total = answer.total;
            const auto have = static_cast<std::int64_t>(collected.size());
            // The loop must end: a short page that does not reach the total has already failed
            // validation, so a pass that continues has added a full page.
            if (have >= target || have == answer.total) {
                break;
            }
        }
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self || !live(g)) {
        co_return;
    }
    if (failure) {
        error_ = std::move(failure);
    } else {
        const auto have = static_cast<std::int64_t>(collected.size());
        // Rounds up to pages of 10 whatever the request size was: 105 rows count as 11 pages, and
        // an empty list as 1. loadMore relies on this for its next page number.
        pages_ = static_cast<int>(std::max<std::int64_t>((have + pageSize - 1) / pageSize, 1));
        page_ = Page{std::move(collected), total.value_or(0), pages_, pageSize};
    }
    loading_ = false;
    notifyListeners();
}

// Appends the page after pages_. It keeps the current generation instead of raising it, so a
// refresh started meanwhile wins and this answer is discarded.
QCoro::Task<void> FinanceFlowsViewModel::loadMore()
{
    if (disposed() || !canRead_ || loading_ || loadingMore_ || error_ || !hasMore()) {
        co_return;
    }
    const std::uint64_t g = generation_;
    loadingMore_ = true;
    loadMoreError_.reset();
    notifyListeners();

    QPointer<FinanceFlowsViewModel> self(this);
    const std::int64_t pageNo = pages_ + 1;
    const QList<FinanceFlowSummary> loaded = page_->items;
    const std::int64_t loadedTotal = page_->total;
    bool ledgerChanged = false;
    std::optional<QString> failure;
    std::optional<Page> answer;
    try {
        answer.emplace(co_await repository_->flows(query_, pageNo, pageSize));
    } catch (const foundation::FormatFailure&) {
        ledgerChanged = true;
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self || !live(g)) {
        co_return;
    }
    if (answer) {
        try {
            _validatePage(*answer, pageNo, loaded, loadedTotal, pageSize);
            page_ = Page{loaded + answer->items, answer->total, pageNo, pageSize};
            pages_ = static_cast<int>(pageNo);
            // The mark is lifted only once the list has got past the troublesome page. If page 3
            // caused the reload, loading page 2 again keeps the mark, so a second failure on page
            // 3 is still recognised.
            if (reloadedFor_ && pageNo >= *reloadedFor_) {
                reloadedFor_.reset();
            }
        } catch (const foundation::FormatFailure&) {
            ledgerChanged = true;
        }
    }
    if (ledgerChanged && reloadedFor_ == pageNo) {
        // The whole page was reloaded for this very page and it still does not
        // fit: not a change of the ledger but an answer that never will. Asking
        // again would only loop; the list stops here and says so.
        ledgerChanged = false;
        failure = foundation::failureMessage(foundation::FormatFailure(pageChangedText));
    } else if (ledgerChanged) {
        reloadedFor_ = pageNo;
    }
    if (failure) {
        loadMoreError_ = std::move(failure);
    }
    loadingMore_ = false;
    notifyListeners();
    if (ledgerChanged && onRefreshAll_) {
        // The loaded positions no longer fit the server's list: start over.
        const RefreshAll refreshAll = onRefreshAll_;
        // Passing false drops the position, so a refresh started through it begins at page 1. The
        // callback runs from a local copy and does not depend on the member surviving the wait.
        co_await refreshAll(false);
    }
}

// A failed refresh is repeated in place; otherwise only the next page is asked for again.
QCoro::Task<void> FinanceFlowsViewModel::retryLoadMore()
{
    if (!error_) {
        // The user asks again: a page that fails now may have met a real change.
        reloadedFor_.reset();
        co_await loadMore();
    } else {
        co_await refresh(true);
    }
}

QCoro::Task<void> FinanceFlowsViewModel::search(QString text)
{
    if (disposed() || !canRead_) {
        co_return;
    }
    if (onCloseDetail_) {
        onCloseDetail_();
    }
    query_.keyword = text.trimmed();
    reloadedFor_.reset();
    co_await refresh(false);
}

QCoro::Task<void> FinanceFlowsViewModel::filter(FinanceFlowFilter choice)
{
    if (disposed() || !canRead_) {
        co_return;
    }
    if (onCloseDetail_) {
        onCloseDetail_();
    }
    FinanceQueryChanges changes;
    changes.uncategorized = choice.uncategorized;
    changes.categoryIds = std::move(choice.categoryIds);
    changes.categoryLabels = std::move(choice.categoryLabels);
    changes.channelAccounts = std::move(choice.channelAccounts);
    query_ = query_.copyWith(changes).withStatuses(std::move(choice.invoice), std::move(choice.reimbursement),
                                                   std::move(choice.tax));
    reloadedFor_.reset();
    co_await refresh(false);
}

// Raising the generation keeps rows of the old period from landing in the emptied list.
void FinanceFlowsViewModel::setPeriod(const FinanceQuery& period)
{
    query_.startDate = period.startDate;
    query_.endDate = period.endDate;
    reloadedFor_.reset();
    scrollVersion_ = ++generation_;
    page_.reset();
    pages_ = 0;
    loadingMore_ = false;
    loadMoreError_.reset();
}

namespace {

// Compares type and number with the account's JSON body. A missing or non-string value means no
// match, not an error.
bool matchesBody(const FinanceChannelFilterOption& choice, const std::optional<Json>& body)
{
    if (!body || !body->is_object()) {
        return false;
    }
    const auto text = [&body](const char* key) -> std::optional<QString> {
        const auto it = body->find(key);
        if (it == body->end() || !it->is_string()) {
            return std::nullopt;
        }
        return QString::fromStdString(it->get<std::string>());
    };
    const auto type = text("channel_type");
    const auto number = text("account_no");
    return type && number && choice.channelType == *type && choice.accountNo == *number;
}

// Compares with the flow the account was made from, and only if that flow is on the list's own
// side. The flow's name and number are trimmed, the choice's are taken as they are.
bool matchesSource(const FinanceChannelFilterOption& choice, const QString& side,
                   const std::optional<FinanceFlowSummary>& source)
{
    return source && side == source->recordType && choice.channelType == source->paymentChannel
           && choice.partyName == source->ownName.trimmed() && choice.accountNo == source->ownNumber.trimmed();
}

} // namespace

// Brings the chosen channel accounts up to date, then refreshes in place. With no chosen accounts
// or no lookup, only the refresh runs.
QCoro::Task<void> FinanceFlowsViewModel::refreshAfterAccountChange(FilterLookup lookup,
                                                                   std::optional<FinanceFlowSummary> source,
                                                                   std::optional<DomainId> accountId,
                                                                   std::optional<Json> accountBody)
{
    QPointer<FinanceFlowsViewModel> self(this);
    if (!query_.channelAccounts.isEmpty() && lookup) {
        try {
            const QString side = query_.side;
            const QList<FinanceChannelFilterOption> fresh = co_await lookup(side);
            if (!self || disposed()) {
                co_return;
            }
            std::optional<FinanceChannelFilterOption> linked;
            // Without this test an absent id would equal that of the first option lacking an
            // account id and link the wrong one.
            if (accountId) {
                for (const FinanceChannelFilterOption& option : fresh) {
                    if (option.channelAccountId == accountId) {
                        linked = option;
                        break;
                    }
                }
            }
            const auto freshOf = [&fresh](const QString& key) -> const FinanceChannelFilterOption* {
                for (const FinanceChannelFilterOption& option : fresh) {
                    if (option.accountKey == key) {
                        return &option;
                    }
                }
                return nullptr;
            };
            // One choice per key, in order of first insertion; a later put replaces in place.
            std::vector<FinanceChannelFilterOption> selection;
            const auto put = [&selection](const FinanceChannelFilterOption& option) {
                for (FinanceChannelFilterOption& kept : selection) {
                    if (kept.accountKey == option.accountKey) {
                        kept = option;
                        return;
                    }
                }
                selection.push_back(option);
            };
            // Suppose A and B are chosen and A matches the new account L. L is put in A's place,
            // and A itself stays only if the fresh options still hold its key; B is replaced by
            // its fresh version, or kept as it was if none exists. If L is not among the fresh
            // options, A is kept too.
            for (const FinanceChannelFilterOption& choice : query_.channelAccounts) {
                const bool matched = matchesBody(choice, accountBody) || matchesSource(choice, side, source);
                if (linked && matched) {
                    put(*linked);
                }
                if (const FinanceChannelFilterOption* current = freshOf(choice.accountKey)) {
                    put(*current);
                } else if (!(linked && matched)) {
                    put(choice);
                }
            }
            FinanceQueryChanges changes;
            changes.channelAccounts = QList<FinanceChannelFilterOption>(selection.begin(), selection.end());
            query_ = query_.copyWith(changes);
        } catch (...) {
            // The lookup is a convenience: the old selection still filters.
        }
        // The lookup may also have thrown after the view model went away, so the check is needed
        // again before refresh touches any member.
        if (!self || disposed()) {
            co_return;
        }
    }
    co_await refresh(true);
}

// Makes waiting loads stale before the base class disposes the object.
void FinanceFlowsViewModel::dispose()
{
    ++generation_;
    DisposeGuard::dispose();
}

} // namespace finance
