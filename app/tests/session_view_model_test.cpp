/*
 * Drives the session view model through sign-in, restore, access reloads, password changes and its
 * various ends, and checks what it shows, stores and sends. Requests go through the real API
 * client to a loopback server; a route set with `server->on` replaces the development backend's
 * answer for that path. Clock and timers are virtual: a test reads the delay that was asked for
 * and fires the timer by hand. The request log grows for the length of a test, so counts include
 * the sign-in or are taken relative to an earlier reading. The last two tests need no server.
 */
#include "app/session/session_view_model.h"

#include "authentication/auth_repository.h"
#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "authorization/access_repository.h"
#include "authorization/workspace_modules.h"

#include "foundation/core/api_client.h"
#include "foundation/core/app_time.h"
#include "foundation/core/preferences.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/signed_in_session.h"
#include "support/virtual_timers.h"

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

// The ids are the ones storeSession() writes, so a restored session and its scripted context name
// the same user and tenant. Both permissions end in .READ; the tests that take all access away
// replace the whole list.
const char* kDemoContext = R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","phone":"13800138000",
  "tenant_name":"演示公司","administrator":true,"super_administrator":false,
  "permissions":["FINANCE_MANAGEMENT-BUSINESS_FLOW.READ","SYSTEM_USER_MANAGEMENT.READ"]})";
const char* kDemoModules = R"([{"id":"1","module_code":"FINANCE_MANAGEMENT-BUSINESS_FLOW","module_name":"财务收支:收支流水"},
  {"id":"2","module_code":"SYSTEM_MANAGEMENT-USER_MANAGEMENT","module_name":"系统管理:员工账号"}])";

// Parsed anew for each call, so an edit made for one answer does not carry over into the next.
nlohmann::ordered_json demoContext()
{
    return nlohmann::ordered_json::parse(kDemoContext);
}

// Works on its own copy of the answer, so the same answer can be used elsewhere without the delay.
Answer delayed(Answer answer, std::chrono::milliseconds delay)
{
    answer.delay = delay;
    return answer;
}

// Sends all the frames in one chunk without delay. With keepOpen the stream then stays up; without
// it the stream ends, which the session takes as a lost connection.
Answer eventStream(const std::string& frames, bool keepOpen)
{
    Answer answer;
    answer.contentType = "text/event-stream";
    answer.chunks = std::vector<testsupport::Chunk>{{frames, 0ms}};
    answer.keepOpen = keepOpen;
    return answer;
}

// Turns an absent text into a visible marker, so a table of cases can state "no message" in a
// plain QString column and a failed comparison prints it.
QString text(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("<none>"));
}

// The session over the real repositories and API client, against a loopback
// server that runs the development backend unless a test scripts a route.
struct SessionFixture : ::testing::Test, testsupport::SignedInSession<SessionViewModel> {
    // A short receive limit: an answer that never comes is the unreachable server->
    SessionFixture() : SignedInSession(foundation::ApiTimeouts{2000ms, 600ms, 600ms}) {}

    // The clock the session reads through options.now. It stands still unless a test moves it, so
    // delays worked out from it can be compared exactly.
    Instant now = foundation::AppTime::parseInstant(QStringLiteral("2026-12-31T08:00:00Z"));
    testsupport::VirtualTimers timers;
    // These three pointers are borrowed: SetUp() hands the timers themselves to the session's
    // options. Through them a test reads the requested delays and fires a timer without waiting.
    testsupport::VirtualTimers::Timer* accessTimer = nullptr;
    testsupport::VirtualTimers::Timer* restoreTimer = nullptr;
    testsupport::VirtualTimers::Timer* reconnectTimer = nullptr;

    void SetUp() override
    {
        SessionOptions options;
        options.now = [this] { return now; };
        auto accessShot = timers.make();
        auto restoreShot = timers.make();
        auto reconnectShot = timers.make();
        // The addresses have to be taken before the moves below, which leave the local handles
        // empty.
        accessTimer = accessShot.get();
        restoreTimer = restoreShot.get();
        reconnectTimer = reconnectShot.get();
        options.accessTimer = std::move(accessShot);
        options.restoreRetryTimer = std::move(restoreShot);
        // A constant instead of chance, so that nothing the event stream draws at random differs
        // between runs.
        options.events.random = [] { return 0; };
        options.events.retryTimer = std::move(reconnectShot);
        open(std::move(options));
    }

    // A session stored by an earlier run; the backend does not know its
    // token, so the tests that restore it script the access and the events.
    void storeSession(const char* token = "dev-stored")
    {
        server->on("GET", "/api/events", eventStream("event: ready\ndata: {}\n\n", true));
        preferences->values.clear();  // as after a write that succeeded
        // The token is spliced into the JSON as it is, so it must hold no quote or backslash.
        secrets->entries.insert(store->storageKey(), QString::fromUtf8(R"({"access_token":")") +
                                                         QString::fromUtf8(token) +
                                                         QString::fromUtf8(R"(","user_id":"10001","tenant_id":"20001"})"));
    }

