// The composition root over the development backend: which changes of the
// session close pushed pages or make the workspace afresh, the theme of the
// two screens, and the order of its teardown.

#include "dev_backend_app.h"
#include "scripted_update_host.h"

#include "app/core/set_once.h"
#include "app/theme/ui/theme_controller.h"
#include "foundation/ui/theme/app_theme.h"

#include "support/virtual_timers.h"

#include <atomic>
#include <thread>

using testsupport::Answer;
using testsupport::DevBackend;
using testsupport::waitUntil;

namespace {

// Sends one request and marks when its answer, of whatever kind, is in.
QCoro::Task<void> requestAndMark(foundation::ApiClient& api, QString path, std::function<void()> answered)
{
    // Success, an error status and an aborted request all fall through to the callback below. If
    // the exception left the coroutine instead, the callback would be skipped and every test
    // waiting for it would run into its timeout.
    try {
        co_await api.request(QStringLiteral("GET"), path);
    } catch (...) {
    }
    answered();
}

// Adds request helpers to the shared backend fixture. The helpers work on the running client, so a
// test calls start() and signIn() before using them.
class AppRootTest : public testsupport::DevBackendApp {
protected:
    // Counts what the server has recorded so far, so the tests take a baseline first and compare
    // with it rather than with a fixed number.
    std::size_t contextReads() const { return server.requestsTo("/api/me/context").size(); }

    // Clears the flag before sending, so one flag can serve two requests in a row. The flag is
    // captured by reference and must outlive the request. Paths omit the prefix:
    // "/probe/forbidden" here reaches the server as "/api/probe/forbidden".
    void send(const char* path, bool& answered)
    {
        answered = false;
        QCoro::connect(requestAndMark(root->state().api(), QString::fromLatin1(path), [&answered] { answered = true; }),
                       root, [] {});
    }

