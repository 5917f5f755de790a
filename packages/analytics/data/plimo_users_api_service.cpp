/*
 * Maps each user-administration call to an HTTP request through client_ and returns the JSON
 * answer. Reads are GET requests, most of them through get() or page(), which pass the answer
 * through jsonObject. Actions that need the administrator password go through adminAction, which
 * checks the password, posts it in the body and filters failure messages. The methods are
 * coroutines and take their arguments by value, so the data stays valid in the coroutine while a
 * request is pending.
 */
#include "analytics/data/plimo_users_api_service.h"

#include "foundation/core/admin_password.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"

#include <exception>

namespace analytics {

using foundation::ApiFailure;
using foundation::ApiQuery;
using foundation::jsonObject;

// An ordinary function, so taking the id by reference is fine: the path is complete before any
// coroutine suspends.
QString PlimoUsersApiService::userPath(const DomainId& userId)
{
    return basePath + QStringLiteral("/users/") + userId.value();
}

QCoro::Task<Json> PlimoUsersApiService::get(QString path, std::optional<ApiQuery> query)
{
    co_return jsonObject(co_await client_.request(QStringLiteral("GET"), std::move(path), std::nullopt, std::move(query)));
}

// Shared by the paged lists below a user. Page number and size are sent as given, with no range
// check here.
QCoro::Task<Json> PlimoUsersApiService::page(QString path, std::int64_t pageNo, int pageSize)
{
    ApiQuery query{{QStringLiteral("page_no"), QString::number(pageNo)},
                   {QStringLiteral("page_size"), QString::number(pageSize)}};
    co_return co_await get(std::move(path), std::move(query));
}

QCoro::Task<Json> PlimoUsersApiService::users(UsersQuery q)
{
    ApiQuery query{{QStringLiteral("page_no"), QString::number(q.page)},
                   {QStringLiteral("page_size"), QString::number(q.pageSize)}};
    // Filters that are not set are left out of the query altogether.
    if (!q.nickname.isEmpty()) {
        query.append({QStringLiteral("nickname"), q.nickname});
    }
    if (q.paymentSkuCode) {
        query.append({QStringLiteral("payment_sku_code"), *q.paymentSkuCode});
    }
    // Three states: unset sends nothing, while true and false are both sent. Testing the value
    // instead of the optional would lose the "false" filter.
    if (q.isKol) {
        query.append({QStringLiteral("is_kol"), *q.isKol ? QStringLiteral("true") : QStringLiteral("false")});
    }
    if (q.sort) {
        query.append({QStringLiteral("sort_order"),
                      *q.sort == SortDirection::ascending ? QStringLiteral("asc") : QStringLiteral("desc")});
    }
    co_return co_await get(basePath + QStringLiteral("/users"), std::move(query));
}

QCoro::Task<Json> PlimoUsersApiService::overview()
{
    co_return co_await get(basePath + QStringLiteral("/overview"));
}

QCoro::Task<Json> PlimoUsersApiService::detail(DomainId userId)
{
    co_return co_await get(userPath(userId));
}

// The page size is fixed for orders and avatars; invitees lets the caller choose it.
QCoro::Task<Json> PlimoUsersApiService::paymentOrders(DomainId userId, std::int64_t pageNo)
{
    co_return co_await page(userPath(userId) + QStringLiteral("/orders"), pageNo, ordersPageSize);
}

QCoro::Task<Json> PlimoUsersApiService::invitees(DomainId userId, std::int64_t pageNo, int pageSize)
{
    co_return co_await page(userPath(userId) + QStringLiteral("/invitees"), pageNo, pageSize);
}

QCoro::Task<Json> PlimoUsersApiService::aiAvatars(DomainId userId, std::int64_t pageNo)
{
    co_return co_await page(userPath(userId) + QStringLiteral("/ai-avatars"), pageNo, avatarsPageSize);
}

QCoro::Task<Json> PlimoUsersApiService::latestAiAvatar(DomainId userId)
{
    Json answer = co_await client_.request(QStringLiteral("GET"), userPath(userId) + QStringLiteral("/ai-avatars/latest"));
    // A null answer is returned as it is, before jsonObject sees it, so callers must be ready for
    // null as well as an object.
    if (answer.is_null()) {
        co_return answer;
    }
    co_return jsonObject(answer);
}

QCoro::Task<Json> PlimoUsersApiService::aiAvatarDetail(DomainId userId, DomainId avatarId)
{
    co_return co_await get(userPath(userId) + QStringLiteral("/ai-avatars/") + avatarId.value());
}

// History and content address a task below its avatar, whereas rerunAiTask addresses it directly
// below the user.
QCoro::Task<Json> PlimoUsersApiService::aiTaskHistory(DomainId userId, DomainId avatarId, DomainId taskId)
{
    co_return co_await get(userPath(userId) + QStringLiteral("/ai-avatars/") + avatarId.value() +
                           QStringLiteral("/ai-tasks/") + taskId.value() + QStringLiteral("/history"));
}

QCoro::Task<Json> PlimoUsersApiService::aiTaskContent(DomainId userId, DomainId avatarId, DomainId taskId)
{
    co_return co_await get(userPath(userId) + QStringLiteral("/ai-avatars/") + avatarId.value() +
                           QStringLiteral("/ai-tasks/") + taskId.value() + QStringLiteral("/content"));
}

QCoro::Task<Json> PlimoUsersApiService::aiContentSummary()
{
    co_return co_await get(basePath + QStringLiteral("/users/ai-content-summary"));
}

// Returns the answer without passing it through jsonObject or jsonList, so the caller has to check
// its shape.
QCoro::Task<Json> PlimoUsersApiService::aiBalances()
{
    co_return co_await client_.request(QStringLiteral("GET"), basePath + QStringLiteral("/ai-balances"));
}

// The answer goes through jsonList here, where most other reads use jsonObject.
QCoro::Task<Json> PlimoUsersApiService::paymentSkus()
{
    co_return foundation::jsonList(
        co_await client_.request(QStringLiteral("GET"), basePath + QStringLiteral("/payment-skus")));
}

// Common path for the password-protected actions. A password that fails the format check throws
// before anything is sent. Later failures, including one from jsonObject, are held back until
// their message has been checked.
QCoro::Task<Json> PlimoUsersApiService::adminAction(QString path, QString password, Json extraBody)
{
    if (!foundation::isAdminPassword(password)) {
        throw ApiFailure(QStringLiteral("请输入6位数字管理员密码"));
    }
    Json body = Json::object();
    body["admin_password"] = password.toStdString();
    // Extras are merged after the password, so extraBody must not contain "admin_password", which
    // would replace it.
    for (auto it = extraBody.begin(); it != extraBody.end(); ++it) {
        body[it.key()] = it.value();
    }
    std::exception_ptr failure;
    try {
        // password was copied into the body and not moved, because the echo check below still
        // needs it.
        Json answer = co_await client_.request(QStringLiteral("POST"), std::move(path), std::move(body));
        co_return jsonObject(answer);
    } catch (...) {
        // Success has already returned from inside the try, so the code after this block runs for
        // failures alone and failure is set there.
        failure = std::current_exception();
    }
    // The server may echo what it was sent; the password never reaches the screen.
    if (foundation::echoesAdminPassword(foundation::failureMessage(failure), password,
                                        foundation::AdminEcho::passwordOrField)) {
        // Replaces the original failure completely. The action may still have taken effect on the
        // server, so the text asks for a refresh before another try.
        throw ApiFailure(QStringLiteral("管理员操作请求未确认，请刷新状态后重试"));
    }
    // Rethrows the original exception, so callers still see its own type and message.
    std::rethrow_exception(failure);
}

QCoro::Task<Json> PlimoUsersApiService::rerunAiTask(DomainId userId, DomainId taskId, QString password)
{
    co_return co_await adminAction(userPath(userId) + QStringLiteral("/ai-tasks/") + taskId.value() +
                                       QStringLiteral("/rerun"),
                                   std::move(password));
}

// Although it is a preview, this too is a POST that needs the administrator password.
QCoro::Task<Json> PlimoUsersApiService::previewRefundRecovery(DomainId userId, DomainId orderId, QString password)
{
    co_return co_await adminAction(userPath(userId) + QStringLiteral("/orders/") + orderId.value() +
                                       QStringLiteral("/refund/recovery-preview"),
                                   std::move(password));
}

QCoro::Task<Json> PlimoUsersApiService::refundOrder(DomainId userId, DomainId orderId, QString password,
                                                    std::optional<QString> recoveryBatchId)
{
    Json extra = Json::object();
    // The batch id is optional; without it the body carries just the password and the key is
    // absent, not null.
    if (recoveryBatchId) {
        extra["recovery_batch_id"] = recoveryBatchId->toStdString();
    }
    co_return co_await adminAction(userPath(userId) + QStringLiteral("/orders/") + orderId.value() +
                                       QStringLiteral("/refund"),
                                   std::move(password), std::move(extra));
}

// A reply without an error is not enough: it must name the deleted user. For user "42",
// {"id":"42"} passes, while a missing id, the number 42 or another id throws. That exception means
// the result is unconfirmed, not that the user still exists.
QCoro::Task<void> PlimoUsersApiService::deleteUser(DomainId userId, QString password)
{
    const Json answer = co_await adminAction(userPath(userId) + QStringLiteral("/delete"), std::move(password));
    const auto it = answer.find("id");
    if (it == answer.end() || !it->is_string() || QString::fromStdString(it->get<std::string>()) != userId.value()) {
        throw ApiFailure(QStringLiteral("未能确认删除结果，请刷新用户列表后核对"));
    }
}

} // namespace analytics
