// The channel-accounts view model over the development backend, and over
// scripted answers where the backend would never send them.

#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::AppTime;
using foundation::Json;
using testsupport::Answer;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

// The backend starts with these rows in known states, and the tests lean on them: the first has
// its alipay credentials configured, the second carries the payout mark and has no sync settings,
// the third is enabled.
const QString kConfigured = QStringLiteral("8101");  // Alipay with all four credentials
const QString kPayout = QStringLiteral("8102");
const QString kWxpay = QStringLiteral("8104");

// One entry per call of the after-linked callback. The fields are optional because the callback's
// own parameters are, so a test can see exactly what was handed over, including a value that was
// left out.
struct Linked {
    std::optional<FinanceFlowSummary> flow;
    std::optional<DomainId> id;
    std::optional<Json> body;
};

// Drives a real view model through the real repository and HTTP client against an in-process
// server, so a test can check both what the model holds and what went over the wire. Each test
// gets a fresh backend, which is why fixed ids and counts such as 8 accounts hold regardless of
// the order of the tests.
struct ChannelAccountsTest : ::testing::Test {
    ChannelAccountsTest()
    {
        // The routes are mounted before the client signs in, so that anything it sends already
        // finds a backend to answer it.
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    // The destructor body runs before any member is destroyed, so the model is disposed while the
    // repository, client and server it works with still exist. Models that a test creates itself
    // are not covered and are disposed in the test.
    ~ChannelAccountsTest() override { model.dispose(); }

    // Counts only the GETs of the list. Creating an account POSTs to the same path, so leaving out
    // the method would count a create as a reload.
    std::size_t listLoads() const { return server.requestsTo("GET", "/api/finance/channel-accounts").size(); }
    FinanceChannelAccount account(const QString& id) const
    {
        // Needs a loaded list, since the optional is dereferenced unchecked. The local copy keeps
        // the rows alive during the loop, and the account is returned by value: a test can hold it
        // across a later reload and use it as an outdated version.
        const auto list = model.data();
        for (const auto& a : *list) {
            if (a.id.value() == id) {
                return a;
            }
        }
        // An unknown id ends the test here instead of returning an empty account, which would make
        // later expectations fail for a misleading reason.
        throw std::logic_error("no such account");
    }
    // Builds the form part of a create or update. It deliberately holds no version and no source
    // flow, so whatever a test finds of these in a sent request was added by the model.
    static Json body(const char* channel, const char* shortName, const char* no)
    {
        return Json{{"channel_type", channel}, {"status", "ENABLED"},    {"short_name", shortName},
                    {"account_name", "杭州特维克科技有限公司"}, {"account_no", no}, {"login_account", ""},
                    {"mobile", ""},           {"holder_name", ""}};
    }

    // The order of these members matters. The client reads the server's origin in its initializer,
    // the repository is built on the client and the model on the repository; destruction runs the
    // other way round, so the model goes first.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    // The second argument is the right to change accounts: a model built with false sends no
    // change. The empty third one is the after-linked callback, without which an account cannot be
    // created from a flow. The last two concern the sync settings.
    FinanceChannelAccountsViewModel model{repository, true, {}, true, true};
};

TEST_F(ChannelAccountsTest, LoadsTheListAndSharesAndCachesSingleAccounts)
{
    runTask(model.refresh());
    ASSERT_TRUE(model.data().has_value());
    EXPECT_EQ(model.data()->size(), 8);
    EXPECT_TRUE(account(kConfigured).alipayConfigured);
    EXPECT_TRUE(account(kPayout).paymentAccount);

    // Both tasks are started before either is awaited, so the second call meets the first one's
    // request still under way and shares it. The third call comes after the answer and is served
    // from the cache, which leaves one request for three calls.
    auto first = model.detail(DomainId(kWxpay));
    auto second = model.detail(DomainId(kWxpay));
    EXPECT_EQ(runTask(std::move(first)).shortName, QStringLiteral("微信商户"));
    EXPECT_EQ(runTask(std::move(second)).id.value(), kWxpay);
    runTask(model.detail(DomainId(kWxpay)));
    EXPECT_EQ(server.requestsTo("/api/finance/channel-accounts/8104").size(), 1u);

    // A reload throws the cache away.
    runTask(model.refresh());
    runTask(model.detail(DomainId(kWxpay)));
    EXPECT_EQ(server.requestsTo("/api/finance/channel-accounts/8104").size(), 2u);
}

TEST_F(ChannelAccountsTest, StatusSwitchSendsOnlyARealChangeAndAStaleOneReloadsBeforeItsMessage)
{
    runTask(model.refresh());
    const FinanceChannelAccount wx = account(kWxpay);
    // Two different reasons for sending nothing share this baseline: the account already has the
    // wanted status, and the reader lacks the right to change it.
    const std::size_t before = server.requestCount();
    runTask(model.setEnabled(wx, true));  // already enabled
    FinanceChannelAccountsViewModel reader(repository, false);
    runTask(reader.setEnabled(wx, false));
    reader.dispose();
    EXPECT_EQ(server.requestCount(), before);

    runTask(model.setEnabled(wx, false));
    const auto patch = Json::parse(server.requestsTo("PATCH", "/api/finance/channel-accounts/8104/status").back().body);
    // The whole body is compared, so an additional field would fail the test too. The version is
    // the text from the list, passed back unchanged.
    EXPECT_EQ(patch, (Json{{"status", "DISABLED"}, {"expected_updated_at", wx.updatedAt.toStdString()}}));
    EXPECT_FALSE(account(kWxpay).enabled);
    EXPECT_EQ(model.error(), std::nullopt);

    // `wx` is the account as it was before that change: 409, the list reloaded first.
    const std::size_t loads = listLoads();
    // Whether this is a real change is judged by the account passed in, not by the list. The old
    // copy still says enabled, so asking for disabled goes out although the list already shows it,
    // and the PATCH count rises from 1 to 2.
    runTask(model.setEnabled(wx, false));
    EXPECT_EQ(server.requestsTo("PATCH", "/api/finance/channel-accounts/8104/status").size(), 2u);
    // The message has to survive the reload that precedes it; a reload that cleared the error
    // afterwards would leave the user without a reason.
    EXPECT_EQ(model.error(), QStringLiteral("渠道账号已变更，请刷新后重试"));
    EXPECT_EQ(listLoads(), loads + 1);
    EXPECT_FALSE(account(kWxpay).enabled);
    EXPECT_FALSE(model.mutating());
}

TEST_F(ChannelAccountsTest, PayoutMarkAnswersTheServersRecordAndMovesTheMark)
{
    runTask(model.refresh());
    // Fills the detail cache, so that finding it empty after the mark has moved proves it was
    // cleared. A cached record would still carry the old version and the old mark.
    runTask(model.detail(DomainId(kConfigured)));
    const FinanceChannelAccount daily = account(kConfigured);
    const auto mark = runTask(model.setPaymentAccount(daily.id, true, daily.updatedAt));
    ASSERT_TRUE(mark.has_value());
    EXPECT_TRUE(mark->selected);
    EXPECT_NE(mark->updatedAt, daily.updatedAt);
    // The list must take over the version from the answer. Otherwise the next change made from
    // this row would send the outdated one and be refused as stale.
    EXPECT_EQ(account(kConfigured).updatedAt, mark->updatedAt);
    // At most one account is expected to carry the mark here: setting it on 8101 takes it from
    // 8102, which had it when the list was first loaded.
    EXPECT_FALSE(account(kPayout).paymentAccount);
    EXPECT_EQ(model.cachedDetails(), 0u);

    // The old version is stale now.
    EXPECT_EQ(runTask(model.setPaymentAccount(daily.id, false, daily.updatedAt)), std::nullopt);
    EXPECT_EQ(model.error(), QStringLiteral("渠道账号已变更，请刷新后重试"));

    FinanceChannelAccountsViewModel reader(repository, false);
    const std::size_t before = server.requestCount();
    // The current version is used on purpose, so the refusal can only come from the missing right.
    // It shows as an empty result, with no request sent.
    EXPECT_EQ(runTask(reader.setPaymentAccount(daily.id, true, mark->updatedAt)), std::nullopt);
    EXPECT_EQ(server.requestCount(), before);
    reader.dispose();
}

TEST_F(ChannelAccountsTest, CreatesAndUpdatesAccountsAndReportsAStaleUpdateWithoutReloading)
{
    runTask(model.refresh());
    const std::size_t before = server.requestCount();
    // With no form, no sync editor and no flow there is nothing to save. That counts as success,
    // so a caller may treat the result as done, and no request is made.
    EXPECT_TRUE(runTask(model.save(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, nullptr)));
    EXPECT_EQ(server.requestCount(), before);

    EXPECT_TRUE(runTask(model.save(std::nullopt, body("BANK", "建行户", "6217000000000009"), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, nullptr)));
    const auto created = Json::parse(server.requestsTo("POST", "/api/finance/channel-accounts").back().body);
    // A new account has no earlier version to check against, so none may be sent. The list then
    // grows from 8 to 9 rows.
    EXPECT_FALSE(created.contains("expected_updated_at"));
    EXPECT_EQ(model.data()->size(), 9);

    const FinanceChannelAccount wx = account(kWxpay);
    Json change = body("WXPAY", "微信商户（新）", "1650000011");
    // No version is passed explicitly, so the model takes it from the account being edited. The
    // form itself holds none, which makes the value found in the PUT the model's doing.
    EXPECT_TRUE(runTask(model.save(wx, change, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr)));
    const auto put = Json::parse(server.requestsTo("PUT", "/api/finance/channel-accounts/8104").back().body);
    EXPECT_EQ(put["expected_updated_at"], wx.updatedAt.toStdString());
    EXPECT_EQ(account(kWxpay).shortName, QStringLiteral("微信商户（新）"));

    const std::size_t loads = listLoads();
    // The update above gave the account a new version, so the old copy is now stale. Unlike the
    // status switch, a refused save leaves the list alone and reports only through its result and
    // the message.
    EXPECT_FALSE(runTask(model.save(wx, change, std::nullopt, std::nullopt, wx.updatedAt, std::nullopt, nullptr)));
    EXPECT_EQ(model.error(), QStringLiteral("渠道账号已变更，请刷新后重试"));
    EXPECT_EQ(listLoads(), loads);

    FinanceChannelAccountsViewModel reader(repository, false);
    EXPECT_FALSE(runTask(reader.save(std::nullopt, change, {}, {}, {}, {}, nullptr)));
    reader.dispose();
}

TEST_F(ChannelAccountsTest, CreatingFromAFlowSendsItsVersionAwaitsAfterLinkedOnceAndReloadsNothing)
{
    std::vector<Linked> linked;
    // The callback writes into the vector above by reference, so the vector has to outlive this
    // model. It is declared first and therefore destroyed last.
    FinanceChannelAccountsViewModel creator(
        repository, true,
        [&linked](std::optional<FinanceFlowSummary> flow, std::optional<DomainId> id,
                  std::optional<Json> sentBody) -> QCoro::Task<void> {
            linked.push_back({std::move(flow), std::move(id), std::move(sentBody)});
            co_return;
        });
    std::optional<FinanceFlowSummary> unset;
    // The flow is taken straight from the backend's ledger, so its version is the one the server
    // will compare with. Only a flow that has no channel account yet can be used for creating one.
    for (const Json& stored : testsupport::devLedger(backend).flows()) {
        if (stored["channel_account"].is_null()) {
            unset = FinanceFlowSummary::fromJson(stored);
            break;
        }
    }
    ASSERT_TRUE(unset.has_value());
    FinanceFlowSummary flow = *unset;
    // The temporary strings last until the end of this statement, and the Json has copied their
    // text by then. This local also hides the fixture's lookup method of the same name for the
    // rest of the test.
    const Json account = body(flow.paymentChannel.toStdString().c_str(), "流水账户", flow.ownNumber.toStdString().c_str());

    // A flow changed since it was read is refused by its version.
    FinanceFlowSummary stale = flow;
    // A single second of difference is enough: the version must match, and an older one is refused
    // before anything is linked, so the callback stays silent.
    stale.updatedAt -= std::chrono::seconds(1);
    EXPECT_FALSE(runTask(creator.save(std::nullopt, account, {}, {}, {}, stale, nullptr)));
    EXPECT_EQ(creator.error(), QStringLiteral("流水已变更，请刷新后重试"));
    EXPECT_TRUE(linked.empty());

    EXPECT_TRUE(runTask(creator.save(std::nullopt, account, {}, {}, {}, flow, nullptr))) << creator.error()->toStdString();
    const auto post = Json::parse(server.requestsTo("POST", "/api/finance/channel-accounts").back().body);
    EXPECT_EQ(post["source_flow_id"], flow.id.value().toStdString());
    // When creating from a flow, the version sent is that of the flow, because the flow is the
    // existing record that changes. The account has none yet.
    EXPECT_EQ(post["expected_updated_at"], AppTime::toApi(flow.updatedAt).toStdString());
    EXPECT_TRUE(post["expected_updated_at"].get<std::string>().ends_with("Z"));
    const auto linkedFlow = testsupport::devLedger(backend).find(flow.id.value().toStdString());
    ASSERT_TRUE(linkedFlow.has_value());
    EXPECT_EQ((*linkedFlow)["channel_account"]["short_name"].get<std::string>(), std::string("流水账户"));
    EXPECT_EQ(post["short_name"].get<std::string>(), std::string("流水账户"));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].flow, flow);
    EXPECT_EQ(linked[0].id, DomainId(QStringLiteral("8109")));
    // The callback receives the form as the caller gave it. The source flow and version that the
    // model added for the request are not in it, otherwise this comparison would fail.
    EXPECT_EQ(linked[0].body, account);
    // Neither model has loaded the list in this test, so zero means that the creation itself did
    // not trigger a load. Refreshing is left to whoever supplied the callback.
    EXPECT_EQ(listLoads(), 0u);
    EXPECT_FALSE(creator.hasData());

    // A flow together with an account, or a creator without the callback, is refused.
    const std::size_t before = server.requestCount();
    // An empty account will do, since its mere presence next to a flow is the conflict: the one
    // asks for an update, the other for a creation.
    FinanceChannelAccount existing;
    EXPECT_FALSE(runTask(creator.save(existing, account, {}, {}, {}, flow, nullptr)));
    EXPECT_FALSE(runTask(model.save(std::nullopt, account, {}, {}, {}, flow, nullptr)));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(linked.size(), 1u);
    creator.dispose();
}

