/*
 * Checks how backend JSON becomes finance records, and which message a malformed object produces.
 * The helpers build one valid object per shape; a test changes a single key through with(), or
 * drops it with removed(), then reads the result. Valid variants check fallbacks and display
 * values, while broken ones go through expectFailures, which compares exact messages. The last
 * tests cover generic paging and the query parameters built from filters.
 */
#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_query.h"
#include "finance/tests/finance_failure.h"

#include <gtest/gtest.h>

using namespace finance;
using finance::testing::formatMessage;
using finance::testing::removed;
using finance::testing::with;
using foundation::AppTime;
using foundation::Json;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Returns a new object per call, so a test may alter its copy freely. The blanks around
// login_account, the numeric admin_payment_config and the microseconds in updated_at are all
// relied on by the expectations below.
Json account()
{
    return Json::parse(R"({"id":"5","channel_type":"ALIPAY","short_name":"日常收款","account_name":"某某公司",
        "account_tail":"1234","account_no":"6222001234","login_account":" pay@corp.cn ","bank_name":"",
        "mobile":"13800000000","holder_name":"张三","payment_account":true,"alipay_configured":true,
        "wxpay_configured":false,"admin_payment_config":1,"status":"ENABLED",
        "updated_at":"2026-01-02T03:04:05.678901+08:00"})");
}

// An INCOME flow with both parties filled in, so the choice of own side shows in the result. The
// blanks in payee_id reveal whether it is trimmed.
Json summary()
{
    return Json::parse(R"({"id":"11","finance_type":"INCOME","category_id":"3","category_code":"TRAVEL",
        "category_name":"差旅","payment_channel":"ALIPAY","paid_at":"2026-01-05T01:07:00Z","icon_asset_id":null,
        "icon_url":"https://cdn.example/i.png","title":"报销款","amount":1250,"has_refund":false,
        "reimbursement_status":"DONE","tax_status":"NONE","invoice_status":"DONE",
        "updated_at":"2026-01-05T02:00:00.123Z","payee_name":"收款方","payee_id":" ID9 ","payee_account":"A1",
        "payer_name":"付款方","payer_account":"B2"})");
}

// Extends the summary with the three keys the detail reader also requires; removing any of them is
// an error, as the malformed cases show.
Json flow()
{
    Json f = summary();
    f["tenant_id"] = "2";
    f["invoice_asset_ids"] = Json::array({"41"});
    f["created_at"] = "2026-01-05T02:00:00Z";
    return f;
}

// Each object should have one defect, since reading stops at the first failure and a second defect
// could hide the one being tested.
struct Malformed {
    const char* name;
    Json object;
    const char* message;
};

// The reader's return value is dropped; only the failure text counts. EXPECT_EQ does not abort, so
// later rows still run, and the trace tells which row failed.
template <typename Read>
void expectFailures(const std::vector<Malformed>& cases, Read read)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatMessage([&] { read(c.object); }), u(c.message));
    }
}

} // namespace

TEST(FinanceChannelAccount, ReadsEveryField)
{
    const auto a = FinanceChannelAccount::fromJson(account());
    EXPECT_EQ(a.id.value(), u("5"));
    EXPECT_EQ(a.updatedAt, u("2026-01-02T03:04:05.678901+08:00"));  // byte for byte
    EXPECT_TRUE(a.enabled);
    EXPECT_TRUE(a.paymentAccount);
    EXPECT_TRUE(a.alipayConfigured);
    EXPECT_FALSE(a.adminPaymentConfig);  // only JSON true sets a flag
    // The login account wins over account_no and is trimmed for display.
    EXPECT_EQ(a.displayNumber(), u("pay@corp.cn"));
    EXPECT_EQ(a.label(), u("支付宝 · 日常收款"));
    // A login account of blanks counts as missing, so the number falls back to account_no.
    EXPECT_EQ(FinanceChannelAccount::fromJson(with(account(), "login_account", "   ")).displayNumber(), u("6222001234"));
    EXPECT_FALSE(FinanceChannelAccount::fromJson(with(account(), "status", "DISABLED")).enabled);
    // The status comparison is case-sensitive; anything but the exact ENABLED tried here leaves
    // the account disabled.
    EXPECT_FALSE(FinanceChannelAccount::fromJson(with(account(), "status", "enabled")).enabled);
    // The tail may be absent, but a present tail of the wrong type is refused, as the "number
    // tail" case shows.
    EXPECT_NO_THROW(FinanceChannelAccount::fromJson(with(account(), "account_tail", removed())));
}

