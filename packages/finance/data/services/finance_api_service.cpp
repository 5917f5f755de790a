/*
 * Builds the finance requests: it picks method and path, puts the arguments into query, body or
 * form, and hands them to the shared API client. Answers go back as raw JSON, which
 * RemoteFinanceRepository reads into records; the payload upload returns nothing. Optional
 * arguments decide what is sent, either by choosing another path or method, by adding a key, or by
 * an explicit null. Bill synchronisation looks up its channel first, so an unsupported code fails
 * before a request is made. Cancelling an import has a fixed order: transfers first, then the
 * request.
 */
#include "finance/data/services/finance_api_service.h"

#include "finance/models/finance_channel_account.h"
#include "foundation/core/api_failure.h"

namespace finance {

using foundation::ApiQuery;
using Json = foundation::Json;

namespace {

// The Windows headers define DELETE as a macro, so including windows.h ahead of these constants
// would break them.
const QString GET = QStringLiteral("GET");
const QString POST = QStringLiteral("POST");
const QString PUT = QStringLiteral("PUT");
const QString PATCH = QStringLiteral("PATCH");
const QString DELETE = QStringLiteral("DELETE");

// Keeps the order of the list, which is the whole message of the reorder calls. Starting from an
// array makes an empty list [] and not null.
Json ids(const QList<DomainId>& list)
{
    Json out = Json::array();
    for (const DomainId& id : list) {
        out.push_back(id.toJson());
    }
    return out;
}

// For keys that must be in the body even without an id: none is written as an explicit null.
Json idOrNull(const std::optional<DomainId>& id)
{
    return id ? id->toJson() : Json(nullptr);
}

// flowId must hold a value, as it is read without a test; both callers choose this path only after
// checking it.
QString proofPath(const std::optional<DomainId>& flowId, const DomainId& assetId)
{
    // Every proof kind of a stored flow goes through the flow's "invoices" word.
    return QStringLiteral("/finance/flows/") + flowId->value() + QStringLiteral("/invoices/") + assetId.value();
}

// Turns a channel code into its entry, or throws when there is none, so the callers can use the
// path segment without a null test.
const PaymentSyncChannel& syncChannel(const QString& code)
{
    const PaymentSyncChannel* channel = PaymentSyncChannel::find(code);
    if (channel == nullptr) {
        throw foundation::ApiFailure(QStringLiteral("该渠道不支持账单同步"));
    }
    return *channel;
}

} // namespace

// Parameters are taken by value, here and in the methods below, because a coroutine may be
// suspended after the caller's arguments are gone; a reference could then dangle.
QCoro::Task<Json> FinanceApiService::flows(FinanceQuery query, std::int64_t pageNo, std::int64_t pageSize)
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/flows"), std::nullopt,
                                     query.parameters(pageNo, pageSize));
}

QCoro::Task<Json> FinanceApiService::detail(DomainId id)
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/flows/") + id.value());
}

QCoro::Task<Json> FinanceApiService::submitFlow(Json body, foundation::FormFiles files)
{
    const QString path = QStringLiteral("/finance/flows/submissions");
    // Both branches PUT to the same path. Without files the flow is the JSON body itself; with
    // files it travels in a form, as the part named "flow" next to them.
    if (files.empty()) {
        co_return co_await api_->request(PUT, path, std::move(body));
    }
    co_return co_await api_->putForm(path, QStringLiteral("flow"), std::move(body), std::move(files));
}

QCoro::Task<Json> FinanceApiService::updateFlow(DomainId id, Json body)
{
    co_return co_await api_->request(PATCH, QStringLiteral("/finance/flows/") + id.value(), std::move(body));
}

QCoro::Task<Json> FinanceApiService::newId()
{
    // A POST without a body: the id comes from the server and is not made up on the client.
    co_return co_await api_->request(POST, QStringLiteral("/finance/flows/id"));
}

QCoro::Task<Json> FinanceApiService::pendingSummary()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/flows/pending-summary"));
}

