// The development data passes the client's strict readers, plays the refund
// stories it promises and adds up the way the screens add it up.
#include "analytics/dashboard/dashboard_records.h"
#include "analytics/view_models/plimo_ai_records_view_model.h"
#include "analytics/view_models/plimo_user_ai_view_model.h"
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "fake_plimo_repository.h"
#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

using namespace analytics;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::runTask;

namespace {

// Runs the real client, service and RemoteUsers against the development backend, logged in with
// its demo account. GoogleTest builds a new fixture object for each test, so server, backend and
// token are set up afresh every time. Virtual timers let a test fire the polling itself instead of
// waiting for it.
class PlimoDevBackendTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    DevBackend backend;
    foundation::ApiClient client{QString::fromStdString(server.origin())};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    testsupport::VirtualTimers timers;
    // Not owned: it points to the timer that a view model got from the factory, so it dangles once
    // that model is gone. If a model asks for several timers, the last one made is kept here.
    testsupport::VirtualTimers::Timer* timer = nullptr;

    void SetUp() override
    {
        // The routes come first, since the login is itself a request to the mounted backend. The
        // token from its answer goes into the shared client, so the requests of the test bodies
        // are sent signed in.
        backend.mount(server);
        const Json session = runTask(client.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
        client.setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    }
    // The load runs to its end before the refund checks start, so callers get a model whose data()
    // can be read straight away.
    std::unique_ptr<PlimoUserDetailViewModel> detailOf(const char* id)
    {
        PlimoUserDetailViewModel::Options options;
        // The raw pointer has to be taken before the return moves ownership to the model.
        options.timers = [this] {
            auto made = timers.make();
            timer = made.get();
            return made;
        };
        auto model = std::make_unique<PlimoUserDetailViewModel>(users, DomainId(QString::fromLatin1(id)), true, true, [] {},
                                                                [](const PlimoUser&) {}, options);
        runTask(model->refresh());
        model->startRefundStatusChecks();
        return model;
    }
};

TEST_F(PlimoDevBackendTest, SixtyUsersOverSeveralPagesAndTheSmallAnswersRead)
{
    std::size_t seen = 0;
    for (std::int64_t page = 1; page <= 6; ++page) {
        const UsersPage p = runTask(users.users(UsersQuery{page, 10, QString(), std::nullopt, std::nullopt, std::nullopt}));
        EXPECT_EQ(p.total, 60);
        seen += p.data.size();
    }
    EXPECT_EQ(seen, 60U);
    EXPECT_EQ(runTask(users.overview()).totalUsers, 60);
    EXPECT_FALSE(runTask(users.paymentSkus()).empty());
    EXPECT_EQ(runTask(users.aiBalances()).size(), 3U);
    EXPECT_GT(runTask(users.missingAiContentUsers()), 0);
    // Page 2 at 20 a page holds 6, so this user has 20 + 6 = 26 invitees.
    EXPECT_EQ(runTask(users.invitees(DomainId(QStringLiteral("30001")), 2, 20)).data.size(), 6U);
}

TEST_F(PlimoDevBackendTest, APlainRefundProcessesForTwoChecksThenSucceeds)
{
    auto model = detailOf("30001");
    ASSERT_EQ(model->data()->user.paymentRecords.size(), 150U);
    // A copy, because the refund and its checks update the model's data, and a reference into
    // paymentRecords could dangle.
    const UserOrder order = model->data()->user.paymentRecords.at(5);
    ASSERT_TRUE(model->canRefundOrder(order));
    // The third argument is the recovery batch; nullopt asks for a plain refund without one.
    ASSERT_TRUE(runTask(model->refund(order, QString::fromLatin1(testsupport::kDevPlimoAdminPassword), std::nullopt)));
    // Looks the record up again at every call, so it sees the latest data and not the copy taken
    // before the refund.
    auto status = [&] { return model->refundStatus(model->data()->user.paymentRecords.at(5)); };
    // Firing the timer starts a status request whose answer arrives later through the event loop.
    // An active timer then means that the answer was handled and the next check is scheduled, so
    // the status can be read. Checks 0 and 1 still see PROCESSING.
    for (int check = 0; check < 2; ++check) {
        ASSERT_TRUE(timer->fireIfRunning());
        ASSERT_TRUE(testsupport::waitUntil([&] { return timer->active(); })) << check;
        EXPECT_EQ(status(), QStringLiteral("PROCESSING")) << check;
    }
    // The third check finishes the refund. The wait is for the status here, because the timer is
    // not armed again after success and waiting for it would time out.
    ASSERT_TRUE(timer->fireIfRunning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return status() == QStringLiteral("SUCCEEDED"); }));
    EXPECT_EQ(model->data()->user.paymentRecords.at(5).status, QStringLiteral("FULLY_REFUNDED"));
    EXPECT_FALSE(timer->active());
}

