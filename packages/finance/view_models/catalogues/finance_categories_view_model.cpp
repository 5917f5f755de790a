/*
 * Loads the category tree together with the icon catalogue and runs the edits on it. Each edit
 * checks its preconditions first and answers false without a request when they fail; otherwise its
 * repository call goes through mutate() or, for a new order, through reorders_. The coroutines
 * copy the repository pointer and guard the model with a QPointer, since the model may be gone
 * when a request returns. When the server's answer shows that the displayed tree is out of date,
 * the tree is refreshed before the failure is passed on.
 */
#include "finance/view_models/catalogues/finance_categories_view_model.h"

#include "foundation/core/api_failure.h"

namespace finance {

namespace {

// Takes the pointer by value, so the coroutine's frame holds its own copy while it is suspended.
QCoro::Task<void> loadIconsQuietly(QPointer<FinanceIconCatalog> catalog)
{
    if (!catalog) {
        co_return;
    }
    try {
        co_await catalog->load(false);
    } catch (...) {
        // a failed icon load never fails the page: the cells fall back
    }
}

// Rethrows the stored exception to learn its type. The pointer must not be null, which the callers
// check first. An ApiFailure without a status, or another kind of exception, gives false.
bool hasStatus(const std::exception_ptr& failure, std::initializer_list<int> statuses)
{
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::ApiFailure& api) {
        const auto status = api.status();
        return status && std::find(statuses.begin(), statuses.end(), *status) != statuses.end();
    } catch (...) {
    }
    return false;
}

} // namespace

FinanceCategoriesViewModel::FinanceCategoriesViewModel(RemoteFinanceRepository& repository, bool canEdit,
                                                       FinanceIconCatalog* catalog, foundation::PickFile pickIcon,
                                                       QObject* parent)
    : ResourceViewModel(parent), repository_(&repository), canEdit_(canEdit), catalog_(catalog),
      pickIcon_(std::move(pickIcon))
{
    if (catalog != nullptr) {
        // An icon change is passed on as a change of this model, so its listeners refresh the
        // icons too.
        connect(catalog, &foundation::DisposeGuard::changed, this, &DisposeGuard::notifyListeners);
    }
}

FinanceCategoriesViewModel::~FinanceCategoriesViewModel() = default;

QCoro::Task<FinanceCategoryTree> FinanceCategoriesViewModel::fetch()
{
    RemoteFinanceRepository* repository = repository_;
    // A QCoro task starts when it is called, so the icons load alongside the category request and
    // not after it.
    QCoro::Task<void> icons = loadIconsQuietly(catalog_);
    std::exception_ptr failure;
    std::optional<FinanceCategoryTree> tree;
    try {
        tree.emplace(co_await repository->categoryCatalog());
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited after a failed request too, so the fetch does not end while the icon load is still
    // running. The stored failure is thrown after that.
    co_await std::move(icons);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*tree);
}

QString FinanceCategoriesViewModel::iconUrl(const DomainId& id) const
{
    return catalog_ ? catalog_->url(id).value_or(QString()) : QString();
}

