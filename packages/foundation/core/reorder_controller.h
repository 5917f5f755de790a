#pragma once

#include "foundation/core/domain_id.h"
#include "foundation/core/resource_view_model.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace foundation {

// Drag reordering of a shown list: the new order shows at once (the owning
// view model returns pending() from its data() while it is set) and is saved
// through the view model's mutate; on failure the loaded order comes back.
template <typename T>
class ReorderController {
public:
    using IdOf = std::function<DomainId(const T&)>;
    using Reload = std::function<QCoro::Task<void>()>;
    // Receives the identifiers in the previous order and in the new one.
    using Save = std::function<QCoro::Task<void>(QList<DomainId> previousIds, QList<DomainId> orderedIds)>;

    const std::optional<QList<T>>& pending() const noexcept { return *pending_; }

    // Moves the item at source to target (its index in the new list). False
    // when refused (disabled, busy, an order still saving, equal or
    // out-of-range indices) or when saving or reloading failed.
    QCoro::Task<bool> reorder(bool enabled, IdOf idOf, QList<T> items, qsizetype target, qsizetype source,
                              ResourceViewModelBase& viewModel, Reload reload, Save save)
    {
        const qsizetype count = items.size();
        if (!enabled || viewModel.disposed() || viewModel.loading() || viewModel.mutating() || pending_->has_value()
            || target == source || target < 0 || source < 0 || target >= count || source >= count) {
            return refused();
        }
        QList<T> reordered = items;
        reordered.insert(target, reordered.takeAt(source));
        QList<DomainId> previousIds;
        QList<DomainId> orderedIds;
        for (const T& item : items) {
            previousIds.append(idOf(item));
        }
        for (const T& item : reordered) {
            orderedIds.append(idOf(item));
        }
        *pending_ = std::move(reordered);
        return viewModel.mutate(
            [pending = pending_, previousIds, orderedIds, reload = std::move(reload), save = std::move(save)] {
                return saveAndReload(pending, previousIds, orderedIds, reload, save);
            },
            {.refreshAfter = false});
    }

private:
    static QCoro::Task<bool> refused() { co_return false; }

    // A free coroutine over shared state, so it stays sound if the controller
    // goes away while the save runs.
    static QCoro::Task<void> saveAndReload(std::shared_ptr<std::optional<QList<T>>> pending, QList<DomainId> previousIds,
                                           QList<DomainId> orderedIds, Reload reload, Save save)
    {
        try {
            co_await save(std::move(previousIds), std::move(orderedIds));
            co_await reload();
        } catch (...) {
            pending->reset();
            throw;
        }
        pending->reset();
    }

    std::shared_ptr<std::optional<QList<T>>> pending_ = std::make_shared<std::optional<QList<T>>>();
};

} // namespace foundation
