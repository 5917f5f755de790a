// The whole client against the development backend over loopback HTTPS:
// sign in as a user would, see the workspace of the demo snapshot, follow an
// access change, restart and restore the session, and be signed out when the
// account signs in elsewhere.

#include "dev_backend_app.h"

using testsupport::DevBackend;
using testsupport::lineEditOf;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class AppEndToEnd : public testsupport::DevBackendApp {
protected:
    std::size_t logins() const { return server.requestsTo("/api/auth/login").size(); }

    // Types into the field named `name` and presses Enter, as a user would.
    static void enter(const QString& name, const QString& text)
    {
        ASSERT_TRUE(waitUntil([&] { return shownWidget(name) != nullptr; })) << name.toStdString();
        QLineEdit* edit = lineEditOf(shownWidget(name));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(AppEndToEnd, SignsInFollowsAccessRestoresAndEndsWhenReplaced)
{
    start();

    // The sign-in view: the account, Enter, then the password, Enter.
    enter(QStringLiteral("login-phone"), QString::fromLatin1(DevBackend::kDemoAccount));
    enter(QStringLiteral("login-password"), QString::fromLatin1(DevBackend::kDefaultDemoPassword));

    // The workspace with one menu per group of the demo snapshot.
    ASSERT_TRUE(waitUntil([this] { return workspaceShown(); }));
    const QStringList demoMenus{
        QStringLiteral("MENU:系统管理"), QStringLiteral("MENU:财务收支"), QStringLiteral("MENU:数据分析"),
        QStringLiteral("MENU:用户管理"), QStringLiteral("MENU:开发管理"), QStringLiteral("MENU:增长营销"),
        QStringLiteral("MENU:团队协作"), QStringLiteral("MENU:工作任务")};
    ASSERT_TRUE(waitUntil([&] { return menuCodes() == demoMenus; })) << menuCodes().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:财务收支")) != nullptr; }));
    EXPECT_EQ(logins(), 1u);

    // A page pushed over the workspace, then the server announces new rights:
    // the snapshot is reloaded, the new group appears and the page closes.
    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")), root, [] {});
    ASSERT_EQ(navigator().pages().size(), 1);
    ASSERT_TRUE(waitUntil([this] { return backend.openStreams() > 0; }));
    backend.setModuleGranted("PROJECT_MANAGEMENT-BOARD", "项目管理:看板", true);
    ASSERT_TRUE(waitUntil([&] { return menuCodes().contains(QStringLiteral("MENU:项目管理")); }));
    EXPECT_TRUE(navigator().pages().isEmpty());
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:项目管理")) != nullptr; }));

    // A new start of the client restores the session without a password.
    stop();
    start();
    ASSERT_TRUE(waitUntil([this] { return workspaceShown(); }))
        << session().message().value_or(QString()).toStdString();
    EXPECT_TRUE(menuCodes().contains(QStringLiteral("MENU:项目管理")));
    EXPECT_EQ(logins(), 1u);

    // The account signs in elsewhere: back to the sign-in view with the notice.
    ASSERT_TRUE(waitUntil([this] { return backend.openStreams() > 0; }));
    backend.endSessions("REPLACED");
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    EXPECT_EQ(workspace(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("该账号已在别的设备登录"); }))
        << toast().toStdString();

    // And the stored session is gone: the next start shows the sign-in view.
    stop();
    start();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    testsupport::drainEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(workspace(), nullptr);
}

} // namespace
