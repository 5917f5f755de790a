/*
 * Runs the session store against in-memory secret storage and preferences, whose failure switches
 * let a test break one step at a time. A guard flag kept in preferences under the store's
 * restoreBlockedKey is followed through the calls: unset at first, false after a successful write,
 * true after a delete. While it is true, a read returns nothing, whatever the secret storage
 * holds. The key test needs no store, since storageKeyFor is static and works from the
 * configuration alone.
 */
#include "authentication/session_store.h"
#include "authentication/state_error.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace authentication;
using foundation::MemoryPreferences;
using testsupport::runTask;

namespace {

ClientConfiguration configuration(const char* environment = "prod", const char* url = "https://api.example.com/")
{
    return {QStringLiteral("Corvane"), QString::fromUtf8(environment), QStringLiteral("2.9.19+1"),
            QString::fromUtf8(url)};
}

// Members are initialised in declaration order, so both storages must stay above the store that
// receives them. Sharing the pointers lets a test inspect and break the very objects the store
// works on.
struct Fixture {
    std::shared_ptr<MemorySecretStorage> secrets = std::make_shared<MemorySecretStorage>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    SecureSessionStore store{configuration(), secrets, preferences};

    // An empty result means the flag was never written, which the tests tell apart from a stored
    // false.
    std::optional<bool> flag() const { return preferences->flag(store.restoreBlockedKey()); }
};

// Gives the message of a StateError, or nullopt when f returns normally. Any other exception type
// passes through and fails the test.
std::optional<QString> failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const StateError& error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

TEST(SecureSessionStore, KeyIsTheUnpaddedBase64urlOfEnvironmentAndOrigin)
{
    // base64url of ["prod","https://api.example.com"], "=" dropped.
    const QByteArray expected =
        QByteArray(R"(["prod","https://api.example.com"])").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(SecureSessionStore::storageKeyFor(configuration()), QStringLiteral("corvane.session.v1.") + QString::fromLatin1(expected));
    EXPECT_FALSE(SecureSessionStore::storageKeyFor(configuration()).contains(u'='));
    // The default URL ends in "/" and this one does not; both reduce to the same origin, so a
    // trailing slash must not orphan a stored session.
    EXPECT_EQ(SecureSessionStore::storageKeyFor(configuration()),
              SecureSessionStore::storageKeyFor(configuration("prod", "https://api.example.com")));
    EXPECT_NE(SecureSessionStore::storageKeyFor(configuration()), SecureSessionStore::storageKeyFor(configuration("test")));
    // An explicit port belongs to the origin, so 8443 gets a key of its own.
    EXPECT_NE(SecureSessionStore::storageKeyFor(configuration()),
              SecureSessionStore::storageKeyFor(configuration("prod", "https://api.example.com:8443")));
    EXPECT_EQ(failureOf([] { SecureSessionStore::storageKeyFor(configuration("prod", "http://api.example.com")); }),
              QStringLiteral("API_BASE_URL 必须是 HTTPS 服务根地址"));
}

TEST(SecureSessionStore, GuardFlagFollowsWritesAndDeletes)
{
    Fixture f;
    EXPECT_FALSE(f.flag().has_value());
    EXPECT_EQ(runTask(f.store.read()), std::nullopt);

    runTask(f.store.write(QStringLiteral("x")));
    EXPECT_EQ(f.flag(), false);
    EXPECT_EQ(runTask(f.store.read()), QStringLiteral("x"));
    EXPECT_EQ(f.flag(), false);  // a read never changes the flag

    runTask(f.store.remove());
    EXPECT_EQ(f.flag(), true);
    EXPECT_FALSE(f.secrets->entries.contains(f.store.storageKey()));

    // Even a secret that survived a delete is never read while the flag is set.
    f.secrets->entries.insert(f.store.storageKey(), QStringLiteral("stale"));
    f.secrets->failReads = true;  // and secure storage is not touched at all
    EXPECT_EQ(runTask(f.store.read()), std::nullopt);
    f.secrets->failReads = false;

    // A new write lifts the block left by the delete and replaces "stale", so reads work again.
    runTask(f.store.write(QStringLiteral("y")));
    EXPECT_EQ(f.flag(), false);
    EXPECT_EQ(runTask(f.store.read()), QStringLiteral("y"));
}

TEST(SecureSessionStore, EveryFailingStepIsTheOneStateErrorAndLeavesTheFlagSet)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> breakIt;
        std::function<void(Fixture&)> operation;
        // The flag expected after the failed operation; it is false before each one.
        std::optional<bool> flagAfter;
    };
    const auto write = [](Fixture& f) { runTask(f.store.write(QStringLiteral("new"))); };
    const auto remove = [](Fixture& f) { runTask(f.store.remove()); };
    const auto read = [](Fixture& f) { runTask(f.store.read()); };
    // The write rows pin the order of steps: the flag goes to true before the secret is touched
    // and back to false only after it is stored. If setting the flag fails, nothing has changed
    // and "old" stays readable; if the secret storage then refuses, the flag is already true and
    // the session stays hidden. Failed reads leave the flag at false.
    const std::vector<Case> cases = {
        {"write: flag cannot be set", [](Fixture& f) { f.preferences->failWrites = true; }, write, false},
        {"write: secure storage refuses", [](Fixture& f) { f.secrets->failWrites = true; }, write, true},
        {"delete: flag cannot be set", [](Fixture& f) { f.preferences->failWrites = true; }, remove, false},
        {"delete: secure storage refuses", [](Fixture& f) { f.secrets->failDeletes = true; }, remove, true},
        {"read: flag unreadable", [](Fixture& f) { f.preferences->failReads = true; }, read, false},
        {"read: secure storage unavailable", [](Fixture& f) { f.secrets->failReads = true; }, read, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        runTask(f.store.write(QStringLiteral("old")));
        c.breakIt(f);
        EXPECT_EQ(failureOf([&] { c.operation(f); }), QStringLiteral("无法访问本机安全登录存储"));
        // The switches must be off again before the checks, which read both storages themselves.
        // failDeletes may stay on because nothing below deletes.
        f.preferences->failReads = false;
        f.preferences->failWrites = false;
        f.secrets->failReads = false;
        EXPECT_EQ(f.flag(), c.flagAfter);
        // A session behind a set flag is gone for good.
        EXPECT_EQ(runTask(f.store.read()).has_value(), c.flagAfter != true);
    }
}