TEST_F(ChannelAccountsTest, SyncConfigReadsNoneOrOneEntryAndTiesItToItsAccount)
{
    runTask(model.refresh());
    EXPECT_EQ(runTask(model.syncConfig(account(kPayout))), std::nullopt);
    const auto query = server.requestsTo("GET", "/api/finance/alipay-accounts").back().queryValue("channel_account_id");
    EXPECT_EQ(query, "8102");

    // The settings record has an id of its own; the account it names and the merchant must match.
    const auto config = runTask(model.syncConfig(account(kConfigured)));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->id.value(), QStringLiteral("7301"));
    EXPECT_EQ(config->configuredFiles.size(), 4);

    FinanceChannelAccount moved = account(kConfigured);
    // The id still fits the settings record, only the merchant number differs. This isolates the
    // merchant check from the check on the account id.
    moved.accountNo = QStringLiteral("2088999");
    try {
        runTask(model.syncConfig(moved));
        FAIL() << "a settings record of another merchant was accepted";
    } catch (const foundation::ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("渠道账号已变更，请刷新后重试"));
    }

    // Settings of another account with the same merchant, or naming no account, are not this account's.
    const FinanceChannelAccount configured = account(kConfigured);
    const std::string merchant = configured.accountNo.toStdString();
    // The fragment brings its own trailing comma, so the empty one still gives valid JSON, just
    // without the field. The merchant matches in both rounds, which leaves the owner as the only
    // reason to refuse.
    for (const std::string& owner : {std::string(R"("channel_account_id":"8999",)"), std::string()}) {
        SCOPED_TRACE(owner);
        // The scripted answer takes the place of the backend's own for this path and stays for the
        // rest of the test.
        server.on("GET", "/api/finance/alipay-accounts",
                  Answer::envelope(R"([{"id":"7301",)" + owner + R"("merchant_id":")" + merchant +
                                   R"(","merchant_name":"x","app_id":"1","credential_status":{},"auto_sync":false,"updated_at":"v"}])"));
        try {
            runTask(model.syncConfig(configured));
            FAIL() << "settings of another account were accepted";
        } catch (const foundation::ApiFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("渠道账号已变更，请刷新后重试"));
        }
    }

    const std::string entry = R"({"id":"1","merchant_id":"2088621000000011","merchant_name":"x","app_id":"1",
        "credential_status":{},"auto_sync":false,"updated_at":"v"})";
    server.on("GET", "/api/finance/alipay-accounts", Answer::envelope("[" + entry + "," + entry + "]"));
    EXPECT_THROW(runTask(model.syncConfig(account(kConfigured))), foundation::ApiFailure);

    // This model may change accounts but was given no right to the sync settings. The refusal is
    // thrown like a server failure, yet no request leaves.
    FinanceChannelAccountsViewModel reader(repository, true);
    const std::size_t before = server.requestCount();
    try {
        runTask(reader.syncConfig(account(kConfigured)));
        FAIL() << "read without the right";
    } catch (const foundation::ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("无权查看同步配置"));
    }
    EXPECT_EQ(server.requestCount(), before);
    // The right can also come with the account: its own flag lets a model without the general
    // right edit. With no account there is no flag to look at, so only the model's right counts,
    // giving false for the reader and true for the fixture's model.
    FinanceChannelAccount granted = account(kConfigured);
    granted.adminPaymentConfig = true;
    EXPECT_FALSE(reader.canEditConfig(account(kConfigured)));
    EXPECT_TRUE(reader.canEditConfig(granted));
    EXPECT_FALSE(reader.canEditConfig(std::nullopt));
    EXPECT_TRUE(model.canEditConfig(std::nullopt));
    reader.dispose();
}

