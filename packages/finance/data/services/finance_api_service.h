#pragma once

#include "finance/models/finance_query.h"
#include "foundation/core/api_client.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/picked_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace finance {

// Every endpoint of the finance module: paths, query keys, bodies and the
// kind of transfer. Answers are handed back as their `data`, unread.
class FinanceApiService {
public:
    using Json = foundation::Json;
    using OptionalId = std::optional<DomainId>;

    explicit FinanceApiService(foundation::ApiClient& api) : api_(&api) {}

    foundation::ApiClient& api() const { return *api_; }

    // Flows and proofs.
    QCoro::Task<Json> flows(FinanceQuery query, std::int64_t pageNo, std::int64_t pageSize);
    QCoro::Task<Json> detail(DomainId id);
    // Proof files by their kind's API key; none gives a plain JSON request.
    QCoro::Task<Json> submitFlow(Json body, foundation::FormFiles files);
    QCoro::Task<Json> updateFlow(DomainId id, Json body);
    QCoro::Task<Json> newId();
    QCoro::Task<Json> pendingSummary();
    QCoro::Task<Json> relatedFlowOptions(QString keyword, OptionalId excludeId);
    QCoro::Task<Json> flowChannelAccountOptions(QString side);
    QCoro::Task<Json> uploadProof(DomainId flowId, QString kindKey, QString fileName, QByteArray bytes);
    // Through the flow when one is given, else through the upload itself.
    QCoro::Task<Json> proofAccess(OptionalId flowId, DomainId assetId);
    QCoro::Task<Json> proofPreview(OptionalId flowId, DomainId assetId, int page, bool thumbnail);

    // Period figures.
    QCoro::Task<Json> overview(FinanceQuery query);
    QCoro::Task<Json> trends(FinanceQuery query, QString granularity);

    // Icons and categories.
    QCoro::Task<Json> icons();
    QCoro::Task<Json> uploadIcon(foundation::PickedFile file);
    QCoro::Task<Json> registerIconAsset(DomainId assetId);
    QCoro::Task<Json> reorderIcons(QList<DomainId> previousIds, QList<DomainId> orderedIds);
    QCoro::Task<Json> deleteIcon(DomainId id);
    QCoro::Task<Json> categoryCatalog();
    QCoro::Task<Json> categories();
    QCoro::Task<Json> saveCategory(QString code, QString name, OptionalId parentId, OptionalId iconAssetId, OptionalId id);
    QCoro::Task<Json> reorderCategories(OptionalId parentId, QList<DomainId> previousIds, QList<DomainId> orderedIds);
    QCoro::Task<Json> deleteCategory(DomainId id);

    // Channel accounts and bill synchronisation.
    QCoro::Task<Json> channelAccounts();
    QCoro::Task<Json> channelAccount(DomainId id);
    QCoro::Task<Json> saveChannelAccount(OptionalId id, Json body);
    QCoro::Task<Json> setChannelAccountStatus(DomainId id, Json body);
    QCoro::Task<Json> setPaymentAccount(DomainId id, Json body);
    QCoro::Task<Json> channelAccountOptions();
    QCoro::Task<Json> channelAccountPrefill(DomainId id);
    // Fail with "该渠道不支持账单同步" before sending for a channel without bill sync.
    QCoro::Task<Json> syncAccounts(QString channelCode, DomainId channelAccountId);
    QCoro::Task<Json> saveSyncAccount(QString channelCode, DomainId channelAccountId, Json body,
                                      foundation::FormFiles files);

    // Remembered counterparty accounts.
    QCoro::Task<Json> flowAccounts(QString keyword, std::optional<int> limit);
    QCoro::Task<Json> saveFlowAccount(QString name, QString account);
    QCoro::Task<Json> deleteFlowAccount(DomainId id);

    // Statement import.
    QCoro::Task<Json> importMatches(Json rows);
    QCoro::Task<Json> alipayImportAccounts(QStringList logins);
    // The one builder of the job calls: method to /finance/imports/{id}{suffix}.
    QCoro::Task<Json> importJob(QString method, DomainId id, std::optional<Json> body = std::nullopt,
                                QString suffix = {});
    QCoro::Task<void> uploadImport(DomainId id, QByteArray bytes, std::function<void(qint64)> onProgress);
    // Ends the payload upload in flight, then deletes the job.
    QCoro::Task<Json> cancelImport(DomainId id);

private:
    foundation::ApiClient* api_;
};

} // namespace finance
