/*
 * Tracks the loading, error and change state behind a resource view model. A refresh runs between
 * beginRefresh and endRefresh, and its answer counts only while its generation is current; mutate
 * admits one change at a time.
 */
#include "foundation/core/resource_view_model.h"

namespace foundation {

ResourceViewModelBase::ResourceViewModelBase(QObject* parent) : DisposeGuard(parent) {}

ResourceViewModelBase::~ResourceViewModelBase() = default;

std::uint64_t ResourceViewModelBase::beginRefresh()
{
    // If refresh 1 is still waiting when refresh 2 starts, 1 no longer matches and its answer is
    // dropped.
    ++generation_;
    loading_ = true;
    error_.reset();  // the old data stays on screen while loading
    notifyListeners();
    return generation_;
}

void ResourceViewModelBase::endRefresh(std::optional<QString> failure)
{
    error_ = std::move(failure);
    loading_ = false;
    notifyListeners();
}

void ResourceViewModelBase::setError(std::optional<QString> error)
{
    error_ = std::move(error);
    notifyListeners();
}

QCoro::Task<bool> ResourceViewModelBase::mutate(Action action, MutateOptions options)
{
    if (mutating_ || disposed()) {
        co_return false;
    }
    mutating_ = true;
    error_.reset();
    notifyListeners();

    QPointer<ResourceViewModelBase> self(this);
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    const bool succeeded = !failure;
    // mutating_ stays set during the reload, so further changes are refused until it ends; a
    // failed reload still returns true.
    if (succeeded && options.refreshAfter && self) {
        co_await refresh();
    }
    // The view model may have been destroyed during either wait, so no member is touched before
    // this check.
    if (!self) {
        co_return succeeded;
    }
    if (failure && !disposed()) {
        error_ = std::move(failure);
    }
    mutating_ = false;
    notifyListeners();
    co_return succeeded;
}

void ResourceViewModelBase::dispose()
{
    ++generation_;
    DisposeGuard::dispose();
}

} // namespace foundation

#include "moc_resource_view_model.cpp"
