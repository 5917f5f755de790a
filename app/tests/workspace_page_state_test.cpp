/*
 * Tests the state behind the workspace page: which menu and page are shown, the back and forward
 * history, and the helpers that derive tabs and path selectors from module names. The history
 * tests drive a WorkspacePageState through build(), which imitates one redraw, and through visits,
 * choices and history steps in between. A redraw with fewer menus stands for lost access to pages.
 * The tab and selector tests need no state and work on pages taken from a menu.
 */
#include "app/workspace/workspace_menus.h"
#include "app/workspace/workspace_page_state.h"

#include <gtest/gtest.h>

#include <ostream>

using app::WorkspaceHistoryEntry;
using app::WorkspacePageState;
using foundation::WorkspaceMenu;
using foundation::WorkspaceModule;

// Makes failed comparisons show readable text, where GoogleTest would otherwise list the
// characters one by one.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kUsers = QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT");
const QString kRoles = QStringLiteral("SYSTEM_MANAGEMENT-ROLE_PERMISSION");
const QString kFlows = QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW");
const QString kLoans = QStringLiteral("FINANCE_MANAGEMENT-INVESTMENT_LOAN");
const QString kDividends = QStringLiteral("FINANCE_MANAGEMENT-INCOME_DIVIDEND");
const QString kDashboard = QStringLiteral("DATA_ANALYSIS-PLIMO");
// Menu keys are "MENU:" followed by the first segment of the module names, so they must match the
// names passed to menus() below.
const QString kSystem = QStringLiteral("MENU:系统管理");
const QString kFinance = QStringLiteral("MENU:财务收支");
const QString kAnalysis = QStringLiteral("MENU:数据分析");

QList<WorkspaceMenu> menus(const QList<WorkspaceModule>& modules)
{
    return foundation::workspaceMenusFor(modules);
}

// Four modules make three menus, since users and roles share the first segment. Their order
// matters: the system menu comes first and users is its first page, which is where a new state
// starts.
QList<WorkspaceMenu> allMenus()
{
    return menus({{kUsers, QStringLiteral("系统管理:员工账号")},
                  {kRoles, QStringLiteral("系统管理:角色权限")},
                  {kFlows, QStringLiteral("财务收支:收支流水")},
                  {kDashboard, QStringLiteral("数据分析:Plimo")}});
}

// One build of the workspace: menus, then the content of the selected menu.
void build(WorkspacePageState& state, const QList<WorkspaceMenu>& visible)
{
    // Must come first: sync drops what is no longer visible and may move the selection, and the
    // lines below depend on the result.
    state.sync(visible);
    if (!state.settingsShown()) {
        // Null when there are no menus at all, in which case there is no content to ask for.
        if (const WorkspaceMenu* menu = state.selectedMenuEntry()) {
            state.contentPage(*menu);
        }
    }
}

// Turns a code into a history entry, so that expected lists can mix pages with the settings entry.
WorkspaceHistoryEntry page(const QString& code)
{
    return code;
}
// An entry without a code stands for the settings page, which belongs to no module.
const WorkspaceHistoryEntry settings = std::nullopt;

TEST(WorkspacePageState, TheFirstBuildShowsTheFirstMenuAndItsFirstPage)
{
    WorkspacePageState state;
    build(state, allMenus());
    EXPECT_EQ(state.selectedMenu(), kSystem);
    EXPECT_EQ(state.currentPage(), kUsers);
    EXPECT_TRUE(state.backHistory().isEmpty());
}

TEST(WorkspacePageState, WithoutAnyMenuNothingIsSelected)
{
    WorkspacePageState state;
    build(state, {});
    EXPECT_EQ(state.selectedMenu(), std::nullopt);
    EXPECT_EQ(state.selectedMenuEntry(), nullptr);
    // No current page has two causes: here there is no menu, in other tests the settings page is
    // shown. settingsShown() tells them apart.
    EXPECT_EQ(state.currentPage(), std::nullopt);
}

