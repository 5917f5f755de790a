/*
 * Separates callers from the network: they can hold a PlimoUsersRepository and await its tasks,
 * while RemoteUsers fulfils them through a PlimoUsersApiService. Plain reads and the administrator
 * actions that carry a password share the one interface. A new request has to be added to both
 * classes, since a pure virtual without an override would leave RemoteUsers abstract. Errors are
 * not part of the return types; they surface as exceptions when the task is awaited.
 */
#pragma once

// Every Plimo user request, answered as records. RemoteUsers reads the
// service's answers strictly; it keeps nothing between calls.

#include "analytics/data/plimo_users_api_service.h"
#include "analytics/models/plimo_ai_records.h"
#include "analytics/models/plimo_user_records.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace analytics {

class PlimoUsersRepository {
public:
    // Virtual so that deleting an implementation through a pointer to this interface runs the
    // right destructor.
    virtual ~PlimoUsersRepository() = default;

    // A default UsersQuery asks for page 1 with 10 rows, no filters and no sort direction.
    virtual QCoro::Task<UsersPage> users(UsersQuery query) = 0;
    virtual QCoro::Task<UsersOverview> overview() = 0;
    virtual QCoro::Task<PlimoUserDetail> detail(DomainId userId) = 0;
    // Takes no page size, unlike invitees; the service declares its own ordersPageSize of 100.
    virtual QCoro::Task<UserOrdersPage> paymentOrders(DomainId userId, std::int64_t page) = 0;
    virtual QCoro::Task<UserRecords<UserInvitee>> invitees(DomainId userId, std::int64_t page, int pageSize) = 0;
    virtual QCoro::Task<PlimoAiAvatarsPage> aiAvatars(DomainId userId, std::int64_t page) = 0;
    // None means the user has no avatar yet. A malformed answer is an exception, not none.
    virtual QCoro::Task<std::optional<PlimoAiAvatarDetail>> latestAiAvatar(DomainId userId) = 0;
    virtual QCoro::Task<PlimoAiAvatarDetail> aiAvatarDetail(DomainId userId, DomainId avatarId) = 0;
    virtual QCoro::Task<PlimoAiTaskHistory> aiTaskHistory(DomainId userId, DomainId avatarId, DomainId taskId) = 0;
    virtual QCoro::Task<PlimoAiTaskContent> aiTaskContent(DomainId userId, DomainId avatarId, DomainId taskId) = 0;
    virtual QCoro::Task<std::int64_t> missingAiContentUsers() = 0;
    virtual QCoro::Task<std::vector<PlimoAiBalance>> aiBalances() = 0;
    virtual QCoro::Task<std::vector<PaymentSku>> paymentSkus() = 0;
    // The password belongs to this one call: RemoteUsers moves it on to the service and keeps no
    // copy.
    virtual QCoro::Task<PlimoAiRerunResult> rerunAiTask(DomainId userId, DomainId taskId, QString password) = 0;
    // The preview carries a batchId, an item list and totals; its reader refuses totals that do
    // not match the items.
    virtual QCoro::Task<PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId userId, DomainId orderId,
                                                                          QString password) = 0;
    // recoveryBatchId may be none. The receipt's recoveryBatch is optional as well, so callers
    // must test it before use.
    virtual QCoro::Task<PlimoOrderRefund> refundOrder(DomainId userId, DomainId orderId, QString password,
                                                      std::optional<QString> recoveryBatchId) = 0;
    virtual QCoro::Task<void> deleteUser(DomainId userId, QString password) = 0;
};

class RemoteUsers final : public PlimoUsersRepository {
public:
    // Borrows the service without owning it, so the service has to live longer than this object.
    explicit RemoteUsers(PlimoUsersApiService& service) : service_(service) {}

    QCoro::Task<UsersPage> users(UsersQuery query) override;
    QCoro::Task<UsersOverview> overview() override;
    QCoro::Task<PlimoUserDetail> detail(DomainId userId) override;
    QCoro::Task<UserOrdersPage> paymentOrders(DomainId userId, std::int64_t page) override;
    QCoro::Task<UserRecords<UserInvitee>> invitees(DomainId userId, std::int64_t page, int pageSize) override;
    QCoro::Task<PlimoAiAvatarsPage> aiAvatars(DomainId userId, std::int64_t page) override;
    QCoro::Task<std::optional<PlimoAiAvatarDetail>> latestAiAvatar(DomainId userId) override;
    QCoro::Task<PlimoAiAvatarDetail> aiAvatarDetail(DomainId userId, DomainId avatarId) override;
    QCoro::Task<PlimoAiTaskHistory> aiTaskHistory(DomainId userId, DomainId avatarId, DomainId taskId) override;
    QCoro::Task<PlimoAiTaskContent> aiTaskContent(DomainId userId, DomainId avatarId, DomainId taskId) override;
    QCoro::Task<std::int64_t> missingAiContentUsers() override;
    QCoro::Task<std::vector<PlimoAiBalance>> aiBalances() override;
    QCoro::Task<std::vector<PaymentSku>> paymentSkus() override;
    QCoro::Task<PlimoAiRerunResult> rerunAiTask(DomainId userId, DomainId taskId, QString password) override;
    QCoro::Task<PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId userId, DomainId orderId,
                                                                  QString password) override;
    QCoro::Task<PlimoOrderRefund> refundOrder(DomainId userId, DomainId orderId, QString password,
                                              std::optional<QString> recoveryBatchId) override;
    QCoro::Task<void> deleteUser(DomainId userId, QString password) override;

private:
    // Being a reference, it can't be null or rebound, which also makes RemoteUsers non-assignable.
    PlimoUsersApiService& service_;
};

} // namespace analytics
