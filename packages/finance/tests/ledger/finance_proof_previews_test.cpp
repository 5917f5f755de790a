/*
 * Loads proof previews from a loopback server and checks how many run at once, how long they are
 * cached and what a disposal does to those under way. The handlers record the highest number of
 * requests running together, which shows the limit of three on thumbnails and its absence on full
 * pages. The cache reads its time from a clock the tests move by hand, while the answers are
 * delayed in real time. Loads that overlap are wrapped so that each one leaves a line of text,
 * either its page count or its failure message.
 */
#include "finance/view_models/ledger/finance_proof_previews.h"

#include "foundation/core/api_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace finance;
using foundation::ApiFailure;
using foundation::DomainId;
using testsupport::Answer;
using testsupport::runTask;

namespace {

DomainId id(int n) { return DomainId(QString::number(n)); }

struct FinanceProofPreviewsTest : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    // The clock the previews read. Moving it ages the cache without waiting.
    std::chrono::steady_clock::time_point now{};
    FinanceProofPreviews previews{repository, [this] { return now; }};
    // Atomic, like the one below, because handlers on several server threads change it together.
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    // Every preview answers after a while (or once `together` run at once, at
    // most a second later), counting how many run at the same time.
    void answerSlowly(std::chrono::milliseconds delay, int together = 0)
    {
        const auto responder = [this, delay, together](const testsupport::RecordedRequest&) {
            // This local is the number of handlers running, this one included, and hides the
            // fixture's clock of the same name.
            const int now = ++running;
            int seen = most.load();
            // Raises the maximum without losing a higher value from another thread. A failed
            // exchange reloads seen, so with 3 here and 4 stored meanwhile the loop simply ends.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Holds early requests until enough have arrived, so the overlap does not depend on
            // how fast they start. The deadline keeps a missing request from blocking the handler
            // for good.
            if (together > 0) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (most.load() < together && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
            std::this_thread::sleep_for(delay);
            // Counted down before the answer leaves. A request sent in reaction to that answer
            // could otherwise be counted as overlapping with this one.
            --running;
            return Answer::envelope(R"({"pages":2,"image":"aGVsbG8="})");
        };
        // A proof asked for with a flow id goes to the flows path, one without goes to the uploads
        // path.
        server.onPrefix("GET", "/api/finance/uploads/", responder);
        server.onPrefix("GET", "/api/finance/flows/", responder);
    }
};

// Takes the task by value, so it lives in this coroutine's frame until it ends. The outcomes list
// is only pointed to and has to outlive the task.
QCoro::Task<void> collect(QCoro::Task<FinanceProofPreview> task, std::vector<std::string>* outcomes)
{
    try {
        const auto preview = co_await std::move(task);
        outcomes->push_back("pages " + std::to_string(preview.pages));
    } catch (const ApiFailure& failure) {
        outcomes->push_back(failure.message().toStdString());
    }
}

} // namespace

TEST_F(FinanceProofPreviewsTest, TenThumbnailsThreeAtATime)
{
    answerSlowly(std::chrono::milliseconds(60));
    std::vector<std::string> outcomes;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 1; i <= 10; ++i) {
        // Each load starts as it is created, so ten different proofs compete for the slots.
        tasks.push_back(collect(previews.loadProof(id(9), id(i), 1, true), &outcomes));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcomes.size() == 10; }));
    EXPECT_EQ(server.requestCount(), 10u);
    // Exactly 3 shows both that the slots are used in parallel and that a fourth request has to
    // wait.
    EXPECT_EQ(most.load(), 3);
    EXPECT_EQ(outcomes.front(), "pages 2");
    // Full pages are not limited by the slots: all five run at once.
    answerSlowly(std::chrono::milliseconds(0), 5);
    // The handlers wait on this maximum, so it is reset before the next loads start, or the
    // earlier 3 would carry over.
    most = 0;
    std::vector<std::string> pages;
    std::vector<QCoro::Task<void>> full;
    for (int i = 1; i <= 5; ++i) {
        full.push_back(collect(previews.loadProof(std::nullopt, id(i), 1, false), &pages));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return pages.size() == 5; }));
    EXPECT_EQ(most.load(), 5);
    EXPECT_EQ(server.requestsTo("/api/finance/uploads/5/preview").front().rawQuery, "page=1&thumbnail=false");
}

TEST_F(FinanceProofPreviewsTest, CachedForAMinuteAndRetryAsksAgain)
{
    answerSlowly(std::chrono::milliseconds(0));
    const auto first = runTask(previews.loadProof(id(9), id(4), 1, true));
    // The answer holds the image as base64 text, and the preview has it decoded.
    EXPECT_EQ(first.image, QByteArray("hello"));
    runTask(previews.loadProof(id(9), id(4), 1, true));
    EXPECT_EQ(server.requestCount(), 1u);
    runTask(previews.loadProof(id(9), id(4), 1, false));  // the full page is another entry
    EXPECT_EQ(server.requestCount(), 2u);
    // The last argument asks for a retry, which skips the cached entry though it is still fresh.
    runTask(previews.loadProof(id(9), id(4), 1, true, true));
    EXPECT_EQ(server.requestCount(), 3u);
    // The entry was stored at clock 0, so at 59 seconds it still counts. The further 2 seconds
    // below make it 61, and the proof is asked for again.
    now += std::chrono::seconds(59);
    runTask(previews.loadProof(id(9), id(4), 1, true));
    EXPECT_EQ(server.requestCount(), 3u);
    now += std::chrono::seconds(2);
    runTask(previews.loadProof(id(9), id(4), 1, true));
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.requests().back().path, "/api/finance/flows/9/invoices/4/preview");
}

TEST_F(FinanceProofPreviewsTest, DisposalWhileWaitingSendsNothing)
{
    answerSlowly(std::chrono::milliseconds(80));
    std::vector<std::string> outcomes;
    std::vector<QCoro::Task<void>> tasks;
    // Six loads for three slots: three are sent and three wait.
    for (int i = 1; i <= 6; ++i) {
        tasks.push_back(collect(previews.loadProof(id(9), id(i), 1, true), &outcomes));
    }
    // The sent requests are held for 80 ms, so the disposal comes while the other three still have
    // no slot.
    ASSERT_TRUE(server.waitForRequests(3));
    previews.dispose();
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcomes.size() == 6; }));
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), std::string("凭证预览已关闭")), 3);
    // Requests already sent still deliver their previews. The waiting ones fail with the closing
    // message instead of hanging.
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), std::string("pages 2")), 3);
    try {
        runTask(previews.loadOriginal(id(9), id(1)));
        FAIL();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("凭证预览已关闭"));
    }
    EXPECT_EQ(server.requestCount(), 3u);
}
