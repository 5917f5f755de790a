// The pending-flows badge against a loopback server on virtual timers:
// overlapping answers, equal answers, the poll and its end on disposal.

#include "finance/view_models/ledger/finance_pending_badge.h"

#include "foundation/core/api_client.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <vector>
#include <mutex>

using namespace finance;
using testsupport::Answer;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

// Plays a scripted list of answers to the badge. The request with arrival 0 gets the first entry,
// arrival 1 the second, and so on.
struct BadgeTest : ::testing::Test {
    BadgeTest()
    {
        // Answers go by the order the requests arrived in, not by the order
        // their server threads got round to them.
        server.on("GET", "/api/finance/flows/pending-summary", [this](const RecordedRequest& request) {
            // The handler runs on the server's threads while the test thread may be adding
            // answers.
            std::lock_guard lock(mutex);
            // A request beyond the script gets a count of 0, so an unexpected poll would change
            // the badge's count.
            if (request.arrival >= answers.size()) {
                return Answer::envelope(R"({"pending":0})");
            }
            auto [count, delay] = answers[request.arrival];
            // A negative count stands for a failed request.
            if (count < 0) {
                return Answer::json(500, R"({"code":500,"message":"服务繁忙","data":null})");
            }
            Answer answer = Answer::envelope(R"({"pending":)" + std::to_string(count) + "}");
            answer.delay = delay;
            return answer;
        });
    }
    // Ends the poll while the timers, the repository and the server still exist.
    ~BadgeTest() override { badge.dispose(); }
    // Has to be called before the request it is meant for arrives.
    void answer(int count, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        std::lock_guard lock(mutex);
        answers.emplace_back(count, delay);
    }
    std::size_t asked() const { return server.requestsTo("/api/finance/flows/pending-summary").size(); }

    testsupport::LoopbackServer server;
    std::mutex mutex;
    std::vector<std::pair<int, std::chrono::milliseconds>> answers;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    testsupport::VirtualTimers timers;
    // Declared last, because its factory takes timers from the member above and it asks through
    // the repository.
    FinancePendingBadge badge{repository, [this] { return timers.make(); }};
};

} // namespace

TEST_F(BadgeTest, OnlyTheLatestAnswerCountsAndAnEqualOneTellsNobody)
{
    int changes = 0;
    QObject::connect(&badge, &foundation::DisposeGuard::changed, [&changes] { ++changes; });
    answer(5, std::chrono::milliseconds(300));
    answer(7);
    auto first = badge.refresh();
    // The first request must have arrived before the second is sent, or the two could swap their
    // answers. The slow 5 then belongs to the first refresh and the quick 7 to the second.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(badge.refresh());
    EXPECT_EQ(badge.count(), 7);
    runTask(std::move(first));
    EXPECT_EQ(badge.count(), 7) << "the older answer came last and was dropped";
    testsupport::drainEvents();
    // Going from 0 to 7 is the one change. The dropped 5 told nobody.
    EXPECT_EQ(changes, 1);

    answer(7);
    runTask(badge.refresh());
    testsupport::drainEvents();
    EXPECT_EQ(changes, 1);

    answer(-1);  // a failure keeps the count
    runTask(badge.refresh());
    EXPECT_EQ(badge.count(), 7);
}

TEST_F(BadgeTest, StartPollsEveryMinuteWithOneTimerAndDisposalEndsIt)
{
    answer(3);
    // The first count arrives without the virtual clock being moved, so start asks at once.
    badge.start();
    ASSERT_TRUE(testsupport::waitUntil([this] { return badge.count() == 3; }));
    EXPECT_EQ(timers.made(), 1);
    EXPECT_EQ(timers.lastDelay(), std::chrono::milliseconds(60'000));

    answer(4);
    badge.start();  // no second timer, but a refresh at once
    ASSERT_TRUE(testsupport::waitUntil([this] { return badge.count() == 4; }));
    EXPECT_EQ(timers.made(), 1);

    answer(9);
    timers.advance(std::chrono::seconds(60));
    ASSERT_TRUE(testsupport::waitUntil([this] { return badge.count() == 9; }));
    // Two starts and one poll.
    EXPECT_EQ(asked(), 3u);

    // Disposed before the answer: it is dropped and the poll stops.
    answer(12, std::chrono::milliseconds(200));
    timers.advance(std::chrono::seconds(60));
    // The request is now on its way and its answer is held for 200 ms, so the disposal falls in
    // between.
    ASSERT_TRUE(server.waitForRequests(4));
    badge.dispose();
    EXPECT_FALSE(badge.timerRunning());
    // Longer than the 200 ms delay, so a late answer has time to arrive and be ignored.
    testsupport::drainEvents(std::chrono::milliseconds(300));
    EXPECT_EQ(badge.count(), 9);
    // Five more poll intervals pass, yet the request count stays at 4.
    timers.advance(std::chrono::minutes(5));
    testsupport::drainEvents();
    EXPECT_EQ(asked(), 4u);
}
