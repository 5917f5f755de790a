/*
 * Reads channel accounts and their bill-sync settings from JSON, and defines the credential inputs
 * that Alipay and WeChat Pay need for bill sync. Each channel definition is built on first use and
 * then shared by reference. Its field groups point at members of PaymentSyncAccount, so generic
 * code can fetch the saved value for an input without knowing the channel. Lookup by code goes
 * through the list of all channels.
 */
#include "finance/models/finance_channel_account.h"

#include "finance/models/finance_codes.h"

namespace finance {

FinanceChannelAccount FinanceChannelAccount::fromJson(const Json& object)
{
    auto id = readId(object, "id");
    auto channelType = readText(object, "channel_type");
    auto shortName = readText(object, "short_name");
    auto accountName = readText(object, "account_name");
    // The result is dropped; no member holds the account tail.
    readOptionalText(object, "account_tail");
    auto accountNo = readTextOrEmpty(object, "account_no");
    auto loginAccount = readTextOrEmpty(object, "login_account");
    auto bankName = readTextOrEmpty(object, "bank_name");
    auto mobile = readTextOrEmpty(object, "mobile");
    auto holderName = readTextOrEmpty(object, "holder_name");
    const bool paymentAccount = readTrueFlag(object, "payment_account");
    const bool alipayConfigured = readTrueFlag(object, "alipay_configured");
    const bool wxpayConfigured = readTrueFlag(object, "wxpay_configured");
    const bool adminPaymentConfig = readTrueFlag(object, "admin_payment_config");
    // Only the exact text "ENABLED" enables the account; any other status leaves it disabled.
    const bool enabled = readText(object, "status") == QStringLiteral("ENABLED");
    auto updatedAt = readText(object, "updated_at");
    // Values are matched to members by position, in the order the struct declares them.
    // Neighbouring members share a type, so a swap of two strings or two flags would still
    // compile; change this list and the struct together.
    return FinanceChannelAccount{std::move(id),       std::move(channelType), std::move(shortName),
                                 std::move(accountName), std::move(accountNo), std::move(loginAccount),
                                 std::move(bankName), std::move(mobile),      std::move(holderName),
                                 std::move(updatedAt), enabled,               alipayConfigured,
                                 wxpayConfigured,     paymentAccount,        adminPaymentConfig};
}

// The login account is preferred and returned trimmed. If it is empty or only white space, the
// account number is returned just as it was read.
QString FinanceChannelAccount::displayNumber() const
{
    const QString login = loginAccount.trimmed();
    return login.isEmpty() ? accountNo : login;
}

QString FinanceChannelAccount::label() const
{
    // An account of type ALIPAY with short name "A" reads "支付宝 · A"; a type without a known label
    // shows its code.
    return financeChannelLabel(channelType) + QStringLiteral(" · ") + shortName;
}

PaymentSyncAccount PaymentSyncAccount::fromJson(const Json& object)
{
    auto id = readId(object, "id");
    auto channelAccountId = readOptionalId(object, "channel_account_id");
    auto merchantId = readText(object, "merchant_id");
    readText(object, "merchant_name");
    auto appId = readTextOrEmpty(object, "app_id");
    auto serialNo = readTextOrEmpty(object, "serial_no");
    auto publicKeyId = readTextOrEmpty(object, "public_key_id");
    QStringList configured;
    // The object needs a name of its own: items() refers to it, and a temporary would be gone
    // before the loop body ran.
    const Json status = readObject(object, "credential_status");
    for (const auto& [key, value] : status.items()) {
        // Only a JSON true counts as configured. An entry such as "app_private_key": true adds
        // that key to the list; false, null or the string "true" adds nothing.
        if (value.is_boolean() && value.get<bool>()) {
            configured.append(QString::fromStdString(key));
        }
    }
    const bool autoSync = foundation::jsonBool(object, "auto_sync");
    const bool autoReceipt = readTrueFlag(object, "auto_receipt");
    auto updatedAt = readText(object, "updated_at");
    return PaymentSyncAccount{std::move(id),        std::move(channelAccountId), std::move(merchantId), std::move(appId),
                              std::move(serialNo),  std::move(publicKeyId), std::move(configured),
                              autoSync,             autoReceipt,           std::move(updatedAt)};
}

// The static is built on the first call and lives until the program ends, so references and
// pointers to it can be kept. Group members are filled by position, and the length limit 32
// repeats the bound in the pattern, so the two have to change together.
const PaymentSyncChannel& PaymentSyncChannel::alipay()
{
    static const PaymentSyncChannel channel{
        QStringLiteral("ALIPAY"),
        QStringLiteral("alipay-accounts"),
        QStringLiteral("请输入 1 至 32 位数字 AppID"),
        QStringLiteral("凭证错误"),
        {PaymentSyncFieldGroup{QStringLiteral("app_id"),
                               {{QStringLiteral("app_private_key"), QStringLiteral("应用私钥")},
                                {QStringLiteral("app_public_key_certificate"), QStringLiteral("应用公钥证书")},
                                {QStringLiteral("alipay_public_key_certificate"), QStringLiteral("支付宝公钥证书")},
                                {QStringLiteral("alipay_root_certificate"), QStringLiteral("支付宝根证书")}},
                               QStringLiteral("选填"),
                               QStringLiteral("channel-account-app-id"),
                               QStringLiteral("AppID"),
                               32,
                               true,
                               QRegularExpression(QStringLiteral("^[0-9]{1,32}$")),
                               &PaymentSyncAccount::appId}}};
    return channel;
}

// Two inputs, each with one file and no hint. The limit 107 is the 11 characters of the prefix
// plus the 96 that may follow, and 64 matches the bound of the serial number pattern. Both
// patterns need at least one character after any prefix, so an empty input does not match.
const PaymentSyncChannel& PaymentSyncChannel::wxpay()
{
    // WeChat Pay public key ids are "PUB_KEY_ID_" followed by up to 96 characters.
    static const PaymentSyncChannel channel{
        QStringLiteral("WXPAY"),
        QStringLiteral("wxpay-accounts"),
        QStringLiteral("请填写商户 API 证书序列号和微信支付公钥 ID"),
        QStringLiteral("微信账单验证失败，请核对凭证或稍后重试"),
        {PaymentSyncFieldGroup{QStringLiteral("serial_no"),
                               {{QStringLiteral("merchant_private_key"), QStringLiteral("商户 API 证书私钥")}},
                               std::nullopt,
                               QStringLiteral("wxpay-serial"),
                               QStringLiteral("商户 API 证书序列号"),
                               64,
                               false,
                               QRegularExpression(QStringLiteral("^[A-Fa-f0-9]{1,64}$")),
                               &PaymentSyncAccount::serialNo},
         PaymentSyncFieldGroup{QStringLiteral("public_key_id"),
                               {{QStringLiteral("wechatpay_public_key"), QStringLiteral("微信支付公钥")}},
                               std::nullopt,
                               QStringLiteral("wxpay-public-id"),
                               QStringLiteral("微信支付公钥 ID"),
                               107,
                               false,
                               QRegularExpression(QStringLiteral("^PUB_KEY_ID_[A-Za-z0-9_]{1,96}$")),
                               &PaymentSyncAccount::publicKeyId}}};
    return channel;
}

// find() searches this list, so a new channel has to be added here to be found. The pointers refer
// to the shared statics and are not owned by the list.
const std::vector<const PaymentSyncChannel*>& PaymentSyncChannel::all()
{
    static const std::vector<const PaymentSyncChannel*> channels{&alipay(), &wxpay()};
    return channels;
}

// Callers have to handle nullptr. The older code WECHAT is not mapped here and finds nothing;
// financeChannelCode turns it into WXPAY first.
const PaymentSyncChannel* PaymentSyncChannel::find(const QString& code)
{
    for (const PaymentSyncChannel* channel : all()) {
        if (channel->code == code) {
            return channel;
        }
    }
    return nullptr;
}

} // namespace finance