TEST(FinanceChannelAccount, RefusesMalformedObjects)
{
    // An id fails in two stages: the number 5 is not a string at all, while "0" is a string but
    // not a positive id. For the plain fields the message names the offending key, so renaming a
    // key changes the expected text.
    expectFailures({{"number id", with(account(), "id", 5), "后端 ID 必须字符串化"},
                    {"zero id", with(account(), "id", "0"), "ID 必须为正数 long 的十进制字符串"},
                    {"missing short name", with(account(), "short_name", removed()), "接口字段 short_name 必须为字符串"},
                    {"number tail", with(account(), "account_tail", 1234), "接口字段 account_tail 必须为字符串"},
                    {"number account", with(account(), "account_no", 1), "接口字段 account_no 必须为字符串"},
                    {"missing status", with(account(), "status", removed()), "接口字段 status 必须为字符串"},
                    {"null updated", with(account(), "updated_at", nullptr), "接口字段 updated_at 必须为字符串"},
                    {"not an object", Json::array(), "接口对象格式不正确"}},
                   [](const Json& o) { FinanceChannelAccount::fromJson(o); });
}

TEST(PaymentSyncAccount, ReadsSettingsAndConfiguredFiles)
{
    // One certificate flag is the string "true", one is false and two are JSON true, so only two
    // names may reach configuredFiles.
    const Json base = Json::parse(R"({"id":"9","channel_account_id":"8101","merchant_id":"2088","merchant_name":"某某","app_id":null,
        "credential_status":{"app_private_key":true,"app_public_key_certificate":false,
        "alipay_root_certificate":"true","alipay_public_key_certificate":true},
        "auto_sync":false,"auto_receipt":true,"updated_at":"v1"})");
    const auto s = PaymentSyncAccount::fromJson(base);
    EXPECT_EQ(s.channelAccountId, foundation::DomainId(u("8101")));
    // A null app_id and an absent serial_no both read as empty. QString treats null and empty as
    // equal, so these checks do not tell the two apart.
    EXPECT_EQ(s.appId, QString());
    EXPECT_EQ(s.serialNo, QString());
    EXPECT_EQ(s.configuredFiles, (QStringList{u("app_private_key"), u("alipay_public_key_certificate")}));
    EXPECT_FALSE(s.autoSync);
    EXPECT_TRUE(s.autoReceipt);
    // auto_sync is strict: the number 1 is an error here, whereas a numeric flag on the channel
    // account merely reads as false.
    expectFailures({{"number app id", with(base, "app_id", 12), "接口字段 app_id 必须为字符串"},
                    {"number serial", with(base, "serial_no", 1), "接口字段 serial_no 必须为字符串"},
                    {"no merchant name", with(base, "merchant_name", removed()), "接口字段 merchant_name 必须为字符串"},
                    {"no credential status", with(base, "credential_status", removed()), "接口对象格式不正确"},
                    {"list credential status", with(base, "credential_status", Json::array()), "接口对象格式不正确"},
                    {"no auto sync", with(base, "auto_sync", removed()), "接口字段 auto_sync 必须为布尔值"},
                    {"number auto sync", with(base, "auto_sync", 1), "接口字段 auto_sync 必须为布尔值"}},
                   [](const Json& o) { PaymentSyncAccount::fromJson(o); });
}