QCoro::Task<Json> FinanceApiService::relatedFlowOptions(QString keyword, OptionalId excludeId)
{
    // The keyword is sent even when empty, unlike in flowAccounts, while "exclude_id" appears only
    // if there is a flow to leave out.
    ApiQuery query{{QStringLiteral("keyword"), keyword}};
    if (excludeId) {
        query.append({QStringLiteral("exclude_id"), excludeId->value()});
    }
    co_return co_await api_->request(GET, QStringLiteral("/finance/flows/related-options"), std::nullopt, query);
}

QCoro::Task<Json> FinanceApiService::flowChannelAccountOptions(QString side)
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/flows/channel-account-options"), std::nullopt,
                                     ApiQuery{{QStringLiteral("side"), side}});
}

QCoro::Task<Json> FinanceApiService::uploadProof(DomainId flowId, QString kindKey, QString fileName, QByteArray bytes)
{
    // The kind is the last part of the path, so it matters when uploading. Reading a proof back
    // goes through proofPath, where the kind plays no part.
    co_return co_await api_->upload(QStringLiteral("/finance/flows/") + flowId.value() + QStringLiteral("/proofs/") +
                                        kindKey,
                                    std::move(bytes), QStringLiteral("file"), std::move(fileName));
}

QCoro::Task<Json> FinanceApiService::proofAccess(OptionalId flowId, DomainId assetId)
{
    // With a flow, the proof is reached through that flow; without one, the asset is asked for
    // directly. Asset 7 of flow 12 gives /finance/flows/12/invoices/7, and asset 7 alone gives
    // /assets/7/access.
    const QString path = flowId ? proofPath(flowId, assetId)
                                : QStringLiteral("/assets/") + assetId.value() + QStringLiteral("/access");
    co_return co_await api_->request(GET, path);
}

QCoro::Task<Json> FinanceApiService::proofPreview(OptionalId flowId, DomainId assetId, int page, bool thumbnail)
{
    // The same choice as in proofAccess, but a file without a flow is looked up under uploads
    // here: asset 7 alone gives /finance/uploads/7/preview.
    const QString path = flowId ? proofPath(flowId, assetId) + QStringLiteral("/preview")
                                : QStringLiteral("/finance/uploads/") + assetId.value() + QStringLiteral("/preview");
    // Query values are text, so the page number and the flag are written out as strings.
    const ApiQuery query{{QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("thumbnail"), thumbnail ? QStringLiteral("true") : QStringLiteral("false")}};
    co_return co_await api_->request(GET, path, std::nullopt, query);
}

QCoro::Task<Json> FinanceApiService::overview(FinanceQuery query)
{
    // Sends what dates() yields and not the full parameters() that the flow list uses.
    co_return co_await api_->request(GET, QStringLiteral("/finance/overview"), std::nullopt, query.dates());
}

QCoro::Task<Json> FinanceApiService::trends(FinanceQuery query, QString granularity)
{
    // Works on a copy of the date parameters, to which the granularity is added.
    ApiQuery parameters = query.dates();
    parameters.append({QStringLiteral("granularity"), granularity});
    co_return co_await api_->request(GET, QStringLiteral("/finance/trends"), std::nullopt, parameters);
}

QCoro::Task<Json> FinanceApiService::icons()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/icons"));
}

QCoro::Task<Json> FinanceApiService::uploadIcon(foundation::PickedFile file)
{
    co_return co_await api_->upload(QStringLiteral("/finance/icons"), std::move(file.bytes), QStringLiteral("file"),
                                    std::move(file.name));
}

QCoro::Task<Json> FinanceApiService::registerIconAsset(DomainId assetId)
{
    // Makes an icon from an asset the server already has: the id is sent, no file bytes as in
    // uploadIcon.
    co_return co_await api_->request(POST, QStringLiteral("/finance/icons/from-asset"),
                                     Json{{"asset_id", assetId.toJson()}});
}

