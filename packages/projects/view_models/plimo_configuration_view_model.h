/*
 * Holds the search, sort and permission state of one kind's paged list and offers the changes a
 * user can make to it. Queries such as editable and items combine that state with the loaded page
 * and any pending order, while the change methods are coroutines that answer whether the change
 * went through. Each private static coroutine receives what it needs as arguments, since it may
 * still be running after the object is gone.
 */
#pragma once

#include "projects/data/plimo_configuration_repository.h"

#include "foundation/core/paged_resource_view_model.h"
#include "foundation/core/reorder_controller.h"
#include "foundation/core/request_cache.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <optional>

namespace projects {

// The full list of models, shared by the management page's editors.
using PlimoModelCache = foundation::RequestCache<PlimoConfigurationItems>;

// One kind's list as the user sees it, and every change made to that kind.
class PlimoConfigurationViewModel : public foundation::PagedResourceViewModel<PlimoConfigurationPage> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    PlimoConfigurationViewModel(PlimoConfigurationRepository& repository, PlimoConfigurationKind kind,
                                PlimoModelCache& cache, bool canRead, bool canWrite, QObject* parent = nullptr);

    PlimoConfigurationRepository& repository() const noexcept { return repository_; }
    PlimoConfigurationKind kind() const noexcept { return kind_; }
    PlimoModelCache& cache() const noexcept { return cache_; }
    bool canRead() const override { return canRead_; }
    bool canWrite() const noexcept { return canWrite_; }
    const QString& keyword() const noexcept { return keyword_; }
    // Has three states: no sort chosen, ascending (true) and descending (false). Test has_value
    // before reading the direction.
    const std::optional<bool>& ascending() const noexcept { return ascending_; }
    // Meaningful right after remove has answered inUse; it holds the text the server gave with
    // that refusal.
    const std::optional<QString>& inUseMessage() const noexcept { return inUseMessage_; }

    bool writable() const;
    bool editable() const;
    PlimoConfigurationItems items() const;
    bool canReorder() const;

    QCoro::Task<void> initialize();
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> sort(std::optional<bool> ascending);
    // Both positions index the list that items() returns, not positions across all pages.
    QCoro::Task<bool> reorder(qsizetype from, qsizetype to);
    QCoro::Task<bool> setStatus(QString status, QString password, PlimoConfigurationItem item);
    QCoro::Task<bool> createChain(Json body, QString password);
    QCoro::Task<bool> edit(Json body, QString password, PlimoConfigurationItem item);
    QCoro::Task<PlimoConfigurationDeletion> remove(PlimoConfigurationItem item, QString password);

protected:
    // Throws ApiFailure when read permission is missing, before any request is made.
    QCoro::Task<PlimoConfigurationPage> fetch() override;
    std::int64_t totalOf(const PlimoConfigurationPage& loaded) const override { return loaded.total; }

private:
    // Shared by setStatus, createChain and edit. Deletion and reordering go their own ways because
    // they treat failures differently.
    QCoro::Task<bool> save(Action action);
    // The actions run inside mutate; each may outlive the view model, so
    // they reach it only through the pointer.
    static QCoro::Task<void> saveGuarded(QPointer<PlimoConfigurationViewModel> self, Action action);
    static QCoro::Task<void> deleteGuarded(QPointer<PlimoConfigurationViewModel> self, std::shared_ptr<bool> inUse,
                                           DomainId id, QString password);
    static QCoro::Task<void> saveOrder(PlimoConfigurationRepository* repository, PlimoConfigurationKind kind,
                                       QString keyword, QList<DomainId> ordered, std::int64_t page, int pageSize,
                                       QList<DomainId> previous, std::function<QCoro::Task<void>()> reload);

    // Repository and cache are references owned elsewhere, so both must outlive this object and
    // the tasks it started.
    PlimoConfigurationRepository& repository_;
    PlimoConfigurationKind kind_;
    PlimoModelCache& cache_;
    bool canRead_;
    bool canWrite_;
    QString keyword_;
    std::optional<bool> ascending_;
    std::optional<QString> inUseMessage_;
    // Keeps the order that items() prefers over the loaded page while a move is pending.
    foundation::ReorderController<PlimoConfigurationItem> reorder_;
};

} // namespace projects