    // Counts from the start of the test, so a test compares it with an earlier reading or adds the
    // load of its own signIn().
    std::size_t contextLoads() const { return server->requestsTo("/api/me/context").size(); }
    std::string tokenOf(const testsupport::RecordedRequest& request) const
    {
        // Gives the whole header, "Bearer " included, and an empty string when the request had
        // none.
        return request.header("Authorization").value_or("");
    }
    // Waits until the session has taken in everything that is on its way.
    void settle(std::function<bool()> condition)
    {
        // A timeout here leaves only this helper: the test is marked as failed but goes on with
        // its next line. The short drain afterwards gives a stray event or request the chance to
        // show up.
        ASSERT_TRUE(waitUntil(condition));
        testsupport::drainEvents(30ms);
    }

    // Scripts the access endpoints with the demo user's context, changed by `edit`.
    void scriptAccess(std::function<void(nlohmann::ordered_json&)> edit = {})
    {
        // The handler keeps its own copy of `edit`, since it answers requests after scriptAccess()
        // has returned.
        server->on("GET", "/api/me/context", [edit](const testsupport::RecordedRequest&) {
            nlohmann::ordered_json context = demoContext();
            if (edit) {
                edit(context);
            }
            return Answer::envelope(context.dump());
        });
        // A load of the access asks for the modules as well as the context, so both routes are
        // scripted together.
        server->on("GET", "/api/me/modules", Answer::envelope(kDemoModules));
    }
};

} // namespace

TEST_F(SessionFixture, SignInLoadsTheSnapshotStoresTheSessionAndConnectsTheEvents)
{
    std::vector<QString> seen;
    // Subscribed before the sign-in, as the "ready" that follows the connection could otherwise be
    // missed.
    const auto unsubscribe =
        session->subscribeEvents([&](const foundation::SseEvent& event) { seen.push_back(event.name); });
    signIn();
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
    // rfind with position 0 can match only at the start, so a result of 0 means that the header
    // begins with this prefix.
    EXPECT_EQ(server->requestsTo("/api/events").at(0).header("Authorization").value_or("").rfind("Bearer dev-", 0), 0u);
    unsubscribe();
}

TEST_F(SessionFixture, RestoreSignsInWithTheStoredSession)
{
    // A session that an earlier run of the app stored.
    const foundation::Json login = runTask(api.request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        foundation::Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}}));
    // The temporary string lives until storeSession() has returned, and by then the token has been
    // copied into the stored entry.
    storeSession(login["access_token"].get<std::string>().c_str());
    runTask(session->restore());
    ASSERT_TRUE(session->signedIn());
    EXPECT_FALSE(session->restoring());
    EXPECT_FALSE(session->busy());
    // This is the development backend's tenant name, not the one in kDemoContext: the access was
    // loaded from the backend with the restored token.
    EXPECT_EQ(session->snapshot()->tenantName, QStringLiteral("Tellwick 演示公司"));
    EXPECT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    EXPECT_EQ(server->requestsTo("/api/events").at(0).header("Authorization"), "Bearer " + login["access_token"].get<std::string>());
}

// Nothing here asks for a reload. Withdrawing the module at the backend has to reach the session
// over the event stream, which is why the stream must be up first.
TEST_F(SessionFixture, AccessChangedReloadsTheSnapshot)
{
    signIn();
    ASSERT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    const auto before = session->snapshot();
    ASSERT_TRUE(authorization::readableWorkspaceModule(*before, QStringLiteral("WORK_TASK-TODO")));
    backend.setModuleGranted("WORK_TASK-TODO", "工作任务:待办事项", false);
    // An idle session would satisfy the second half before the announcement has even arrived, so
    // the changed snapshot is awaited as well.
    settle([&] { return session->snapshot() != before && !session->refreshingAccess(); });
    EXPECT_TRUE(session->signedIn());
    EXPECT_FALSE(authorization::readableWorkspaceModule(*session->snapshot(), QStringLiteral("WORK_TASK-TODO")));
    // One load for the sign-in, one for the announced change.
    EXPECT_EQ(contextLoads(), 2u);
}

// A reload already running when a change is announced may have read the old access. Its answer is
// therefore discarded, and one further reload covers all the announcements that came in meanwhile:
// seven events lead to two loads, not seven.
TEST_F(SessionFixture, AccessChangesDuringAReloadJoinOneMoreReloadWhoseResultWins)
{
    signIn();
    ASSERT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    std::atomic<int> calls{0};
    // The 400 ms of the first answer stay below the 600 ms limit set by the fixture, so the held
    // reload is slow but does not fail.
    server->on("GET", "/api/me/context", [&calls](const testsupport::RecordedRequest&) {
        nlohmann::ordered_json context = demoContext();
        const bool first = calls++ == 0;
        context["nickname"] = first ? "旧名字" : "新名字";
        // The first reload is held while the announcements arrive.
        return delayed(Answer::envelope(context.dump()), first ? 400ms : 0ms);
    });
    const std::size_t modulesBefore = server->requestsTo("/api/me/modules").size();
    server->on("GET", "/api/me/modules", Answer::envelope(kDemoModules));
    backend.publish("access.changed", nlohmann::ordered_json::object());
    // The first reload has to be at the server before the six announcements follow; otherwise they
    // might not meet a running reload and the count would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    for (int i = 0; i < 6; ++i) {
        backend.publish("access.changed", nlohmann::ordered_json::object());
    }
    settle([&] { return calls == 2 && !session->refreshingAccess(); });
    EXPECT_EQ(session->snapshot()->nickname, QStringLiteral("新名字"));  // the held answer was dropped
    // Leaves time for a third reload to show itself, as it would if the announcements were worked
    // off one by one.
    testsupport::drainEvents(300ms);
    EXPECT_EQ(calls, 2);
    // The discarded reload asked for the modules too, hence two more requests and not one.
    EXPECT_EQ(server->requestsTo("/api/me/modules").size(), modulesBefore + 2);
    EXPECT_EQ(session->snapshot()->nickname, QStringLiteral("新名字"));
    EXPECT_FALSE(session->refreshingAccess());

    // A change announced after the reload ended starts a reload of its own.
    backend.publish("access.changed", nlohmann::ordered_json::object());
    settle([&] { return calls == 3 && !session->refreshingAccess(); });
    EXPECT_EQ(server->requestsTo("/api/me/modules").size(), modulesBefore + 3);
}

