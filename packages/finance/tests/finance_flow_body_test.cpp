/*
 * Checks how a flow draft becomes the JSON body sent to the server, and which field failures come
 * back when it cannot. Tests take a valid draft from `incomeDraft` or `bankExpense`, change a few
 * fields and pass it through `build`, which turns both a finished body and a thrown
 * `FieldFailures` into one `Outcome`. `keysOf` and `fieldOf` then read the failures from it. Edits
 * are simulated by pointing the options at a stored flow, since several rules depend on what was
 * saved before. The current time is fixed, so results do not depend on the day of the run.
 */
#include "finance/models/finance_flow_body.h"
#include "finance/tests/finance_failure.h"

#include "foundation/core/api_failure.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::AppTime;
using foundation::DomainId;
using foundation::FieldFailures;
using foundation::Json;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }
DomainId id(const char* text) { return DomainId(u(text)); }

// Form times are read at UTC+8, so this instant is 2026-06-01 08:00:00 on the form. The row for a
// future payment uses 08:00:01, one second later.
const Instant kNow = AppTime::parseInstant(QStringLiteral("2026-06-01T00:00:00Z"));

// A draft that builds without failures, so tests can break one thing at a time. On an income the
// payee is our own side, which is why `payeeId` is filled. The blanks around the title are there
// to be trimmed, and 12.50 is sent as 1250 cents.
FinanceFlowDraft incomeDraft()
{
    FinanceFlowDraft d;
    d.recordType = u("INCOME");
    d.categoryCode = u("TRAVEL");
    d.channel = u("ALIPAY");
    d.title = u(" 货款 ");
    d.amount = u("12.50");
    d.paidAt = u("2026-01-05 09:07:00");
    d.payerName = u("客户");
    d.payeeName = u("本公司");
    d.payeeId = u("2088");
    return d;
}

// On an expense the payer is our own side. The bank channel identifies it by account number, so
// `payerAccount` takes the role that `payeeId` has in the income draft. The blank inside the
// number is removed when a manual body is built.
FinanceFlowDraft bankExpense()
{
    FinanceFlowDraft d = incomeDraft();
    d.recordType = u("OUTCOME");
    d.channel = u("BANK");
    d.payeeId.clear();
    d.payerAccount = u("6222 0001");
    return d;
}

// The stored flow: a bank expense from own account 62220001 with order number B-1.
FinanceFlow storedBankExpense()
{
    // Two values here are shaped for later checks: the paid time carries 123 milliseconds, which
    // the form cannot show, and the own number has blanks around it, so comparing it with a typed
    // number needs cleaning first.
    FinanceFlow f;
    f.id = id("9");
    f.recordType = u("OUTCOME");
    f.paymentChannel = u("BANK");
    f.paidAt = AppTime::parseInstant(u("2026-01-05T01:07:00.123Z"));
    f.payerName = u("本公司");
    f.payeeName = u("供应商");
    f.ownNumber = u(" 62220001 ");
    f.channelTransNo = u("B-1");
    f.reimbursementStatus = u("COMPLETED");
    return f;
}

// The failing fields, or the body text when it built.
struct Outcome {
    // On success `fields` and `message` are empty and `body` is filled. On failure it is the other
    // way round, with `body` left as JSON null.
    FieldFailures::Fields fields;
    QString message;
    Json body;
};

// Catches `FieldFailures` alone. Another exception type would escape and fail the test, so it
// cannot be mistaken for a rejected field.
Outcome build(const FinanceFlowDraft& draft, const FinanceFlowBodyOptions& options = {})
{
    try {
        return {{}, {}, financeFlowBody(draft, kNow, options)};
    } catch (const FieldFailures& failures) {
        return {failures.fields(), failures.message(), Json()};
    }
}

// Returns the first message stored under the key, or nothing if the field did not fail. Comparing
// an empty result with an expected text fails the check without a crash.
std::optional<QString> fieldOf(const Outcome& outcome, const char* key)
{
    for (const auto& [k, message] : outcome.fields) {
        if (k == u(key)) {
            return message;
        }
    }
    return std::nullopt;
}

// Keeps the order in which the failures were reported, so comparing the list checks the order and
// also that no further field failed.
QStringList keysOf(const Outcome& outcome)
{
    QStringList keys;
    for (const auto& field : outcome.fields) {
        keys.append(field.first);
    }
    return keys;
}

} // namespace

