// The whole client against the development backend: the rail's moon/sun button
// pressed on every module page in turn, both ways, once the page has loaded.
// Restyling a page makes its widgets rebuild children while the palettes are
// still being handed down; the switch must survive that on every page.

#include "dev_backend_app.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QPointer>

using testsupport::drainEvents;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class ThemeSwitchEndToEnd : public testsupport::DevBackendApp {
protected:
    // Waits until no request has reached the server for a while: the page's
    // loads have answered and it has built what they brought.
    void settle()
    {
        std::size_t seen = server.requestCount();
        int quiet = 0;
        for (int i = 0; i < 100 && quiet < 3; ++i) {
            drainEvents(std::chrono::milliseconds(100));
            const std::size_t now = server.requestCount();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }

    void pressTheme()
    {
        QWidget* button = shownWidget(QStringLiteral("rail-theme"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

TEST_F(ThemeSwitchEndToEnd, EveryModulePageSurvivesBothDirections)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    // Each module of the demo account, by its group in the sidebar and its name.
    const std::vector<std::pair<QString, QString>> modules = {
        {QStringLiteral("系统管理"), QStringLiteral("公司管理")},
        {QStringLiteral("系统管理"), QStringLiteral("员工账号")},
        {QStringLiteral("系统管理"), QStringLiteral("角色权限")},
        {QStringLiteral("系统管理"), QStringLiteral("部门职位")},
        {QStringLiteral("财务收支"), QStringLiteral("收支流水")},
        {QStringLiteral("财务收支"), QStringLiteral("分类管理")},
        {QStringLiteral("财务收支"), QStringLiteral("渠道账户")},
        {QStringLiteral("财务收支"), QStringLiteral("账单同步")},
        {QStringLiteral("数据分析"), QStringLiteral("Plimo")},
        {QStringLiteral("用户管理"), QStringLiteral("Plimo")},
        {QStringLiteral("开发管理"), QStringLiteral("Plimo")},
        {QStringLiteral("增长营销"), QStringLiteral("Plimo")},
        {QStringLiteral("团队协作"), QStringLiteral("企业邮箱")},
        {QStringLiteral("工作任务"), QStringLiteral("待办事项")},
    };
    for (const auto& [group, module] : modules) {
        SCOPED_TRACE((group + QLatin1Char(':') + module).toStdString());
        const QString menu = QStringLiteral("menu-MENU:") + group;
        ASSERT_TRUE(waitUntil([&] { return shownWidget(menu) != nullptr; }));
        QWidget* entry = shownWidget(menu);
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        drainEvents(std::chrono::milliseconds(200));
        if (auto* level2 =
                dynamic_cast<foundation::MenuSelector<QString>*>(shownWidget(QStringLiteral("workspace-level2")));
            level2 != nullptr && level2->params().label != module) {
            ASSERT_NO_FATAL_FAILURE(chooseModule(module));
        }
        settle();
        const QPointer<app::WorkspacePage> page(workspace());
        ASSERT_TRUE(page);
        for (int press = 0; press < 2; ++press) {
            const bool wasLight = foundation::WorkspaceAppearance::isLight(shownWidget(QStringLiteral("rail-theme")));
            ASSERT_NO_FATAL_FAILURE(pressTheme());
            ASSERT_TRUE(waitUntil([&] {
                QWidget* button = shownWidget(QStringLiteral("rail-theme"));
                return button != nullptr && foundation::WorkspaceAppearance::isLight(button) != wasLight;
            }));
            // Whatever the page rebuilds after the switch settles too.
            settle();
            ASSERT_TRUE(page) << "the workspace went with the switch";
            EXPECT_TRUE(workspaceShown());
        }
    }
}

} // namespace
