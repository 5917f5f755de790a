/*
 * Runs the client's event stream against a loopback server and checks which events, failure or end
 * reach the listener. A test sets the server's answer, opens a stream, and lets the fixture listen
 * and wait until the stream has failed or finished. What arrived is kept in a recording that is
 * then compared. Opening and listening are separate steps: the token is fixed at opening, and
 * nothing is sent before listening. The last tests drop the stream early and check that its
 * callbacks stay silent.
 */
#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/sse/http_event_stream.h"

#include "event_stream_fixture.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

using namespace foundation;
using namespace eventstreamtest;
using testsupport::Answer;

namespace {

struct Recording {
    std::vector<SseEvent> events;
    std::exception_ptr failure;
    bool done = false;
    // True for either ending, which is what the waits look for. A test that drops its stream
    // expects this to stay false.
    bool over() const { return failure != nullptr || done; }
    QStringList names() const
    {
        QStringList out;
        for (const auto& e : events) {
            out << e.name;
        }
        return out;
    }
};

struct ExpectedFailure {
    QString message;
    std::optional<int> status;
    std::optional<int> code;
    bool connectionFailed = false;
};

class HttpEventStreamTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    // Declared after the server because it needs the origin of one that already exists.
    ApiClient client{QString::fromStdString(server.origin())};
    // Short enough for the timeout cases to end quickly, yet well above the 30 ms pauses between
    // chunks used below.
    SseLimits limits{.head = 300ms, .idle = 300ms, .failureBody = 300ms};

    HttpEventStreamTest() { client.setToken(QStringLiteral("t1")); }

    // Listens and runs the event loop until the stream is over. The stream is held as a parameter
    // for the whole wait, since dropping it would silence the callbacks. The 5 s are only a guard,
    // far above the 300 ms limits; if they pass, the expectation fails and the recording comes
    // back unfinished.
    Recording run(std::unique_ptr<SseStream> stream)
    {
        Recording r;
        stream->listen({[&](const SseEvent& e) { r.events.push_back(e); },
                        [&](std::exception_ptr f) { r.failure = f; }, [&] { r.done = true; }});
        EXPECT_TRUE(testsupport::waitUntil([&] { return r.over(); }, 5s));
        return r;
    }
};

void expectApiFailure(const std::exception_ptr& failure, const ExpectedFailure& expected, const char* name)
{
    // Must stop here on a null pointer, because rethrowing one is undefined.
    ASSERT_TRUE(failure) << name;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        EXPECT_EQ(f.message(), expected.message) << name;
        EXPECT_EQ(f.status(), expected.status) << name;
        EXPECT_EQ(f.code(), expected.code) << name;
        EXPECT_EQ(f.connectionFailed(), expected.connectionFailed) << name;
    } catch (...) {
        ADD_FAILURE() << name << ": not an ApiFailure";
    }
}

} // namespace

TEST_F(HttpEventStreamTest, StreamsChunkedEventsWithTheTokenHeldAtOpening)
{
    // The first chunk ends after nine characters of the event, at "event: re", and the next goes
    // on with "ady". The reader must join the pieces across chunks, and the keep-alive comment
    // before them must not count as an event.
    server.on("GET", "/api/events",
              stream({{": keep-alive\n\n" + event("ready").substr(0, 9), 0ms},
                      {event("ready").substr(9), 30ms},
                      {event("finance.import.progress", R"({"jobId":"7","position":3,"total":9})"), 30ms}}));
    auto events = client.openEvents(limits);
    client.setToken(QStringLiteral("t2"));  // too late for this stream
    EXPECT_EQ(server.requestCount(), 0U) << "nothing is sent before listening";
    const Recording r = run(std::move(events));
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.names(), (QStringList{"ready", "finance.import.progress"}));
    // The event's data arrives as parsed JSON, so the total is compared as a number.
    EXPECT_EQ(r.events.at(1).data.at("total"), 9);

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/events");
    EXPECT_EQ(request.header("Accept"), "text/event-stream, application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer t1");
}

