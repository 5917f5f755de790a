/*
 * Runs an event-stream connection against a loopback HTTP server and checks its events, its retry
 * delays and the ways to end it. The fixture supplies the clock, the random source and the retry
 * timer, so tests read the delays instead of sitting through them and begin a retry with
 * timer->fire(). Events collect in received through a signal, and authorization failures in
 * unauthorized through the callback given to start(). Network traffic and the 300 ms limits still
 * take real time, so the tests wait for conditions rather than expecting results at once.
 */
#include "foundation/core/api_client.h"
#include "foundation/core/sse/sse_connection.h"

#include "event_stream_fixture.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace foundation;
using namespace eventstreamtest;
using testsupport::Answer;

namespace {

// Members are destroyed in reverse order, so the connection goes before the client, the timers and
// the clock and random values its options refer to.
class SseConnectionTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    ApiClient client{QString::fromStdString(server.origin())};
    std::chrono::milliseconds now{0};
    // With the single 0 the random part of a delay vanishes, so a first retry waits exactly 750
    // ms.
    std::vector<int> randoms{0};  // taken in turn, round and round
    std::size_t randomIndex = 0;
    testsupport::VirtualTimers timers;
    // Not owned: the timer itself moves into the connection, so this pointer is good for as long
    // as the connection lives.
    testsupport::VirtualTimers::Timer* timer = nullptr;
    std::unique_ptr<SseConnection> connection;
    QStringList received;
    std::vector<std::optional<int>> unauthorized;

    SseConnectionTest()
    {
        client.setToken(QStringLiteral("t1"));
        auto fakeTimer = timers.make();
        // Taken before the move below, which leaves fakeTimer empty.
        timer = fakeTimer.get();
        SseConnectionOptions options;
        options.limits = {.head = 300ms, .idle = 300ms, .failureBody = 300ms};
        options.clock = [this] { return now; };
        // The modulo walks the list in a circle: {0, 250} gives 0, 250, 0, 250 and so on.
        options.random = [this] { return randoms.at(randomIndex++ % randoms.size()); };
        options.retryTimer = std::move(fakeTimer);
        connection = std::make_unique<SseConnection>(client, std::move(options));
        QObject::connect(connection.get(), &SseConnection::events,
                         [this](const SseEvent& e) { received << e.name; });
    }

    void start()
    {
        connection->start([this](std::optional<int> code) { unauthorized.push_back(code); });
    }
    // An active timer means that the current attempt is over and the next one is scheduled; it
    // will not begin until a test fires the timer or calls start().
    bool waitForRetry() { return testsupport::waitUntil([&] { return timer->active(); }); }
    bool waitForRequests(std::size_t n)
    {
        return testsupport::waitUntil([&] { return server.requestCount() >= n; });
    }
    int count(const char* name) const { return static_cast<int>(received.count(QString::fromLatin1(name))); }
};

} // namespace

TEST_F(SseConnectionTest, LostLiveStreamGivesOneDisconnectedAndReconnectsWithTheCurrentToken)
{
    server.onSequence("GET", "/api/events",
                      {stream({{event("ready"), 0ms}, {event("access.changed"), 20ms}}),
                       stream({{event("ready"), 0ms}}, true)});
    start();
    ASSERT_TRUE(waitForRetry());
    EXPECT_EQ(received, (QStringList{"ready", "access.changed", "disconnected"}));
    EXPECT_FALSE(connection->connected());
    // The first delay is 2^0 × (750 + 0) = 750 ms.
    EXPECT_EQ(timer->delays(), std::vector{750ms});

    // The token changes during the wait, so "Bearer t2" on the second request shows that it is
    // read for every attempt and not kept from the first.
    client.setToken(QStringLiteral("t2"));
    timer->fire();
    ASSERT_TRUE(testsupport::waitUntil([&] { return connection->connected(); }));
    EXPECT_EQ(server.requests().at(1).header("Authorization"), "Bearer t2");
    EXPECT_EQ(count("disconnected"), 1);
}

