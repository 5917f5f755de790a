#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_flow.h"
#include "finance/view_models/catalogues/payment_sync_editor.h"
#include "foundation/core/request_cache.h"
#include "foundation/core/resource_view_model.h"

#include <QList>

#include <functional>
#include <optional>

namespace finance {

// The tenant's payment-channel accounts: the list, single accounts for the
// editor, the status and payout switches, saves (also of an account made from
// a ledger flow) and the bill-sync configuration with the rules on who may
// read and change it. One change runs at a time.
class FinanceChannelAccountsViewModel : public foundation::ResourceViewModel<QList<FinanceChannelAccount>> {
    Q_OBJECT
public:
    // Told after an account was created from a flow: the flow, the new id
    // (none when the server answered none) and the account body sent.
    using AfterLinked = std::function<QCoro::Task<void>(std::optional<FinanceFlowSummary>, std::optional<DomainId>,
                                                        std::optional<Json>)>;

    static constexpr int kDetailEntries = 16;

    FinanceChannelAccountsViewModel(RemoteFinanceRepository& repository, bool canEdit, AfterLinked afterLinked = {},
                                    bool canEditSync = false, bool canReadSync = false, QObject* parent = nullptr);
    ~FinanceChannelAccountsViewModel() override;

    bool canEdit() const noexcept { return canEdit_; }
    bool canReadSync() const noexcept { return canReadSync_; }
    bool canEditSync() const noexcept { return canEditSync_; }
    bool hasAfterLinked() const noexcept { return static_cast<bool>(afterLinked_); }

    // Shared while in flight, kept 300 s.
    QCoro::Task<FinanceChannelAccount> detail(DomainId id);
    QCoro::Task<void> setEnabled(FinanceChannelAccount account, bool enabled);
    // None when refused or failed.
    QCoro::Task<std::optional<FinancePaymentAccountMark>> setPaymentAccount(DomainId id, bool value, QString version);
    // The editor's state is read before the first suspension, so `sync` need
    // not outlive the call.
    QCoro::Task<bool> save(std::optional<FinanceChannelAccount> account, std::optional<Json> body,
                           std::optional<bool> autoReceipt, std::optional<bool> autoSync,
                           std::optional<QString> version, std::optional<FinanceFlowSummary> sourceFlow,
                           const PaymentSyncEditor* sync);
    // None: the account has no configuration yet.
    QCoro::Task<std::optional<PaymentSyncAccount>> syncConfig(FinanceChannelAccount account);
    bool canEditConfig(const std::optional<FinanceChannelAccount>& account) const;

    std::size_t cachedDetails() const { return details_.size(); }

    void dispose() override;

protected:
    QCoro::Task<QList<FinanceChannelAccount>> fetch() override;

private:
    RemoteFinanceRepository* repository_;
    bool canEdit_;
    bool canReadSync_;
    bool canEditSync_;
    AfterLinked afterLinked_;
    foundation::RequestCache<FinanceChannelAccount, DomainId> details_;
};

} // namespace finance
