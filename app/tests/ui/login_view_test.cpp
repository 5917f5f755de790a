// The sign-in view driven as a user drives it (typing, Tab, Enter, clicks)
// against the development backend on a loopback server, through the real
// session view model, repositories and API client.
#include "app/session/session_view_model.h"
#include "app/session/ui/login_components.h"
#include "app/session/ui/login_view.h"

#include "authentication/auth_repository.h"
#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "authorization/access_repository.h"

#include "foundation/core/api_client.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/signed_in_session.h"
#include "support/virtual_timers.h"
#include "support/typing.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace app;
using testsupport::Answer;
using testsupport::DevBackend;
using testsupport::LoopbackServer;
using testsupport::runTask;
using testsupport::typeText;
using testsupport::waitUntil;

namespace {

const QString kDemo = QString::fromUtf8(DevBackend::kDemoAccount);
const QString kDemoPassword = QString::fromUtf8(DevBackend::kDefaultDemoPassword);

// Each test gets its own session over a loopback backend, then shows the view with showView() and
// works it through the small helpers below. Tests choose whether the session is restored or ended
// before or after the view appears, as that decides whether the view starts from a finished state
// or has to follow a change.
struct LoginFixture : ::testing::Test, testsupport::SignedInSession<SessionViewModel> {
    // Toast timers never advance, so a toast stays until the next one replaces it.
    testsupport::VirtualTimers timers;
    // Borrowed: the session's options take the timer itself. Kept so that a test can fire the
    // restore retry by hand instead of waiting for it.
    testsupport::VirtualTimers::Timer* restoreTimer = nullptr;
    // Owns the widgets below it through Qt's parent chain, so `host` and `view` are no longer
    // valid after a reset until showView() sets them again.
    std::unique_ptr<QWidget> window;
    foundation::AppToastHost* host = nullptr;
    LoginView* view = nullptr;

    void SetUp() override
    {
        SessionOptions options;
        auto restore = timers.make();
        // Taken before the move a few lines down; afterwards `restore` is empty and get() would
        // give null.
        restoreTimer = restore.get();
        options.accessTimer = timers.make();
        options.restoreRetryTimer = std::move(restore);
        options.events.retryTimer = timers.make();
        open(std::move(options));
    }

    // The view works with a bare pointer to the session, so the widgets go first, while the
    // session and its backend still exist.
    void TearDown() override { window.reset(); }