TEST_F(ChannelAccountsTest, SyncSaveSendsTheFormAndOneFilePartPerPickedCredential)
{
    runTask(model.refresh());
    const FinanceChannelAccount daily = account(kConfigured);
    PaymentSyncEditor editor(&PaymentSyncChannel::alipay());
    // Starting from the stored settings gives the editor the id of the settings record, which must
    // turn up again as config_id in the form.
    editor.reset(runTask(model.syncConfig(daily)));
    editor.pick(QStringLiteral("app_private_key"), {QStringLiteral("app.pem"), QByteArray("PRIVATE")});
    // Removing and then picking the same credential must end in the pick: the later action wins,
    // and the file is sent.
    editor.remove(QStringLiteral("alipay_root_certificate"));
    editor.pick(QStringLiteral("alipay_root_certificate"), {QStringLiteral("root.crt"), QByteArray("ROOT")});
    Json fields = body("ALIPAY", "日常收款（主）", "2088621000000011");

    EXPECT_TRUE(runTask(model.save(daily, fields, std::nullopt, true, daily.updatedAt, std::nullopt, &editor)));
    const auto request = server.requestsTo("PUT", "/api/finance/alipay-accounts/channel/8101").back();
    // One part for the form plus one for each of the two picked files. The other two of the four
    // stored credentials are untouched and must not appear.
    ASSERT_EQ(request.parts.size(), 3u);
    EXPECT_EQ(request.parts[0].name, "account");
    const Json form = Json::parse(request.parts[0].content);
    std::vector<std::string> keys;
    for (const auto& [key, value] : form.items()) {
        keys.push_back(key);
    }
    // The order of the keys is compared as well. That works because Json keeps them as they were
    // written; a sorting object would put app_id first.
    EXPECT_EQ(keys, (std::vector<std::string>{"channel", "config_id", "app_id", "auto_sync", "auto_receipt",
                                              "expected_updated_at"}));
    EXPECT_EQ(form["channel"]["expected_updated_at"], daily.updatedAt.toStdString());
    EXPECT_EQ(form["config_id"], "7301");
    EXPECT_EQ(form["auto_sync"], true);
    EXPECT_EQ(request.parts[1].name, "app_private_key");
    EXPECT_EQ(request.parts[1].filename, "app.pem");
    EXPECT_EQ(request.parts[1].content, "PRIVATE");
    EXPECT_EQ(request.parts[2].name, "alipay_root_certificate");
    EXPECT_EQ(account(kConfigured).shortName, QStringLiteral("日常收款（主）"));

    // The channel refuses a credential: its message, nothing reloaded.
    const FinanceChannelAccount now = account(kConfigured);
    editor.reset(runTask(model.syncConfig(now)));
    editor.pick(QStringLiteral("app_private_key"), {QStringLiteral("invalid.pem"), QByteArray("BAD")});
    const std::size_t loads = listLoads();
    EXPECT_FALSE(runTask(model.save(now, std::nullopt, std::nullopt, true, now.updatedAt, std::nullopt, &editor)));
    EXPECT_EQ(model.error(), QStringLiteral("凭证错误"));
    EXPECT_EQ(listLoads(), loads);
    // The content of a refused credential must not leak into the text shown to the user.
    EXPECT_EQ(model.error()->indexOf(QStringLiteral("BAD")), -1);
}