TEST(PaymentSyncChannel, FindAndFieldPatterns)
{
    // Addresses are compared, so find must return the shared channel object and not a copy. An
    // unknown or lower-case code yields null, which callers must test before use.
    EXPECT_EQ(PaymentSyncChannel::find(u("WXPAY")), &PaymentSyncChannel::wxpay());
    EXPECT_EQ(PaymentSyncChannel::find(u("ALIPAY")), &PaymentSyncChannel::alipay());
    EXPECT_EQ(PaymentSyncChannel::find(u("BANK")), nullptr);
    EXPECT_EQ(PaymentSyncChannel::find(u("alipay")), nullptr);
    // Fields are addressed by position here and below, so reordering a channel's list breaks these
    // checks even when the patterns stay the same.
    const auto& appId = PaymentSyncChannel::alipay().fields.at(0);
    EXPECT_TRUE(appId.pattern.match(u("2021000123456789")).hasMatch());
    // 32 digits is the longest accepted value; the loop below tries 33, the empty text, a letter
    // and a leading blank.
    EXPECT_TRUE(appId.pattern.match(QString(32, u'1')).hasMatch());
    for (const QString& bad : {QString(), QString(33, u'1'), u("12a"), u(" 12")}) {
        EXPECT_FALSE(appId.pattern.match(bad).hasMatch()) << bad.toStdString();
    }
    const auto& serial = PaymentSyncChannel::wxpay().fields.at(0);
    // Hex digits of either case are accepted; the G in the next value is not one.
    EXPECT_TRUE(serial.pattern.match(u("5157F09EFDC096DE15EBE81A47057A72ABCdef01")).hasMatch());
    EXPECT_FALSE(serial.pattern.match(u("5157G0")).hasMatch());
    const auto& keyId = PaymentSyncChannel::wxpay().fields.at(1);
    // The prefix PUB_KEY_ID_ has 11 characters and at most 96 may follow, which gives 107. Change
    // the length and the pattern together, or the input would cut off or admit a value the pattern
    // judges differently.
    EXPECT_EQ(keyId.maxLength, 107);
    EXPECT_TRUE(keyId.pattern.match(u("PUB_KEY_ID_0114232134912410000000000000") ).hasMatch());
    EXPECT_TRUE(keyId.pattern.match(u("PUB_KEY_ID_") + QString(96, u'A')).hasMatch());
    EXPECT_FALSE(keyId.pattern.match(u("PUB_KEY_ID_") + QString(97, u'A')).hasMatch());
    EXPECT_FALSE(keyId.pattern.match(u("PUB_KEY_ID_")).hasMatch());
    EXPECT_FALSE(keyId.pattern.match(u("pub_key_id_1")).hasMatch());
    PaymentSyncAccount saved;
    saved.publicKeyId = u("PUB_KEY_ID_1");
    // The field itself knows which member of the saved account it mirrors, so generic code can
    // read the value back.
    EXPECT_EQ(keyId.savedValueOf(saved), u("PUB_KEY_ID_1"));
    EXPECT_EQ(keyId.files.front().second, u("微信支付公钥"));
}

