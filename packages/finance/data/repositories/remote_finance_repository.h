#pragma once

#include "finance/data/ledger/finance_targets.h"
#include "finance/data/services/finance_api_service.h"
#include "finance/models/finance_category.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_icon.h"
#include "finance/models/finance_overview.h"
#include "finance/models/finance_query.h"
#include "foundation/core/request_cache.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace finance {

// The answer of marking a payout account.
struct FinancePaymentAccountMark {
    bool selected = false;
    QString updatedAt;

    friend bool operator==(const FinancePaymentAccountMark&, const FinancePaymentAccountMark&) = default;
};

// The one finance data access object: every answer is read strictly into
// records, so callers get complete records or a failure. It holds no cache
// and catches nothing; the caches belong to the callers.
class RemoteFinanceRepository : public RemoteFinanceTargets {
public:
    using OptionalId = std::optional<DomainId>;
    using DetailCache = foundation::RequestCache<Json, DomainId>;

    RemoteFinanceRepository(FinanceApiService service, foundation::ApiClient& api)
        : RemoteFinanceTargets(api), service_(service)
    {
    }

    // Flows and proofs.
    QCoro::Task<FinancePage<FinanceFlowSummary>> flows(FinanceQuery query, std::int64_t pageNo, std::int64_t pageSize);
    // Through the caller's cache of answers; a new record on every call.
    QCoro::Task<FinanceFlow> detail(DomainId id, DetailCache& cache);
    QCoro::Task<FinanceFlow> submitFlow(Json body, foundation::FormFiles files);
    QCoro::Task<FinanceFlow> updateFlow(DomainId id, Json body);
    QCoro::Task<std::int64_t> pendingCount();
    QCoro::Task<QList<FinanceRelatedFlowOption>> relatedFlowOptions(QString keyword, OptionalId excludeId);
    QCoro::Task<QList<FinanceChannelFilterOption>> flowChannelAccountOptions(QString side);
    QCoro::Task<DomainId> uploadProof(DomainId flowId, QString kindKey, foundation::PickedFile file);
    // The proof file itself, named "凭证-" + asset id + its type's extension.
    QCoro::Task<foundation::PickedFile> proofOriginal(OptionalId flowId, DomainId assetId);
    QCoro::Task<FinanceProofPreview> proofPreview(OptionalId flowId, DomainId assetId, int page, bool thumbnail);
    QCoro::Task<QList<FinanceFlowAccount>> flowAccounts(QString keyword, std::optional<int> limit);
    QCoro::Task<FinanceFlowAccount> saveFlowAccount(QString name, QString account);
    QCoro::Task<void> deleteFlowAccount(DomainId id);

    // Period figures.
    QCoro::Task<FinanceOverview> overview(FinanceQuery query);
    QCoro::Task<FinanceTrend> trends(FinanceQuery query, QString granularity);

    // Icons and categories.
    QCoro::Task<QList<FinanceIcon>> icons();
    QCoro::Task<FinanceIcon> uploadIcon(foundation::PickedFile file);
    QCoro::Task<FinanceIcon> registerIconAsset(DomainId assetId);
    QCoro::Task<void> reorderIcons(QList<DomainId> previousIds, QList<DomainId> orderedIds);
    QCoro::Task<void> deleteIcon(DomainId id);
    QCoro::Task<FinanceCategoryTree> categoryCatalog();
    QCoro::Task<FinanceCategoryTree> categories();
    QCoro::Task<FinanceCategoryTree> saveCategory(QString code, QString name, OptionalId parentId,
                                                  OptionalId iconAssetId, OptionalId id);
    QCoro::Task<void> reorderCategories(OptionalId parentId, QList<DomainId> previousIds, QList<DomainId> orderedIds);
    QCoro::Task<void> deleteCategory(DomainId id);

    // Channel accounts and bill synchronisation.
    QCoro::Task<QList<FinanceChannelAccount>> channelAccounts();
    QCoro::Task<FinanceChannelAccount> channelAccount(DomainId id);
    QCoro::Task<QList<FinanceChannelAccount>> channelAccountOptions();
    // Fails "渠道账号回填信息无效，请刷新后重试" for another account or an empty account number.
    QCoro::Task<FinanceChannelAccount> channelAccountPrefill(DomainId id);
    // Without id: the new id, or none; with an id: that id.
    QCoro::Task<OptionalId> saveChannelAccount(OptionalId id, Json body);
    QCoro::Task<void> setChannelAccountStatus(DomainId id, Json body);
    QCoro::Task<FinancePaymentAccountMark> setPaymentAccount(DomainId id, Json body);
    QCoro::Task<QList<PaymentSyncAccount>> syncAccounts(QString channelCode, DomainId channelAccountId);
    QCoro::Task<void> saveSyncAccount(QString channelCode, DomainId channelAccountId, Json body,
                                      foundation::FormFiles files);

    // Statement import.
    // One answer per row: the id of the flow already recorded, or none.
    QCoro::Task<QList<OptionalId>> importMatches(Json rows);
    QCoro::Task<QList<AlipayImportAccount>> alipayImportAccounts(QStringList logins);
    QCoro::Task<DomainId> newId();
    // confirmedReplacements: entry index → the flow it may overwrite.
    QCoro::Task<FinanceImportJobStatus> openImport(DomainId id, std::int64_t total,
                                                   std::map<std::int64_t, DomainId> confirmedReplacements,
                                                   bool templateV2);
    QCoro::Task<void> uploadImport(DomainId id, QByteArray bytes, std::function<void(qint64)> onProgress);
    QCoro::Task<FinanceImportJobStatus> runImport(DomainId id);
    QCoro::Task<FinanceImportJobStatus> importStatus(DomainId id);
    QCoro::Task<FinanceImportJobStatus> cancelImport(DomainId id);

private:
    static QCoro::Task<Json> loadDetail(FinanceApiService service, DomainId id);

    FinanceApiService service_;
};

} // namespace finance