    // Shows the view as the root does: under a toast host, in a 1280 × 720 window.
    void showView(QSize size = QSize(1280, 720), bool workspaceLight = true)
    {
        window = std::make_unique<QWidget>();
        foundation::WorkspaceAppearance(workspaceLight).applyTo(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new foundation::AppToastHost(window.get());
        // Set before the view is made, because the view may raise a toast as soon as it appears,
        // as it does after an ended session. That toast needs a virtual timer too, or it could
        // vanish before the test reads it.
        host->setTimerFactory([this] { return timers.make(); });
        layout->addWidget(host);
        view = new LoginView(session.get());
        host->setChild(view);
        window->resize(size);
        window->show();
        // The tests ask fields for hasFocus(), which is false in a window that is not active,
        // however right the focus inside it may be.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        testsupport::drainEvents();
    }

    // Finds a field by object name and type; null if there is none. editor() uses the result
    // without a check, so it is meant for fields the form has built, while shown() is the one to
    // ask about a field that may be absent.
    LoginInput* input(const char* key) const { return view->findChild<LoginInput*>(QString::fromUtf8(key)); }
    // The inner widget that takes the focus and the keys. The LoginInput around it holds the
    // colour, the error line and the text, so tests type into one and read from the other.
    QWidget* editor(const char* key) const { return input(key)->input(); }
    LoginSubmitButton* button(const char* key = "login-submit") const
    {
        return view->findChild<LoginSubmitButton*>(QString::fromUtf8(key));
    }
    bool shown(const char* key) const
    {
        QWidget* w = view->findChild<QWidget*>(QString::fromUtf8(key));
        // False for a missing widget as well as for a hidden one or one with a hidden parent
        // inside the window, so a negative check does not tell these cases apart.
        return w && w->isVisibleTo(window.get());
    }
    // An empty string stands for no toast or one that is no longer visible, which lets tests use
    // isEmpty() for "the user was told nothing".
    QString toast() const { return host->current() && host->current()->isVisible() ? host->current()->message() : QString(); }

    // Clicks into the account field, types the account and presses Enter.
    void enterAccount(const QString& account)
    {
        // Enter starts the lookup and this returns without its answer. Callers then wait, mostly
        // for the password field to get the focus, before they type on.
        QTest::mouseClick(editor("login-phone"), Qt::LeftButton);
        typeText(editor("login-phone"), account);
        QTest::keyClick(editor("login-phone"), Qt::Key_Return);
    }

    // True once neither a request nor an account lookup runs, whatever its outcome, and false if
    // that takes too long. It is also true before anything has started, so a test that submits
    // waits for the request to reach the server first.
    bool settled()
    {
        return waitUntil([this] { return !session->busy() && !session->lookingUp(); });
    }
};

TEST_F(LoginFixture, CorrectSignInWithEnterOnly)
{
    runTask(session->restore()); // nothing stored: the form without a notice
    showView();
    EXPECT_TRUE(shown("login-phone"));
    EXPECT_FALSE(shown("login-password"));
    EXPECT_FALSE(shown("login-submit"));
    EXPECT_TRUE(toast().isEmpty());

    enterAccount(kDemo);
    // The answer moves the caret on to the password.
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    EXPECT_TRUE(shown("login-submit"));
    EXPECT_FALSE(shown("login-setup-phone"));
    EXPECT_FALSE(button()->isEnabled()); // no password yet

    typeText(editor("login-password"), kDemoPassword);
    // One bullet, U+2022, for each typed character: the length is visible and the password is not.
    EXPECT_EQ(input("login-password")->lineEdit()->displayText(), QString(kDemoPassword.size(), QChar(0x2022)));
    EXPECT_TRUE(button()->isEnabled());

    // The backend's answer is held until the running state has been seen.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The backend's own answer is fetched before the route is replaced, so that the replacement
    // can delay it and still give a real sign-in.
    const testsupport::Responder signIn = server->route("POST", "/api/auth/login");
    ASSERT_TRUE(signIn);
    server->on("POST", "/api/auth/login", [signIn, release](const testsupport::RecordedRequest& request) {
        // Runs on the server's thread while the test goes on, hence the atomic flag, shared by
        // pointer so that it outlives the test body if need be. 2000 rounds of 5 ms make about 10
        // s: a test that stops early without releasing it does not hold the server for good.
        for (int i = 0; i < 2000 && !*release; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return signIn(request);
    });
    QTest::keyClick(editor("login-password"), Qt::Key_Return);
    // The request is recorded when it arrives, before its answer is ready, so this marks the
    // moment when the form must show its running state.
    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("/api/auth/login").empty(); }));
    testsupport::drainEvents();
    // While the request runs the button says so and nothing takes input.
    EXPECT_EQ(button()->text(), QStringLiteral("登录中…"));
    EXPECT_FALSE(editor("login-phone")->isEnabled());
    EXPECT_FALSE(editor("login-password")->isEnabled());
    EXPECT_FALSE(button()->isEnabled());
    QTest::keyClick(editor("login-password"), Qt::Key_Return);  // a second Enter sends nothing
    EXPECT_FALSE(session->signedIn());
    *release = true;
    ASSERT_TRUE(waitUntil([this] { return session->signedIn(); }));
    EXPECT_TRUE(input("login-password")->text().isEmpty());
    EXPECT_TRUE(toast().isEmpty());
    // Counts over the whole test, so the second Enter pressed during the wait is covered here,
    // after it has had time to do harm.
    EXPECT_EQ(server->requestsTo("/api/auth/login").size(), 1u);
}