TEST_F(ChannelAccountsTest, SyncSaveIsRefusedForAnotherChannelOrWithoutTheRights)
{
    runTask(model.refresh());
    const FinanceChannelAccount daily = account(kConfigured);
    PaymentSyncEditor wx(&PaymentSyncChannel::wxpay());
    PaymentSyncEditor ali(&PaymentSyncChannel::alipay());
    FinanceChannelAccountsViewModel readOnly(repository, true, {}, false, true);
    const std::size_t before = server.requestCount();
    // Three refusals before any request: an editor of another channel, settings without an account
    // to attach them to, and a model that differs from the fixture's only in its fourth argument.
    // None of them sets a message on the fixture's model, so the caller has only the false result
    // to go by.
    EXPECT_FALSE(runTask(model.save(daily, std::nullopt, {}, true, {}, {}, &wx)));
    EXPECT_FALSE(runTask(model.save(std::nullopt, std::nullopt, {}, true, {}, {}, &ali)));
    EXPECT_FALSE(runTask(readOnly.save(daily, std::nullopt, {}, true, {}, {}, &ali)));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(model.error(), std::nullopt);
    readOnly.dispose();
}

// No backend is mounted and nobody signs in; the server knows just the answers scripted for each
// case.
TEST(ChannelAccountsMalformedTest, MalformedAnswersBecomeTheAdministratorMessage)
{
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    const std::string good = R"({"id":"1","channel_type":"ALIPAY","short_name":"a","account_name":"b",
        "account_no":"2088","status":"ENABLED","updated_at":"v"})";
    const std::string noStatus = R"({"id":"1","channel_type":"ALIPAY","short_name":"a","account_name":"b",
        "account_no":"2088","updated_at":"v"})";
    // Each case breaks the list, the settings or both. A case about the settings needs a
    // well-formed list, so that the failure can be put down to the settings alone.
    struct Case {
        const char* name;
        Answer list;
        Answer settings;
    };
    const std::vector<Case> cases = {
        {"account without status", Answer::envelope("[" + noStatus + "]"), Answer::envelope("[]")},
        {"wrong envelope", Answer::json(200, R"({"status":"ok","items":[]})"),
         Answer::json(200, R"({"status":"ok","items":[]})")},
        {"settings without credential_status", Answer::envelope("[" + good + "]"),
         Answer::envelope(R"([{"id":"9","merchant_id":"2088","merchant_name":"m","auto_sync":false,"updated_at":"v"}])")},
        {"auto_sync as a text", Answer::envelope("[" + good + "]"),
         Answer::envelope(R"([{"id":"9","merchant_id":"2088","merchant_name":"m","credential_status":{},
            "auto_sync":"true","updated_at":"v"}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/finance/channel-accounts", c.list);
        server.on("GET", "/api/finance/alipay-accounts", c.settings);
        // A new model for each case keeps a list or an error from the previous one out of the
        // result.
        FinanceChannelAccountsViewModel model(repository, true, {}, true, true);
        runTask(model.refresh());
        // Built by hand because a malformed list leaves no row to take the account from. Channel
        // and number agree with the scripted settings.
        FinanceChannelAccount account;
        account.channelType = QStringLiteral("ALIPAY");
        account.accountNo = QStringLiteral("2088");
        std::optional<QString> configFailure;
        try {
            runTask(model.syncConfig(account));
        } catch (...) {
            // Catches everything, since an answer that cannot be read need not surface as an
            // ApiFailure. The exception is turned into text inside the handler, where it is still
            // the current one.
            configFailure = foundation::failureMessage(std::current_exception());
        }
        // A malformed list must leave an error and no data, and the settings are then not judged.
        // With a good list the settings have to be what failed.
        if (model.error()) {
            EXPECT_EQ(model.error(), QStringLiteral("请联系管理员"));
            EXPECT_FALSE(model.hasData());
        } else {
            EXPECT_EQ(configFailure, QStringLiteral("请联系管理员"));
        }
        // Guards against a case in which both reads succeed, and names it through the trace.
        EXPECT_TRUE(model.error() || configFailure);
        model.dispose();
    }
}

} // namespace
