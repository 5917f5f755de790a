/*
 * Checks FlowFormState, the state behind the sheet for entering or editing a flow, without opening
 * a window, and at the end the free functions that format and complete paid times. A state is
 * built from a record type and perhaps a stored flow; apply() then loads a form into it, usually
 * its own initial(). Categories, accounts and prefills arrive as answers that carry the generation
 * number handed out when the request began, so a test can deliver them late, refused or failed.
 * Results are read back as single texts, as the form() that is kept as a draft, or as the draft()
 * meant for saving.
 */
#include "finance/view_models/ledger/flow_form_state.h"

#include "finance/models/finance_time.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace finance;
using foundation::DomainId;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// An empty optional means the key is absent, which differs from a key that is present with an
// empty text. Several tests rely on this to show that an entry such as "category" was left out
// altogether.
std::optional<QString> valueOf(const FinanceDraftForm& form, const char* key)
{
    for (const auto& [k, v] : form) {
        if (k == u(key)) {
            return v;
        }
    }
    return std::nullopt;
}

// Works on its own copy, so the form passed in stays as it was. A known key keeps its position and
// gets the new text; an unknown key is appended at the end.
FinanceDraftForm with(FinanceDraftForm form, std::initializer_list<std::pair<const char*, const char*>> changes)
{
    for (const auto& [key, value] : changes) {
        bool found = false;
        for (auto& [k, v] : form) {
            if (k == u(key)) {
                v = u(value);
                found = true;
            }
        }
        if (!found) {
            form.emplace_back(u(key), u(value));
        }
    }
    return form;
}

// Removes the entries instead of emptying them. The test on older drafts needs this, because there
// a missing key and an empty one lead to different results.
FinanceDraftForm without(FinanceDraftForm form, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        std::erase_if(form, [&](const auto& entry) { return entry.first == u(key); });
    }
    return form;
}

// Tests refer to this account by its id "31". With enabled = false it is neither offered as a
// choice nor accepted as the answer to a prefill.
FinanceChannelAccount alipayAccount(bool enabled = true)
{
    FinanceChannelAccount a;
    a.id = DomainId(u("31"));
    a.channelType = u("ALIPAY");
    a.shortName = u("主账户");
    a.accountName = u("杭州某某科技有限公司");
    a.accountNo = u("2088000000000001");
    a.loginAccount = u("pay@example.cn");
    a.updatedAt = u("2026-01-01T00:00:00Z");
    a.enabled = enabled;
    return a;
}

// A top category with one child, so the full label of id 2 reads "办公 > 纸张". Id 44, which the
// stored flow uses, is left out on purpose: it plays the category that is no longer in the tree.
FinanceCategoryTree tree()
{
    FinanceCategory top{DomainId(u("1")), std::nullopt, std::nullopt, u("OFFICE"), u("办公"), 1};
    FinanceCategory child{DomainId(u("2")), DomainId(u("1")), DomainId(u("70")), u("PAPER"), u("纸张"), 1};
    return FinanceCategoryTree({top, child});
}

// The payer name and account differ from those of the linked account, so a test can tell which
// source filled the fields. The empty tax status likewise differs from the PENDING that a new
// sheet starts with.
FinanceFlow storedFlow()
{
    FinanceFlow flow;
    flow.id = DomainId(u("9"));
    flow.recordType = u("OUTCOME");
    flow.categoryId = DomainId(u("44"));
    flow.categoryCode = u("OLD_TRAVEL");
    flow.categoryName = u("差旅（已停用）");
    flow.paymentChannel = u("ALIPAY");
    flow.paidAt = parseFinanceFormTime(u("2026-01-05 09:07:00"));
    flow.title = u("餐费");
    flow.amount = FinanceMoney{12345};
    flow.payerName = u("旧名称");
    flow.payerAccount = u("old@example.cn");
    flow.payerId = u("2088000000000001");
    flow.payeeName = u("饭店");
    flow.payeeAccount = u("6222 0000");
    flow.invoiceStatus = u("COMPLETED");
    flow.taxStatus = u("");
    flow.reimbursementStatus = u("NO_NEED");
    flow.channelTransNo = u("T100");
    flow.remark = u("午餐");
    flow.channelAccount = alipayAccount();
    return flow;
}

