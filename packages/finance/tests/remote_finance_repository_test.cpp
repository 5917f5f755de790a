/*
 * Runs the finance repository against a loopback HTTP server with scripted answers and checks both
 * directions: what it reads from an answer, and which bodies and headers it sends. Data of the
 * wrong shape must end in a FormatFailure, while an envelope that is wrong or reports an error
 * must end in an ApiFailure. A helper turns either into one prefixed text, so kind and message are
 * compared together. The repository's calls are coroutines, which the tests run to their end one
 * at a time. Registering a route again replaces its answer for the calls that follow.
 */
#include "finance/data/repositories/remote_finance_repository.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::FormatFailure;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }
DomainId id(const char* text) { return DomainId(u(text)); }

// One complete flow as the server sends it: ids are text, the amount is a number, and the category
// may be null. It serves both the list and the detail route.
const char* kFlow = R"({"id":"9","tenant_id":"2","finance_type":"INCOME","category_id":null,"category_code":"",
  "payment_channel":"BANK","paid_at":"2026-01-05T01:07:00Z","title":"货款","amount":100,
  "updated_at":"2026-01-05T02:00:00Z","invoice_asset_ids":[],"created_at":"2026-01-05T02:00:00Z"})";
// A valid account with id 5. Tests parse it and spoil a single field, so a refusal can only be due
// to that field.
const char* kAccount = R"({"id":"5","channel_type":"BANK","short_name":"基本户","account_name":"某某公司",
  "account_no":"6222","status":"ENABLED","updated_at":"v1"})";

// Runs the call and names the kind of failure with its message. A call that does not fail gives
// "<ok>", which shows up as a plain mismatch in a comparison. Other exceptions pass through and
// fail the test.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FormatFailure& failure) {
        return "format: " + failure.message().toStdString();
    } catch (const ApiFailure& failure) {
        return "api: " + failure.message().toStdString();
    }
    return "<ok>";
}

struct FinanceRepositoryTest : ::testing::Test {
    // Declared first because the client reads the server's origin while it is being built.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};

    // Every route of the method answers with this data.
    void answerAll(const std::string& data)
    {
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            // The handler runs later, when a request arrives, so it holds its own copy of `data`.
            server.onPrefix(method, "/api/", [data](const auto&) { return Answer::envelope(data); });
        }
    }
};

} // namespace

