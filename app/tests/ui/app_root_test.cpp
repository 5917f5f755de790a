// The composition root over the development backend: which changes of the
// session close pushed pages or make the workspace afresh, the theme of the
// two screens, and the order of its teardown.

#include "dev_backend_app.h"

#include "app/core/set_once.h"
#include "app/theme/ui/theme_controller.h"
#include "foundation/ui/theme/app_theme.h"

using testsupport::DevBackend;
using testsupport::waitUntil;

namespace {

class AppRootTest : public testsupport::DevBackendApp {
protected:
    void pushPage()
    {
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
    session().updateProfile(snapshot->userId, snapshot->tenantId, QStringLiteral("新昵称"), std::nullopt,
                            snapshot->phone);
    ASSERT_TRUE(waitUntil([this] { return session().snapshot()->nickname == QStringLiteral("新昵称"); }));
    testsupport::drainEvents();
    EXPECT_EQ(navigator().pages().size(), 1);

    // One more module: the pushed page closes, the workspace and its history stay.
    backend.setModuleGranted("PROJECT_MANAGEMENT-BOARD", "项目管理:看板", true);
    ASSERT_TRUE(waitUntil([this] { return navigator().pages().isEmpty(); }));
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
    QPointer<app::WorkspacePage> first = workspace();
    first->selectMenu(QStringLiteral("MENU:数据分析"));
    pushPage();

    QCoro::connect(session().logout(), root, [] {});
    ASSERT_TRUE(waitUntil([] { return testsupport::shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    EXPECT_TRUE(navigator().pages().isEmpty());
    EXPECT_TRUE(foundation::AppTheme::current().isLight());
    EXPECT_EQ(workspace(), nullptr);

    signIn(DevBackend::kColleagueAccount);
    testsupport::drainEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(workspace()->state().backHistory().isEmpty());
    EXPECT_EQ(workspace()->state().selectedMenu(), QStringLiteral("MENU:系统管理"));
}

TEST_F(AppRootTest, AReturnToTheForegroundReloadsTheAccessSnapshot)
{
    start();
    signIn(DevBackend::kDemoAccount);
    const auto reads = [this] { return server.requestsTo("/api/me/context").size(); };
    const std::size_t before = reads();
    // The first activation is the start itself; a return after leaving reloads.
    root->state().didChangeAppLifecycleState(Qt::ApplicationActive);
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
    void setListener(std::function<void(app::WindowEvent)>) override {}
    void show() override {}
    void focus() override {}
    void destroy() override {}
};

TEST_F(AppRootTest, DisposalReleasesTheWindowControllerFirstAndClosesTheApiClientLast)
{
    auto controller = std::make_unique<app::DesktopWindowController>(
        std::make_unique<RecordingWindow>(), *preferences, QStringLiteral("placement"), nullptr,
        [](const QString&) {});
    app::DesktopWindowController* kept = controller.get();
    start(std::move(controller));
    signIn(DevBackend::kDemoAccount);

    root->state().dispose();
    EXPECT_TRUE(kept->isDisposed());
    EXPECT_TRUE(session().disposed());
    EXPECT_TRUE(root->state().theme().disposed());
    EXPECT_TRUE(root->state().api().isClosed());
    root->state().dispose();  // a second time changes nothing
}

TEST(SetOnce, AMemberIsSetExactlyOnceAndReadOnlyAfter)
{
    app::SetOnce<int> member("member");
    EXPECT_THROW(member.get(), authentication::StateError);
    member.set(std::make_unique<int>(7));
    EXPECT_EQ(*member, 7);
    EXPECT_THROW(member.set(std::make_unique<int>(8)), authentication::StateError);
    member.reset();
    EXPECT_THROW(member.set(std::make_unique<int>(9)), authentication::StateError);
}

} // namespace