// Collects the keys the state reports through its ClearField callback. The callback captures this
// object's address, so a Cleared must outlive the state and stay where it is; the tests declare it
// before the state for that reason.
struct Cleared {
    std::set<QString> keys;
    FlowFormState::ClearField fn() { return [this](const QString& key) { keys.insert(key); }; }
};

// A sheet with no stored flow, already filled from its own initial form, which is how most tests
// start. Without a Cleared the state gets a default-built callback.
FlowFormState newSheet(const char* recordType = "OUTCOME", Cleared* cleared = nullptr)
{
    FlowFormState state(u(recordType), std::nullopt, cleared ? cleared->fn() : FlowFormState::ClearField{});
    state.apply(state.initial());
    return state;
}

// Links the Alipay account the way the sheet does: choose, then the prefill answers.
void link(FlowFormState& state, const FinanceChannelAccount& account = alipayAccount())
{
    // The accounts have to be loaded before selectChannel() can recognise the id as an account.
    const int generation = state.startAccountLoad();
    state.accountsLoaded(generation, {account});
    const auto chosen = state.selectChannel(account.id.value());
    // A failed ASSERT here leaves only this helper, not the test that called it; the test then
    // runs on with an unlinked state.
    ASSERT_TRUE(chosen);
    // The generation is read after selectChannel(), because that call starts the prefill this
    // answer belongs to.
    ASSERT_EQ(state.prefillAnswered(state.prefillGeneration(), *chosen, account), FlowFormState::PrefillOutcome::Applied);
}

TEST(FlowFormStateTest, NewSheetStartsPendingAndItsFormEqualsTheInitialOne)
{
    FlowFormState state = newSheet("INCOME");
    EXPECT_EQ(state.recordType(), u("INCOME"));
    // On an income the company receives the money, so its own side is the payee; on an outcome it
    // is the payer.
    EXPECT_EQ(state.ownParty(), u("payee"));
    EXPECT_EQ(state.invoice(), u("PENDING"));
    EXPECT_EQ(state.reimbursement(), u("PENDING"));
    EXPECT_EQ(state.tax(), u("PENDING"));
    EXPECT_EQ(state.channelValue(), u("请选择"));
    EXPECT_EQ(state.categoryValueLabel(), u("请选择分类"));
    EXPECT_EQ(state.form(), state.initial());
    QStringList keys;
    for (const auto& [k, v] : state.form()) {
        keys.append(k);
    }
    // Order counts as well as content: the 14 text keys come first, in the order of textKeys(),
    // followed by exactly six choices. An unlinked new sheet therefore has no entry for an account
    // or for a category name.
    EXPECT_EQ(keys.mid(0, 14), FlowFormState::textKeys());
    EXPECT_EQ(keys.mid(14), (QStringList{u("record_type"), u("category_id"), u("channel"), u("reimbursement"),
                                         u("tax"), u("invoice")}));
}