QCoro::Task<Json> FinanceApiService::reorderIcons(QList<DomainId> previousIds, QList<DomainId> orderedIds)
{
    co_return co_await api_->request(PUT, QStringLiteral("/finance/icons/order"),
                                     Json{{"previous_ids", ids(previousIds)}, {"ordered_ids", ids(orderedIds)}});
}

QCoro::Task<Json> FinanceApiService::deleteIcon(DomainId id)
{
    co_return co_await api_->request(DELETE, QStringLiteral("/finance/icons/") + id.value());
}

QCoro::Task<Json> FinanceApiService::categoryCatalog()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/category-catalog"));
}

QCoro::Task<Json> FinanceApiService::categories()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/categories"));
}

QCoro::Task<Json> FinanceApiService::saveCategory(QString code, QString name, OptionalId parentId,
                                                  OptionalId iconAssetId, OptionalId id)
{
    // Parent and icon are in the body each time, with null for none. The category's own id is
    // treated differently and added below only when there is one, so a new category has no "id"
    // key at all.
    Json body{{"code", code.toStdString()},
              {"name", name.toStdString()},
              {"parent_id", idOrNull(parentId)},
              {"icon_asset_id", idOrNull(iconAssetId)}};
    if (id) {
        body["id"] = id->toJson();
    }
    co_return co_await api_->request(PUT, QStringLiteral("/finance/categories"), std::move(body));
}

QCoro::Task<Json> FinanceApiService::reorderCategories(OptionalId parentId, QList<DomainId> previousIds,
                                                       QList<DomainId> orderedIds)
{
    // A null "parent_id" stands for a list without a parent. The old order is sent along with the
    // new one, so the server gets both.
    co_return co_await api_->request(PUT, QStringLiteral("/finance/categories/order"),
                                     Json{{"parent_id", idOrNull(parentId)},
                                          {"previous_ids", ids(previousIds)},
                                          {"ordered_ids", ids(orderedIds)}});
}

QCoro::Task<Json> FinanceApiService::deleteCategory(DomainId id)
{
    co_return co_await api_->request(DELETE, QStringLiteral("/finance/categories/") + id.value());
}

QCoro::Task<Json> FinanceApiService::channelAccounts()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/channel-accounts"));
}

QCoro::Task<Json> FinanceApiService::channelAccount(DomainId id)
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/channel-accounts/") + id.value());
}

QCoro::Task<Json> FinanceApiService::saveChannelAccount(OptionalId id, Json body)
{
    // An id selects PUT on that account; without one the body is POSTed to the collection. The
    // repository relies on the same distinction when it reads the answer.
    if (id) {
        co_return co_await api_->request(PUT, QStringLiteral("/finance/channel-accounts/") + id->value(),
                                         std::move(body));
    }
    co_return co_await api_->request(POST, QStringLiteral("/finance/channel-accounts"), std::move(body));
}

QCoro::Task<Json> FinanceApiService::setChannelAccountStatus(DomainId id, Json body)
{
    co_return co_await api_->request(
        PATCH, QStringLiteral("/finance/channel-accounts/") + id.value() + QStringLiteral("/status"), std::move(body));
}

QCoro::Task<Json> FinanceApiService::setPaymentAccount(DomainId id, Json body)
{
    co_return co_await api_->request(
        PATCH, QStringLiteral("/finance/channel-accounts/") + id.value() + QStringLiteral("/payment-account"),
        std::move(body));
}

QCoro::Task<Json> FinanceApiService::channelAccountOptions()
{
    co_return co_await api_->request(GET, QStringLiteral("/finance/channel-account-options"));
}

QCoro::Task<Json> FinanceApiService::channelAccountPrefill(DomainId id)
{
    // Read from the options path and not from channel-accounts, so this is a different resource
    // from the one channelAccount returns.
    co_return co_await api_->request(GET, QStringLiteral("/finance/channel-account-options/") + id.value());
}

