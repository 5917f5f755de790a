#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "foundation/core/request_cache.h"
#include "foundation/core/slot_pool.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace finance {

// One preview request: the same proof's thumbnail and full page are apart.
struct FinanceProofKey {
    std::optional<DomainId> flowId;
    DomainId assetId;
    int page = 1;
    bool thumbnail = false;

    friend bool operator==(const FinanceProofKey&, const FinanceProofKey&) = default;
};

// The proof previews of one view model (the flow detail or the flow editor):
// cached briefly, at most three thumbnails loading at a time, and closed with
// their host so that waiting loads never reach the server.
class FinanceProofPreviews {
public:
    using Cache = foundation::RequestCache<FinanceProofPreview, FinanceProofKey>;

    static constexpr int thumbnailSlotCount = 3;

    explicit FinanceProofPreviews(RemoteFinanceRepository& repository, Cache::Clock now = {});
    ~FinanceProofPreviews();
    FinanceProofPreviews(const FinanceProofPreviews&) = delete;
    FinanceProofPreviews& operator=(const FinanceProofPreviews&) = delete;

    // `refresh` (a retry) skips the cache.
    QCoro::Task<FinanceProofPreview> loadProof(std::optional<DomainId> flowId, DomainId assetId, int page,
                                               bool thumbnail, bool refresh = false);
    // Neither cached nor slotted.
    QCoro::Task<foundation::PickedFile> loadOriginal(std::optional<DomainId> flowId, DomainId assetId);

    // Clears the cache; every load that starts afterwards fails "凭证预览已关闭".
    void dispose();
    bool closed() const { return state_->closed; }

    Cache& previews() { return previews_; }
    foundation::SlotPool& thumbnailSlots() { return state_->pool; }

private:
    struct State {
        RemoteFinanceRepository* repository;
        foundation::SlotPool pool{thumbnailSlotCount};
        bool closed = false;
    };
    static QCoro::Task<FinanceProofPreview> load(std::shared_ptr<State> state, FinanceProofKey key);

    std::shared_ptr<State> state_;
    Cache previews_;
};

} // namespace finance
