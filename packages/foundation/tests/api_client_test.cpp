/*
 * Exercises ApiClient over real sockets against local servers. Most tests script an answer on the
 * fixture's LoopbackServer, run a client task to its end through outcomeOf, and compare the
 * resulting data or ApiFailure with what the server recorded and which callbacks ran. Gates and
 * hanging answers hold a request open while the test changes the token, cancels, closes or
 * destroys the client. The transport tests set their own short time limits, and the last one
 * brings its own server that drops kept-alive connections.
 */
#include "foundation/core/api_client.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/process_memory.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace foundation;
using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::LoopbackServer;

namespace {

// One of the two is set, never both. A success whose data is null still has data set, holding a
// null Json, so has_value() tells it from a failure.
struct Outcome {
    std::optional<Json> data;
    std::optional<ApiFailure> failure;
};

// Runs the task to its end and turns an ApiFailure into a value the test can inspect. Exceptions
// of other types pass through, so a test expecting one of those calls runTask itself. The limit
// bounds how long the test waits and is separate from the client's own time limits.
Outcome outcomeOf(QCoro::Task<Json> task, std::chrono::milliseconds limit = 5s)
{
    try {
        return {testsupport::runTask(std::move(task), limit), std::nullopt};
    } catch (const ApiFailure& failure) {
        return {std::nullopt, failure};
    }
}

// Lets a transfer without a result go through outcomeOf: success becomes a null Json, and a
// failure passes on unchanged through the co_await.
QCoro::Task<Json> asJson(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json();
}

ApiTimeouts quickTimeouts()
{
    // Well below the five seconds outcomeOf waits, so a stuck request ends with the client's own
    // failure before the test gives up on it.
    return ApiTimeouts{2s, 2s, 2s};
}

// Blocks a server thread until the test lets the answer go.
struct Gate {
    // Declared before the future, whose initializer takes its state from this promise. open() may
    // run once per Gate, since setting the value a second time throws; a loop therefore makes a
    // new Gate in each round.
    std::promise<void> promise;
    std::shared_future<void> future{promise.get_future().share()};
    void open() { promise.set_value(); }
    testsupport::Responder answerAfter(Answer answer) const
    {
        // The future and the answer are captured by value, so the responder does not depend on
        // this call's arguments. Being shared, the future can hold back several answers that one
        // open() releases together. The wait is bounded so that a test failing before open() does
        // not block the server thread for good.
        return [f = future, answer](const testsupport::RecordedRequest&) {
            f.wait_for(5s);
            return answer;
        };
    }
};

class ApiClientTest : public ::testing::Test {
protected:
    // Declared before the client, which needs its origin; members are destroyed in reverse, so the
    // client goes before the server it talks to.
    LoopbackServer server;
    std::unique_ptr<ApiClient> client = std::make_unique<ApiClient>(QString::fromStdString(server.origin()),
                                                                    quickTimeouts());
    std::vector<std::string> calls;  // "401:<code or ->", "403"

