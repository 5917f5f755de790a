/*
 * Declares the view model behind the ledger page, which ties the repository, the flow lists, the
 * option caches and the editors together. The inherited resource refresh loads only the dashboard
 * through `fetch()`, while this class's own `refresh` covers the lists as well. Editors and
 * imports are handed out as `unique_ptr`, so their lifetime belongs to the caller, and `_updated`
 * is the step that follows their work. Most actions are coroutines that take their arguments by
 * value, so a suspended call holds no reference into its caller.
 */
#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_category.h"
#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_overview.h"
#include "finance/models/finance_query.h"
#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"
#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "finance/view_models/ledger/finance_draft_store.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "finance/view_models/statement_import/finance_import_view_model.h"
#include "finance/view_models/catalogues/finance_icon_catalog.h"
#include "foundation/core/app_time.h"
#include "foundation/core/async_latch.h"
#include "foundation/core/request_cache.h"
#include "foundation/core/resource_view_model.h"
#include "foundation/core/sse/sse_connection.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace finance {

// A counterparty (account, name) of a flow, as the entry sheet offers it for
// the frequent accounts.
struct FinanceFlowAccountPair {
    QString account;
    QString name;

    // Compares both members, so the same account under two names counts as two different pairs.
    friend bool operator==(const FinanceFlowAccountPair&, const FinanceFlowAccountPair&) = default;
};

// The finance page's state: the rights, the chosen period, the dashboard
// (overview and trend), both flow lists, the one open detail, the option
// caches the entry sheet and the filters read, the known frequent accounts,
// the bytes of picked proofs, and the one-time move of locally kept icons.
class FinanceViewModel : public foundation::ResourceViewModel<FinanceDashboard> {
    Q_OBJECT
public:
    using OnUpdated = std::function<void()>;
    using Clock = std::function<foundation::Instant()>;
    using PrefillKey = std::pair<DomainId, QString>;

    struct Options {
        Clock now;  // none: the system clock
    };

    // The refusal for a missing read right; its neighbour below is the one for a missing write
    // right.
    static inline const QString readRefusal = QStringLiteral("当前角色没有经营收支查看权限");
    static inline const QString writeRefusal = QStringLiteral("当前角色没有经营收支编辑权限");
    static inline const QString iconMismatchText = QStringLiteral("登记图标返回的资产编号不一致");
    static constexpr int frequentAccountLimit = 50;

    // The repository and the draft store are kept as plain pointers, so both must outlive this
    // object. `events` and `catalog` may be null and are held in `QPointer`, so they also turn
    // null if their objects are destroyed first.
    FinanceViewModel(RemoteFinanceRepository& repository, bool canManageChannelAccounts, bool canWrite, bool canRead,
                     QString scope, FinanceDraftStore& draftStore, foundation::SseConnection* events,
                     FinanceIconCatalog* catalog, OnUpdated onUpdated, Options options = {},
                     QObject* parent = nullptr);
    ~FinanceViewModel() override;

    RemoteFinanceRepository& repository() const { return *repository_; }
    bool canRead() const noexcept { return canRead_; }
    bool canWrite() const noexcept { return canWrite_; }
    const QString& scope() const noexcept { return scope_; }
    FinanceDraftStore& draftStore() const { return *draftStore_; }
    // Read this afresh after each suspension instead of keeping the pointer: it becomes null when
    // the connection is destroyed.
    foundation::SseConnection* events() const { return events_; }
    FinanceIconCatalog* catalog() const { return catalog_; }
    const FinanceQuery& query() const noexcept { return query_; }
    int year() const noexcept { return year_; }
    int month() const noexcept { return month_; }
    int day() const noexcept { return day_; }
    const QString& granularity() const noexcept { return granularity_; }
    // Ownership stays here, so the pointer dies with this view model.
    FinanceFlowsViewModel* income() const { return income_.get(); }
    FinanceFlowsViewModel* expense() const { return expense_.get(); }
    // None until the user may create channel accounts from a flow.
    FinanceChannelAccountsViewModel* accountCreator() const { return accountCreator_.get(); }
    // The one open flow detail, or null.
    FinanceDetailViewModel* detail() const { return detail_; }
    const QSet<QString>& knownFlowAccounts() const noexcept { return knownFlowAccounts_; }
    const QSet<DomainId>& rejectedLegacyIcons() const noexcept { return rejectedLegacyIcons_; }
    bool legacyIconsDone() const noexcept { return legacyIconsDone_; }
    // The bytes sit behind a shared pointer, so a copy of the returned value refers to the same
    // map and sees later additions.
    const FinancePickedFiles& pickedFiles() const noexcept { return pickedFiles_; }

    QCoro::Task<void> initialize();
    // The whole page: the dashboard and both lists, together.
    QCoro::Task<void> refresh() override { return refresh(false); }
    // The override without arguments above forwards `false`, so only callers of this overload can
    // ask for the position to be kept.
    QCoro::Task<void> refresh(bool preservePosition);

    QCoro::Task<void> selectYear(int year);
    QCoro::Task<void> selectMonth(std::optional<int> month);
    QCoro::Task<void> selectDay(std::optional<int> day);
    // Takes day, month, year, the reverse of the order in which the fields are declared. All three
    // are plain ints, so swapped arguments still compile.
    QCoro::Task<void> period(int day, int month, int year);
    int lastAvailableMonth() const;
    int lastAvailableDay() const;
    foundation::ZonedDateTime businessToday() const;

    QCoro::Task<void> changeGranularity(QString granularity);
    // The trend's own range: the 15 buckets that end at the business today.
    FinanceQuery _trendQuery() const;

