/*
 * Declares the marketing calls as an abstract interface, with one implementation that forwards
 * them to a MarketingApiService. Each call returns a QCoro task: reads yield parsed records,
 * writes yield nothing and report a refusal by throwing from the co_await. Text and ids are passed
 * by value, since a coroutine can still need them after the caller's own expression has ended.
 */
#pragma once

// What the marketing view models and the badge use of the server.

#include "marketing/data/marketing_api_service.h"

namespace marketing {

class MarketingRepository {
public:
    // Virtual, so that deleting an implementation through a pointer to this interface runs its own
    // destructor.
    virtual ~MarketingRepository() = default;

    // `ascending` comes before `pageSize` here. Both convert silently into each other, so a
    // swapped pair compiles and asks for the wrong page size.
    virtual QCoro::Task<MarketingPage<Kol>> list(std::int64_t page, QString keyword, bool ascending,
                                                 std::int64_t pageSize, std::optional<KolSortField> sortField) = 0;
    virtual QCoro::Task<MarketingPage<KolCandidate>> candidates(std::int64_t page, std::int64_t pageSize,
                                                                QString keyword) = 0;
    // No record comes back, so a caller that shows the list must load it again to see the new row.
    virtual QCoro::Task<void> create(DomainId userId, std::int64_t rate, QString password) = 0;
    // `shown` is the row as the user saw it: its rate and status go as the expected values.
    virtual QCoro::Task<void> edit(Kol shown, std::int64_t rate, QString status, QString password) = 0;
    virtual QCoro::Task<void> remove(DomainId userId, QString password) = 0;
    virtual QCoro::Task<MarketingPage<Invitee>> invitees(DomainId kolId, std::int64_t page, bool ascending,
                                                         QString keyword, std::int64_t pageSize,
                                                         InviteeSortField sortField) = 0;
    // Both ids have the same type and the compiler cannot catch a swap: the KOL comes first, then
    // the invitee.
    virtual QCoro::Task<MarketingPage<MarketingOrder>> orders(DomainId kolId, DomainId inviteeId, std::int64_t page,
                                                              std::int64_t pageSize) = 0;
    virtual QCoro::Task<QList<KolWithdrawRequest>> withdrawRequests(DomainId kolId) = 0;
    virtual QCoro::Task<void> decideWithdrawal(DomainId requestId, bool approve, QString password,
                                               std::optional<QString> reason) = 0;
    virtual QCoro::Task<KolWithdrawalDetail> withdrawalDetail(DomainId requestId) = 0;
    // Yields just the integer under `pending`; an answer without a readable one fails.
    virtual QCoro::Task<std::int64_t> withdrawTaskSummary() = 0;
};

// Keeps no answers between calls: each method asks the service again, so two calls can give
// different results.
class RemoteMarketingRepository final : public MarketingRepository {
public:
    explicit RemoteMarketingRepository(MarketingApiService& service);

    QCoro::Task<MarketingPage<Kol>> list(std::int64_t page, QString keyword, bool ascending, std::int64_t pageSize,
                                         std::optional<KolSortField> sortField) override;
    QCoro::Task<MarketingPage<KolCandidate>> candidates(std::int64_t page, std::int64_t pageSize,
                                                        QString keyword) override;
    QCoro::Task<void> create(DomainId userId, std::int64_t rate, QString password) override;
    QCoro::Task<void> edit(Kol shown, std::int64_t rate, QString status, QString password) override;
    QCoro::Task<void> remove(DomainId userId, QString password) override;
    QCoro::Task<MarketingPage<Invitee>> invitees(DomainId kolId, std::int64_t page, bool ascending, QString keyword,
                                                 std::int64_t pageSize, InviteeSortField sortField) override;
    QCoro::Task<MarketingPage<MarketingOrder>> orders(DomainId kolId, DomainId inviteeId, std::int64_t page,
                                                      std::int64_t pageSize) override;
    QCoro::Task<QList<KolWithdrawRequest>> withdrawRequests(DomainId kolId) override;
    QCoro::Task<void> decideWithdrawal(DomainId requestId, bool approve, QString password,
                                       std::optional<QString> reason) override;
    QCoro::Task<KolWithdrawalDetail> withdrawalDetail(DomainId requestId) override;
    QCoro::Task<std::int64_t> withdrawTaskSummary() override;

private:
    // Not owned. The service must outlive this object and also its tasks that are still running,
    // since they use the reference when they resume.
    MarketingApiService& service_;
};

} // namespace marketing
