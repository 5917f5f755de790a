/*
 * Turns marketing service calls into typed records. Reads await the JSON answer and hand it to the
 * models' parsers, so a malformed answer throws instead of giving a partial result. Writes carry
 * the administrator password and run inside guardPassword, which rewrites a failure only when its
 * text would repeat that password. A new write that takes the password needs the same wrapper to
 * keep this rule.
 */
#include "marketing/data/marketing_repository.h"

#include "foundation/core/admin_password.h"
#include "foundation/core/api_failure.h"

namespace marketing {

namespace {

// A refusal that repeats the administrator password must not show it.
template <typename Call>
QCoro::Task<void> guardPassword(Call call, QString password)
{
    // `call` and `password` are taken by value, so they live in this coroutine's frame across the
    // suspension. What `call` captured by reference belongs to the awaiting coroutine, which stays
    // suspended until this one ends.
    try {
        co_await call();
    } catch (const foundation::ApiFailure& failure) {
        const QString text = foundation::adminFailureText(failure.message(), password);
        // The text came back unchanged, so a bare throw passes on the original failure with all
        // its fields.
        if (text == failure.message()) {
            throw;
        }
        // The rebuilt failure keeps status, code and connection flag for callers that branch on
        // them; the fourth argument is not carried over.
        throw foundation::ApiFailure(text, failure.status(), failure.code(), std::nullopt, failure.connectionFailed());
    }
}

// A missing value becomes an explicit JSON null, so the key stays in the body: a rate of 30 gives
// 30, no rate gives null.
Json optionalJson(const std::optional<std::int64_t>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalJson(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

RemoteMarketingRepository::RemoteMarketingRepository(MarketingApiService& service) : service_(service) {}

QCoro::Task<MarketingPage<Kol>> RemoteMarketingRepository::list(std::int64_t page, QString keyword, bool ascending,
                                                                std::int64_t pageSize,
                                                                std::optional<KolSortField> sortField)
{
    // The service takes its arguments in another order than this method. A mixed-up `pageSize` and
    // `ascending` would still compile, because integers and bool convert into each other.
    const Json data = co_await service_.list(page, pageSize, keyword, sortField, ascending);
    co_return MarketingPage<Kol>::fromJson(data, &Kol::fromJson);
}

QCoro::Task<MarketingPage<KolCandidate>> RemoteMarketingRepository::candidates(std::int64_t page, std::int64_t pageSize,
                                                                               QString keyword)
{
    const Json data = co_await service_.candidates(page, pageSize, keyword);
    co_return MarketingPage<KolCandidate>::fromJson(data, &KolCandidate::fromJson);
}

QCoro::Task<void> RemoteMarketingRepository::create(DomainId userId, std::int64_t rate, QString password)
{
    co_await guardPassword([&] { return service_.create(userId, rate, password); }, password);
}

QCoro::Task<void> RemoteMarketingRepository::edit(Kol shown, std::int64_t rate, QString status, QString password)
{
    // The body is a local of this coroutine, so the lambda's reference to it stays valid until the
    // co_await below returns. A row shown without a rate sends expected_commission_rate as null.
    Json body = {{"commission_rate", rate},
                 {"status", status.toStdString()},
                 {"expected_commission_rate", optionalJson(shown.commissionRate)},
                 {"expected_status", optionalJson(shown.status)},
                 {"admin_password", password.toStdString()}};
    co_await guardPassword([&] { return service_.edit(shown.userId, body); }, password);
}

QCoro::Task<void> RemoteMarketingRepository::remove(DomainId userId, QString password)
{
    co_await guardPassword([&] { return service_.remove(userId, password); }, password);
}

QCoro::Task<MarketingPage<Invitee>> RemoteMarketingRepository::invitees(DomainId kolId, std::int64_t page,
                                                                        bool ascending, QString keyword,
                                                                        std::int64_t pageSize,
                                                                        InviteeSortField sortField)
{
    const Json data = co_await service_.invitees(kolId, page, pageSize, keyword, sortField, ascending);
    co_return MarketingPage<Invitee>::fromJson(data, &Invitee::fromJson);
}

QCoro::Task<MarketingPage<MarketingOrder>> RemoteMarketingRepository::orders(DomainId kolId, DomainId inviteeId,
                                                                             std::int64_t page, std::int64_t pageSize)
{
    const Json data = co_await service_.orders(kolId, inviteeId, page, pageSize);
    co_return MarketingPage<MarketingOrder>::fromJson(data, &MarketingOrder::fromJson);
}

QCoro::Task<QList<KolWithdrawRequest>> RemoteMarketingRepository::withdrawRequests(DomainId kolId)
{
    const Json data = co_await service_.withdrawRequests(kolId);
    QList<KolWithdrawRequest> requests;
    // The answer is a bare list without page fields. An element that cannot be read throws out of
    // the loop, so a shortened list is never returned.
    for (const Json& element : foundation::jsonList(data)) {
        requests.push_back(KolWithdrawRequest::fromJson(foundation::jsonObject(element)));
    }
    co_return requests;
}

QCoro::Task<void> RemoteMarketingRepository::decideWithdrawal(DomainId requestId, bool approve, QString password,
                                                              std::optional<QString> reason)
{
    co_await guardPassword([&] { return service_.decideWithdrawal(requestId, approve, password, reason); }, password);
}

QCoro::Task<KolWithdrawalDetail> RemoteMarketingRepository::withdrawalDetail(DomainId requestId)
{
    const Json data = co_await service_.withdrawalDetail(requestId);
    // The raw answer goes in as it came, because this parser does the object check itself.
    co_return KolWithdrawalDetail::fromJson(data);
}

QCoro::Task<std::int64_t> RemoteMarketingRepository::withdrawTaskSummary()
{
    const Json data = co_await service_.withdrawTaskSummary();
    co_return foundation::jsonInt(foundation::jsonObject(data), "pending");
}

} // namespace marketing