// Each row signs in again on the same session, which also shows that a new sign-in can follow an
// ended one. Only REPLACED has a notice of its own; the other rows read as expired.
TEST_F(SessionFixture, SessionEndedShowsItsReasonAndEndsTheSessionHere)
{
    const struct {
        const char* reason;
        QString notice;
    } cases[] = {
        {"REPLACED", SessionTexts::replaced},
        {"REVOKED", SessionTexts::expired},
        {"", SessionTexts::expired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<QString> seen;
        const auto unsubscribe =
            session->subscribeEvents([&](const foundation::SseEvent& event) { seen.push_back(event.name); });
        signIn();
        ASSERT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
        backend.endSessions(c.reason);
        settle([&] { return !session->signedIn(); });
        EXPECT_EQ(text(session->message()), c.notice);
        EXPECT_FALSE(session->snapshot());
        EXPECT_FALSE(api.token().has_value());
        EXPECT_FALSE(stored());
        EXPECT_FALSE(session->eventsConnected());
        // The other listeners hear of the lost stream too.
        ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back() == QStringLiteral("disconnected"); }));
        // Index 0 holds the "ready" of this round's stream, as the list starts empty for each row.
        EXPECT_EQ(seen[1], QStringLiteral("session.ended"));
        unsubscribe();
    }
}

// Both answers carry the HTTP status 401, so it is the code in the body that picks the notice:
// 20015 reads as replaced, 401 as expired.
TEST_F(SessionFixture, AStreamRefusedWith401ExpiresWithItsCode)
{
    const struct {
        int code;
        QString notice;
    } cases[] = {{20015, SessionTexts::replaced}, {401, SessionTexts::expired}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        server->on("GET", "/api/events", testsupport::failureAnswer(401, c.code, "登录已失效"));
        signIn();
        settle([&] { return !session->signedIn(); });
        EXPECT_EQ(text(session->message()), c.notice);
        EXPECT_FALSE(stored());
        EXPECT_FALSE(reconnectTimer->active());  // no reconnecting after a refusal
    }
}

// The delay is the time left until next_access_change_at plus one second, at least one second and
// at most a day. So 90 s ahead gives 91 s, 300 s ago gives 1 s, and 72 h gives 86400 s instead of
// 259201 s.
TEST_F(SessionFixture, TheAnnouncedAccessChangeReloadsAtItsInstant)
{
    const struct {
        std::chrono::seconds ahead;
        std::chrono::milliseconds wait;
    } cases[] = {
        {90s, 91s},             // one second after the instant
        {-300s, 1s},            // already past: soon
        {72h, 86400s},          // three days: at most a day
        {0s, 1s},
    };
    signIn();
    EXPECT_FALSE(accessTimer->active());  // nothing announced
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead.count());
        const QString at = foundation::AppTime::toApi(now + c.ahead);
        scriptAccess([at](nlohmann::ordered_json& context) { context["next_access_change_at"] = at.toStdString(); });
        // Two loads follow this reading: the explicit refresh and the one started by the timer.
        const std::size_t loads = contextLoads();
        runTask(session->refreshAccess(true));
        ASSERT_TRUE(accessTimer->active());
        EXPECT_EQ(accessTimer->delays().back(), c.wait);
        // The timer's reload schedules again from what it loaded.
        now += c.ahead;
        // The clock now stands at the announced instant and the answer still names it: nothing
        // left plus one second gives the 1000 ms expected below.
        accessTimer->fire();
        settle([&] { return contextLoads() == loads + 2 && !session->refreshingAccess(); });
        EXPECT_TRUE(accessTimer->active());
        EXPECT_EQ(accessTimer->delays().back(), 1000ms);  // the same instant, now reached
    }
}

// A reload that fails is no reason to sign out: the session stays, the failure is shown, and the
// timer that otherwise waits for an announced change is set to 30 seconds for the retry.
TEST_F(SessionFixture, AFailedReloadKeepsTheSessionAndRetriesAfter30Seconds)
{
    signIn();
    server->on("GET", "/api/me/context", testsupport::failureAnswer(500, 500, "服务暂不可用"));
    runTask(session->refreshAccess());
    EXPECT_TRUE(session->signedIn());
    EXPECT_EQ(text(session->message()), QStringLiteral("服务暂不可用"));
    EXPECT_FALSE(session->refreshingAccess());
    ASSERT_TRUE(accessTimer->active());
    EXPECT_EQ(accessTimer->delays().back(), 30000ms);
    // Replaces the failing route, so the retry succeeds and has to clear the message of the
    // failure.
    scriptAccess();
    accessTimer->fire();
    settle([&] { return !session->refreshingAccess(); });
    EXPECT_FALSE(session->message().has_value());
    EXPECT_TRUE(session->signedIn());
    // Back in the foreground: one more reload.
    const std::size_t loads = contextLoads();
    runTask(session->resumeSession());
    EXPECT_EQ(contextLoads(), loads + 1);
}

