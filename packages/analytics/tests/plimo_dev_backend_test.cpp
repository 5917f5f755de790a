// The development data passes the client's strict readers and plays the
// refund stories it promises.
#include "analytics/view_models/plimo_ai_records_view_model.h"
#include "analytics/view_models/plimo_user_ai_view_model.h"
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "fake_plimo_repository.h"
#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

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
