/*
 * Turns each marketing operation into one HTTP request through the shared ApiClient. Reads put
 * paging, search and sorting in the query and return the client's Json; writes send a Json body
 * and drop the answer. Nothing is cached, retried or caught here, so an exception from the client
 * reaches whoever awaits the task. The methods are coroutines that use the client through this
 * object, so the service must live until its tasks finish.
 */
#include "marketing/data/marketing_api_service.h"

#include "foundation/core/api_client.h"

namespace marketing {

namespace {

const QString root = QStringLiteral("/growth-marketing/plimo");

// Page numbers and sizes go out as given, without a range check. Page 2 of 20 with keyword "ann"
// becomes page_no=2, page_size=20, nickname=ann; an empty keyword leaves nickname out.
foundation::ApiQuery pageQuery(std::int64_t page, std::int64_t pageSize, const QString& keyword)
{
    foundation::ApiQuery query{{QStringLiteral("page_no"), QString::number(page)},
                               {QStringLiteral("page_size"), QString::number(pageSize)}};
    if (!keyword.isEmpty()) {
        query.append({QStringLiteral("nickname"), keyword});
    }
    return query;
}

QString order(bool ascending)
{
    return ascending ? QStringLiteral("asc") : QStringLiteral("desc");
}

} // namespace

MarketingApiService::MarketingApiService(foundation::ApiClient& client) : client_(client) {}

// Strings and ids are taken by value throughout, so the coroutine frame owns its copies and they
// stay valid while the request is pending, even if the caller's are gone.
QCoro::Task<Json> MarketingApiService::list(std::int64_t page, std::int64_t pageSize, QString keyword,
                                            std::optional<KolSortField> sortField, bool ascending) const
{
    auto query = pageQuery(page, pageSize, keyword);
    // Without a sort field, ascending has no effect and neither sort parameter is sent.
    if (sortField) {
        query.append({QStringLiteral("sort_by"), sortKey(*sortField)});
        query.append({QStringLiteral("sort_order"), order(ascending)});
    }
    co_return co_await client_.request(QStringLiteral("GET"), root + QStringLiteral("/kols"), std::nullopt, query);
}

QCoro::Task<Json> MarketingApiService::candidates(std::int64_t page, std::int64_t pageSize, QString keyword) const
{
    const auto query = pageQuery(page, pageSize, keyword);
    co_return co_await client_.request(QStringLiteral("GET"), root + QStringLiteral("/kols/candidates"), std::nullopt,
                                       query);
}

QCoro::Task<void> MarketingApiService::create(DomainId userId, std::int64_t rate, QString password) const
{
    // The rate is sent as the whole number received, with no conversion. toStdString() gives
    // UTF-8, the encoding a Json string needs.
    Json body = {{"user_id", userId.toJson()}, {"commission_rate", rate}, {"admin_password", password.toStdString()}};
    co_await client_.request(QStringLiteral("POST"), root + QStringLiteral("/kols"), body);
}

QCoro::Task<void> MarketingApiService::edit(DomainId kolId, Json body) const
{
    // The body goes out unchanged: unlike create and remove, this method adds no admin_password,
    // so the caller must supply every field the request needs.
    co_await client_.request(QStringLiteral("PATCH"), root + QStringLiteral("/kols/") + kolId.value(), body);
}

QCoro::Task<void> MarketingApiService::remove(DomainId kolId, QString password) const
{
    Json body = {{"admin_password", password.toStdString()}};
    // This DELETE carries a body, which is how the password travels without appearing in the URL.
    co_await client_.request(QStringLiteral("DELETE"), root + QStringLiteral("/kols/") + kolId.value(), body);
}

QCoro::Task<Json> MarketingApiService::invitees(DomainId kolId, std::int64_t page, std::int64_t pageSize,
                                                QString keyword, InviteeSortField sortField, bool ascending) const
{
    auto query = pageQuery(page, pageSize, keyword);
    // The sort field is not optional here, so both sort parameters are sent with each request.
    query.append({QStringLiteral("sort_by"), sortKey(sortField)});
    query.append({QStringLiteral("sort_order"), order(ascending)});
    co_return co_await client_.request(QStringLiteral("GET"),
                                       root + QStringLiteral("/kols/") + kolId.value() + QStringLiteral("/invitees"),
                                       std::nullopt, query);
}

QCoro::Task<Json> MarketingApiService::orders(DomainId kolId, DomainId inviteeId, std::int64_t page,
                                              std::int64_t pageSize) const
{
    // The empty keyword keeps nickname out of the query; orders are only paged. For kolId 7 and
    // inviteeId 12 the path ends in /kols/7/invitees/12/orders.
    const auto query = pageQuery(page, pageSize, QString());
    co_return co_await client_.request(QStringLiteral("GET"),
                                       root + QStringLiteral("/kols/") + kolId.value() + QStringLiteral("/invitees/") +
                                           inviteeId.value() + QStringLiteral("/orders"),
                                       std::nullopt, query);
}

QCoro::Task<Json> MarketingApiService::withdrawRequests(DomainId kolId) const
{
    co_return co_await client_.request(
        QStringLiteral("GET"), root + QStringLiteral("/kols/") + kolId.value() + QStringLiteral("/withdraw-tasks"));
}

QCoro::Task<void> MarketingApiService::decideWithdrawal(DomainId taskId, bool approve, QString password,
                                                        std::optional<QString> reason) const
{
    Json body = {{"approve", approve}, {"admin_password", password.toStdString()}};
    // Without a reason the key is missing from the body, not null. A reason that is set but empty
    // is still sent, as an empty string, and approve does not affect either case.
    if (reason) {
        body["reason"] = reason->toStdString();
    }
    co_await client_.request(QStringLiteral("POST"),
                             root + QStringLiteral("/withdraw-tasks/") + taskId.value() + QStringLiteral("/decision"),
                             body);
}

QCoro::Task<Json> MarketingApiService::withdrawalDetail(DomainId taskId) const
{
    co_return co_await client_.request(
        QStringLiteral("GET"), root + QStringLiteral("/withdraw-tasks/") + taskId.value() + QStringLiteral("/withdrawal"));
}

QCoro::Task<Json> MarketingApiService::withdrawTaskSummary() const
{
    co_return co_await client_.request(QStringLiteral("GET"), root + QStringLiteral("/withdraw-tasks/summary"));
}

} // namespace marketing
