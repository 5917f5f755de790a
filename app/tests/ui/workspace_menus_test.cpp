/*
 * Checks how a user's modules and permissions become the sidebar's menus, and which children of a
 * menu count as its pages. Each test builds an AccessSnapshot from JSON, passes it through
 * visibleWorkspaceMenus and compares the codes that come out. The hidden set of the first test
 * comes from the app's own registrations, so a change there can change the expected menus.
 */
#include "app/module_features.h"
#include "app/workspace/workspace_menus.h"

#include <gtest/gtest.h>

using namespace app;
using authorization::AccessSnapshot;
using foundation::Json;

namespace {

AccessSnapshot snapshotWith(const Json& modules, const Json& permissions)
{
    // The user is no administrator, so the tests rest on the permissions passed in.
    Json context = Json::parse(R"({"user_id":"1","tenant_id":"2","nickname":"n","tenant_name":"t","administrator":false})");
    context["permissions"] = permissions;
    return AccessSnapshot::fromJson(context, modules);
}

Json module(const char* id, const char* code, const char* name)
{
    return Json{{"id", id}, {"module_code", code}, {"module_name", name}};
}

// Keeps the order of the menus, so comparisons check the order as well as the content.
QStringList codes(const QList<foundation::WorkspaceMenu>& menus)
{
    QStringList result;
    for (const auto& m : menus) {
        result.append(m.code);
    }
    return result;
}

// The modules that the app's registrations hide from the sidebar.
QSet<QString> registeredHidden()
{
    workspace::ModuleRegistry registry;
    registerModuleFeatures(registry, {});
    return registry.hiddenModules();
}

} // namespace

TEST(WorkspaceMenus, ShowsReadableModulesLessTheHiddenOnes)
{
    // Permissions name resource codes, which can differ from module codes:
    // SYSTEM_MANAGEMENT-USER_MANAGEMENT is read through SYSTEM_USER_MANAGEMENT.READ, while the
    // finance codes are the same in both.
    const AccessSnapshot s = snapshotWith(
        Json::array({module("1", "FINANCE_MANAGEMENT-BUSINESS_FLOW", "财务收支:收支流水"),
                     module("2", "FINANCE_MANAGEMENT-CHANNEL_ACCOUNT", "财务收支:渠道账户"),
                     module("3", "SYSTEM_MANAGEMENT-USER_MANAGEMENT", "系统管理:员工管理"),
                     module("4", "SYSTEM_MANAGEMENT-ROLE_PERMISSION", "系统管理:角色权限"),
                     module("5", "DATA_ANALYSIS-PLIMO", "数据分析:Plimo")}),
        Json::array({"FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "FINANCE_MANAGEMENT-CHANNEL_ACCOUNT.READ",
                     "SYSTEM_USER_MANAGEMENT.READ", "SYSTEM_ROLE_PERMISSION.WRITE", "DATA_ANALYSIS_PLIMO.READ"}));
    const auto menus = visibleWorkspaceMenus(s, registeredHidden());
    EXPECT_EQ(codes(menus), (QStringList{QStringLiteral("MENU:财务收支"), QStringLiteral("MENU:系统管理"),
                                         QStringLiteral("MENU:数据分析")}));
    // The channel accounts are readable but opened from the ledger; the roles lack ".READ".
    EXPECT_EQ(codes(menus[0].children), QStringList{QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW")});
    EXPECT_EQ(codes(menus[1].children), QStringList{QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT")});
    // A hidden set may name resource codes too.
    const auto withoutUsers = visibleWorkspaceMenus(s, {QStringLiteral("SYSTEM_USER_MANAGEMENT")});
    // With the users hidden and the roles not readable, the system group has no child left and
    // goes. Finance and data analysis remain, and finance now shows both of its modules.
    EXPECT_EQ(codes(withoutUsers).size(), 2);
    EXPECT_EQ(withoutUsers[0].children.size(), 2);
}

TEST(WorkspaceMenus, PagesAreTheMultiSegmentChildrenOrAll)
{
    const AccessSnapshot mixed = snapshotWith(
        Json::array({module("1", "A-1", "团队协作"), module("2", "A-2", "团队协作:日程"), module("3", "A-3", "团队协作:文档")}),
        Json::array({"A-1.READ", "A-2.READ", "A-3.READ"}));
    // A-1 has only the group's name, so it gives way to the two children with a second segment.
    EXPECT_EQ(codes(workspacePages(visibleWorkspaceMenus(mixed).at(0))), (QStringList{QStringLiteral("A-2"), QStringLiteral("A-3")}));
    const AccessSnapshot flat = snapshotWith(
        Json::array({module("1", "B-1", "开发管理"), module("2", "B-2", "开发管理")}), Json::array({"B-1.READ", "B-2.READ"}));
    // No child has a second segment here, so all of them are pages.
    EXPECT_EQ(codes(workspacePages(visibleWorkspaceMenus(flat).at(0))), (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2")}));
}