    void SetUp() override
    {
        // Both callbacks write into one list, so a comparison checks which ran, how often and in
        // what order. A 401 with code 20015 is noted as "401:20015", one without a code as
        // "401:-".
        client->onUnauthorized = [this](std::optional<int> code) {
            calls.push_back("401:" + (code ? std::to_string(*code) : std::string("-")));
        };
        client->onForbidden = [this] { calls.emplace_back("403"); };
    }
};

// ---- base URL ----

TEST(ApiClientBaseUrl, AcceptsOnlyAServerRoot)
{
    struct Row {
        const char* given;
        const char* stored;  // nullptr: refused
    };
    // Trailing slashes are dropped, however many. A path, user information, a query or fragment
    // even when empty, another scheme and a missing host are all refused. In
    // "https:api.example.com" the name after the colon is a path, not a host, so that row counts
    // as having no host.
    const std::vector<Row> rows{
        {"https://api.example.com", "https://api.example.com"},
        {"https://api.example.com/", "https://api.example.com"},
        {"https://api.example.com///", "https://api.example.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://api.example.com/v1", nullptr},
        {"https://api.example.com/v1/", nullptr},
        {"https://user@api.example.com", nullptr},
        {"https://user:pw@api.example.com", nullptr},
        {"https://api.example.com?", nullptr},
        {"https://api.example.com?a=1", nullptr},
        {"https://api.example.com#", nullptr},
        {"https://api.example.com#top", nullptr},
        {"ftp://api.example.com", nullptr},
        {"api.example.com", nullptr},
        {"https://", nullptr},
        {"https:api.example.com", nullptr},
        {"mailto:a@example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        if (row.stored != nullptr) {
            ApiClient client(QString::fromUtf8(row.given));
            EXPECT_EQ(client.baseUrl(), QString::fromUtf8(row.stored));
        } else {
            // Written out rather than with EXPECT_THROW because the message is compared too.
            // ADD_FAILURE raises no exception, so it cannot be mistaken for the refusal.
            try {
                ApiClient client(QString::fromUtf8(row.given));
                ADD_FAILURE() << "accepted";
            } catch (const FormatFailure& failure) {
                EXPECT_EQ(failure.message(), QStringLiteral("API_BASE_URL 必须为服务端根地址"));
            }
        }
    }
}

// ---- paths ----

TEST_F(ApiClientTest, RefusesPathsOutsideThisServerBeforeSending)
{
    // In turn: no leading slash; two slashes, which a URL resolver would read as the name of
    // another host; a query written into the path; and nothing at all. Query values have their own
    // argument in request().
    for (const char* path : {"finance/flows", "//evil.example.com/api/x", "/redirect?to=https://evil.example.com", ""}) {
        SCOPED_TRACE(path);
        try {
            testsupport::runTask(client->request(QStringLiteral("GET"), QString::fromUtf8(path)));
            ADD_FAILURE() << "sent";
        } catch (const std::invalid_argument& failure) {
            EXPECT_STREQ(failure.what(), "接口必须是当前后端的相对路径");
        }
    }
    // An upload goes by the same path rule as a plain request; here the leading slash is missing.
    try {
        testsupport::runTask(client->upload(QStringLiteral("x"), "b", QStringLiteral("file"), QStringLiteral("a.png")));
        ADD_FAILURE() << "sent";
    } catch (const std::invalid_argument&) {
    }
    // The exceptions alone would not show that nothing was sent; the server's count does.
    EXPECT_EQ(server.requestCount(), 0u);
}

// ---- answers ----

struct AnswerRow {
    // When data is set the row expects a success and the failure fields go unread; otherwise the
    // fields from message to failureData describe the ApiFailure. An empty optional means that the
    // failure must carry no such value. The list of calls is checked in both cases.
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    // expected
    std::optional<std::string> data;  // success with this data (JSON text)
    QString message;
    std::optional<int> failureStatus;
    std::optional<int> code;
    std::optional<std::string> failureData;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> headers{};
};

TEST_F(ApiClientTest, TranslatesEveryAnswerByTheEnvelopeRule)
{
    const std::string json = "application/json";
    const std::string text = "text/plain";
    // An envelope's code decides within 2xx: code 500 under HTTP 200 fails with status and code
    // both 500. Outside 2xx the HTTP status decides: 404 with code 200 still fails, keeping status
    // 404, code 200 and data 1. A 401 status passes the envelope's code to the callback, while a
    // 401 that is itself the envelope's code passes none. A 2xx answer that is no proper envelope,
    // even one with code 200.0, fails with neither status nor code.
    const std::vector<AnswerRow> rows{
        {"data", 200, R"({"code":200,"message":"ok","data":{"id":"1"}})", json, R"({"id":"1"})", {}, {}, {}, {}, {}},
        {"null data", 200, R"({"code":200,"data":null})", json, "null", {}, {}, {}, {}, {}},
        {"no data key", 200, R"({"code":200})", json, "null", {}, {}, {}, {}, {}},
        {"201 is 2xx", 201, R"({"code":200,"data":[1]})", json, "[1]", {}, {}, {}, {}, {}},
        {"business failure", 200, R"({"code":500,"message":"x"})", json, {}, "x", 500, 500, {}, {}},
        {"2xx 401", 200, R"({"code":401})", json, {}, "请求失败", 401, 401, {}, {"401:-"}},
        {"2xx 403", 200, R"({"code":403,"message":"无权"})", json, {}, "无权", 403, 403, {}, {"403"}},
        {"401 envelope", 401, R"({"code":20015,"message":"m"})", json, {}, "m", 401, 20015, {}, {"401:20015"}},
        {"401 challenge", 401, R"({"code":20015,"message":"m"})", json, {}, "m", 401, 20015, {}, {"401:20015"},
         {{"WWW-Authenticate", "Bearer"}}},
        {"401 html", 401, "<html>denied</html>", "text/html", {}, "身份验证失败，请重新登录", 401, {}, {}, {"401:-"}},
        {"403 envelope", 403, R"({"code":30002,"message":"m"})", json, {}, "m", 403, 30002, {}, {"403"}},
        {"403 empty", 403, "", text, {}, "服务拒绝访问，请联系管理员", 403, {}, {}, {"403"}},
        {"404 with code 200", 404, R"({"code":200,"data":1})", json, {}, "请求失败", 404, 200, "1", {}},
        {"409 with data", 409, R"({"code":40901,"message":"已被修改","data":{"v":2}})", json, {}, "已被修改", 409,
         40901, R"({"v":2})", {}},
        {"404 text", 404, "not found", text, {}, "请求的服务接口不存在，请联系管理员", 404, {}, {}, {}},
        {"405 empty", 405, "", text, {}, "服务不支持此请求，请联系管理员", 405, {}, {}, {}},
        {"429 empty", 429, "", text, {}, "请求过于频繁，请稍后重试", 429, {}, {}, {}},
        {"499 empty", 499, "", text, {}, "请求传输中断，请重试", 499, {}, {}, {}},
        {"500 empty", 500, "", text, {}, "服务暂时不可用，请稍后重试", 500, {}, {}, {}},
        {"502 empty", 502, "", text, {}, "服务暂时不可用，请稍后重试", 502, {}, {}, {}},
        {"599 html", 599, "<html/>", "text/html", {}, "服务暂时不可用，请稍后重试", 599, {}, {}, {}},
        {"418 text", 418, "teapot", text, {}, "请联系管理员", 418, {}, {}, {}},
        {"400 array", 400, "[]", json, {}, "请联系管理员", 400, {}, {}, {}},
        {"2xx empty", 200, "", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx array", 200, "[]", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx string code", 200, R"({"code":"200"})", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx fractional code", 200, R"({"code":200.5})", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx code written 200.0", 200, R"({"code":200.0,"data":1})", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx no code", 200, R"({"data":1})", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx numeric message", 200, R"({"code":500,"message":5})", json, {}, "请联系管理员", {}, {}, {}, {}},
        {"2xx broken json", 200, R"({"code":200,)", json, {}, "请联系管理员", {}, {}, {}, {}},
    };
    // Needed for the rows that expect a callback, since without a token none runs.
    client->setToken(QStringLiteral("t1"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The list is shared by all rows, so calls left from one row would fail the next.
        calls.clear();
        Answer answer = Answer::text(row.status, row.body, row.contentType);
        // One row adds a WWW-Authenticate challenge to a 401, which Qt's network layer treats
        // specially; the outcome must equal that of the same row without it.
        answer.headers = row.headers;
        server.on("GET", "/api/probe", answer);
        const auto outcome = outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/probe")));
        if (row.data) {
            // The streamed text is evaluated only when the assertion fails, and then a failure is
            // there to be read.
            ASSERT_TRUE(outcome.data.has_value()) << outcome.failure->message().toStdString();
            EXPECT_EQ(*outcome.data, Json::parse(*row.data));
        } else {
            ASSERT_TRUE(outcome.failure.has_value());
            EXPECT_EQ(outcome.failure->message(), row.message);
            EXPECT_EQ(outcome.failure->status(), row.failureStatus);
            EXPECT_EQ(outcome.failure->code(), row.code);
            EXPECT_FALSE(outcome.failure->connectionFailed());
            if (row.failureData) {
                EXPECT_EQ(outcome.failure->data(), std::optional<Json>(Json::parse(*row.failureData)));
            } else {
                EXPECT_FALSE(outcome.failure->data().has_value());
            }
        }
        // Compared for each row, so a callback that runs where none is expected is caught as well.
        EXPECT_EQ(calls, row.calls);
    }
}

TEST_F(ApiClientTest, SendsOnlyTheBearerTokenAndNoCookies)
{
    // The first answer tries to set a cookie for the whole site; the second request goes to the
    // same path and would return it if the client kept cookies.
    Answer first = Answer::envelope("1");
    first.headers.emplace_back("Set-Cookie", "sid=abc; Path=/");
    server.onSequence("GET", "/api/me", {first, Answer::envelope("2")});
    // Sent before a token is set, so this request must have no Authorization header. Its outcome
    // is of no interest here.
    outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/me")));
    client->setToken(QStringLiteral("tok-1"));
    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/me"))).data, Json(2));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(requests[1].header("Cookie").has_value());
    // rfind with position 0 matches only at the start of the name, so this refuses names that
    // begin with "X-" and not those that merely contain it.
    for (const auto& [name, value] : requests[1].headers) {
        EXPECT_NE(name.rfind("X-", 0), 0u) << name;
    }
}

TEST_F(ApiClientTest, WithoutATokenNoCallbackRuns)
{
    // Covers 401 and 403 both as the HTTP status and as the envelope's code. Each is still a
    // failure for the caller; only the callbacks stay quiet, as there is no signed-in session to
    // end.
    for (const auto& answer : {Answer::json(401, R"({"code":20015})"), Answer::json(403, "{}"),
                               Answer::envelope("null", 401), Answer::envelope("null", 403)}) {
        server.on("GET", "/api/x", answer);
        EXPECT_TRUE(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/x"))).failure.has_value());
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(ApiClientTest, AnAnswerForAnOlderTokenStaysSilent)
{
    for (const auto& answer : {Answer::json(401, R"({"code":20015})"), Answer::envelope("null", 403)}) {
        Gate gate;
        // Holds the answer back until the token has been replaced, so it arrives for a token that
        // is no longer current.
        server.on("GET", "/api/x", gate.answerAfter(answer));
        // The server's count runs on through both rounds, so the wait below compares with the
        // value at the start of this one.
        const auto before = server.requestCount();
        client->setToken(QStringLiteral("old"));
        auto task = client->request(QStringLiteral("GET"), QStringLiteral("/x"));
        // The task starts running when it is created, before anything awaits it. Waiting for its
        // arrival makes sure it left with the old token; changing the token sooner could send the
        // new one.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == before + 1; }));
        client->setToken(QStringLiteral("new"));
        gate.open();
        const auto outcome = outcomeOf(std::move(task));
        ASSERT_TRUE(outcome.failure.has_value());
        // Proves the silence below is about an outdated token: the failed request really did carry
        // the old one.
        EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer old");
    }
    EXPECT_TRUE(calls.empty());
}

// ---- requests ----

TEST_F(ApiClientTest, SendsJsonBodiesAndEncodesQueryValuesWhole)
{
    server.on("PATCH", "/api/finance/flows/3", Answer::envelope(R"({"ok":true})"));
    server.on("GET", "/api/finance/flows", Answer::envelope("[]"));
    server.on("DELETE", "/api/finance/flows/3", Answer::envelope("null"));

    const Json body = {{"name", "午餐 \"A\""}, {"amount", 12}};
    // The method is given in lower case and must arrive as PATCH.
    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("patch"), QStringLiteral("/finance/flows/3"), body)).data,
              Json({{"ok", true}}));
    // Left unescaped, "&" would start another parameter, "=" and "#" would cut the value, and "+"
    // could be read as a space. The value must come back whole, and exactly two parameters must
    // arrive.
    const ApiQuery query{{QStringLiteral("keyword"), QStringLiteral("a+b&c=d#e 中")},
                         {QStringLiteral("page_no"), QStringLiteral("1")}};
    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/finance/flows"), std::nullopt, query))
                  .data,
              Json::array());
    // A DELETE may carry a JSON body too; the server must receive it unchanged.
    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("DELETE"), QStringLiteral("/finance/flows/3"),
                                        Json{{"expected_updated_at", "t"}}))
                  .data,
              Json());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(Json::parse(requests[0].body), body);
    EXPECT_EQ(requests[1].queryValue("keyword"), "a+b&c=d#e 中");
    EXPECT_EQ(requests[1].queryValue("page_no"), "1");
    EXPECT_EQ(requests[1].query.size(), 2u);
    // A request without a body must not announce a content type.
    EXPECT_FALSE(requests[1].header("Content-Type").has_value());
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(Json::parse(requests[2].body), Json({{"expected_updated_at", "t"}}));
}