// Judged by the loaded tree alone; before the first load the answer is false.
bool FinanceCategoriesViewModel::isInUse(const DomainId& iconId) const
{
    const auto tree = loadedData();
    if (!tree) {
        return false;
    }
    for (const FinanceCategory& category : tree->categoriesById()) {
        if (category.iconAssetId == iconId) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<FinanceIconSelection> FinanceCategoriesViewModel::iconSelection(
    std::optional<DomainId> selectedId, std::function<void(std::optional<DomainId>)> onSelected)
{
    // The caller owns the selection and may keep it longer than this model. isInUse then answers
    // false, and canEdit is copied so that it needs no model at all.
    QPointer<FinanceCategoriesViewModel> self(this);
    FinanceIconSelection::Options options;
    const bool canEdit = canEdit_;
    options.canManage = [canEdit] { return canEdit; };
    options.isInUse = [self](const DomainId& id) { return self && self->isInUse(id); };
    options.onSelected = std::move(onSelected);
    // Without the right to edit, the selection gets no file picker.
    if (canEdit_) {
        options.pickIcon = pickIcon_;
    }
    options.selectedId = std::move(selectedId);
    return std::make_unique<FinanceIconSelection>(catalog_.data(), std::move(options));
}

QCoro::Task<bool> FinanceCategoriesViewModel::saveCategory(QString code, QString name, std::optional<DomainId> iconId,
                                                           std::optional<DomainId> id,
                                                           std::optional<DomainId> parentId)
{
    if (!canEdit_) {
        co_return false;
    }
    RemoteFinanceRepository* repository = repository_;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([=]() -> QCoro::Task<void> {
        co_await repository->saveCategory(code, name, parentId, iconId, id);
    });
}

QCoro::Task<bool> FinanceCategoriesViewModel::setIcon(FinanceCategory category, std::optional<DomainId> iconId)
{
    // An unchanged icon, including none before and none after, counts as nothing to save.
    if (!canEdit_ || category.iconAssetId == iconId) {
        co_return false;
    }
    // Sends the other fields back unchanged. The last three arguments are all optional ids in the
    // order icon, category, parent, so the compiler would not notice a swap.
    co_return co_await saveCategory(category.code, category.name, iconId, category.id, category.parentId);
}

QCoro::Task<bool> FinanceCategoriesViewModel::deleteCategory(DomainId id)
{
    const auto tree = loadedData();
    // The id must be in the loaded tree and no load may be running, so that the delete rests on
    // what is shown.
    if (!canEdit_ || loading() || !tree || !tree->byId(id)) {
        co_return false;
    }
    RemoteFinanceRepository* repository = repository_;
    QPointer<FinanceCategoriesViewModel> self(this);
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([=]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await repository->deleteCategory(id);
        } catch (...) {
            // co_await is not allowed inside a catch block, so the failure is stored and handled
            // below.
            failure = std::current_exception();
        }
        if (failure) {
            // 404 means that the category is already gone, 409 that its state conflicts with the
            // request. Either way the shown tree is refreshed before the caller gets the failure.
            if (self && hasStatus(failure, {404, 409})) {
                co_await self->refresh();
            }
            std::rethrow_exception(failure);
        }
    });
}

QCoro::Task<bool> FinanceCategoriesViewModel::reorder(QList<FinanceCategory> rows, qsizetype from, qsizetype to)
{
    // The bounds come first, as the parent comparison indexes both rows. Rows with different
    // parents cannot trade places.
    if (from < 0 || to < 0 || from >= rows.size() || to >= rows.size() || rows[from].parentId != rows[to].parentId) {
        co_return false;
    }
    const std::optional<DomainId> parentId = rows[from].parentId;
    QList<FinanceCategory> siblings;
    qsizetype source = -1;
    qsizetype target = -1;
    // Turns positions among the shown rows into positions among siblings. With rows A, A1, A2, B,
    // where A1 and A2 belong to A, moving 3 to 0 gives the siblings A, B with source 1 and target
    // 0. Both indices are found, because the two rows share this parent.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].parentId != parentId) {
            continue;
        }
        if (i == from) {
            source = siblings.size();
        }
        if (i == to) {
            target = siblings.size();
        }
        siblings.append(rows[i]);
    }
    RemoteFinanceRepository* repository = repository_;
    QPointer<FinanceCategoriesViewModel> self(this);
    // coroutine-closure: kept alive by the reorder's saveAndReload
    const auto reload = [self]() -> QCoro::Task<void> {
        // The model may have been destroyed while the save was running; then there is nothing to
        // reload.
        if (self) {
            co_await self->refresh();
        }
    };
    // coroutine-closure: kept alive by the reorder's saveAndReload
    const auto save = [repository, parentId, self](QList<DomainId> previousIds,
                                                   QList<DomainId> orderedIds) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await repository->reorderCategories(parentId, previousIds, orderedIds);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A conflict means that the order on the server no longer matches previousIds, so the
            // current one is fetched before the failure goes on.
            if (self && hasStatus(failure, {409})) {
                co_await self->refresh();
            }
            std::rethrow_exception(failure);
        }
    };
    co_return co_await reorders_.reorder(canEdit_, [](const FinanceCategory& c) { return c.id; }, siblings, target,
                                         source, *this, reload, save);
}

// Numbers the pending siblings by their place in the list: a pending order of C, A gives C 1 and A
// 2.
FinanceCategoryTree::SortOrders FinanceCategoriesViewModel::pendingSortOrders() const
{
    FinanceCategoryTree::SortOrders orders;
    const auto& pending = reorders_.pending();
    if (!pending) {
        return orders;
    }
    std::int64_t position = 1;
    for (const FinanceCategory& category : *pending) {
        orders.emplace_back(category.id, position++);
    }
    return orders;
}

void FinanceCategoriesViewModel::dispose()
{
    // Cut off before the base class disposes, so a later icon change does not notify through a
    // disposed model. The catalogue may already be gone, in which case its connections went with
    // it.
    if (catalog_) {
        disconnect(catalog_, nullptr, this, nullptr);
    }
    ResourceViewModel::dispose();
}

} // namespace finance