TEST(FinanceFlowSummary, ReadsWithFallbacks)
{
    const auto s = FinanceFlowSummary::fromJson(summary());
    EXPECT_EQ(s.recordType, u("INCOME"));
    // For INCOME the own side is the payee. Its number comes from payee_id, trimmed, ahead of
    // payee_account.
    EXPECT_EQ(s.ownName, u("收款方"));
    EXPECT_EQ(s.ownNumber, u("ID9"));
    EXPECT_FALSE(s.pending());
    EXPECT_EQ(s.displayChannel(), u("ALIPAY"));

    // record_type is read only because finance_type is absent. The object also collects other
    // lenient cases: a null category code, the WECHAT spelling, a text flag and a blank payer_id.
    Json legacy = with(summary(), "finance_type", removed());
    legacy["record_type"] = "OUTCOME";
    legacy["category_code"] = nullptr;
    legacy["payment_channel"] = "WECHAT";
    legacy["has_refund"] = "true";
    legacy["payer_id"] = "  ";
    const auto l = FinanceFlowSummary::fromJson(legacy);
    EXPECT_EQ(l.recordType, u("OUTCOME"));
    EXPECT_EQ(l.categoryCode, QString());
    EXPECT_EQ(l.categoryName, u("差旅"));
    // WECHAT is normalised to WXPAY on reading, so later code has one spelling to compare.
    EXPECT_EQ(l.paymentChannel, u("WXPAY"));
    // The string "true" does not set the flag and is not an error either.
    EXPECT_FALSE(l.hasRefund);
    // For OUTCOME the own side switches to the payer; the blank payer_id then yields to
    // payer_account, B2.
    EXPECT_EQ(l.ownName, u("付款方"));
    EXPECT_EQ(l.ownNumber, u("B2"));
    EXPECT_FALSE(l.pending());  // the category id still counts

    Json blanks = with(with(summary(), "category_code", removed()), "category_name", removed());
    blanks["payee_id"] = "  ";
    // With no account_short_name or account_channel key, both values are taken from the nested
    // account. Its BANK then takes precedence over the flow's own ALIPAY for display.
    blanks["channel_account"] = Json::parse(R"({"short_name":"日常","channel_type":"BANK"})");
    const auto b = FinanceFlowSummary::fromJson(blanks);
    EXPECT_EQ(b.categoryCode, QString());
    EXPECT_EQ(b.categoryName, QString());
    EXPECT_EQ(b.ownNumber, u("A1"));
    EXPECT_EQ(b.accountShortName, u("日常"));
    EXPECT_EQ(b.displayChannel(), u("BANK"));

    // Explicit own keys override the values derived from payee or payer. own_number keeps its
    // blanks, unlike the trimmed payee_id.
    Json own = summary();
    own["own_name"] = "自有";
    own["own_number"] = " 7 ";
    own["account_short_name"] = "简称";
    own["channel_account"] = 3;  // not consulted when the own key is present
    own["account_channel"] = "WXPAY";
    const auto o = FinanceFlowSummary::fromJson(own);
    EXPECT_EQ(o.ownName, u("自有"));
    EXPECT_EQ(o.ownNumber, u(" 7 "));
    EXPECT_EQ(o.accountShortName, u("简称"));
    EXPECT_EQ(o.displayChannel(), u("WXPAY"));
}

TEST(FinanceFlowSummary, Pending)
{
    struct Case {
        const char* name;
        Json object;
        bool pending;
    };
    // Both the id and the code must be missing before a flow counts as uncategorised; either one
    // alone is enough to classify it.
    const Json uncategorised = with(with(summary(), "category_id", nullptr), "category_code", "");
    // An empty, a null and an absent status all leave the flow pending, and one gap among the
    // three statuses is enough.
    const std::vector<Case> cases{
        {"complete", summary(), false},
        {"no category", uncategorised, true},
        {"code only", with(summary(), "category_id", nullptr), false},
        {"no tax status", with(summary(), "tax_status", ""), true},
        {"no invoice status", with(summary(), "invoice_status", nullptr), true},
        {"no reimbursement status", with(summary(), "reimbursement_status", removed()), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FinanceFlowSummary::fromJson(c.object).pending(), c.pending) << c.name;
    }
}

TEST(FinanceFlowSummary, RefusesMalformedObjects)
{
    // The fallback to record_type depends on the key being absent, not on its value. A null
    // finance_type therefore fails even though a valid record_type stands beside it.
    Json nullType = with(summary(), "finance_type", nullptr);
    nullType["record_type"] = "INCOME";
    // The nested account is refused here because no account_short_name key is present to make it
    // unnecessary. Amounts follow the integer-cents rule of FinanceMoney, so 12.5 is not rounded.
    expectFailures({{"null finance type", nullType, "接口字段 finance_type 必须为字符串"},
                    {"number id", with(summary(), "id", 11), "后端 ID 必须字符串化"},
                    {"number category id", with(summary(), "category_id", 3), "后端 ID 必须字符串化"},
                    {"no channel", with(summary(), "payment_channel", removed()), "接口字段 payment_channel 必须为字符串"},
                    {"real amount", with(summary(), "amount", 12.5), "接口金额必须为安全范围内的整数分"},
                    {"no offset", with(summary(), "paid_at", "2026-01-05T01:07:00"), "时间点必须携带 Z 或明确偏移，最多三位毫秒"},
                    {"account not object", with(summary(), "channel_account", "x"), "接口对象格式不正确"},
                    {"number own name", with(summary(), "own_name", 1), "接口字段 own_name 必须为字符串"},
                    {"number payee id", with(summary(), "payee_id", 1), "接口字段 payee_id 必须为字符串"}},
                   [](const Json& o) { FinanceFlowSummary::fromJson(o); });
}

