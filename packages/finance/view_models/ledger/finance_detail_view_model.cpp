/*
 * Keeps a trail of visited flow ids next to the id being shown, and loads the shown flow through a
 * cache. showRecord() and back() first adjust the trail and flowId_, then start a load, and
 * fetch() reads whatever flowId_ holds at that time. The last entry of history_ is therefore kept
 * equal to flowId_.
 */
#include "finance/view_models/ledger/finance_detail_view_model.h"

#include <utility>

namespace finance {

namespace {

RemoteFinanceRepository::DetailCache::Options cacheOptions(RemoteFinanceRepository::DetailCache::Clock clock)
{
    RemoteFinanceRepository::DetailCache::Options options;
    options.maxEntries = FinanceDetailViewModel::cacheEntries;
    options.maxAge = FinanceDetailViewModel::cacheAge;
    options.now = std::move(clock);
    return options;
}

// An already finished task, which lets showRecord() and back() stay plain functions that return a
// task.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

FinanceDetailViewModel::FinanceDetailViewModel(RemoteFinanceRepository& repository, DomainId flowId, Clocks clocks,
                                               QObject* parent)
    : ResourceViewModel(parent),
      repository_(&repository),
      flowId_(flowId),
      history_{flowId},
      cache_(cacheOptions(std::move(clocks.cache))),
      previews_(repository, std::move(clocks.previews))
{
}

FinanceDetailViewModel::~FinanceDetailViewModel() = default;

QCoro::Task<FinanceFlow> FinanceDetailViewModel::fetch()
{
    // The cache's own state outlives this view model while the read runs.
    return repository_->detail(flowId_, cache_);
}

QCoro::Task<void> FinanceDetailViewModel::refresh()
{
    cache_.clear();
    return ResourceViewModel::refresh();
}

QCoro::Task<void> FinanceDetailViewModel::showRecord(DomainId id)
{
    if (disposed() || id == flowId_) {
        return nothing();
    }
    // From the trail A, B a visit to A shortens it to A instead of growing it to A, B, A.
    if (history_.size() >= 2 && history_[history_.size() - 2] == id) {
        // Back to where the user came from.
        history_.removeLast();
    } else {
        history_.append(id);
    }
    flowId_ = id;
    // The qualified call skips this class's refresh(), which would empty the cache that makes
    // going back quick.
    return ResourceViewModel::refresh();
}

QCoro::Task<void> FinanceDetailViewModel::back()
{
    if (disposed() || history_.size() < 2) {
        return nothing();
    }
    history_.removeLast();
    flowId_ = history_.last();
    return ResourceViewModel::refresh();
}

void FinanceDetailViewModel::dispose()
{
    cache_.clear();
    previews_.dispose();
    ResourceViewModel::dispose();
}

} // namespace finance