TEST(WorkspacePageState, SidebarVisitsRecordHistoryAndStepsWalkIt)
{
    WorkspacePageState state;
    build(state, allMenus());

    state.selectMenu(kSystem);  // already showing its page: nothing recorded
    build(state, allMenus());
    EXPECT_TRUE(state.backHistory().isEmpty());

    // A visit puts the page being left on the back history, here users, and then shows the first
    // page of the new menu.
    state.selectMenu(kFinance);
    build(state, allMenus());
    EXPECT_EQ(state.currentPage(), kFlows);
    EXPECT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers)}));

    state.visitSidebar(settings);
    build(state, allMenus());
    EXPECT_TRUE(state.settingsShown());
    EXPECT_EQ(state.currentPage(), std::nullopt);
    EXPECT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers), page(kFlows)}));

    // Back from the settings page returns to the ledger; forward goes to the
    // settings page again, recorded as none.
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    build(state, allMenus());
    EXPECT_FALSE(state.settingsShown());
    EXPECT_EQ(state.currentPage(), kFlows);
    EXPECT_EQ(state.forwardHistory(), (QList<WorkspaceHistoryEntry>{settings}));
    EXPECT_TRUE(state.traverseSidebarHistory(true));
    EXPECT_TRUE(state.settingsShown());
    EXPECT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers), page(kFlows)}));

    // A new visit clears the forward history.
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    // The two steps go from settings to flows and from flows to users, and each puts the page it
    // leaves on the forward history, hence two entries.
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kUsers);
    EXPECT_EQ(state.forwardHistory().size(), 2);
    state.selectMenu(kAnalysis);
    EXPECT_TRUE(state.forwardHistory().isEmpty());
    // With nothing to step to, the call returns false and the page stays as it was.
    EXPECT_FALSE(state.traverseSidebarHistory(true));
    EXPECT_EQ(state.currentPage(), kDashboard);
}

TEST(WorkspacePageState, EntriesEqualToThePageShownAreSkippedOver)
{
    WorkspacePageState state;
    build(state, allMenus());
    // Picks a page inside the menu already shown. That is not a visit, so the back history is
    // still empty when finance is selected next.
    state.choosePage(kSystem, kRoles);
    state.selectMenu(kFinance);         // back: roles
    state.selectMenu(kSystem);          // back: roles, flows (the system menu shows roles again)
    state.choosePage(kSystem, kUsers);
    state.selectMenu(kFinance);         // back: roles, flows, users
    state.selectMenu(kSystem);          // back: roles, flows, users, flows
    state.visitSidebar(settings);       // back: roles, flows, users, flows, users
    // The ledger stops being readable: its entries go, leaving "users" twice.
    const auto noFinance = menus({{kUsers, QStringLiteral("系统管理:员工账号")},
                                  {kRoles, QStringLiteral("系统管理:角色权限")},
                                  {kDashboard, QStringLiteral("数据分析:Plimo")}});
    build(state, noFinance);
    // Both flows entries are gone from roles, flows, users, flows, users. The two users entries
    // that now touch are not merged; the duplicate is dealt with only when a step reaches it.
    ASSERT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kRoles), page(kUsers), page(kUsers)}));

    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kUsers);
    // The next "users" equals the page shown: discarded, and roles is visited.
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kRoles);
    EXPECT_TRUE(state.backHistory().isEmpty());
    // The newest entry is last in both lists, and the next step takes it from there. The discarded
    // users entry was not moved to the forward history; the users here is the page that was left
    // for roles.
    EXPECT_EQ(state.forwardHistory(), (QList<WorkspaceHistoryEntry>{settings, page(kUsers)}));
    EXPECT_FALSE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kRoles);
}

TEST(WorkspacePageState, AStepOverOnlyEqualEntriesDropsThemAndStays)
{
    WorkspacePageState state;
    build(state, allMenus());
    state.selectMenu(kFinance);    // back: users
    state.selectMenu(kSystem);     // back: users, flows
    state.selectMenu(kFinance);    // back: users, flows, users
    state.visitSidebar(settings);  // back: users, flows, users, flows
    build(state, menus({{kUsers, QStringLiteral("系统管理:员工账号")}}));
    // Losing the ledger turns users, flows, users, flows into users twice, with the settings page
    // still shown.
    ASSERT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers), page(kUsers)}));
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kUsers);
    // The one entry left equals the page shown, so it is dropped and no other remains. A false
    // result therefore means that the page did not change, not that the history is untouched: the
    // back list is now empty, while the forward list keeps its entry.
    EXPECT_FALSE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kUsers);
    EXPECT_TRUE(state.backHistory().isEmpty());
    EXPECT_EQ(state.forwardHistory(), (QList<WorkspaceHistoryEntry>{settings}));
}