TEST_F(ApiClientTest, UploadsAndFormsArriveAsTheirParts)
{
    server.on("POST", "/api/profile/avatar", Answer::envelope(R"({"url":"u"})"));
    server.on("PUT", "/api/finance/flows/9", Answer::envelope(R"({"id":"9"})"));

    // The length is given because the bytes contain a zero: 0x89, P, N, G, CR, LF, 0 and x make 8.
    // Taken as a C string, the content would end after six bytes.
    EXPECT_EQ(outcomeOf(client->upload(QStringLiteral("/profile/avatar"), QByteArray("\x89PNG\r\n\0x", 8),
                                       QStringLiteral("avatar"), QStringLiteral("头像.png")))
                  .data,
              Json({{"url", "u"}}));
    const Json flow = {{"title", "报销"}, {"amount", "12.50"}};
    // Two files share the field name "proofs" and must arrive as two parts of that name, in their
    // order.
    const FormFiles files{
        {QStringLiteral("proofs"), {PickedFile{QStringLiteral("a.jpg"), "AAA"}, PickedFile{QStringLiteral("b \"2\".pdf"), "BB"}}},
        {QStringLiteral("invoice"), {PickedFile{QStringLiteral("发票.ofd"), "C"}}},
    };
    EXPECT_EQ(outcomeOf(client->putForm(QStringLiteral("/finance/flows/9"), QStringLiteral("flow"), flow, files)).data,
              Json({{"id", "9"}}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(requests[0].parts.size(), 1u);
    EXPECT_EQ(requests[0].parts[0].name, "avatar");
    EXPECT_EQ(requests[0].parts[0].filename, "头像.png");
    EXPECT_FALSE(requests[0].parts[0].contentType.has_value());
    EXPECT_EQ(requests[0].parts[0].content, std::string("\x89PNG\r\n\0x", 8));

    EXPECT_EQ(requests[1].method, "PUT");
    const auto& parts = requests[1].parts;
    // One JSON part and three files. Asserted before the indexing below, which would read past the
    // end if a part were missing.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "flow");
    EXPECT_FALSE(parts[0].filename.has_value());
    EXPECT_EQ(parts[0].contentType, "application/json");
    EXPECT_EQ(Json::parse(parts[0].content), flow);
    // Quotation marks would end the quoted file name in the part's header, so each is sent as %22:
    // b "2".pdf arrives as b %222%22.pdf. The Chinese name arrives as plain UTF-8.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"proofs", "a.jpg", "AAA"}, {"proofs", "b %222%22.pdf", "BB"}, {"invoice", "发票.ofd", "C"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Shifted by one because part 0 is the JSON.
        EXPECT_EQ(parts[i + 1].name, std::get<0>(expected[i]));
        EXPECT_EQ(parts[i + 1].filename, std::get<1>(expected[i]));
        EXPECT_FALSE(parts[i + 1].contentType.has_value());
        EXPECT_EQ(parts[i + 1].content, std::get<2>(expected[i]));
    }
}

TEST_F(ApiClientTest, PutBytesReportsProgressAndKeepsTheEnvelopeRule)
{
    const QByteArray payload(3 * 1024 * 1024, 'z');
    // The first transfer succeeds; the second meets a business failure in an otherwise proper
    // envelope.
    server.onSequence("PUT", "/api/finance/imports/5/payload",
                      {Answer::envelope("{}"), Answer::envelope("null", 40010, "导入任务已结束")});
    std::vector<qint64> progress;
    testsupport::runTask(client->putBytes(QStringLiteral("/finance/imports/5/payload"), payload,
                                          [&](qint64 sent) { progress.push_back(sent); }));
    ASSERT_FALSE(progress.empty());
    // Reports may repeat a value but not go back. The last one must equal the whole payload, 3 *
    // 1024 * 1024 = 3,145,728 bytes.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), payload.size());
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.header("Content-Type"), "application/zip");
    EXPECT_EQ(received.body.size(), static_cast<std::size_t>(payload.size()));

    // An empty progress function is allowed. A transfer has no data to return, yet the envelope's
    // code 40010 must still surface as a failure with its message.
    const auto second = outcomeOf(asJson(client->putBytes(QStringLiteral("/finance/imports/5/payload"), "x", {})));
    ASSERT_TRUE(second.failure.has_value());
    EXPECT_EQ(second.failure->message(), QStringLiteral("导入任务已结束"));
    EXPECT_EQ(second.failure->code(), 40010);
}