TEST(FlowFormStateTest, EditedFlowStartsFromTheStoredFlowAndItsLinkedAccount)
{
    FlowFormState state(u("OUTCOME"), storedFlow());
    const FinanceDraftForm initial = state.initial();
    state.apply(initial);
    // The amount is stored in cents, so 12345 appears as "123.45".
    EXPECT_EQ(state.text(u("amount")), u("123.45"));
    EXPECT_EQ(state.text(u("paid_at")), u("2026-01-05 09:07:00"));
    // The linked account stands for the own party, not the texts stored with the flow.
    EXPECT_EQ(state.text(u("payer_name")), u("杭州某某科技有限公司"));
    EXPECT_EQ(state.text(u("payer_account")), u("pay@example.cn"));
    EXPECT_EQ(state.text(u("payer_id")), u("2088000000000001"));
    EXPECT_EQ(state.text(u("payee_account")), u("6222 0000"));
    EXPECT_EQ(state.accountLabel(), u("支付宝 · 主账户"));
    EXPECT_EQ(state.accountId(), DomainId(u("31")));
    // A linked account locks the own side, here the payer of an outcome, while the payee stays
    // open for typing.
    EXPECT_TRUE(state.locked(u("payer_name")));
    EXPECT_FALSE(state.locked(u("payee_name")));
    // The stored empty status is kept; it isn't replaced by the PENDING of a new sheet.
    EXPECT_EQ(state.tax(), u(""));
    EXPECT_EQ(state.invoice(), u("COMPLETED"));
    EXPECT_FALSE(valueOf(initial, "category"));  // the flow has a category id

    // With neither id nor code, the name is all that identifies the category, so the initial form
    // carries it under "category".
    FinanceFlow noId = storedFlow();
    noId.categoryId.reset();
    noId.categoryCode.clear();
    FlowFormState byName(u("OUTCOME"), noId);
    EXPECT_EQ(valueOf(byName.initial(), "category"), u("差旅（已停用）"));
}

TEST(FlowFormStateTest, OlderOnlineDraftsMoveTheOwnAccountIntoTheNumber)
{
    struct Case {
        const char* name;
        const char* channel;
        bool withIdKeys;
        const char* ownAccount;
        const char* ownId;
    };
    // On ALIPAY and WXPAY the number 2088 moves from payer_account to payer_id and leaves the
    // account empty. On BANK it is a real account and stays put.
    const std::vector<Case> cases{
        {"alipay without id keys", "ALIPAY", false, "", "2088"},
        {"wechat without id keys", "WXPAY", false, "", "2088"},
        {"bank keeps the account", "BANK", false, "2088", ""},
        {"a draft with id keys stays", "ALIPAY", true, "2088", ""},
    };
    for (const Case& c : cases) {
        FlowFormState state(u("OUTCOME"), std::nullopt);
        FinanceDraftForm form = with(state.initial(), {{"channel", c.channel}, {"payer_account", "2088"}});
        // The absence of both id keys is what marks a draft as older. The last case has the keys,
        // though empty, so its account text isn't moved.
        if (!c.withIdKeys) {
            form = without(form, {"payer_id", "payee_id"});
        }
        state.apply(form);
        EXPECT_EQ(state.text(u("payer_account")), u(c.ownAccount)) << c.name;
        EXPECT_EQ(state.text(u("payer_id")), u(c.ownId)) << c.name;
    }
}

TEST(FlowFormStateTest, ApplyFallsBackToTheInitialFormAndRestoresTheLinkedAccount)
{
    FlowFormState state(u("OUTCOME"), std::nullopt);
    // Only some keys are given. The rest, such as the invoice status, come from the initial form.
    state.apply({{u("title"), u("打印纸")}, {u("channel"), u("ALIPAY")}, {u("payer_id"), u("2088")},
                 {u("account_label"), u("支付宝 · 主账户")}, {u("channel_account_id"), u("31")},
                 {u("category"), u("PAPER")}});
    EXPECT_EQ(state.text(u("title")), u("打印纸"));
    EXPECT_EQ(state.invoice(), u("PENDING"));
    EXPECT_EQ(state.accountId(), DomainId(u("31")));
    // The account id in the draft is enough to restore the link and its locks; no account list has
    // been loaded here.
    EXPECT_TRUE(state.locked(u("payer_account")));
    // A category named by its code becomes its id once the tree is there.
    EXPECT_EQ(state.categoryId(), u(""));
    // Until the tree arrives, the raw code serves as the label.
    EXPECT_EQ(state.categoryValueLabel(), u("PAPER"));
    ASSERT_TRUE(state.categoriesLoaded(state.startCategoryLoad(), tree()));
    EXPECT_EQ(state.categoryId(), u("2"));
    EXPECT_EQ(state.categoryText(), u(""));
    EXPECT_EQ(state.categoryValueLabel(), u("办公 > 纸张"));
    EXPECT_EQ(valueOf(state.form(), "channel_account_id"), u("31"));
    // Once the code has been resolved, category_id identifies the category and the form no longer
    // carries "category".
    EXPECT_FALSE(valueOf(state.form(), "category"));
}