QCoro::Task<Json> FinanceApiService::syncAccounts(QString channelCode, DomainId channelAccountId)
{
    // Looked up before the request, because the channel supplies a part of the path. An
    // unsupported code ends the call here with a failure.
    const PaymentSyncChannel& channel = syncChannel(channelCode);
    co_return co_await api_->request(GET, QStringLiteral("/finance/") + channel.pathSegment, std::nullopt,
                                     ApiQuery{{QStringLiteral("channel_account_id"), channelAccountId.value()}});
}

QCoro::Task<Json> FinanceApiService::saveSyncAccount(QString channelCode, DomainId channelAccountId, Json body,
                                                     foundation::FormFiles files)
{
    const PaymentSyncChannel& channel = syncChannel(channelCode);
    // The account id is a part of the path here, where syncAccounts sends it as a query value. A
    // form is used even when there are no files, with the body as its "account" part.
    co_return co_await api_->putForm(QStringLiteral("/finance/") + channel.pathSegment + QStringLiteral("/channel/") +
                                         channelAccountId.value(),
                                     QStringLiteral("account"), std::move(body), std::move(files));
}

QCoro::Task<Json> FinanceApiService::flowAccounts(QString keyword, std::optional<int> limit)
{
    // Starts empty and takes only what was given: an empty keyword and a missing limit are both
    // left out, so no blank filter is sent.
    ApiQuery query;
    if (!keyword.isEmpty()) {
        query.append({QStringLiteral("keyword"), keyword});
    }
    if (limit) {
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    }
    co_return co_await api_->request(GET, QStringLiteral("/finance/flow-accounts"), std::nullopt, query);
}

QCoro::Task<Json> FinanceApiService::saveFlowAccount(QString name, QString account)
{
    co_return co_await api_->request(POST, QStringLiteral("/finance/flow-accounts"),
                                     Json{{"name", name.toStdString()}, {"account", account.toStdString()}});
}

QCoro::Task<Json> FinanceApiService::deleteFlowAccount(DomainId id)
{
    co_return co_await api_->request(DELETE, QStringLiteral("/finance/flow-accounts/") + id.value());
}

QCoro::Task<Json> FinanceApiService::importMatches(Json rows)
{
    co_return co_await api_->request(POST, QStringLiteral("/finance/flows/import/check"), Json{{"rows", std::move(rows)}});
}

QCoro::Task<Json> FinanceApiService::alipayImportAccounts(QStringList logins)
{
    // Starts as an array, so no logins are sent as []. The texts are converted to UTF-8
    // std::string, the form in which this code puts text into JSON.
    Json list = Json::array();
    for (const QString& login : logins) {
        list.push_back(login.toStdString());
    }
    co_return co_await api_->request(POST, QStringLiteral("/finance/flows/import/alipay-accounts"),
                                     Json{{"logins", std::move(list)}});
}

// The common request for an import job; the method tells opening, running, reading and cancelling
// apart. The suffix is joined directly to the id and so needs its own slash, as in "/run". A body
// of none sends the request without one.
QCoro::Task<Json> FinanceApiService::importJob(QString method, DomainId id, std::optional<Json> body, QString suffix)
{
    co_return co_await api_->request(std::move(method), QStringLiteral("/finance/imports/") + id.value() + suffix,
                                     std::move(body));
}

QCoro::Task<void> FinanceApiService::uploadImport(DomainId id, QByteArray bytes, std::function<void(qint64)> onProgress)
{
    // The payload path lies below the job's own path, which lets cancelImport reach this upload by
    // the job path alone: job 5 uploads to /finance/imports/5/payload, under /finance/imports/5.
    co_await api_->putBytes(QStringLiteral("/finance/imports/") + id.value() + QStringLiteral("/payload"),
                            std::move(bytes), std::move(onProgress));
}

QCoro::Task<Json> FinanceApiService::cancelImport(DomainId id)
{
    // Comes before the DELETE, so that an upload for this job is told to stop before the server is
    // asked to cancel it. In the other order, bytes could still be sent while the cancel request
    // is under way.
    api_->cancelTransfersUnder(QStringLiteral("/finance/imports/") + id.value());
    co_return co_await importJob(DELETE, id);
}

} // namespace finance