    void pushPage()
    {
        // The module stays open as a pushed page, so its task is not awaited. The assertion
        // expects exactly one page, which means none may be open before the call; when it fails it
        // leaves only this helper, not the calling test.
        QCoro::connect(workspace()->openModule(QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT")), root, [] {});
        ASSERT_EQ(navigator().pages().size(), 1);
    }
};

TEST_F(AppRootTest, AProfileChangeKeepsPushedPagesAndAChangeOfRightsClosesThem)
{
    start();
    signIn(DevBackend::kDemoAccount);
    app::WorkspacePage* page = workspace();
    page->selectMenu(QStringLiteral("MENU:财务收支"));
    pushPage();

    const auto snapshot = session().snapshot();
    // The ids and the phone are passed back as they were, so the nickname is what changes and the
    // rights stay the same.
    session().updateProfile(snapshot->userId, snapshot->tenantId, QStringLiteral("新昵称"), std::nullopt,
                            snapshot->phone);
    ASSERT_TRUE(waitUntil([this] { return session().snapshot()->nickname == QStringLiteral("新昵称"); }));
    // Gives a wrongly triggered close the chance to run; checking straight after the nickname
    // arrived could pass too early.
    testsupport::drainEvents();
    EXPECT_EQ(navigator().pages().size(), 1);

    // One more module: the pushed page closes, the workspace and its history stay.
    backend.setModuleGranted("PROJECT_MANAGEMENT-BOARD", "项目管理:看板", true);
    ASSERT_TRUE(waitUntil([this] { return navigator().pages().isEmpty(); }));
    // Comparing the pointer shows that the same workspace object survived, not an equal one built
    // again. Its single history entry comes from the one selectMenu call above.
    EXPECT_EQ(workspace(), page);
    EXPECT_EQ(page->state().selectedMenu(), QStringLiteral("MENU:财务收支"));
    EXPECT_EQ(page->state().backHistory().size(), 1);
}

TEST_F(AppRootTest, SignOutShowsTheLightSignInViewAndAnotherUserGetsAFreshWorkspace)
{
    // The stored choice is dark: the workspace is dark, the sign-in view never.
    preferences->values.insert(app::LocalThemePreferences::key, false);
    start();
    ASSERT_TRUE(waitUntil([] { return testsupport::shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    EXPECT_TRUE(foundation::AppTheme::current().isLight());
    signIn(DevBackend::kDemoAccount);
    EXPECT_TRUE(waitUntil([] { return !foundation::AppTheme::current().isLight(); }));
    // A QPointer turns null when its widget is deleted, which is how the end of this test tells
    // that the first user's workspace is really gone and not merely hidden.
    QPointer<app::WorkspacePage> first = workspace();
    first->selectMenu(QStringLiteral("MENU:数据分析"));
    pushPage();

    QCoro::connect(session().logout(), root, [] {});
    ASSERT_TRUE(waitUntil([] { return testsupport::shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    EXPECT_TRUE(navigator().pages().isEmpty());
    EXPECT_TRUE(foundation::AppTheme::current().isLight());
    EXPECT_EQ(workspace(), nullptr);

    signIn(DevBackend::kColleagueAccount);
    // Runs the events still pending after the sign-in before the old workspace is expected to be
    // destroyed.
    testsupport::drainEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(workspace()->state().backHistory().isEmpty());
    // The first user had left 数据分析 selected, so finding 系统管理 here shows that the selection was not
    // carried over.
    EXPECT_EQ(workspace()->state().selectedMenu(), QStringLiteral("MENU:系统管理"));
}

TEST_F(AppRootTest, AccessAnswersForTheCurrentTokenReachTheSession)
{
    server.on("GET", "/api/probe/forbidden", Answer::json(403, R"({"code":403,"message":"无权访问","data":null})"));
    server.on("GET", "/api/probe/unauthorized",
              Answer::json(401, R"({"code":20015,"message":"登录已失效","data":null})"));
    start();
    signIn(DevBackend::kDemoAccount);
    testsupport::drainEvents();

    // 403: the access snapshot is read again, the session stays.
    const std::size_t before = contextReads();
    bool answered = false;
    send("/probe/forbidden", answered);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(waitUntil([&] { return contextReads() == before + 1; }));
    EXPECT_TRUE(session().signedIn());

    // 401: the session ends and the sign-in view returns.
    send("/probe/unauthorized", answered);
    // send() has reset the flag, so this waits for the 401 and cannot be satisfied by the 403
    // answered earlier.
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(waitUntil([this] { return !session().signedIn(); }));
    EXPECT_TRUE(waitUntil([] { return testsupport::shownWidget(QStringLiteral("login-phone")) != nullptr; }));
}

TEST_F(AppRootTest, AccessAnswersForAnEarlierTokenLeaveTheNewSessionAlone)
{
    // Both answers are held at the server until the user has signed out and
    // in again: they then answer for a token that is no longer current.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Builds a handler that blocks until the flag is set. The flag is atomic because it is set
    // from the test while a handler waits on it, and shared so that each handler keeps it alive.
    // The wait is bounded: 2000 rounds of 5 ms give up after about 10 seconds, so a failed test
    // cannot block the server forever.
    const auto held = [release](int status) {
        return [release, status](const testsupport::RecordedRequest&) {
            for (int i = 0; i < 2000 && !*release; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return Answer::json(status, R"({"code":)" + std::to_string(status) + R"(,"message":"x","data":null})");
        };
    };
    server.on("GET", "/api/probe/forbidden", held(403));
    server.on("GET", "/api/probe/unauthorized", held(401));
    start();
    signIn(DevBackend::kDemoAccount);
    const std::optional<QString> earlier = root->state().api().token();
    bool forbiddenAnswered = false;
    bool unauthorizedAnswered = false;
    send("/probe/forbidden", forbiddenAnswered);
    send("/probe/unauthorized", unauthorizedAnswered);
    // Both requests must have arrived before the logout; otherwise they might not have been sent
    // with the earlier token.
    ASSERT_TRUE(waitUntil([this] {
        return !server.requestsTo("/api/probe/forbidden").empty() && !server.requestsTo("/api/probe/unauthorized").empty();
    }));

    QCoro::connect(session().logout(), root, [] {});
    ASSERT_TRUE(waitUntil([this] { return !session().signedIn(); }));
    signIn(DevBackend::kDemoAccount);
    // If the second sign-in yielded the same token, the held answers would count as current and
    // the rest of the test would prove nothing.
    ASSERT_NE(root->state().api().token(), earlier);
    testsupport::drainEvents();
    // Taken after the new sign-in has settled and before the release, so any further read would
    // come from the late answers.
    const std::size_t before = contextReads();

    *release = true;
    ASSERT_TRUE(waitUntil([&] { return forbiddenAnswered && unauthorizedAnswered; }));
    // A reaction to the late answers may follow them by a moment; 100 ms lets it show before the
    // session and the read count are checked.
    testsupport::drainEvents(std::chrono::milliseconds(100));
    EXPECT_TRUE(session().signedIn());
    EXPECT_TRUE(workspaceShown());
    EXPECT_EQ(contextReads(), before);
}

TEST_F(AppRootTest, AStartAfterAnUpdateAnnouncesTheCurrentVersionForFourSeconds)
{
    apptest::ScriptedUpdateHost host;
    // The regular check stays pending, so its answers show no toast of their own.
    host.held = {QStringLiteral("initialize"), QStringLiteral("checkForUpdates")};
    // The surrounding blanks are deliberate: the notice expected below contains the version
    // without them.
    host.answers.insert(QStringLiteral("getVersion"), foundation::CodecValue(QStringLiteral(" 2.10.0 ")));
    start(nullptr, &host.appMessenger());
    // Toast timers that only record how long each notice was to stay.
    testsupport::VirtualTimers toastTimers;
    // Must be in place before the announcement, because the duration is recorded when the toast
    // asks for its timer.
    root->findChild<foundation::AppToastHost*>()->setTimerFactory([&toastTimers] { return toastTimers.make(); });

    bool announced = false;
    QCoro::connect(root->state().announceUpdate(), root, [&announced] { announced = true; });
    ASSERT_TRUE(waitUntil([&announced] { return announced; }));
    EXPECT_EQ(toast(), QStringLiteral("已更新至 2.10.0 版本"));
    // Comparing the whole list checks the four seconds and also that no other toast asked for a
    // timer.
    EXPECT_EQ(toastTimers.delays(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(4)});

    // A version that cannot be read shows nothing.
    foundation::AppToast::dismiss(&navigator());
    testsupport::drainEvents();
    host.answers.remove(QStringLiteral("getVersion"));
    host.errors.insert(QStringLiteral("getVersion"), QStringLiteral("no version"));
    announced = false;
    QCoro::connect(root->state().announceUpdate(), root, [&announced] { announced = true; });
    ASSERT_TRUE(waitUntil([&announced] { return announced; }));
    testsupport::drainEvents();
    EXPECT_EQ(toast(), QString());
    // Still the one delay of the first announcement: the failed read did not even start a toast
    // briefly.
    EXPECT_EQ(toastTimers.delays().size(), 1U);
}

TEST_F(AppRootTest, AReturnToTheForegroundReloadsTheAccessSnapshot)
{
    start();
    signIn(DevBackend::kDemoAccount);
    const auto reads = [this] { return server.requestsTo("/api/me/context").size(); };
    const std::size_t before = reads();
    // The first activation is the start itself; a return after leaving reloads.
    root->state().didChangeAppLifecycleState(Qt::ApplicationActive);
    // Without this the unchanged count would prove little, since a reload could still be waiting
    // in the event loop.
    testsupport::drainEvents();
    EXPECT_EQ(reads(), before);
    root->state().didChangeAppLifecycleState(Qt::ApplicationInactive);
    root->state().didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(waitUntil([&] { return reads() == before + 1; }));
}

TEST_F(AppRootTest, AnInstallChosenInTheUpdateDialogSaysTheClientWillRestart)
{
    start();
    signIn(DevBackend::kDemoAccount);
    // The choice is optional and may be empty even once the dialog has finished, so a separate
    // flag marks the completion.
    std::optional<app::ClientUpdateChoice> answer;
    bool answered = false;
    QCoro::connect(root->state().promptUpdate(QStringLiteral("2.10.0")), root,
                   [&](std::optional<app::ClientUpdateChoice> choice) {
                       answer = choice;
                       answered = true;
                   });
    ASSERT_TRUE(waitUntil([] { return testsupport::shownWidget(QStringLiteral("client-update-install")) != nullptr; }));
    QTest::mouseClick(testsupport::shownWidget(QStringLiteral("client-update-install")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&answered] { return answered; }));
    EXPECT_EQ(answer, app::ClientUpdateChoice::install);
    EXPECT_EQ(toast(), QStringLiteral("正在准备更新，完成后将自动重启"));
}

// A window that only records what the controller did with it.
struct RecordingWindow final : app::DesktopWindow {
    void prepare(const app::WindowShowOptions&) override {}
    QRectF bounds() const override { return QRectF(0, 0, 800, 600); }
    void setBounds(const QRectF&) override {}
    bool isMaximized() const override { return false; }
    bool isMinimized() const override { return false; }
    bool isFullScreen() const override { return false; }
    void maximize() override {}
    void setPreventClose(bool) override {}
    // Setting an empty listener is taken as the controller detaching from its window. That moment
    // is reported through onReleased, which may itself be unset.
    void setListener(std::function<void(app::WindowEvent)> listener) override
    {
        if (!listener && onReleased) {
            onReleased();
        }
    }
    void show() override {}
    void focus() override {}
    void destroy() override {}
    std::function<void()> onReleased;  // the controller let go of the window
};

TEST_F(AppRootTest, DisposalReleasesTheWindowControllerFirstAndClosesTheApiClientLast)
{
    // What had been released at two moments: when the window controller let
    // go of its window, and when the API client's close aborted a request.
    struct Released {
        bool session = false;
        bool theme = false;
        bool api = false;
        bool operator==(const Released&) const = default;
    };
    // Reads the live state at each call, so the same lambda gives a different picture depending on
    // the moment at which it is called.
    const auto released = [this] {
        return Released{session().disposed(), root->state().theme().disposed(), root->state().api().isClosed()};
    };
    std::optional<Released> atWindow;
    std::optional<Released> atApiClose;

    auto window = std::make_unique<RecordingWindow>();
    window->onReleased = [&] { atWindow = released(); };
    auto controller = std::make_unique<app::DesktopWindowController>(
        std::move(window), *preferences, QStringLiteral("placement"), nullptr, [](const QString&) {});
    // Ownership moves into start(), so a plain pointer is kept. It is read after dispose(), which
    // relies on the controller being disposed by then but not yet destroyed.
    app::DesktopWindowController* kept = controller.get();
    // This request never gets an answer, so what ends it in this test is the closing of the API
    // client.
    server.on("GET", "/api/probe/held", Answer::hang());
    start(std::move(controller));
    signIn(DevBackend::kDemoAccount);
    // The abort resumes the coroutine, which swallows the exception and calls the lambda. The
    // snapshot is therefore taken while the teardown is still running, not after it.
    QCoro::connect(requestAndMark(root->state().api(), QStringLiteral("/probe/held"), [&] { atApiClose = released(); }),
                   root, [] {});
    // The request has to be in flight before the disposal, or there would be nothing for the close
    // to abort.
    ASSERT_TRUE(waitUntil([this] { return !server.requestsTo("/api/probe/held").empty(); }));

    root->state().dispose();
    EXPECT_TRUE(kept->isDisposed());
    ASSERT_TRUE(atWindow.has_value());
    // Nothing else had been released when the window was let go, which places the controller
    // first.
    EXPECT_EQ(*atWindow, (Released{false, false, false}));
    ASSERT_TRUE(atApiClose.has_value());  // resumed inside close()
    // Session and theme were already disposed when the request was aborted, and the client already
    // reported itself closed, which places it last.
    EXPECT_EQ(*atApiClose, (Released{true, true, true}));
    root->state().dispose();  // a second time changes nothing
}

TEST(SetOnce, AMemberIsSetExactlyOnceAndReadOnlyAfter)
{
    app::SetOnce<int> member("member");
    EXPECT_THROW(member.get(), authentication::StateError);
    member.set(std::make_unique<int>(7));
    EXPECT_EQ(*member, 7);
    EXPECT_THROW(member.set(std::make_unique<int>(8)), authentication::StateError);
    // Resetting does not make the member settable again: the set(9) that follows must throw just
    // as set(8) did.
    member.reset();
    EXPECT_THROW(member.set(std::make_unique<int>(9)), authentication::StateError);
}

} // namespace
