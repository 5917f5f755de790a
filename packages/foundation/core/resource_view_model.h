#pragma once

#include "foundation/core/dispose_guard.h"
#include "foundation/core/validation.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace foundation {

struct MutateOptions {
    bool refreshAfter = true;  // reload the resource once the change succeeded
};

// What every resource view model has, whatever its data type: the flags, the
// error text, the generation that drops stale answers, and `mutate`. Widgets
// (the resource body, reordering) work against this base; QObject can't be a
// template, so the signals live here too.
class ResourceViewModelBase : public DisposeGuard {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    explicit ResourceViewModelBase(QObject* parent = nullptr);
    ~ResourceViewModelBase() override;

    const std::optional<QString>& error() const noexcept { return error_; }
    bool loading() const noexcept { return loading_; }
    bool mutating() const noexcept { return mutating_; }
    std::uint64_t generation() const noexcept { return generation_; }
    virtual bool hasData() const = 0;

    // Loads the resource anew; never fails. Of overlapping refreshes only the
    // latest writes anything.
    virtual QCoro::Task<void> refresh() = 0;

    // Runs one change at a time: false at once (the action does not run) while
    // another change runs or once disposed; otherwise whether the action
    // succeeded. A failed action leaves its message in error(). The action may
    // outlive the view model: it must not touch it after its own co_await.
    virtual QCoro::Task<bool> mutate(Action action, MutateOptions options = {});

    // Bumps the generation, so answers still on their way are dropped.
    void dispose() override;

protected:
    // The steps of a refresh, for the data-typed subclass.
    std::uint64_t beginRefresh();
    bool isCurrent(std::uint64_t generation) const noexcept { return !disposed() && generation == generation_; }
    void endRefresh(std::optional<QString> failure);

    // For subclasses that change the error outside a load or a change.
    void setError(std::optional<QString> error);

private:
    std::optional<QString> error_;
    bool loading_ = false;
    bool mutating_ = false;
    std::uint64_t generation_ = 0;
};

// One loaded resource (a record, a list, a dashboard) of type T. A subclass
// implements fetch(); it may override data() to show something else while the
// loaded value stays as it is (a pending reorder, say).
template <typename T>
class ResourceViewModel : public ResourceViewModelBase {
public:
    using Data = T;

    using ResourceViewModelBase::ResourceViewModelBase;

    virtual std::optional<T> data() const { return data_; }
    bool hasData() const override { return data().has_value(); }

    QCoro::Task<void> refresh() override;

protected:
    // Loads and returns the value. It may outlive the view model: it must not
    // touch members after its own co_await.
    virtual QCoro::Task<T> fetch() = 0;

    // The value as loaded, whatever data() shows.
    const std::optional<T>& loadedData() const noexcept { return data_; }
    // For subclasses that patch the loaded value in place (after a local edit).
    void setLoadedData(std::optional<T> value)
    {
        data_ = std::move(value);
        notifyListeners();
    }

private:
    std::optional<T> data_;
};

template <typename T>
QCoro::Task<void> ResourceViewModel<T>::refresh()
{
    if (disposed()) {
        co_return;
    }
    const std::uint64_t g = beginRefresh();
    QPointer<ResourceViewModelBase> self(this);
    std::optional<T> loaded;
    std::optional<QString> failure;
    try {
        loaded.emplace(co_await fetch());
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (!self || !isCurrent(g)) {
        co_return;
    }
    data_ = std::move(loaded);  // none after a failure
    endRefresh(std::move(failure));
}

} // namespace foundation
