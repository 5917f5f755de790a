/*
 * Drives PlimoUserAiViewModel against a loopback HTTP server, so a test passes through the real
 * client, service and repository wrapper down to the JSON. Time is controlled by the test: the
 * detail cache reads an adjustable clock, and status checks sit on virtual timers that are fired
 * by hand. Most tests serve "/latest", refresh to get a shown avatar, then change the server's
 * answers and load the history, select an avatar or submit a rerun. They check request counts as
 * well as model state, because a cache hit or a stopped poll shows only as a request that was not
 * made.
 */
#include "analytics/view_models/plimo_user_ai_view_model.h"

#include "fake_plimo_repository.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// The bare path is the paged history list; serve() and reads() append "/latest", "/501" and the
// like to it.
const std::string kAvatars = "/api/data-analysis/plimo/users/101/ai-avatars";

// The total, current page and size are given apart from the ids, so a test can build a page that
// contradicts itself.
Json avatarsPage(std::vector<std::string> ids, std::int64_t total, std::int64_t current, std::int64_t size = 100)
{
    Json data = Json::array();
    for (const auto& id : ids) {
        data.push_back(plimotest::avatar(id));
    }
    return Json{{"total", total}, {"current", current}, {"page_size", size}, {"data", data}};
}

// Replaces only the first task, so tasks.at(0) has a known id and status in the tests that submit
// it.
Json detailWith(const std::string& avatarId, const std::string& attemptStatus, const std::string& taskId = "601")
{
    Json d = plimotest::avatarDetail(avatarId);
    d["tasks"][0] = plimotest::aiTask(taskId, attemptStatus);
    return d;
}

class AiModelTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: client needs the server's origin,
    // service the client, users the service. The model comes last because make() uses users,
    // clock, timers and timer, and it is therefore also destroyed first, while all of them still
    // exist.
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{3s, 3s, 3s}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
    testsupport::VirtualTimers timers;
    // Not owned: it points at the timer the factory handed out last. It has to be declared before
    // model, or its nullptr initialiser could wipe a pointer stored while the model was being
    // built.
    testsupport::VirtualTimers::Timer* timer = nullptr;
    std::unique_ptr<PlimoUserAiViewModel> model = make();

    std::unique_ptr<PlimoUserAiViewModel> make(bool canRead = true)
    {
        PlimoUserAiViewModel::Options options;
        // Reads the member at call time, so adding to clock ages the cache of a model that already
        // exists.
        options.cacheClock = [this] { return clock; };
        options.timers = [this] {
            auto made = timers.make();
            timer = made.get();
            return made;
        };
        return std::make_unique<PlimoUserAiViewModel>(users, DomainId(QStringLiteral("101")), canRead, true, options);
    }
    void serve(const std::string& path, const Json& data) { server.on("GET", kAvatars + path, Answer::envelope(data.dump())); }
    // Counts every request for exactly this path since the test began, not since the last action.
    // A request to "/latest" does not count towards the bare list path.
    std::size_t reads(const std::string& path) const { return server.requestsTo(kAvatars + path).size(); }
    // Fires the status check and lets its requests finish.
    void fireCheck()
    {
        // Both halves of the wait are needed. The model may not be busy yet before the first
        // request arrives, and the request count alone is satisfied while later requests of the
        // same check are still under way.
        const auto before = server.requestCount();
        ASSERT_TRUE(timer->fireIfRunning());
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() > before && !model->busy(); }));
        testsupport::drainEvents(50ms);
    }
};

TEST_F(AiModelTest, OpeningTheSelectorReadsEveryPageAndKeepsAnUnchangedDetail)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    ASSERT_EQ(model->avatars().size(), 1U);
    std::vector<std::string> first;
    // Ids 501 to 600 fill page 1, so page 2 can go on with 601 and 602 without a repeat: 100 + 2 =
    // 102, the total both pages state.
    for (int i = 0; i < 100; ++i) {
        first.push_back(std::to_string(501 + i));
    }
    server.onSequence("GET", kAvatars,
                      {Answer::envelope(avatarsPage(first, 102, 1).dump()), Answer::envelope(avatarsPage({"601", "602"}, 102, 2).dump())});
    runTask(model->loadHistory());
    EXPECT_TRUE(model->historyMode());
    EXPECT_EQ(model->avatars().size(), 102U);
    EXPECT_EQ(server.requestsTo(kAvatars)[1].rawQuery, "page_no=2&page_size=100");
    EXPECT_EQ(reads("/501"), 0U) << "the shown avatar's flag is unchanged: its detail is not read again";
    EXPECT_EQ(model->selectedAvatarId(), DomainId(QStringLiteral("501")));
}

