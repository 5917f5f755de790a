#include "app/session/session_view_model.h"

#include "authentication/auth_repository.h"
#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "authorization/access_repository.h"

#include "foundation/core/api_client.h"
#include "foundation/core/app_time.h"
#include "foundation/core/preferences.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace app;
using namespace std::chrono_literals;
using authentication::AccountLookup;
using foundation::Instant;
using testsupport::Answer;
using testsupport::DevBackend;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// A timer the test fires by hand; it remembers every delay it was started with.
struct ManualTimer final : foundation::OneShotTimer {
    std::vector<std::chrono::milliseconds> delays;
    std::function<void()> pending;

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        delays.push_back(delay);
        pending = std::move(fire);
    }
    void cancel() override { pending = nullptr; }
    bool active() const override { return static_cast<bool>(pending); }
    void fire()
    {
        ASSERT_TRUE(pending) << "the timer is not running";
        std::exchange(pending, nullptr)();
    }
};

const char* kDemoContext = R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","phone":"13800138000",
  "tenant_name":"演示公司","administrator":true,"super_administrator":false,
  "permissions":["FINANCE_MANAGEMENT-BUSINESS_FLOW.READ","SYSTEM_USER_MANAGEMENT.READ"]})";
const char* kDemoModules = R"([{"id":"1","module_code":"FINANCE_MANAGEMENT-BUSINESS_FLOW","module_name":"财务收支:收支流水"},
  {"id":"2","module_code":"SYSTEM_MANAGEMENT-USER_MANAGEMENT","module_name":"系统管理:员工账号"}])";

nlohmann::ordered_json demoContext()
{
    return nlohmann::ordered_json::parse(kDemoContext);
}

// The session over the real repositories and API client, against a loopback
// server that runs the development backend unless a test scripts a route.
struct SessionFixture : ::testing::Test {
    testsupport::LoopbackServer server;
    DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    std::shared_ptr<authentication::MemorySecretStorage> secrets =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences = std::make_shared<foundation::MemoryPreferences>();
    std::shared_ptr<authentication::SecureSessionStore> store = std::make_shared<authentication::SecureSessionStore>(
        authentication::ClientConfiguration{QStringLiteral("Corvane"), QStringLiteral("prod"),
                                            QStringLiteral("2.9.19+1"), QStringLiteral("https://api.example.com")},
        secrets, preferences);
    authentication::RemoteAuthRepository auth{api, store};
    authorization::RemoteAccessRepository access{authorization::AccessApiService(api)};
    Instant now = foundation::AppTime::parseInstant(QStringLiteral("2026-12-31T08:00:00Z"));
    ManualTimer* accessTimer = nullptr;
    ManualTimer* restoreTimer = nullptr;
    ManualTimer* reconnectTimer = nullptr;
    std::unique_ptr<SessionViewModel> session;

    void SetUp() override
    {
        backend.mount(server);
        SessionOptions options;
        options.now = [this] { return now; };
        options.accessTimer = std::make_unique<ManualTimer>();
        options.restoreRetryTimer = std::make_unique<ManualTimer>();
        options.events.random = [] { return 0; };
        options.events.retryTimer = std::make_unique<ManualTimer>();
        accessTimer = static_cast<ManualTimer*>(options.accessTimer.get());
        restoreTimer = static_cast<ManualTimer*>(options.restoreRetryTimer.get());
        reconnectTimer = static_cast<ManualTimer*>(options.events.retryTimer.get());
        session = std::make_unique<SessionViewModel>(auth, access, &api, std::move(options));
        // As the composition root binds them.
        api.onUnauthorized = [this](std::optional<int> code) { session->expireUnauthorized(code); };
        api.onForbidden = [this] { session->refreshAccess(); };
    }

    void TearDown() override
    {
        session->dispose();
        testsupport::drainEvents();
        // The backend's open streams must end before the backend goes.
        server.stop();
    }

    void storeSession(const char* token = "dev-stored")
    {
        secrets->entries.insert(store->storageKey(), QString::fromUtf8(R"({"access_token":")") +
                                                         QString::fromUtf8(token) +
                                                         QString::fromUtf8(R"(","user_id":"10001","tenant_id":"20001"})"));
    }
    bool stored() const { return secrets->entries.contains(store->storageKey()); }

    void signInDemo()
    {
        runTask(session->signIn(QString::fromUtf8(DevBackend::kDemoAccount),
                                QString::fromUtf8(DevBackend::kDefaultDemoPassword)));
        ASSERT_TRUE(session->signedIn()) << session->message().value_or(QStringLiteral("-")).toStdString();
    }

    std::size_t contextLoads() const { return server.requestsTo("/api/me/context").size(); }

    // Scripts the access endpoints with the demo user's context, changed by `edit`.
    void scriptAccess(std::function<void(nlohmann::ordered_json&)> edit = {})
    {
        server.on("GET", "/api/me/context", [edit](const testsupport::RecordedRequest&) {
            nlohmann::ordered_json context = demoContext();
            if (edit) {
                edit(context);
            }
            return Answer::envelope(context.dump());
        });
        server.on("GET", "/api/me/modules", Answer::envelope(kDemoModules));
    }
};

} // namespace

TEST_F(SessionFixture, SignInLoadsTheSnapshotStoresTheSessionAndConnectsTheEvents)
{
    std::vector<QString> seen;
    const auto unsubscribe =
        session->subscribeEvents([&](const foundation::SseEvent& event) { seen.push_back(event.name); });
    signInDemo();
    EXPECT_EQ(session->snapshot()->nickname, QStringLiteral("演示用户"));
    EXPECT_EQ(session->userId(), foundation::DomainId(QStringLiteral("10001")));
    EXPECT_FALSE(session->busy());
    EXPECT_FALSE(session->message().has_value());
    EXPECT_TRUE(stored());
    ASSERT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("ready")});
    // "ready" right after activation reloads nothing.
    testsupport::drainEvents(50ms);
    EXPECT_EQ(contextLoads(), 1u);
    EXPECT_EQ(server.requestsTo("/api/events").at(0).header("Authorization").value_or("").rfind("Bearer dev-", 0), 0u);
    unsubscribe();
}

TEST_F(SessionFixture, RestoreSignsInWithTheStoredSession)
{
    // A session that an earlier run of the app stored.
    const foundation::Json login = runTask(api.request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        foundation::Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}}));
    storeSession(login["access_token"].get<std::string>().c_str());
    runTask(session->restore());
    ASSERT_TRUE(session->signedIn());
    EXPECT_FALSE(session->restoring());
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(session->snapshot()->tenantName, QStringLiteral("Tellwick 演示公司"));
    EXPECT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    EXPECT_EQ(server.requestsTo("/api/events").at(0).header("Authorization"), "Bearer " + login["access_token"].get<std::string>());
}
