/*
 * Turns the raw texts of a flow draft into a JSON request body in two phases. First, numbered
 * rules read the draft in a fixed order and gather their failures by field key instead of stopping
 * at the first. Small parsers signal a bad value by throwing FormatFailure, which the collector
 * turns into a message under the rule's key. If anything was gathered, FieldFailures is thrown;
 * otherwise the second phase writes the cleaned values into the body. An original flow in the
 * options marks an edit and relaxes some rules, while the manual flag separates typed entries from
 * imported ones.
 */
#include "finance/models/finance_flow_body.h"

#include "finance/models/finance_codes.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace finance {

using foundation::FormatFailure;

namespace {

const QString INCOME = QStringLiteral("INCOME");
const QString COMPLETED = QStringLiteral("COMPLETED");

const QString kParentLimit = QStringLiteral("关联的渠道方订单号（关联的渠道方交易号）最多 100 个");
const QString kParentFormat =
    QStringLiteral("关联的渠道方订单号（关联的渠道方交易号）格式应为“订单号”或“订单号:退款请求号”"
                   "（支付宝退款无退款请求号写“订单号:REFUND”），每段最多 128 字且不含空白");

// Failures by field key, in the order they were first stored.
class Failures {
public:
    bool has(const QString& key) const
    {
        return std::any_of(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == key; });
    }
    void add(const QString& key, const QString& message)
    {
        // The first message stored for a key wins, so a later rule cannot hide the earlier cause.
        if (!has(key)) {
            fields_.emplace_back(key, message);
        }
    }
    void replace(const QString& key, const QString& message)
    {
        // Overwrites the message in place, so the field keeps its position in the reported order.
        for (auto& field : fields_) {
            if (field.first == key) {
                field.second = message;
                return;
            }
        }
        fields_.emplace_back(key, message);
    }
    // Runs a rule; a format failure becomes the key's message and the value none.
    template <typename Rule>
    auto check(const QString& key, Rule rule) -> std::optional<decltype(rule())>
    {
        try {
            // When the rule itself returns an optional, the result is nested: the outer level says
            // whether the rule passed, the inner one whether there was a value. An empty but
            // acceptable text is therefore an engaged outer optional, and callers that don't care
            // flatten it with value_or(std::nullopt).
            return rule();
        } catch (const FormatFailure& failure) {
            add(key, failure.message());
            return std::nullopt;
        }
    }
    const foundation::FieldFailures::Fields& fields() const { return fields_; }

private:
    foundation::FieldFailures::Fields fields_;
};