TEST_F(PlimoDevBackendTest, AManualRefundResumesThroughARecoveryBatch)
{
    auto model = detailOf("30002");
    const UserOrder order = model->data()->user.paymentRecords.at(0);
    // An order standing at MANUAL can still be refunded, but in two steps: prepareRefundRecovery
    // returns a preview, and its batchId has to be handed to refund, which brings the order back
    // to PROCESSING.
    ASSERT_EQ(model->refundStatus(order), QStringLiteral("MANUAL"));
    ASSERT_TRUE(model->canRefundOrder(order));
    const QString password = QString::fromLatin1(testsupport::kDevPlimoAdminPassword);
    const auto preview = runTask(model->prepareRefundRecovery(order, password));
    ASSERT_TRUE(preview) << model->error().value_or(QString()).toStdString();
    ASSERT_TRUE(runTask(model->refund(order, password, preview->batchId)))
        << model->error().value_or(QString()).toStdString();
    EXPECT_EQ(model->refundStatus(model->data()->user.paymentRecords.at(0)), QStringLiteral("PROCESSING"));
    EXPECT_EQ(runTask(model->prepareRefundRecovery(order, QStringLiteral("000000"))), std::nullopt)
        << "nothing left to resume";
}

TEST_F(PlimoDevBackendTest, AWrongAdministratorPasswordIsRefused)
{
    auto model = detailOf("30003");
    const UserOrder order = model->data()->user.paymentRecords.at(0);
    // A refusal shows as an empty result plus a message in error(), not as an exception, so
    // callers have to test the result.
    EXPECT_EQ(runTask(model->refund(order, QStringLiteral("000000"), std::nullopt)), std::nullopt);
    EXPECT_EQ(model->error(), QStringLiteral("管理员密码错误"));
}

TEST_F(PlimoDevBackendTest, TheDemoUsersAvatarsReadAndARerunRunsForTwoReadsThenSucceeds)
{
    PlimoUserAiViewModel::Options options;
    // As in detailOf, the model owns the timer and the fixture only watches it, so timer is valid
    // while ai lives.
    options.timers = [this] {
        auto made = timers.make();
        timer = made.get();
        return made;
    };
    PlimoUserAiViewModel ai(users, DomainId(QStringLiteral("30001")), true, true, options);
    runTask(ai.refresh());
    ASSERT_TRUE(ai.detail()) << ai.error().value_or(QString()).toStdString();
    EXPECT_EQ(ai.detail()->avatar.avatarName, QStringLiteral("证件照"));
    runTask(ai.loadHistory());
    ASSERT_EQ(ai.avatars().size(), 3U);
    EXPECT_TRUE(ai.avatars().at(1).hasMissingAiContent) << "the failed analysis";
    runTask(ai.selectAvatar(DomainId(QStringLiteral("61001"))));
    ASSERT_TRUE(ai.detail());
    // A copy again: the rerun changes the detail, while face is still needed for the content model
    // and for submit.
    const PlimoAiTask face = ai.detail()->tasks.at(0);
    EXPECT_TRUE(ai.detail()->tasks.at(1).outputMissing);
    // The history argument is left at its default, with which refresh loads the task's content and
    // not its history.
    PlimoAiRecordsViewModel content(users, DomainId(QStringLiteral("30001")), DomainId(QStringLiteral("61001")), face, true);
    runTask(content.refresh());
    ASSERT_TRUE(content.content()) << content.error().value_or(QString()).toStdString();
    EXPECT_TRUE(formatAiOutput(*content.content()->output).startsWith(QStringLiteral("{\n  \"面相\"")));

    ASSERT_TRUE(runTask(ai.submit(face, QString::fromLatin1(testsupport::kDevPlimoAdminPassword))))
        << ai.error().value_or(QString()).toStdString();
    auto attempt = [&] { return ai.detail()->tasks.at(0).attemptStatus; };
    EXPECT_EQ(attempt(), QStringLiteral("RUNNING"));
    // A check ends in one of two ways: the timer is armed again, or the rerun has left
    // acceptedReruns. Waiting for either covers the last check too, after which no timer runs. The
    // limit of 3 keeps a rerun that never finishes from looping for ever; the expectations below
    // then fail.
    for (int check = 0; check < 3 && timer->active(); ++check) {
        timer->fireIfRunning();
        testsupport::waitUntil([&] { return timer->active() || ai.acceptedReruns().empty(); });
    }
    EXPECT_EQ(attempt(), QStringLiteral("SUCCEEDED"));
    EXPECT_TRUE(ai.acceptedReruns().empty());
    // The rerun is counted beside the earlier run instead of replacing it, hence 2.
    EXPECT_EQ(ai.detail()->tasks.at(0).historyCount, 2);
}

} // namespace