TEST(FlowFormStateTest, EditedFlowKeepsItsOwnCategoryWhenItLeftTheTree)
{
    FlowFormState state(u("OUTCOME"), storedFlow());
    state.apply(state.initial());
    ASSERT_TRUE(state.categoriesLoaded(state.startCategoryLoad(), tree()));
    // Category 44 isn't in the tree, but it belongs to the flow being edited, so its id, name and
    // code survive the load. Otherwise saving an old flow would lose its category.
    EXPECT_EQ(state.categoryId(), u("44"));
    EXPECT_EQ(state.categoryValueLabel(), u("差旅（已停用）"));
    EXPECT_EQ(state.draft({}).categoryCode, u("OLD_TRAVEL"));

    // The same id in a sheet without a stored flow has nothing to vouch for it. It shows the
    // neutral "已选分类" while the tree is unknown and is dropped as soon as the tree turns out not to
    // contain it.
    FlowFormState other = newSheet();
    other.apply(with(other.initial(), {{"category_id", "44"}}));
    EXPECT_EQ(other.categoryValueLabel(), u("已选分类"));
    ASSERT_TRUE(other.categoriesLoaded(other.startCategoryLoad(), tree()));
    EXPECT_EQ(other.categoryId(), u(""));
    EXPECT_EQ(other.categoryValueLabel(), u("请选择分类"));
}

TEST(FlowFormStateTest, OnlyTheNewestLoadCounts)
{
    FlowFormState state = newSheet();
    // The second start makes the first generation stale, so the first load's failure returns false
    // and leaves no message. Without this check a slow old answer could overwrite the newer one.
    const int old = state.startCategoryLoad();
    const int fresh = state.startCategoryLoad();
    EXPECT_FALSE(state.categoriesFailed(old, u("网络错误")));
    EXPECT_FALSE(state.categoryMessage());
    EXPECT_TRUE(state.categoriesFailed(fresh, u("网络错误")));
    EXPECT_EQ(state.categoryMessage(), u("网络错误"));

    const int accounts = state.startAccountLoad();
    FinanceChannelAccount disabled = alipayAccount(false);
    disabled.id = DomainId(u("32"));
    ASSERT_TRUE(state.accountsLoaded(accounts, {alipayAccount(), disabled}));
    ASSERT_EQ(state.accountChoices().size(), 1);  // only enabled accounts are offered
    // The empty list comes with a number one below the current generation. Had it been accepted,
    // the one offered account would have disappeared.
    EXPECT_FALSE(state.accountsLoaded(accounts - 1, {}));
    EXPECT_EQ(state.accountChoices().size(), 1);
}

