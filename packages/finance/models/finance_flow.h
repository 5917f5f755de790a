#pragma once

#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_reading.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace finance {

// One row of the flow list.
struct FinanceFlowSummary {
    DomainId id{QStringLiteral("1")};
    QString recordType;
    std::optional<DomainId> categoryId;
    QString categoryCode;
    QString categoryName;
    QString paymentChannel;
    Instant paidAt{};
    std::optional<DomainId> iconAssetId;
    QString iconUrl;
    QString title;
    FinanceMoney amount;
    bool hasRefund = false;
    QString reimbursementStatus;
    QString taxStatus;
    QString invoiceStatus;
    Instant updatedAt{};
    std::optional<QString> accountShortName;
    std::optional<QString> accountChannel;
    QString ownName;
    QString ownNumber;

    static FinanceFlowSummary fromJson(const Json& object);

    bool income() const { return recordType == QStringLiteral("INCOME"); }
    // Still needs work: no category, or a status not filled in.
    bool pending() const;
    QString displayChannel() const { return accountChannel.value_or(paymentChannel); }

    friend bool operator==(const FinanceFlowSummary&, const FinanceFlowSummary&) = default;
};

// The statement data a payment channel delivered for a flow.
struct FinanceChannelRawData {
    QString channel;
    QString merchantId;
    Instant capturedAt{};
    QList<Json> records;
    bool fromFile = false;
    QString prettyJson;  // the whole object, two-space indent, server's key order

    static FinanceChannelRawData fromJson(const Json& object);

    friend bool operator==(const FinanceChannelRawData&, const FinanceChannelRawData&) = default;
};

// A parent or child flow listed with a flow.
struct FinanceRelatedFlow {
    DomainId id{QStringLiteral("1")};
    QString title;
    bool income = false;
    FinanceMoney amount;
    Instant paidAt{};

    static FinanceRelatedFlow fromJson(const Json& object);

    friend bool operator==(const FinanceRelatedFlow&, const FinanceRelatedFlow&) = default;
};

// The full record of one flow: its own keys are read before the summary's.
struct FinanceFlow : FinanceFlowSummary {
    std::optional<FinanceChannelRawData> channelRawData;
    std::optional<FinanceChannelAccount> channelAccount;
    QList<DomainId> parentIds;
    QList<FinanceRelatedFlow> children;
    QString payerName;
    QString payerAccount;
    QString payerId;
    QString payeeName;
    QString payeeAccount;
    QString payeeId;
    QList<DomainId> invoiceAssetIds;
    QStringList parentNumbers;
    QList<DomainId> paymentAssetIds;
    QList<DomainId> reimbursementAssetIds;
    QString channelTransNo;
    QString channelRefundNo;
    QString remark;
    std::optional<DomainId> operatorId;
    QString operatorUsername;
    QString operatorNickname;
    std::optional<DomainId> updatedById;
    QString updatedByUsername;
    QString updatedByNickname;
    Instant createdAt{};

    static FinanceFlow fromJson(const Json& object);

    // The linked channel account stands for the own party.
    QString displayPayeeName() const;
    QString displayPayeeAccount() const;
    QString displayPayerName() const;
    QString displayPayerAccount() const;

    friend bool operator==(const FinanceFlow&, const FinanceFlow&) = default;
};

// A flow the flow form offers as a parent to link.
struct FinanceRelatedFlowOption {
    DomainId id{QStringLiteral("1")};
    QString title;
    bool income = false;
    FinanceMoney amount;
    QString key;  // order number, or order number:refund request number

    static FinanceRelatedFlowOption fromJson(const Json& object);

    friend bool operator==(const FinanceRelatedFlowOption&, const FinanceRelatedFlowOption&) = default;
};

// A counterparty account that the flow form remembers.
struct FinanceFlowAccount {
    DomainId id{QStringLiteral("1")};
    QString name;
    QString account;

    static FinanceFlowAccount fromJson(const Json& object);
    bool matches(const QString& otherName, const QString& otherAccount) const
    {
        return name == otherName && account == otherAccount;
    }

    friend bool operator==(const FinanceFlowAccount&, const FinanceFlowAccount&) = default;
};

// One choice of the flow list's channel-account filter.
struct FinanceChannelFilterOption {
    QString accountKey;
    std::optional<DomainId> channelAccountId;
    QString channelType;
    QString partyName;
    QString shortName;
    QString accountNo;
    std::optional<QString> accountTail;
    std::optional<QString> status;  // present for a registered channel account

    static FinanceChannelFilterOption fromJson(const Json& object);
    QString summary() const;

    friend bool operator==(const FinanceChannelFilterOption&, const FinanceChannelFilterOption&) = default;
};

struct FinanceProofKind {
    QString apiKey;
    QString label;
    QString draftKey;

    static const FinanceProofKind& payment();
    static const FinanceProofKind& invoice();
    static const FinanceProofKind& reimbursement();
    // payment, invoice, reimbursement.
    static const std::array<const FinanceProofKind*, 3>& all();

    friend bool operator==(const FinanceProofKind&, const FinanceProofKind&) = default;
};

// One proof attachment of the flow form.
struct FinanceProofFile {
    std::optional<DomainId> id;        // an uploaded proof
    std::optional<QString> localKey;   // a file picked for a flow not yet saved
    QString label;
    std::optional<QByteArray> bytes;   // while held locally

    bool isImage() const;

    friend bool operator==(const FinanceProofFile&, const FinanceProofFile&) = default;
};

// One rendered page of a proof: an image to fetch or the image itself.
struct FinanceProofPreview {
    std::int64_t pages = 1;
    std::optional<QString> url;
    std::optional<QByteArray> image;

    static FinanceProofPreview fromJson(const Json& object);

    friend bool operator==(const FinanceProofPreview&, const FinanceProofPreview&) = default;
};

// What the user typed, or what one import row holds; unchecked.
struct FinanceFlowDraft {
    QString recordType;
    QString categoryCode;
    QString channel;
    QString title;
    QString amount;
    QString paidAt;
    QString payerName;
    QString payerAccount;
    QString payerId;
    QString payeeName;
    QString payeeAccount;
    QString payeeId;
    QString payerBankName;
    QString payeeBankName;
    QString reimbursementStatus;
    QString taxStatus;
    QString invoiceStatus;
    QString invoiceProofIds;
    QString paymentProofIds;
    QString reimbursementProofIds;
    QString channelTransNo;
    QString channelRefundNo;
    QString remark;
    std::optional<DomainId> categoryId;
    std::optional<DomainId> channelAccountId;

    friend bool operator==(const FinanceFlowDraft&, const FinanceFlowDraft&) = default;
};

} // namespace finance