TEST_F(SseConnectionTest, UnauthorizedStopsForGood)
{
    struct Case {
        const char* name;
        Answer answer;
        std::optional<int> code;
    };
    // Both answers are 401 and both end the session; the body merely decides whether the callback
    // gets a code, here 20015, or none.
    for (const auto& c : std::vector<Case>{{"business code", Answer::json(401, R"({"code":20015})"), 20015},
                                           {"unreadable body", Answer::text(401, "<html/>", "text/html"), std::nullopt}}) {
        server.on("GET", "/api/events", c.answer);
        unauthorized.clear();
        const auto before = server.requestCount();
        start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !unauthorized.empty(); })) << c.name;
        // Gives an unwanted second callback, retry or request time to appear before the checks
        // below.
        testsupport::drainEvents(50ms);
        EXPECT_EQ(unauthorized, std::vector<std::optional<int>>{c.code}) << c.name;
        EXPECT_FALSE(timer->active()) << c.name;
        EXPECT_EQ(server.requestCount(), before + 1) << c.name;
    }
    EXPECT_TRUE(received.isEmpty());

    // Without a token there is nothing to send: the session is over.
    client.setToken(std::nullopt);
    unauthorized.clear();
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !unauthorized.empty(); }));
    EXPECT_EQ(unauthorized, std::vector<std::optional<int>>{std::nullopt});
    EXPECT_FALSE(timer->active());
}

TEST_F(SseConnectionTest, FailuresBeforeReadyReconnectWithoutDisconnected)
{
    Answer slowHead = stream({{event("ready"), 0ms}});
    // Ten times the 300 ms allowed for the response head, so the attempt is given up before this
    // answer comes.
    slowHead.delay = 3s;
    const std::vector<std::pair<const char*, Answer>> cases{
        {"500", Answer::json(500, R"({"code":500})")},
        {"text/html", Answer::text(200, "<html></html>", "text/html")},
        {"no head in time", slowHead},
        {"ended before ready", stream({{": hello\n\n", 0ms}})},
    };
    for (const auto& [name, answer] : cases) {
        server.on("GET", "/api/events", answer);
        // From the second case on, the retry of the case before is still pending. start() cancels
        // that wait, so the active timer seen next belongs to the new case.
        start();
        EXPECT_TRUE(waitForRetry()) << name;
    }
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(unauthorized.empty());
}

TEST_F(SseConnectionTest, SilentLiveStreamIsLost)
{
    // The stream stays open after "ready" but sends nothing more, so the idle limit has to end it.
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}}, true));
    start();
    ASSERT_TRUE(waitForRetry());  // after the idle limit
    EXPECT_EQ(received, (QStringList{"ready", "disconnected"}));
}

TEST_F(SseConnectionTest, ReconnectionScheduleAndItsResetAfterALongLiveStream)
{
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}}));
    randoms = {0, 250};
    std::chrono::milliseconds lifetime = 10s;
    // Moves the fake clock while "ready" is being delivered, so a stream that really ends at once
    // seems to have lived for the chosen lifetime.
    QObject::connect(connection.get(), &SseConnection::events, [&](const SseEvent& e) {
        if (e.name == QLatin1String("ready")) {
            now += lifetime;  // how long this stream stays up
        }
    });
    auto nextAttempt = [&] {
        // The count is taken before firing, so the wait below ends when this very attempt has
        // failed and added its own delay.
        const auto n = timer->delays().size();
        timer->fire();
        ASSERT_TRUE(testsupport::waitUntil([&] { return timer->delays().size() > n; }));
    };
    start();
    ASSERT_TRUE(waitForRetry());
    for (int i = 0; i < 6; ++i) {
        nextAttempt();
    }
    // Short-lived streams: min(2^n, 30) × (750 + r) ms with r alternating 0 and 250.
    EXPECT_EQ(timer->delays(), (std::vector<std::chrono::milliseconds>{750ms, 2000ms, 3000ms, 8000ms, 12000ms,
                                                                     30000ms, 22500ms}));
    lifetime = 30s;  // long enough: the counter starts over
    nextAttempt();
    // Back at n = 0, with r = 250 next in turn: 1 × 1000 ms.
    EXPECT_EQ(timer->delays().back(), 1000ms);
    // One millisecond short of the 30 s needed, so the counter goes on to n = 1: 2 × (750 + 0) =
    // 1500 ms.
    lifetime = 29'999ms;
    nextAttempt();
    EXPECT_EQ(timer->delays().back(), 1500ms);
    // One for the first stream, six from the loop and two from the last attempts.
    EXPECT_EQ(count("disconnected"), 9);
}

