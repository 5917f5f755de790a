/*
 * Loads one kind's page of configurations and sends the user's changes to it. Changes first pass a
 * gate, editable or canReorder, and then run through mutate or the reorder controller as static
 * coroutines that hold the view model by QPointer. A failed save or reorder reloads the list
 * before its exception travels on, so the screen does not keep showing a state the server refused.
 * Keyword, page and sort order are members that fetch reads, which is why they are set before
 * refresh is awaited.
 */
#include "projects/view_models/plimo_configuration_view_model.h"

#include "foundation/core/api_failure.h"

#include <QPointer>

#include <memory>

namespace projects {

using foundation::ApiFailure;

namespace {

// Gives the reload lambda in reorder a task that ends at once when the view model is gone, so both
// arms of its conditional have the same type.
QCoro::Task<void> nothing()
{
    co_return;
}

// Deletion refusals carry a different code per kind: 10012 for models, 10013 for every other kind.
// deleteGuarded compares against it to tell this refusal from other API failures.
int inUseCode(PlimoConfigurationKind kind)
{
    return kind == PlimoConfigurationKind::models ? 10012 : 10013;
}

} // namespace

PlimoConfigurationViewModel::PlimoConfigurationViewModel(PlimoConfigurationRepository& repository,
                                                         PlimoConfigurationKind kind, PlimoModelCache& cache,
                                                         bool canRead, bool canWrite, QObject* parent)
    : PagedResourceViewModel(kPageSize, parent),
      repository_(repository),
      kind_(kind),
      cache_(cache),
      canRead_(canRead),
      canWrite_(canWrite)
{
}

// False until a page has loaded, because publishingAvailable is read from that page and not from
// the permissions.
bool PlimoConfigurationViewModel::writable() const
{
    const auto& loaded = loadedData();
    return canRead_ && canWrite_ && loaded && loaded->publishingAvailable;
}

bool PlimoConfigurationViewModel::editable() const
{
    return writable() && !mutating() && !loading();
}

// An order pending in the reorder controller wins over the loaded page. Without a page the list is
// empty, so callers need no check of their own.
PlimoConfigurationItems PlimoConfigurationViewModel::items() const
{
    if (const auto& pending = reorder_.pending()) {
        return *pending;
    }
    const auto& loaded = loadedData();
    return loaded ? loaded->items : PlimoConfigurationItems{};
}

// The test on ascending_ asks whether a sort is chosen, not which direction: a held false blocks
// reordering just as true does. Only std::nullopt lets rows be moved.
bool PlimoConfigurationViewModel::canReorder() const
{
    return !ascending_ && editable() && items().size() >= 2;
}

QCoro::Task<void> PlimoConfigurationViewModel::initialize()
{
    // Ends quietly without read permission, where fetch would throw for the same state.
    if (!canRead_) {
        co_return;
    }
    co_await refresh();
}

QCoro::Task<PlimoConfigurationPage> PlimoConfigurationViewModel::fetch()
{
    if (!canRead_) {
        throw ApiFailure(QStringLiteral("没有配置查看权限"));
    }
    if (kind_ == PlimoConfigurationKind::models) {
        // The editors read the model list afresh after the models were reloaded.
        cache_.clear();
    }
    co_return co_await repository_.list(kind_, page(), pageSize(), keyword_, ascending_);
}

// Unlike sort, this goes ahead while a load is running, so typing on does not lose the newer
// keyword. Page 1 is set first because the old page number may lie beyond the new result.
QCoro::Task<void> PlimoConfigurationViewModel::search(QString text)
{
    if (mutating() || disposed()) {
        co_return;
    }
    keyword_ = text.trimmed();
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> PlimoConfigurationViewModel::sort(std::optional<bool> ascending)
{
    if (!canRead_ || mutating() || loading() || disposed()) {
        co_return;
    }
    // std::nullopt takes the chosen sort away again, which is also what makes canReorder possible.
    ascending_ = ascending;
    setPage(1);
    co_await refresh();
}

QCoro::Task<bool> PlimoConfigurationViewModel::reorder(qsizetype from, qsizetype to)
{
    QPointer<PlimoConfigurationViewModel> self(this);
    auto reload = [self]() -> QCoro::Task<void> { return self ? self->refresh() : nothing(); };
    // Keyword, page and page size are copied when the move starts, so the request describes the
    // list the user rearranged even if those members change before it is sent.
    auto save = [self, repository = &repository_, kind = kind_, keyword = keyword_, page = page(),
                 pageSize = pageSize(), reload](QList<DomainId> previous, QList<DomainId> ordered) {
        return saveOrder(repository, kind, keyword, std::move(ordered), page, pageSize, std::move(previous), reload);
    };
    co_return co_await reorder_.reorder(
        canReorder(), [](const PlimoConfigurationItem& item) { return item.id(); }, items(), to, from, *this, reload,
        save);
}

QCoro::Task<void> PlimoConfigurationViewModel::saveOrder(PlimoConfigurationRepository* repository,
                                                         PlimoConfigurationKind kind, QString keyword,
                                                         QList<DomainId> ordered, std::int64_t page, int pageSize,
                                                         QList<DomainId> previous,
                                                         std::function<QCoro::Task<void>()> reload)
{
    // co_await is not allowed inside a catch handler, so the exception is kept here and the reload
    // runs after the try block. Rethrowing last tells the caller that the order was not stored.
    std::exception_ptr failure;
    try {
        co_await repository->reorder(kind, std::move(keyword), std::move(ordered), page, pageSize,
                                     std::move(previous));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await reload();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> PlimoConfigurationViewModel::save(Action action)
{
    if (!editable()) {
        co_return false;
    }
    QPointer<PlimoConfigurationViewModel> self(this);
    // The lambda is no coroutine itself; it starts saveGuarded, which takes pointer and action by
    // value, so the running frame owns both and does not lean on the lambda's captures.
    co_return co_await mutate([self, action = std::move(action)]() { return saveGuarded(self, action); });
}

QCoro::Task<void> PlimoConfigurationViewModel::saveGuarded(QPointer<PlimoConfigurationViewModel> self, Action action)
{
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The view model may have gone while the action was awaited, so the pointer is tested
        // again. The cache is cleared here for either kind, whereas fetch clears it for models
        // only.
        if (self && !self->disposed()) {
            self->cache_.clear();
            co_await self->refresh();
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> PlimoConfigurationViewModel::setStatus(QString status, QString password, PlimoConfigurationItem item)
{
    // Copied into locals so that [=] captures the pointer and kind themselves; naming the members
    // inside the lambda would capture this. The call passes the item's known status ahead of the
    // wanted one.
    auto* repository = &repository_;
    const auto kind = kind_;
    co_return co_await save([=]() {
        return repository->setStatus(kind, item.id(), password, item.status(), status);
    });
}

QCoro::Task<bool> PlimoConfigurationViewModel::createChain(Json body, QString password)
{
    auto* repository = &repository_;
    co_return co_await save([=]() { return repository->createChain(body, password); });
}

QCoro::Task<bool> PlimoConfigurationViewModel::edit(Json body, QString password, PlimoConfigurationItem item)
{
    auto* repository = &repository_;
    const auto kind = kind_;
    co_return co_await save([=]() { return repository->edit(kind, item.id(), body, password); });
}

QCoro::Task<PlimoConfigurationDeletion> PlimoConfigurationViewModel::remove(PlimoConfigurationItem item,
                                                                            QString password)
{
    if (!editable()) {
        co_return PlimoConfigurationDeletion::failed;
    }
    // deleteGuarded ends normally on an in-use refusal, so mutate's answer cannot tell it from a
    // deletion. This shared flag carries the difference and is therefore tested before deleted.
    auto inUse = std::make_shared<bool>(false);
    QPointer<PlimoConfigurationViewModel> self(this);
    const bool deleted = co_await mutate([self, inUse, id = item.id(), password = std::move(password)]() {
        return deleteGuarded(self, inUse, id, password);
    });
    if (*inUse) {
        co_return PlimoConfigurationDeletion::inUse;
    }
    co_return deleted ? PlimoConfigurationDeletion::deleted : PlimoConfigurationDeletion::failed;
}

QCoro::Task<void> PlimoConfigurationViewModel::deleteGuarded(QPointer<PlimoConfigurationViewModel> self,
                                                             std::shared_ptr<bool> inUse, DomainId id,
                                                             QString password)
{
    if (!self) {
        co_return;
    }
    // Repository and kind are taken before the first suspension; afterwards self may be null and
    // is tested before each use.
    auto* repository = &self->repository_;
    const auto kind = self->kind_;
    std::exception_ptr failure;
    bool apiFailure = false;
    try {
        co_await repository->remove(kind, id, password);
    } catch (const ApiFailure& refused) {
        if (refused.code() == inUseCode(kind)) {
            *inUse = true;
            if (self && !self->disposed()) {
                self->inUseMessage_ = refused.message();
            }
        } else {
            failure = std::current_exception();
            apiFailure = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    password.fill(QLatin1Char('0'));
    password.clear();
    if (failure) {
        // Only an API failure other than the in-use one reloads the list; any other exception is
        // passed on without a refresh.
        if (apiFailure && self && !self->disposed()) {
            co_await self->refresh();
        }
        std::rethrow_exception(failure);
    }
}

} // namespace projects