TEST_F(HttpEventStreamTest, Failures)
{
    Answer slowHead = stream({{event("ready"), 0ms}});
    // Ten times the 300 ms allowed for the head, but below the 5 s guard of run(), so the client's
    // own limit is what ends the wait.
    slowHead.delay = 3s;
    Answer cutUnauthorized = Answer::json(401, "");
    // The chunks add up to {"code":200 without the closing brace. Such a body can't be parsed, so
    // the failure carries the status 401 and no code.
    cutUnauthorized.chunks = std::vector<testsupport::Chunk>{{R"({"code":)", 0ms}, {"200", 20ms}};
    Answer withCharset = stream({{event("ready"), 0ms}});
    withCharset.contentType = "Text/Event-Stream; charset=utf-8";

    const ExpectedFailure refused{QStringLiteral("实时连接请求失败"), 401, std::nullopt};
    // The two timeout cases at the end of the table share this failure: no status, but marked as a
    // failed connection. A stream that falls silent after its first event is treated like a server
    // that never answered.
    const ExpectedFailure offline{QStringLiteral("无法连接服务，请检查网络和后端地址"), std::nullopt, std::nullopt, true};
    struct Case {
        const char* name;
        Answer answer;
        ExpectedFailure expected;
    };
    // The code in the body is expected only in the first row, where 20015 comes with a 401. The
    // 500 row also has a code in its body, yet its failure carries none. The text/html row has no
    // status, because there the answer itself was a success and only its type was wrong.
    const std::vector<Case> cases{
        {"401 with a business code", Answer::json(401, R"({"code":20015,"message":"m"})"),
         {QStringLiteral("实时连接请求失败"), 401, 20015}},
        {"401 with an HTML body", Answer::text(401, "<html>401</html>", "text/html"), refused},
        {"401 with a cut-off body", cutUnauthorized, refused},
        {"500", Answer::json(500, R"({"code":500})"), {QStringLiteral("实时连接请求失败"), 500, std::nullopt}},
        {"redirect not followed", Answer::redirect(302, server.origin() + "/elsewhere"),
         {QStringLiteral("实时连接请求失败"), 302, std::nullopt}},
        {"text/html", Answer::text(200, "<html></html>", "text/html"), {QStringLiteral("实时连接响应类型错误"), std::nullopt, std::nullopt}},
        {"no response head in time", slowHead, offline},
        {"silent live stream", stream({{event("ready"), 0ms}}, true), offline},
    };
    for (const auto& c : cases) {
        server.on("GET", "/api/events", c.answer);
        const Recording r = run(client.openEvents(limits));
        expectApiFailure(r.failure, c.expected, c.name);
        // A failed stream must not report a normal end as well.
        EXPECT_FALSE(r.done) << c.name;
    }
    // Proves that the redirect was reported and not followed: its target was never requested.
    EXPECT_TRUE(server.requestsTo("/elsewhere").empty());

    // A content type with parameters and in another case is still an event stream.
    server.on("GET", "/api/events", withCharset);
    EXPECT_TRUE(run(client.openEvents(limits)).done);
}

TEST_F(HttpEventStreamTest, WithoutTokenFailsBeforeSendingAnything)
{
    client.setToken(std::nullopt);
    const Recording r = run(client.openEvents(limits));
    // The status 401 is set by the client itself, as no request was sent. Callers can thus treat a
    // missing token like one the server refused.
    expectApiFailure(r.failure, {QStringLiteral("登录已失效，请重新登录"), 401, std::nullopt}, "no token");
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(HttpEventStreamTest, MalformedBodyFailsAfterTheEventsBeforeIt)
{
    // All three parts come in one chunk. The middle one has a JSON array as its data, which ends
    // the stream with a failure: "ready" before it is still delivered, "late" after it is not.
    server.on("GET", "/api/events", stream({{event("ready") + "data: [1]\n\n" + event("late"), 0ms}}));
    const Recording r = run(client.openEvents(limits));
    EXPECT_EQ(r.names(), QStringList{"ready"});
    ASSERT_TRUE(r.failure);
    EXPECT_THROW(std::rethrow_exception(r.failure), FormatFailure);
}

TEST_F(HttpEventStreamTest, DroppingTheStreamInsideAnEventStopsEverything)
{
    // Both events come in one chunk, so the second may already be at hand when the first is
    // delivered. The connection stays open, so an idle limit that went on counting would show up
    // as a failure.
    server.on("GET", "/api/events", stream({{event("ready") + event("second"), 0ms}}, true));
    auto events = client.openEvents(limits);
    Recording r;
    events->listen({[&](const SseEvent& e) {
                        r.events.push_back(e);
                        // Destroys the stream from inside its own callback. Whatever runs after
                        // the callback returns must not rely on the stream still being there.
                        events.reset();
                    },
                    [&](std::exception_ptr f) { r.failure = f; }, [&] { r.done = true; }});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !r.events.empty(); }));
    testsupport::drainEvents(400ms);  // longer than the idle limit
    EXPECT_EQ(r.names(), QStringList{"ready"});
    EXPECT_FALSE(r.over());
}

TEST_F(HttpEventStreamTest, DroppedBeforeItsFirstCallbackStaysSilent)
{
    // The failure without a token is queued at listen(); an answered request
    // has its callbacks still to come. Neither may reach a dropped listener.
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}}, true));
    // The token is set or cleared in each round, because both rounds use the same client.
    for (const bool withToken : {false, true}) {
        if (withToken) {
            client.setToken(QStringLiteral("t1"));
        } else {
            client.setToken(std::nullopt);
        }
        auto events = client.openEvents(limits);
        Recording r;
        events->listen({[&](const SseEvent& e) { r.events.push_back(e); },
                        [&](std::exception_ptr f) { r.failure = f; }, [&] { r.done = true; }});
        // No events are processed between listening and dropping, so a callback that still fires
        // in the wait below comes after the drop.
        events.reset();
        testsupport::drainEvents(100ms);
        EXPECT_TRUE(r.events.empty()) << "with token " << withToken;
        EXPECT_FALSE(r.over()) << "with token " << withToken;
    }
}