TEST(FlowFormStateTest, PrefillFillsTheOwnPartyAndAnotherChannelUnlinksIt)
{
    Cleared cleared;
    FlowFormState state = newSheet("OUTCOME", &cleared);
    // Gives the counterparty a number beforehand, so that the clearing on a channel change can be
    // seen on both sides.
    state.setText(u("payee_id"), u("counter-number"));
    const int generation = state.startAccountLoad();
    state.accountsLoaded(generation, {alipayAccount()});
    // For an account id the returned value has to be handed back with the prefill answer; the
    // account's texts are not filled in before that.
    const auto chosen = state.selectChannel(u("31"));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(state.prefilling());
    EXPECT_EQ(state.channelValue(), FlowFormState::readingAccountText);
    EXPECT_EQ(state.text(u("payee_id")), u(""));  // a new channel drops both numbers
    EXPECT_TRUE(cleared.keys.contains(u("payer_id")));

    EXPECT_EQ(state.prefillAnswered(state.prefillGeneration(), *chosen, alipayAccount()),
              FlowFormState::PrefillOutcome::Applied);
    EXPECT_FALSE(state.prefilling());
    EXPECT_EQ(state.channelValue(), u("支付宝 · 主账户"));
    EXPECT_EQ(state.text(u("payer_name")), u("杭州某某科技有限公司"));
    EXPECT_EQ(state.text(u("payer_account")), u("pay@example.cn"));
    EXPECT_EQ(state.text(u("payer_id")), u("2088000000000001"));
    EXPECT_TRUE(state.locked(u("payer_name")));

    // An unknown value gives an empty result and leaves the existing link untouched.
    EXPECT_FALSE(state.selectChannel(u("99")));  // neither an account nor a channel
    EXPECT_TRUE(state.linked());
    // This value names a channel, not an account. The own-party texts came from the account, so
    // they go together with the link.
    state.selectChannel(u("WXPAY"));
    EXPECT_FALSE(state.linked());
    EXPECT_EQ(state.channelValue(), u("微信"));
    EXPECT_EQ(state.text(u("payer_name")), u(""));
    EXPECT_EQ(state.text(u("payer_account")), u(""));
    EXPECT_EQ(state.text(u("payer_id")), u(""));
}

TEST(FlowFormStateTest, PrefillAnswersThatCameTooLateOrRefuseChangeNothing)
{
    FlowFormState state = newSheet();
    state.accountsLoaded(state.startAccountLoad(), {alipayAccount()});
    const auto chosen = state.selectChannel(u("31"));
    // Kept so that the answer can be delivered after the prefill has been cancelled.
    const int generation = state.prefillGeneration();

    // Typing in an own-party field cancels the prefill on its way.
    state.setText(u("payer_name"), u("手填"));
    // setText() stores the new text, and partyTextChanged() then tells the state that the user
    // edited that field, which is what ends the prefill.
    state.partyTextChanged(u("payer_name"));
    EXPECT_FALSE(state.prefilling());
    // The account is the one that was chosen, but its generation has passed. Applying it would
    // overwrite the name typed by hand.
    EXPECT_EQ(state.prefillAnswered(generation, *chosen, alipayAccount()), FlowFormState::PrefillOutcome::Stale);
    EXPECT_FALSE(state.linked());
    EXPECT_EQ(state.text(u("payer_name")), u("手填"));

    const auto again = state.selectChannel(u("31"));
    const int second = state.prefillGeneration();
    // The generation is current, but the account that came back is disabled. Refused doesn't use
    // the generation up, so prefillRefused() still accepts it on the next line and sets the
    // message.
    EXPECT_EQ(state.prefillAnswered(second, *again, alipayAccount(false)), FlowFormState::PrefillOutcome::Refused);
    EXPECT_TRUE(state.prefillRefused(second));
    EXPECT_EQ(state.accountMessage(), FlowFormState::accountChangedText);
    // The channel of the refused account remains chosen; only the link is missing.
    EXPECT_EQ(state.channel(), u("ALIPAY"));
    EXPECT_FALSE(state.linked());
    EXPECT_FALSE(state.prefilling());

    state.selectChannel(u("31"));
    EXPECT_FALSE(state.accountMessage());  // a new choice clears the message
    EXPECT_TRUE(state.prefillFailed(state.prefillGeneration(), u("渠道账号回填信息无效，请刷新后重试")));
    EXPECT_EQ(state.accountMessage(), u("渠道账号回填信息无效，请刷新后重试"));
}