TEST_F(LoginFixture, EditingTheAccountForgetsTheLookupAndUnknownAccountsArePink)
{
    runTask(session->restore());
    showView();
    enterAccount(kDemo);
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    // Some text is needed in the password field, otherwise its being empty after the account is
    // edited would prove nothing.
    typeText(editor("login-password"), QStringLiteral("abc"));

    // Back to the account: typing removes the password step and its text.
    QTest::mouseClick(editor("login-phone"), Qt::LeftButton);
    QTest::keyClick(editor("login-phone"), Qt::Key_X);
    testsupport::drainEvents();
    EXPECT_FALSE(shown("login-password"));
    // Checked apart from the field being hidden: a password left behind would come back with the
    // next account.
    EXPECT_TRUE(input("login-password")->text().isEmpty());

    // Tab works like Enter in the account field: demox does not exist.
    QTest::keyClick(editor("login-phone"), Qt::Key_Tab);
    ASSERT_TRUE(settled());
    testsupport::drainEvents();
    EXPECT_EQ(toast(), QStringLiteral("用户名不存在"));
    EXPECT_EQ(input("login-phone")->params().decoration.fillColor, QColor::fromRgba(LoginAppearance::errorFill));
    // An unknown account is shown by the pink field and the toast; the line under the field is for
    // other errors and stays away.
    EXPECT_FALSE(input("login-phone")->shownError());
    EXPECT_FALSE(shown("login-password"));
}

// One way a sign-in can be refused and what the user should see of it. `status`, `code` and
// `serverMessage` matter only when `scripted` is true; the other rows leave them at 0 and "".
struct RefusalCase {
    const char* name;
    bool scripted;             // false: the backend's own refusal of a wrong password
    int status;
    int code;
    const char* serverMessage;
    const char* toast;         // what the user is told
    bool pink;                 // the password field turns pink
    const char* underField;    // the error line under the password, "" for none
};

// GoogleTest finds this by its name and signature and prints a case by its name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// LoginFixture already is a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class LoginRefusal : public LoginFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusal, ShowsWhatTheServerSaid)
{
    const RefusalCase& c = GetParam();
    if (c.scripted) {
        const std::string body = nlohmann::json{{"code", c.code}, {"message", c.serverMessage}, {"data", nullptr}}.dump();
        // Replaces the sign-in route alone. The account lookup still gets the backend's answer, so
        // the form reaches its password step in every case.
        server->on("POST", "/api/auth/login", Answer::json(c.status, body));
    }
    runTask(session->restore());
    showView();
    enterAccount(kDemo);
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    typeText(editor("login-password"), QStringLiteral("wrong1"));
    QTest::mouseClick(button(), Qt::LeftButton);
    // Comes before settled(), which would already be true if the click had not yet set the session
    // to work.
    ASSERT_TRUE(waitUntil([this] { return server->requestsTo("/api/auth/login").size() == 1; }));
    ASSERT_TRUE(settled());
    testsupport::drainEvents();

    EXPECT_FALSE(session->signedIn());
    EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
    EXPECT_EQ(input("login-password")->params().decoration.fillColor == QColor::fromRgba(LoginAppearance::errorFill),
              c.pink);
    // No error and an empty one are treated alike, so "" in the table means that nothing is
    // written under the field. For AccountLocked the server's sentence has to be there word for
    // word.
    EXPECT_EQ(input("login-password")->shownError().value_or(QString()), QString::fromUtf8(c.underField));
    EXPECT_EQ(button()->text(), QStringLiteral("登录"));
}