TEST_F(ApiClientTest, AFailingProgressCallbackEndsTheTransferWithItsOwnFailure)
{
    server.on("PUT", "/api/finance/imports/5/payload", Answer::envelope("{}"));
    const QByteArray payload(2 * 1024 * 1024, 'z');
    // The callback's exception is not an API failure, so the test calls runTask directly.
    // Comparing the text shows that the callback's own exception came out and was not replaced by
    // a transport message.
    try {
        testsupport::runTask(client->putBytes(QStringLiteral("/finance/imports/5/payload"), payload,
                                              [](qint64) { throw std::runtime_error("progress broke"); }));
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "progress broke");
    }
}

// ---- cancellation ----

TEST_F(ApiClientTest, CancelsOnlyBodyTransfersUnderThePrefix)
{
    // One gate holds back both answers that must survive the cancellation, so neither request can
    // finish before it.
    Gate gate;
    server.on("PUT", "/api/finance/imports/7/payload", Answer::hang());
    server.on("PUT", "/api/finance/imports/70/payload", gate.answerAfter(Answer::envelope("{}")));
    server.on("GET", "/api/finance/imports/7/status", gate.answerAfter(Answer::envelope(R"("running")")));

    auto cancelled = asJson(client->putBytes(QStringLiteral("/finance/imports/7/payload"), "zip-7", {}));
    // Import 70 begins with the same characters as import 7. It must keep running, so the prefix
    // has to match whole path segments and not just the text.
    auto sibling = asJson(client->putBytes(QStringLiteral("/finance/imports/70/payload"), "zip-70", {}));
    // Lies under the cancelled prefix but is a plain read and no body transfer, so it must be left
    // alone.
    auto status = client->request(QStringLiteral("GET"), QStringLiteral("/finance/imports/7/status"));
    // All three have to be under way before the cancellation; otherwise the test could pass
    // without a running transfer to stop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 3; }));

    client->cancelTransfersUnder(QStringLiteral("/finance/imports/7"));
    const auto first = outcomeOf(std::move(cancelled));
    ASSERT_TRUE(first.failure.has_value());
    EXPECT_EQ(first.failure->message(), QStringLiteral("传输已终止"));
    // A cancelled transfer must not look like a lost connection, and as no answer came it has no
    // status.
    EXPECT_FALSE(first.failure->connectionFailed());
    EXPECT_FALSE(first.failure->status().has_value());

    gate.open();
    EXPECT_TRUE(outcomeOf(std::move(sibling)).data.has_value());
    EXPECT_EQ(outcomeOf(std::move(status)).data, Json("running"));
    server.releaseHeld();
}

