// The whole client against the development backend: the rail's moon/sun button
// pressed on every module page in turn, both ways, once the page has loaded.
// Restyling a page makes its widgets rebuild children while the palettes are
// still being handed down; the switch must survive that on every page.

#include "dev_backend_app.h"
#include "page_walk.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QImage>
#include <QPointer>

#include <algorithm>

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

    void openCreateDialog()
    {
        QWidget* content = workspace()->currentContent();
        ASSERT_NE(content, nullptr);
        auto* toolbar = content->findChild<foundation::ManagementToolbar*>();
        ASSERT_NE(toolbar, nullptr);
        QWidget* create = toolbar->createButton();
        ASSERT_NE(create, nullptr);
        QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
        ASSERT_TRUE(waitUntil([&] { return foundation::AppOverlayHost::of(workspace())->top() != nullptr; }));
        settle();
    }

    void closeDialog()
    {
        foundation::closeAppDialog(foundation::AppOverlayHost::of(workspace())->top());
        ASSERT_TRUE(waitUntil([&] { return foundation::AppOverlayHost::of(workspace())->top() == nullptr; }));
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

namespace {

// What the window shows of a page's frame: a corner of the panel, its title
// row's tabs (where it has them) and its actions.
struct PageLook {
    QRgb panel = 0;
    QImage tabs;
    QImage actions;
};

PageLook lookOf(QMainWindow& window, QWidget* content)
{
    drainEvents(std::chrono::milliseconds(300));
    const QImage shown = window.grab().toImage();
    const auto crop = [&](const QWidget* w) {
        return w != nullptr ? shown.copy(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())) : QImage();
    };
    PageLook look;
    const QWidget* panel = content->findChild<foundation::WorkPanel*>();
    look.panel = shown.pixel(panel->mapTo(&window, QPoint(6, panel->height() - 6)));
    look.tabs = crop(content->findChild<foundation::SegmentedTabs*>());
    look.actions = crop(content->findChild<QWidget*>(QStringLiteral("work-panel-actions")));
    return look;
}

// A switch while a dialog is open restyles the page under it too, the frame
// and its controls as well as its table: it looks as the same page freshly
// built in the new look under the same dialog.
TEST_F(ThemeSwitchEndToEnd, APageUnderAnOpenDialogTakesTheNewLook)
{
    start();
    window->resize(1280, 720);
    signIn(testsupport::DevBackend::kDemoAccount);
    const auto pages = testsupport::workspacePages(*workspace());
    const auto codeOf = [&](const QString& label) {
        const auto found = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.label == label; });
        return found != pages.end() ? found->code : QString();
    };
    const QString other = codeOf(QStringLiteral("工作任务/待办事项"));
    ASSERT_FALSE(other.isEmpty());
    for (const QString& label : {QStringLiteral("系统管理/公司管理"), QStringLiteral("系统管理/部门职位")}) {
        for (const bool toLight : {true, false}) {
            SCOPED_TRACE((label + (toLight ? QStringLiteral(": dark to light") : QStringLiteral(": light to dark"))).toStdString());
            const QString code = codeOf(label);
            ASSERT_TRUE(testsupport::openWorkspacePage(*workspace(), code));
            // The page sees a switch with nothing open first, and ends in the look before the dialog's.
            for (int press = 0; press == 0 || foundation::WorkspaceAppearance::isLight(workspace()) == toLight; ++press) {
                const bool was = foundation::WorkspaceAppearance::isLight(workspace());
                ASSERT_NO_FATAL_FAILURE(pressTheme());
                ASSERT_TRUE(waitUntil([&] { return foundation::WorkspaceAppearance::isLight(workspace()) != was; }));
                settle();
            }
            ASSERT_NO_FATAL_FAILURE(openCreateDialog());
            ASSERT_NO_FATAL_FAILURE(pressTheme());
            ASSERT_TRUE(waitUntil([&] { return foundation::WorkspaceAppearance::isLight(workspace()) == toLight; }));
            settle();
            const PageLook switched = lookOf(*window, workspace()->currentContent());
            ASSERT_NO_FATAL_FAILURE(closeDialog());

            // The same page built anew in the look it now has, under the same dialog.
            ASSERT_TRUE(testsupport::openWorkspacePage(*workspace(), other));
            ASSERT_TRUE(testsupport::openWorkspacePage(*workspace(), code));
            ASSERT_NO_FATAL_FAILURE(openCreateDialog());
            const PageLook fresh = lookOf(*window, workspace()->currentContent());
            ASSERT_NO_FATAL_FAILURE(closeDialog());
            EXPECT_EQ(QColor(switched.panel).name().toStdString(), QColor(fresh.panel).name().toStdString());
            EXPECT_TRUE(switched.tabs == fresh.tabs) << "the tabs keep the old look";
            EXPECT_TRUE(switched.actions == fresh.actions) << "the actions keep the old look";
        }
    }
}

} // namespace