// The "ready" of a first connection follows a fresh load and needs no other. After a gap an
// access.changed may have been missed, so the next "ready" does reload. The sign-in and that
// reload make two loads.
TEST_F(SessionFixture, AReturningStreamReloadsOnceAfterItWasLost)
{
    // The first stream ends right after "ready"; the second stays.
    server->onSequence("GET", "/api/events", {eventStream("event: ready\ndata: {}\n\n", false),
                                             eventStream("event: ready\ndata: {}\n\n", true)});
    signIn();
    ASSERT_TRUE(waitUntil([&] { return reconnectTimer->active(); }));
    EXPECT_EQ(contextLoads(), 1u);  // neither the first "ready" nor the loss reloads
    // Reconnecting waits for this timer, so the second stream of the sequence is not asked for
    // before this point.
    reconnectTimer->fire();
    settle([&] { return contextLoads() == 2 && !session->refreshingAccess(); });
    EXPECT_TRUE(session->eventsConnected());
    testsupport::drainEvents(50ms);
    EXPECT_EQ(contextLoads(), 2u);
}

// A .WRITE permission alone makes no module readable, so the reload ends the session instead of
// keeping it with nothing to show.
TEST_F(SessionFixture, LosingEveryReadableModuleSignsOutAtTheServer)
{
    signIn();
    // Kept now because the session drops its token when it ends, while the logout request must
    // still carry it.
    const std::string token = "Bearer " + api.token()->toStdString();
    scriptAccess([](nlohmann::ordered_json& context) { context["permissions"] = {"SYSTEM_USER_MANAGEMENT.WRITE"}; });
    runTask(session->refreshAccess(true));
    // The refresh may be over before the logout request has reached the server, so the request
    // itself is awaited.
    settle([&] { return !server->requestsTo("/api/auth/logout").empty(); });
    EXPECT_FALSE(session->signedIn());
    EXPECT_EQ(text(session->message()), SessionTexts::denied);
    EXPECT_EQ(text(session->loginRequestError()), SessionTexts::denied);
    EXPECT_EQ(tokenOf(server->requestsTo("/api/auth/logout").at(0)), token);
    EXPECT_FALSE(stored());
}

// The login succeeds at the backend, and only then does the access turn out to be empty. The
// session it made there has to be logged out again, or activeSessions() would not come back to
// zero.
TEST_F(SessionFixture, ASignInWithoutAnyReadableModuleLeavesNothingBehind)
{
    scriptAccess([](nlohmann::ordered_json& context) { context["permissions"] = nlohmann::ordered_json::array(); });
    // The blanks round the account are there to be trimmed: the last check looks for "demo"
    // without them in the request body.
    runTask(session->signIn(QStringLiteral(" demo "), QString::fromUtf8(DevBackend::kDefaultDemoPassword)));
    EXPECT_FALSE(session->signedIn());
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(text(session->loginRequestError()), SessionTexts::denied);
    ASSERT_EQ(server->requestsTo("/api/auth/logout").size(), 1u);
    EXPECT_EQ(backend.activeSessions(), 0u);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(api.token().has_value());
    EXPECT_EQ(server->requestsTo("/api/auth/login").at(0).body.find(R"("account":"demo")") != std::string::npos, true);
}

// A password change that succeeds ends the session anyway and gives the more fitting reason, so a
// 401 arriving meanwhile is held back. If the change fails, the 401 takes effect after it and the
// notice is the expired one.
TEST_F(SessionFixture, A401DuringAPasswordChangeWaitsForIt)
{
    const struct {
        Answer answer;
        QString notice;
        bool changed;
    } cases[] = {
        {delayed(Answer::envelope("null"), 200ms), SessionTexts::passwordChanged, true},
        {delayed(testsupport::failureAnswer(400, 20014, "当前密码不正确"), 200ms), SessionTexts::expired, false},
    };
    for (const auto& c : cases) {
        server->on("PUT", "/api/me/password", c.answer);
        signIn();
        std::optional<bool> result;
        // The coroutine reaches `result` through this closure, so the closure is kept in a named
        // variable until the task has finished.
        auto change = [&]() -> QCoro::Task<void> {
            QCoro::Task<bool> changing =
                session->changePassword(QStringLiteral("Corvane2026"), QStringLiteral("Better2027"));
            result = co_await std::move(changing);
        };
        // A QCoro task runs at once up to its first suspension, so the change is already under way
        // when busy() is checked.
        auto running = change();
        EXPECT_TRUE(session->busy());
        auto expiring = session->expireUnauthorized(401);
        EXPECT_TRUE(session->signedIn());  // waits for the change
        runTask(std::move(expiring));
        runTask(std::move(running));
        EXPECT_EQ(result, c.changed);
        EXPECT_FALSE(session->signedIn());
        EXPECT_EQ(text(session->message()), c.notice);
    }
}