TEST(FinanceFlowBody, BodyInServerKeyOrder)
{
    // The dumped text is compared as a whole, so a moved, extra or missing key fails just as a
    // wrong value does. Paid time 09:07 at UTC+8 appears as 01:07 UTC.
    EXPECT_EQ(build(incomeDraft()).body.dump(),
              R"({"finance_type":"INCOME","category_code":"TRAVEL","payment_channel":"ALIPAY",)"
              R"("paid_at":"2026-01-05T01:07:00.000Z","title":"货款","amount":1250,"payer_name":"客户",)"
              R"("payer_account":null,"payer_id":"","payee_name":"本公司","payee_account":null,"payee_id":"2088",)"
              R"("reimbursement_status":null,"tax_status":null,"invoice_status":null,"payment_asset_ids":[],)"
              R"("invoice_asset_ids":[],"reimbursement_asset_ids":[],"channel_trans_no":null,"remark":null})");

    // A linked own account leaves the own side out; ids replace codes.
    FinanceFlowDraft linked = incomeDraft();
    // Setting the category id replaces `category_code` with `category_id`. With the linked
    // account, `payee_name` and `payee_account` disappear from the body, but `payee_id` is still
    // sent.
    linked.categoryId = id("3");
    linked.channelAccountId = id("5");
    linked.invoiceStatus = u("PENDING");
    // One text with four kinds of separator: a full-width comma, a line break, a plain space and
    // an ideographic space. All of them split, giving five ids.
    linked.paymentProofIds = u("41，42\n43 44\u300045");
    linked.channelTransNo = u("T1");
    linked.channelRefundNo = u("R1");
    linked.remark = u("备注");
    FinanceFlowBodyOptions options;
    // Parents with an id and parents with only a number go into two separate keys. Id 7 is given
    // twice and sent once, and the blanks around the number are trimmed.
    options.parents = {{id("7"), u("父流水")}, {std::nullopt, u(" T0:REFUND ")}, {id("7"), u("重复")}};
    EXPECT_EQ(build(linked, options).body.dump(),
              R"({"finance_type":"INCOME","category_id":"3","payment_channel":"ALIPAY","channel_account_id":"5",)"
              R"("paid_at":"2026-01-05T01:07:00.000Z","title":"货款","amount":1250,"payer_name":"客户",)"
              R"("payer_account":null,"payer_id":"","payee_id":"2088","reimbursement_status":null,"tax_status":null,)"
              R"("invoice_status":"PENDING","payment_asset_ids":["41","42","43","44","45"],"invoice_asset_ids":[],)"
              R"("reimbursement_asset_ids":[],"parent_ids":["7"],"parent_transaction_nos":["T0:REFUND"],)"
              R"("channel_trans_no":"T1","channel_refund_no":"R1","remark":"备注"})");
}

TEST(FinanceFlowBody, EmptyManualBankExpense)
{
    FinanceFlowDraft empty;
    empty.recordType = u("OUTCOME");
    empty.channel = u("BANK");
    const Outcome outcome = build(empty);
    // Every missing field is reported in one pass, not just the first. The payer's name is not
    // among them: for a bank expense our own side is asked for its account instead.
    EXPECT_EQ(keysOf(outcome), (QStringList{u("category"), u("paid_at"), u("title"), u("amount"), u("payer_account"),
                                            u("payee_name")}));
    EXPECT_EQ(fieldOf(outcome, "category"), u("请选择项目分类"));
    EXPECT_EQ(fieldOf(outcome, "paid_at"), u("请填写支付时间"));
    EXPECT_EQ(fieldOf(outcome, "title"), u("请填写标题"));
    EXPECT_EQ(fieldOf(outcome, "amount"), u("请填写相关金额"));
    EXPECT_EQ(fieldOf(outcome, "payer_account"), u("请填写本方付款账号"));
    EXPECT_EQ(fieldOf(outcome, "payee_name"), u("请填写收款方"));
    // The overall message repeats the first failing field's message, so the order of the checks
    // decides what this text says.
    EXPECT_EQ(outcome.message, u("请选择项目分类"));
}

