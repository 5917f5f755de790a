/*
 * Passes user requests on to the API service and turns its JSON answers into records. The methods
 * share one shape: await the service call, then hand the answer to a reader such as fromJson,
 * which throws on malformed data, so a caller gets a complete record or an exception from the
 * awaited task. Nothing is caught, cached or retried here. Arguments are taken by value, so they
 * live in the coroutine frame across the suspension. The RemoteUsers object and its service must
 * outlive the tasks started from them.
 */
#include "analytics/data/plimo_users_repository.h"

namespace analytics {

QCoro::Task<UsersPage> RemoteUsers::users(UsersQuery query)
{
    co_return UsersPage::fromJson(co_await service_.users(std::move(query)));
}

QCoro::Task<UsersOverview> RemoteUsers::overview()
{
    co_return UsersOverview::fromJson(co_await service_.overview());
}

QCoro::Task<PlimoUserDetail> RemoteUsers::detail(DomainId userId)
{
    co_return PlimoUserDetail::fromJson(co_await service_.detail(std::move(userId)));
}

QCoro::Task<UserOrdersPage> RemoteUsers::paymentOrders(DomainId userId, std::int64_t page)
{
    co_return UserOrdersPage::fromJson(co_await service_.paymentOrders(std::move(userId), page));
}

QCoro::Task<UserRecords<UserInvitee>> RemoteUsers::invitees(DomainId userId, std::int64_t page, int pageSize)
{
    co_return UserRecords<UserInvitee>::fromJson(co_await service_.invitees(std::move(userId), page, pageSize));
}

QCoro::Task<PlimoAiAvatarsPage> RemoteUsers::aiAvatars(DomainId userId, std::int64_t page)
{
    co_return PlimoAiAvatarsPage::fromJson(co_await service_.aiAvatars(std::move(userId), page));
}

QCoro::Task<std::optional<PlimoAiAvatarDetail>> RemoteUsers::latestAiAvatar(DomainId userId)
{
    // Held in a local because the answer is looked at twice: first for null, then by the reader.
    const Json answer = co_await service_.latestAiAvatar(std::move(userId));
    if (answer.is_null()) {
        // No avatar is a normal result. Without this branch the null would reach fromJson, which
        // needs an object with an id.
        co_return std::nullopt;
    }
    co_return PlimoAiAvatarDetail::fromJson(answer);
}

QCoro::Task<PlimoAiAvatarDetail> RemoteUsers::aiAvatarDetail(DomainId userId, DomainId avatarId)
{
    co_return PlimoAiAvatarDetail::fromJson(co_await service_.aiAvatarDetail(std::move(userId), std::move(avatarId)));
}

QCoro::Task<PlimoAiTaskHistory> RemoteUsers::aiTaskHistory(DomainId userId, DomainId avatarId, DomainId taskId)
{
    co_return PlimoAiTaskHistory::fromJson(
        co_await service_.aiTaskHistory(std::move(userId), std::move(avatarId), std::move(taskId)));
}

QCoro::Task<PlimoAiTaskContent> RemoteUsers::aiTaskContent(DomainId userId, DomainId avatarId, DomainId taskId)
{
    co_return PlimoAiTaskContent::fromJson(
        co_await service_.aiTaskContent(std::move(userId), std::move(avatarId), std::move(taskId)));
}

QCoro::Task<std::int64_t> RemoteUsers::missingAiContentUsers()
{
    // The awaited temporary lives until the full expression ends, so jsonInt can read from it
    // directly.
    co_return foundation::jsonInt(co_await service_.aiContentSummary(), "missing_users");
}

QCoro::Task<std::vector<PlimoAiBalance>> RemoteUsers::aiBalances()
{
    // The service hands this answer over unchecked, so listFromJson has to check the outer object,
    // the list and its elements.
    co_return PlimoAiBalance::listFromJson(co_await service_.aiBalances());
}

QCoro::Task<std::vector<PaymentSku>> RemoteUsers::paymentSkus()
{
    const Json list = co_await service_.paymentSkus();
    std::vector<PaymentSku> skus;
    for (const Json& element : list) {
        // One element that is not an object, or that has an unknown status, throws and discards
        // the SKUs read so far. Otherwise the server's order is kept.
        skus.push_back(PaymentSku::fromJson(foundation::jsonObject(element)));
    }
    co_return skus;
}

QCoro::Task<PlimoAiRerunResult> RemoteUsers::rerunAiTask(DomainId userId, DomainId taskId, QString password)
{
    co_return PlimoAiRerunResult::fromJson(
        co_await service_.rerunAiTask(std::move(userId), std::move(taskId), std::move(password)));
}

QCoro::Task<PlimoRefundRecoveryPreview> RemoteUsers::previewRefundRecovery(DomainId userId, DomainId orderId,
                                                                           QString password)
{
    co_return PlimoRefundRecoveryPreview::fromJson(
        co_await service_.previewRefundRecovery(std::move(userId), std::move(orderId), std::move(password)));
}

QCoro::Task<PlimoOrderRefund> RemoteUsers::refundOrder(DomainId userId, DomainId orderId, QString password,
                                                       std::optional<QString> recoveryBatchId)
{
    co_return PlimoOrderRefund::fromJson(co_await service_.refundOrder(std::move(userId), std::move(orderId),
                                                                       std::move(password), std::move(recoveryBatchId)));
}

QCoro::Task<void> RemoteUsers::deleteUser(DomainId userId, QString password)
{
    // Success carries no value. A failure, including an answer that names another user, reaches
    // the caller as an exception.
    co_await service_.deleteUser(std::move(userId), std::move(password));
}

} // namespace analytics