TEST_F(SseConnectionTest, StopWhileLiveDeliversOneDisconnectedAfterTheCurrentWork)
{
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}, {event("late"), 200ms}}, true));
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return connection->connected(); }));
    connection->stop();
    EXPECT_FALSE(connection->connected());
    // stop() changes the state at once but only queues the event, so no listener runs inside the
    // call.
    EXPECT_EQ(count("disconnected"), 0);
    // Longer than the 200 ms after which the server would send "late", so its absence shows that
    // the stream was really dropped.
    testsupport::drainEvents(300ms);
    EXPECT_EQ(received, (QStringList{"ready", "disconnected"}));
    EXPECT_FALSE(timer->active());
    EXPECT_EQ(server.requestCount(), 1U);
}

TEST_F(SseConnectionTest, ListenerThatStopsOnDisconnectedEndsTheRetry)
{
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}}));
    QObject::connect(connection.get(), &SseConnection::events, [&](const SseEvent& e) {
        if (e.name == SseConnection::disconnectedEvent) {
            // Called from within the delivery of the event, before the connection has set up its
            // retry.
            connection->stop();
        }
    });
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return count("disconnected") == 1; }));
    testsupport::drainEvents(50ms);
    EXPECT_FALSE(timer->active());
    // No delay was ever recorded: the timer was not started and then cancelled, it was never
    // started.
    EXPECT_TRUE(timer->delays().empty());
    EXPECT_EQ(count("disconnected"), 1);
}

TEST_F(SseConnectionTest, StartDuringARetryWaitConnectsAtOnce)
{
    server.onSequence("GET", "/api/events",
                      {Answer::json(500, R"({"code":500})"), stream({{event("ready"), 0ms}}, true)});
    start();
    ASSERT_TRUE(waitForRetry());
    start();
    // Checked without running the event loop: start() itself ends the wait, and the timer need not
    // fire.
    EXPECT_FALSE(timer->active());
    ASSERT_TRUE(testsupport::waitUntil([&] { return connection->connected(); }));
    EXPECT_EQ(server.requestCount(), 2U);
}

TEST_F(SseConnectionTest, DisposeDeliversThePendingDisconnectedThenNothing)
{
    server.on("GET", "/api/events", stream({{event("ready"), 0ms}}, true));
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return connection->connected(); }));
    // The stream was live, so its "disconnected" is still owed and arrives from the event loop,
    // even after disposal.
    connection->dispose();
    start();  // after disposal: nothing
    testsupport::drainEvents(100ms);
    EXPECT_EQ(received, (QStringList{"ready", "disconnected"}));
    EXPECT_EQ(server.requestCount(), 1U);
}

TEST_F(SseConnectionTest, DeletedInTheTurnOfItsStartHearsNothingMore)
{
    // Without a token the stream's failure is queued; the connection is gone
    // before it runs, so nothing may call back into it.
    client.setToken(std::nullopt);
    bool called = false;
    auto* doomed = new SseConnection(client);
    doomed->start([&](std::optional<int>) { called = true; });
    // Deleted before the event loop has run even once since start(); the drain below would run
    // anything left in the queue.
    delete doomed;
    testsupport::drainEvents(50ms);
    EXPECT_FALSE(called);
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(SseConnectionTest, AnEventThatNeverClosesIsABrokenStreamThatReconnects)
{
    // After "ready", data lines of 256 KiB without end and without a pause
    // long enough for the idle limit: only the bound ends this stream.
    testsupport::Answer endless = stream({});
    auto sent = std::make_shared<std::atomic<int>>(0);
    auto over = std::make_shared<std::atomic<bool>>(false);
    // The counter and the flag are shared with the lambda by pointer and are atomic, so the answer
    // can be produced on another thread and outlast this scope.
    endless.pull = [sent, over](std::chrono::milliseconds) -> std::optional<std::string> {
        if (*over) {
            return std::nullopt;
        }
        // The first call sees 0 and sends "ready"; later calls send a line with a single newline.
        // The empty line that would close the event never comes, so it keeps growing.
        if ((*sent)++ == 0) {
            return event("ready");
        }
        return "data: " + std::string(256 * 1024, 'x') + "\n";
    };
    server.onSequence("GET", "/api/events", {endless, stream({{event("ready"), 0ms}}, true)});
    start();
    // The retry is scheduled while the server is still willing to send, so it was the client that
    // gave the stream up.
    ASSERT_TRUE(waitForRetry());
    *over = true;
    EXPECT_EQ(received, (QStringList{"ready", "disconnected"}));
    timer->fire();
    ASSERT_TRUE(testsupport::waitUntil([&] { return connection->connected(); }));
    EXPECT_EQ(server.requestCount(), 2u);
}
