/*
 * Tests how withdraw announcements become change sets and how the badge count follows them. A
 * Stream plays the server's event source and feeds MarketingWithdrawEvents, whose timers run on
 * virtual time, so minutes pass without waiting. The badge tests send real requests to a loopback
 * server instead, through the same client, service and repository chain. Signals can arrive
 * queued, so the tests drain the event loop before they check a count.
 */
#include "marketing/view_models/marketing_withdraw_events.h"

#include "foundation/core/api_client.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

using namespace marketing;
using namespace std::chrono_literals;
using testsupport::Answer;

namespace {

// Stands for the session's event stream.
class Stream final : public QObject {
    Q_OBJECT
public:
    // The returned function connects a listener to `received` for as long as `context` lives. It
    // captures this Stream, so the Stream must outlive whoever subscribes through it.
    ServerEvents events()
    {
        return [this](QObject* context, std::function<void(const foundation::SseEvent&)> listener) {
            return QObject::connect(this, &Stream::received, context, std::move(listener));
        };
    }
    void send(const QString& name, const Json& data = Json::object()) { emit received({name, data}); }
    // Takes Json and not text, so that a test can also announce ids of the wrong type.
    void announce(const Json& kolUserId) { send(QStringLiteral("marketing.withdraw.changed"), {{"kolUserId", kolUserId}}); }

signals:
    void received(const foundation::SseEvent& event);
};

struct EventsTest : ::testing::Test {
    EventsTest()
    {
        // Records every emitted set. An empty list is an entry too and means a change that names
        // no KOL.
        QObject::connect(&events, &MarketingWithdrawEvents::changes, &context,
                         [this](const QStringList& ids) { sets.push_back(ids); });
    }

    // Lets the queued deliveries of what the timers emitted arrive.
    void advance(std::chrono::milliseconds span)
    {
        timers.advance(span);
        testsupport::drainEvents(1ms);
    }

    // The order matters: `events` uses the stream and the timers from its constructor on, so both
    // are declared before it and destroyed after it.
    Stream stream;
    testsupport::VirtualTimers timers;
    MarketingWithdrawEvents events{stream.events(), true, [this] { return timers.make(); }};
    QObject context;
    std::vector<QStringList> sets;
};

} // namespace

// The window lasts 100 ms from the first announcement: 40 + 59 = 99 ms gives nothing, one more
// gives the set. The second "7" is merged with the first.
TEST_F(EventsTest, AnnouncementsWithinTheWindowGoOutAsOneSet)
{
    stream.announce("7");
    advance(40ms);
    stream.announce("9");
    stream.announce("7");
    advance(59ms);
    EXPECT_TRUE(sets.empty());
    advance(1ms);
    EXPECT_EQ(sets, (std::vector<QStringList>{{"7", "9"}}));

    // Opens a new window. "8" comes 50 ms into it and goes out 50 ms later with "7"; a window
    // restarted by "8" would still be waiting.
    stream.announce("7");
    advance(50ms);
    stream.announce("8");  // 150 ms after the first of the last batch
    advance(50ms);
    EXPECT_EQ(sets.back(), (QStringList{"7", "8"})) << "the window is never extended";

    // Ids of an unusable form, an announcement without an id and an event of another name start no
    // batch. One second is ten windows long, so a set they caused would have shown.
    for (const Json& unusable : {Json(7), Json(""), Json(nullptr)}) {
        stream.announce(unusable);
    }
    stream.send(QStringLiteral("marketing.withdraw.changed"));
    stream.send(QStringLiteral("other.event"), {{"kolUserId", "5"}});
    advance(1s);
    EXPECT_EQ(sets.size(), 2u);
}

TEST_F(EventsTest, ReadyAndDisconnectedSetTheReconciliationPeriod)
{
    stream.announce("7");
    stream.send(QStringLiteral("ready"));
    testsupport::drainEvents(1ms);
    EXPECT_EQ(sets, (std::vector<QStringList>{{}})) << "the waiting batch is dropped for one empty set";
    // Twice the window length: had the batch with "7" survived, it would go out here as a second
    // set.
    advance(200ms);
    EXPECT_EQ(sets.size(), 1u);

    stream.send(QStringLiteral("disconnected"));
    testsupport::drainEvents(1ms);
    EXPECT_EQ(sets.size(), 1u) << "nothing at once";
    // After a disconnect an empty-handed tick comes every 30 seconds, so the count rises to 2 and
    // then 3.
    advance(30s);
    EXPECT_EQ(sets.size(), 2u);
    advance(30s);
    EXPECT_EQ(sets.size(), 3u);

    stream.send(QStringLiteral("ready"));
    testsupport::drainEvents(1ms);
    EXPECT_EQ(sets.size(), 4u);
    // Being ready again stretches the period to 600 seconds: nothing at 599, one set at 600. A
    // leftover 30-second timer would have fired 19 times by then.
    advance(599s);
    EXPECT_EQ(sets.size(), 4u);
    advance(1s);
    EXPECT_EQ(sets.size(), 5u);
}

