// The development backend's state file: what one backend wrote, the next one
// on the same file reads back whole, wherever it listens; a piece that does
// not read starts from the demo data alone; a reset starts all of it afresh;
// passwords and tokens are kept only as digests.
#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/dev_backend_store.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

using foundation::ApiClient;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::DevStateFile;
using testsupport::LoopbackServer;
using testsupport::runTask;

namespace {

struct DevBackendStateTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path() const { return dir.filePath(QStringLiteral("state.sqlite")).toStdString(); }

    // A backend on the state file, with a client signed in or holding `token`.
    struct Running {
        LoopbackServer server;
        DevBackend backend;
        ApiClient api;
        Running(const std::string& path, bool reset)
            : backend(DevBackend::kDefaultDemoPassword, path, reset), api(QString::fromStdString(server.origin()))
        {
            backend.mount(server);
        }
        Json call(const char* method, const QString& path, std::optional<Json> body = std::nullopt)
        {
            return runTask(api.request(QString::fromLatin1(method), path, std::move(body)));
        }
        std::int64_t total(const QString& path)
        {
            return runTask(api.request(QStringLiteral("GET"), path, std::nullopt,
                                       foundation::ApiQuery{{QStringLiteral("page_no"), QStringLiteral("1")},
                                                            {QStringLiteral("page_size"), QStringLiteral("10")}}))["total"]
                .get<std::int64_t>();
        }
    };
};

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

TEST_F(DevBackendStateTest, ARestartOnAnotherPortReadsEveryPieceBackAsItWasWritten)
{
    std::map<std::string, std::string> written;
    std::string origin;
    QString token;
    {
        Running first(path(), false);
        testsupport::signInAsDemo(first.api);
        token = *first.api.token();
        // Changes in several pieces, a flow with links to the origin among them.
        first.call("POST", QStringLiteral("/growth-marketing/plimo/kols"),
                   Json{{"user_id", "81001"}, {"commission_rate", 12}, {"admin_password", "135790"}});
        first.call("POST", QStringLiteral("/data-analysis/plimo/users/30005/delete"),
                   Json{{"admin_password", testsupport::kDevPlimoAdminPassword}});
        first.call("PUT", QStringLiteral("/finance/flows/submissions"),
                   Json{{"finance_type", "INCOME"}, {"title", "咨询费"}, {"amount", 88800},
                        {"paid_at", "2026-12-30T02:00:00.000Z"}, {"category_id", "6205"}});
        written = DevStateFile(path()).readAll();
        origin = first.server.origin();
    }
    ASSERT_GE(written.size(), 15u);
    ASSERT_NE(written.at("finance.flows").find(origin), std::string::npos);
    // The file holds neither a password nor a usable token.
    for (const auto& [name, body] : written) {
        EXPECT_EQ(body.find(DevBackend::kDefaultDemoPassword), std::string::npos) << name;
        EXPECT_EQ(body.find(token.toStdString()), std::string::npos) << name;
    }

    Running second(path(), false);
    ASSERT_NE(second.server.origin(), origin);
    // Loading wrote each piece back at once: unchanged but for the moved links.
    const auto reread = DevStateFile(path()).readAll();
    EXPECT_EQ(reread.size(), written.size());
    for (auto [name, body] : written) {
        replaceAll(body, origin, second.server.origin());
        EXPECT_EQ(reread.at(name), body) << name;
    }
    second.api.setToken(token);
    EXPECT_EQ(second.call("GET", QStringLiteral("/me/context"))["user_id"], "10001");
    EXPECT_EQ(second.total(QStringLiteral("/growth-marketing/plimo/kols")), 26);
}

TEST_F(DevBackendStateTest, AnUnreadablePieceStartsFromTheDemoDataAloneAndAResetStartsAllOfIt)
{
    QString token;
    {
        Running first(path(), false);
        testsupport::signInAsDemo(first.api);
        token = *first.api.token();
        first.call("POST", QStringLiteral("/data-analysis/plimo/users/30005/delete"),
                   Json{{"admin_password", testsupport::kDevPlimoAdminPassword}});
        first.call("POST", QStringLiteral("/growth-marketing/plimo/kols"),
                   Json{{"user_id", "81001"}, {"commission_rate", 12}, {"admin_password", "135790"}});
    }
    DevStateFile(path()).write({{"marketing", R"({"kols": 5})"}});
    {
        Running second(path(), false);
        second.api.setToken(token);
        EXPECT_EQ(second.total(QStringLiteral("/data-analysis/plimo/users")), 59);
        EXPECT_EQ(second.total(QStringLiteral("/growth-marketing/plimo/kols")), 25);
    }
    Running reset(path(), true);
    reset.api.setToken(token);
    EXPECT_THROW(reset.call("GET", QStringLiteral("/me/context")), foundation::ApiFailure);
    testsupport::signInAsDemo(reset.api);
    EXPECT_EQ(reset.total(QStringLiteral("/data-analysis/plimo/users")), 60);
}
