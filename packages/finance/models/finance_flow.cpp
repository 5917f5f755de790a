/*
 * Builds finance flows, their raw channel data, related flows, filter options and proof previews
 * from JSON, and derives the texts shown for them. A full flow reads its own members and then has
 * the summary reader fill its base part from the same object. Several values have fallbacks, to
 * another key or to the linked channel account. Which side of a flow is the user's own depends on
 * its type: the payee for income, the payer otherwise.
 */
#include "finance/models/finance_flow.h"

#include "finance/models/finance_codes.h"
#include "foundation/core/format_failure.h"

#include <QRegularExpression>

namespace finance {

using foundation::FormatFailure;

namespace {

const QString kIncome = QStringLiteral("INCOME");

// The fallback of account_short_name / account_channel: the linked account's member.
std::optional<QString> accountMember(const Json& object, std::string_view own, std::string_view nested)
{
    if (auto value = readOptionalText(object, own)) {
        return value;
    }
    const Json& account = foundation::jsonMember(object, "channel_account");
    if (account.is_null()) {
        return std::nullopt;
    }
    return readOptionalText(foundation::jsonObject(account), nested);
}

bool incomeByType(const Json& object)
{
    // A pointer is used because a reference could not be moved on to the second key. Anything but
    // the exact string "INCOME" counts as not income, including a value that is not a string.
    const Json* type = &foundation::jsonMember(object, "finance_type");
    if (type->is_null()) {
        type = &foundation::jsonMember(object, "record_type");
    }
    return type->is_string() && type->get_ref<const std::string&>() == "INCOME";
}

} // namespace

FinanceFlowSummary FinanceFlowSummary::fromJson(const Json& object)
{
    FinanceFlowSummary s;
    s.id = readId(object, "id");
    s.recordType = hasKey(object, "finance_type") ? readText(object, "finance_type") : readText(object, "record_type");
    s.categoryId = readOptionalId(object, "category_id");
    // Code and name stand in for each other. With only a category_name the code takes that name,
    // and with only a category_code the name takes that code.
    s.categoryCode = hasKey(object, "category_code") ? readTextOrEmpty(object, "category_code")
                                                     : readTextOrEmpty(object, "category_name");
    if (auto name = readOptionalText(object, "category_name")) {
        s.categoryName = *name;
    } else {
        s.categoryName = readTextOrEmpty(object, "category_code");
    }
    // Stored in current form, so a flow delivered with WECHAT carries WXPAY.
    s.paymentChannel = financeChannelCode(readText(object, "payment_channel"));
    s.paidAt = readInstant(object, "paid_at");
    s.iconAssetId = readOptionalId(object, "icon_asset_id");
    s.iconUrl = readTextOrEmpty(object, "icon_url");
    s.title = readText(object, "title");
    s.amount = readMoney(object, "amount");
    s.hasRefund = readTrueFlag(object, "has_refund");
    s.reimbursementStatus = readTextOrEmpty(object, "reimbursement_status");
    s.taxStatus = readTextOrEmpty(object, "tax_status");
    s.invoiceStatus = readTextOrEmpty(object, "invoice_status");
    s.updatedAt = readInstant(object, "updated_at");
    s.accountShortName = accountMember(object, "account_short_name", "short_name");
    s.accountChannel = accountMember(object, "account_channel", "channel_type");
    // Picks the side the fallbacks below read: payee keys for income, payer keys otherwise.
    const bool income = incomeByType(object);
    if (auto name = readOptionalText(object, "own_name")) {
        s.ownName = *name;
    } else {
        s.ownName = readTextOrEmpty(object, income ? "payee_name" : "payer_name");
    }
    if (auto number = readOptionalText(object, "own_number")) {
        s.ownNumber = *number;
    } else {
        // The id is tried before the account. Trimming comes before the test, so a payee_id of
        // blanks counts as empty and a payee_account of " 123 " then gives "123". An own_number is
        // taken as it is, without trimming.
        s.ownNumber = readTextOrEmpty(object, income ? "payee_id" : "payer_id").trimmed();
        if (s.ownNumber.isEmpty()) {
            s.ownNumber = readTextOrEmpty(object, income ? "payee_account" : "payer_account").trimmed();
        }
    }
    return s;
}

// A flow is pending while its category or any of the three statuses is missing. Either a category
// id or a code is enough, and because fromJson fills the code from the name, a flow read with just
// a category name counts as categorised.
bool FinanceFlowSummary::pending() const
{
    const bool categorised = categoryId.has_value() || !categoryCode.isEmpty();
    return !(categorised && !reimbursementStatus.isEmpty() && !taxStatus.isEmpty() && !invoiceStatus.isEmpty());
}

FinanceChannelRawData FinanceChannelRawData::fromJson(const Json& object)
{
    // Matches a fraction of four or more digits and captures the dot with the first three.
    // "05.123456Z" becomes "05.123Z"; the rest is cut, not rounded, and a fraction of up to three
    // digits is left alone.
    static const QRegularExpression longFraction(QStringLiteral("(\\.[0-9]{3})[0-9]+"));
    FinanceChannelRawData raw;
    raw.channel = readText(object, "channel");
    raw.merchantId = readText(object, "merchant_id");
    QString captured = readText(object, "captured_at");
    // Channels deliver microseconds; the instant reader takes at most milliseconds.
    const auto match = longFraction.match(captured);
    if (match.hasMatch()) {
        captured.replace(match.capturedStart(), match.capturedLength(), match.captured(1));
    }
    raw.capturedAt = foundation::AppTime::parseInstant(captured);
    for (const Json& record : readList(object, "records")) {
        raw.records.append(foundation::jsonObject(record));
    }
    const Json& source = foundation::jsonMember(object, "source");
    // Any source other than the string "FILE", null included, simply leaves this false.
    raw.fromFile = source.is_string() && source.get_ref<const std::string&>() == "FILE";
    // Dumps the whole object with an indent of two, so it also shows keys that are not read here,
    // and captured_at with all its original digits.
    raw.prettyJson = QString::fromStdString(object.dump(2));
    return raw;
}

FinanceRelatedFlow FinanceRelatedFlow::fromJson(const Json& object)
{
    FinanceRelatedFlow flow;
    flow.id = readId(object, "id");
    flow.title = readText(object, "title");
    // Any other type, not just an expense, is treated as not income.
    flow.income = readText(object, "finance_type") == kIncome;
    flow.amount = readMoney(object, "amount");
    flow.paidAt = readInstant(object, "paid_at");
    return flow;
}

FinanceFlow FinanceFlow::fromJson(const Json& object)
{
    FinanceFlow f;
    const Json& raw = foundation::jsonMember(object, "channel_raw_data");
    // Raw data and the linked account are optional; when null, their members keep their defaults.
    if (!raw.is_null()) {
        f.channelRawData = FinanceChannelRawData::fromJson(foundation::jsonObject(raw));
    }
    // The result is dropped; the flow does not store the tenant.
    readId(object, "tenant_id");
    const Json& account = foundation::jsonMember(object, "channel_account");
    if (!account.is_null()) {
        f.channelAccount = FinanceChannelAccount::fromJson(foundation::jsonObject(account));
    }
    f.parentIds = readIds(readListOrEmpty(object, "parent_ids"));
    for (const Json& child : readListOrEmpty(object, "children")) {
        f.children.append(FinanceRelatedFlow::fromJson(foundation::jsonObject(child)));
    }
    f.payerName = readTextOrEmpty(object, "payer_name");
    f.payerAccount = readTextOrEmpty(object, "payer_account");
    f.payerId = readTextOrEmpty(object, "payer_id");
    f.payeeName = readTextOrEmpty(object, "payee_name");
    f.payeeAccount = readTextOrEmpty(object, "payee_account");
    f.payeeId = readTextOrEmpty(object, "payee_id");
    readTextOrEmpty(object, "payer_bank_name");
    readTextOrEmpty(object, "payee_bank_name");
    f.invoiceAssetIds = readIds(readList(object, "invoice_asset_ids"));
    // Each element yields one entry, so the list keeps its length: null becomes an empty string, a
    // string is taken as it is, and anything else becomes its JSON text, as 123 becomes "123".
    for (const Json& number : readListOrEmpty(object, "parent_transaction_nos")) {
        if (number.is_null()) {
            f.parentNumbers.append(QString());
        } else if (number.is_string()) {
            f.parentNumbers.append(QString::fromStdString(number.get_ref<const std::string&>()));
        } else {
            f.parentNumbers.append(QString::fromStdString(number.dump()));
        }
    }
    f.paymentAssetIds = readIds(readListOrEmpty(object, "payment_asset_ids"));
    f.reimbursementAssetIds = readIds(readListOrEmpty(object, "reimbursement_asset_ids"));
    f.channelTransNo = readTextOrEmpty(object, "channel_trans_no");
    f.channelRefundNo = readTextOrEmpty(object, "channel_refund_no");
    readTextOrEmpty(object, "dedupe_key");
    f.remark = readTextOrEmpty(object, "remark");
    f.operatorId = readOptionalId(object, "operator_id");
    f.operatorUsername = readTextOrEmpty(object, "operator_username");
    f.operatorNickname = readTextOrEmpty(object, "operator_nickname");
    f.updatedById = readOptionalId(object, "updated_by");
    f.updatedByUsername = readTextOrEmpty(object, "updated_by_username");
    f.updatedByNickname = readTextOrEmpty(object, "updated_by_nickname");
    f.createdAt = readInstant(object, "created_at");
    // Assigns through the base reference, so only the summary part is replaced and the members set
    // above stay.
    static_cast<FinanceFlowSummary&>(f) = FinanceFlowSummary::fromJson(object);
    return f;
}

// The four display methods follow one rule: the user's own side shows the linked channel account
// when there is one, and the other side shows the text delivered with the flow. For income the own
// side is the payee. An account with an empty name does not fall back to payeeName.
QString FinanceFlow::displayPayeeName() const
{
    return income() && channelAccount ? channelAccount->accountName : payeeName;
}

QString FinanceFlow::displayPayeeAccount() const
{
    // displayNumber prefers the login account over the account number.
    return income() && channelAccount ? channelAccount->displayNumber() : payeeAccount;
}

QString FinanceFlow::displayPayerName() const
{
    // The mirror of the payee case: the linked account stands in for the payer when the flow is
    // not income.
    return !income() && channelAccount ? channelAccount->accountName : payerName;
}

QString FinanceFlow::displayPayerAccount() const
{
    return !income() && channelAccount ? channelAccount->displayNumber() : payerAccount;
}

FinanceRelatedFlowOption FinanceRelatedFlowOption::fromJson(const Json& object)
{
    FinanceRelatedFlowOption option;
    option.id = readId(object, "id");
    option.title = readText(object, "title");
    option.income = readText(object, "finance_type") == kIncome;
    option.amount = readMoney(object, "amount");
    QStringList parts;
    // Joins the numbers that are present: "T1" and "R1" give "T1:R1", "T1" alone stays "T1", and
    // neither gives an empty key. Skipping empty parts avoids a dangling ":", which
    // isFinanceParentReference would refuse. The order matters too, transaction number before
    // refund number.
    for (const char* key : {"channel_trans_no", "channel_refund_no"}) {
        const QString part = readTextOrEmpty(object, key);
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    option.key = parts.join(u':');
    return option;
}

FinanceFlowAccount FinanceFlowAccount::fromJson(const Json& object)
{
    FinanceFlowAccount account;
    account.id = readId(object, "id");
    account.name = readText(object, "name");
    account.account = readTextOrEmpty(object, "account");
    return account;
}

FinanceChannelFilterOption FinanceChannelFilterOption::fromJson(const Json& object)
{
    FinanceChannelFilterOption option;
    option.accountKey = readText(object, "account_key");
    option.channelAccountId = readOptionalId(object, "channel_account_id");
    option.channelType = readText(object, "channel_type");
    // Name, short name and number are trimmed here so that summary() can use isEmpty to treat
    // blanks as missing. The tail is kept as read.
    option.partyName = readText(object, "party_name").trimmed();
    option.shortName = readTextOrEmpty(object, "short_name").trimmed();
    option.accountNo = readTextOrEmpty(object, "account_no").trimmed();
    option.accountTail = readOptionalText(object, "account_tail");
    option.status = readOptionalText(object, "status");
    return option;
}

// The first rule that fits wins: the short name, then a notice that it is missing if the option
// has a status, then the party with the best number known. Only the presence of a status matters,
// not its text. With no name and a tail of "1234" the result is "未填写姓名 · 尾号1234".
QString FinanceChannelFilterOption::summary() const
{
    if (!shortName.isEmpty()) {
        return shortName;
    }
    if (status) {
        return QStringLiteral("未填写简称");
    }
    const QString party = partyName.isEmpty() ? QStringLiteral("未填写姓名") : partyName;
    if (!accountNo.isEmpty()) {
        return party + QStringLiteral(" · ") + accountNo;
    }
    if (accountTail && !accountTail->isEmpty()) {
        return party + QStringLiteral(" · 尾号") + *accountTail;
    }
    return party + QStringLiteral(" · 未填写账号");
}

// Each proof kind is one shared object that lives until the program ends, so all() can hand out
// plain pointers to them.
const FinanceProofKind& FinanceProofKind::payment()
{
    static const FinanceProofKind kind{QStringLiteral("payment_cert"), QStringLiteral("支付凭证"),
                                       QStringLiteral("payments")};
    return kind;
}

const FinanceProofKind& FinanceProofKind::invoice()
{
    static const FinanceProofKind kind{QStringLiteral("invoice_cert"), QStringLiteral("发票凭证"),
                                       QStringLiteral("invoices")};
    return kind;
}

const FinanceProofKind& FinanceProofKind::reimbursement()
{
    static const FinanceProofKind kind{QStringLiteral("reimbursement_cert"), QStringLiteral("报销凭证"),
                                       QStringLiteral("reimbursements")};
    return kind;
}

const std::array<const FinanceProofKind*, 3>& FinanceProofKind::all()
{
    // The order is fixed: payment, invoice, reimbursement.
    static const std::array<const FinanceProofKind*, 3> kinds{&payment(), &invoice(), &reimbursement()};
    return kinds;
}

// Judges by the label's extension, not by the content, and answers false while there are no bytes.
// "scan.old.PNG" counts as an image through its last part in lower case. A label without a dot is
// compared whole, so plain "png" counts too.
bool FinanceProofFile::isImage() const
{
    if (!bytes) {
        return false;
    }
    const auto dot = label.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? label : label.mid(dot + 1)).toLower();
    static const QStringList images{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    return images.contains(extension);
}

FinanceProofPreview FinanceProofPreview::fromJson(const Json& object)
{
    const auto pages = readInteger(object, "pages");
    auto url = readOptionalText(object, "url");
    const auto image = readOptionalText(object, "image");
    // Equal has_value() results mean both or neither were given. A preview needs exactly one of
    // url and image, and at least one page.
    if (pages < 1 || url.has_value() == image.has_value()) {
        throw FormatFailure(QStringLiteral("凭证预览数据无效"));
    }
    FinanceProofPreview preview;
    preview.pages = pages;
    preview.url = std::move(url);
    if (image) {
        // The abort option makes the first illegal character an error; by default the decoder
        // would skip it and return damaged image bytes.
        auto decoded = QByteArray::fromBase64Encoding(image->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // toLatin1 would turn non-Latin-1 characters into "?", which the decoder refuses too.
        if (!decoded) {
            throw FormatFailure(QStringLiteral("凭证预览图片不是有效的 Base64"));
        }
        preview.image = *decoded;
    }
    return preview;
}

} // namespace finance
