/*
 * Declares the view model behind one user's detail and a smaller paged one for that user's
 * invitees. Loading goes through the base classes, which ask fetch() for the data, while the
 * refund questions take an order and combine its row with what the maps below hold for it. An
 * action runs inside mutate, and its value comes back through a shared slot. Both classes keep the
 * repository by reference, so it has to outlive them and the work they have started.
 */
#pragma once

// The state of one Plimo user's detail dialog: the detail with every order
// page, the refund results received in this dialog until the server's rows
// show them, the refund and recovery actions, and the polling of refunds
// that are under way.

#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/paged_resource_view_model.h"
#include "foundation/core/resource_view_model.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace analytics {

class PlimoUserInviteesViewModel;

class PlimoUserDetailViewModel : public foundation::ResourceViewModel<PlimoUserDetail> {
    Q_OBJECT
public:
    using Clock = std::function<Instant()>;
    using TimerFactory = std::function<std::unique_ptr<foundation::OneShotTimer>()>;

    // Injected so tests decide time and fire the refund checks themselves.
    struct Options {
        Clock now;                 // none: the system clock
        TimerFactory timers;       // none: Qt timers
    };

    static constexpr int maxRefundChecks = 12;

    // The callbacks are stored, so whatever they capture must stay alive as long as this object
    // may call them. Leaving out options gives two empty functions, which select the system clock
    // and Qt timers.
    PlimoUserDetailViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead, bool canEdit,
                             std::function<void()> invalidateOverview,
                             std::function<void(const PlimoUser&)> onAiIssues, Options options = {},
                             QObject* parent = nullptr);
    ~PlimoUserDetailViewModel() override;

    const DomainId& userId() const noexcept { return userId_; }
    PlimoUsersRepository& repository() const noexcept { return repository_; }
    bool canRead() const noexcept { return canRead_; }
    bool canEdit() const noexcept { return canEdit_; }

    // None once disposed; else the detail with every order page, the last
    // loaded one, or the one kept while a reload runs.
    std::optional<PlimoUserDetail> data() const override;
    QCoro::Task<void> refresh() override;
    // Reports no more than a bool, so an action that yields a value has to put it somewhere its
    // caller can still read; requestPreview and requestRefund take an out pointer for this.
    QCoro::Task<bool> mutate(Action action, foundation::MutateOptions options = {}) override;
    QCoro::Task<void> refreshAfterAiSubmission();

    // Owned by the caller, who disposes it.
    std::unique_ptr<PlimoUserInviteesViewModel> invitees() const;
    std::unique_ptr<PlimoUserDetailViewModel> another(DomainId otherUserId) const;

    // Tells the orders section that the rows changed.
    foundation::DisposeGuard& paymentsNotifier() noexcept { return *paymentsNotifier_; }
    bool paymentsLoading() const noexcept { return paymentsLoading_; }
    const std::optional<QString>& paymentsError() const noexcept { return paymentsError_; }
    const std::optional<QString>& refundRowsError() const noexcept { return refundRowsError_; }

    // The refund state of a row, with what this dialog received layered on top.
    std::optional<QString> refundStatus(const UserOrder& order) const;
    bool isRefundPending(const UserOrder& order) const;
    std::optional<QString> refundAttemptStatus(const UserOrder& order) const;
    std::optional<QString> refundFailureCode(const UserOrder& order) const;
    std::optional<QString> refundFailureMessage(const UserOrder& order) const;
    bool isRefundUnknown(const UserOrder& order) const;
    bool canResumeRefund(const UserOrder& order) const;
    bool canRetryRecoveryBatch(const UserOrder& order) const;
    // Returns a copy, so a preview the caller holds stays readable after the stored one is
    // discarded.
    std::optional<PlimoRefundRecoveryPreview> recoveryPreview(const UserOrder& order) const;
    std::optional<QString> refundNumber(const UserOrder& order) const;

    bool canRefundOrder(const UserOrder& order) const;
    bool canExecuteRecoveryPreview(const UserOrder& order, const PlimoRefundRecoveryPreview& preview) const;
    void discardUnsubmittedRecoveryPreview(const UserOrder& order);
    // The order and password are taken by value because a coroutine keeps its own copies across
    // suspension; with references, it could resume after the caller's objects are gone.
    QCoro::Task<std::optional<PlimoRefundRecoveryPreview>> prepareRefundRecovery(UserOrder order, QString password);
    QCoro::Task<std::optional<PlimoOrderRefund>> refund(UserOrder order, QString password,
                                                        std::optional<QString> batchId);

    void startRefundStatusChecks();
    void stopRefundStatusChecks();
    int refundCheckCount() const noexcept { return refundCheckCount_; }
    bool refundCheckArmed() const;

    void dispose() override;