TEST_F(ApiClientTest, CloseAbortsRunningRequestsAndRefusesLaterOnes)
{
    server.on("GET", "/api/slow", Answer::hang());
    auto running = client->request(QStringLiteral("GET"), QStringLiteral("/slow"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 1; }));
    client->close();
    const auto first = outcomeOf(std::move(running));
    ASSERT_TRUE(first.failure.has_value());
    EXPECT_EQ(first.failure->message(), QStringLiteral("传输已终止"));

    // A closed client fails the call with an ApiFailure, and the count staying at 1 shows that
    // nothing was sent.
    EXPECT_TRUE(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/slow"))).failure.has_value());
    EXPECT_EQ(server.requestCount(), 1u);
    server.releaseHeld();
}

TEST_F(ApiClientTest, DestroyingTheClientEndsItsRequests)
{
    server.on("POST", "/api/slow", Answer::hang());
    auto running = client->request(QStringLiteral("POST"), QStringLiteral("/slow"), Json::object());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 1; }));
    // The client goes while its request is still open. The task outlives it and must end with a
    // failure instead of waiting for an answer nobody will deliver.
    client.reset();
    EXPECT_TRUE(outcomeOf(std::move(running)).failure.has_value());
    // Runs what is still queued in the event loop, so a late event that touches the destroyed
    // client would show up inside this test.
    testsupport::drainEvents();
    server.releaseHeld();
}