TEST(FinanceFlow, ReadsDetailAndDisplayParties)
{
    Json detail = flow();
    // Numbers are turned into text and null into an empty string, so the four entries stay four
    // and keep their positions.
    detail["parent_transaction_nos"] = Json::parse(R"([123, null, "x", 1.5])");
    // A child needs only these five keys, far fewer than a full summary, and its amount may be
    // negative.
    detail["children"] = Json::parse(R"([{"id":"12","title":"退款","finance_type":"OUTCOME","amount":-50,
        "paid_at":"2026-01-06T00:00:00Z"}])");
    detail["parent_ids"] = Json::parse(R"(["7","8"])");
    detail["remark"] = nullptr;
    const auto f = FinanceFlow::fromJson(detail);
    EXPECT_EQ(f.parentNumbers, (QStringList{u("123"), QString(), u("x"), u("1.5")}));
    EXPECT_EQ(f.children.size(), 1);
    EXPECT_FALSE(f.children.front().income);
    EXPECT_EQ(f.children.front().amount.cents, -50);
    EXPECT_EQ(f.parentIds.size(), 2);
    // Absent payment ids read as an empty list, whereas absent invoice ids are an error.
    EXPECT_TRUE(f.paymentAssetIds.isEmpty());
    EXPECT_EQ(f.invoiceAssetIds.front().value(), u("41"));
    EXPECT_EQ(f.title, u("报销款"));  // the summary's keys are read too
    EXPECT_EQ(f.displayPayeeName(), u("收款方"));
    EXPECT_EQ(f.displayPayerAccount(), u("B2"));

    // Linking an account replaces the name and number of the own party only. This flow is INCOME,
    // so the payee changes and the payer stays.
    detail["channel_account"] = account();
    const auto linked = FinanceFlow::fromJson(detail);
    EXPECT_EQ(linked.displayPayeeName(), u("某某公司"));
    EXPECT_EQ(linked.displayPayeeAccount(), u("pay@corp.cn"));
    EXPECT_EQ(linked.displayPayerName(), u("付款方"));
    EXPECT_EQ(linked.accountShortName, u("日常收款"));
    // Turning the same flow into OUTCOME moves the linked account to the payer side, and the payee
    // shows the flow's own name again.
    Json outcome = with(detail, "finance_type", "OUTCOME");
    const auto paid = FinanceFlow::fromJson(outcome);
    EXPECT_EQ(paid.displayPayerName(), u("某某公司"));
    EXPECT_EQ(paid.displayPayeeName(), u("收款方"));
}

TEST(FinanceFlow, RefusesMalformedAndNestedFailures)
{
    // The numeric id sits inside the child, so the failure has to come up through the parent's
    // reader. The message is the same as for a top-level id and carries no hint of the nesting.
    Json badChild = flow();
    badChild["children"] = Json::parse(R"([{"id":12,"title":"x","finance_type":"INCOME","amount":1,"paid_at":"2026-01-06T00:00:00Z"}])");
    expectFailures(
        {{"no invoice ids", with(flow(), "invoice_asset_ids", removed()), "接口列表格式不正确"},
         {"invoice id number", with(flow(), "invoice_asset_ids", Json::array({41})), "后端 ID 必须字符串化"},
         {"no tenant", with(flow(), "tenant_id", removed()), "后端 ID 必须字符串化"},
         {"bank name number", with(flow(), "payer_bank_name", 1), "接口字段 payer_bank_name 必须为字符串"},
         {"dedupe key number", with(flow(), "dedupe_key", 1), "接口字段 dedupe_key 必须为字符串"},
         {"children object", with(flow(), "children", Json::object()), "接口列表格式不正确"},
         {"bad child", badChild, "后端 ID 必须字符串化"},
         {"bad linked account", with(flow(), "channel_account", with(account(), "status", removed())),
          "接口字段 status 必须为字符串"},
         {"raw data list", with(flow(), "channel_raw_data", Json::array()), "接口对象格式不正确"},
         {"no created at", with(flow(), "created_at", removed()), "接口字段 created_at 必须为字符串"},
         {"summary key missing", with(flow(), "title", removed()), "接口字段 title 必须为字符串"}},
        [](const Json& o) { FinanceFlow::fromJson(o); });
}