TEST(FinanceFlowBody, ImportRow)
{
    // An imported row may lack things a person must fill in. The empty category is sent as null
    // here, whereas a manual draft fails on it, and the paid time has no seconds and needs the
    // parser set below.
    FinanceFlowDraft row = bankExpense();
    row.categoryCode.clear();
    row.paidAt = u("2026-01-05 09:07");
    row.payerBankName = u("招商银行");
    row.channelTransNo = u("B-77");
    row.payerAccount = u("6222-0001");  // imported accounts are not cleaned
    FinanceFlowBodyOptions options;
    options.manual = false;
    options.checkCompletionProofs = false;
    options.parsePaidAt = parseFinanceWallTime;
    Json body = build(row, options).body;
    // Must come before the lookups below. Indexing a JSON null with a key turns it into an object
    // holding null, so after a failed build the first check on `category_code` would pass by
    // accident.
    ASSERT_TRUE(body.is_object());
    EXPECT_TRUE(body["category_code"].is_null());
    EXPECT_EQ(body["payer_bank_name"], "招商银行");
    EXPECT_EQ(body["payee_bank_name"], "");
    // A typed bank order number is kept for an import. A manual bank draft drops it, as the test
    // for order numbers shows.
    EXPECT_EQ(body["channel_trans_no"], "B-77");
    EXPECT_EQ(body["payer_account"], "6222-0001");
    EXPECT_FALSE(body.contains("payer_id"));
    body["payee_id"] = "";  // the import still changes the body
    // `payee_id` was absent, so the assignment adds it at the end and `back` returns its empty
    // text. This holds as long as the JSON type keeps insertion order.
    EXPECT_EQ(body.back(), "");
}