TEST_F(AiModelTest, AvatarPagesThatDoNotAddUpFail)
{
    struct Case {
        const char* name;
        std::vector<Json> pages;
        const char* message;
    };
    // Ids 501 to 600 again. The repeat case sends 501 a second time on page 2 while its total of
    // 101 still adds up, so only a comparison of ids can catch it.
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(std::to_string(501 + i));
    }
    std::vector<std::string> repeat = {"501"};
    // Each case breaks one rule. Sizes 0 and 101 lie just outside what is accepted, "more than a
    // page" puts two rows on a page of size 1, and the last case stops at 100 of 150 rows because
    // page 2 is empty.
    const std::vector<Case> cases{
        {"wrong current", {avatarsPage({"501"}, 1, 2)}, "头像列表分页响应无效"},
        {"page size 0", {avatarsPage({"501"}, 1, 1, 0)}, "头像列表分页响应无效"},
        {"page size 101", {avatarsPage({"501"}, 1, 1, 101)}, "头像列表分页响应无效"},
        {"more than a page", {avatarsPage({"501", "502"}, 2, 1, 1)}, "头像列表分页响应无效"},
        {"repeat across pages", {avatarsPage(hundred, 101, 1), avatarsPage(repeat, 101, 2)}, "头像列表已变化，请重试"},
        {"empty before the total", {avatarsPage(hundred, 150, 1), avatarsPage({}, 150, 2)}, "头像列表尚未读取完整，请刷新后重试"},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps the error and list of the previous case from satisfying
        // the checks of this one.
        model = make();
        serve("/latest", detailWith("501", "SUCCEEDED"));
        runTask(model->refresh());
        std::vector<Answer> answers;
        for (const auto& p : c.pages) {
            answers.push_back(Answer::envelope(p.dump()));
        }
        server.onSequence("GET", kAvatars, answers);
        runTask(model->loadHistory());
        EXPECT_EQ(model->error(), QStringLiteral("请联系管理员")) << c.name;
        EXPECT_FALSE(model->historyMode()) << c.name;
        // Holds even where page 1 delivered 100 good rows before page 2 failed: a half-read
        // history must not reach the list.
        EXPECT_EQ(model->avatars().size(), 1U) << "the list shown stays: " << c.name;
    }
}

TEST_F(AiModelTest, AnEmptyFirstPageLeavesHistoryModeOff)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    // Zero rows with a total of 0 add up, so this is a valid answer and not an error. It also
    // empties the list that held avatar 501 after the refresh.
    serve("", avatarsPage({}, 0, 1));
    runTask(model->loadHistory());
    EXPECT_FALSE(model->historyMode());
    EXPECT_TRUE(model->avatars().empty());
    EXPECT_EQ(model->error(), std::nullopt);
}

TEST_F(AiModelTest, FinishedDetailsComeFromTheCacheForSixtySecondsRunningOnesAreReadAgain)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    serve("", avatarsPage({"501", "502"}, 2, 1));
    serve("/501", detailWith("501", "SUCCEEDED"));
    serve("/502", detailWith("502", "RUNNING", "602"));
    runTask(model->loadHistory());
    // The selections run 502, 501, 502, 501 and, after the clock moves, 501 again. The running 502
    // costs a request both times, while 501 costs none until its cached copy is too old.
    runTask(model->selectAvatar(DomainId(QStringLiteral("502"))));
    runTask(model->selectAvatar(DomainId(QStringLiteral("501"))));
    runTask(model->selectAvatar(DomainId(QStringLiteral("502"))));
    EXPECT_EQ(reads("/502"), 2U) << "a running detail is read anew";
    runTask(model->selectAvatar(DomainId(QStringLiteral("501"))));
    EXPECT_EQ(reads("/501"), 0U) << "the latest answer was cached";
    // One second past the limit; the test itself does not wait.
    clock += 61s;
    runTask(model->selectAvatar(DomainId(QStringLiteral("501"))));
    EXPECT_EQ(reads("/501"), 1U) << "after 60 seconds it is read again";
    // Counts the five selectAvatar calls, including those answered from the cache, but neither the
    // refresh nor the history load.
    EXPECT_EQ(model->selectionCount(), 5);
}