TEST(FinanceChannelRawData, CutsMicrosecondsAndKeepsPrettyJson)
{
    // The six fraction digits exceed the three that instants elsewhere may carry, so this reader
    // must shorten them before parsing.
    const Json raw = Json::parse(R"({"channel":"ALIPAY","merchant_id":"2088","captured_at":"2026-01-05T12:00:00.123456Z",
        "records":[{"金额":"1.00"}],"source":"FILE"})");
    const auto r = FinanceChannelRawData::fromJson(raw);
    EXPECT_EQ(AppTime::toApi(r.capturedAt), u("2026-01-05T12:00:00.123Z"));
    EXPECT_TRUE(r.fromFile);
    EXPECT_EQ(r.records.size(), 1);
    // The pretty text keeps the received key order, indents by two blanks, leaves Chinese
    // unescaped and still shows all six fraction digits. Only capturedAt is shortened.
    EXPECT_EQ(r.prettyJson, u("{\n  \"channel\": \"ALIPAY\",\n  \"merchant_id\": \"2088\",\n"
                              "  \"captured_at\": \"2026-01-05T12:00:00.123456Z\",\n  \"records\": [\n    {\n"
                              "      \"金额\": \"1.00\"\n    }\n  ],\n  \"source\": \"FILE\"\n}"));
    // The fraction is a decimal part, not a count: ".1" means 100 milliseconds, not 1.
    EXPECT_EQ(AppTime::toApi(FinanceChannelRawData::fromJson(with(raw, "captured_at", "2026-01-05T12:00:00.1Z")).capturedAt),
              u("2026-01-05T12:00:00.100Z"));
    EXPECT_FALSE(FinanceChannelRawData::fromJson(with(raw, "source", "API")).fromFile);
    expectFailures({{"no records", with(raw, "records", removed()), "接口列表格式不正确"},
                    {"record not object", with(raw, "records", Json::array({1})), "接口对象格式不正确"},
                    {"no merchant", with(raw, "merchant_id", removed()), "接口字段 merchant_id 必须为字符串"}},
                   [](const Json& o) { FinanceChannelRawData::fromJson(o); });
}

TEST(FinanceFlowOptions, RelatedOptionAccountAndFilter)
{
    // The key joins the transaction and refund numbers with a colon, a shape
    // isFinanceParentReference accepts. Without a refund number the colon goes too, and without
    // either number the key is empty.
    const Json option = Json::parse(R"({"id":"4","title":"订单","finance_type":"INCOME","amount":100,
        "channel_trans_no":"T1","channel_refund_no":"R1"})");
    EXPECT_EQ(FinanceRelatedFlowOption::fromJson(option).key, u("T1:R1"));
    EXPECT_EQ(FinanceRelatedFlowOption::fromJson(with(option, "channel_refund_no", nullptr)).key, u("T1"));
    EXPECT_EQ(FinanceRelatedFlowOption::fromJson(with(with(option, "channel_refund_no", ""), "channel_trans_no", removed())).key,
              QString());
    EXPECT_EQ(formatMessage([&] { FinanceRelatedFlowOption::fromJson(with(option, "finance_type", nullptr)); }),
              u("接口字段 finance_type 必须为字符串"));

    const auto account = FinanceFlowAccount::fromJson(Json::parse(R"({"id":"2","name":"张三","account":null})"));
    // A null account matches an empty one. Names are compared without trimming, so a trailing
    // blank is a mismatch.
    EXPECT_TRUE(account.matches(u("张三"), QString()));
    EXPECT_FALSE(account.matches(u("张三 "), QString()));

    const Json filter = Json::parse(R"({"account_key":"k1","channel_account_id":null,"channel_type":"BANK",
        "party_name":" 张三 ","short_name":"  ","account_no":null,"account_tail":"1234"})");
    // With a status the option is described by its short name, or by a placeholder when that is
    // blank. Without one a non-blank short name still wins; otherwise the party name is joined
    // with account_no, or failing that with the tail. Parts are trimmed first, so " 6222 " gives
    // "张三 · 6222".
    const auto read = [](const Json& o) { return FinanceChannelFilterOption::fromJson(o).summary(); };
    EXPECT_EQ(read(filter), u("张三 · 尾号1234"));
    EXPECT_EQ(read(with(filter, "status", "ENABLED")), u("未填写简称"));
    EXPECT_EQ(read(with(filter, "short_name", " 日常 ")), u("日常"));
    EXPECT_EQ(read(with(filter, "account_no", " 6222 ")), u("张三 · 6222"));
    EXPECT_EQ(read(with(with(filter, "account_tail", ""), "party_name", " ")), u("未填写姓名 · 未填写账号"));
    // A blank party name gets a placeholder, but null is refused, because the key must hold a
    // string.
    EXPECT_EQ(formatMessage([&] { read(with(filter, "party_name", nullptr)); }), u("接口字段 party_name 必须为字符串"));
}