// ---- redirects ----

TEST_F(ApiClientTest, FollowsRedirectsOnlyWithinThisOrigin)
{
    // A second server on the same host has another port, which is enough to make it another
    // origin.
    LoopbackServer elsewhere;
    elsewhere.on("GET", "/api/target", Answer::envelope(R"("stolen")"));
    server.on("GET", "/api/away", Answer::redirect(302, elsewhere.origin() + "/api/target"));
    server.on("GET", "/api/old", Answer::redirect(301, "/api/new"));
    server.on("GET", "/api/new", Answer::envelope(R"("moved")"));
    client->setToken(QStringLiteral("secret"));

    const auto away = outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/away")));
    ASSERT_TRUE(away.failure.has_value());
    EXPECT_EQ(away.failure->message(), QStringLiteral("请联系管理员"));
    // The redirect is not followed, so its own status is reported. The other server's count of 0
    // shows that neither the request nor the token reached it.
    EXPECT_EQ(away.failure->status(), 302);
    EXPECT_FALSE(away.failure->connectionFailed());
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/old"))).data, Json("moved"));
    // Within the same origin the redirect is followed and the token goes along with the new
    // request.
    const auto moved = server.requestsTo("/api/new");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].header("Authorization"), "Bearer secret");
}

// ---- transport failures ----

TEST(ApiClientTransport, ASilentServerTimesOutAsAConnectionFailure)
{
    LoopbackServer server;
    server.on("GET", "/api/silent", Answer::hang());
    server.on("PUT", "/api/silent", Answer::hang());
    // The first limit is for connecting, and this server does accept connections, so one of the
    // two shorter limits has to end each request. The bound of 1500 ms below is under the 2 s
    // connect limit, which therefore cannot be what ended it.
    ApiClient client(QString::fromStdString(server.origin()), ApiTimeouts{2s, 150ms, 250ms});
    struct Row {
        const char* name;
        // A function rather than a task, because a task starts when it is made: all three would
        // run at once and the clock would not measure a single row.
        std::function<QCoro::Task<Json>()> start;
    };
    const std::vector<Row> rows{
        {"request", [&] { return client.request(QStringLiteral("GET"), QStringLiteral("/silent")); }},
        {"form", [&] { return client.putForm(QStringLiteral("/silent"), QStringLiteral("flow"), Json::object(), {}); }},
        {"bytes", [&] { return asJson(client.putBytes(QStringLiteral("/silent"), "zip", {})); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = outcomeOf(row.start(), 3s);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->message(), QStringLiteral("无法连接服务，请检查网络和后端地址"));
        EXPECT_TRUE(outcome.failure->connectionFailed());
        EXPECT_FALSE(outcome.failure->status().has_value());
        EXPECT_LT(clock.elapsed(), 1500);
    }
    server.releaseHeld();
}

TEST_F(ApiClientTest, AnAnswerCutShortOfItsLengthIsAConnectionFailure)
{
    // Depending on when the close is seen, Qt reports such an answer as broken
    // or as complete with the part that came; both must read as a lost
    // connection, never as a malformed answer. Repeated to meet both timings.
    // A compressed answer whose body is lost whole decodes to nothing, and Qt
    // drops the length it announced.
    server.on("GET", "/api/cut", Answer::dropped());
    server.on("PUT", "/api/cut", Answer::dropped());
    // Drops the connection like the others but claims gzip, so the decoded body comes out empty.
    Answer encoded = Answer::dropped();
    encoded.headers.emplace_back("Content-Encoding", "gzip");
    server.on("GET", "/api/cut-encoded", encoded);
    // The remainder by 3 picks the kind of request, giving 20 rounds each of a plain read, a
    // transfer and a compressed read.
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const auto outcome =
            outcomeOf(i % 3 == 0   ? client->request(QStringLiteral("GET"), QStringLiteral("/cut"))
                      : i % 3 == 1 ? asJson(client->putBytes(QStringLiteral("/cut"), "zip", {}))
                                   : client->request(QStringLiteral("GET"), QStringLiteral("/cut-encoded")));
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_TRUE(outcome.failure->connectionFailed()) << outcome.failure->message().toStdString();
        EXPECT_EQ(outcome.failure->message(), QStringLiteral("无法连接服务，请检查网络和后端地址"));
    }
}

