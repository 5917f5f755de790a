/*
 * Checks a store that keeps draft texts in preferences, each under a key made of a fixed prefix, a
 * scope derived from environment and server URL, and the caller's own key. A store gets a
 * configuration and a function that opens the preferences, which it calls at first use. Tests on
 * in-memory preferences look at the exact keys and switch failures on, while those on a settings
 * file act out a restart by making a new store for the same path. The operations are coroutines
 * that runTask runs to their end, so they take effect in the order written.
 */
#include "app/session/local_draft_store.h"

#include "authentication/session_store.h"
#include "authentication/state_error.h"

#include "support/run_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using app::LocalDraftStore;
using authentication::ClientConfiguration;
using foundation::MemoryPreferences;
using foundation::SettingsPreferences;
using testsupport::runTask;

namespace {

// Only the URL and the environment vary between tests, as these two make up the scope; name and
// version do not enter it.
ClientConfiguration built(const char* url, const char* environment = "prod")
{
    return {QStringLiteral("Corvane"), QString::fromUtf8(environment), QStringLiteral("2.9.19+1"),
            QString::fromUtf8(url)};
}

// A fresh QSettings on the same file each time: what a restarted program sees.
LocalDraftStore::OpenPreferences settingsFile(const QString& path)
{
    // The path is captured by value, because the store calls this function later, when the
    // caller's string may be gone.
    return [path] { return std::make_shared<SettingsPreferences>(path); };
}

// Every test gets its own directory, so no draft leaks from one test into another. Stores made
// within a test share one file and differ only in their configuration.
class DraftFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("corvane.ini")); }
    LocalDraftStore storeFor(const char* url) const { return LocalDraftStore(built(url), settingsFile(path())); }
};

} // namespace

TEST(LocalFinanceDraftKey, IsTheSessionScopeOfTheServerFollowedByTheDraftKey)
{
    // The trailing slash is there on purpose: the expected scope does not contain it.
    const ClientConfiguration configuration = built("https://api.example.com/");
    // base64url of ["prod","https://api.example.com"] with the padding removed
    const QString scope = QStringLiteral("WyJwcm9kIiwiaHR0cHM6Ly9hcGkuZXhhbXBsZS5jb20iXQ");
    // The JSON text is 34 bytes long, which base64 turns into 48 characters ending in two padding
    // signs; without them 46 remain.
    EXPECT_EQ(authentication::SecureSessionStore::storageScopeFor(configuration), scope);
    EXPECT_EQ(authentication::SecureSessionStore::storageKeyFor(configuration), QStringLiteral("corvane.session.v1.") + scope);
    // Session and drafts share the scope but not the text before it, so their keys cannot collide
    // in the same preferences.
    EXPECT_EQ(LocalDraftStore::keyPrefixFor(configuration), QStringLiteral("corvane.v2.finance-draft.") + scope + u'.');

    auto preferences = std::make_shared<MemoryPreferences>();
    LocalDraftStore store(configuration, [preferences] { return preferences; });
    runTask(store.write(QStringLiteral("7.42.income"), QStringLiteral("{}")));
    // Comparing the whole key list also shows that a write leaves no second entry behind.
    EXPECT_EQ(preferences->values.keys(), QStringList{QStringLiteral("corvane.v2.finance-draft.") + scope + QStringLiteral(".7.42.income")});
}

TEST_F(DraftFile, DraftsSurviveARestartOfTheStore)
{
    // A draft is JSON in practice: commas, quotes, line breaks and Chinese must come back as they went in.
    const QString draft = QStringLiteral("{\"amount\":\"12.50\",\"note\":\"午餐, 报销\\n第二行\",\"proofs\":[1,2]}");
    {
        // The block destroys the first store, so the read below has to go through preferences
        // opened anew.
        LocalDraftStore store = storeFor("https://api.example.com");
        runTask(store.write(QStringLiteral("7.42.expense"), draft));
    }
    LocalDraftStore restarted = storeFor("https://api.example.com");
    EXPECT_EQ(runTask(restarted.read(QStringLiteral("7.42.expense"))), draft);
    // A key never written reads as no value, which differs from an empty draft.
    EXPECT_EQ(runTask(restarted.read(QStringLiteral("7.42.income"))), std::nullopt);

    runTask(restarted.remove(QStringLiteral("7.42.expense")));
    // Asked of yet another store, so the removal must have reached the shared file and not just
    // the store that made it.
    EXPECT_EQ(runTask(storeFor("https://api.example.com").read(QStringLiteral("7.42.expense"))), std::nullopt);
}