// The code in the answer decides as well as the status: 20003 arrives with status 200 and is still
// a wrong password, told in the client's own words and not as "凭据无效". 40003 shows the server's
// sentence twice, in the toast and under the field, without the pink. 50300 gives the toast only.
// The names become part of the test names, so they keep to letters and digits and must differ.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LoginRefusal,
    ::testing::Values(RefusalCase{"WrongPassword", false, 0, 0, "", "密码错误", true, ""},
                      RefusalCase{"WrongPasswordCode", true, 200, 20003, "凭据无效", "密码错误", true, ""},
                      RefusalCase{"AccountLocked", true, 400, 40003, "账号已被锁定，请 30 分钟后再试",
                                  "账号已被锁定，请 30 分钟后再试", false, "账号已被锁定，请 30 分钟后再试"},
                      RefusalCase{"ServerDown", true, 503, 50300, "服务暂不可用", "服务暂不可用", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginFixture, EmptyPasswordWithEnterShowsTheCheckUnderTheField)
{
    runTask(session->restore());
    showView();
    enterAccount(kDemo);
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    // Enter in the field reaches the form's own check although nothing has been typed. The check
    // answers under the field, so there is no toast and no request.
    QTest::keyClick(editor("login-password"), Qt::Key_Return);
    testsupport::drainEvents();
    EXPECT_EQ(input("login-password")->shownError(), QStringLiteral("请输入密码"));
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_TRUE(server->requestsTo("/api/auth/login").empty());
}

TEST_F(LoginFixture, AnAccountWithoutPasswordIsActivated)
{
    runTask(session->restore());
    showView();
    enterAccount(QString::fromUtf8(DevBackend::kNewcomerAccount));
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    EXPECT_TRUE(shown("login-setup-phone"));
    EXPECT_TRUE(shown("login-confirm-password"));

    // Back up to the phone with Shift+Tab, then walk the fields with Tab.
    QTest::keyClick(editor("login-password"), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(editor("login-setup-phone")->hasFocus());
    typeText(editor("login-setup-phone"), QStringLiteral("13900139000"));
    QTest::keyClick(editor("login-setup-phone"), Qt::Key_Return); // Enter moves on too
    ASSERT_TRUE(editor("login-password")->hasFocus());
    typeText(editor("login-password"), QStringLiteral("Start2027"));
    // Three fields have to be filled here, so a complete password is not enough to enable the
    // button.
    EXPECT_FALSE(button()->isEnabled()); // the confirmation is still empty
    QTest::keyClick(editor("login-password"), Qt::Key_Tab);
    ASSERT_TRUE(editor("login-confirm-password")->hasFocus());
    // Differs from the password in its last character only. The mismatch is found on Enter, before
    // anything is sent.
    typeText(editor("login-confirm-password"), QStringLiteral("Start2028"));
    QTest::keyClick(editor("login-confirm-password"), Qt::Key_Return);
    testsupport::drainEvents();
    EXPECT_EQ(toast(), QStringLiteral("两次输入的密码不一致"));
    EXPECT_TRUE(server->requestsTo("/api/auth/activate").empty());

    QTest::mouseClick(editor("login-confirm-password"), Qt::LeftButton);
    // The click may have put the caret anywhere in the text. End makes sure that Backspace removes
    // the final 8, and the 7 then turns Start2028 into Start2027.
    QTest::keyClick(editor("login-confirm-password"), Qt::Key_End);
    QTest::keyClick(editor("login-confirm-password"), Qt::Key_Backspace);
    typeText(editor("login-confirm-password"), QStringLiteral("7"));
    EXPECT_EQ(input("login-confirm-password")->text(), QStringLiteral("Start2027"));
    ASSERT_TRUE(button()->isEnabled());
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return session->signedIn(); }))
        << session->message().value_or(QStringLiteral("-")).toStdString() << " / "
        << session->requestError().value_or(QStringLiteral("-")).toStdString() << " / " << toast().toStdString();
    ASSERT_EQ(server->requestsTo("/api/auth/activate").size(), 1u);
    const auto body = nlohmann::json::parse(server->requestsTo("/api/auth/activate")[0].body);
    // The account was typed as a user name, so this number can only have come from the phone field
    // of the activation step.
    EXPECT_EQ(body.value("phone", ""), "13900139000");
}

