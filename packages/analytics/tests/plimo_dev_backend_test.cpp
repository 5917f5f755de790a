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

class PlimoDevBackendTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    DevBackend backend;
    foundation::ApiClient client{QString::fromStdString(server.origin())};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    testsupport::VirtualTimers timers;
    testsupport::VirtualTimers::Timer* timer = nullptr;

    void SetUp() override
    {
        backend.mount(server);
        const Json session = runTask(client.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
        client.setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    }
    std::unique_ptr<PlimoUserDetailViewModel> detailOf(const char* id)
    {
        PlimoUserDetailViewModel::Options options;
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
    EXPECT_EQ(runTask(users.invitees(DomainId(QStringLiteral("30001")), 2, 20)).data.size(), 6U);
}

TEST_F(PlimoDevBackendTest, APlainRefundProcessesForTwoChecksThenSucceeds)
{
    auto model = detailOf("30001");
    ASSERT_EQ(model->data()->user.paymentRecords.size(), 150U);
    const UserOrder order = model->data()->user.paymentRecords.at(5);
    ASSERT_TRUE(model->canRefundOrder(order));
    ASSERT_TRUE(runTask(model->refund(order, QString::fromLatin1(testsupport::kDevPlimoAdminPassword), std::nullopt)));
    auto status = [&] { return model->refundStatus(model->data()->user.paymentRecords.at(5)); };
    for (int check = 0; check < 2; ++check) {
        ASSERT_TRUE(timer->fireIfRunning());
        ASSERT_TRUE(testsupport::waitUntil([&] { return timer->active(); })) << check;
        EXPECT_EQ(status(), QStringLiteral("PROCESSING")) << check;
    }
    ASSERT_TRUE(timer->fireIfRunning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return status() == QStringLiteral("SUCCEEDED"); }));
    EXPECT_EQ(model->data()->user.paymentRecords.at(5).status, QStringLiteral("FULLY_REFUNDED"));
    EXPECT_FALSE(timer->active());
}

TEST_F(PlimoDevBackendTest, AManualRefundResumesThroughARecoveryBatch)
{
    auto model = detailOf("30002");
    const UserOrder order = model->data()->user.paymentRecords.at(0);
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
    EXPECT_EQ(runTask(model->refund(order, QStringLiteral("000000"), std::nullopt)), std::nullopt);
    EXPECT_EQ(model->error(), QStringLiteral("管理员密码错误"));
}

TEST_F(PlimoDevBackendTest, TheDemoUsersAvatarsReadAndARerunRunsForTwoReadsThenSucceeds)
{
    PlimoUserAiViewModel::Options options;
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
    const PlimoAiTask face = ai.detail()->tasks.at(0);
    EXPECT_TRUE(ai.detail()->tasks.at(1).outputMissing);
    PlimoAiRecordsViewModel content(users, DomainId(QStringLiteral("30001")), DomainId(QStringLiteral("61001")), face, true);
    runTask(content.refresh());
    ASSERT_TRUE(content.content()) << content.error().value_or(QString()).toStdString();
    EXPECT_TRUE(formatAiOutput(*content.content()->output).startsWith(QStringLiteral("{\n  \"面相\"")));

    ASSERT_TRUE(runTask(ai.submit(face, QString::fromLatin1(testsupport::kDevPlimoAdminPassword))))
        << ai.error().value_or(QString()).toStdString();
    auto attempt = [&] { return ai.detail()->tasks.at(0).attemptStatus; };
    EXPECT_EQ(attempt(), QStringLiteral("RUNNING"));
    for (int check = 0; check < 3 && timer->active(); ++check) {
        timer->fireIfRunning();
        testsupport::waitUntil([&] { return timer->active() || ai.acceptedReruns().empty(); });
    }
    EXPECT_EQ(attempt(), QStringLiteral("SUCCEEDED"));
    EXPECT_TRUE(ai.acceptedReruns().empty());
    EXPECT_EQ(ai.detail()->tasks.at(0).historyCount, 2);
}

} // namespace

TEST_F(PlimoDevBackendTest, APaymentItemFilterListsOnlyUsersWhoBoughtIt)
{
    for (const auto& [code, name] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("YEAR"), QStringLiteral("会员年卡")},
                                                  {QStringLiteral("SEASON"), QStringLiteral("会员季卡")}}) {
        SCOPED_TRACE(name.toStdString());
        const UsersPage page = runTask(users.users(UsersQuery{1, 100, QString(), code, std::nullopt, std::nullopt}));
        EXPECT_GT(page.total, 0);
        EXPECT_LT(page.total, 60);
        for (const PlimoUser& user : page.data) {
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
            ASSERT_TRUE(user.lastVisitTime && user.registeredAt);
            EXPECT_GT(*user.lastVisitTime, *user.registeredAt) << user.id.value().toStdString();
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
    EXPECT_DOUBLE_EQ(*o.grossProfitCent,
                     *o.netRevenueCent - (*o.promotionCommissionCent + *o.technologyCostCent + *o.teamCostCent));
    EXPECT_GT(*o.grossProfitCent, 0);
    ASSERT_TRUE(o.operatingMonths && o.monthlyGrossProfitCent);
    EXPECT_NEAR(*o.monthlyGrossProfitCent, *o.grossProfitCent / *o.operatingMonths, 0.5);
}

TEST_F(PlimoDevBackendTest, ThePeriodsDashboardHasFiguresOnlyUpToToday)
{
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();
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
        EXPECT_NEAR(kpi.rangeDailyAverageNewUsers * c.days, static_cast<double>(kpi.rangeNewUsers), 0.01 * c.days);
    }
}
