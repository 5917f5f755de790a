/*
 * Runs RemoteAuthRepository over HTTP against a loopback server, with a real SecureSessionStore on
 * in-memory secrets and preferences. A test sets the server's answer, runs a repository call to
 * its end with runTask, then checks the request sent, the token held by the ApiClient and what is
 * left in storage. Where two calls must overlap, the first task is kept unfinished, waitUntil sees
 * it reach the server or the storage, and then the second call is made.
 */
#include "authentication/auth_repository.h"
#include "authentication/session_store.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace authentication;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::FormatFailure;
using foundation::Json;
using testsupport::Answer;
using testsupport::LoopbackServer;
using testsupport::runTask;

namespace {

// User 11 and tenant 22 match the defaults of identity(), so a plain identity() is the expected
// result of a sign-in with this answer.
const char* kLoginData = R"({"access_token":"tok-123","token_type":"Bearer","user_id":"11","tenant_id":"22"})";

// gtest builds a new fixture for each test, so no token, entry or flag carries over. The member
// order matters: api needs the server's origin, store needs secrets and preferences, and
// repository needs api and store. Destruction runs the other way, so repository goes first.
struct AuthFixture : ::testing::Test {
    LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    std::shared_ptr<MemorySecretStorage> secrets = std::make_shared<MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences = std::make_shared<foundation::MemoryPreferences>();
    // The configuration just scopes the storage key here. Requests go to the origin given to api,
    // so api.example.com is not contacted.
    std::shared_ptr<SecureSessionStore> store = std::make_shared<SecureSessionStore>(
        ClientConfiguration{QStringLiteral("Corvane"), QStringLiteral("prod"), QStringLiteral("2.9.19+1"),
                            QStringLiteral("https://api.example.com")},
        secrets, preferences);
    RemoteAuthRepository repository{api, store};