TEST_F(LoginFixture, OfflineStartWaitsAndRecovers)
{
    // A stored session from an earlier run; then the server goes away.
    ASSERT_TRUE(runTask(auth.login(kDemo, kDemoPassword)).has_value());
    // Read while the server still exists; the one that replaces it has to listen on the same port,
    // where the client will look for it again.
    const int port = server->port();
    server->stop();
    server.reset();

    // Shown before the restore, unlike in most tests, so that the view has to change to the
    // offline panel while it is open.
    showView();
    runTask(session->restore());
    testsupport::drainEvents();
    // Offline must be told apart from refused: the stored session is kept for a later try, and the
    // form does not ask for the account again.
    ASSERT_TRUE(session->offline()) << session->restoreError().value_or(QStringLiteral("-")).toStdString() << " / "
                                    << session->message().value_or(QStringLiteral("-")).toStdString() << " signed in "
                                    << session->signedIn();
    EXPECT_TRUE(shown("login-offline-title"));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("login-offline-title"))->text(), QStringLiteral("网络未连接"));
    EXPECT_TRUE(shown("login-offline-message"));
    EXPECT_FALSE(shown("login-phone")); // only the logo and the panel
    EXPECT_TRUE(shown("login-logo"));
    EXPECT_TRUE(button("login-offline-refresh")->isEnabled());

    // The automatic retry still finds no server: the panel stays.
    ASSERT_TRUE(restoreTimer->active());
    // Plays the part of the waiting time. The server is still gone, so this also shows that a
    // failed retry leaves the panel as it was.
    restoreTimer->fire();
    ASSERT_TRUE(waitUntil([this] { return !session->busy(); }));
    testsupport::drainEvents();
    EXPECT_TRUE(shown("login-offline-title"));

    // The server is back: "刷新" restores the session.
    server = std::make_unique<LoopbackServer>(std::nullopt, port);
    // A new server knows no routes until the backend is mounted on it. The backend object has
    // outlived the old server, so the session it issued earlier is still known.
    backend.mount(*server);
    QTest::mouseClick(button("login-offline-refresh"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return session->signedIn(); }))
        << session->restoreError().value_or(QStringLiteral("-")).toStdString();
    EXPECT_FALSE(session->offline());
}

TEST_F(LoginFixture, OfflineSignInRefreshSubmitsAgain)
{
    runTask(session->restore());
    showView();
    enterAccount(kDemo);
    ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
    typeText(editor("login-password"), kDemoPassword);
    // The connection goes away before the user presses Enter.
    const int port = server->port();
    server->stop();
    QTest::keyClick(editor("login-password"), Qt::Key_Return);
    ASSERT_TRUE(settled());
    testsupport::drainEvents();
    ASSERT_TRUE(session->offline());
    EXPECT_TRUE(shown("login-offline-title"));

    // Nothing is typed again after this. The refresh button has to repeat the sign-in with the
    // account and password entered before the connection was lost, whereas in the test above it
    // restores a stored session.
    server = std::make_unique<LoopbackServer>(std::nullopt, port);
    backend.mount(*server);
    QTest::mouseClick(button("login-offline-refresh"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return session->signedIn(); }));
}

TEST_F(LoginFixture, AnEndedSessionGreetsWithItsNotice)
{
    // The session ends before there is a view. It has to keep the notice until one is shown, and
    // the view has to pick it up when it starts.
    runTask(session->expire(SessionTexts::replaced));
    showView();
    EXPECT_EQ(toast(), SessionTexts::replaced);
    EXPECT_EQ(host->current()->type(), QStringLiteral("info"));
}