protected:
    QCoro::Task<PlimoUserDetail> fetch() override;

private:
    using IsCurrent = std::function<bool()>;

    // A pointer, so null can say that no row matches and callers must test it; rowOf returns a
    // reference and has to name some row in each case.
    const UserOrder* currentOrder(const UserOrder& order) const;
    const UserOrder& rowOf(const UserOrder& order) const;
    // The two member pointers choose which field to read from the receipt and which from the row,
    // so one lookup serves several fields, even where the two types name them differently.
    std::optional<QString> refundField(const UserOrder& order, std::optional<QString> PlimoOrderRefund::*fromReceipt,
                                       std::optional<QString> UserOrder::*fromRow) const;
    bool actionGate() const;

    // None and an empty list are different results: an empty list is a load that found no orders.
    QCoro::Task<std::optional<std::vector<UserOrder>>> loadPaymentOrders(IsCurrent isCurrent,
                                                                          std::vector<UserOrder> earlier = {});
    QCoro::Task<void> readPayments(PlimoUserDetail detail, std::uint64_t g);
    void reconcileRefunds(const std::vector<UserOrder>& rows);
    QCoro::Task<void> refreshRefundRows(std::optional<std::set<DomainId>> orderIds = std::nullopt);
    void scheduleRefundStatusCheck();
    void refundCheckFired();
    void invalidateRefundUpdates();

    // The requests behind prepareRefundRecovery and refund, run inside mutate.
    QCoro::Task<void> requestPreview(UserOrder order, std::shared_ptr<QString> password,
                                     std::shared_ptr<std::optional<PlimoRefundRecoveryPreview>> out);
    // The maps are copies fixed at the call, so later changes to the members don't reach a request
    // under way. The password and out are shared: both sides see one string and one slot, which
    // live until the last holder lets go.
    QCoro::Task<void> requestRefund(UserOrder order, std::shared_ptr<QString> password, std::optional<QString> batchId,
                                    std::map<DomainId, UserOrder> noted, std::map<QString, DomainId> batchOrders,
                                    std::shared_ptr<std::optional<PlimoOrderRefund>> out);

    PlimoUsersRepository& repository_;
    DomainId userId_;
    bool canRead_;
    bool canEdit_;
    std::function<void()> invalidateOverview_;
    std::function<void(const PlimoUser&)> onAiIssues_;
    Options options_;

    std::map<DomainId, PlimoOrderRefund> refundReceipts_;
    std::map<DomainId, PlimoRefundRecoveryOutcome> recoveryOutcomes_;
    std::map<DomainId, UserOrder> orderSnapshots_;
    std::map<DomainId, PlimoRefundRecoveryPreview> recoveryPreviews_;
    std::set<DomainId> submittedBatchOrders_;
    std::optional<PlimoUserDetail> keptDetail_;
    std::optional<PlimoUserDetail> fullDetail_;
    // A plain pointer without a default: the constructor must set it before paymentsNotifier()
    // dereferences it, and destroying this member frees nothing.
    foundation::DisposeGuard* paymentsNotifier_;
    bool paymentsLoading_ = false;
    std::optional<QString> paymentsError_;
    std::optional<QString> refundRowsError_;
    std::uint64_t refundUpdateSeq_ = 0;
    // Can name which run is under way, so run 3 can tell that run 4 has replaced it. Since
    // refundUpdateSeq_ starts at 0, "no run" is none and not 0.
    std::optional<std::uint64_t> refundRefreshRunning_;
    std::uint64_t loadGeneration_ = 0;
    // Declared after the maps and therefore destroyed before them, as members go in reverse order.
    std::unique_ptr<foundation::OneShotTimer> refundTimer_;
    // Kept apart from the timer, because a one-shot timer is spent once it fires while checking
    // may still be on.
    bool checksStarted_ = false;
    int refundCheckCount_ = 0;
};

// One page of a user's invitees, 20 rows from page 1.
class PlimoUserInviteesViewModel : public foundation::PagedResourceViewModel<UserRecords<UserInvitee>> {
    Q_OBJECT
public:
    PlimoUserInviteesViewModel(PlimoUsersRepository& repository, DomainId userId, bool canRead,
                               QObject* parent = nullptr);

    bool canRead() const override { return canRead_; }

protected:
    QCoro::Task<UserRecords<UserInvitee>> fetch() override;
    // The total carried by the records, not the rows in this page: 45 invitees at 20 rows a page
    // make three pages, the last with 5.
    std::int64_t totalOf(const UserRecords<UserInvitee>& records) const override { return records.total; }

private:
    PlimoUsersRepository& repository_;
    DomainId userId_;
    bool canRead_;
};

} // namespace analytics