TEST(WorkspacePageState, PagesThatStopBeingVisibleLeaveTheHistoryAndTheSelection)
{
    WorkspacePageState state;
    build(state, allMenus());
    state.selectMenu(kFinance);
    state.visitSidebar(settings);
    state.selectMenu(kAnalysis);
    build(state, allMenus());
    // Starting point for the removal: users, flows and settings were left in that order, and the
    // dashboard is shown.
    ASSERT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers), page(kFlows), settings}));

    // The ledger and the dashboard are no longer readable.
    const auto fewer = menus({{kUsers, QStringLiteral("系统管理:员工账号")},
                              {kRoles, QStringLiteral("系统管理:角色权限")}});
    build(state, fewer);
    // Settings entries depend on no module, so they survive when flows is removed. The forced move
    // from the dashboard to the first menu is not a visit and adds nothing.
    EXPECT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kUsers), settings}));
    EXPECT_EQ(state.selectedMenu(), kSystem);  // the dashboard's menu is gone: the first menu
    EXPECT_EQ(state.currentPage(), kUsers);
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_TRUE(state.settingsShown());
    // Users is reached although it was on screen before the previous step, because entries are
    // compared with what is shown now, and that is the settings page.
    EXPECT_TRUE(state.traverseSidebarHistory(false));
    EXPECT_EQ(state.currentPage(), kUsers);
}

TEST(WorkspacePageState, AMenuReturnsToThePageLastShownInItAndChoicesRecordNoHistory)
{
    WorkspacePageState state;
    build(state, allMenus());
    state.choosePage(kSystem, kRoles);  // a level selector
    build(state, allMenus());
    EXPECT_EQ(state.currentPage(), kRoles);
    EXPECT_TRUE(state.backHistory().isEmpty());

    state.selectMenu(kFinance);
    EXPECT_EQ(state.backHistory(), (QList<WorkspaceHistoryEntry>{page(kRoles)}));
    // The menu remembers roles as its last page, so returning does not fall back to its first
    // page, users.
    state.selectMenu(kSystem);
    EXPECT_EQ(state.currentPage(), kRoles);
}

TEST(WorkspacePageState, RefreshRaisesTheGeneration)
{
    WorkspacePageState state;
    build(state, allMenus());
    state.refreshCurrentPage();
    state.refreshCurrentPage();
    // The counter starts at 0 and goes up by one per refresh, while the selected page is left
    // alone.
    EXPECT_EQ(state.refreshGeneration(), 2);
    EXPECT_EQ(state.currentPage(), kUsers);
}

TEST(WorkspaceTabs, FinancePagesOfOnePathShareATabBar)
{
    // Flows and loans share the middle segment, dividends has another one, and the second module
    // has none. The copy made by const auto is needed because the list returned by menus() lives
    // only until the end of the statement.
    const auto finance = menus({{kFlows, QStringLiteral("财务收支:经营:收支流水")},
                                {QStringLiteral("FINANCE_MANAGEMENT-OTHER"), QStringLiteral("财务收支:报表")},
                                {kLoans, QStringLiteral("财务收支:经营:投资借款")},
                                {kDividends, QStringLiteral("财务收支:分红:收入分红")}})
                             .first();
    const auto pages = app::workspacePages(finance);
    ASSERT_EQ(pages.size(), 4);
    // The flows, loans and dividends are registered as one tab group.
    const app::WorkspaceTabGroupOf tabGroupOf = [](const QString& code) {
        return code == kFlows || code == kLoans || code == kDividends ? QStringLiteral("flows") : QString();
    };
    const auto group = app::workspaceTabGroup(pages[2], pages, tabGroupOf);
    ASSERT_TRUE(group.has_value());
    // Being registered in one group is not enough: tabs must also share the path. Dividends is in
    // the group but lies under another segment, so only flows and loans remain.
    ASSERT_EQ(group->tabs.size(), 2);
    EXPECT_EQ(group->tabs[0].code, kFlows);
    EXPECT_EQ(group->tabs[1].code, kLoans);
    // The index is the position of the given page among the tabs; pages[2] is loans, the second
    // tab.
    EXPECT_EQ(group->index, 1);
    QStringList others;
    for (const auto& p : group->otherPages) {
        others.append(p.code);
    }
    // Only the first tab, flows, is left out, so loans is listed here even though it is the page
    // asked about.
    EXPECT_EQ(others, (QStringList{QStringLiteral("FINANCE_MANAGEMENT-OTHER"), kLoans, kDividends}));
    // The page at index 1 is not registered in the group, so it gets no tab bar.
    EXPECT_FALSE(app::workspaceTabGroup(pages[1], pages, tabGroupOf).has_value());
}