    AuthIdentity identity(const char* user = "11", const char* tenant = "22")
    {
        return AuthIdentity{DomainId(QString::fromUtf8(user)), DomainId(QString::fromUtf8(tenant))};
    }
    // Looks into the secrets directly, past the guard flag, so a test can see an entry that
    // store->read() would hide.
    std::optional<QString> stored() const
    {
        const auto found = secrets->entries.constFind(store->storageKey());
        return found == secrets->entries.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    // Leaves the guard flag as it is, unlike store->write(), which would lower it.
    void storeRaw(const QString& text) { secrets->entries.insert(store->storageKey(), text); }
    // None means the flag was never set, true follows a remove or a failed write, and false
    // follows a completed write.
    std::optional<bool> blocked() const { return preferences->flag(store->restoreBlockedKey()); }
};

// Turns the outcome of a call into text that one comparison can check. The prefix "format: " tells
// a FormatFailure from an ApiFailure with the same message. Other exception types pass through and
// fail the test.
template <typename F>
QString apiFailureOf(F&& f)
{
    try {
        f();
    } catch (const ApiFailure& failure) {
        return failure.message();
    } catch (const FormatFailure& failure) {
        return QStringLiteral("format: ") + failure.message();
    }
    // A marker that no test expects, so a call that wrongly succeeds shows up as a plain mismatch.
    return QStringLiteral("<no failure>");
}

} // namespace

TEST_F(AuthFixture, SignInSetsTheTokenAndStoresExactlyThreeMembers)
{
    server.on("POST", "/api/auth/login", Answer::envelope(kLoginData));
    const auto result = runTask(repository.login(QStringLiteral("wang"), QStringLiteral("pa ss")));
    EXPECT_EQ(result, identity());
    EXPECT_EQ(repository.identity(), identity());
    EXPECT_EQ(api.token(), QStringLiteral("tok-123"));

    const auto sent = server.requestsTo("/api/auth/login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"account":"wang","password":"pa ss","client_type":"DESKTOP"})");
    // No token is held yet when the sign-in is sent, so the request must go out without this
    // header.
    EXPECT_FALSE(sent[0].header("Authorization").has_value());

    ASSERT_TRUE(stored().has_value());
    // The comparison is on the exact text, so member order counts as well. token_type is required
    // in the answer but is not kept.
    EXPECT_EQ(*stored(), QStringLiteral(R"({"access_token":"tok-123","user_id":"11","tenant_id":"22"})"));
    // False rather than none shows that the store raised the flag and lowered it again after the
    // write.
    EXPECT_EQ(blocked(), false);
}

TEST_F(AuthFixture, ActivationSendsItsBodyAndSignsIn)
{
    server.on("POST", "/api/auth/activate", Answer::envelope(kLoginData));
    const auto result = runTask(repository.activate(QStringLiteral("wang"), QStringLiteral("13800000000"),
                                                    QStringLiteral("p1"), QStringLiteral("p1")));
    EXPECT_EQ(result, identity());
    const auto sent = server.requestsTo("/api/auth/activate");
    ASSERT_EQ(sent.size(), 1u);
    // Activation answers with the same data as a login, so its token must end up in api in the
    // same way.
    EXPECT_EQ(sent[0].body,
              R"({"account":"wang","phone":"13800000000","password":"p1","confirm_password":"p1","client_type":"DESKTOP"})");
    EXPECT_EQ(api.token(), QStringLiteral("tok-123"));
}

TEST_F(AuthFixture, MalformedSignInAnswersStoreNothing)
{
    // Most rows spoil one member of a good answer. The type must be exactly "Bearer", so "bearer"
    // fails; a token with a space or a number as token fails; an id must be text, so 1 fails where
    // "1" passes, and "0" is text but not positive. The last row is an array instead of an object.
    const std::vector<std::pair<const char*, QString>> cases = {
        {R"({"access_token":"t","token_type":"bearer","user_id":"1","tenant_id":"2"})", QStringLiteral("登录令牌格式不正确")},
        {R"({"access_token":"t k","token_type":"Bearer","user_id":"1","tenant_id":"2"})", QStringLiteral("登录令牌格式不正确")},
        {R"({"access_token":"","token_type":"Bearer","user_id":"1","tenant_id":"2"})", QStringLiteral("登录令牌格式不正确")},
        {R"({"access_token":5,"token_type":"Bearer","user_id":"1","tenant_id":"2"})", QStringLiteral("登录令牌格式不正确")},
        {R"({"access_token":"t","user_id":"1","tenant_id":"2"})", QStringLiteral("登录令牌格式不正确")},
        {R"({"access_token":"t","token_type":"Bearer","user_id":1,"tenant_id":"2"})", QStringLiteral("后端 ID 必须字符串化")},
        {R"({"access_token":"t","token_type":"Bearer","user_id":"1","tenant_id":"0"})", QStringLiteral("ID 必须为正数 long 的十进制字符串")},
        {R"([])", QStringLiteral("接口对象格式不正确")},
    };
    for (const auto& [data, message] : cases) {
        SCOPED_TRACE(data);
        server.on("POST", "/api/auth/login", Answer::envelope(data));
        EXPECT_EQ(apiFailureOf([&] { runTask(repository.login(QStringLiteral("a"), QStringLiteral("b"))); }),
                  QStringLiteral("format: ") + message);
        // Checked inside the loop because the rows share one fixture: a token or entry left by one
        // row is reported under that row's trace.
        EXPECT_FALSE(api.token().has_value());
        EXPECT_FALSE(stored().has_value());
    }
}

TEST_F(AuthFixture, LookupReadsTheAccountState)
{
    // A result of none marks data that must be refused with the format failure.
    struct Case {
        const char* data;
        std::optional<AccountLookup> result;
    };
    // An account that does not exist cannot have a password, so false with true is refused as
    // contradictory. A missing member, the text "true" and null are refused too, not read as
    // false.
    const std::vector<Case> cases = {
        {R"({"exists":true,"password_set":true})", AccountLookup{true, true}},
        {R"({"exists":true,"password_set":false})", AccountLookup{true, false}},  // needs activation
        {R"({"exists":false,"password_set":false})", AccountLookup{false, false}},
        {R"({"exists":false,"password_set":true})", std::nullopt},
        {R"({"exists":true})", std::nullopt},
        {R"({"exists":"true","password_set":true})", std::nullopt},
        {R"({"exists":true,"password_set":null})", std::nullopt},
        {R"("yes")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        server.on("POST", "/api/auth/lookup", Answer::envelope(c.data));
        if (c.result) {
            EXPECT_EQ(runTask(repository.lookup(QStringLiteral("wang"))), *c.result);
        } else {
            EXPECT_EQ(apiFailureOf([&] { runTask(repository.lookup(QStringLiteral("wang"))); }),
                      QStringLiteral("format: 账号状态格式不正确"));
        }
    }
    // The first request stands for the rest, as each row looks up the same account.
    EXPECT_EQ(server.requestsTo("/api/auth/lookup").front().body, R"({"account":"wang"})");
}

TEST_F(AuthFixture, ClearDuringAPendingSignInLeavesNoTokenAndNothingStored)
{
    Answer slow = Answer::envelope(kLoginData);
    // Holds the answer back long enough for clear() to run while the sign-in is still waiting for
    // it.
    slow.delay = std::chrono::milliseconds(150);
    server.on("POST", "/api/auth/login", slow);
    auto signIn = repository.login(QStringLiteral("a"), QStringLiteral("b"));
    // Without this wait clear() could run before the request is out, and the overlap would not be
    // tested.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() >= 1; }));
    runTask(repository.clear());
    // An overtaken sign-in ends with none, not with an exception, and the token in its late answer
    // is dropped.
    EXPECT_EQ(runTask(std::move(signIn)), std::nullopt);
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(repository.identity().has_value());
    EXPECT_FALSE(stored().has_value());
    // Nothing had been stored, yet clear() still goes through the store's remove, which raises the
    // flag.
    EXPECT_EQ(blocked(), true);
}

TEST_F(AuthFixture, NewerSignInWinsOverAnOlderOne)
{
    Answer slow = Answer::envelope(R"({"access_token":"old","token_type":"Bearer","user_id":"1","tenant_id":"2"})");
    slow.delay = std::chrono::milliseconds(150);
    // The answer is chosen by the account in the body: "first" gets the delayed token "old", while
    // the second sign-in gets tok-123 at once.
    server.on("POST", "/api/auth/login", [&](const testsupport::RecordedRequest& r) {
        return r.body.find("\"first\"") != std::string::npos ? slow : Answer::envelope(kLoginData);
    });
    auto first = repository.login(QStringLiteral("first"), QStringLiteral("x"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() >= 1; }));
    // Starts after the first sign-in and finishes while that answer is still held back.
    EXPECT_EQ(runTask(repository.login(QStringLiteral("second"), QStringLiteral("x"))), identity());
    // The late answer arrives now. The checks below show that "old" replaced neither the token in
    // api nor the stored one.
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
    EXPECT_EQ(api.token(), QStringLiteral("tok-123"));
    EXPECT_TRUE(stored()->contains(QStringLiteral("tok-123")));
}

TEST_F(AuthFixture, FailedSaveAfterSignInEndsTheServerSessionAndClears)
{
    server.on("POST", "/api/auth/login", Answer::envelope(kLoginData));
    server.on("POST", "/api/auth/logout", Answer::envelope("null"));
    // The server accepts the sign-in, but writeSecret throws before it inserts the entry, so a
    // server session exists that could not be saved locally.
    secrets->failWrites = true;
    EXPECT_EQ(apiFailureOf([&] { runTask(repository.login(QStringLiteral("a"), QStringLiteral("b"))); }),
              QStringLiteral("无法保存本地登录信息，请重试登录"));
    const auto logout = server.requestsTo("/api/auth/logout");
    ASSERT_EQ(logout.size(), 1u);
    // The logout must carry the new token, so it has to be sent before the token is dropped from
    // api.
    EXPECT_EQ(logout[0].header("Authorization"), "Bearer tok-123");
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(repository.identity().has_value());
    // The store raised the flag before the failed write and never came to lower it, so the restore
    // below gives none.
    EXPECT_EQ(blocked(), true);
    EXPECT_EQ(runTask(repository.restore()), std::nullopt);
}

TEST_F(AuthFixture, RestoreSetsTheStoredTokenOrRemovesAMalformedEntry)
{
    // Writing through the store also lowers the guard flag, without which restore() would not get
    // to see the entry.
    runTask(store->write(QStringLiteral(R"({"access_token":"s-1","user_id":"11","tenant_id":"22"})")));
    EXPECT_EQ(runTask(repository.restore()), identity());
    EXPECT_EQ(api.token(), QStringLiteral("s-1"));

    // In order: an id that is a number, a token with a space, a missing tenant, text that is not
    // JSON, and an array instead of an object.
    const std::vector<const char*> malformed = {
        R"({"access_token":"s-1","user_id":11,"tenant_id":"22"})",
        R"({"access_token":"s 1","user_id":"11","tenant_id":"22"})",
        R"({"access_token":"s-1","user_id":"11"})",
        R"(not json)",
        R"(["s-1"])",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        // The removal in the previous round left the flag up. This write lowers it again; without
        // that, restore() would return none and the next text would not be decoded.
        runTask(store->write(QString::fromUtf8(text)));
        EXPECT_EQ(apiFailureOf([&] { runTask(repository.restore()); }),
                  QStringLiteral("format: 本地登录信息格式不正确，请重新登录"));
        EXPECT_FALSE(stored().has_value());
        // In the first round this also shows that the token s-1, set by the good restore above, is
        // gone.
        EXPECT_FALSE(api.token().has_value());
    }
}

TEST_F(AuthFixture, RestoreBehindTheGuardFlagDecodesNothing)
{
    // Decoding this text would raise the format failure, so a result of none proves that restore()
    // stopped at the flag.
    storeRaw(QStringLiteral("garbage that would fail to decode"));
    preferences->setValue(store->restoreBlockedKey(), true);
    EXPECT_EQ(runTask(repository.restore()), std::nullopt);
    EXPECT_TRUE(stored().has_value());  // left alone, not "cleaned up"

    // Now the flag itself cannot be read. The store's StateError reaches the caller as an
    // ApiFailure with its own message, not as "no session".
    preferences->failReads = true;
    EXPECT_EQ(apiFailureOf([&] { runTask(repository.restore()); }), QStringLiteral("无法读取本地登录信息，请重试"));
}

TEST_F(AuthFixture, LogoutClearsLocallyEvenWithoutANetwork)
{
    server.on("POST", "/api/auth/logout", Answer::envelope("null"));
    runTask(store->write(QStringLiteral(R"({"access_token":"s-1","user_id":"11","tenant_id":"22"})")));
    runTask(repository.restore());
    runTask(repository.logout());
    // The request still carries the stored token, so logout must send it before it clears the
    // token.
    EXPECT_EQ(server.requestsTo("/api/auth/logout").at(0).header("Authorization"), "Bearer s-1");
    EXPECT_FALSE(stored().has_value());

    // The logout removed the entry and raised the flag, so a second session has to be written
    // before the offline case can start.
    runTask(store->write(QStringLiteral(R"({"access_token":"s-2","user_id":"11","tenant_id":"22"})")));
    runTask(repository.restore());
    server.stop();
    // Caught here rather than through apiFailureOf, because the test needs connectionFailed() and
    // not the message.
    try {
        runTask(repository.logout());
        FAIL() << "an unreachable server was reported as a logout";
    } catch (const ApiFailure& failure) {
        EXPECT_TRUE(failure.connectionFailed());
    }
    // The failure is reported to the caller, but the token, the identity and the stored entry must
    // be gone all the same.
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(repository.identity().has_value());
    EXPECT_FALSE(stored().has_value());
}

TEST_F(AuthFixture, LogoutReportsAFailedLocalDelete)
{
    server.on("POST", "/api/auth/logout", Answer::envelope("null"));
    // deleteSecret throws before it looks at the entries, so the delete fails even though this
    // test stored nothing.
    secrets->failDeletes = true;
    EXPECT_EQ(apiFailureOf([&] { runTask(repository.logout()); }), QStringLiteral("无法清除本地登录信息，请重试"));
    EXPECT_EQ(blocked(), true);  // so the entry that stayed is never restored
}

TEST_F(AuthFixture, ChangePasswordEndsTheLocalSession)
{
    server.on("PUT", "/api/me/password", Answer::envelope("null"));
    runTask(store->write(QStringLiteral(R"({"access_token":"s-1","user_id":"11","tenant_id":"22"})")));
    runTask(repository.restore());
    runTask(repository.changePassword(QStringLiteral("old"), QStringLiteral("new")));
    const auto sent = server.requestsTo("/api/me/password");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"current_password":"old","password":"new"})");
    // A successful change drops the token and the entry, so the user has to sign in again.
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(stored().has_value());

    // A refused change keeps the session.
    server.on("PUT", "/api/me/password", Answer::envelope("null", 40001, "当前密码不正确"));
    // The first half left no entry and a raised flag, so a new session is written before the
    // refused change is tried.
    runTask(store->write(QStringLiteral(R"({"access_token":"s-2","user_id":"11","tenant_id":"22"})")));
    runTask(repository.restore());
    // The server's own message comes through unchanged, and without the "format: " prefix, since a
    // refusal is an ApiFailure.
    EXPECT_EQ(apiFailureOf([&] { runTask(repository.changePassword(QStringLiteral("x"), QStringLiteral("y"))); }),
              QStringLiteral("当前密码不正确"));
    EXPECT_EQ(api.token(), QStringLiteral("s-2"));
}

