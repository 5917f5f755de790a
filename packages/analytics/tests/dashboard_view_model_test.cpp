/*
 * Drives the dashboard view model through its real repository, service and HTTP client against a
 * loopback server, with the clock fixed to one moment. Selecting a period sends a request, and the
 * tests read back the recorded query, the period, the data and the error text. The server answers
 * with the asked month as a total, which shows whose answer is displayed. Besides the choice of
 * dates, the tests cover overlapping requests, a missing right, failed answers and disposal during
 * a request.
 */
#include "analytics/dashboard/dashboard_api_service.h"
#include "analytics/dashboard/dashboard_repository.h"
#include "analytics/dashboard/dashboard_view_model.h"

#include "dashboard_document.h"

#include "foundation/core/api_client.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

using analytics::DashboardPeriod;
using analytics::DashboardViewModel;
using testsupport::Answer;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

// 10:00 on 5 March 2026 in Shanghai.
foundation::Instant fifthOfMarch()
{
    return foundation::AppTime::fromWallTime(foundation::WallTime{2026, 3, 5, 10, 0, 0, 0, 0});
}

class DashboardViewModelTest : public ::testing::Test {
protected:
    static constexpr const char* kPath = "/api/data-analysis/plimo/dashboard";

    // The order of these members matters: they are built from top to bottom, and the client needs
    // the server's origin, the service the client and the repository the service. They are
    // destroyed in reverse, so the server goes last.
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin())};
    analytics::DashboardApiService service{client};
    analytics::RemoteDashboardRepository repository{service};

    // Every answer carries the asked month as total_users, so a test can tell answers apart.
    void answerByPeriod(std::chrono::milliseconds slowMonthOne = std::chrono::milliseconds(0))
    {
        server.on("GET", kPath, [slowMonthOne](const RecordedRequest& request) {
            auto document = analytics_test::dashboardDocument();
            // A year query has no month and falls back to "0", so its total_users is 0; month=3
            // gives 3.
            const int month = std::stoi(request.queryValue("month").value_or("0"));
            document["kpi"]["total_users"] = month;
            Answer answer = Answer::envelope(document.dump());
            // Delaying January alone lets a later request for another month be answered first.
            if (month == 1) {
                answer.delay = slowMonthOne;
            }
            return answer;
        });
    }

    std::unique_ptr<DashboardViewModel> model(bool canRead = true)
    {
        // The clock is passed as a function, so what counts as today is 5 March 2026 on whichever
        // day the tests run.
        return std::make_unique<DashboardViewModel>(repository, canRead, fifthOfMarch);
    }

    std::size_t requests() const { return server.requestsTo(kPath).size(); }
};

TEST_F(DashboardViewModelTest, StartsWithTheCurrentYearAndOffersOnlyThePast)
{
    answerByPeriod();
    auto vm = model();
    EXPECT_EQ(vm->period(), DashboardPeriod(2026));
    // Building the model must not send anything; the first request belongs to initialize().
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(vm->lastAvailableMonth(), 3);
    // Without a selected month there are no days to offer, so the result is 0.
    EXPECT_EQ(vm->lastAvailableDay(), 0);

    runTask(vm->initialize());
    ASSERT_EQ(requests(), 1u);
    EXPECT_EQ(server.requestsTo(kPath)[0].rawQuery, "year=2026");
    ASSERT_TRUE(vm->data().has_value());
    EXPECT_EQ(vm->data()->kpi.totalUsers, 0);

    runTask(vm->selectMonth(3));
    // March is the current month and ends at today, the 5th; February is past and offers all of
    // its 28 days.
    EXPECT_EQ(vm->lastAvailableDay(), 5);
    runTask(vm->selectMonth(2));
    EXPECT_EQ(vm->lastAvailableDay(), 28);
    EXPECT_EQ(vm->data()->kpi.totalUsers, 2);

    // A day after today in the current month sends nothing and keeps the data.
    runTask(vm->selectMonth(3));
    runTask(vm->selectDay(5));
    // The count is taken after the last valid choice. The three choices below lie after 5 March
    // 2026 and must leave it unchanged.
    const std::size_t sent = requests();
    EXPECT_EQ(server.requestsTo(kPath).back().rawQuery, "year=2026&month=3&day=5");
    runTask(vm->selectDay(6));
    runTask(vm->selectMonth(4));
    runTask(vm->selectYear(2027));
    EXPECT_EQ(requests(), sent);
    EXPECT_EQ(vm->period(), DashboardPeriod(2026, 3, 5));
    EXPECT_EQ(vm->data()->kpi.totalUsers, 3);

    // Past years offer every month and day.
    runTask(vm->selectYear(2025));
    // Changing the year keeps the month and drops the day: 2026-03-05 becomes March 2025.
    EXPECT_EQ(vm->period(), DashboardPeriod(2025, 3));
    EXPECT_EQ(vm->lastAvailableMonth(), 12);
    EXPECT_EQ(vm->lastAvailableDay(), 31);
}

