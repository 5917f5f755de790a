#include "foundation/core/api_client.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using foundation::ApiClient;
using foundation::ApiFailure;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::runTask;

namespace {

// The backend over HTTPS with the build's development certificate, trusted
// here the way a "test" build of the client trusts it.
struct DevBackendFixture : ::testing::Test {
    testsupport::LoopbackServer server{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    DevBackend backend;
    std::unique_ptr<ApiClient> client;

    void SetUp() override
    {
        QFile file(QStringLiteral(CORVANE_DEV_TLS_CERT));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(file.readAll()));
        QSslConfiguration::setDefaultConfiguration(configuration);
        backend.mount(server);
        client = std::make_unique<ApiClient>(QString::fromStdString(server.origin()));
    }
};

} // namespace

TEST_F(DevBackendFixture, DemoAccountSignsInOverHttpsAndReadsItsContext)
{
    ASSERT_EQ(server.origin().rfind("https://", 0), 0u);
    const Json lookup = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/lookup"),
                                                Json{{"account", DevBackend::kDemoAccount}}));
    EXPECT_EQ(lookup, Json({{"exists", true}, {"password_set", true}}));
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
    EXPECT_EQ(session["token_type"], "Bearer");
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    const Json context = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/context")));
    EXPECT_EQ(context["user_id"], "10001");
    const Json modules = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/modules")));
    EXPECT_GE(modules.size(), 8u);
}

TEST_F(DevBackendFixture, WrongPasswordAndNewcomerAndEndedSessions)
{
    try {
        runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                                Json{{"account", DevBackend::kDemoAccount}, {"password", "nope"}}));
        FAIL() << "wrong password accepted";
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("账号或密码错误"));
    }
    const Json lookup = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/lookup"),
                                                Json{{"account", DevBackend::kNewcomerAccount}}));
    EXPECT_EQ(lookup, Json({{"exists", true}, {"password_set", false}}));
    const Json session = runTask(client->request(QStringLiteral("POST"), QStringLiteral("/auth/activate"),
                                                 Json{{"account", DevBackend::kNewcomerAccount},
                                                      {"phone", "13900139000"},
                                                      {"password", "Welcome2026"},
                                                      {"confirm_password", "Welcome2026"}}));
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    backend.endSessions("REPLACED");
    try {
        runTask(client->request(QStringLiteral("GET"), QStringLiteral("/me/context")));
        FAIL() << "ended session still served";
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.status(), 401);
    }
}

TEST_F(DevBackendFixture, EventStreamSaysReadyThenCarriesPublishedEvents)
{
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}}));
    QNetworkRequest request(QUrl(QString::fromStdString(server.origin() + "/api/events")));
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(session["access_token"].get<std::string>()));
    std::unique_ptr<QNetworkReply> reply(client->network()->get(request));
    QByteArray received;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { received += reply->readAll(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains("event: ready"); }));
    EXPECT_EQ(backend.openStreams(), 1u);
    backend.setModuleGranted("WORK_TASK-TODO", "工作任务:待办事项", false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains("event: access.changed"); }));
    backend.endSessions("REPLACED");
    ASSERT_TRUE(testsupport::waitUntil([&] { return received.contains(R"({"reason":"REPLACED"})"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }));
}

TEST_F(DevBackendFixture, ReorderingAPageKeepsItsPlacesAndRefusesRowsItDoesNotHave)
{
    const Json session = runTask(client->request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
    client->setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    const auto ids = [&] {
        std::vector<std::string> out;
        const Json page = runTask(client->request(QStringLiteral("GET"), QStringLiteral("/users"), std::nullopt,
                                                  foundation::ApiQuery{{QStringLiteral("page_size"), QStringLiteral("3")}}));
        for (const Json& user : page["items"]) {
            out.push_back(user["id"].get<std::string>());
        }
        return out;
    };
    const std::vector<std::string> before = ids();
    ASSERT_EQ(before.size(), 3u);
    const Json shown = Json(std::vector<std::string>{before[1], before[2]});
    runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/users/order"),
                            Json{{"previous_ids", shown}, {"ordered_ids", Json{before[2], before[1]}}}));
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], before[2], before[1]}));

    for (const Json& ordered : {Json{before[1], "999999"}, Json{before[1]}}) {
        try {
            runTask(client->request(QStringLiteral("PUT"), QStringLiteral("/users/order"),
                                    Json{{"previous_ids", Json{before[1], "999999"}}, {"ordered_ids", ordered}}));
            ADD_FAILURE() << "accepted " << ordered.dump();
        } catch (const ApiFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("列表已变化，请刷新后重试"));
        }
    }
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], before[2], before[1]}));
}
