// The production path: qtkeychain against the session's secret service. The
// test script runs the tests inside a D-Bus session with an unlocked
// gnome-keyring; without a session bus the keychain must report itself
// unavailable, which is a failure and never "no saved session".

#include "authentication/session_store.h"
#include "authentication/state_error.h"

#include "support/run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace authentication;
using testsupport::runTask;

namespace {

// Windows always has its credential store; elsewhere the secret service needs a session bus.
bool hasSessionBus()
{
#if defined(_WIN32)
    return true;
#else
    return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
#endif
}

SecureSessionStore makeStore(std::shared_ptr<foundation::MemoryPreferences> preferences)
{
    // A server of its own per run, so runs never see each other's entries.
    const QString origin = QStringLiteral("https://%1.test.invalid").arg(QUuid::createUuid().toString(QUuid::Id128));
    return SecureSessionStore(ClientConfiguration{QStringLiteral("Corvane"), QStringLiteral("test"),
                                                  QStringLiteral("2.9.19+1"), origin},
                              std::make_shared<KeychainSecretStorage>(QStringLiteral("CorvaneTests")),
                              std::move(preferences));
}

} // namespace

TEST(KeychainSessionStore, RoundTripsThroughTheSecretService)
{
    if (!hasSessionBus()) {
        GTEST_SKIP() << "no session bus; the unavailable path is tested instead";
    }
    auto preferences = std::make_shared<foundation::MemoryPreferences>();
    SecureSessionStore store = makeStore(preferences);
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    const QString entry = QStringLiteral(R"({"access_token":"t","user_id":"1","tenant_id":"2"})");
    runTask(store.write(entry));
    EXPECT_EQ(runTask(store.read()), entry);
    runTask(store.remove());
    // Clear the guard so the read really asks the keyring, which must have let the entry go.
    preferences->values.clear();
    EXPECT_EQ(runTask(store.read()), std::nullopt);
    runTask(store.remove());  // deleting nothing is fine
}

TEST(KeychainSessionStore, NoSecretServiceIsUnavailableNotEmpty)
{
    if (hasSessionBus()) {
        GTEST_SKIP() << "a session bus is running";
    }
    SecureSessionStore store = makeStore(std::make_shared<foundation::MemoryPreferences>());
    try {
        runTask(store.read());
        FAIL() << "a missing keychain read as no saved session";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("无法访问本机安全登录存储"));
    }
}
