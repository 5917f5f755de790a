/*
 * Loads payment-channel accounts and sends changes to them, checking the caller's rights before a
 * request leaves. Single accounts are read through details_, and the paths that change an account
 * drop cached entries so a later read asks the server again. Writes run as closures handed to
 * mutate; they capture copies and a QPointer, because the view model may be gone when the answer
 * arrives. Switch changes answered with a 409 reload the list first and then still report the
 * failure.
 */
#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/app_time.h"

#include <QPointer>

#include <memory>

namespace finance {

namespace {

// An exception_ptr can only be inspected by rethrowing it, so the status is read in the handler.
// The pointer must not be null; callers test it first. A failure that is not an ApiFailure counts
// as no conflict.
bool isConflict(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::ApiFailure& api) {
        return api.status() == 409;
    } catch (...) {
    }
    return false;
}

// Takes the body by value, so the caller's own object stays without the added key.
Json withKey(Json body, const char* key, Json value)
{
    body[key] = std::move(value);
    return body;
}

} // namespace

// The parameters run canEditSync, then canReadSync, while the members are declared the other way
// round. Both are bool, so a swapped pair at a call site compiles silently.
FinanceChannelAccountsViewModel::FinanceChannelAccountsViewModel(RemoteFinanceRepository& repository, bool canEdit,
                                                                 AfterLinked afterLinked, bool canEditSync,
                                                                 bool canReadSync, QObject* parent)
    : ResourceViewModel(parent), repository_(&repository), canEdit_(canEdit), canReadSync_(canReadSync),
      canEditSync_(canEditSync), afterLinked_(std::move(afterLinked)),
      details_({.maxAge = std::chrono::seconds(300), .maxEntries = kDetailEntries})
{
}

FinanceChannelAccountsViewModel::~FinanceChannelAccountsViewModel() = default;

QCoro::Task<QList<FinanceChannelAccount>> FinanceChannelAccountsViewModel::fetch()
{
    // Details cached before a list reload could be up to 300 s older than the new list, so they go
    // first.
    details_.clear();
    RemoteFinanceRepository* repository = repository_;
    co_return co_await repository->channelAccounts();
}

QCoro::Task<FinanceChannelAccount> FinanceChannelAccountsViewModel::detail(DomainId id)
{
    RemoteFinanceRepository* repository = repository_;
    // The id is the cache key. The loader captures the repository pointer and not this, so it does
    // not depend on the view model.
    co_return co_await details_.read([repository, id] { return repository->channelAccount(id); }, id);
}

QCoro::Task<void> FinanceChannelAccountsViewModel::setEnabled(FinanceChannelAccount account, bool enabled)
{
    // A refused call ends quietly, without an exception. Enabling an account whose enabled is
    // already true sends nothing.
    if (!canEdit_ || loading() || account.enabled == enabled) {
        co_return;
    }
    RemoteFinanceRepository* repository = repository_;
    QPointer<FinanceChannelAccountsViewModel> self(this);
    // expected_updated_at names the state the caller was looking at, which lets a stale change
    // come back as a conflict.
    const Json body{{"status", enabled ? "ENABLED" : "DISABLED"},
                    {"expected_updated_at", account.updatedAt.toStdString()}};
    const DomainId id = account.id;
    // coroutine-closure: kept alive by mutate
    co_await mutate([repository, self, body, id]() -> QCoro::Task<void> {
        // The exception is kept and handled after the try block, because co_await is not allowed
        // inside a catch handler and the refresh needs it.
        std::exception_ptr failure;
        try {
            co_await repository->setChannelAccountStatus(id, body);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Someone else changed the account: show its state before the message.
            if (self && isConflict(failure)) {
                co_await self->refresh();
            }
            // Rethrown even after a successful refresh, so mutate still sees the change as failed.
            std::rethrow_exception(failure);
        }
    });
}

QCoro::Task<std::optional<FinancePaymentAccountMark>> FinanceChannelAccountsViewModel::setPaymentAccount(
    DomainId id, bool value, QString version)
{
    if (!canEdit_) {
        co_return std::nullopt;
    }
    RemoteFinanceRepository* repository = repository_;
    QPointer<FinanceChannelAccountsViewModel> self(this);
    // The closure returns nothing, so the mark travels out through this shared slot, which both
    // the closure and this coroutine hold.
    auto answer = std::make_shared<std::optional<FinancePaymentAccountMark>>();
    const Json body{{"payment_account", value}, {"expected_updated_at", version.toStdString()}};
    // coroutine-closure: kept alive by mutate
    const bool done = co_await mutate([repository, self, body, id, answer]() -> QCoro::Task<void> {
        // Marking one account unmarks another: no cached account is current.
        if (self) {
            self->details_.clear();
        }
        std::exception_ptr failure;
        try {
            answer->emplace(co_await repository->setPaymentAccount(id, body));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (self && isConflict(failure)) {
                co_await self->refresh();
            }
            std::rethrow_exception(failure);
        }
    });
    // The slot is read only after mutate reports success; otherwise the caller gets none.
    co_return done ? *answer : std::nullopt;
}

