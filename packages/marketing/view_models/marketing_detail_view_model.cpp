/*
 * Backs the dialogs of one KOL with two separate view models over a shared repository. The first
 * is a paged list whose mode is fixed at construction: with an invitee it lists that invitee's
 * orders, without one the KOL's invitees. The second holds withdraw requests; opening, change
 * signals and decisions all go through load(), where a generation counter lets only the newest
 * answer in. A successful decision is also kept locally and laid over a request that the server
 * still reports as pending.
 */
#include "marketing/view_models/marketing_detail_view_model.h"

#include "foundation/core/detached_task.h"
#include "foundation/core/validation.h"

#include <QPointer>

namespace marketing {

MarketingDetailViewModel::MarketingDetailViewModel(MarketingRepository& repository, Kol kol,
                                                   std::optional<Invitee> user)
    : repository_(repository), kol_(std::move(kol)), user_(std::move(user))
{
}

QCoro::Task<MarketingDetailPage> MarketingDetailViewModel::fetch()
{
    if (user_) {
        co_return MarketingDetailPage(co_await repository_.orders(kol_.userId, user_->userId, page(), pageSize()));
    }
    co_return MarketingDetailPage(
        co_await repository_.invitees(kol_.userId, page(), ascending_, keyword_, pageSize(), sortField_));
}

std::int64_t MarketingDetailViewModel::totalOf(const MarketingDetailPage& loaded) const
{
    // Both page types have a total, so one generic lambda serves whichever alternative is held.
    return std::visit([](const auto& page) { return page.total; }, loaded);
}

QCoro::Task<void> MarketingDetailViewModel::search(QString text)
{
    if (user_ || disposed()) {
        co_return;
    }
    keyword_ = text.trimmed();
    // The new result may have fewer pages than the one on screen, so the page is reset before
    // refresh() leads to a fetch that reads it.
    setPage(1);
    co_await refresh();
}

QCoro::Task<void> MarketingDetailViewModel::sort(InviteeSortField field, std::optional<bool> ascending)
{
    if (user_ || disposed()) {
        co_return;
    }
    // No direction means the sort was cleared: the field argument is ignored and the initial
    // order, order amount descending, returns.
    if (!ascending) {
        sortField_ = InviteeSortField::orderAmount;
        ascending_ = false;
    } else {
        sortField_ = field;
        ascending_ = *ascending;
    }
    setPage(1);
    co_await refresh();
}

std::unique_ptr<MarketingDetailViewModel> MarketingDetailViewModel::orders(const Invitee& invitee)
{
    return std::make_unique<MarketingDetailViewModel>(repository_, kol_, invitee);
}

MarketingWithdrawRequestsViewModel::MarketingWithdrawRequestsViewModel(MarketingRepository& repository, Kol kol,
                                                                       std::function<QCoro::Task<void>()> onDecided,
                                                                       MarketingWithdrawEvents* events, Clock clock)
    : repository_(repository),
      kol_(std::move(kol)),
      onDecided_(std::move(onDecided)),
      events_(events),
      details_({.maxAge = std::chrono::seconds(60), .maxEntries = 8, .now = std::move(clock)})
{
}

QCoro::Task<void> MarketingWithdrawRequestsViewModel::start()
{
    // A live connection is kept, so calling start() again only reloads instead of doubling the
    // loads per signal.
    if (!subscription_ && events_ != nullptr) {
        subscription_ = QObject::connect(events_, &MarketingWithdrawEvents::changes, this, [this](const QStringList& ids) {
            // An empty id list counts as a change that may concern any KOL; a list naming only
            // others is ignored.
            if (ids.isEmpty() || ids.contains(kol_.userId.value())) {
                foundation::startDetached(load(), this);
            }
        });
    }
    co_await load();
}

QCoro::Task<void> MarketingWithdrawRequestsViewModel::load()
{
    if (disposed()) {
        co_return;
    }
    details_.clear();
    // Loads can overlap, for example one from a signal and one from decide(). If they hold 4 and
    // 5, the answer to 4 finds generation_ at 5 and leaves list, error and loading_ to load 5.
    const std::uint64_t generation = ++generation_;
    loading_ = true;
    error_.reset();
    notifyListeners();
    QPointer<MarketingWithdrawRequestsViewModel> self(this);
    std::optional<QList<KolWithdrawRequest>> answer;
    std::optional<QString> failure;
    try {
        answer = co_await repository_.withdrawRequests(kol_.userId);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    // self must be tested first, because the other two checks read an object that may have been
    // destroyed during the await.
    if (!self || disposed() || generation != generation_) {
        co_return;
    }
    if (answer) {
        requests_ = std::move(*answer);
        // Once the server shows a decided state, its own status wins.
        for (const auto& request : std::as_const(requests_)) {
            if (request.status != WithdrawRequestStatus::pending) {
                decisions_.remove(request.id);
            }
        }
    } else {
        // The earlier requests_ stay as they were; a failed load replaces only the error.
        error_ = failure;
    }
    loading_ = false;
    notifyListeners();
}

WithdrawRequestStatus MarketingWithdrawRequestsViewModel::statusOf(const KolWithdrawRequest& request) const
{
    if (request.status != WithdrawRequestStatus::pending) {
        return request.status;
    }
    return decisions_.value(request.id, WithdrawRequestStatus::pending);
}

QCoro::Task<std::optional<QString>> MarketingWithdrawRequestsViewModel::decide(KolWithdrawRequest request,
                                                                               bool approve, QString password,
                                                                               std::optional<QString> reason)
{
    // deciding_ stops a second call while one is running, and statusOf() stops a repeat after
    // success even if the list still says pending.
    if (disposed() || deciding_ || statusOf(request) != WithdrawRequestStatus::pending) {
        co_return std::nullopt;
    }
    deciding_ = true;
    notifyListeners();
    QPointer<MarketingWithdrawRequestsViewModel> self(this);
    std::optional<QString> message;
    try {
        co_await repository_.decideWithdrawal(request.id, approve, password, reason);
        if (self && !disposed()) {
            decisions_.insert(request.id, approve ? WithdrawRequestStatus::paying : WithdrawRequestStatus::rejected);
        }
    } catch (...) {
        message = foundation::failureMessage(std::current_exception());
    }
    // message lives in the coroutine frame, so the caller gets the outcome even when the view
    // model is gone.
    if (!self) {
        co_return message;
    }
    // The list and the parent are brought up to date together, after success and failure alike.
    auto reload = load();
    // QCoro tasks start when called, so both reloads are under way before the first is awaited. An
    // empty callback is replaced by a task that finishes at once.
    auto parent = onDecided_ ? onDecided_() : []() -> QCoro::Task<void> { co_return; }();
    co_await reload;
    co_await parent;
    if (self) {
        // Cleared only after both reloads, so no new decision starts on a list that is still being
        // refreshed.
        deciding_ = false;
        notifyListeners();
    }
    co_return message;
}

// Details go through a cache keyed by request id, set to 60 seconds and 8 entries; load() empties
// it, so a reload also discards older details.
QCoro::Task<KolWithdrawalDetail> MarketingWithdrawRequestsViewModel::withdrawalDetail(KolWithdrawRequest request)
{
    const DomainId id = request.id;
    co_return co_await details_.read([this, id]() { return repository_.withdrawalDetail(id); }, id.value());
}

void MarketingWithdrawRequestsViewModel::dispose()
{
    details_.clear();
    QObject::disconnect(subscription_);
    foundation::DisposeGuard::dispose();
}

} // namespace marketing
