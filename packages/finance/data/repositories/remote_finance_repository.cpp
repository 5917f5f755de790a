/*
 * Turns the JSON answers of the finance service into typed records. A call passes its arguments to
 * service_, waits for the answer, checks its shape and reads it through the record's fromJson;
 * deletes, reorders and a few saves return nothing. Failures pass straight to the caller, as
 * nothing is caught on the way. Apart from service_ and the API client of the base class no state
 * is shared between calls; flow details go through a cache that the caller owns. Two answers get a
 * further check before they are returned: the account prefill and the import matches.
 */
#include "finance/data/repositories/remote_finance_repository.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/preview_file.h"

namespace finance {

using foundation::FormatFailure;
using foundation::jsonList;
using foundation::jsonObject;

namespace {

// Works for any T with a static fromJson that takes a JSON object, and keeps the order of the
// answer. An item that fails to read ends the whole call, so callers don't receive a shortened
// list.
template <typename T>
QList<T> readObjects(const Json& data)
{
    QList<T> records;
    for (const Json& item : jsonList(data)) {
        records.append(T::fromJson(jsonObject(item)));
    }
    return records;
}

// The server sends categories as a list of objects; the tree is built from the records here, in
// one place for reading and saving.
FinanceCategoryTree readTree(const Json& data)
{
    return FinanceCategoryTree(readObjects<FinanceCategory>(data));
}

} // namespace

QCoro::Task<FinancePage<FinanceFlowSummary>> RemoteFinanceRepository::flows(FinanceQuery query, std::int64_t pageNo,
                                                                            std::int64_t pageSize)
{
    const Json data = co_await service_.flows(std::move(query), pageNo, pageSize);
    // The page reader gets the raw answer together with the function that reads one item, so the
    // page's own fields and its rows are handled in a single pass through fromJson.
    co_return FinancePage<FinanceFlowSummary>::fromJson(data, financeFlowSummaryItem);
}

// The cache is taken by reference and used by a coroutine, so it must outlive the awaited task.
QCoro::Task<FinanceFlow> RemoteFinanceRepository::detail(DomainId id, DetailCache& cache)
{
    // The cache holds the server's JSON, so every call reads a fresh record.
    FinanceApiService service = service_;
    // The loader captures copies of the service and the id instead of `this`, so a load that goes
    // on after this call does not depend on the repository still being there.
    const Json object = co_await cache.read(
        [service, id]() mutable -> QCoro::Task<Json> { return loadDetail(service, id); }, id);
    co_return FinanceFlow::fromJson(object);
}

// Static, with its arguments by value: a coroutine keeps its parameters in its own frame, so the
// task stays valid once the lambda that started it is gone. If the lambda were itself the
// coroutine, its captures would end with the lambda object. The answer is checked with jsonObject
// inside the load, so what the cache is given has already passed that check.
QCoro::Task<Json> RemoteFinanceRepository::loadDetail(FinanceApiService service, DomainId id)
{
    co_return jsonObject(co_await service.detail(id));
}

QCoro::Task<FinanceFlow> RemoteFinanceRepository::submitFlow(Json body, foundation::FormFiles files)
{
    co_return FinanceFlow::fromJson(jsonObject(co_await service_.submitFlow(std::move(body), std::move(files))));
}

QCoro::Task<FinanceFlow> RemoteFinanceRepository::updateFlow(DomainId id, Json body)
{
    co_return FinanceFlow::fromJson(jsonObject(co_await service_.updateFlow(std::move(id), std::move(body))));
}

QCoro::Task<std::int64_t> RemoteFinanceRepository::pendingCount()
{
    // The summary is an object; just its "pending" number is handed on.
    co_return foundation::jsonInt(jsonObject(co_await service_.pendingSummary()), "pending");
}

QCoro::Task<QList<FinanceRelatedFlowOption>> RemoteFinanceRepository::relatedFlowOptions(QString keyword,
                                                                                       OptionalId excludeId)
{
    co_return readObjects<FinanceRelatedFlowOption>(
        co_await service_.relatedFlowOptions(std::move(keyword), std::move(excludeId)));
}

QCoro::Task<QList<FinanceChannelFilterOption>> RemoteFinanceRepository::flowChannelAccountOptions(QString side)
{
    co_return readObjects<FinanceChannelFilterOption>(co_await service_.flowChannelAccountOptions(std::move(side)));
}

QCoro::Task<DomainId> RemoteFinanceRepository::uploadProof(DomainId flowId, QString kindKey, foundation::PickedFile file)
{
    // The answer is the bare id of the proof, not an object around it, so it goes to
    // DomainId::fromJson without jsonObject. The file is taken apart because the service wants
    // name and bytes separately.
    co_return DomainId::fromJson(
        co_await service_.uploadProof(std::move(flowId), std::move(kindKey), std::move(file.name), std::move(file.bytes)));
}

QCoro::Task<foundation::PickedFile> RemoteFinanceRepository::proofOriginal(OptionalId flowId, DomainId assetId)
{
    // Two steps: the first request yields a url, the second reads the file behind it. assetId is
    // copied here and not moved, because the file name below still needs its value.
    const Json access = jsonObject(co_await service_.proofAccess(std::move(flowId), assetId));
    const QString url = foundation::jsonString(access, "url");
    co_return co_await foundation::readPreviewFile(api(), url, QStringLiteral("凭证-") + assetId.value());
}

QCoro::Task<FinanceProofPreview> RemoteFinanceRepository::proofPreview(OptionalId flowId, DomainId assetId, int page,
                                                                      bool thumbnail)
{
    co_return FinanceProofPreview::fromJson(
        jsonObject(co_await service_.proofPreview(std::move(flowId), std::move(assetId), page, thumbnail)));
}

QCoro::Task<QList<FinanceFlowAccount>> RemoteFinanceRepository::flowAccounts(QString keyword, std::optional<int> limit)
{
    co_return readObjects<FinanceFlowAccount>(co_await service_.flowAccounts(std::move(keyword), limit));
}

QCoro::Task<FinanceFlowAccount> RemoteFinanceRepository::saveFlowAccount(QString name, QString account)
{
    co_return FinanceFlowAccount::fromJson(
        jsonObject(co_await service_.saveFlowAccount(std::move(name), std::move(account))));
}

QCoro::Task<void> RemoteFinanceRepository::deleteFlowAccount(DomainId id)
{
    co_await service_.deleteFlowAccount(std::move(id));
}

QCoro::Task<FinanceOverview> RemoteFinanceRepository::overview(FinanceQuery query)
{
    co_return FinanceOverview::fromJson(jsonObject(co_await service_.overview(std::move(query))));
}

QCoro::Task<FinanceTrend> RemoteFinanceRepository::trends(FinanceQuery query, QString granularity)
{
    co_return FinanceTrend::fromJson(jsonObject(co_await service_.trends(std::move(query), std::move(granularity))));
}

QCoro::Task<QList<FinanceIcon>> RemoteFinanceRepository::icons()
{
    co_return readObjects<FinanceIcon>(co_await service_.icons());
}

QCoro::Task<FinanceIcon> RemoteFinanceRepository::uploadIcon(foundation::PickedFile file)
{
    co_return FinanceIcon::fromJson(jsonObject(co_await service_.uploadIcon(std::move(file))));
}

QCoro::Task<FinanceIcon> RemoteFinanceRepository::registerIconAsset(DomainId assetId)
{
    co_return FinanceIcon::fromJson(jsonObject(co_await service_.registerIconAsset(std::move(assetId))));
}

QCoro::Task<void> RemoteFinanceRepository::reorderIcons(QList<DomainId> previousIds, QList<DomainId> orderedIds)
{
    co_await service_.reorderIcons(std::move(previousIds), std::move(orderedIds));
}

QCoro::Task<void> RemoteFinanceRepository::deleteIcon(DomainId id)
{
    co_await service_.deleteIcon(std::move(id));
}

QCoro::Task<FinanceCategoryTree> RemoteFinanceRepository::categoryCatalog()
{
    co_return readTree(co_await service_.categoryCatalog());
}

QCoro::Task<FinanceCategoryTree> RemoteFinanceRepository::categories()
{
    co_return readTree(co_await service_.categories());
}

QCoro::Task<FinanceCategoryTree> RemoteFinanceRepository::saveCategory(QString code, QString name, OptionalId parentId,
                                                                      OptionalId iconAssetId, OptionalId id)
{
    // Saving answers with a category list like the one categories() reads, so the caller gets a
    // new tree from the same round trip and needs no second request.
    co_return readTree(co_await service_.saveCategory(std::move(code), std::move(name), std::move(parentId),
                                                      std::move(iconAssetId), std::move(id)));
}

QCoro::Task<void> RemoteFinanceRepository::reorderCategories(OptionalId parentId, QList<DomainId> previousIds,
                                                             QList<DomainId> orderedIds)
{
    co_await service_.reorderCategories(std::move(parentId), std::move(previousIds), std::move(orderedIds));
}

QCoro::Task<void> RemoteFinanceRepository::deleteCategory(DomainId id)
{
    co_await service_.deleteCategory(std::move(id));
}

QCoro::Task<QList<FinanceChannelAccount>> RemoteFinanceRepository::channelAccounts()
{
    co_return readObjects<FinanceChannelAccount>(co_await service_.channelAccounts());
}

QCoro::Task<FinanceChannelAccount> RemoteFinanceRepository::channelAccount(DomainId id)
{
    co_return FinanceChannelAccount::fromJson(jsonObject(co_await service_.channelAccount(std::move(id))));
}

QCoro::Task<QList<FinanceChannelAccount>> RemoteFinanceRepository::channelAccountOptions()
{
    co_return readObjects<FinanceChannelAccount>(co_await service_.channelAccountOptions());
}

QCoro::Task<FinanceChannelAccount> RemoteFinanceRepository::channelAccountPrefill(DomainId id)
{
    // The id is copied into the call, because the check below compares it with the id in the
    // answer.
    auto account = FinanceChannelAccount::fromJson(jsonObject(co_await service_.channelAccountPrefill(id)));
    if (account.id != id || account.accountNo.isEmpty()) {
        // Only a refresh can help: the list the user picked from is stale.
        throw foundation::ApiFailure(QStringLiteral("渠道账号回填信息无效，请刷新后重试"));
    }
    co_return account;
}

QCoro::Task<RemoteFinanceRepository::OptionalId> RemoteFinanceRepository::saveChannelAccount(OptionalId id, Json body)
{
    // The id is copied, not moved. A moved-from optional still reports that it has a value, so
    // after a move the test below would pass and return an id that had lost its content.
    const Json data = co_await service_.saveChannelAccount(id, std::move(body));
    // For an existing account the answer's data is not looked at; the caller's own id is returned.
    if (id) {
        co_return id;
    }
    // A new account may be saved without the server naming an id. That case is settled before
    // DomainId::fromJson, which then reads a value that is not null.
    if (data.is_null()) {
        co_return std::nullopt;
    }
    co_return DomainId::fromJson(data);
}

QCoro::Task<void> RemoteFinanceRepository::setChannelAccountStatus(DomainId id, Json body)
{
    co_await service_.setChannelAccountStatus(std::move(id), std::move(body));
}

QCoro::Task<FinancePaymentAccountMark> RemoteFinanceRepository::setPaymentAccount(DomainId id, Json body)
{
    const Json object = jsonObject(co_await service_.setPaymentAccount(std::move(id), std::move(body)));
    // The flag comes from the server's answer and not from the body that was sent, so the caller
    // sees the state as the server reports it.
    const bool selected = foundation::jsonBool(object, "payment_account");
    co_return FinancePaymentAccountMark{selected, foundation::jsonString(object, "updated_at")};
}

QCoro::Task<QList<PaymentSyncAccount>> RemoteFinanceRepository::syncAccounts(QString channelCode,
                                                                           DomainId channelAccountId)
{
    co_return readObjects<PaymentSyncAccount>(
        co_await service_.syncAccounts(std::move(channelCode), std::move(channelAccountId)));
}

QCoro::Task<void> RemoteFinanceRepository::saveSyncAccount(QString channelCode, DomainId channelAccountId, Json body,
                                                           foundation::FormFiles files)
{
    co_await service_.saveSyncAccount(std::move(channelCode), std::move(channelAccountId), std::move(body),
                                      std::move(files));
}

QCoro::Task<QList<RemoteFinanceRepository::OptionalId>> RemoteFinanceRepository::importMatches(Json rows)
{
    // Counted before the call, since rows is moved into it and can't be relied on afterwards.
    const auto expected = rows.size();
    const Json data = jsonList(co_await service_.importMatches(std::move(rows)));
    // Answers belong to rows by position alone. With one entry too few or too many, a match could
    // be given to the wrong row, so a different count fails the whole call.
    if (data.size() != expected) {
        throw FormatFailure(QStringLiteral("查重结果行数不匹配"));
    }
    QList<OptionalId> matches;
    for (const Json& item : data) {
        // A null stays in the list as none to keep the positions: an answer of null, id, null
        // gives none, id, none for rows 0, 1 and 2.
        matches.append(item.is_null() ? OptionalId() : OptionalId(DomainId::fromJson(item)));
    }
    co_return matches;
}

QCoro::Task<QList<AlipayImportAccount>> RemoteFinanceRepository::alipayImportAccounts(QStringList logins)
{
    co_return readObjects<AlipayImportAccount>(co_await service_.alipayImportAccounts(std::move(logins)));
}

QCoro::Task<DomainId> RemoteFinanceRepository::newId()
{
    co_return DomainId::fromJson(co_await service_.newId());
}

QCoro::Task<FinanceImportJobStatus> RemoteFinanceRepository::openImport(
    DomainId id, std::int64_t total, std::map<std::int64_t, DomainId> confirmedReplacements, bool templateV2)
{
    // Starts as an object so that an empty map is sent as {} and not as null.
    Json replacements = Json::object();
    for (const auto& [index, flowId] : confirmedReplacements) {
        // JSON object keys are text, so the entry index is written as a string: index 3 becomes
        // the key "3" with the flow's id as its value.
        replacements[std::to_string(index)] = flowId.toJson();
    }
    // "replace" follows from the map and can't contradict it: it is true exactly when at least one
    // replacement was confirmed.
    Json body{{"total", total}, {"replace", !confirmedReplacements.empty()}, {"confirmed_replacements", replacements}};
    // The key is left out for the other template; no version number is sent in its place.
    if (templateV2) {
        body["template_version"] = 2;
    }
    co_return FinanceImportJobStatus::fromJson(
        jsonObject(co_await service_.importJob(QStringLiteral("PUT"), std::move(id), std::move(body))));
}

QCoro::Task<void> RemoteFinanceRepository::uploadImport(DomainId id, QByteArray bytes,
                                                        std::function<void(qint64)> onProgress)
{
    co_await service_.uploadImport(std::move(id), std::move(bytes), std::move(onProgress));
}

QCoro::Task<FinanceImportJobStatus> RemoteFinanceRepository::runImport(DomainId id)
{
    // Starts the job with a POST to its "/run" path and no body; the job is named by the id alone.
    co_return FinanceImportJobStatus::fromJson(jsonObject(
        co_await service_.importJob(QStringLiteral("POST"), std::move(id), std::nullopt, QStringLiteral("/run"))));
}

QCoro::Task<FinanceImportJobStatus> RemoteFinanceRepository::importStatus(DomainId id)
{
    // The same job path as openImport, read with GET, so asking for the status sends no body.
    co_return FinanceImportJobStatus::fromJson(
        jsonObject(co_await service_.importJob(QStringLiteral("GET"), std::move(id))));
}

QCoro::Task<FinanceImportJobStatus> RemoteFinanceRepository::cancelImport(DomainId id)
{
    // The service also stops the job's transfers before it asks the server to cancel; the answer
    // is read as a job status like those of the other job calls.
    co_return FinanceImportJobStatus::fromJson(jsonObject(co_await service_.cancelImport(std::move(id))));
}

} // namespace finance