QCoro::Task<bool> FinanceChannelAccountsViewModel::save(std::optional<FinanceChannelAccount> account,
                                                        std::optional<Json> body, std::optional<bool> autoReceipt,
                                                        std::optional<bool> autoSync, std::optional<QString> version,
                                                        std::optional<FinanceFlowSummary> sourceFlow,
                                                        const PaymentSyncEditor* sync)
{
    // Only the account body needs canEdit_. A save with just sync data is judged by canEditConfig
    // below.
    if (body && !canEdit_) {
        co_return false;
    }
    if (sync != nullptr) {
        // Passing this check also proves that account is set, which the sync path further down
        // relies on when it dereferences it.
        const bool sameChannel = account && sync->channel() != nullptr && sync->channel()->code == account->channelType;
        if (!sameChannel || !canEditConfig(account)) {
            co_return false;
        }
    }
    if (account) {
        details_.invalidate(account->id);
    }
    std::optional<Json> request = body;
    // An existing account is stamped with the version given, or else its own updatedAt. A new
    // account has no earlier state and gets no stamp here.
    if (request && account) {
        (*request)["expected_updated_at"] = version.value_or(account->updatedAt).toStdString();
    }
    RemoteFinanceRepository* repository = repository_;

    if (sync == nullptr) {
        // Nothing to send counts as a successful save.
        if (!request) {
            co_return true;
        }
        if (sourceFlow) {
            // A flow can only start a new account, and only when there is a callback to link the
            // two.
            if (account || !afterLinked_) {
                co_return false;
            }
            // created carries the flow's id and time for the server, while sent keeps the plain
            // account body for the callback.
            Json created = withKey(*request, "source_flow_id", sourceFlow->id.value().toStdString());
            created["expected_updated_at"] = foundation::AppTime::toApi(sourceFlow->updatedAt).toStdString();
            const AfterLinked afterLinked = afterLinked_;
            const FinanceFlowSummary flow = *sourceFlow;
            const Json sent = *request;
            co_return co_await mutate(
                // coroutine-closure: kept alive by mutate
                [repository, created, afterLinked, flow, sent]() -> QCoro::Task<void> {
                    // The callback runs inside the same mutation and needs the new id, so it
                    // follows the save; an exception from it reaches mutate like a failed save.
                    const auto id = co_await repository->saveChannelAccount(std::nullopt, created);
                    co_await afterLinked(flow, id, sent);
                },
                {.refreshAfter = false});
        }
        // No id means create, an id means update.
        const std::optional<DomainId> id = account ? std::optional<DomainId>(account->id) : std::nullopt;
        const Json sent = *request;
        // coroutine-closure: kept alive by mutate
        co_return co_await mutate([repository, id, sent]() -> QCoro::Task<void> {
            co_await repository->saveChannelAccount(id, sent);
        });
    }

    // Copied now: the editor may go before the request ends.
    Json form = Json::object();
    if (request) {
        form["channel"] = *request;
    }
    const Json payload = sync->payload(autoReceipt, autoSync);
    for (const auto& [key, value] : payload.items()) {
        form[key] = value;
    }
    // The version given wins, then the sync record's time, then the account's. With no version, an
    // account at T1 and a sync record at T2, the form says T2 while the nested channel body says
    // T1.
    QString expected = account->updatedAt;
    if (version) {
        expected = *version;
    } else if (sync->account()) {
        expected = sync->account()->updatedAt;
    }
    form["expected_updated_at"] = expected.toStdString();
    foundation::FormFiles files;
    for (const auto& [key, file] : sync->files()) {
        files.emplace_back(key, QList<foundation::PickedFile>{file});
    }
    const QString channelType = account->channelType;
    const DomainId id = account->id;
    // coroutine-closure: kept alive by mutate
    co_return co_await mutate([repository, channelType, id, form, files]() -> QCoro::Task<void> {
        co_await repository->saveSyncAccount(channelType, id, form, files);
    });
}

QCoro::Task<std::optional<PaymentSyncAccount>> FinanceChannelAccountsViewModel::syncConfig(FinanceChannelAccount account)
{
    // The account's own adminPaymentConfig flag opens its configuration even without the general
    // read right.
    if (!canReadSync_ && !account.adminPaymentConfig) {
        throw foundation::ApiFailure(QStringLiteral("无权查看同步配置"));
    }
    RemoteFinanceRepository* repository = repository_;
    const QList<PaymentSyncAccount> entries = co_await repository->syncAccounts(account.channelType, account.id);
    if (entries.isEmpty()) {
        co_return std::nullopt;
    }
    if (entries.size() > 1) {
        // With several records there is no rule for choosing one, so the call fails instead of
        // taking the first.
        throw foundation::ApiFailure(QStringLiteral("同步配置不唯一，请联系管理员"));
    }
    // The entry's id is the settings record's own; the account it names and the
    // merchant tie it to this account, since two accounts may share a merchant.
    const PaymentSyncAccount& entry = entries.front();
    if (entry.channelAccountId != account.id || entry.merchantId != account.accountNo) {
        throw foundation::ApiFailure(QStringLiteral("渠道账号已变更，请刷新后重试"));
    }
    co_return entry;
}

bool FinanceChannelAccountsViewModel::canEditConfig(const std::optional<FinanceChannelAccount>& account) const
{
    // The edit right alone is not enough; it counts only together with the read right. Without an
    // account, as for one still being created, these two rights decide alone.
    if (canReadSync_ && canEditSync_) {
        return true;
    }
    return account && account->adminPaymentConfig;
}

void FinanceChannelAccountsViewModel::dispose()
{
    details_.clear();
    ResourceViewModel::dispose();
}

} // namespace finance
