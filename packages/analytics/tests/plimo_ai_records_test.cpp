/*
 * Checks how AI task records are sorted, formatted and loaded. The plain functions are called with
 * tables of inputs and expected text. The view model tests go through real HTTP requests: a route
 * is registered on a loopback server, a model is built over client, service and RemoteUsers, and
 * refresh has to finish before error, history or content is read. The JSON answers are built from
 * plimotest::aiTask, with single keys overwritten where a case needs it.
 */
#include "analytics/view_models/ai_texts.h"
#include "analytics/view_models/plimo_ai_records_view_model.h"

#include "plimo_fixtures.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// Takes the times as HH:MM on one fixed UTC day. nullopt becomes a JSON null, which also
// overwrites the created_at that the fixture sets by default.
PlimoAiTask run(const std::string& id, std::optional<std::string> started, std::optional<std::string> finished)
{
    Json t = plimotest::aiTask(id);
    t["created_at"] = started ? Json("2026-03-01T" + *started + ":00Z") : Json(nullptr);
    t["finished_at"] = finished ? Json("2026-03-01T" + *finished + ":00Z") : Json(nullptr);
    return PlimoAiTask::fromJson(t);
}

// Joins the ids with commas, so that a failed comparison prints the whole order and not just one
// differing element.
std::string order(const std::vector<PlimoAiTask>& records)
{
    std::string out;
    for (const auto& r : records) {
        out += (out.empty() ? "" : ",") + r.id.value().toStdString();
    }
    return out;
}

TEST(PlimoAiRecords, HistoryOrderKeepsRecordsWithoutTheTimeLast)
{
    // 7 and 9 share a start, 10 and 11 have none, and 9 and 11 have no finish, so both columns
    // meet gaps. The last case wants 11 ahead of 9 in descending order, which holds only if ids
    // are compared as numbers and not as text.
    const std::vector<PlimoAiTask> records{run("7", "10:00", "10:05"), run("9", "10:00", std::nullopt),
                                           run("10", std::nullopt, "10:09"), run("8", "11:00", "11:02"),
                                           run("11", std::nullopt, std::nullopt)};
    struct Case {
        int column;
        bool ascending;
        const char* expected;
    };
    const std::vector<Case> cases{
        {0, false, "8,9,7,11,10"},  // the default: newest start first, equal starts by the larger id
        {0, true, "7,9,8,10,11"},
        {1, true, "7,10,8,9,11"},  // unfinished runs last
        {1, false, "8,10,7,11,9"},  // and last again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(order(sortedAiRecords(records, c.column, c.ascending)), c.expected) << c.column << c.ascending;
    }
}

// Accepted input comes back with a two-space indent, its keys in the order given (b stays before
// a) and the code fence removed. Anything else, scalars included, comes back unchanged, down to
// the spaces around 42 and the fence around plain words.
TEST(PlimoAiRecords, OutputIsLaidOutOnlyWhenItIsAJsonObjectOrList)
{
    struct Case {
        QString in;
        QString out;
    };
    const std::vector<Case> cases{
        {QStringLiteral("```json\n{\"名称\":\"面相\",\"分\":[1,2]}\n```"),
         QStringLiteral("{\n  \"名称\": \"面相\",\n  \"分\": [\n    1,\n    2\n  ]\n}")},
        {QStringLiteral("  [1, 2] "), QStringLiteral("[\n  1,\n  2\n]")},
        {QStringLiteral("{\"b\":1,\"a\":2}"), QStringLiteral("{\n  \"b\": 1,\n  \"a\": 2\n}")},
        {QStringLiteral(" 42 "), QStringLiteral(" 42 ")},
        {QStringLiteral("\"text\""), QStringLiteral("\"text\"")},
        {QStringLiteral("null"), QStringLiteral("null")},
        {QStringLiteral("不是 JSON"), QStringLiteral("不是 JSON")},
        {QStringLiteral("```{\"a\":1}```"), QStringLiteral("```{\"a\":1}```")},  // no line break: no fence
        {QStringLiteral("```\nplain words\n```"), QStringLiteral("```\nplain words\n```")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAiOutput(c.in), c.out) << c.in.toStdString();
    }
}

class RecordsModelTest : public ::testing::Test {
protected:
    // Declaration order is construction order: the client needs the server's origin, the service
    // needs the client, and users needs the service. Reordering them would hand out a member that
    // is not built yet.
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{3s, 3s, 3s}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    const std::string base = "/api/data-analysis/plimo/users/101/ai-avatars/501/ai-tasks/601";

    // history decides which endpoint refresh reads, /history or /content. The ids passed here have
    // to match those in base, or the registered routes are not hit.
    std::unique_ptr<PlimoAiRecordsViewModel> make(bool history, bool canRead = true)
    {
        return std::make_unique<PlimoAiRecordsViewModel>(users, DomainId(QStringLiteral("101")), DomainId(QStringLiteral("501")),
                                                         PlimoAiTask::fromJson(plimotest::aiTask("601")), canRead, history);
    }
};