TEST_F(PlimoDevBackendTest, APaymentItemFilterListsOnlyUsersWhoBoughtIt)
{
    for (const auto& [code, name] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("YEAR"), QStringLiteral("会员年卡")},
                                                  {QStringLiteral("SEASON"), QStringLiteral("会员季卡")}}) {
        SCOPED_TRACE(name.toStdString());
        // A page of 100 has room for all 60 users, so page.data is the full result. The total has
        // to lie strictly between 0 and 60, or a filter that lists nobody, or one that ignores the
        // code, would pass.
        const UsersPage page = runTask(users.users(UsersQuery{1, 100, QString(), code, std::nullopt, std::nullopt}));
        EXPECT_GT(page.total, 0);
        EXPECT_LT(page.total, 60);
        for (const PlimoUser& user : page.data) {
            // Only the first page of orders is searched, so the purchase has to be on it. The
            // prefix match lets a quantity such as ×1 follow the name.
            const UserOrdersPage orders = runTask(users.paymentOrders(user.id, 1));
            EXPECT_TRUE(std::any_of(orders.data.begin(), orders.data.end(), [&](const UserOrder& o) {
                return o.description.startsWith(name);
            })) << user.id.value().toStdString();
        }
    }
}

TEST_F(PlimoDevBackendTest, TheSortOrdersUsersByTheirLastVisitWhichFollowsTheirRegistration)
{
    for (const SortDirection direction : {SortDirection::descending, SortDirection::ascending}) {
        const UsersPage page =
            runTask(users.users(UsersQuery{1, 100, QString(), std::nullopt, std::nullopt, direction}));
        ASSERT_EQ(page.data.size(), 60U);
        for (std::size_t i = 0; i < page.data.size(); ++i) {
            const PlimoUser& user = page.data[i];
            // ASSERT ends the test here, before the comparisons dereference an empty optional.
            ASSERT_TRUE(user.lastVisitTime && user.registeredAt);
            EXPECT_GT(*user.lastVisitTime, *user.registeredAt) << user.id.value().toStdString();
            // Neighbours may share a time, so equality is allowed. When each pair is in order, the
            // whole list is.
            if (i > 0) {
                const auto& before = *page.data[i - 1].lastVisitTime;
                EXPECT_TRUE(direction == SortDirection::descending ? before >= *user.lastVisitTime
                                                                   : before <= *user.lastVisitTime)
                    << i;
            }
        }
    }
}

TEST_F(PlimoDevBackendTest, TheGrossProfitIsTheNetRevenueLessTheCostsItsTooltipNames)
{
    const UsersOverview o = runTask(users.overview());
    ASSERT_TRUE(o.netRevenueCent && o.promotionCommissionCent && o.technologyCostCent && o.teamCostCent &&
                o.grossProfitCent);
    // Recomputed from the overview's own figures, so it holds for whatever amounts the backend
    // serves: a net revenue of 1000 with costs of 100, 200 and 300 has to give 400.
    EXPECT_DOUBLE_EQ(*o.grossProfitCent,
                     *o.netRevenueCent - (*o.promotionCommissionCent + *o.technologyCostCent + *o.teamCostCent));
    EXPECT_GT(*o.grossProfitCent, 0);
    ASSERT_TRUE(o.operatingMonths && o.monthlyGrossProfitCent);
    // Half a cent allows for rounding to whole cents: 1000 over 3 months may read 333 instead of
    // 333.33.
    EXPECT_NEAR(*o.monthlyGrossProfitCent, *o.grossProfitCent / *o.operatingMonths, 0.5);
}