TEST_F(DashboardViewModelTest, ChoosingTheCurrentYearPullsALaterMonthBack)
{
    answerByPeriod();
    auto vm = model();
    runTask(vm->selectYear(2025));
    runTask(vm->selectMonth(11));
    runTask(vm->selectDay(20));
    runTask(vm->selectYear(2026));
    // November 2026 lies ahead of the fixed date, so the month is cut to 3 and the day is dropped.
    // Between two past years, as below, November stays.
    EXPECT_EQ(vm->period(), DashboardPeriod(2026, 3));

    runTask(vm->selectYear(2025));
    runTask(vm->selectMonth(11));
    runTask(vm->selectYear(2024));
    EXPECT_EQ(vm->period(), DashboardPeriod(2024, 11));
    EXPECT_EQ(server.requestsTo(kPath).back().rawQuery, "year=2024&month=11");
}

TEST_F(DashboardViewModelTest, TheLatestOfTwoAnswersWins)
{
    answerByPeriod(std::chrono::milliseconds(300));
    auto vm = model();
    // Starts the January request without waiting for it; runTask would block until its answer had
    // come.
    QCoro::connect(vm->selectMonth(1), vm.get(), [] {});
    // January must have reached the server before February is chosen, otherwise the order of the
    // two requests would not be certain.
    ASSERT_TRUE(server.waitForRequests(1));
    runTask(vm->selectMonth(2));
    EXPECT_EQ(vm->data()->kpi.totalUsers, 2);
    // The slow answer for January arrives afterwards and is dropped.
    testsupport::drainEvents(std::chrono::milliseconds(500));
    EXPECT_EQ(vm->period(), DashboardPeriod(2026, 2));
    EXPECT_EQ(vm->data()->kpi.totalUsers, 2);
    // The dropped answer must not leave the model in its loading state either.
    EXPECT_FALSE(vm->loading());
}

TEST_F(DashboardViewModelTest, WithoutTheRightNothingIsSent)
{
    answerByPeriod();
    auto vm = model(false);
    runTask(vm->initialize());
    runTask(vm->selectMonth(2));
    // Without the right even the selection is refused, so the period stays at the year.
    EXPECT_EQ(vm->period(), DashboardPeriod(2026));
    runTask(vm->refresh());
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(vm->error(), QStringLiteral("当前角色没有普丽摩看板查看权限"));
    EXPECT_FALSE(vm->hasData());
}

TEST_F(DashboardViewModelTest, FailuresBecomeTheErrorText)
{
    auto vm = model();
    auto malformed = analytics_test::dashboardDocument();
    // A string where an integer is required makes the reader fail. The user sees a general text
    // instead of the field name.
    malformed["kpi"]["total_users"] = "12840";
    server.on("GET", kPath, Answer::envelope(malformed.dump()));
    runTask(vm->initialize());
    EXPECT_EQ(vm->error(), QStringLiteral("请联系管理员"));
    EXPECT_FALSE(vm->hasData());

    // A failure reported by the server itself, with code 50001, keeps the server's own message.
    server.on("GET", kPath, Answer::envelope("null", 50001, "看板统计暂不可用"));
    runTask(vm->selectMonth(1));
    EXPECT_EQ(vm->error(), QStringLiteral("看板统计暂不可用"));

    server.on("GET", kPath, Answer::envelope(analytics_test::dashboardDocument().dump()));
    runTask(vm->selectMonth(2));
    // A good answer clears the error of the request before it.
    EXPECT_EQ(vm->error(), std::nullopt);
    EXPECT_TRUE(vm->hasData());
}

TEST_F(DashboardViewModelTest, AnswersAfterDisposalAreDropped)
{
    answerByPeriod(std::chrono::milliseconds(200));
    auto vm = model();
    int changes = 0;
    QObject::connect(vm.get(), &DashboardViewModel::changed, [&] { ++changes; });
    QCoro::connect(vm->selectMonth(1), vm.get(), [] {});
    ASSERT_TRUE(server.waitForRequests(1));
    // Lets the signals from starting the request arrive before disposal, so they are not mistaken
    // for late ones.
    testsupport::drainEvents();
    vm->dispose();
    // Read after dispose(), so a signal sent during disposal itself would not count. The 400 ms
    // wait below outlasts the 200 ms answer.
    const int before = changes;
    testsupport::drainEvents(std::chrono::milliseconds(400));
    EXPECT_EQ(changes, before);
    EXPECT_FALSE(vm->hasData());
}

} // namespace