// The server answers any path with the row's data, so a row depends only on the method called and
// not on its route. The message shows which check refused: the id "0" passes as text but fails as
// a number that must be positive, while 42 already fails for not being text.
TEST_F(FinanceRepositoryTest, RefusesMalformedAnswers)
{
    struct Row {
        const char* name;
        // JSON text placed in the envelope's data; the envelope itself is well formed in this
        // test.
        std::string data;
        // Captures by reference, so it may only run while this test's locals are alive.
        std::function<void()> call;
        std::string failure;
    };
    auto& r = repository;
    const std::vector<Row> rows{
        {"flows as a list", "[]", [&] { runTask(r.flows(FinanceQuery{}, 1, 10)); }, "format: 接口对象格式不正确"},
        {"flows page without items", R"({"total":0,"page_no":1,"page_size":10})",
         [&] { runTask(r.flows(FinanceQuery{}, 1, 10)); }, "format: 接口列表格式不正确"},
        {"submitted flow as text", R"("9")", [&] { runTask(r.submitFlow(Json::object(), {})); },
         "format: 接口对象格式不正确"},
        {"pending without count", "{}", [&] { runTask(r.pendingCount()); }, "format: 接口字段 pending 必须为整数"},
        {"related options as object", "{}", [&] { runTask(r.relatedFlowOptions(QString(), std::nullopt)); },
         "format: 接口列表格式不正确"},
        {"filter option item a number", "[1]", [&] { runTask(r.flowChannelAccountOptions(u("INCOME"))); },
         "format: 接口对象格式不正确"},
        {"proof id as object", R"({"id":"42"})",
         [&] { runTask(r.uploadProof(id("9"), u("payment_cert"), {u("a.png"), "x"})); },
         "format: 后端 ID 必须字符串化"},
        {"proof id zero", R"("0")", [&] { runTask(r.uploadProof(id("9"), u("payment_cert"), {u("a.png"), "x"})); },
         "format: ID 必须为正数 long 的十进制字符串"},
        {"new id a number", "42", [&] { runTask(r.newId()); }, "format: 后端 ID 必须字符串化"},
        {"preview with neither", R"({"pages":1})", [&] { runTask(r.proofPreview(std::nullopt, id("4"), 1, true)); },
         "format: 凭证预览数据无效"},
        {"access without url", "{}", [&] { runTask(r.proofOriginal(id("9"), id("42"))); },
         "format: 接口字段 url 必须为字符串"},
        {"icon with number id", R"([{"id":1,"url":"u"}])", [&] { runTask(r.icons()); }, "format: 后端 ID 必须字符串化"},
        {"categories as object", "{}", [&] { runTask(r.categories()); }, "format: 接口列表格式不正确"},
        {"one bad category", R"([{"id":"1","name":"差旅"},{"id":"2"}])", [&] { runTask(r.categoryCatalog()); },
         "format: 接口字段 name 必须为字符串"},
        {"saved categories null", "null",
         [&] { runTask(r.saveCategory(u("A"), u("甲"), std::nullopt, std::nullopt, std::nullopt)); },
         "format: 接口列表格式不正确"},
        {"account list of texts", R"(["5"])", [&] { runTask(r.channelAccounts()); }, "format: 接口对象格式不正确"},
        {"new account id a number", "5", [&] { runTask(r.saveChannelAccount(std::nullopt, Json::object())); },
         "format: 后端 ID 必须字符串化"},
        {"payout mark without date", R"({"payment_account":true})",
         [&] { runTask(r.setPaymentAccount(id("5"), Json::object())); }, "format: 接口字段 updated_at 必须为字符串"},
        {"payout mark a text flag", R"({"payment_account":"true","updated_at":"v"})",
         [&] { runTask(r.setPaymentAccount(id("5"), Json::object())); }, "format: 接口字段 payment_account 必须为布尔值"},
        {"sync settings as object", "{}", [&] { runTask(r.syncAccounts(u("ALIPAY"), id("5"))); },
         "format: 接口列表格式不正确"},
        {"matches of the wrong length", R"(["1",null])",
         [&] { runTask(r.importMatches(Json::parse(R"([{"dedupe_key":"a"},{"dedupe_key":"b"},{"dedupe_key":"c"}])"))); },
         "format: 查重结果行数不匹配"},
        {"match a number", R"([1])", [&] { runTask(r.importMatches(Json::parse(R"([{"dedupe_key":"a"}])"))); },
         "format: 后端 ID 必须字符串化"},
        {"alipay accounts as object", "{}", [&] { runTask(r.alipayImportAccounts({u("a")})); },
         "format: 接口列表格式不正确"},
        {"job without state", R"({"position":0})", [&] { runTask(r.importStatus(id("7"))); },
         "format: 接口字段 state 必须为字符串"},
        {"run answered with a list", "[]", [&] { runTask(r.runImport(id("7"))); }, "format: 接口对象格式不正确"},
        {"overview in USD", R"({"currency":"USD"})", [&] { runTask(r.overview(FinanceQuery{})); },
         "format: 当前财务模块仅支持 CNY"},
        {"targets as object", "{}", [&] { runTask(r.targets(u("2026-01-01"), u("2026-12-31"))); },
         "format: 接口列表格式不正确"},
        {"target item a text", R"(["2026-01-01"])", [&] { runTask(r.targets(u("2026-01-01"), u("2026-12-31"))); },
         "format: 接口对象格式不正确"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The answers have to be in place before the row's call, which sends its request at once.
        answerAll(row.data);
        EXPECT_EQ(failureOf(row.call), row.failure);
    }
}

// Two ways an envelope stops a call before its data is read. The first has data but no code and
// gets a general message; the second carries an error code, and the server's own message is passed
// on.
TEST_F(FinanceRepositoryTest, WrongEnvelopeIsTheClientsFailure)
{
    for (const char* method : {"GET"}) {
        server.onPrefix(method, "/api/", [](const auto&) { return Answer::json(200, R"({"data":[]})"); });
    }
    EXPECT_EQ(failureOf([&] { runTask(repository.channelAccounts()); }), "api: 请联系管理员");
    server.onPrefix("GET", "/api/", [](const auto&) { return Answer::envelope("null", 40910, "账户已变更"); });
    EXPECT_EQ(failureOf([&] { runTask(repository.channelAccounts()); }), "api: 账户已变更");
}

TEST_F(FinanceRepositoryTest, ReadsCompleteRecords)
{
    server.on("GET", "/api/finance/flows",
              Answer::envelope(std::string(R"({"items":[)") + kFlow + R"(],"total":1,"page_no":1,"page_size":10})"));
    const auto page = runTask(repository.flows(FinanceQuery{}, 1, 10));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.front().title, u("货款"));

    server.on("GET", "/api/finance/categories",
              Answer::envelope(R"([{"id":"1","name":"差旅"},{"id":"2","code":"BUS","name":"交通","parent_id":"1"}])"));
    const auto tree = runTask(repository.categories());
    // The child's label is put together from its parent's name, found through `parent_id`. The
    // first category has no code and is still accepted.
    EXPECT_EQ(tree.optionsById().back().second, u("差旅 / 交通"));

    server.on("PATCH", "/api/finance/channel-accounts/5/payment-account",
              Answer::envelope(R"({"payment_account":true,"updated_at":"2026-01-01T00:00:00.000001Z"})"));
    const auto mark = runTask(repository.setPaymentAccount(id("5"), Json{{"payment_account", true}}));
    EXPECT_TRUE(mark.selected);
    // The time stays the exact text that was sent, with its microseconds. Converting it to a
    // coarser time would lose the last digit.
    EXPECT_EQ(mark.updatedAt, u("2026-01-01T00:00:00.000001Z"));

    server.on("GET", "/api/finance/flows/pending-summary", Answer::envelope(R"({"pending":12})"));
    EXPECT_EQ(runTask(repository.pendingCount()), 12);

    server.on("POST", "/api/finance/flows/import/check", Answer::envelope(R"([null,"8"])"));
    const auto matches = runTask(repository.importMatches(Json::parse(R"([{"dedupe_key":"a"},{"dedupe_key":"b"}])")));
    // The result lines up with the rows by position: null means that the first row has no match,
    // and "8" is the flow matching the second.
    EXPECT_EQ(matches, (QList<std::optional<DomainId>>{std::nullopt, id("8")}));
    // The list given by the caller is sent wrapped in an object under `rows`.
    EXPECT_EQ(server.requestsTo("/api/finance/flows/import/check").back().body,
              R"({"rows":[{"dedupe_key":"a"},{"dedupe_key":"b"}]})");
}