// Three attempts in a row: a new password of one character is refused before any request, a wrong
// current one by the server, and the user is still signed in after both. The accepted change then
// ends the session, so that the user signs in with the new password.
TEST_F(SessionFixture, PasswordChangeChecksLocallyAndShowsTheServersRefusal)
{
    signIn();
    EXPECT_FALSE(runTask(session->changePassword(QStringLiteral("Corvane2026"), QStringLiteral("a"))));
    EXPECT_TRUE(session->passwordChangeError().has_value());
    EXPECT_TRUE(server->requestsTo("/api/me/password").empty());

    server->on("PUT", "/api/me/password", testsupport::failureAnswer(400, 20014, "当前密码不正确"));
    EXPECT_FALSE(runTask(session->changePassword(QStringLiteral("wrong"), QStringLiteral("Better2027"))));
    EXPECT_EQ(text(session->passwordChangeError()), QStringLiteral("当前密码不正确"));
    EXPECT_EQ(session->passwordChangeCode(), 20014);
    EXPECT_TRUE(session->signedIn());
    EXPECT_FALSE(session->busy());
    session->clearPasswordChangeError();
    EXPECT_FALSE(session->passwordChangeError().has_value());
    EXPECT_FALSE(session->passwordChangeCode().has_value());

    server->on("PUT", "/api/me/password", Answer::envelope("null"));
    EXPECT_TRUE(runTask(session->changePassword(QStringLiteral("Corvane2026"), QStringLiteral("Better2027"))));
    EXPECT_FALSE(session->signedIn());
    EXPECT_EQ(text(session->message()), SessionTexts::passwordChanged);
    EXPECT_FALSE(stored());
}

// The reload is sent before the edits, so its answer still has the old nickname and the phone
// 13800138000. The values set meanwhile have to win over it, the emptied phone included.
TEST_F(SessionFixture, AProfileSavedDuringAReloadSurvivesIt)
{
    signIn();
    const foundation::DomainId user(QStringLiteral("10001"));
    const foundation::DomainId tenant(QStringLiteral("20001"));
    const foundation::DomainId other(QStringLiteral("10002"));
    server->on("GET", "/api/me/context", delayed(Answer::envelope(demoContext().dump()), 200ms));
    auto reloading = session->refreshAccess(true);
    // Nothing is awaited between starting the reload and these calls, and its answer takes 200 ms,
    // so both edits land while it is running.
    session->updateProfile(user, tenant, QStringLiteral("新昵称"), QStringLiteral("https://cdn.example.com/a.png"),
                           QString());
    session->updateTenantLogo(user, tenant, QStringLiteral("https://cdn.example.com/logo.png"));
    runTask(std::move(reloading));
    EXPECT_EQ(session->snapshot()->nickname, QStringLiteral("新昵称"));
    EXPECT_EQ(session->snapshot()->avatarUrl, QStringLiteral("https://cdn.example.com/a.png"));
    EXPECT_EQ(session->snapshot()->phone, QString());
    EXPECT_EQ(session->snapshot()->tenantLogoUrl, QStringLiteral("https://cdn.example.com/logo.png"));

    // A late result for another user changes nothing.
    const auto before = session->snapshot();
    // One call differs in the user, the other in the tenant: both must match the signed-in session
    // for an update to count.
    session->updateTenantLogo(other, tenant, QStringLiteral("https://cdn.example.com/x.png"));
    session->updateProfile(user, other, QStringLiteral("x"), std::nullopt, QString());
    EXPECT_EQ(session->snapshot(), before);
}

// A logout that fails at the server still ends the session here and clears the store; the message
// then says that it was not confirmed. The 200 ms delay keeps the first logout running while the
// second is called.
TEST_F(SessionFixture, LogoutRunsOnceAndSaysWhenTheServerDidNotConfirm)
{
    signIn();
    server->on("POST", "/api/auth/logout", delayed(testsupport::failureAnswer(500, 500, "服务暂不可用"), 200ms));
    auto first = session->logout();
    auto second = session->logout();  // already signing out: nothing
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server->requestsTo("/api/auth/logout").size(), 1u);
    EXPECT_FALSE(session->signedIn());
    EXPECT_EQ(text(session->message()), SessionTexts::logoutUnconfirmed);
    EXPECT_FALSE(stored());

    signIn();
    // A confirmed logout leaves no message, and the one from the round before must be gone too.
    server->on("POST", "/api/auth/logout", Answer::envelope("null"));
    runTask(session->logout());
    EXPECT_FALSE(session->signedIn());
    EXPECT_FALSE(session->message().has_value());
}