// Trimmed; none when empty. Lengths in UTF-16 units.
std::optional<QString> text(const QString& value, const QString& label, int max, bool required = false)
{
    const QString trimmed = value.trimmed();
    if (required && trimmed.isEmpty()) {
        throw FormatFailure(QStringLiteral("请填写") + label);
    }
    // The limit applies after trimming and is inclusive: with max 120, a text of 120 units plus
    // surrounding blanks passes and 121 units fail.
    if (trimmed.size() > max) {
        throw FormatFailure(label + QStringLiteral("最多 ") + QString::number(max) + QStringLiteral(" 字"));
    }
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Splits a typed list of ids. Runs of separators count as one, so "12, 15，18" gives three ids, and
// a text of commas alone gives an empty list.
QList<DomainId> proofIds(const QString& value)
{
    // Unicode white space too, the ideographic space included.
    static const QRegularExpression separators(QStringLiteral("[,，\\s]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QList<DomainId> ids;
    if (value.trimmed().isEmpty()) {
        return ids;
    }
    for (const QString& piece : value.split(separators, Qt::SkipEmptyParts)) {
        ids.append(DomainId(piece));
    }
    return ids;
}

// The set drops equal ids, so it is smaller than the list exactly when some id occurs twice.
bool hasRepeats(const QList<DomainId>& ids)
{
    return QSet<DomainId>(ids.begin(), ids.end()).size() != ids.size();
}

// Cleans the parent numbers typed by hand; idCount is how many parents were already chosen by id,
// because both kinds share one limit.
QStringList parentNumbers(const QStringList& labels, qsizetype idCount)
{
    QStringList numbers;
    for (const QString& label : labels) {
        const QString trimmed = label.trimmed();
        if (!trimmed.isEmpty() && !numbers.contains(trimmed)) {
            numbers.append(trimmed);
        }
    }
    // Counted after blanks and duplicates are dropped: 98 ids with 2 distinct numbers pass, 98
    // with 3 fail. Too many numbers are reported before a badly formed one.
    if (idCount + numbers.size() > 100) {
        throw FormatFailure(kParentLimit);
    }
    for (const QString& number : numbers) {
        if (!isFinanceParentReference(number)) {
            throw FormatFailure(kParentFormat);
        }
    }
    return numbers;
}

// An absent value becomes an explicit null, so the key still appears in the body.
Json textOrNull(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json idTexts(const QList<DomainId>& ids)
{
    Json list = Json::array();
    for (const DomainId& id : ids) {
        list.push_back(id.toJson());
    }
    return list;
}

} // namespace

Json financeFlowBody(const FinanceFlowDraft& draft, Instant now, const FinanceFlowBodyOptions& options)
{
    // Null for a new flow. The rules below must test it before reading any stored value.
    const FinanceFlow* original = options.original;
    const bool manual = options.manual;
    // Any other record type counts as outgoing in the later rules. An unknown one has already
    // failed rule 1 by then, so no body is built from it.
    const bool income = draft.recordType == INCOME;
    const bool channelPay = draft.channel == QStringLiteral("ALIPAY") || draft.channel == QStringLiteral("WXPAY");
    const bool bank = draft.channel == QStringLiteral("BANK");
    Failures failures;

    // 1
    if (!income && draft.recordType != QStringLiteral("OUTCOME")) {
        failures.replace(QStringLiteral("record_type"), QStringLiteral("请选择收支类型"));
    }
    // 2
    std::optional<QString> categoryCode;
    // A chosen category id makes the code irrelevant, so the code is not even checked then.
    if (!draft.categoryId) {
        categoryCode = failures
                           .check(QStringLiteral("category"),
                                  [&] {
                                      auto code = text(draft.categoryCode, QStringLiteral("项目分类"), 120);
                                      // Only a typed entry must name a category; an imported row
                                      // without one goes out with a null category_code.
                                      if (!code && manual) {
                                          throw FormatFailure(QStringLiteral("请选择项目分类"));
                                      }
                                      return code;
                                  })
                           .value_or(std::nullopt);
    }
    // 3
    static const QStringList channels{QStringLiteral("WXPAY"), QStringLiteral("ALIPAY"), QStringLiteral("BANK")};
    // An edit may keep the channel it was stored with even if that channel is not in the list;
    // switching to another unlisted one fails.
    if (!channels.contains(draft.channel) && !(original && original->paymentChannel == draft.channel)) {
        failures.replace(QStringLiteral("channel"), QStringLiteral("请选择支付渠道"));
    }
    // 4
    static const QStringList statuses{QString(), QStringLiteral("NO_NEED"), QStringLiteral("PENDING"), COMPLETED};
    // The three statuses share one failure key, so several bad ones still give a single message.
    bool statusesValid = true;
    for (const QString* status : {&draft.reimbursementStatus, &draft.taxStatus, &draft.invoiceStatus}) {
        if (!statuses.contains(*status)) {
            statusesValid = false;
        }
    }
    if (!statusesValid) {
        failures.replace(QStringLiteral("statuses"), QStringLiteral("请选择处理状态"));
    }
    // 5
    const auto paidAt = failures.check(QStringLiteral("paid_at"), [&] {
        const Instant instant = options.parsePaidAt(draft.paidAt);
        // A time equal to now passes; only a later one fails.
        if (instant > now) {
            throw FormatFailure(QStringLiteral("支付时间不能在未来"));
        }
        return instant;
    });
    // 6
    struct Proofs {
        QList<DomainId> payment, invoice, reimbursement;
    };
    const auto proofs = failures.check(QStringLiteral("proofs"), [&] {
        Proofs p{proofIds(draft.paymentProofIds), proofIds(draft.invoiceProofIds),
                 proofIds(draft.reimbursementProofIds)};
        // Repeats are looked for within each kind, so one id may serve both as payment and as
        // invoice proof.
        if (hasRepeats(p.payment) || hasRepeats(p.invoice) || hasRepeats(p.reimbursement)) {
            throw FormatFailure(QStringLiteral("同一类凭证不能重复"));
        }
        return p;
    });
    // 7
    if (options.checkCompletionProofs && proofs && statusesValid) {
        // Ties a status to the proofs that must back it. The first two references point into the
        // draft and the parsed proofs, which both outlive the loop; the stored status is a copy
        // because it may come from a temporary empty string. The tax status has no proof kind and
        // so no entry here.
        struct Coupling {
            const QString& status;
            const QList<DomainId>& list;
            const FinanceProofKind& kind;
            QString storedStatus;
            qsizetype storedProofs;
            QString key, newMessage, removedMessage;
        };
        const Coupling couplings[] = {
            {draft.reimbursementStatus, proofs->reimbursement, FinanceProofKind::reimbursement(),
             original ? original->reimbursementStatus : QString(), original ? original->reimbursementAssetIds.size() : 0,
             QStringLiteral("reimbursement_status"), financeCompletionProofMessage(QStringLiteral("报销"), QStringLiteral("报销凭证")),
             QStringLiteral("请补传报销凭证或修改报销状态")},
            {draft.invoiceStatus, proofs->invoice, FinanceProofKind::invoice(),
             original ? original->invoiceStatus : QString(), original ? original->invoiceAssetIds.size() : 0,
             QStringLiteral("invoice_status"), financeCompletionProofMessage(QStringLiteral("开票"), QStringLiteral("发票凭证")),
             QStringLiteral("请补传发票凭证或修改开票状态")},
        };
        for (const Coupling& c : couplings) {
            // Nothing to demand when the status is not completed, when proofs are listed, or when
            // files of this kind travel with the request.
            if (c.status != COMPLETED || !c.list.isEmpty() || options.pendingProofs.contains(c.kind)) {
                continue;
            }
            // With no proofs listed, the stored flow decides. Going from PENDING to COMPLETED gets
            // the new-completion message; a flow stored as COMPLETED with 2 proofs gets the
            // removed-proof message; one stored as COMPLETED with 0 proofs passes.
            if (!original || c.storedStatus != COMPLETED) {
                failures.replace(c.key, c.newMessage);
            } else if (c.storedProofs > 0) {
                failures.replace(c.key, c.removedMessage);
            }
            // Completed before without any proof: older flows stay editable.
        }
    }
    // 8, 9
    const auto title = failures.check(QStringLiteral("title"), [&] { return text(draft.title, QStringLiteral("标题"), 120, true); });
    const auto amount = failures.check(QStringLiteral("amount"), [&] { return FinanceMoney::parseYuan(draft.amount); });

    // Runs the text rule under a key and flattens the result. A failed check and an empty optional
    // field both come back as none, which is harmless because any failure stops the body from
    // being built.
    const auto field = [&](const char* key, const QString& value, const char* label, int max, bool required) {
        return failures
            .check(QString::fromUtf8(key), [&] { return text(value, QString::fromUtf8(label), max, required); })
            .value_or(std::nullopt);
    };
    const auto account = [&](const char* key, const QString& value, const char* label, bool required) {
        return failures
            .check(QString::fromUtf8(key),
                   [&]() -> std::optional<QString> {
                       auto cleaned = text(value, QString::fromUtf8(label), 255, required);
                       // Digits are demanded only for a typed account that is required, which the
                       // calls below limit to the own side of a bank flow. Grouping spaces are
                       // removed first, so "6222 0001" becomes "62220001". Imported and
                       // counterparty accounts keep their text as trimmed.
                       if (manual && required && cleaned) {
                           cleaned->remove(u' ');
                           static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
                           if (!digits.match(*cleaned).hasMatch()) {
                               throw FormatFailure(QStringLiteral("银行账号须为数字"));
                           }
                       }
                       return cleaned;
                   })
            .value_or(std::nullopt);
    };
    // 10 to 17
    const auto payerName = field("payer_name", draft.payerName, "付款方", 120,
                                 income && (!original || !original->payerName.isEmpty()));
    std::optional<QString> payerBankName;
    std::optional<QString> payeeBankName;
    // Bank names are read from imported rows only; a typed entry leaves both empty.
    if (bank && !manual) {
        payerBankName = field("payer_bank_name", draft.payerBankName, "付款开户行", 120, false);
        payeeBankName = field("payee_bank_name", draft.payeeBankName, "收款开户行", 120, false);
    }
    // On ALIPAY and WXPAY the own side needs its id: the payer when money goes out, the payee when
    // it comes in.
    const auto payerId = field("payer_id", draft.payerId, "付款方商户号", 255, channelPay && !income);
    const auto payeeId = field("payee_id", draft.payeeId, "收款方商户号", 255, channelPay && income);
    // Must follow the id checks, because the own bank account is required only when no own id was
    // given.
    const auto payerAccount = account("payer_account", draft.payerAccount, "本方付款账号", bank && !income && !payerId);
    // An edit does not force a name onto a flow that was stored without one; a new flow needs a
    // payee in either direction.
    const auto payeeName = field("payee_name", draft.payeeName, "收款方", 120, !original || !original->payeeName.isEmpty());
    const auto payeeAccount = account("payee_account", draft.payeeAccount, "本方收款账号", bank && income && !payeeId);
    // 18
    QList<DomainId> parentIds;
    QStringList typedNumbers;
    // Parents picked from the search go by id, without repeats; the others are kept as typed
    // numbers and cleaned by the next rule.
    for (const FinanceRelatedParent& parent : options.parents) {
        if (parent.id) {
            if (!parentIds.contains(*parent.id)) {
                parentIds.append(*parent.id);
            }
        } else {
            typedNumbers.append(parent.label);
        }
    }
    const QStringList numbers = failures
                                    .check(QStringLiteral("parent_transaction_no"),
                                           [&] { return parentNumbers(typedNumbers, parentIds.size()); })
                                    .value_or(QStringList());
    // 19, 20
    std::optional<QString> channelTransNo;
    std::optional<QString> channelRefundNo;
    // A typed bank flow takes neither number from the draft, so text left in those fields is
    // ignored without a failure.
    if (!(manual && bank)) {
        channelTransNo = field("channel_trans_no", draft.channelTransNo, "渠道方订单号（渠道方交易号）", 128, false);
        channelRefundNo = failures
                              .check(QStringLiteral("channel_refund_no"),
                                     [&] {
                                         auto refund = text(draft.channelRefundNo, QStringLiteral("退款请求号（渠道子号）"), 128);
                                         // Looks at the draft text rather than the checked value,
                                         // so an order number that is too long does not cause a
                                         // second, misleading failure here.
                                         if (refund && draft.channelTransNo.trimmed().isEmpty()) {
                                             throw FormatFailure(QStringLiteral(
                                                 "填写退款请求号时须同时填写渠道方订单号（渠道方交易号）"));
                                         }
                                         return refund;
                                     })
                              .value_or(std::nullopt);
    }
    // 21
    const auto remark = field("remark", draft.remark, "备注", 2000, false);

    // Past this point nothing was recorded, so paidAt, proofs, title and amount all hold values
    // and are dereferenced below without a test. A new rule whose result is used that way must run
    // before this line.
    if (!failures.fields().empty()) {
        throw foundation::FieldFailures(failures.fields());
    }

    if (manual && bank) {
        // A bank order number is never typed; an edit keeps the stored one while the own side stays.
        bool ownSideUnchanged = false;
        if (original) {
            // A linked channel account is compared by its id. Without one, the own id, or failing
            // that the own account, is compared with the stored own number; if neither was given,
            // the own side counts as changed.
            if (draft.channelAccountId) {
                ownSideUnchanged = original->channelAccount && original->channelAccount->id == *draft.channelAccountId;
            } else {
                const auto ownId = income ? payeeId : payerId;
                const auto ownAccount = income ? payeeAccount : payerAccount;
                const auto own = ownId ? ownId : ownAccount;
                ownSideUnchanged = own && *own == original->ownNumber.trimmed();
            }
        }
        // The stored number survives only if the flow was already a bank flow of the same
        // direction. Otherwise channelTransNo stays empty and is sent as null.
        if (original && original->paymentChannel == QStringLiteral("BANK") && original->recordType == draft.recordType &&
            !original->channelTransNo.isEmpty() && ownSideUnchanged) {
            channelTransNo = original->channelTransNo;
        }
    }

    // If the time text still reads as the form would show the stored time, the stored instant
    // itself is sent, so editing another field cannot shift it through formatting and parsing.
    const Instant sentPaidAt =
        original && draft.paidAt == financeFormTime(original->paidAt) ? original->paidAt : *paidAt;
    Json body = Json::object();
    body["finance_type"] = draft.recordType.toStdString();
    if (draft.categoryId) {
        body["category_id"] = draft.categoryId->toJson();
    } else {
        body["category_code"] = textOrNull(categoryCode);
    }
    body["payment_channel"] = draft.channel.toStdString();
    if (draft.channelAccountId) {
        body["channel_account_id"] = draft.channelAccountId->toJson();
    }
    body["paid_at"] = foundation::AppTime::toApi(sentPaidAt).toStdString();
    body["title"] = title->value_or(QString()).toStdString();
    body["amount"] = amount->cents;
    // With a channel account linked, the own party's name and account are left out and only the
    // counterparty's are sent: the payee's for an outgoing flow, the payer's for income. Without a
    // link both sides go.
    if (income || !draft.channelAccountId) {
        body["payer_name"] = textOrNull(payerName);
        body["payer_account"] = textOrNull(payerAccount);
    }
    // ALIPAY and WXPAY flows send both ids, a typed bank flow only that of its own side. A missing
    // id is sent as an empty string, not as null.
    if (channelPay || (bank && !income && manual)) {
        body["payer_id"] = payerId.value_or(QString()).toStdString();
    }
    if (!income || !draft.channelAccountId) {
        body["payee_name"] = textOrNull(payeeName);
        body["payee_account"] = textOrNull(payeeAccount);
    }
    if (channelPay || (bank && income && manual)) {
        body["payee_id"] = payeeId.value_or(QString()).toStdString();
    }
    if (bank && !manual) {
        body["payer_bank_name"] = payerBankName.value_or(QString()).toStdString();
        body["payee_bank_name"] = payeeBankName.value_or(QString()).toStdString();
    }
    // An unset status is an empty string in the draft but null in the body.
    const auto status = [](const QString& code) { return code.isEmpty() ? Json(nullptr) : Json(code.toStdString()); };
    body["reimbursement_status"] = status(draft.reimbursementStatus);
    body["tax_status"] = status(draft.taxStatus);
    body["invoice_status"] = status(draft.invoiceStatus);
    body["payment_asset_ids"] = idTexts(proofs->payment);
    body["invoice_asset_ids"] = idTexts(proofs->invoice);
    body["reimbursement_asset_ids"] = idTexts(proofs->reimbursement);
    const QList<DomainId> storedParents = original ? original->parentIds : QList<DomainId>();
    // Compared as sets, so reordering the parents is no change.
    const bool parentsChanged = QSet<DomainId>(parentIds.begin(), parentIds.end()) !=
                                QSet<DomainId>(storedParents.begin(), storedParents.end());
    // Without a change or a typed number both keys are omitted. Otherwise both are sent with the
    // complete id list: removing the only stored parent sends two empty arrays.
    if (!numbers.isEmpty() || parentsChanged) {
        body["parent_ids"] = idTexts(parentIds);
        Json list = Json::array();
        for (const QString& number : numbers) {
            list.push_back(number.toStdString());
        }
        body["parent_transaction_nos"] = std::move(list);
    }
    body["channel_trans_no"] = textOrNull(channelTransNo);
    // Unlike the order number above, an absent refund number leaves its key out instead of sending
    // null.
    if (channelRefundNo) {
        body["channel_refund_no"] = channelRefundNo->toStdString();
    }
    body["remark"] = textOrNull(remark);
    return body;
}

} // namespace finance