TEST_F(PlimoDevBackendTest, ThePeriodsDashboardHasFiguresOnlyUpToToday)
{
    // The day is taken at UTC+8, whatever the zone of the machine: at 17:00 UTC it is already
    // 01:00 of the next day there, and the day counts below depend on it.
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();
    // Leaving the month out asks for the whole year.
    const auto load = [&](int year, std::optional<int> month) {
        foundation::ApiQuery query{{QStringLiteral("year"), QString::number(year)}};
        if (month) {
            query.append({QStringLiteral("month"), QString::number(*month)});
        }
        return PlimoDashboard::fromJson(runTask(client.request(
            QStringLiteral("GET"), QStringLiteral("/data-analysis/plimo/dashboard"), std::nullopt, query)));
    };
    struct Case {
        const char* name;
        PlimoDashboard dashboard;
        int days;
    };
    // days is what the daily average is spread over: the days up to and including today for the
    // current periods, none for a year to come, and 366 for 2024, a leap year. The four requests
    // are made while this array is built.
    const Case cases[] = {
        {"this year", load(today.year(), std::nullopt), today.dayOfYear()},
        {"this month", load(today.year(), today.month()), today.day()},
        {"next year", load(today.year() + 1, std::nullopt), 0},
        {"a past year", load(2024, std::nullopt), 366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DashboardKpi& kpi = c.dashboard.kpi;
        if (c.days == 0) {
            EXPECT_EQ(kpi.rangeNewUsers, 0);
            EXPECT_EQ(kpi.rangePaidUsers, 0);
            continue;
        }
        EXPECT_GT(kpi.rangeNewUsers, 0);
        // Multiplies the average back, because it may be rounded. An allowance of 0.01 a day grows
        // with the period: 0.31 users over 31 days, 3.66 over 366.
        EXPECT_NEAR(kpi.rangeDailyAverageNewUsers * c.days, static_cast<double>(kpi.rangeNewUsers), 0.01 * c.days);
    }
}

TEST_F(PlimoDevBackendTest, TheOverviewDividesByThoseItsExplanationsNameAndCountsThePromotersTheListsShow)
{
    const UsersOverview o = runTask(users.overview());
    const UsersPage all = runTask(users.users(UsersQuery{1, 100, QString(), std::nullopt, std::nullopt, std::nullopt}));
    // The fifth field, set to true, keeps only the KOLs; the rest equals the query above, so the
    // two totals can be compared.
    const UsersPage kols = runTask(users.users(UsersQuery{1, 100, QString(), std::nullopt, true, std::nullopt}));
    const Json marketing = runTask(client.request(QStringLiteral("GET"), QStringLiteral("/growth-marketing/plimo/kols"),
                                                  std::nullopt, foundation::ApiQuery{{QStringLiteral("page_no"), QStringLiteral("1")},
                                                                                     {QStringLiteral("page_size"), QStringLiteral("10")}}));
    ASSERT_TRUE(o.totalUsers && o.promotionEnabledUsers && o.promotionEnabledPercent && o.commissionUsers &&
                o.teamMembers && o.promotionCommissionCent && o.netCommissionPerUserCent && o.technologyCostCent &&
                o.technologyCostPerUserCent && o.teamCostCent && o.teamCostPerUserCent && o.teamDividendCent &&
                o.teamDividendPerUserCent);

    // 推广用户: the KOL filter and growth marketing's list count the same people.
    EXPECT_EQ(*o.totalUsers, all.total);
    EXPECT_EQ(*o.promotionEnabledUsers, kols.total);
    EXPECT_EQ(*o.promotionEnabledUsers, marketing["total"].get<std::int64_t>());
    // The tolerance is half of the second decimal: 7 of 60 is 11.6667 percent, and 11.67 is only
    // 0.0033 away.
    EXPECT_NEAR(*o.promotionEnabledPercent, 100.0 * static_cast<double>(kols.total) / static_cast<double>(all.total), 0.005);

    // 人均推广分成 over the promoters with a commission; 客均 over all users; 团队人均 over the team.
    std::int64_t earners = 0;
    std::int64_t commission = 0;
    // A promoter without commission adds 0 to the sum and is not counted as an earner, which is
    // what sets commissionUsers apart from promotionEnabledUsers.
    for (const PlimoUser& user : all.data) {
        earners += user.commissionAmountCent > 0 ? 1 : 0;
        commission += user.commissionAmountCent;
    }
    EXPECT_EQ(*o.commissionUsers, earners);
    EXPECT_LT(earners, kols.total) << "some promoters have earned nothing yet";
    EXPECT_DOUBLE_EQ(*o.promotionCommissionCent, static_cast<double>(commission));
    // 0.05 leaves room for rounding to a tenth of a cent: 1000 over 3 earners may read 333.3.
    EXPECT_NEAR(*o.netCommissionPerUserCent, static_cast<double>(commission) / static_cast<double>(earners), 0.05);
    EXPECT_NEAR(*o.technologyCostPerUserCent, *o.technologyCostCent / static_cast<double>(*o.totalUsers), 0.05);
    EXPECT_NEAR(*o.teamCostPerUserCent, *o.teamCostCent / static_cast<double>(*o.totalUsers), 0.05);
    EXPECT_NEAR(*o.teamDividendPerUserCent, *o.teamDividendCent / static_cast<double>(*o.teamMembers), 0.05);
}

TEST_F(PlimoDevBackendTest, InviteesNameTheirInviterAndNothingHappensBeforeARegistration)
{
    const UsersPage all = runTask(users.users(UsersQuery{1, 100, QString(), std::nullopt, std::nullopt, std::nullopt}));
    const auto inviter = std::find_if(all.data.begin(), all.data.end(),
                                      [](const PlimoUser& u) { return u.id == DomainId(QStringLiteral("30001")); });
    ASSERT_NE(inviter, all.data.end());
    const auto invitees = runTask(users.invitees(inviter->id, 1, 100));
    EXPECT_EQ(invitees.total, inviter->invitedCount);
    ASSERT_FALSE(invitees.data.empty());
    for (const UserInvitee& invitee : invitees.data) {
        SCOPED_TRACE(invitee.nickname.toStdString());
        EXPECT_TRUE(invitee.sourceType == QStringLiteral("KOL_INVITE") || invitee.sourceType == QStringLiteral("USER_INVITE"))
            << invitee.sourceType.value_or(QString()).toStdString();
        // Matched by nickname, so the nicknames in the development data have to be unique; with a
        // duplicate, the first user bearing it would be compared.
        const auto listed = std::find_if(all.data.begin(), all.data.end(),
                                         [&](const PlimoUser& u) { return u.nickname == invitee.nickname; });
        ASSERT_NE(listed, all.data.end());
        EXPECT_EQ(listed->inviterNickname, inviter->nickname);
        // An empty registeredAt would rank below any time and pass here; the loop over all users
        // further down asserts that it is set.
        EXPECT_GE(invitee.boundAt, inviter->registeredAt);
    }
    // The opposite direction: whoever names this inviter is counted, so a user missing from the
    // invitee list shows up as a difference.
    EXPECT_EQ(std::count_if(all.data.begin(), all.data.end(),
                            [&](const PlimoUser& u) { return u.inviterNickname == inviter->nickname; }),
              invitees.total);

    for (const PlimoUser& user : all.data) {
        SCOPED_TRACE(user.id.value().toStdString());
        ASSERT_TRUE(user.registeredAt);
        // The loop ends when page * pageSize reaches total, with pageSize taken from the answer:
        // 150 orders at 20 a page would end at page 8, as 160 >= 150. The check for empty data
        // stops it when total promises more than the pages deliver.
        for (std::int64_t page = 1;; ++page) {
            const UserOrdersPage orders = runTask(users.paymentOrders(user.id, page));
            for (const UserOrder& order : orders.data) {
                ASSERT_TRUE(order.paidAt);
                EXPECT_GE(*order.paidAt, *user.registeredAt) << order.id.value().toStdString();
            }
            if (orders.data.empty() || page * orders.pageSize >= orders.total) {
                break;
            }
        }
        for (const UserMilestone& milestone : runTask(users.detail(user.id)).milestones) {
            // A milestone may have no time, so it is skipped, unlike an order, whose paidAt is
            // required above.
            if (milestone.occurredAt) {
                EXPECT_GE(*milestone.occurredAt, *user.registeredAt) << milestone.label.toStdString();
            }
        }
    }
}

TEST_F(PlimoDevBackendTest, ADeletedUserLeavesTheListButItsOrdersStayInTheProfit)
{
    const UsersOverview before = runTask(users.overview());
    // The overview is read just before and just after this one deletion, so any difference comes
    // from it: one user fewer, with revenue and profit unchanged.
    runTask(users.deleteUser(DomainId(QStringLiteral("30005")), QString::fromLatin1(testsupport::kDevPlimoAdminPassword)));
    const UsersOverview after = runTask(users.overview());
    EXPECT_EQ(*after.totalUsers, *before.totalUsers - 1);
    EXPECT_EQ(after.netRevenueCent, before.netRevenueCent);
    EXPECT_EQ(after.grossProfitCent, before.grossProfitCent);
    EXPECT_EQ(runTask(users.users(UsersQuery{1, 100, QString(), std::nullopt, std::nullopt, std::nullopt})).total,
              *after.totalUsers);
    // The deleted id is refused, and runTask passes the failure on to the caller as an exception.
    EXPECT_THROW(runTask(users.detail(DomainId(QStringLiteral("30005")))), foundation::ApiFailure);
}