TEST(ApiClientTransport, AnUnreachableServerIsAConnectionFailure)
{
    // Listening once yields a port that was free, and leaving the block closes the listener, so a
    // connection to that port is refused at once.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    // The second origin lies in a range reserved for documentation, where no server is expected to
    // answer; if nothing refuses the attempt, the 150 ms connect limit ends it.
    for (const QString& origin : {QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("http://192.0.2.1")}) {
        SCOPED_TRACE(origin.toStdString());
        ApiClient client(origin, ApiTimeouts{150ms, 5s, 5s});
        client.setToken(QStringLiteral("t"));
        int callbacks = 0;
        client.onUnauthorized = [&](std::optional<int>) { ++callbacks; };
        const auto outcome = outcomeOf(client.request(QStringLiteral("GET"), QStringLiteral("/me")), 3s);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_TRUE(outcome.failure->connectionFailed());
        EXPECT_FALSE(outcome.failure->status().has_value());
        // A token is set, so a callback could run; an unreachable server must not be taken for a
        // rejected sign-in.
        EXPECT_EQ(callbacks, 0);
    }
}

TEST(ApiClientTransport, AHostThatNeverAcceptsEndsOnTheConnectTimeOut)
{
    // A listening socket whose accept queue is full: the kernel drops further
    // connection attempts, so only our own connect timer can end the request.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, so the port is 0 and the system picks a free one; it is read back after listen().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Linux still queues one connection with a backlog of 0, so more than one filler is needed to
    // fill the queue. Nothing ever calls accept().
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Kept until the request has ended; closing the fillers earlier could make room in the queue
    // and let the client connect.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
    }
    // Gives the fillers time to take their places before the client tries.
    testsupport::drainEvents(50ms);

    // Only the connect limit is short. Ending within 1500 ms, against 10 s for the other two,
    // shows which limit did it.
    ApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)), ApiTimeouts{150ms, 10s, 10s});
    QElapsedTimer clock;
    clock.start();
    const auto outcome = outcomeOf(client.request(QStringLiteral("GET"), QStringLiteral("/me")), 3s);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->connectionFailed());
    EXPECT_LT(clock.elapsed(), 1500);
    fillers.clear();
    ::close(listener);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro under AddressSanitizer, while Clang answers through __has_feature. That test
// sits in an inner #if because a preprocessor without __has_feature could not parse the call.
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

TEST_F(ApiClientTest, AnAnswerPastTheBoundIsRefusedAsUnreadableWhileItArrives)
{
    const qint64 bound = ApiClient::kMaxAnswerBytes;
    // A well-formed envelope six times the bound, streamed without a length and
    // uncompressed, as through a proxy.
    const auto chunks = std::make_shared<std::atomic<int>>(0);
    constexpr int megabytes = static_cast<int>(6 * ApiClient::kMaxAnswerBytes / (1 << 20));
    Answer streamed;
    streamed.contentType = "application/octet-stream";
    // The answer is pulled piece by piece: call 0 gives the opening of the envelope, calls 1 to
    // megabytes give 1 MiB of text each, the next closes the envelope, and an empty optional ends
    // the stream. The counter is atomic and shared because the server calls this outside the
    // test's own thread and keeps a copy of the function.
    streamed.pull = [chunks](std::chrono::milliseconds) -> std::optional<std::string> {
        const int at = chunks->fetch_add(1);
        if (at == 0) {
            return std::string(R"({"code":200,"message":"ok","data":")");
        }
        if (at <= megabytes) {
            return std::string(1 << 20, 'x');
        }
        if (at == megabytes + 1) {
            return std::string(R"("})");
        }
        return std::nullopt;
    };
    server.on("GET", "/api/platform/tenants", streamed);
    server.on("GET", "/api/small", Answer::envelope(R"({"ok":true})"));

    // Clears the recorded peak, so that memory used by earlier tests in this process is not
    // counted against this one.
    testsupport::resetPeakMemory();
    const testsupport::ProcessMemory before = testsupport::processMemory();
    const auto outcome = outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/platform/tenants")), 20s);
    const testsupport::ProcessMemory after = testsupport::processMemory();
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->message(), QStringLiteral("请联系管理员"));
    // The server was reachable, so this is an unreadable answer and not a lost connection.
    EXPECT_FALSE(outcome.failure->connectionFailed());
    // Under AddressSanitizer freed blocks stay in its quarantine, so the
    // resident size says nothing about what the client kept.
    const qint64 grown = (after.peakKb - before.residentKb) * qint64{1024};
    // A reading of zero is taken as no measurement and skips the comparison. The peak may exceed
    // the starting size by the bound plus 48 MiB for other use.
    if (before.residentKb > 0 && after.peakKb > 0 && !underAddressSanitizer) {
        EXPECT_LT(grown, bound + 48 * (1 << 20)) << "peak grew by " << grown;
    }

    // One that announces its length is refused on its head.
    server.on("GET", "/api/announced",
              Answer::text(200, R"({"code":200,"message":"ok","data":")" + std::string(static_cast<std::size_t>(bound), 'y') +
                                    R"("})",
                           "application/octet-stream"));
    // The text alone is as long as the bound, so the envelope around it pushes the announced
    // length just past it.
    const auto announced = outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/announced")), 20s);
    ASSERT_TRUE(announced.failure.has_value());
    EXPECT_EQ(announced.failure->message(), QStringLiteral("请联系管理员"));
    // The client reads the next answer as usual.
    EXPECT_EQ(outcomeOf(client->request(QStringLiteral("GET"), QStringLiteral("/small"))).data, Json({{"ok", true}}));
}