TEST(FinanceFlowBody, ChannelsStatusesAndFormatFailures)
{
    // `change` edits a fresh income draft, and `key` names the one field expected to fail. A null
    // `message` means the draft must build, and `key` is then ignored.
    struct Case {
        const char* name;
        std::function<void(FinanceFlowDraft&)> change;
        const char* key;
        const char* message;  // null: builds
    };
    // Limits are tested right at the edge: a title of 120 characters passes and one of 121 fails.
    // The amount 90071992547409.92 is 9007199254740992 cents, or 2 to the power of 53, one more
    // than the largest integer a double can hold safely. Repeating a proof id fails within one
    // kind, but the same id may appear in two kinds.
    const std::vector<Case> cases{
        {"unknown type", [](auto& d) { d.recordType = u("REFUND"); d.payerId = u("M1"); }, "record_type", "请选择收支类型"},
        {"unknown channel", [](auto& d) { d.channel = u("CASH"); }, "channel", "请选择支付渠道"},
        {"lower-case channel", [](auto& d) { d.channel = u("alipay"); }, "channel", "请选择支付渠道"},
        {"unknown status", [](auto& d) { d.taxStatus = u("DONE"); }, "statuses", "请选择处理状态"},
        {"future", [](auto& d) { d.paidAt = u("2026-06-01 08:00:01"); }, "paid_at", "支付时间不能在未来"},
        {"form time format", [](auto& d) { d.paidAt = u("2026/01/05"); }, "paid_at", "请参考：2026-01-01 12:30:00的格式"},
        {"repeated proof", [](auto& d) { d.invoiceProofIds = u("41, 41"); }, "proofs", "同一类凭证不能重复"},
        {"zero proof", [](auto& d) { d.paymentProofIds = u("0"); }, "proofs", "ID 必须为正数 long 的十进制字符串"},
        {"word proof", [](auto& d) { d.paymentProofIds = u("abc"); }, "proofs", "ID 必须为正数 long 的十进制字符串"},
        {"same id in two kinds", [](auto& d) { d.paymentProofIds = u("41"); d.invoiceProofIds = u("41"); }, "", nullptr},
        {"long title", [](auto& d) { d.title = QString(121, u'标'); }, "title", "标题最多 120 字"},
        {"title of 120", [](auto& d) { d.title = QString(120, u'标'); }, "", nullptr},
        {"amount overflow", [](auto& d) { d.amount = u("90071992547409.92"); }, "amount", "金额超出可记录范围"},
        {"income without payer", [](auto& d) { d.payerName = u(" "); }, "payer_name", "请填写付款方"},
        {"income without payee id", [](auto& d) { d.payeeId.clear(); }, "payee_id", "请填写收款方商户号"},
        {"refund without order", [](auto& d) { d.channelRefundNo = u("R1"); }, "channel_refund_no",
         "填写退款请求号时须同时填写渠道方订单号（渠道方交易号）"},
        {"long order number", [](auto& d) { d.channelTransNo = QString(129, u'1'); }, "channel_trans_no",
         "渠道方订单号（渠道方交易号）最多 128 字"},
        {"long remark", [](auto& d) { d.remark = QString(2001, u'a'); }, "remark", "备注最多 2000 字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinanceFlowDraft draft = incomeDraft();
        c.change(draft);
        const Outcome outcome = build(draft);
        if (c.message == nullptr) {
            EXPECT_TRUE(outcome.fields.empty()) << outcome.message.toStdString();
        } else {
            // The whole key list is compared, so a change that also upsets a second field fails
            // its row.
            EXPECT_EQ(keysOf(outcome), QStringList{u(c.key)});
            EXPECT_EQ(fieldOf(outcome, c.key), u(c.message));
        }
    }
    // A code outside the three is kept only for a flow that already has it.
    FinanceFlow stored;
    stored.paymentChannel = u("CASH");
    stored.payerName = u("客户");
    stored.payeeName = u("本公司");
    FinanceFlowDraft cash = incomeDraft();
    cash.channel = u("CASH");
    FinanceFlowBodyOptions editing;
    // The options hold a plain pointer to the stored flow and do not own it, so the flow has to
    // outlive the call to `build`.
    editing.original = &stored;
    EXPECT_EQ(build(cash, editing).body["payment_channel"], "CASH");
}

TEST(FinanceFlowBody, CompletionCoupling)
{
    // Both stored flows are already COMPLETED and differ only in having a reimbursement proof.
    // That difference decides whether an edit without proofs is accepted.
    FinanceFlow completedWithProofs = storedBankExpense();
    completedWithProofs.reimbursementAssetIds = {id("50")};
    FinanceFlow completedWithout = storedBankExpense();
    struct Case {
        const char* name;
        const FinanceFlow* original;
        QList<FinanceProofKind> pending;
        const char* proofs;
        const char* message;  // under reimbursement_status; null: none
    };
    // Completion needs a proof id in the draft or a pending file of the same kind; a pending
    // invoice does not count for a reimbursement. A flow that was completed without proofs may
    // stay so, but one that had proof 50 and lost it gets a different message, asking for a new
    // proof or another status.
    const std::vector<Case> cases{
        {"new flow", nullptr, {}, "", "报销改为已完成前，请先上传报销凭证"},
        {"files going along", nullptr, {FinanceProofKind::reimbursement()}, "", nullptr},
        {"other kind pending", nullptr, {FinanceProofKind::invoice()}, "", "报销改为已完成前，请先上传报销凭证"},
        {"with proofs", nullptr, {}, "51", nullptr},
        {"completed with proofs, removed", &completedWithProofs, {}, "", "请补传报销凭证或修改报销状态"},
        {"completed without proofs", &completedWithout, {}, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinanceFlowDraft draft = bankExpense();
        draft.reimbursementStatus = u("COMPLETED");
        draft.reimbursementProofIds = u(c.proofs);
        FinanceFlowBodyOptions options;
        options.original = c.original;
        options.pendingProofs = c.pending;
        const Outcome outcome = build(draft, options);
        if (c.message == nullptr) {
            EXPECT_TRUE(outcome.fields.empty()) << outcome.message.toStdString();
        } else {
            EXPECT_EQ(keysOf(outcome), QStringList{u("reimbursement_status")});
            EXPECT_EQ(fieldOf(outcome, "reimbursement_status"), u(c.message));
        }
    }
    // The two kinds are checked independently, so both failures are reported, with the
    // reimbursement first.
    FinanceFlowDraft both = bankExpense();
    both.reimbursementStatus = u("COMPLETED");
    both.invoiceStatus = u("COMPLETED");
    EXPECT_EQ(keysOf(build(both)), (QStringList{u("reimbursement_status"), u("invoice_status")}));
    EXPECT_EQ(fieldOf(build(both), "invoice_status"), u("开票改为已完成前，请先上传发票凭证"));
    // A bad status code or a bad proof list stops the coupling.
    both.taxStatus = u("X");
    EXPECT_EQ(keysOf(build(both)), QStringList{u("statuses")});
    both.taxStatus.clear();
    both.paymentProofIds = u("x");
    EXPECT_EQ(keysOf(build(both)), QStringList{u("proofs")});
    FinanceFlowBodyOptions unchecked;
    // With the check off, the same draft builds although both statuses are completed and neither
    // has a proof.
    unchecked.checkCompletionProofs = false;
    both.paymentProofIds.clear();
    EXPECT_TRUE(build(both, unchecked).fields.empty());
}

TEST(FinanceFlowBody, BankAccountsAndOrderNumbers)
{
    // `payerId` decides how strict the account check is. While it is empty the account is
    // required, inner blanks are removed and the rest must be digits. With M1 given the account is
    // optional and only its ends are trimmed, so the hyphen in 6222-0001 survives.
    struct Case {
        const char* name;
        const char* account;
        const char* payerId;
        std::optional<std::string> sent;  // payer_account; none: fails with 银行账号须为数字
    };
    const std::vector<Case> cases{
        {"blanks between groups", " 6222 0001 ", "", "62220001"},
        {"hyphen while required", "6222-0001", "", std::nullopt},
        {"hyphen while optional", " 6222-0001 ", "M1", "6222-0001"},
        {"empty while optional", "", "M1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinanceFlowDraft draft = bankExpense();
        draft.payerAccount = u(c.account);
        draft.payerId = u(c.payerId);
        const Outcome outcome = build(draft);
        // This row is recognised by its name, because its empty `sent` means a null account and
        // not a failure. Renaming the row in the table without changing this text would send it to
        // the failure branch.
        if (std::string(c.name) == "empty while optional") {
            EXPECT_TRUE(outcome.body["payer_account"].is_null());
        } else if (c.sent) {
            EXPECT_EQ(outcome.body["payer_account"], *c.sent);
        } else {
            EXPECT_EQ(fieldOf(outcome, "payer_account"), u("银行账号须为数字"));
        }
    }

    // Manual BANK input ignores typed numbers; an edit resends the stored number only for an unchanged own side.
    FinanceFlowDraft typed = bankExpense();
    typed.channelTransNo = u("typed");
    typed.channelRefundNo = u("R9");
    Json fresh = build(typed).body;
    EXPECT_TRUE(fresh["channel_trans_no"].is_null());
    EXPECT_FALSE(fresh.contains("channel_refund_no"));
    EXPECT_EQ(fresh["payer_id"], "");

    const FinanceFlow stored = storedBankExpense();
    FinanceFlowBodyOptions editing;
    editing.original = &stored;
    // The stored number has blanks at its ends and the typed one has a blank in the middle. Both
    // clean to 62220001, so our own side counts as unchanged and B-1 is sent again, not the typed
    // text.
    EXPECT_EQ(build(typed, editing).body["channel_trans_no"], "B-1");
    FinanceFlowDraft otherAccount = typed;
    otherAccount.payerAccount = u("6222 0002");
    EXPECT_TRUE(build(otherAccount, editing).body["channel_trans_no"].is_null());
    // The own account number stays 62220001 but moves to the payee, since an income has our own
    // side there. The changed record type alone is enough to drop the stored order number.
    FinanceFlowDraft otherType = typed;
    otherType.recordType = u("INCOME");
    otherType.payeeAccount = u("62220001");
    EXPECT_TRUE(build(otherType, editing).body["channel_trans_no"].is_null());

    FinanceFlow linkedStored = stored;
    linkedStored.channelAccount = FinanceChannelAccount{};
    linkedStored.channelAccount->id = id("5");
    FinanceFlowBodyOptions linkedEdit;
    linkedEdit.original = &linkedStored;
    // With a linked account the id decides. The typed payer account is the same in both checks,
    // yet id 5 keeps B-1 and id 6 drops it.
    FinanceFlowDraft sameAccount = typed;
    sameAccount.channelAccountId = id("5");
    EXPECT_EQ(build(sameAccount, linkedEdit).body["channel_trans_no"], "B-1");
    sameAccount.channelAccountId = id("6");
    EXPECT_TRUE(build(sameAccount, linkedEdit).body["channel_trans_no"].is_null());
}

TEST(FinanceFlowBody, ParentReferences)
{
    // Builds parents with ids from 1 upwards, followed by parents with only a number, from T0
    // upwards. Calling it twice with the same counts gives exact repeats.
    const auto parents = [](int ids, int numbers) {
        QList<FinanceRelatedParent> list;
        for (int i = 0; i < ids; ++i) {
            list.append({DomainId(QString::number(i + 1)), u("流水")});
        }
        for (int i = 0; i < numbers; ++i) {
            list.append({std::nullopt, u("T") + QString::number(i)});
        }
        return list;
    };
    struct Case {
        const char* name;
        QList<FinanceRelatedParent> parents;
        const char* message;  // null: builds
    };
    const QString limit = u("关联的渠道方订单号（关联的渠道方交易号）最多 100 个");
    // Ids and numbers share one limit: 60 + 40 = 100 passes and 60 + 41 = 101 fails. Repeats are
    // removed before counting, so 200 entries made of the same 100 numbers pass. A number may have
    // two parts around a colon, but not three, and no blank inside.
    const std::vector<Case> cases{
        {"100 together", parents(60, 40), nullptr},
        {"101 together", parents(60, 41), "关联的渠道方订单号（关联的渠道方交易号）最多 100 个"},
        {"repeats count once", parents(0, 100) + parents(0, 100), nullptr},
        {"two segments", {{std::nullopt, u("T1:R1")}}, nullptr},
        {"three segments", {{std::nullopt, u("T1:R1:X")}}, "format"},
        {"blank inside", {{std::nullopt, u("T 1")}}, "format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinanceFlowBodyOptions options;
        options.parents = c.parents;
        const Outcome outcome = build(incomeDraft(), options);
        if (c.message == nullptr) {
            EXPECT_TRUE(outcome.fields.empty());
        } else if (std::string(c.message) == "format") {
            // The word "format" in the table is a marker, not the expected text. For these rows
            // just the start of the message is compared.
            EXPECT_TRUE(fieldOf(outcome, "parent_transaction_no")->startsWith(u("关联的渠道方订单号（关联的渠道方交易号）格式应为")));
        } else {
            EXPECT_EQ(fieldOf(outcome, "parent_transaction_no"), u(c.message));
        }
    }

    // An edit that leaves the parent ids alone sends no parent keys; a change sends them.
    FinanceFlow stored = storedBankExpense();
    stored.parentIds = {id("7"), id("8")};
    FinanceFlowBodyOptions same;
    same.original = &stored;
    // The same two ids in the opposite order. They count as unchanged, so the comparison must not
    // depend on order.
    same.parents = {{id("8"), u("b")}, {id("7"), u("a")}};
    EXPECT_FALSE(build(bankExpense(), same).body.contains("parent_ids"));
    FinanceFlowBodyOptions removed;
    removed.original = &stored;
    const Json cleared = build(bankExpense(), removed).body;
    // Removing the last parent has to be told to the server, so both keys are sent as empty lists.
    // Leaving them out would mean no change, as in the case above.
    EXPECT_EQ(cleared["parent_ids"], Json::array());
    EXPECT_EQ(cleared["parent_transaction_nos"], Json::array());
}

TEST(FinanceFlowBody, UntouchedPaidTimeKeepsItsMilliseconds)
{
    const FinanceFlow stored = storedBankExpense();
    FinanceFlowBodyOptions editing;
    editing.original = &stored;
    FinanceFlowDraft draft = bankExpense();
    // The form text has whole seconds, so parsing it again would lose the 123 milliseconds. When
    // the text still matches the stored time, the stored instant is sent; after the change to
    // 09:08 the typed time counts and ends in .000.
    draft.paidAt = financeFormTime(stored.paidAt);
    EXPECT_EQ(build(draft, editing).body["paid_at"], "2026-01-05T01:07:00.123Z");
    draft.paidAt = u("2026-01-05 09:08:00");
    EXPECT_EQ(build(draft, editing).body["paid_at"], "2026-01-05T01:08:00.000Z");
    // The stored parties decide which names an edit requires.
    FinanceFlow noPayee = stored;
    // A new bank expense fails without a payee. Here the stored flow had none either, so an edit
    // may leave it empty and is not blocked by old data.
    noPayee.payeeName.clear();
    editing.original = &noPayee;
    draft.payeeName.clear();
    EXPECT_TRUE(build(draft, editing).fields.empty());
}
