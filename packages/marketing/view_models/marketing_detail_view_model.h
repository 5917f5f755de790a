/*
 * Holds the state and actions behind a KOL's dialogs. The page variant lets one paged base class
 * serve two row types, so a reader has to check which alternative it was given. The withdraw model
 * is not paged: its methods change the state, notify listeners, and the const getters expose the
 * result. Both classes keep the repository by reference, so it must outlive them.
 */
#pragma once

// The dialogs opened for one KOL: its invitees (or one invitee's orders), and
// its withdraw requests with pay-out and rejection.

#include "marketing/view_models/marketing_withdraw_events.h"

#include "foundation/core/paged_resource_view_model.h"
#include "foundation/core/request_cache.h"

#include <QHash>

#include <variant>

namespace marketing {

using MarketingDetailPage = std::variant<MarketingPage<Invitee>, MarketingPage<MarketingOrder>>;

// orders() returns a second, independent model for one invitee, so opening the orders leaves this
// list's page, keyword and sort untouched.
class MarketingDetailViewModel final : public foundation::PagedResourceViewModel<MarketingDetailPage> {
    Q_OBJECT
public:
    MarketingDetailViewModel(MarketingRepository& repository, Kol kol, std::optional<Invitee> user = std::nullopt);

    const Kol& kol() const { return kol_; }
    const std::optional<Invitee>& user() const { return user_; }
    const QString& keyword() const { return keyword_; }
    InviteeSortField sortField() const { return sortField_; }
    bool ascending() const { return ascending_; }

    // Invitee mode only.
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> sort(InviteeSortField field, std::optional<bool> ascending);
    std::unique_ptr<MarketingDetailViewModel> orders(const Invitee& invitee);

protected:
    QCoro::Task<MarketingDetailPage> fetch() override;
    std::int64_t totalOf(const MarketingDetailPage& loaded) const override;
    bool canRead() const override { return true; }

private:
    MarketingRepository& repository_;
    Kol kol_;
    // Its presence selects the mode, and nothing changes it after construction.
    std::optional<Invitee> user_;
    QString keyword_;
    // The same pair that sort() restores when the sort is cleared.
    InviteeSortField sortField_ = InviteeSortField::orderAmount;
    bool ascending_ = false;
};

// Combines the server's list with decisions made here, and reports each decision to its creator
// through onDecided.
class MarketingWithdrawRequestsViewModel final : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    MarketingWithdrawRequestsViewModel(MarketingRepository& repository, Kol kol, std::function<QCoro::Task<void>()> onDecided,
                                       MarketingWithdrawEvents* events, Clock clock = {});

    const Kol& kol() const { return kol_; }
    const QList<KolWithdrawRequest>& requests() const { return requests_; }
    bool loading() const { return loading_; }
    bool deciding() const { return deciding_; }
    const std::optional<QString>& error() const { return error_; }

    QCoro::Task<void> start();
    QCoro::Task<void> load();
    // Use this instead of request.status for display and checks: after an approval it gives paying
    // while the listed request may still be pending.
    WithdrawRequestStatus statusOf(const KolWithdrawRequest& request) const;
    // A failure message, or none after success (or when nothing was sent).
    QCoro::Task<std::optional<QString>> decide(KolWithdrawRequest request, bool approve, QString password,
                                               std::optional<QString> reason);
    QCoro::Task<KolWithdrawalDetail> withdrawalDetail(KolWithdrawRequest request);
    void dispose() override;

private:
    MarketingRepository& repository_;
    Kol kol_;
    std::function<QCoro::Task<void>()> onDecided_;
    // Not owned and may be null, in which case start() only loads.
    MarketingWithdrawEvents* events_;
    QList<KolWithdrawRequest> requests_;
    // Filled on success only; an entry goes once a load shows that request as no longer pending.
    QHash<DomainId, WithdrawRequestStatus> decisions_;
    foundation::RequestCache<KolWithdrawalDetail> details_;
    bool loading_ = false;
    bool deciding_ = false;
    std::optional<QString> error_;
    QMetaObject::Connection subscription_;
    // Number of the latest load; an answer carrying a lower one is dropped.
    std::uint64_t generation_ = 0;
};

} // namespace marketing