TEST(FinanceProofs, KindsFilesAndPreviews)
{
    // The position in all() is part of the check, so reordering the kinds would fail here.
    EXPECT_EQ(FinanceProofKind::all()[1]->apiKey, u("invoice_cert"));
    EXPECT_EQ(FinanceProofKind::reimbursement().draftKey, u("reimbursements"));
    // The text after the last dot decides, in any case: "a.b.jpeg" gives jpeg. A label with no dot
    // is taken whole, so "webp" counts, while "png." leaves nothing to match.
    const std::vector<std::pair<const char*, bool>> labels{
        {"scan.PNG", true}, {"a.b.jpeg", true}, {"webp", true}, {"doc.pdf", false}, {"png.", false}};
    for (const auto& [label, image] : labels) {
        EXPECT_EQ((FinanceProofFile{std::nullopt, u("k"), u(label), QByteArray("x")}.isImage()), image) << label;
    }
    // The label alone is not enough: with neither the second nor the fourth member set, even a
    // .png is not an image.
    EXPECT_FALSE((FinanceProofFile{std::nullopt, std::nullopt, u("a.png"), std::nullopt}.isImage()));

    // Exactly one of url and image must be given; a null image counts as not given.
    const auto byUrl = FinanceProofPreview::fromJson(Json::parse(R"({"pages":2,"url":"https://x/p.png","image":null})"));
    EXPECT_EQ(byUrl.pages, 2);
    EXPECT_EQ(byUrl.url, u("https://x/p.png"));
    const auto inline_ = FinanceProofPreview::fromJson(Json::parse(R"({"pages":1,"image":"aGVsbG8="})"));
    EXPECT_EQ(inline_.image, QByteArray("hello"));
    // At least one page is required, and 1.0 is refused because it is a JSON real. Qt's default
    // Base64 decoding skips characters such as the asterisk and would still yield "hello", so the
    // reader has to decode strictly.
    expectFailures({{"no pages left", Json::parse(R"({"pages":0,"url":"u"})"), "凭证预览数据无效"},
                    {"neither", Json::parse(R"({"pages":1})"), "凭证预览数据无效"},
                    {"both", Json::parse(R"({"pages":1,"url":"u","image":"aGVsbG8="})"), "凭证预览数据无效"},
                    {"real pages", Json::parse(R"({"pages":1.0,"url":"u"})"), "接口字段 pages 必须为整数"},
                    {"bad base64", Json::parse(R"({"pages":1,"image":"aGVs*bG8="})"), "凭证预览图片不是有效的 Base64"}},
                   [](const Json& o) { FinanceProofPreview::fromJson(o); });
}

TEST(FinancePage, ReadsItemsAndFailsOnABadItem)
{
    Json page = Json::object();
    page["items"] = Json::array({summary()});
    page["total"] = 21;
    page["page_no"] = 1;
    page["page_size"] = 10;
    // The page reader knows nothing about its items; the function passed in converts each of them.
    const auto read = FinancePage<FinanceFlowSummary>::fromJson(page, financeFlowSummaryItem);
    EXPECT_EQ(read.items.size(), 1);
    EXPECT_EQ(read.total, 21);
    Json bad = page;
    // The first item stays valid, yet the whole page must fail. Callers get no shortened list
    // whose length disagrees with the total.
    bad["items"].push_back(with(summary(), "amount", "1"));
    expectFailures({{"bad item", bad, "接口金额必须为安全范围内的整数分"},
                    {"item not object", with(page, "items", Json::array({1})), "接口对象格式不正确"},
                    {"items object", with(page, "items", Json::object()), "接口列表格式不正确"},
                    {"no total", with(page, "total", removed()), "接口字段 total 必须为整数"},
                    {"page a list", Json::array(), "接口对象格式不正确"}},
                   [](const Json& o) { FinancePage<FinanceFlowSummary>::fromJson(o, financeFlowSummaryItem); });
}

TEST(FinanceQuery, ParametersInKeyOrder)
{
    // 16:30Z on 31 December is already 00:30 on 1 January 2026 in Shanghai. Taking the year from
    // UTC would select 2025.
    const auto fresh = FinanceQuery::currentYear(AppTime::parseInstant(u("2025-12-31T16:30:00Z")));
    EXPECT_EQ(fresh.startDate, u("2026-01-01"));
    EXPECT_EQ(fresh.endDate, u("2026-12-31"));
    using Q = foundation::ApiQuery;
    // Filters that are not set add no pair at all, and the paging pairs come last.
    EXPECT_EQ(fresh.parameters(1, 10), (Q{{u("start_date"), u("2026-01-01")}, {u("end_date"), u("2026-12-31")},
                                           {u("page_no"), u("1")}, {u("page_size"), u("10")}}));
    EXPECT_EQ(fresh.dates(), (Q{{u("start_date"), u("2026-01-01")}, {u("end_date"), u("2026-12-31")}}));

    FinanceChannelFilterOption a;
    a.accountKey = u("ALIPAY:1");
    FinanceChannelFilterOption b;
    b.accountKey = u("BANK:2");
    // The status arguments are ordered invoice, reimbursement, tax, which differs from the order
    // of the resulting parameters. As all three are texts, swapped arguments would still compile.
    const auto full = fresh
                          .copyWith({.side = u("OUTCOME"),
                                     .keyword = u(" 差旅 "),
                                     .uncategorized = true,
                                     .categoryIds = QList<foundation::DomainId>{foundation::DomainId(u("3")),
                                                                                foundation::DomainId(u("4"))},
                                     .categoryLabels = QStringList{u("差旅")},
                                     .channelAccounts = QList<FinanceChannelFilterOption>{a, b}})
                          .withStatuses(u("DONE"), u(""), u("NONE"));
    // An empty reimbursement status is sent with an empty value, so it differs from an unset one.
    // The keyword keeps its blanks, ids and account keys are joined with commas, and the category
    // labels are not sent.
    EXPECT_EQ(full.parameters(2, 20),
              (Q{{u("start_date"), u("2026-01-01")},
                 {u("end_date"), u("2026-12-31")},
                 {u("uncategorized"), u("true")},
                 {u("category_ids"), u("3,4")},
                 {u("channel_account_keys"), u("ALIPAY:1,BANK:2")},
                 {u("side"), u("OUTCOME")},
                 {u("keyword"), u(" 差旅 ")},
                 {u("tax_status"), u("NONE")},
                 {u("invoice_status"), u("DONE")},
                 {u("reimbursement_status"), u("")},
                 {u("page_no"), u("2")},
                 {u("page_size"), u("20")}}));
    // copyWith keeps the status filters; withStatuses clears with none.
    const auto moved = full.copyWith({.startDate = u("2026-02-01")});
    EXPECT_EQ(moved.taxStatus, u("NONE"));
    EXPECT_EQ(moved.side, u("OUTCOME"));
    EXPECT_EQ(moved.startDate, u("2026-02-01"));
    // None removes a status filter, whereas the empty text used above keeps it. The other filters
    // survive the call.
    const auto cleared = full.withStatuses(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(cleared.taxStatus.has_value());
    EXPECT_EQ(cleared.keyword, u(" 差旅 "));
    // The full query has 12 pairs; a false uncategorized drops its pair instead of sending
    // "false", which leaves 11.
    EXPECT_EQ(full.copyWith({.uncategorized = false}).parameters(1, 10).size(), 11);
}
