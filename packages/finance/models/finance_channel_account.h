#pragma once

#include "finance/models/finance_reading.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace finance {

// One account at a payment channel (Alipay, WeChat Pay, a bank).
struct FinanceChannelAccount {
    DomainId id{QStringLiteral("1")};
    QString channelType;
    QString shortName;
    QString accountName;
    QString accountNo;
    QString loginAccount;
    QString bankName;
    QString mobile;
    QString holderName;
    QString updatedAt;  // the server's text byte for byte; sent back as the version
    bool enabled = false;
    bool alipayConfigured = false;
    bool wxpayConfigured = false;
    bool paymentAccount = false;
    bool adminPaymentConfig = false;

    static FinanceChannelAccount fromJson(const Json& object);

    QString displayNumber() const;
    QString label() const;

    friend bool operator==(const FinanceChannelAccount&, const FinanceChannelAccount&) = default;
};

// The bill-sync settings of one channel account at one channel. It carries
// no key material: `configuredFiles` names what the server holds.
struct PaymentSyncAccount {
    DomainId id{QStringLiteral("1")};
    std::optional<DomainId> channelAccountId;  // the account the settings belong to
    QString merchantId;
    QString appId;
    QString serialNo;
    QString publicKeyId;
    QStringList configuredFiles;
    bool autoSync = false;
    bool autoReceipt = false;
    QString updatedAt;

    static PaymentSyncAccount fromJson(const Json& object);

    friend bool operator==(const PaymentSyncAccount&, const PaymentSyncAccount&) = default;
};

// One credential input of a bill-sync channel with the files that go with it.
struct PaymentSyncFieldGroup {
    QString field;
    std::vector<std::pair<QString, QString>> files;  // file key → label, in order
    std::optional<QString> hint;
    QString key;
    QString label;
    int maxLength = 0;
    bool numeric = false;
    QRegularExpression pattern;
    QString PaymentSyncAccount::*savedValue = nullptr;

    QString savedValueOf(const PaymentSyncAccount& account) const { return account.*savedValue; }
};

struct PaymentSyncChannel {
    QString code;
    QString pathSegment;
    QString validationMessage;
    QString credentialError;
    std::vector<PaymentSyncFieldGroup> fields;

    static const PaymentSyncChannel& alipay();
    static const PaymentSyncChannel& wxpay();
    // alipay, then wxpay.
    static const std::vector<const PaymentSyncChannel*>& all();
    // Exact, case-sensitive; BANK and unknown codes have no bill sync.
    static const PaymentSyncChannel* find(const QString& code);
};

} // namespace finance