// The waits grow from 2 to 5 to 10 seconds, and when the third retry fails no further one is
// scheduled. One restore and three retries make the four context loads counted below.
TEST_F(SessionFixture, ARestoreThatKeepsFailingWith503IsRetriedThreeTimes)
{
    storeSession();
    scriptAccess();
    // Has to come after scriptAccess(), whose context route it replaces; the modules stay
    // answered.
    server->on("GET", "/api/me/context", testsupport::failureAnswer(503, 503, "服务维护中"));
    runTask(session->restore());
    for (const auto expected : {2000ms, 5000ms, 10000ms}) {
        EXPECT_FALSE(session->signedIn());
        EXPECT_TRUE(session->restoreRecoverable());
        ASSERT_TRUE(session->restoreRetryScheduled());
        EXPECT_EQ(restoreTimer->delays().back(), expected);
        EXPECT_FALSE(session->offline());
        const std::size_t loads = contextLoads();
        // Each firing leads to one more load, and its failure sets the delay that the next round
        // reads.
        restoreTimer->fire();
        EXPECT_TRUE(session->restoring());
        settle([&] { return contextLoads() == loads + 1 && !session->busy(); });
    }
    EXPECT_EQ(contextLoads(), 4u);
    EXPECT_FALSE(session->restoreRetryScheduled());
    EXPECT_EQ(text(session->restoreError()), QStringLiteral("服务维护中"));
    EXPECT_TRUE(stored());  // the session is kept for a later try

    // The user's retry starts the count again.
    runTask(session->retryRestore());
    EXPECT_TRUE(session->restoreRetryScheduled());
    EXPECT_EQ(restoreTimer->delays().back(), 2000ms);

    scriptAccess();
    restoreTimer->fire();
    settle([&] { return !session->busy(); });
    EXPECT_TRUE(session->signedIn());
    EXPECT_FALSE(session->restoreRetryScheduled());
    EXPECT_FALSE(session->restoreError().has_value());
}

// No answer within the receive limit counts as offline and not as a failure of the server, so
// restoreError() stays empty here, where a 503 fills it. The retries start with the same 2
// seconds.
TEST_F(SessionFixture, ARestoreThatCannotReachTheServerIsOfflineAndRetried)
{
    storeSession();
    scriptAccess();
    server->on("GET", "/api/me/context", Answer::hang());
    runTask(session->restore());
    EXPECT_TRUE(session->offline());
    EXPECT_FALSE(session->restoreError().has_value());
    EXPECT_TRUE(session->restoreRetryScheduled());
    EXPECT_EQ(restoreTimer->delays().back(), 2000ms);

    // "刷新" while a restore may be retried restores again at once.
    scriptAccess();
    runTask(session->recheckNetwork());
    EXPECT_TRUE(session->signedIn());
    EXPECT_FALSE(session->offline());
}

