/*
 * Serves proof previews through a keyed cache and passes originals straight to the repository. The
 * loader handed to the cache captures the shared State instead of this object, so a load still
 * queued for a thumbnail slot can go on after the owner is destroyed and then finds closed set.
 */
#include "finance/view_models/ledger/finance_proof_previews.h"

#include "foundation/core/api_failure.h"

namespace finance {

namespace {

foundation::ApiFailure closedFailure()
{
    return foundation::ApiFailure(QStringLiteral("凭证预览已关闭"));
}

} // namespace

FinanceProofPreviews::FinanceProofPreviews(RemoteFinanceRepository& repository, Cache::Clock now)
    : state_(std::make_shared<State>(State{&repository})),
      previews_(Cache::Options{std::chrono::seconds(60), 12, std::move(now)})
{
}

FinanceProofPreviews::~FinanceProofPreviews()
{
    // Loads still waiting for a slot outlive this object; they must find it closed.
    state_->closed = true;
}

QCoro::Task<FinanceProofPreview> FinanceProofPreviews::loadProof(std::optional<DomainId> flowId, DomainId assetId,
                                                                 int page, bool thumbnail, bool refresh)
{
    FinanceProofKey key{std::move(flowId), std::move(assetId), page, thumbnail};
    // A retry drops just this key's entry; other pages and the thumbnail of the same proof stay
    // cached.
    if (refresh) {
        previews_.invalidate(key);
    }
    std::shared_ptr<State> state = state_;
    co_return co_await previews_.read([state, key]() { return load(state, key); }, key);
}

QCoro::Task<FinanceProofPreview> FinanceProofPreviews::load(std::shared_ptr<State> state, FinanceProofKey key)
{
    // Stays empty for a full page, which therefore never queues. A thumbnail's slot lives in the
    // coroutine frame until its request ends.
    foundation::SlotPool::Slot slot;
    if (key.thumbnail) {
        slot = co_await state->pool.acquire();
    }
    // Tested after the wait, because the host may close while the load is queued.
    if (state->closed) {
        throw closedFailure();
    }
    co_return co_await state->repository->proofPreview(key.flowId, key.assetId, key.page, key.thumbnail);
}

QCoro::Task<foundation::PickedFile> FinanceProofPreviews::loadOriginal(std::optional<DomainId> flowId, DomainId assetId)
{
    if (state_->closed) {
        throw closedFailure();
    }
    co_return co_await state_->repository->proofOriginal(std::move(flowId), std::move(assetId));
}

void FinanceProofPreviews::dispose()
{
    previews_.clear();
    state_->closed = true;
}

} // namespace finance