TEST_F(RecordsModelTest, AHistoryWithARecordOfAnotherTaskFailsAsAWhole)
{
    Json other = plimotest::aiTask("603");
    // 602 keeps FACE and fits the task, while 603 now says PALM. Dropping only the bad record
    // would leave a plausible but incomplete list, so the test wants no history at all.
    other["task_code"] = "PALM";
    server.on("GET", base + "/history",
              Answer::envelope(Json{{"analysis_id", "501"}, {"task_code", "FACE"}, {"subject_type", "AVATAR"}, {"subject_id", "501"},
                                    {"records", Json::array({plimotest::aiTask("602"), other})}}.dump()));
    auto model = make(true);
    runTask(model->refresh());
    EXPECT_EQ(model->error(), QStringLiteral("请联系管理员"));
    EXPECT_EQ(model->history(), std::nullopt);
    EXPECT_FALSE(model->loading());
}

TEST_F(RecordsModelTest, ContentMustNameACallOfItsTask)
{
    // The fixture task has the single call 801. An answer naming 999 contradicts its own task and
    // is refused, while 801 is accepted, even with a null prompt.
    auto content = [](Json callId) {
        return Json{{"task", plimotest::aiTask("601")}, {"call_id", callId}, {"prompt", nullptr}, {"prompt_issue", "提示词已丢失"},
                    {"output", "好"}, {"input_images", Json::array()}};
    };
    server.on("GET", base + "/content", Answer::envelope(content("999").dump()));
    auto model = make(false);
    runTask(model->refresh());
    EXPECT_EQ(model->error(), QStringLiteral("请联系管理员"));
    server.on("GET", base + "/content", Answer::envelope(content("801").dump()));
    model = make(false);
    runTask(model->refresh());
    ASSERT_TRUE(model->content());
    EXPECT_EQ(model->content()->promptIssue, QStringLiteral("提示词已丢失"));
    EXPECT_EQ(server.requestsTo(base + "/content").back().rawQuery, "");
}

TEST_F(RecordsModelTest, WithoutTheReadRightNothingIsAsked)
{
    // No route is registered: the model has to stop at canRead before it sends anything, which the
    // request count of 0 confirms.
    auto model = make(true, false);
    runTask(model->refresh());
    EXPECT_EQ(model->error(), QStringLiteral("当前角色没有普丽摩用户查看权限"));
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(RecordsModelTest, SortingFollowsTheHeaderClicksAndAThirdClickRestoresTheDefault)
{
    server.on("GET", base + "/history",
              Answer::envelope(Json{{"analysis_id", "501"}, {"task_code", "FACE"}, {"subject_type", "AVATAR"}, {"subject_id", "501"},
                                    {"records", Json::array({plimotest::aiTask("602"), plimotest::aiTask("603")})}}.dump()));
    auto model = make(true);
    runTask(model->refresh());
    model->sortHistory(1, true);
    EXPECT_EQ(model->sortColumn(), 1);
    EXPECT_TRUE(model->sortAscending());
    // Passing nullopt as the direction clears the choice, so column and direction go back to the
    // default together.
    model->sortHistory(1, std::nullopt);
    EXPECT_EQ(model->sortColumn(), std::nullopt);
    EXPECT_FALSE(model->sortAscending());
    // Column 3 is not accepted as a sort key, so the default stays. Both fixture records start at
    // the same time, which leaves the id to decide.
    model->sortHistory(3, true);
    EXPECT_EQ(model->sortColumn(), std::nullopt);
    EXPECT_EQ(order(model->historyRecords()), "603,602") << "same start: the larger id first";
}

} // namespace

namespace {

// The start is 10:00:00 in each case, so 11:02:05 gives 1h 2m 5s, and zero minutes and seconds are
// kept once hours show. DEAD is measured like SUCCEEDED. A finish before the start, or none, gives
// a dash, and RUNNING wins over a finish time that is present.
TEST(PlimoAiTexts, ElapsedTimeCostAndAnalysisTime)
{
    struct Case {
        std::optional<std::string> finished;
        std::string status;
        const char* expected;
    };
    const std::vector<Case> cases{{"10:00:42", "SUCCEEDED", "42s"},   {"10:02:05", "SUCCEEDED", "2m 5s"},
                                  {"11:00:00", "SUCCEEDED", "1h 0m 0s"}, {"11:02:05", "DEAD", "1h 2m 5s"},
                                  {"09:59:59", "SUCCEEDED", "—"},    {std::nullopt, "SUCCEEDED", "—"},
                                  {"11:00:00", "RUNNING", "正在执行..."}};
    for (const auto& c : cases) {
        Json t = plimotest::aiTask("601", c.status);
        t["created_at"] = "2026-03-01T10:00:00Z";
        t["finished_at"] = c.finished ? Json("2026-03-01T" + *c.finished + "Z") : Json(nullptr);
        EXPECT_EQ(aiTaskElapsed(PlimoAiTask::fromJson(t)).toStdString(), c.expected);
    }
    EXPECT_EQ(aiCost(std::nullopt), QStringLiteral("—"));
    // Costs come in cents, fractions allowed, and are shown in yuan with six decimals: 12.5 / 100
    // = 0.125000.
    EXPECT_EQ(aiCost(12.5), QStringLiteral("¥0.125000"));
    // Instants are shown at UTC+8: 16:05:09Z plus eight hours crosses midnight, so the date moves
    // on too.
    EXPECT_EQ(analysisTime(foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T16:05:09Z"))),
              QStringLiteral("2026-03-02 00:05:09"));
    EXPECT_EQ(analysisTime(std::nullopt), QStringLiteral("暂无记录"));
}

} // namespace