TEST_F(FinanceRepositoryTest, DetailReadsThroughTheCallersCache)
{
    server.on("GET", "/api/finance/flows/9", Answer::envelope(kFlow));
    // A clock moved by hand. The cache reads it through the lambda, so the test can pass a minute
    // without waiting.
    std::chrono::steady_clock::time_point now{};
    RemoteFinanceRepository::DetailCache cache({std::chrono::seconds(60), 16, [&] { return now; }});
    const auto first = runTask(repository.detail(id("9"), cache));
    const auto second = runTask(repository.detail(id("9"), cache));
    EXPECT_EQ(server.requestCount(), 1u);  // fresh: nothing sent
    EXPECT_EQ(first, second);
    EXPECT_NE(&first, &second);
    // One second more than the 60 seconds an entry lasts, so the next read has to ask the server
    // again.
    now += std::chrono::seconds(61);
    runTask(repository.detail(id("9"), cache));
    EXPECT_EQ(server.requestCount(), 2u);

    server.on("GET", "/api/finance/flows/10", Answer::envelope("[]"));
    // The cache still holds flow 9 at this point, so the size of 1 below means that flow 10 was
    // not added.
    EXPECT_EQ(failureOf([&] { runTask(repository.detail(id("10"), cache)); }), "format: 接口对象格式不正确");
    EXPECT_EQ(cache.size(), 1u);  // a malformed answer is not kept
}