TEST_F(AuthFixture, DisposeDropsEverythingLater)
{
    server.on("POST", "/api/auth/login", Answer::envelope(kLoginData));
    repository.dispose();
    // After dispose() calls end quietly with none instead of throwing.
    EXPECT_EQ(runTask(repository.login(QStringLiteral("a"), QStringLiteral("b"))), std::nullopt);
    EXPECT_EQ(runTask(repository.restore()), std::nullopt);
    // Zero requests shows that the login stopped before sending, and did not merely ignore the
    // answer.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AuthFixture, StorageOperationsTakeTurnsWhenTheSecureStorageIsSlow)
{
    // Every secure-storage step completes on a later turn, as the keychain's
    // do: without the turn a clear or a restore would run inside the save.
    secrets->completeLater = true;
    server.on("POST", "/api/auth/login", Answer::envelope(kLoginData));
    const auto journal = [&] { return secrets->journal.join(QStringLiteral(", ")).toStdString(); };

    // A clear and a restore issued while the save runs: the save finishes,
    // then the delete; the restore meets the guard flag and reads nothing.
    auto signIn = repository.login(QStringLiteral("a"), QStringLiteral("b"));
    // At this point the login answer has arrived, the guard flag is up and the write is inside its
    // 60 ms sleep, so the two calls below are made in the middle of the save.
    ASSERT_TRUE(testsupport::waitUntil([&] { return secrets->journal.contains("write begins"); }));
    auto clearing = repository.clear();
    auto restoring = repository.restore();
    // The save itself completes, but the clear issued meanwhile overtakes the sign-in, so its
    // result is none.
    EXPECT_EQ(runTask(std::move(signIn)), std::nullopt);
    runTask(std::move(clearing));
    EXPECT_EQ(runTask(std::move(restoring)), std::nullopt);
    // There is no "read begins": the restore ran after the delete, found the flag up and did not
    // ask the secret storage.
    EXPECT_EQ(journal(), "write begins, write ends, delete begins, delete ends");
    EXPECT_FALSE(stored().has_value());
    EXPECT_EQ(blocked(), true);
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(repository.identity().has_value());

    // A restore issued while a save runs reads what the save wrote, not the
    // guard flag that the save holds up meanwhile.
    secrets->journal.clear();
    auto secondSignIn = repository.login(QStringLiteral("a"), QStringLiteral("b"));
    // This relies on the journal having been emptied, as the "write begins" of the first sign-in
    // would end the wait at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return secrets->journal.contains("write begins"); }));
    auto secondRestore = repository.restore();
    EXPECT_EQ(runTask(std::move(secondSignIn)), std::nullopt);  // overtaken by the restore
    EXPECT_EQ(runTask(std::move(secondRestore)), identity());
    // The read begins after the write has ended, by which time the save has lowered the flag.
    EXPECT_EQ(journal(), "write begins, write ends, read begins, read ends");
    EXPECT_EQ(api.token(), QStringLiteral("tok-123"));
    EXPECT_EQ(blocked(), false);
}