    // The returned pointer is not owned by the caller; `closeDetail()` is the counterpart that
    // ends the open detail.
    FinanceDetailViewModel* openDetailById(DomainId id);
    void closeDetail();

    // The caller owns the editor and disposes it.
    std::unique_ptr<FinanceFlowEditor> edit(FinanceFlow flow, FinanceFlowEditor::Services services = {});
    std::unique_ptr<FinanceFlowEditor> _editor(QString recordType, std::optional<FinanceFlow> original = std::nullopt,
                                               FinanceFlowEditor::Services services = {});
    // False once the view model is disposed, even for a user with the write right. The read right
    // plays no part here.
    bool canImport() const { return !disposed() && canWrite_; }
    // A statement import over the ledger; the caller owns and disposes it.
    // `events` stands in for the ledger's event stream when it has none.
    std::unique_ptr<FinanceImportViewModel> createImport(FinanceImportOptions options = {},
                                                         FinanceImportViewModel::SubscribeEvents events = {});
    // After a save or an import.
    QCoro::Task<void> _updated(bool edited = false);

    QCoro::Task<FinanceCategoryTree> categories(bool refresh = false);
    QCoro::Task<QList<FinanceChannelAccount>> channelAccountOptions(bool refresh);
    QCoro::Task<QList<FinanceChannelFilterOption>> flowChannelAccountOptions(QString side);
    // The two arguments form the `PrefillKey`, so a prefill is identified by the account together
    // with its version.
    QCoro::Task<FinanceChannelAccount> channelAccountPrefill(DomainId accountId, QString accountVersion);
    QCoro::Task<void> channelAccountsChanged(std::optional<FinanceFlowSummary> source, std::optional<DomainId> accountId,
                                             std::optional<Json> accountBody);

    QCoro::Task<QList<FinanceFlowAccount>> flowAccounts(QString query);
    QCoro::Task<QList<FinanceFlowAccountPair>> newFlowAccounts(QList<FinanceFlowAccountPair> pairs);
    QCoro::Task<void> saveFlowAccounts(QList<FinanceFlowAccountPair> pairs);
    QCoro::Task<void> deleteFlowAccount(FinanceFlowAccount account);

    QList<FinanceIconEntry> iconCatalog() const;
    std::optional<QString> catalogIconUrl(const DomainId& id) const;

    void dispose() override;

    // Name comes first here, while `FinanceFlowAccountPair` lists the account first. Both are
    // strings, so a swap goes unnoticed by the compiler.
    static QString _flowAccountKey(const QString& name, const QString& account);
    // Derives a separate storage key for each scope: "u1" gives "u1.custom-icons".
    static QString legacyIconsKey(const QString& scope) { return scope + QStringLiteral(".custom-icons"); }

protected:
    // Supplies the dashboard value that the base class's refresh publishes; the two lists are not
    // part of this result.
    QCoro::Task<FinanceDashboard> fetch() override;

private:
    // The qualified name bypasses virtual dispatch. A plain `refresh()` would land in the override
    // above and reload the whole page instead of the dashboard alone.
    QCoro::Task<void> loadDashboard() { return ResourceViewModel::refresh(); }
    QCoro::Task<void> _preloadIconCatalog();
    // Needs the write right, a scope and an unfinished move; if one is absent, nothing counts as
    // pending.
    bool _hasPendingLegacyIcons() const { return canWrite_ && !scope_.isEmpty() && !legacyIconsDone_; }
    QCoro::Task<void> _registerPendingLegacyIcons();
    QCoro::Task<QList<FinanceIconEntry>> _registerLegacyIcons(QList<FinanceIconEntry> entries);
    foundation::Instant now() const;

    RemoteFinanceRepository* repository_;
    bool canRead_;
    bool canWrite_;
    QString scope_;
    FinanceDraftStore* draftStore_;
    // Weak pointers: neither the stream nor the catalog is kept alive by this class.
    QPointer<foundation::SseConnection> events_;
    QPointer<FinanceIconCatalog> catalog_;
    OnUpdated onUpdated_;
    Clock now_;
    FinanceQuery query_;
    // Placeholder start values; 0 is no calendar month or day, so neither may be passed on as a
    // date unchecked.
    int year_ = 2000;
    int month_ = 0;
    int day_ = 0;
    QString granularity_ = QStringLiteral("DAY");
    std::unique_ptr<FinanceFlowsViewModel> income_;
    std::unique_ptr<FinanceFlowsViewModel> expense_;
    std::unique_ptr<FinanceChannelAccountsViewModel> accountCreator_;
    // A raw pointer, unlike the lists above: destroying this member does not by itself destroy the
    // detail.
    FinanceDetailViewModel* detail_ = nullptr;
    // The first two caches hold one value each and need no key. The filter options are keyed by a
    // string and the prefills by account id and version, so a new version never reads the entry of
    // an old one.
    foundation::RequestCache<QList<FinanceChannelAccount>> accountOptions_;
    foundation::RequestCache<FinanceCategoryTree> categoryOptions_;
    foundation::RequestCache<QList<FinanceChannelFilterOption>, QString> filterAccounts_;
    foundation::RequestCache<FinanceChannelAccount, PrefillKey> prefills_;
    QSet<QString> knownFlowAccounts_;
    QSet<DomainId> rejectedLegacyIcons_;
    bool legacyIconsDone_ = false;
    std::optional<foundation::AsyncLatch<void>> legacyIconsTask_;
    // Created together with the object, so the map exists before a first file is picked.
    FinancePickedFiles pickedFiles_ = std::make_shared<QHash<QString, QByteArray>>();
};

} // namespace finance
