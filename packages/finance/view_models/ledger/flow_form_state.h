#pragma once

// The flow entry sheet's form without its widgets: the fourteen texts, the
// record type, category, channel, linked channel account and statuses, and
// the rules that tie them together. The sheet keeps one and re-syncs its
// fields from it, so every rule can be checked without a window.

#include "finance/models/finance_category.h"
#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_flow.h"
#include "finance/view_models/ledger/finance_flow_editor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace finance {

// (account, name) of a counterparty to offer as a frequent account.
using FlowAccountEntry = std::pair<QString, QString>;

class FlowFormState {
public:
    // Drops the field error of a key (the editor's clearField).
    using ClearField = std::function<void(const QString& key)>;

    static inline const QString readingAccountText = QStringLiteral("正在读取账号…");
    static inline const QString accountChangedText = QStringLiteral("该账号已变更或停用，请重新选择");

    // The fourteen text keys in the sheet's order.
    static const QStringList& textKeys();
    // The three channel codes in the picker's order.
    static const QStringList& channels();

    // `recordType` is the editor's; `original` the stored flow being edited.
    FlowFormState(QString recordType, std::optional<FinanceFlow> original, ClearField clearField = {});

    const std::optional<FinanceFlow>& original() const { return original_; }

    // "payee" for income, "payer" for expense; the counterparty is the other.
    QString ownParty() const;
    QString counterParty() const;
    static QString partyOf(const QString& key);  // "payer", "payee" or empty

    const QString& text(const QString& key) const;
    // What the user typed, as is; no rule runs (see partyTextChanged).
    void setText(const QString& key, const QString& value);

    const QString& recordType() const { return recordType_; }
    const QString& categoryId() const { return categoryId_; }
    const QString& categoryText() const { return categoryText_; }
    const QString& channel() const { return channel_; }
    const QString& invoice() const { return invoice_; }
    const QString& reimbursement() const { return reimbursement_; }
    const QString& tax() const { return tax_; }
    const std::optional<DomainId>& accountId() const { return accountId_; }
    const QString& accountLabel() const { return accountLabel_; }
    bool linked() const { return accountId_.has_value(); }
    bool prefilling() const { return prefilling_; }

    const QList<FinanceChannelAccount>& accountChoices() const { return accountChoices_; }
    const std::optional<QString>& accountMessage() const { return accountMessage_; }
    const FinanceCategoryTree& categoryTree() const { return categoryTree_; }
    const std::optional<QString>& categoryMessage() const { return categoryMessage_; }

    // The form as the draft keeps it.
    FinanceDraftForm form() const;
    // The form of a sheet that nobody touched; computed once.
    const FinanceDraftForm& initial();
    // Takes a form (a restored draft or the initial one); missing keys come from the initial form.
    void apply(const FinanceDraftForm& form);
    void restoreCategory();

    // Loads: each start gives a generation; only the newest one's answer counts.
    int startCategoryLoad() { return ++categoryGeneration_; }
    bool categoriesLoaded(int generation, FinanceCategoryTree tree);
    bool categoriesFailed(int generation, QString message);
    int startAccountLoad() { return ++accountGeneration_; }
    bool accountsLoaded(int generation, const QList<FinanceChannelAccount>& accounts);
    bool accountsFailed(int generation, QString message);
    void clearAccountChoices() { accountChoices_.clear(); }

    // The user's choices.
    bool chooseRecordType(const QString& type);
    // A channel code or an account id of the choices; gives the account to prefill.
    std::optional<FinanceChannelAccount> selectChannel(const QString& id);
    void clearAccountSelection(bool clearParty = false);
    void setChannel(const QString& code);
    void setCategory(const QString& id);
    // key: "invoice_status", "reimbursement_status" or "tax_status".
    void setStatus(const QString& key, const QString& value);

    // Prefills: the generation to compare an answer against.
    int prefillGeneration() const { return prefillGeneration_; }
    // Marks a prefill of the linked account as started again; its generation.
    int beginPrefill();
    enum class PrefillOutcome { Applied, Stale, Refused };
    // Refused: the account changed its channel or is disabled; reload the choices, then prefillRefused.
    PrefillOutcome prefillAnswered(int generation, const FinanceChannelAccount& chosen,
                                   const FinanceChannelAccount& answer);
    bool prefillRefused(int generation);
    bool prefillFailed(int generation, QString message);
    void fillAccount(const FinanceChannelAccount& account);
    // After channel-account management: the linked account to prefill again, when still offered.
    std::optional<FinanceChannelAccount> linkedChoice() const;

    // A party text changed by typing; cancels a prefill or unlinks the counterparty's number.
    void partyTextChanged(const QString& key);
    // A frequent account chosen in a party cell.
    void pickFlowAccount(const QString& party, const QString& name, const QString& account);

    bool showTransactionNumbers() const { return channel_ != QStringLiteral("BANK"); }
    bool showSubNo() const;
    // The own party's name and account follow the linked account.
    bool locked(const QString& key) const;
    QString channelValue() const;
    QString categoryValueLabel() const;

    // What saving hands to the editor; proof ids come from the editor.
    FinanceFlowDraft draft(const std::function<QString(const FinanceProofKind&)>& proofIds) const;
    std::optional<DomainId> draftCategoryId() const;
    QList<FlowAccountEntry> flowAccountEntries() const;

    // The error a party cell shows: its own, else the missing merchant number for an account cell.
    static std::optional<QString> partyCellError(const QString& key,
                                                 const std::function<std::optional<QString>(const QString&)>& error);
    // The invoice status shows "statuses" when it has no error of its own.
    static std::optional<QString> invoiceStatusError(
        const std::function<std::optional<QString>(const QString&)>& error);

private:
    void clearField(const QString& key) const;
    void clearTransaction();
    QString& textRef(const QString& key);
    QString initialValue(const QString& key);

    QString recordType_;
    std::optional<FinanceFlow> original_;
    ClearField clearField_;
    QList<std::pair<QString, QString>> texts_;
    QString categoryId_;
    QString categoryText_;
    QString channel_;
    QString invoice_;
    QString reimbursement_;
    QString tax_;
    std::optional<DomainId> accountId_;
    QString accountLabel_;
    QList<FinanceChannelAccount> accountChoices_;
    std::optional<QString> accountMessage_;
    FinanceCategoryTree categoryTree_;
    std::optional<QString> categoryMessage_;
    bool prefilling_ = false;
    int accountGeneration_ = 0;
    int categoryGeneration_ = 0;
    int prefillGeneration_ = 0;
    std::optional<FinanceDraftForm> initial_;
};

// The paid-time field's edit filter: the text to keep after an edit from
// `before` to `after` (digits alone gain their separators; `before` refuses it).
QString financeTimeEdit(const QString& before, const QString& after);
// The completed time when it differs from `text`.
std::optional<QString> completedFinanceTime(const QString& text);
// Where the time picker starts: the typed time when it reads, lies in 2000 or later and not after now.
Instant financeTimePickerStart(const QString& text, Instant now);
// A picked time as the field writes it, with seconds.
QString financePickedTime(const foundation::WallTime& value);

} // namespace finance