TEST_F(AiModelTest, ASelectedAvatarThatIsGoneGivesWayToTheLatest)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    server.on("GET", kAvatars + "/501", Answer::json(404, R"({"code":404,"message":"头像不存在","data":null})"));
    serve("/latest", detailWith("503", "SUCCEEDED"));
    // A refresh asks for the selected avatar first and turns to "/latest" only after the 404. The
    // single read of "/501" also shows that a refresh goes past the cache, which still holds that
    // detail.
    runTask(model->refresh());
    EXPECT_EQ(model->selectedAvatarId(), DomainId(QStringLiteral("503")));
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_EQ(reads("/501"), 1U);
}

TEST_F(AiModelTest, A404OnASelectionTurnsHistoryModeOff)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    serve("", avatarsPage({"501", "502"}, 2, 1));
    runTask(model->loadHistory());
    server.on("GET", kAvatars + "/502", Answer::json(404, R"({"code":404,"message":"头像不存在","data":null})"));
    // Unlike a refresh, an explicit selection does not fall back on the latest avatar: the
    // server's own message is shown.
    runTask(model->selectAvatar(DomainId(QStringLiteral("502"))));
    EXPECT_FALSE(model->historyMode());
    EXPECT_EQ(model->error(), QStringLiteral("头像不存在"));
    EXPECT_EQ(model->selectedAvatarId(), DomainId(QStringLiteral("501"))) << "the previous avatar stays shown";
}

TEST_F(AiModelTest, AnAcceptedRerunIsPolledAtFiveTenAndFifteenSeconds)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    // A copy, because the later checks load the detail again and the test still needs the original
    // attempt.
    const PlimoAiTask task = model->detail()->tasks.at(0);
    ASSERT_TRUE(model->canRerunTask(task));
    server.on("POST", "/api/data-analysis/plimo/users/101/ai-tasks/601/rerun",
              Answer::envelope(R"({"task_id":"701","parent_id":"601","status":"RUNNING"})"));
    serve("/501", detailWith("501", "SUCCEEDED"));  // the new run is not listed yet
    // The history must belong to the task that was re-run; the next test changes only task_code
    // and the poll fails.
    Json running = {{"analysis_id", "501"}, {"task_code", "FACE"}, {"subject_type", "AVATAR"}, {"subject_id", "501"},
                    {"records", Json::array({plimotest::aiTask("701", "RUNNING")})}};
    serve("/501/ai-tasks/701/history", running);
    EXPECT_TRUE(runTask(model->submit(task, QStringLiteral("123456"))));
    EXPECT_EQ(server.requestsTo("/api/data-analysis/plimo/users/101/ai-tasks/601/rerun")[0].body, R"({"admin_password":"123456"})");
    EXPECT_TRUE(model->hasSubmittedTasks());
    EXPECT_FALSE(model->canRerunTask(task)) << "an attempt is re-run once";
    // The delays run 5, 10, 15 and then stay at 15 seconds. Each check that finds the run
    // unfinished arms the next one.
    ASSERT_EQ(timers.delays().back(), 5s);
    fireCheck();
    EXPECT_EQ(timers.delays().back(), 10s);
    fireCheck();
    EXPECT_EQ(timers.delays().back(), 15s);
    fireCheck();
    EXPECT_EQ(timers.delays().back(), 15s);
    // One read follows the accepted submit and one belongs to each of the three checks fired so
    // far.
    EXPECT_EQ(reads("/501"), 4U) << "never cached while a rerun runs";
    Json done = running;
    done["records"][0] = plimotest::aiTask("701", "SUCCEEDED");
    serve("/501/ai-tasks/701/history", done);
    // Taken before the last check, so an unchanged count proves that no further timer was armed.
    const auto armed = timers.delays().size();
    fireCheck();
    EXPECT_EQ(timers.delays().size(), armed) << "the run ended: polling stops";
    EXPECT_TRUE(model->acceptedReruns().empty());
}