// Neither refusal is retried, and both clear the store. After a 401 the server no longer accepts
// the token, so there is nothing to log out; after a 403 one logout is sent.
TEST_F(SessionFixture, ARestoreRefusedWith401Or403StopsThere)
{
    const struct {
        int status;
        QString notice;
        std::size_t logouts;
    } cases[] = {{401, SessionTexts::expired, 0}, {403, SessionTexts::denied, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        storeSession();
        scriptAccess();
        server->on("GET", "/api/me/context", testsupport::failureAnswer(c.status, c.status, "拒绝"));
        // The request log carries over from the row before, so the logouts are counted from this
        // reading.
        const std::size_t logouts = server->requestsTo("/api/auth/logout").size();
        runTask(session->restore());
        // For the 401 row this holds at once; the drain inside settle() then leaves a moment for
        // an unwanted logout to appear.
        settle([&] { return server->requestsTo("/api/auth/logout").size() == logouts + c.logouts; });
        EXPECT_FALSE(session->signedIn());
        EXPECT_FALSE(session->restoring());
        EXPECT_FALSE(session->busy());
        EXPECT_EQ(text(session->message()), c.notice);
        EXPECT_FALSE(session->restoreRecoverable());
        EXPECT_FALSE(session->restoreRetryScheduled());
        EXPECT_FALSE(stored());
    }
}

// With nothing stored the restore stays silent: no message and no request. An entry that cannot be
// read is treated like an expired session and removed, so the next start does not meet it again.
TEST_F(SessionFixture, RestoreWithNothingOrSomethingMalformedStored)
{
    runTask(session->restore());
    EXPECT_FALSE(session->signedIn());
    EXPECT_FALSE(session->busy());
    EXPECT_FALSE(session->message().has_value());
    EXPECT_EQ(server->requestCount(), 0u);

    secrets->entries.insert(store->storageKey(), QStringLiteral("{not json"));
    runTask(session->restore());
    EXPECT_EQ(text(session->message()), SessionTexts::expired);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(session->restoreRetryScheduled());
}

// A rejected password shows only through passwordRejected(), without a message. It is recognised
// by the code 20003 or, in a 400, by the text: "账号或密码错误" contains 密码错误, while the text of the
// first row does not and is decided by its code.
TEST_F(SessionFixture, SignInFailuresLandWhereTheSignInViewLooks)
{
    const struct {
        const char* name;
        Answer answer;
        bool passwordRejected;
        QString message;
        QString requestError;
    } cases[] = {
        {"code 20003", testsupport::failureAnswer(400, 20003, "用户名或密码不正确"), true, "<none>", "<none>"},
        {"400 with 密码错误", testsupport::failureAnswer(400, 40001, "账号或密码错误"), true, "<none>", "<none>"},
        {"400 otherwise", testsupport::failureAnswer(400, 40009, "账号已停用"), false, "账号已停用", "<none>"},
        {"elsewhere", testsupport::failureAnswer(400, 20015, "已在别处登录"), false, SessionTexts::replaced, "<none>"},
        {"server down", testsupport::failureAnswer(503, 503, "服务维护中"), false, "服务维护中", "服务维护中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->on("POST", "/api/auth/login", c.answer);
        runTask(session->signIn(QStringLiteral("demo"), QStringLiteral("whatever")));
        EXPECT_FALSE(session->signedIn());
        EXPECT_FALSE(session->busy());
        EXPECT_EQ(session->passwordRejected(), c.passwordRejected);
        EXPECT_EQ(text(session->message()), c.message);
        EXPECT_EQ(text(session->requestError()), c.requestError);
        EXPECT_FALSE(session->offline());
    }
    // The last row was the 503: its text is in message() and requestError(), yet loginNotice() is
    // empty. The replaced sign-in that follows does fill it.
    EXPECT_EQ(text(session->loginNotice()), "<none>");
    server->on("POST", "/api/auth/login", testsupport::failureAnswer(400, 20015, "已在别处登录"));
    runTask(session->signIn(QStringLiteral("demo"), QStringLiteral("whatever")));
    EXPECT_EQ(text(session->loginNotice()), SessionTexts::replaced);

    // Without an answer the session goes offline, and the notice of the attempt before is cleared.
    server->on("POST", "/api/auth/login", Answer::hang());
    runTask(session->signIn(QStringLiteral("demo"), QStringLiteral("whatever")));
    EXPECT_TRUE(session->offline());
    EXPECT_FALSE(session->message().has_value());
}

// Each attempt has one thing wrong, so the error can be put down to it: a blank account, then two
// different passwords beside a full phone number, then a short number beside matching passwords.
TEST_F(SessionFixture, LocalChecksSendNothing)
{
    runTask(session->signIn(QStringLiteral("  "), QStringLiteral("pw")));
    EXPECT_EQ(text(session->accountError()), SessionTexts::accountRequired);
    runTask(session->signIn(QStringLiteral("newcomer"), QStringLiteral("Welcome2026"), QStringLiteral("13900139000"),
                            QStringLiteral("Welcome2027")));
    EXPECT_EQ(text(session->requestError()), SessionTexts::passwordsDiffer);
    EXPECT_FALSE(session->message().has_value());
    runTask(session->signIn(QStringLiteral("newcomer"), QStringLiteral("Welcome2026"), QStringLiteral("123"),
                            QStringLiteral("Welcome2026")));
    EXPECT_TRUE(session->phoneFieldError().has_value());
    // One count for all three attempts: none of them reached the server.
    EXPECT_EQ(server->requestCount(), 0u);
    session->clearLoginError();
    EXPECT_FALSE(session->phoneFieldError() || session->requestError() || session->accountError());
}

// The lookup tells the session that the account needs activation. The sign-in with phone and
// repeated password then goes to the activate endpoint and ends signed in, without a separate
// login by the user.
TEST_F(SessionFixture, ActivationOfANewAccountSignsIn)
{
    runTask(session->lookupAccount(QStringLiteral(" newcomer ")));
    EXPECT_EQ(session->loginAccount(), QStringLiteral("newcomer"));
    EXPECT_TRUE(session->needsActivation());
    runTask(session->signIn(QStringLiteral("newcomer"), QStringLiteral("Welcome2026"), QStringLiteral(" 13900139000 "),
                            QStringLiteral("Welcome2026")));
    ASSERT_TRUE(session->signedIn());
    EXPECT_EQ(session->userId(), foundation::DomainId(QStringLiteral("10002")));
    const auto sent = nlohmann::json::parse(server->requestsTo("/api/auth/activate").at(0).body);
    // The phone is sent without the blanks typed round it.
    EXPECT_EQ(sent["phone"], "13900139000");
}

// The refusal may mean that what the first lookup said no longer holds, so the session asks a
// second time. Only the activate route is scripted here: the backend still has the account as not
// activated, hence needsActivation() holds afterwards.
TEST_F(SessionFixture, AFailedActivationLooksTheAccountUpAgain)
{
    server->on("POST", "/api/auth/activate", testsupport::failureAnswer(400, 40002, "账号无需激活"));
    runTask(session->lookupAccount(QStringLiteral("newcomer")));
    runTask(session->signIn(QStringLiteral("newcomer"), QStringLiteral("Welcome2026"), QStringLiteral("13900139000"),
                            QStringLiteral("Welcome2026")));
    EXPECT_EQ(server->requestsTo("/api/auth/lookup").size(), 2u);
    EXPECT_TRUE(session->needsActivation());
    EXPECT_EQ(text(session->message()), QStringLiteral("账号无需激活"));
    EXPECT_FALSE(session->requestError().has_value());  // the account exists: shown in place
}

// Editing the account gives up the sign-in under way: busy() falls at once, without waiting for
// the answer. The token that the server sends after 200 ms must be neither used nor stored.
TEST_F(SessionFixture, TypingAnotherAccountDropsARunningSignIn)
{
    server->on("POST", "/api/auth/login",
              [](const testsupport::RecordedRequest&) {
                  return delayed(Answer::envelope(
                                     R"({"access_token":"late","token_type":"Bearer","user_id":"10001","tenant_id":"20001"})"),
                                 200ms);
              });
    runTask(session->lookupAccount(QStringLiteral("demo")));
    auto signingIn = session->signIn(QStringLiteral("demo"), QStringLiteral("Corvane2026"));
    EXPECT_TRUE(session->busy());
    session->updateLoginAccount(QStringLiteral("demo2"));
    EXPECT_FALSE(session->busy());
    EXPECT_FALSE(session->accountLookup().has_value());
    runTask(std::move(signingIn));
    testsupport::drainEvents(30ms);
    EXPECT_FALSE(session->signedIn());
    EXPECT_FALSE(api.token().has_value());
    EXPECT_FALSE(stored());
    // The late login is dropped before the step that loads the access, so there is not a single
    // context request.
    EXPECT_EQ(contextLoads(), 0u);
}

// The answer is about "demo", but the field holds "someone" by the time it arrives; keeping it
// would describe the wrong account.
TEST_F(SessionFixture, ALookupAnswerForAnEditedAccountIsDropped)
{
    server->on("POST", "/api/auth/lookup", delayed(Answer::envelope(R"({"exists":true,"password_set":true})"), 150ms));
    auto lookingUp = session->lookupAccount(QStringLiteral("demo"));
    EXPECT_TRUE(session->lookingUp());
    session->updateLoginAccount(QStringLiteral("someone"));
    runTask(std::move(lookingUp));
    EXPECT_FALSE(session->accountLookup().has_value());
    EXPECT_FALSE(session->lookingUp());

    // A lookup for the edited name works as usual after the dropped one.
    server->on("POST", "/api/auth/lookup", Answer::envelope(R"({"exists":false,"password_set":false})"));
    runTask(session->lookupAccount(QStringLiteral("someone")));
    EXPECT_TRUE(session->accountMissing());
}

// With no restore to repeat, recheckNetwork() tests the connection with a lookup for the account
// "offline". Even a 500 proves that the server can be reached, so it ends the offline state.
TEST_F(SessionFixture, TheOfflineProbe)
{
    // Offline after a lookup that got no answer.
    server->on("POST", "/api/auth/lookup", Answer::hang());
    runTask(session->lookupAccount(QStringLiteral("demo")));
    ASSERT_TRUE(session->offline());
    EXPECT_FALSE(session->requestError().has_value());

    // Reachable again, but the server fails: the panel goes, the failure shows.
    server->on("POST", "/api/auth/lookup", testsupport::failureAnswer(500, 500, "服务内部错误"));
    runTask(session->recheckNetwork());
    EXPECT_FALSE(session->offline());
    EXPECT_EQ(text(session->requestError()), QStringLiteral("服务内部错误"));
    EXPECT_FALSE(session->busy());
    // The first lookup, for "demo", is in the log as well; the probe is the latest entry.
    const auto probe = server->requestsTo("/api/auth/lookup").back();
    EXPECT_NE(probe.body.find(R"("account":"offline")"), std::string::npos);
}

TEST_F(SessionFixture, DisposedSessionDoesNothing)
{
    signIn();
    ASSERT_TRUE(waitUntil([&] { return session->eventsConnected(); }));
    int changes = 0;
    // Connected before dispose(), so a notification sent by dispose() itself would be counted too.
    QObject::connect(session.get(), &SessionViewModel::changed, [&] { ++changes; });
    session->dispose();
    // The three tasks must still come to an end after dispose(), since runTask() waits for each of
    // them.
    runTask(session->refreshAccess(true));
    runTask(session->logout());
    runTask(session->expire());
    testsupport::drainEvents(50ms);
    EXPECT_EQ(changes, 0);
    // The one load is the sign-in's; the forced refresh has added none.
    EXPECT_EQ(contextLoads(), 1u);
    EXPECT_FALSE(session->eventsConnected());
    EXPECT_TRUE(server->requestsTo("/api/auth/logout").empty());
}

// The reason is compared with its case: "REPLACED" counts, while "replaced" falls to revoked, as
// does an event without a reason. An event of another name gives no end at all.
TEST(SessionEnd, FromEvent)
{
    using foundation::SseEvent;
    EXPECT_EQ(sessionEndFromEvent(SseEvent{QStringLiteral("access.changed"), {}}), std::nullopt);
    EXPECT_EQ(sessionEndFromEvent(SseEvent{QStringLiteral("session.ended"), {{"reason", "REPLACED"}}}),
              SessionEnd::replaced);
    EXPECT_EQ(sessionEndFromEvent(SseEvent{QStringLiteral("session.ended"), {{"reason", "replaced"}}}),
              SessionEnd::revoked);
    EXPECT_EQ(sessionEndFromEvent(SseEvent{QStringLiteral("session.ended"), foundation::Json::object()}),
              SessionEnd::revoked);
}

// A null client is allowed and means a session without an event stream, so both the question about
// the connection and dispose() have to cope without one.
TEST(SessionWithoutClient, HasNoEvents)
{
    // Throws as soon as load() is called, so the test would fail if building or disposing of the
    // session loaded the access.
    struct NoAccess final : authorization::AccessRepository {
        QCoro::Task<authorization::AccessSnapshot> load() override { throw std::logic_error("unused"); }
    } access;
    foundation::ApiClient api(QStringLiteral("https://api.example.com"));
    authentication::RemoteAuthRepository auth(api, std::make_shared<authentication::SecureSessionStore>(
                                                       authentication::ClientConfiguration{
                                                           QStringLiteral("Corvane"), QStringLiteral("prod"),
                                                           QStringLiteral("2.9.19+1"),
                                                           QStringLiteral("https://api.example.com")},
                                                       std::make_shared<authentication::MemorySecretStorage>(),
                                                       std::make_shared<foundation::MemoryPreferences>()));
    SessionViewModel session(auth, access, nullptr);
    EXPECT_FALSE(session.eventsConnected());
    session.dispose();
}
