#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_flow.h"
#include "finance/view_models/ledger/finance_proof_previews.h"
#include "foundation/core/resource_view_model.h"

#include <QList>

#include <chrono>

namespace finance {

// The flow detail dialog's state: the flow shown now, the way back through
// related flows, and the proof previews of the shown flow. Moving back and
// forth reads through a short-lived cache; refresh() goes to the server.
class FinanceDetailViewModel : public foundation::ResourceViewModel<FinanceFlow> {
    Q_OBJECT
public:
    using Cache = RemoteFinanceRepository::DetailCache;

    static constexpr int cacheEntries = 16;
    static constexpr std::chrono::seconds cacheAge{60};

    struct Clocks {
        Cache::Clock cache;                          // none: steady
        FinanceProofPreviews::Cache::Clock previews;  // none: steady
    };

    FinanceDetailViewModel(RemoteFinanceRepository& repository, DomainId flowId, Clocks clocks = {},
                           QObject* parent = nullptr);
    ~FinanceDetailViewModel() override;

    RemoteFinanceRepository& repository() const { return *repository_; }
    const DomainId& flowId() const noexcept { return flowId_; }
    const QList<DomainId>& history() const noexcept { return history_; }
    bool canGoBack() const { return history_.size() > 1; }
    FinanceProofPreviews& previews() { return previews_; }

    // Clears the cache first: a fresh load from the server.
    QCoro::Task<void> refresh() override;
    QCoro::Task<void> showRecord(DomainId id);
    QCoro::Task<void> back();

    void dispose() override;

protected:
    QCoro::Task<FinanceFlow> fetch() override;

private:
    RemoteFinanceRepository* repository_;
    DomainId flowId_;
    QList<DomainId> history_;
    Cache cache_;
    FinanceProofPreviews previews_;
};

} // namespace finance