TEST(WorkspacePathSelectors, OneSelectorPerLevelWithTheChoicesOfThatLevel)
{
    // Three of the names have three segments and one has two, so the number of selectors depends
    // on the page that is shown.
    const auto menu = menus({{QStringLiteral("A-1"), QStringLiteral("开发管理:Plimo:模型")},
                             {QStringLiteral("A-2"), QStringLiteral("开发管理:Plimo:路由")},
                             {QStringLiteral("A-3"), QStringLiteral("开发管理:Nova:模型")},
                             {QStringLiteral("A-4"), QStringLiteral("开发管理:Nova")}})
                          .first();
    const auto pages = app::workspacePages(menu);
    const auto selectors = app::workspacePathSelectors(pages[1], pages);
    ASSERT_EQ(selectors.size(), 2);
    // Numbering starts at level 2 because the first segment is the menu itself.
    EXPECT_EQ(selectors[0].key, QStringLiteral("workspace-level2"));
    EXPECT_EQ(selectors[0].selected, QStringLiteral("Plimo"));
    EXPECT_EQ(selectors[0].minWidth, 160);
    EXPECT_EQ(selectors[0].items.size(), 2);  // Plimo, Nova
    EXPECT_EQ(selectors[1].key, QStringLiteral("workspace-level3"));
    EXPECT_EQ(selectors[1].selected, QStringLiteral("路由"));
    ASSERT_EQ(selectors[1].items.size(), 2);  // 模型, 路由 under Plimo only
    EXPECT_EQ(selectors[1].items[0].first, QStringLiteral("模型"));

    // Choosing "Nova" at level 2 leads to its first page; choosing the shown
    // segment changes nothing.
    EXPECT_EQ(app::workspacePathChoice(selectors[0], QStringLiteral("Nova"), pages[1], pages), QStringLiteral("A-3"));
    EXPECT_EQ(app::workspacePathChoice(selectors[1], QStringLiteral("路由"), pages[1], pages), std::nullopt);
    EXPECT_EQ(app::workspacePathChoice(selectors[1], QStringLiteral("模型"), pages[1], pages), QStringLiteral("A-1"));

    // A page of two segments: one level with the wider selector.
    const auto two = app::workspacePathSelectors(pages[3], pages);
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two[0].minWidth, 200);

    // A group whose modules all have one segment: the module selector.
    const auto flat = menus({{QStringLiteral("B-1"), QStringLiteral("工作任务")},
                             {QStringLiteral("B-2"), QStringLiteral("工作任务")}})
                          .first();
    const auto flatPages = app::workspacePages(flat);
    const auto module = app::workspacePathSelectors(flatPages[0], flatPages);
    ASSERT_EQ(module.size(), 1);
    EXPECT_EQ(module[0].key, QStringLiteral("workspace-module"));
    EXPECT_EQ(module[0].selected, QStringLiteral("B-1"));
    EXPECT_EQ(app::workspacePathChoice(module[0], QStringLiteral("B-2"), flatPages[0], flatPages),
              QStringLiteral("B-2"));
}

} // namespace