TEST(FlowFormStateTest, RecordTypeSwitch)
{
    struct Case {
        const char* name;
        bool linkAccount;
        const char* ownId;
        const char* payerName;
        const char* channel;
    };
    // A link or an own number ties the payer to the company's account, so both clear the payer
    // texts and the channel. With neither, "本公司" and ALIPAY survive the switch. The expected
    // values are those after going from OUTCOME to INCOME.
    const std::vector<Case> cases{
        {"linked account clears the old own party", true, "", "", ""},
        {"a typed own number clears too", false, "2088", "", ""},
        {"nothing linked keeps every text", false, "", "本公司", "ALIPAY"},
    };
    for (const Case& c : cases) {
        FlowFormState state = newSheet("OUTCOME");
        state.setChannel(u("ALIPAY"));
        if (c.linkAccount) {
            link(state);
        } else {
            state.setText(u("payer_name"), u("本公司"));
            state.setText(u("payer_id"), u(c.ownId));
        }
        // The other side's name has to survive in each case, even though the payee becomes the own
        // party after the switch.
        state.setText(u("payee_name"), u("饭店"));
        // Choosing the type that is already set counts as no change and returns false.
        EXPECT_FALSE(state.chooseRecordType(u("OUTCOME"))) << c.name;
        EXPECT_TRUE(state.chooseRecordType(u("INCOME"))) << c.name;
        EXPECT_EQ(state.recordType(), u("INCOME")) << c.name;
        EXPECT_EQ(state.text(u("payer_name")), u(c.payerName)) << c.name;
        EXPECT_EQ(state.text(u("payer_id")), u("")) << c.name;
        EXPECT_EQ(state.text(u("payer_bank_name")), u("")) << c.name;
        EXPECT_EQ(state.text(u("payee_name")), u("饭店")) << c.name;
        EXPECT_EQ(state.channel(), u(c.channel)) << c.name;
        EXPECT_FALSE(state.linked()) << c.name;
    }
}

TEST(FlowFormStateTest, ChannelRulesForTransactionNumbersAndBankNames)
{
    Cleared cleared;
    FlowFormState state = newSheet("OUTCOME", &cleared);
    state.setText(u("channel_trans_no"), u("T1"));
    state.setText(u("channel_refund_no"), u("R1"));
    // Transaction numbers don't apply to BANK, so choosing it empties both and reports the key to
    // the sheet.
    state.setChannel(u("BANK"));
    EXPECT_FALSE(state.showTransactionNumbers());
    EXPECT_EQ(state.text(u("channel_trans_no")), u(""));
    EXPECT_EQ(state.text(u("channel_refund_no")), u(""));
    EXPECT_TRUE(cleared.keys.contains(u("channel_trans_no")));
    // The bank name goes the other way: it is emptied when the channel leaves BANK.
    state.setText(u("payer_bank_name"), u("招商银行"));
    state.setChannel(u("WXPAY"));
    EXPECT_EQ(state.text(u("payer_bank_name")), u(""));

    struct Case {
        const char* recordType;
        const char* channel;
        const char* refundNo;
        bool shown;
    };
    // An outcome on ALIPAY shows the field even when it is empty. In the other combinations here
    // it appears only when there is a refund number, so an existing "R1" is never hidden.
    const std::vector<Case> cases{
        {"OUTCOME", "ALIPAY", "", true},   {"INCOME", "ALIPAY", "", false}, {"INCOME", "ALIPAY", "R1", true},
        {"OUTCOME", "WXPAY", "", false},   {"OUTCOME", "WXPAY", "R1", true},
    };
    for (const Case& c : cases) {
        FlowFormState sheet = newSheet(c.recordType);
        sheet.setChannel(u(c.channel));
        sheet.setText(u("channel_refund_no"), u(c.refundNo));
        EXPECT_EQ(sheet.showSubNo(), c.shown) << c.recordType << " " << c.channel << " " << c.refundNo;
    }
}