TEST_F(AiModelTest, AHistoryOfAnotherTaskEndsThePoll)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    server.on("POST", "/api/data-analysis/plimo/users/101/ai-tasks/601/rerun",
              Answer::envelope(R"({"task_id":"701","parent_id":"601","status":"PENDING"})"));
    serve("/501", detailWith("501", "SUCCEEDED"));
    // Differs from the history in the rerun test only in its task code, PALM in place of FACE.
    Json other = {{"analysis_id", "501"}, {"task_code", "PALM"}, {"subject_type", "AVATAR"}, {"subject_id", "501"},
                  {"records", Json::array({plimotest::aiTask("701", "RUNNING")})}};
    serve("/501/ai-tasks/701/history", other);
    ASSERT_TRUE(runTask(model->submit(model->detail()->tasks.at(0), QStringLiteral("123456"))));
    const auto armed = timers.delays().size();
    fireCheck();
    EXPECT_EQ(model->error(), QStringLiteral("重跑已提交，但任务状态读取失败：已受理任务的历史记录归属不一致，状态不可读取"));
    EXPECT_EQ(timers.delays().size(), armed) << "a failed check does not re-arm";
}

TEST_F(AiModelTest, ARerunWhoseParentDiffersIsRefusedAndAFinishedOneIsNotPolled)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    const PlimoAiTask task = model->detail()->tasks.at(0);
    // The reply names parent 600 although 601 was submitted. Nothing is recorded, which is why the
    // same task can be submitted again below.
    server.on("POST", "/api/data-analysis/plimo/users/101/ai-tasks/601/rerun",
              Answer::envelope(R"({"task_id":"701","parent_id":"600","status":"RUNNING"})"));
    EXPECT_FALSE(runTask(model->submit(task, QStringLiteral("123456"))));
    EXPECT_EQ(model->error(), QStringLiteral("请联系管理员"));
    EXPECT_FALSE(model->hasSubmittedTasks());

    // A run that is already finished counts as submitted, but there is nothing left to wait for,
    // so no check is armed.
    server.on("POST", "/api/data-analysis/plimo/users/101/ai-tasks/601/rerun",
              Answer::envelope(R"({"task_id":"701","parent_id":"601","status":"SUCCEEDED"})"));
    serve("/501", detailWith("501", "SUCCEEDED"));
    EXPECT_TRUE(runTask(model->submit(task, QStringLiteral("123456"))));
    EXPECT_TRUE(model->hasSubmittedTasks());
    EXPECT_TRUE(model->acceptedReruns().empty());
    EXPECT_FALSE(model->statusCheckArmed());
}

TEST_F(AiModelTest, ClosingDuringARerunRecordsNothing)
{
    serve("/latest", detailWith("501", "SUCCEEDED"));
    runTask(model->refresh());
    server.on("POST", "/api/data-analysis/plimo/users/101/ai-tasks/601/rerun", [](const testsupport::RecordedRequest&) {
        Answer a = Answer::envelope(R"({"task_id":"701","parent_id":"601","status":"RUNNING"})");
        // Holds the reply back long enough for dispose() to come while the submit is still
        // waiting.
        a.delay = 200ms;
        return a;
    });
    auto submit = model->submit(model->detail()->tasks.at(0), QStringLiteral("123456"));
    // Read before the reply arrives: a submit is recorded only once the server has accepted it.
    const bool before = model->hasSubmittedTasks();
    model->dispose();
    EXPECT_TRUE(runTask(std::move(submit))) << "the server may still accept it";
    EXPECT_FALSE(before);
    EXPECT_FALSE(model->hasSubmittedTasks());
    EXPECT_TRUE(model->acceptedReruns().empty());
    EXPECT_EQ(reads("/501"), 0U);
}

TEST_F(AiModelTest, WithoutTheReadRightNothingLoads)
{
    model = make(false);
    runTask(model->refresh());
    EXPECT_EQ(server.requestCount(), 0U);
    EXPECT_EQ(model->detail(), std::nullopt);
}

} // namespace