TEST_F(LoginFixture, RestoringShowsItsRowThenTheNoticeOfAFailedRestore)
{
    // Puts a session in the store as an earlier run would have left it, under the key the store
    // reads from, with a token the backend did not issue. The restore therefore reaches the server
    // and is turned down.
    secrets->entries.insert(store->storageKey(),
                            QStringLiteral(R"({"access_token":"stale","user_id":"10001","tenant_id":"20001"})"));
    showView();
    // Started without runTask(), which would wait for the end, so that the state in between can be
    // seen.
    session->restore();
    testsupport::drainEvents(std::chrono::milliseconds(0));
    // The refusal may already be in by now, depending on timing. The loading row is then not
    // checked, and the test goes on to the notice, which must appear either way.
    if (session->restoring()) {
        EXPECT_TRUE(shown("session-restore-loading"));
        EXPECT_FALSE(shown("login-phone"));
    }
    ASSERT_TRUE(waitUntil([this] { return !session->restoring(); }));
    testsupport::drainEvents();
    EXPECT_TRUE(shown("login-phone"));
    EXPECT_EQ(toast(), QStringLiteral("登录已失效，请重新登录"));
}

// The view in a wide and a small window, with Chinese text, a toast and field
// errors, for a look by eye; under a dark workspace it keeps its own light look.
TEST_F(LoginFixture, PicturesAtTwoSizesAndBothLooks)
{
    runTask(session->restore());
    // Two steps of the form in four windows make eight pictures. Each round builds its own window
    // and walks the form from the account field on.
    for (const bool activation : {false, true}) {
        for (const auto& [size, light] : {std::pair{QSize(1280, 720), true}, std::pair{QSize(600, 480), true},
                                          std::pair{QSize(1280, 720), false}, std::pair{QSize(600, 480), false}}) {
            showView(size, light);
            if (activation) {
                enterAccount(QString::fromUtf8(DevBackend::kNewcomerAccount));
                ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
                // Entries chosen to be turned down, so that the picture has error marks in it; the
                // sign-in branch uses a wrong password for the same end.
                typeText(editor("login-setup-phone"), QStringLiteral("123"));
                typeText(editor("login-password"), QStringLiteral("abc12"));
                typeText(editor("login-confirm-password"), QStringLiteral("abc12"));
            } else {
                enterAccount(kDemo);
                ASSERT_TRUE(waitUntil([this] { return editor("login-password")->hasFocus(); }));
                typeText(editor("login-password"), QStringLiteral("wrong1"));
            }
            QTest::mouseClick(button(), Qt::LeftButton);
            ASSERT_TRUE(settled());
            testsupport::drainEvents();
            // The step, size and look go into the name so that no round overwrites another's
            // picture; the first one ends in signin-1280x720-light.png.
            const QString name = QStringLiteral("corvane-login-%1-%2x%3-%4.png")
                                     .arg(activation ? QStringLiteral("activation") : QStringLiteral("signin"))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(light ? QStringLiteral("light") : QStringLiteral("dark"));
            EXPECT_TRUE(window->grab().save(testsupport::picturePath(name)));
            // The screen keeps its own light look; the sign-in step fits even the
            // smallest window, and the longer activation step scrolls there.
            EXPECT_EQ(view->grab().toImage().pixelColor(2, 2).rgb(), QColor::fromRgba(LoginView::gradientTop).rgb());
            // The button sits deep inside the view, so its corner is mapped to the window before
            // the two rectangles are compared.
            const QRect submit(this->button()->mapTo(window.get(), QPoint(0, 0)), this->button()->size());
            // The expected value by case: sign-in fits at 720 and at 480, so true for both;
            // activation gives true at 720 and false at 480, where its button lies below the edge
            // until the form is scrolled.
            EXPECT_EQ(window->rect().contains(submit), !activation || size.height() > 480) << name.toStdString();
            window.reset();
            // Done after the window is gone, so no view reacts to it. Without a notice the session
            // goes back to the start, and the next picture is not covered by a message from this
            // round.
            runTask(session->expire(std::nullopt));
        }
    }
}

} // namespace