TEST(FlowFormStateTest, PartyTextsAndFrequentAccounts)
{
    Cleared cleared;
    FlowFormState state = newSheet("OUTCOME", &cleared);
    state.setText(u("payee_id"), u("M-9"));
    state.setText(u("payee_account"), u("6222"));
    state.partyTextChanged(u("payee_account"));
    EXPECT_EQ(state.text(u("payee_id")), u(""));  // a typed account is no longer the channel's number

    state.setText(u("payee_id"), u("M-9"));
    // Arguments are party, name and account, whereas a FlowAccountEntry below lists the account
    // first. Picking an entry replaces both texts and drops the channel's number, as typing an
    // account does.
    state.pickFlowAccount(u("payee"), u("饭店"), u("6222 1111"));
    EXPECT_EQ(state.text(u("payee_name")), u("饭店"));
    EXPECT_EQ(state.text(u("payee_account")), u("6222 1111"));
    EXPECT_EQ(state.text(u("payee_id")), u(""));
    EXPECT_TRUE(cleared.keys.contains(u("payee_name")));

    // The blanks around the name are trimmed in the entry, and a party with a name but no account
    // still gives one.
    state.setText(u("payer_name"), u(" 本公司 "));
    EXPECT_EQ(state.flowAccountEntries(),
              (QList<FlowAccountEntry>{{u(""), u("本公司")}, {u("6222 1111"), u("饭店")}}));
    // Once linked, the payer stands for the channel account and is no longer listed among the
    // frequent accounts; only the payee remains.
    link(state);
    EXPECT_EQ(state.flowAccountEntries(), (QList<FlowAccountEntry>{{u("6222 1111"), u("饭店")}}));
}

TEST(FlowFormStateTest, DraftCarriesTheTextsAsTypedAndTheChosenCategoryCode)
{
    FlowFormState state = newSheet("OUTCOME");
    state.categoriesLoaded(state.startCategoryLoad(), tree());
    // Only the id is set. The draft takes the code PAPER from the loaded tree, so the categories
    // have to be there first.
    state.setCategory(u("2"));
    // Comes before the bank name, since that text belongs to the BANK channel and a change of
    // channel can empty it.
    state.setChannel(u("BANK"));
    state.setText(u("title"), u(" 打印纸 "));
    state.setText(u("amount"), u("12.50"));
    state.setText(u("payer_bank_name"), u("招商银行"));
    state.setStatus(u("invoice_status"), u("NO_NEED"));
    // The draft asks this function for the proof ids of a kind. Only the payment kind has an
    // answer here.
    const FinanceFlowDraft draft = state.draft([](const FinanceProofKind& kind) {
        return kind == FinanceProofKind::payment() ? u("5,6") : QString();
    });
    EXPECT_EQ(draft.categoryCode, u("PAPER"));
    EXPECT_EQ(draft.categoryId, DomainId(u("2")));
    // The draft passes the title on with its blanks; trimming is not done at this point.
    EXPECT_EQ(draft.title, u(" 打印纸 "));
    EXPECT_EQ(draft.payerBankName, u(""));  // never sent
    EXPECT_EQ(draft.invoiceStatus, u("NO_NEED"));
    EXPECT_EQ(draft.reimbursementStatus, u("PENDING"));
    EXPECT_EQ(draft.paymentProofIds, u("5,6"));
    EXPECT_FALSE(draft.channelAccountId);
    EXPECT_EQ(valueOf(state.form(), "payer_bank_name"), u("招商银行"));  // but kept in the draft
}

