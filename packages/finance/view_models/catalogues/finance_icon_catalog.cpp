/*
 * Keeps one shared icon list with a lookup by id, and runs the state of an icon picker on top of
 * it. Loads that overlap wait on a single SharedLoad, and its end resumes the waiting coroutines.
 * List changes go through replace(), which updates the derived data and notifies; the picker
 * passes that signal on as its own. Picker actions set a busy flag, await the catalogue, turn a
 * failure into text and clear the flag. After an await, the QPointers are tested again, since the
 * picker or the catalogue may have been destroyed meanwhile.
 */
#include "finance/view_models/catalogues/finance_icon_catalog.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace finance {

// The load that is running, awaited by every caller that asked meanwhile.
struct FinanceIconCatalog::SharedLoad {
    bool done = false;
    QList<FinanceIconEntry> result;
    // Set instead of result when the request fails; every waiter then gets the same exception
    // rethrown.
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    struct Awaiter {
        // Shared ownership keeps the result alive until this waiter has read it, even after the
        // catalogue has dropped inFlight_.
        std::shared_ptr<SharedLoad> load;
        bool await_ready() const noexcept { return load->done; }
        void await_suspend(std::coroutine_handle<> handle) { load->waiters.push_back(handle); }
        QList<FinanceIconEntry> await_resume()
        {
            if (load->failure) {
                std::rethrow_exception(load->failure);
            }
            return load->result;
        }
    };

    void finish()
    {
        // Set before anyone is resumed, so a coroutine that awaits this load from now on passes
        // straight through and is not added to a list nobody walks again.
        done = true;
        // resume() runs the waiting coroutine right here until it next suspends. The loop
        // therefore walks a local list that such code cannot reach.
        auto resumed = std::move(waiters);
        waiters.clear();
        for (auto handle : resumed) {
            handle.resume();
        }
    }
};