// An HTTP/1.1 server that keeps connections alive and, while `dropping` is
// above zero, closes the connection of each request that arrives without an
// answer, as a server does with the idle connections it drops (a restart
// drops them all, and the first connections made anew as well).
class DroppingServer : public QObject {
public:
    DroppingServer()
    {
        listener_.listen(QHostAddress::LocalHost);
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = listener_.nextPendingConnection()) {
                ++connections;
                // Each connection has its own buffer, since a request may arrive in pieces. The
                // handler below owns it, so it lives as long as the socket's connection to that
                // handler.
                auto pending = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] { serve(socket, *pending); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(listener_.serverPort()); }

    int dropping = 0;
    int connections = 0;
    int requests = 0;

private:
    // Takes complete requests off the front of the buffer, answering or dropping each, and leaves
    // an incomplete one for the next readyRead.
    void serve(QTcpSocket* socket, QByteArray& pending)
    {
        pending += socket->readAll();
        for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
            // Header names may come in any case, so the search runs on a lower-case copy.
            // "content-length:" is 15 characters long, hence the 15 in the cut below; without that
            // header the body counts as empty.
            const QByteArray head = pending.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            // The 4 is the blank line's CR LF CR LF. Until the whole body is here nothing is
            // removed or counted, and the search starts over when more arrives.
            if (pending.size() < end + 4 + length) {
                return;
            }
            pending.remove(0, end + 4 + length);
            // Counted before the drop, so the requests left without an answer are in the total.
            ++requests;
            if (dropping > 0) {
                --dropping;
                // Closes at once without writing anything. The return matters: the loop must not
                // go on to answer on a socket that is gone.
                socket->abort();
                return;
            }
            const QByteArray body = R"({"code":200,"message":"ok","data":{"ok":true}})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    QTcpServer listener_;
};

TEST(ApiClientTransport, AReadOnKeptAliveConnectionsTheServerDroppedIsSentOnceMore)
{
    struct Row {
        const char* method;
        int dropped;
        bool answered;
        int requests;  // those the server saw after the first answer; below 0: at most that many
    };
    const std::vector<Row> rows{
        // Qt resends once by itself; one more is ours, on a new connection.
        {"GET", 2, true, 3},
        // A server that stays away still reads as away: Qt resends once or,
        // by when it sees the close, twice; ours is one more, and no other.
        {"GET", 1000, false, -4},
        // A change is not repeated by us: the server may have made it.
        {"POST", 2, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " after " + std::to_string(row.dropped));
        DroppingServer server;
        ApiClient client(server.origin(), ApiTimeouts{2s, 2s, 2s});
        // The POST row sends an empty JSON object as its body and the GET rows send none. Each
        // call starts a new request on the same client.
        const auto send = [&] {
            return client.request(QString::fromLatin1(row.method), QStringLiteral("/me"),
                                  row.method == std::string("POST") ? std::optional<Json>(Json::object()) : std::nullopt);
        };
        ASSERT_TRUE(outcomeOf(send()).data.has_value());  // the connection is kept alive
        // Makes sure the second request starts from one kept-alive connection, the situation under
        // test.
        ASSERT_EQ(server.connections, 1);
        // Takes effect when the next request arrives; the idle connection stays open until then,
        // so the client cannot know beforehand.
        server.dropping = row.dropped;
        const auto outcome = outcomeOf(send());
        EXPECT_EQ(outcome.data.has_value(), row.answered);
        if (!row.answered) {
            ASSERT_TRUE(outcome.failure.has_value());
            EXPECT_TRUE(outcome.failure->connectionFailed());
        }
        // The first, answered request is subtracted. For GET with two drops the server saw 4 in
        // all, so 3 remain: the request, Qt's repeat and the client's own. A row with -4 accepts
        // up to 4, because Qt's share varies.
        if (row.requests < 0) {
            EXPECT_LE(server.requests - 1, -row.requests);
        } else {
            EXPECT_EQ(server.requests - 1, row.requests);
        }
        EXPECT_GE(server.connections, 2) << "sent again on a new connection";
    }
}

} // namespace
