// The trend's target loader against a loopback server: chunks of a year,
// one after another, all or nothing, and only the newest reload stores.

#include "finance/view_models/ledger/finance_trend_targets.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace finance;
using testsupport::Answer;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Builds one target as JSON text. Amounts are whole cents, and the expense stays null, so the
// tests tell answers apart by the income alone.
std::string day(const std::string& date, int income)
{
    return R"({"target_date":")" + date + R"(","target_income_cent":)" + std::to_string(income) +
           R"(,"target_expense_cent":null})";
}

class TrendTargetsTest : public ::testing::Test {
protected:
    TrendTargetsTest()
    {
        QObject::connect(&loader, &FinanceTrendTargets::changed, [this] { ++notified; });
    }
    // Disposes the loader while the repository, the client and the server it depends on still
    // exist; members are destroyed only after this body.
    ~TrendTargetsTest() override { loader.dispose(); }

    std::vector<std::string> queries() const
    {
        std::vector<std::string> result;
        for (const auto& r : server.requestsTo("/api/finance/targets")) {
            result.push_back(r.rawQuery);
        }
        return result;
    }

    // Server, client, repository and loader are each built from the one before, so this order must
    // stay. Destruction runs the other way round.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceTargets repository{api};
    FinanceTrendTargets loader{repository};
    int notified = 0;
};

} // namespace

TEST_F(TrendTargetsTest, ALongRangeLoadsInYearChunksOneAfterAnother)
{
    // Shared with the server's thread, which may still answer after the test body.
    const auto inFlight = std::make_shared<std::atomic<int>>(0);
    const auto mostInFlight = std::make_shared<std::atomic<int>>(0);
    server.on("GET", "/api/finance/targets", [inFlight, mostInFlight](const testsupport::RecordedRequest& request) {
        *mostInFlight = std::max(mostInFlight->load(), ++*inFlight);
        // Holds each request open for 30 ms, so a second chunk sent in parallel would find the
        // counter at 1 and raise the maximum to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --*inFlight;
        const std::string start = request.queryValue("start_date").value_or("");
        // The same date in both chunks' answers: the later one wins.
        return Answer::envelope(start == "2025-10-01" ? "[" + day("2025-10-05", 100) + "," + day("2026-10-01", 1) + "]"
                                                      : "[" + day("2026-10-01", 2) + "]");
    });
    loader.track(u("2025-10-01"), u("2026-12-31"));
    ASSERT_TRUE(waitUntil([&] { return notified > 0; }));
    // Both ends count: 2025-10-01 to 2026-10-01 is 366 days. The second chunk starts on the day
    // after, so no day is asked for twice.
    EXPECT_EQ(queries(), (std::vector<std::string>{"start_date=2025-10-01&end_date=2026-10-01",
                                                   "start_date=2026-10-02&end_date=2026-12-31"}));
    EXPECT_EQ(mostInFlight->load(), 1);
    EXPECT_EQ(notified, 1);
    ASSERT_EQ(loader.targets().size(), 2);
    EXPECT_EQ(loader.targets().value(u("2026-10-01")).targetIncome, FinanceMoney{2});

    // The same range again asks for nothing; a reload asks again.
    loader.track(u("2025-10-01"), u("2026-12-31"));
    // A request sent by mistake would go out while the event loop runs, so the count below means
    // something only after this.
    testsupport::drainEvents();
    EXPECT_EQ(queries().size(), 2u);
    runTask(loader.reload());
    EXPECT_EQ(queries().size(), 4u);

    // A short range is one request, and a new range empties the targets at once.
    loader.track(u("2026-03-01"), u("2026-03-15"));
    // Checked before the event loop runs again, so the emptying happens inside track() itself and
    // not when the answer comes.
    EXPECT_TRUE(loader.targets().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return queries().size() == 5; }));
    EXPECT_EQ(queries().back(), "start_date=2026-03-01&end_date=2026-03-15");
}

TEST_F(TrendTargetsTest, AnyFailureDropsEveryChunk)
{
    struct Case {
        const char* name;
        Answer second;
    };
    const std::vector<Case> cases{
        {"server failure", Answer::json(500, R"({"code":500,"message":"失败","data":null})")},
        {"malformed answer", Answer::envelope(R"([{"target_date":"2026-10-02","target_income_cent":1.5}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/finance/targets", [&c](const testsupport::RecordedRequest& request) {
            return request.queryValue("start_date") == "2025-10-01" ? Answer::envelope("[" + day("2025-10-05", 100) + "]")
                                                                     : c.second;
        });
        runTask(loader.reload());  // nothing tracked yet on the first pass: nothing sent
        // On the second pass the reload above repeats the first case's range, so its requests have
        // to be in this count before the new range is tracked.
        const auto asked = queries().size();
        // The two cases end on different days because a range equal to the tracked one would send
        // nothing.
        loader.track(u("2025-10-01"), c.name == cases.front().name ? u("2026-12-31") : u("2026-12-30"));
        const int before = notified;
        // Both chunks are asked for (the clearing alone notifies first).
        ASSERT_TRUE(waitUntil([&] { return notified > before && queries().size() == asked + 2; }));
        testsupport::drainEvents();
        EXPECT_TRUE(loader.targets().isEmpty());
    }
    // A date that does not parse sends nothing and stores nothing.
    const auto sent = queries().size();
    // February has no 30th day. The counter is read after track() returns, so the announcement
    // waited for is one made later from the event loop.
    loader.track(u("2026-02-30"), u("2026-03-01"));
    const int before = notified;
    ASSERT_TRUE(waitUntil([&] { return notified > before; }));
    EXPECT_EQ(queries().size(), sent);
    EXPECT_TRUE(loader.targets().isEmpty());
}

TEST_F(TrendTargetsTest, TheOlderOfTwoReloadsIsDroppedEvenWhenItAnswersLast)
{
    std::atomic<int> calls = 0;
    server.on("GET", "/api/finance/targets", [&](const testsupport::RecordedRequest&) {
        if (++calls == 1) {
            Answer slow = Answer::envelope("[" + day("2026-03-02", 111) + "]");
            slow.delay = std::chrono::milliseconds(300);
            return slow;
        }
        return Answer::envelope("[" + day("2026-03-02", 222) + "]");
    });
    loader.track(u("2026-03-01"), u("2026-03-15"));  // the slow first reload
    // The first request must have reached the server before the reload starts, or the fast answer
    // could go to the older load.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
    runTask(loader.reload());
    EXPECT_EQ(loader.targets().value(u("2026-03-02")).targetIncome, FinanceMoney{222});
    // 450 ms outlasts the 300 ms delay, so the older answer with 111 has had time to arrive and be
    // discarded.
    testsupport::drainEvents(std::chrono::milliseconds(450));
    EXPECT_EQ(loader.targets().value(u("2026-03-02")).targetIncome, FinanceMoney{222});
    EXPECT_EQ(notified, 1);
}

TEST_F(TrendTargetsTest, ADisposedLoaderStoresAndAnnouncesNothing)
{
    Answer slow = Answer::envelope("[" + day("2026-03-02", 111) + "]");
    slow.delay = std::chrono::milliseconds(100);
    server.on("GET", "/api/finance/targets", slow);
    loader.track(u("2026-03-01"), u("2026-03-15"));
    // Disposed with the load still under way: the answer is due after 100 ms, and the 250 ms wait
    // below lets it come in before the checks.
    loader.dispose();
    testsupport::drainEvents(std::chrono::milliseconds(250));
    EXPECT_TRUE(loader.targets().isEmpty());
    EXPECT_EQ(notified, 0);
}