namespace {

// Gives none for a failure that is not an ApiFailure; none equals neither 404 nor 409, so callers
// can compare directly. The pointer must not be null.
std::optional<int> statusOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::ApiFailure& api) {
        return api.status();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

FinanceIconCatalog::FinanceIconCatalog(RemoteFinanceRepository& repository, QObject* parent)
    : DisposeGuard(parent), repository_(&repository)
{
}

FinanceIconCatalog::~FinanceIconCatalog() = default;

QCoro::Task<QList<FinanceIconEntry>> FinanceIconCatalog::load(bool refresh)
{
    if (!refresh && loaded_) {
        // A copy on purpose: QCoro's return_value moves from any lvalue it is handed.
        co_return QList<FinanceIconEntry>(icons_);
    }
    std::shared_ptr<SharedLoad> shared = inFlight_;
    if (!shared) {
        shared = std::make_shared<SharedLoad>();
        // Stored before runLoad starts. A request that finished without suspending would clear
        // inFlight_ at once, and storing afterwards would leave a finished load behind for later
        // callers.
        inFlight_ = shared;
        QCoro::connect(runLoad(QPointer<FinanceIconCatalog>(this), repository_, shared), this, [] {});
    }
    // Awaits the local pointer, as inFlight_ may already be empty here.
    co_return co_await SharedLoad::Awaiter{shared};
}

// Static, and holding the catalogue only through a QPointer, so the waiters are resumed even if
// the catalogue dies during the request. Exceptions are stored in the load and do not leave this
// coroutine.
QCoro::Task<void> FinanceIconCatalog::runLoad(QPointer<FinanceIconCatalog> self, RemoteFinanceRepository* repository,
                                              std::shared_ptr<SharedLoad> load)
{
    try {
        QList<FinanceIconEntry> answer = co_await repository->icons();
        if (self && !self->disposed()) {
            self->replace(answer);
        }
        // self is tested again because replace() notifies listeners, and their code may destroy
        // the catalogue. A disposed catalogue was not updated, so its waiters get the list it
        // still holds.
        load->result = self ? self->icons_ : answer;
    } catch (...) {
        load->failure = std::current_exception();
    }
    // Cleared before finish(): a waiter that asks for a refresh as soon as it resumes must start a
    // new request, not join this finished one.
    if (self && self->inFlight_ == load) {
        self->inFlight_.reset();
    }
    load->finish();
}

void FinanceIconCatalog::replace(const QList<FinanceIconEntry>& list)
{
    icons_ = list;
    // One entry without a url makes the whole list count as not loaded, so the next plain load()
    // asks the server again. all_of is true for an empty list.
    loaded_ = std::all_of(list.begin(), list.end(), [](const FinanceIconEntry& e) { return !e.url.isEmpty(); });
    urls_.clear();
    for (const FinanceIconEntry& entry : list) {
        urls_.insert(entry.id, entry.url);
    }
    notifyListeners();  // quiet once disposed
}

// None means the id is unknown; a known icon without an address gives an empty string. select()
// uses this as its membership test.
std::optional<QString> FinanceIconCatalog::url(const DomainId& id) const
{
    const auto it = urls_.constFind(id);
    return it == urls_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<FinanceIconEntry> FinanceIconCatalog::upload(foundation::PickedFile file)
{
    QPointer<FinanceIconCatalog> self(this);
    RemoteFinanceRepository* repository = repository_;
    FinanceIconEntry entry = co_await repository->uploadIcon(std::move(file));
    if (self) {
        // Built from the list as it is after the upload, so changes made meanwhile are kept. With
        // A, B held and an answer carrying B's id, the result is the new B, then A.
        QList<FinanceIconEntry> list{entry};
        for (const FinanceIconEntry& old : self->icons_) {
            if (old.id != entry.id) {
                list.append(old);
            }
        }
        self->replace(list);
    }
    co_return entry;
}

QCoro::Task<void> FinanceIconCatalog::reorder(QList<FinanceIconEntry> list)
{
    QPointer<FinanceIconCatalog> self(this);
    RemoteFinanceRepository* repository = repository_;
    // Copied before replace() overwrites it: it supplies the previous ids for the request and the
    // order to return to on failure.
    const QList<FinanceIconEntry> old = icons_;
    QList<DomainId> previousIds;
    QList<DomainId> orderedIds;
    for (const auto& e : old) {
        previousIds.append(e.id);
    }
    for (const auto& e : list) {
        orderedIds.append(e.id);
    }
    replace(list);
    std::exception_ptr failure;
    try {
        co_await repository->reorderIcons(previousIds, orderedIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (self) {
        self->replace(old);
        // A conflict suggests the old order is out of date too, so it is shown only until the
        // reload answers.
        if (statusOf(failure) == 409) {
            try {
                co_await self->load(true);
            } catch (...) {
                // the reorder's own failure is the one reported
            }
        }
    }
    std::rethrow_exception(failure);
}

// Unlike reorder, the list changes only after the server has agreed, so there is nothing to roll
// back.
QCoro::Task<void> FinanceIconCatalog::remove(DomainId id)
{
    QPointer<FinanceIconCatalog> self(this);
    RemoteFinanceRepository* repository = repository_;
    std::exception_ptr failure;
    try {
        co_await repository->deleteIcon(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The icon is already gone on the server, so the list held here is stale and is reloaded.
        // The caller still gets the failure.
        if (self && statusOf(failure) == 404) {
            try {
                co_await self->load(true);
            } catch (...) {
            }
        }
        std::rethrow_exception(failure);
    }
    if (self) {
        QList<FinanceIconEntry> list = self->icons_;
        list.removeIf([&id](const FinanceIconEntry& e) { return e.id == id; });
        self->replace(list);
    }
}

void FinanceIconCatalog::dispose()
{
    DisposeGuard::dispose();
}

// selectedId_ reads options_, not the moved-from parameter. That works because options_ is
// declared before selectedId_ in the class; swapping the declarations would read an unbuilt
// member.
FinanceIconSelection::FinanceIconSelection(FinanceIconCatalog* catalog, Options options, QObject* parent)
    : DisposeGuard(parent), catalog_(catalog), options_(std::move(options)), selectedId_(options_.selectedId)
{
    if (catalog != nullptr) {  // none once the workspace let its catalogue go
        connect(catalog, &foundation::DisposeGuard::changed, this, &DisposeGuard::notifyListeners);
    }
}

FinanceIconSelection::~FinanceIconSelection() = default;

QList<FinanceIconEntry> FinanceIconSelection::icons() const
{
    return catalog_ ? catalog_->icons() : QList<FinanceIconEntry>{};
}

// Looked up in the current list on each call. A chosen id whose icon is not in the list gives
// none, while selectedId_ keeps it.
std::optional<FinanceIconEntry> FinanceIconSelection::selected() const
{
    if (!selectedId_) {
        return std::nullopt;
    }
    for (const FinanceIconEntry& entry : icons()) {
        if (entry.id == *selectedId_) {
            return entry;
        }
    }
    return std::nullopt;
}

QString FinanceIconSelection::selectedUrl() const
{
    const auto entry = selected();
    return entry ? entry->url : QString();
}

// Clearing leaves the serial alone: the same text set twice takes it from 4 to 6, a reset in
// between adds nothing. Notifying is left to the caller.
void FinanceIconSelection::setActionError(std::optional<QString> error)
{
    actionError_ = std::move(error);
    if (actionError_) {
        ++actionErrorSerial_;
    }
}

QCoro::Task<void> FinanceIconSelection::load(bool refresh)
{
    if (loading_ || !catalog_ || (!refresh && catalog_->loaded())) {
        co_return;
    }
    QPointer<FinanceIconSelection> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    loading_ = true;
    notifyListeners();
    std::optional<QString> failure;
    try {
        co_await catalog->load(refresh);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // Assigned on success too, which clears the error of an earlier load.
    loadError_ = failure;
    loading_ = false;
    notifyListeners();
}

void FinanceIconSelection::select(const std::optional<DomainId>& id)
{
    // An id must be known to the catalogue, so nothing can be chosen before its icon is there.
    // None is always accepted and clears the choice.
    if (id && (!catalog_ || !catalog_->url(*id))) {
        return;
    }
    deleteCandidate_.reset();
    const bool differs = id != selectedId_;
    if (differs) {
        // The bytes belong to the icon just uploaded and must not be shown for another one.
        pickedBytes_.reset();
    }
    selectedId_ = id;
    notifyListeners();
    // Choosing the same icon again disarms a pending delete but does not call onSelected.
    if (differs && options_.onSelected) {
        options_.onSelected(id);
    }
}

QCoro::Task<void> FinanceIconSelection::upload()
{
    if (!options_.pickIcon || busy() || !canManage() || !catalog_) {
        co_return;
    }
    QPointer<FinanceIconSelection> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    // A copy, so the function object outlives the picker while the file dialog is open.
    const foundation::PickFile pick = options_.pickIcon;
    uploading_ = true;
    actionError_.reset();
    notifyListeners();
    std::optional<QString> failure;
    try {
        std::optional<foundation::PickedFile> file = co_await pick();
        // The right is asked again because it may have changed while the user was choosing. No
        // file ends the upload without an error.
        if (self && file && self->canManage() && catalog) {
            // Taken before the file is moved into the request.
            const QByteArray bytes = file->bytes;
            const FinanceIconEntry entry = co_await catalog->upload(std::move(*file));
            if (self && !self->disposed()) {
                self->selectedId_ = entry.id;
                self->pickedBytes_ = bytes;
                if (self->options_.onSelected) {
                    self->options_.onSelected(entry.id);
                }
            }
        }
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setActionError(failure);
    }
    uploading_ = false;
    notifyListeners();
}

QCoro::Task<void> FinanceIconSelection::reorder(DomainId dragged, DomainId target)
{
    if (!canManage() || busy() || dragged == target || !catalog_) {
        co_return;
    }
    QList<FinanceIconEntry> list = catalog_->icons();
    qsizetype from = -1;
    qsizetype to = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == dragged) {
            from = i;
        }
        if (list[i].id == target) {
            to = i;
        }
    }
    if (from < 0 || to < 0) {
        co_return;
    }
    // The dragged icon ends at the target's old index. In A B C D, dragging A onto D removes index
    // 0 and inserts at 3, giving B C D A; dragging D onto A gives D A B C.
    list.insert(to, list.takeAt(from));
    QPointer<FinanceIconSelection> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    reordering_ = true;
    actionError_.reset();
    notifyListeners();
    std::optional<QString> failure;
    try {
        co_await catalog->reorder(list);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setActionError(failure);
    }
    reordering_ = false;
    notifyListeners();
}

void FinanceIconSelection::toggleDeleteCandidate(const DomainId& id)
{
    if (!canManage() || busy()) {
        return;
    }
    actionError_.reset();
    // Without an isInUse callback an icon is treated as unused. An icon in use is never armed, so
    // remove() will not accept it.
    if (options_.isInUse && options_.isInUse(id)) {
        deleteCandidate_.reset();
        setActionError(QString::fromUtf8(inUseMessage));
        notifyListeners();
        return;
    }
    if (deleteCandidate_ == id) {
        deleteCandidate_.reset();
    } else {
        deleteCandidate_ = id;
    }
    notifyListeners();
}

void FinanceIconSelection::cancelDelete()
{
    if (deleteCandidate_) {
        deleteCandidate_.reset();
        notifyListeners();
    }
}

QCoro::Task<void> FinanceIconSelection::remove(DomainId id)
{
    // Only the armed id can be deleted, so toggleDeleteCandidate must come first.
    if (!canManage() || busy() || deleteCandidate_ != id || !catalog_) {
        co_return;
    }
    QPointer<FinanceIconSelection> self(this);
    QPointer<FinanceIconCatalog> catalog = catalog_;
    deleting_ = true;
    actionError_.reset();
    notifyListeners();
    std::optional<QString> failure;
    try {
        co_await catalog->remove(id);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (!disposed()) {
        if (selectedId_ == id) {
            selectedId_.reset();
            pickedBytes_.reset();
        }
        if (failure) {
            setActionError(failure);
        }
    }
    // Disarmed whatever the outcome; another try has to arm the icon again.
    deleteCandidate_.reset();
    deleting_ = false;
    notifyListeners();
}

void FinanceIconSelection::resetSelection(const std::optional<DomainId>& id)
{
    selectedId_ = id;
    pickedBytes_.reset();
}

void FinanceIconSelection::dispose()
{
    if (catalog_) {
        // Stops the catalogue's changes from reaching a picker that has been disposed.
        disconnect(catalog_, nullptr, this, nullptr);
    }
    DisposeGuard::dispose();
}

} // namespace finance