TEST_F(EventsTest, EventsMadeWhileNotConnectedTickEveryThirtySeconds)
{
    // The `false` says the stream is not connected at the start, so the short period applies
    // without a "disconnected" event: 90 / 30 = 3 ticks. The fixture's own `events` shares the
    // timers but is not counted.
    MarketingWithdrawEvents offline{stream.events(), false, [this] { return timers.make(); }};
    int ticks = 0;
    QObject::connect(&offline, &MarketingWithdrawEvents::changes, &context, [&] { ++ticks; });
    advance(90s);
    EXPECT_EQ(ticks, 3);
}

TEST_F(EventsTest, NothingIsEmittedAfterDispose)
{
    stream.announce("7");
    events.dispose();
    // Ten minutes cover both the waiting batch and the 600-second period, so neither timer may
    // have outlived dispose.
    advance(10min);
    stream.send(QStringLiteral("ready"));
    testsupport::drainEvents(5ms);
    EXPECT_TRUE(sets.empty());
}

namespace {

// Each member refers to the one before it, from the server's address up to the badge, so the
// declaration order has to stay.
struct BadgeTest : ::testing::Test {
    BadgeTest() { api.setToken(QStringLiteral("t")); }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    MarketingApiService service{api};
    RemoteMarketingRepository repository{service};
    MarketingWithdrawBadge badge{repository};
    int notified = 0;
};

const char* summary = "/api/growth-marketing/plimo/withdraw-tasks/summary";

} // namespace

TEST_F(BadgeTest, OnlyTheLatestRefreshAppliesAndEqualCountsNotifyNobody)
{
    QObject::connect(&badge, &MarketingWithdrawBadge::changed, [this] { ++notified; });
    Answer slow = Answer::envelope(R"({"pending":5})");
    slow.delay = 200ms;
    server.onSequence("GET", summary, {slow, Answer::envelope(R"({"pending":3})")});
    auto first = badge.refresh();
    // Makes sure the first refresh has taken the slow answer before the second one starts;
    // otherwise the two answers could change places.
    ASSERT_TRUE(server.waitForRequests(1));
    auto second = badge.refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.isReady() && second.isReady(); }));
    EXPECT_EQ(badge.count(), 3) << "the earlier answer arrived last and is dropped";
    testsupport::drainEvents(5ms);
    // One notification for the step to 3. The late 5 must neither change the count nor notify.
    EXPECT_EQ(notified, 1);

    server.on("GET", summary, Answer::envelope(R"({"pending":3})"));
    auto same = badge.refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return same.isReady(); }));
    // A failed refresh still finishes, and it leaves the last good count in place without a
    // notification.
    server.on("GET", summary, Answer::envelope("null", 500, "失败"));
    auto failed = badge.refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed.isReady(); }));
    testsupport::drainEvents(5ms);
    EXPECT_EQ(badge.count(), 3);
    EXPECT_EQ(notified, 1);
}

TEST_F(BadgeTest, StartFollowsEveryChangeSetOnce)
{
    server.on("GET", summary, Answer::envelope(R"({"pending":2})"));
    Stream stream;
    testsupport::VirtualTimers timers;
    MarketingWithdrawEvents events{stream.events(), true, [&] { return timers.make(); }};
    badge.start(events);
    badge.start(events);
    // Each start fetches the count, so two starts make two requests. A second subscription would
    // only show later, as an extra request per change set.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 2; }));
    stream.send(QStringLiteral("ready"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 3; })) << "subscribed once";
    // Leaves time for a fourth request to arrive, since the wait above ends as soon as the third
    // is seen.
    testsupport::drainEvents(20ms);
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(badge.count(), 2);
    badge.dispose();
    stream.send(QStringLiteral("ready"));
    testsupport::drainEvents(20ms);
    EXPECT_EQ(server.requestCount(), 3u);
}

#include "marketing_events_test.moc"