TEST(FlowFormStateTest, FieldErrorsShownByCellsAndStatuses)
{
    const std::map<QString, QString> errors{{u("payer_id"), u("缺少付款方商户号")}, {u("statuses"), u("请完善状态")}};
    const auto error = [&](const QString& key) -> std::optional<QString> {
        const auto it = errors.find(key);
        // The explicit optional gives both branches a common type; a plain QString beside
        // std::nullopt would not compile.
        return it == errors.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    // The number has no cell of its own in this check: its error shows at the account cell of the
    // same party, extended by a hint on where to choose the account. The name cell and the other
    // party stay without an error.
    EXPECT_EQ(FlowFormState::partyCellError(u("payer_account"), error),
              u("缺少付款方商户号，请在支付渠道中选择本方渠道账号"));
    EXPECT_FALSE(FlowFormState::partyCellError(u("payer_name"), error));
    EXPECT_FALSE(FlowFormState::partyCellError(u("payee_account"), error));
    // The map has no entry for the invoice status itself, so the shared "statuses" error is shown.
    EXPECT_EQ(FlowFormState::invoiceStatusError(error), u("请完善状态"));
}

TEST(FlowFormStateTest, PaidTimeTypedDigitByDigitGainsItsSeparators)
{
    QString text;
    for (const QChar digit : u("20260101123000")) {
        // Each turn starts from the previous result, as a field would, so inserted separators
        // become part of the next input. The 14 digits end up as 19 characters.
        text = financeTimeEdit(text, text + digit);
    }
    EXPECT_EQ(text, u("2026-01-01 12:30:00"));
    EXPECT_EQ(financeTimeEdit(text, text + u'5'), text);  // a fifteenth digit
    struct Case {
        const char* before;
        const char* after;
        const char* kept;
    };
    // Only appended digits gain separators. Deleting must not put back a separator just removed, a
    // paste is taken whole, and a colon typed after a one-digit hour is accepted.
    const std::vector<Case> cases{
        {"2026", "2026a", "2026"},                                     // a letter
        {"", "2026-01-01 12:30:00", "2026-01-01 12:30:00"},            // a paste
        {"2026-01-01 12:30:00", "2026-01-01 12:30:0", "2026-01-01 12:30:0"},
        {"2026-01-01 12:30:00", "2026-01-01 12:3", "2026-01-01 12:3"},  // deleting from the end
        {"2026-01-01 1", "2026-01-01 1:", "2026-01-01 1:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(financeTimeEdit(u(c.before), u(c.after)), u(c.kept)) << c.before << " -> " << c.after;
    }
}

TEST(FlowFormStateTest, PaidTimeCompletionAndPickerStart)
{
    // An empty optional means there is nothing to complete, either because the text is already
    // full or because it can't be read as a date. Missing time parts become zero and one-digit
    // parts are padded, so "9:5" turns into "09:05:00".
    const std::vector<std::pair<const char*, std::optional<const char*>>> completions{
        {"2026-01-01 9:5", "2026-01-01 09:05:00"},
        {"2026-01-01", "2026-01-01 00:00:00"},
        {"2026-1-1", std::nullopt},  // left as typed; saving refuses it
        {"2026-01-01 12:30:00", std::nullopt},
    };
    for (const auto& [typed, completed] : completions) {
        const auto result = completedFinanceTime(u(typed));
        EXPECT_EQ(result.has_value(), completed.has_value()) << typed;
        // Guards the dereferences: a mismatch was already reported by the line above, and the loop
        // goes on with the remaining cases.
        if (result && completed) {
            EXPECT_EQ(*result, u(*completed)) << typed;
        }
    }
    // A fixed instant keeps the test independent of the clock.
    const Instant now = parseFinanceFormTime(u("2026-03-01 10:00:00"));
    EXPECT_EQ(financeTimePickerStart(u(""), now), now);
    // The picker falls back to now for an empty text, for a time after now, and for one as old as
    // 1999. A usable text without seconds is completed first, as the fourth check shows.
    EXPECT_EQ(financeTimePickerStart(u("2027-01-01 00:00:00"), now), now);
    EXPECT_EQ(financeTimePickerStart(u("1999-12-31 23:59:59"), now), now);
    EXPECT_EQ(financeTimePickerStart(u("2026-01-01 12:30"), now), parseFinanceFormTime(u("2026-01-01 12:30:00")));
    EXPECT_EQ(financePickedTime({2026, 1, 1, 12, 30, 0}), u("2026-01-01 12:30:00"));
}

} // namespace