TEST_F(DraftFile, DraftsAreKeptApartPerServerTenantAndUser)
{
    // The ledger's draft keys start with "<tenant>.<user>.".
    LocalDraftStore first = storeFor("https://api.example.com");
    // The three keys differ in one part each from the first: 7.43 in the user, 8.42 in the tenant.
    // The store does not interpret these parts; the key text alone keeps the drafts apart.
    runTask(first.write(QStringLiteral("7.42.income"), QStringLiteral("server one, tenant 7, user 42")));
    runTask(first.write(QStringLiteral("7.43.income"), QStringLiteral("server one, tenant 7, user 43")));
    runTask(first.write(QStringLiteral("8.42.income"), QStringLiteral("server one, tenant 8, user 42")));

    LocalDraftStore other = storeFor("https://other.example.com");
    EXPECT_EQ(runTask(other.read(QStringLiteral("7.42.income"))), std::nullopt);
    runTask(other.write(QStringLiteral("7.42.income"), QStringLiteral("server two")));

    // Opened after the other server's store wrote the same draft key, to show that this write
    // replaced nothing here.
    LocalDraftStore back = storeFor("https://api.example.com");
    EXPECT_EQ(runTask(back.read(QStringLiteral("7.42.income"))), QStringLiteral("server one, tenant 7, user 42"));
    EXPECT_EQ(runTask(back.read(QStringLiteral("7.43.income"))), QStringLiteral("server one, tenant 7, user 43"));
    EXPECT_EQ(runTask(back.read(QStringLiteral("8.42.income"))), QStringLiteral("server one, tenant 8, user 42"));
    EXPECT_EQ(runTask(storeFor("https://other.example.com").read(QStringLiteral("7.42.income"))), QStringLiteral("server two"));

    // The environment is part of the scope as well.
    LocalDraftStore test(built("https://api.example.com", "test"), settingsFile(path()));
    EXPECT_EQ(runTask(test.read(QStringLiteral("7.42.income"))), std::nullopt);
}

TEST(LocalDraftStore, ReplacesRemovesAndAppendsTheKeyUnchanged)
{
    auto preferences = std::make_shared<MemoryPreferences>();
    LocalDraftStore store(built("https://api.example.com"), [preferences] { return preferences; });

    runTask(store.write(QStringLiteral("a"), QStringLiteral("first")));
    runTask(store.write(QStringLiteral("a"), QStringLiteral("second")));
    // The key is used as it stands, so "a" and "a." are two entries. Removing "a" below must not
    // work as a prefix and take "a." with it.
    runTask(store.write(QStringLiteral("a."), QStringLiteral("with a dot")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("a"))), QStringLiteral("second"));
    EXPECT_EQ(runTask(store.read(QStringLiteral("a."))), QStringLiteral("with a dot"));

    runTask(store.remove(QStringLiteral("a")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("a"))), std::nullopt);
    EXPECT_EQ(runTask(store.read(QStringLiteral("a."))), QStringLiteral("with a dot"));
    EXPECT_NO_THROW(runTask(store.remove(QStringLiteral("never-written"))));
}

TEST(LocalDraftStore, OpensAtFirstUseAndPassesFailuresOnUnchanged)
{
    int opened = 0;
    auto preferences = std::make_shared<MemoryPreferences>();
    LocalDraftStore store(built("https://api.example.com"), [&] {
        ++opened;
        return preferences;
    });
    EXPECT_EQ(opened, 0);
    runTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
    runTask(store.read(QStringLiteral("k")));
    // The first write opened the preferences and the read reused them; opening per call would give
    // 2.
    EXPECT_EQ(opened, 1);

    // The store holds the same object through the shared pointer, so flags set now affect
    // preferences it has already opened.
    preferences->failReads = true;
    EXPECT_THROW(runTask(store.read(QStringLiteral("k"))), foundation::PreferencesFailure);
    preferences->failWrites = true;
    EXPECT_THROW(runTask(store.write(QStringLiteral("k"), QStringLiteral("v2"))), foundation::PreferencesFailure);
    // Removing counts as writing: failWrites makes it fail as well.
    EXPECT_THROW(runTask(store.remove(QStringLiteral("k"))), foundation::PreferencesFailure);

    // A base URL that is no HTTPS server root fails at first use, not when the store is made.
    int openedBroken = 0;
    LocalDraftStore broken(built("http://api.example.com/path"), [&] {
        ++openedBroken;
        return preferences;
    });
    try {
        runTask(broken.read(QStringLiteral("k")));
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "an unresolvable base URL must fail";
    } catch (const authentication::StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("API_BASE_URL 必须是 HTTPS 服务根地址"));
    }
    // The scope is worked out before the preferences are opened, so a bad URL never gets as far as
    // touching them.
    EXPECT_EQ(openedBroken, 0);
}