// Prefilling accepts only the account that was asked for, with a number in it. An answer with id 6
// for a request about 5, or with a null number, is refused even though it arrived as a good
// envelope.
TEST_F(FinanceRepositoryTest, ChannelAccountAnswersCheckedAgainstTheRequest)
{
    server.on("GET", "/api/finance/channel-account-options/5", Answer::envelope(kAccount));
    EXPECT_EQ(runTask(repository.channelAccountPrefill(id("5"))).accountNo, u("6222"));

    Json other = Json::parse(kAccount);
    other["id"] = "6";
    server.on("GET", "/api/finance/channel-account-options/5", Answer::envelope(other.dump()));
    EXPECT_EQ(failureOf([&] { runTask(repository.channelAccountPrefill(id("5"))); }),
              "api: 渠道账号回填信息无效，请刷新后重试");
    Json empty = Json::parse(kAccount);
    empty["account_no"] = nullptr;
    server.on("GET", "/api/finance/channel-account-options/5", Answer::envelope(empty.dump()));
    // Caught by hand because `failureOf` gives only the message. The empty status and code and the
    // missing connection flag show that the repository raised the failure itself and did not pass
    // one on from the server.
    try {
        runTask(repository.channelAccountPrefill(id("5")));
        FAIL();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), u("渠道账号回填信息无效，请刷新后重试"));
        EXPECT_FALSE(failure.status().has_value());
        EXPECT_FALSE(failure.code().has_value());
        EXPECT_FALSE(failure.connectionFailed());
    }

    // A new account may be answered with null, which gives no id, or with the new id as text.
    server.on("POST", "/api/finance/channel-accounts", Answer::envelope("null"));
    EXPECT_EQ(runTask(repository.saveChannelAccount(std::nullopt, Json::object())), std::nullopt);
    server.on("POST", "/api/finance/channel-accounts", Answer::envelope(R"("12")"));
    EXPECT_EQ(runTask(repository.saveChannelAccount(std::nullopt, Json::object())), id("12"));
    // For an existing account the id comes from the request, so the content of the answer does not
    // matter.
    server.on("PUT", "/api/finance/channel-accounts/5", Answer::envelope(R"({"anything":1})"));
    EXPECT_EQ(runTask(repository.saveChannelAccount(id("5"), Json::object())), id("5"));
}

// Compares the exact text of two bodies. The first call has no replacements and sends an empty
// object with no template version; the second sends both.
TEST_F(FinanceRepositoryTest, OpenImportBody)
{
    server.on("PUT", "/api/finance/imports/7", Answer::envelope(R"({"state":"UPLOADING","position":0})"));
    const auto status = runTask(repository.openImport(id("7"), 3, {}, false));
    EXPECT_EQ(status.state, u("UPLOADING"));
    // The confirmed row numbers become text keys in numeric order: 2 comes before 10, whereas
    // sorting them as text would put "10" first.
    runTask(repository.openImport(id("7"), 12, {{10, id("81")}, {2, id("80")}}, true));
    const auto requests = server.requestsTo("/api/finance/imports/7");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"total":3,"replace":false,"confirmed_replacements":{}})");
    EXPECT_EQ(requests[1].body,
              R"({"total":12,"replace":true,"confirmed_replacements":{"2":"80","10":"81"},"template_version":2})");
}

TEST_F(FinanceRepositoryTest, UploadImportReportsRisingProgress)
{
    server.on("PUT", "/api/finance/imports/7/payload", Answer::envelope("null"));
    // Three MiB, or 3145728 bytes, so that the upload is more than a single small write.
    const QByteArray payload(3 * 1024 * 1024, 'z');
    std::vector<qint64> sent;
    runTask(repository.uploadImport(id("7"), payload, [&](qint64 bytes) { sent.push_back(bytes); }));
    ASSERT_FALSE(sent.empty());
    // Equal neighbours are allowed; what must not happen is a value that falls. The last report
    // has to be the full size.
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
    EXPECT_EQ(sent.back(), payload.size());
    EXPECT_EQ(server.requestsTo("/api/finance/imports/7/payload").front().body.size(), std::size_t(payload.size()));
}

// Two requests in a row: the first answers with a URL, the second fetches the file from it.
// Neither that URL nor the octet-stream type names a format, yet the content starting with %PDF
// must give a name ending in .pdf, built from the proof's id 42.
TEST_F(FinanceRepositoryTest, ProofOriginalDownloadsTheAnsweredFile)
{
    server.on("GET", "/api/finance/flows/9/invoices/42",
              Answer::envelope("{\"url\":\"" + server.origin() + "/files/proof\"}"));
    server.on("GET", "/files/proof", Answer::text(200, "%PDF-1.7\nbody", "application/octet-stream"));
    // With a token set, the two requests can be told apart by their headers.
    api.setToken(u("secret"));
    const auto file = runTask(repository.proofOriginal(id("9"), id("42")));
    EXPECT_EQ(file.name, u("凭证-42.pdf"));
    EXPECT_EQ(file.bytes, QByteArray("%PDF-1.7\nbody"));
    // The download of a handed-out URL never carries the session token.
    EXPECT_FALSE(server.requestsTo("/files/proof").front().header("Authorization").has_value());
    // The API request does carry the token, which proves that it was set and that its absence from
    // the download is deliberate, even on the same origin.
    EXPECT_EQ(server.requestsTo("/api/finance/flows/9/invoices/42").front().header("Authorization"), "Bearer secret");
}
