/*
 * Declares the asynchronous client for the marketing endpoints. Methods return QCoro tasks to be
 * awaited: reads yield raw Json that the caller must parse, and writes yield nothing, so
 * completing without an exception is the only sign of success.
 */
#pragma once

// Every growth-marketing endpoint under /growth-marketing/plimo; answers are
// the envelopes' `data`, failures pass through unchanged.

#include "marketing/models/marketing_records.h"

#include <qcoro/qcorotask.h>

namespace foundation {
class ApiClient;
}

namespace marketing {

class MarketingApiService {
public:
    explicit MarketingApiService(foundation::ApiClient& client);

    QCoro::Task<Json> list(std::int64_t page, std::int64_t pageSize, QString keyword,
                           std::optional<KolSortField> sortField, bool ascending) const;
    QCoro::Task<Json> candidates(std::int64_t page, std::int64_t pageSize, QString keyword) const;
    QCoro::Task<void> create(DomainId userId, std::int64_t rate, QString password) const;
    // Sends the body as built by the caller, whereas create, remove and decideWithdrawal build
    // theirs from their arguments.
    QCoro::Task<void> edit(DomainId kolId, Json body) const;
    QCoro::Task<void> remove(DomainId kolId, QString password) const;
    QCoro::Task<Json> invitees(DomainId kolId, std::int64_t page, std::int64_t pageSize, QString keyword,
                               InviteeSortField sortField, bool ascending) const;
    QCoro::Task<Json> orders(DomainId kolId, DomainId inviteeId, std::int64_t page, std::int64_t pageSize) const;
    QCoro::Task<Json> withdrawRequests(DomainId kolId) const;
    // One call covers both outcomes: approve picks between them and reason may accompany either.
    QCoro::Task<void> decideWithdrawal(DomainId taskId, bool approve, QString password,
                                       std::optional<QString> reason) const;
    QCoro::Task<Json> withdrawalDetail(DomainId taskId) const;
    QCoro::Task<Json> withdrawTaskSummary() const;

private:
    // Held by reference and not owned: the client must outlive this service and its pending tasks.
    foundation::ApiClient& client_;
};

} // namespace marketing
