// The workspace page over the development backend: pages pushed over it,
// the finance tab group, the path selectors and the page without menus.

#include "dev_backend_app.h"

#include "app/ui/app_navigator.h"
#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/menu/menu_tab.h"

using testsupport::DevBackend;
using testsupport::waitUntil;

namespace {

// Every test starts signed in with the demo account, with a workspace on screen. The tests then
// change what the backend grants and watch how the pages follow.
class WorkspacePageTest : public testsupport::DevBackendApp {
protected:
    void SetUp() override
    {
        DevBackendApp::SetUp();
        start();
        signIn(DevBackend::kDemoAccount);
    }

    // Grants or withdraws modules and waits for the reloaded snapshot.
    void grant(const std::string& code, const std::string& name, bool granted)
    {
        // Taken before the backend changes. Taken afterwards it could already be the reloaded
        // snapshot, and the wait below would never see a difference.
        const auto before = session().snapshot();
        backend.setModuleGranted(code, name, granted);
        // ASSERT_TRUE leaves the enclosing function with a plain return, so this helper has to
        // return void.
        ASSERT_TRUE(waitUntil([&] { return session().snapshot() != before; }));
        testsupport::drainEvents();
    }
};

TEST_F(WorkspacePageTest, ModulesOpenAsPushedPagesThatEscapeClosesWhereAllowed)
{
    bool closed = false;
    // The callback runs once the task returned by openModule finishes, which here means after the
    // pushed page has closed. Passing root as context ties the callback to that object's lifetime.
    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")), root,
                   [&closed] { closed = true; });
    // Read without any waiting, so openModule has to push the page before it first suspends.
    QWidget* page = navigator().topPage();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<workspace::ModuleHostPage*>(), nullptr);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(navigator().topPage(), nullptr);
    // The page is gone at once, but the task may finish later through the event loop, so its end
    // is waited for.
    EXPECT_TRUE(waitUntil([&closed] { return closed; }));

    // The management pages stay until their back button.
    QCoro::connect(workspace()->openModule(QStringLiteral("SYSTEM_USER_MANAGEMENT")), root, [] {});
    page = navigator().topPage();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(navigator().topPage(), page);
    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("workspace-pushed-back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(navigator().topPage(), nullptr);

    // A module that is not readable opens nothing.
    grant("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT", "", false);
    // Grant has already waited for the new snapshot, so this call is judged by the withdrawn
    // right.
    QCoro::connect(workspace()->openModule(QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")), root, [] {});
    EXPECT_EQ(navigator().topPage(), nullptr);
}

TEST_F(WorkspacePageTest, FinanceTabsKeepTheirPagesAndRecordNoHistory)
{
    grant("FINANCE_MANAGEMENT-INVESTMENT_LOAN", "财务收支:投资借款", true);
    // The tabs carry the part of each module name after the colon, so "财务收支:投资借款" appears under
    // this menu as "投资借款".
    workspace()->selectMenu(QStringLiteral("MENU:财务收支"));
    testsupport::drainEvents();
    auto* tabs = workspace()->findChild<foundation::MenuTab*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabs(), (QStringList{QStringLiteral("收支流水"), QStringLiteral("投资借款")}));
    const auto history = workspace()->state().backHistory();
    // A QPointer turns null when its object is destroyed. That lets the checks below tell a page
    // that was kept from one that was replaced, without touching a dead pointer.
    QPointer<workspace::ModuleHostPage> ledger = workspace()->currentContent()->findChild<workspace::ModuleHostPage*>();
    ASSERT_FALSE(ledger.isNull());

    QTest::mouseClick(tabs->tab(1), Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_EQ(workspace()->state().currentPage(), QStringLiteral("FINANCE_MANAGEMENT-INVESTMENT_LOAN"));
    EXPECT_EQ(workspace()->state().backHistory(), history);
    // The tab bar is looked up again, so the test does not depend on the earlier one surviving the
    // page change.
    QTest::mouseClick(workspace()->findChild<foundation::MenuTab*>()->tab(0), Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_FALSE(ledger.isNull());  // the tab shown before kept its page

    // A refresh makes the whole group afresh.
    workspace()->refreshCurrentPage();
    testsupport::drainEvents();
    EXPECT_TRUE(ledger.isNull());
}

TEST_F(WorkspacePageTest, ALevelSelectorChangesThePageWithoutHistory)
{
    auto* selector = qobject_cast<foundation::MenuSelectorBase*>(
        workspace()->currentContent()->findChild<QWidget*>(QStringLiteral("workspace-level2")));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->label(), QStringLiteral("公司管理"));
    // The selector is found through its non-template base, as qobject_cast cannot target a
    // template class. This cast is unchecked and holds only while the selector's values are
    // QString. Calling onSelected directly stands for a choice in the menu, without opening it.
    static_cast<foundation::MenuSelector<QString>*>(selector)->params().onSelected(QStringLiteral("角色权限"));
    testsupport::drainEvents();
    EXPECT_EQ(workspace()->state().currentPage(), QStringLiteral("SYSTEM_MANAGEMENT-ROLE_PERMISSION"));
    EXPECT_TRUE(workspace()->state().backHistory().isEmpty());
}

TEST_F(WorkspacePageTest, WithoutAnyVisibleMenuTheSettingsPageIsShown)
{
    // Only the channel accounts stay readable, and the sidebar never shows them.
    for (const auto& [code, name] : std::vector<std::pair<std::string, std::string>>{
             {"SYSTEM_MANAGEMENT-TENANT_MANAGEMENT", ""}, {"SYSTEM_MANAGEMENT-USER_MANAGEMENT", ""},
             {"SYSTEM_MANAGEMENT-ROLE_PERMISSION", ""}, {"SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT", ""},
             {"FINANCE_MANAGEMENT-BUSINESS_FLOW", ""}, {"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", ""},
             {"DATA_ANALYSIS-PLIMO", ""}, {"USER_MANAGEMENT-PLIMO", ""}, {"DEVELOP_MANAGEMENT-PLIMO", ""},
             {"INCREMENT_MARKETING-PLIMO", ""}, {"TEAM_COLLABORATION-MAIL", ""}, {"WORK_TASK-TODO", ""}}) {
        // Goes straight to the backend instead of through grant, so one wait after the loop covers
        // all twelve withdrawals rather than a reload for each.
        backend.setModuleGranted(code, name, false);
    }
    // The null check comes first, so menuCodes is asked only while there is a workspace.
    ASSERT_TRUE(waitUntil([this] { return workspace() != nullptr && menuCodes().isEmpty(); }));
    EXPECT_TRUE(session().signedIn());
    // No menu is selected although a page is shown: the settings page stands outside the sidebar's
    // menus.
    EXPECT_EQ(workspace()->state().selectedMenu(), std::nullopt);
    auto* settings = qobject_cast<workspace::ModuleHostPage*>(workspace()->currentContent());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), QStringLiteral("profile-settings-page"));

    // Its change-password action opens the dialog over the workspace.
    auto* change = settings->findChild<QAbstractButton*>(QStringLiteral("settings-change-password"));
    ASSERT_NE(change, nullptr);
    // A click on a disabled button does nothing, so clicking earlier would leave the wait for the
    // dialog to time out.
    ASSERT_TRUE(waitUntil([change] { return change->isEnabled(); }));  // once the profile has loaded
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return navigator().hasOpenDialog(); }));
}

} // namespace
