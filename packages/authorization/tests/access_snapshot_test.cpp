/*
 * Checks parsing, patched copies, capability comparison and the workspace module lookups, mostly
 * against one shared pair of JSON documents. Table-driven tests spoil or change a fresh copy for
 * each row, so rows cannot affect one another. Expected failure messages are compared as exact
 * text, because the text shows which check fired.
 */
#include "authorization/access_snapshot.h"
#include "authorization/workspace_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace authorization;
using foundation::FormatFailure;
using foundation::Json;

namespace {

// A context and module list as the server sends them for a company administrator.
Json realisticContext()
{
    // One document covers several edge cases at once: a repeated permission, a null avatar_url, an
    // assignment without a position, no super_administrator and a member the parser does not know.
    // Tests below rely on each of these, so change it with care.
    return Json::parse(R"({
      "user_id": "1024", "tenant_id": "7", "nickname": "王小明", "phone": "13800000000",
      "tenant_name": "示例科技", "staff_no": "A-17", "avatar_url": null, "gender": "MALE",
      "tenant_logo_url": "https://cdn.example/logo.png",
      "assignments": [{"department_name": "财务部", "position_name": "主管"}, {"department_name": "运营部"}],
      "sidebar_roles": [{"id": "31", "role_name": "财务"}],
      "administrator": true,
      "permissions": ["SYSTEM_USER_MANAGEMENT.READ", "SYSTEM_USER_MANAGEMENT.WRITE",
                      "FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "USER_MANAGEMENT_PLIMO.READ",
                      "SYSTEM_USER_MANAGEMENT.READ"],
      "next_access_change_at": "2025-01-01T00:00:00+08:00",
      "unknown_member": {"ignored": true}
    })");
}

Json realisticModules()
{
    // The second module has no matching ".READ" code in realisticContext(), which is what makes
    // the readable list shorter than this one.
    return Json::parse(R"([
      {"id": "1", "module_code": "SYSTEM_MANAGEMENT-USER_MANAGEMENT", "module_name": "系统管理:员工管理"},
      {"id": "2", "module_code": "SYSTEM_MANAGEMENT-ROLE_PERMISSION", "module_name": "系统管理:角色权限"},
      {"id": "3", "module_code": "FINANCE_MANAGEMENT-BUSINESS_FLOW", "module_name": "财务收支:收支流水"},
      {"id": "4", "module_code": "USER_MANAGEMENT-PLIMO", "module_name": "用户管理:Plimo"}
    ])");
}

AccessSnapshot realistic() { return AccessSnapshot::fromJson(realisticContext(), realisticModules()); }

// Gives the message of a FormatFailure, or nullopt when f returns normally. Other exceptions, such
// as one from the JSON library itself, pass through and fail the test.
std::optional<QString> failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FormatFailure& failure) {
        return failure.message();
    }
    return std::nullopt;
}

} // namespace

TEST(AccessSnapshot, ReadsARealisticAnswer)
{
    const AccessSnapshot s = realistic();
    EXPECT_EQ(s.userId.value(), QStringLiteral("1024"));
    EXPECT_EQ(s.tenantId.value(), QStringLiteral("7"));
    EXPECT_EQ(s.nickname, QStringLiteral("王小明"));
    EXPECT_EQ(s.tenantName, QStringLiteral("示例科技"));
    EXPECT_EQ(s.staffNo, QStringLiteral("A-17"));
    // A null member reads the same as an absent one.
    EXPECT_FALSE(s.avatarUrl.has_value());
    ASSERT_EQ(s.assignments.size(), 2);
    EXPECT_EQ(s.assignments[0], (ProfileAssignment{QStringLiteral("财务部"), QStringLiteral("主管")}));
    EXPECT_FALSE(s.assignments[1].positionName.has_value());
    EXPECT_EQ(s.sidebarRoles, (QList<SidebarRole>{{foundation::DomainId(QStringLiteral("31")), QStringLiteral("财务")}}));
    EXPECT_TRUE(s.administrator);
    // The context leaves this flag out, which means false and is no failure.
    EXPECT_FALSE(s.superAdministrator);
    // Duplicates collapse, first appearance keeps its place.
    EXPECT_EQ(s.permissions, (QStringList{QStringLiteral("SYSTEM_USER_MANAGEMENT.READ"),
                                          QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE"),
                                          QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW.READ"),
                                          QStringLiteral("USER_MANAGEMENT_PLIMO.READ")}));
    ASSERT_EQ(s.modules.size(), 4);
    EXPECT_EQ(s.modules[2].moduleName, QStringLiteral("财务收支:收支流水"));
    // Midnight at +08:00 is 16:00 UTC on the day before, so the two spellings must give the same
    // instant.
    EXPECT_EQ(s.nextAccessChangeAt, foundation::AppTime::parseInstant(QStringLiteral("2024-12-31T16:00:00Z")));

    // The lookup compares whole codes exactly: a code without its suffix or in lower case is not
    // granted, and holding ".READ" does not imply ".WRITE".
    EXPECT_TRUE(s.allows(QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE")));
    EXPECT_FALSE(s.allows(QStringLiteral("SYSTEM_USER_MANAGEMENT")));
    EXPECT_FALSE(s.allows(QStringLiteral("system_user_management.read")));
    EXPECT_FALSE(s.allows(QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE")));
}

TEST(AccessSnapshot, OptionalMembersAndLooseSuperAdministrator)
{
    // Apart from super_administrator, these are just the required members. The permissions list is
    // empty but has to be present, and the flag is given as text to show that "true" in quotes
    // does not count.
    const Json context = Json::parse(R"({"user_id":"1","tenant_id":"2","nickname":"n","tenant_name":"t",
        "administrator":false,"super_administrator":"true","permissions":[]})");
    const AccessSnapshot s = AccessSnapshot::fromJson(context, Json::array());
    EXPECT_TRUE(s.assignments.isEmpty());
    EXPECT_TRUE(s.sidebarRoles.isEmpty());
    EXPECT_EQ(s.phone, QString());
    EXPECT_FALSE(s.superAdministrator);
    EXPECT_FALSE(s.nextAccessChangeAt.has_value());
    // A copy that differs only in the flag, so the changed result can come from nothing else.
    Json trueSuper = context;
    trueSuper["super_administrator"] = true;
    EXPECT_TRUE(AccessSnapshot::fromJson(trueSuper, Json::array()).superAdministrator);
}

TEST(AccessSnapshot, RefusesMalformedMembers)
{
    struct Case {
        const char* name;
        // Damages one or both documents in place before they are parsed.
        std::function<void(Json& context, Json& modules)> spoil;
        QString message;
    };
    // Each row breaks otherwise valid input. "07" is a string and so passes the first ID check,
    // but fails the decimal rule with a different message from the number 1024. A missing
    // permissions member reports the list message, since its absence is not read as an empty list.
    // In the last row sidebar_roles is read before tenant_name, so the list message wins although
    // tenant_name is wrong too.
    const std::vector<Case> cases = {
        {"numeric user id", [](Json& c, Json&) { c["user_id"] = 1024; }, QStringLiteral("后端 ID 必须字符串化")},
        {"bad tenant id", [](Json& c, Json&) { c["tenant_id"] = "07"; }, QStringLiteral("ID 必须为正数 long 的十进制字符串")},
        {"no nickname", [](Json& c, Json&) { c.erase("nickname"); }, QStringLiteral("接口字段 nickname 必须为字符串")},
        {"assignments object", [](Json& c, Json&) { c["assignments"] = Json::object(); }, QStringLiteral("接口列表格式不正确")},
        {"role id number", [](Json& c, Json&) { c["sidebar_roles"][0]["id"] = 31; }, QStringLiteral("后端 ID 必须字符串化")},
        {"administrator text", [](Json& c, Json&) { c["administrator"] = "true"; }, QStringLiteral("接口字段 administrator 必须为布尔值")},
        {"permission number", [](Json& c, Json&) { c["permissions"].push_back(5); }, QStringLiteral("权限编码必须为字符串")},
        {"no permissions", [](Json& c, Json&) { c.erase("permissions"); }, QStringLiteral("接口列表格式不正确")},
        {"module id number", [](Json&, Json& m) { m[1]["id"] = 2; }, QStringLiteral("后端 ID 必须字符串化")},
        {"module without code", [](Json&, Json& m) { m[0].erase("module_code"); }, QStringLiteral("接口字段 module_code 必须为字符串")},
        {"bad next change", [](Json& c, Json&) { c["next_access_change_at"] = "2025-01-01 00:00"; },
         QStringLiteral("时间点必须携带 Z 或明确偏移，最多三位毫秒")},
        // The first malformed member in reading order decides the message.
        {"first wins", [](Json& c, Json&) { c["tenant_name"] = 1; c["sidebar_roles"] = 3; }, QStringLiteral("接口列表格式不正确")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, since spoil changes them in place.
        Json context = realisticContext();
        Json modules = realisticModules();
        c.spoil(context, modules);
        EXPECT_EQ(failureOf([&] { AccessSnapshot::fromJson(context, modules); }), c.message);
    }
}

TEST(AccessSnapshot, PatchedCopiesKeepTheRest)
{
    const AccessSnapshot s = realistic();
    // The three patched members are checked first, then members the patch must carry over
    // unchanged.
    const AccessSnapshot p = s.withProfile(QStringLiteral("新名字"), QStringLiteral("https://a/1.png"), QStringLiteral("139"));
    EXPECT_EQ(p.nickname, QStringLiteral("新名字"));
    EXPECT_EQ(p.avatarUrl, QStringLiteral("https://a/1.png"));
    EXPECT_EQ(p.phone, QStringLiteral("139"));
    EXPECT_EQ(p.nextAccessChangeAt, s.nextAccessChangeAt);
    EXPECT_EQ(p.permissions, s.permissions);
    EXPECT_EQ(p.modules, s.modules);
    EXPECT_EQ(p.tenantLogoUrl, s.tenantLogoUrl);
    // An empty value removes the logo, where the source had one.
    const AccessSnapshot l = s.withTenantLogo(std::nullopt);
    EXPECT_FALSE(l.tenantLogoUrl.has_value());
    EXPECT_EQ(l.nickname, s.nickname);
    EXPECT_EQ(s.nickname, QStringLiteral("王小明"));  // the original stays as it was
}

TEST(AccessCapabilities, ComparesWhatDecidesTheScreens)
{
    const AccessSnapshot base = realistic();
    struct Case {
        const char* name;
        std::function<void(AccessSnapshot&)> change;
        // Whether the capabilities should still equal those of the unchanged snapshot.
        bool equal;
    };
    // The first rows touch only displayed data or list order, which capabilities leave out or turn
    // into sets. The others alter a member that is compared: administrator starts true and
    // superAdministrator false, so both rows really flip a flag, and the tenant goes from 7 to 8.
    // Removing the last permission changes the set only because parsing has already dropped
    // repeats; with a second copy left, the sets would stay equal.
    const std::vector<Case> cases = {
        {"nickname", [](AccessSnapshot& s) { s.nickname = QStringLiteral("x"); }, true},
        {"avatar", [](AccessSnapshot& s) { s.avatarUrl = QStringLiteral("u"); }, true},
        {"logo", [](AccessSnapshot& s) { s.tenantLogoUrl.reset(); }, true},
        {"assignments", [](AccessSnapshot& s) { s.assignments.clear(); }, true},
        {"sidebar roles", [](AccessSnapshot& s) { s.sidebarRoles.clear(); }, true},
        {"next change", [](AccessSnapshot& s) { s.nextAccessChangeAt.reset(); }, true},
        {"permission order", [](AccessSnapshot& s) { std::reverse(s.permissions.begin(), s.permissions.end()); }, true},
        {"module order", [](AccessSnapshot& s) { std::reverse(s.modules.begin(), s.modules.end()); }, true},
        {"permission added", [](AccessSnapshot& s) { s.permissions.append(QStringLiteral("X.READ")); }, false},
        {"permission removed", [](AccessSnapshot& s) { s.permissions.removeLast(); }, false},
        {"module added", [](AccessSnapshot& s) { s.modules.append({QStringLiteral("X-Y"), QStringLiteral("n")}); }, false},
        {"module removed", [](AccessSnapshot& s) { s.modules.removeFirst(); }, false},
        {"administrator", [](AccessSnapshot& s) { s.administrator = false; }, false},
        {"super administrator", [](AccessSnapshot& s) { s.superAdministrator = true; }, false},
        {"tenant", [](AccessSnapshot& s) { s.tenantId = foundation::DomainId(QStringLiteral("8")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessSnapshot changed = base;
        c.change(changed);
        EXPECT_EQ(changed.capabilities() == base.capabilities(), c.equal);
        // Equal values must share a hash. Unequal ones may collide, so nothing is asserted about
        // their hashes.
        if (c.equal) {
            EXPECT_EQ(qHash(changed.capabilities()), qHash(base.capabilities()));
        }
    }
}

TEST(WorkspaceModules, ResourceCodeTable)
{
    // Module codes and permission resource codes are spelled differently. Most system modules
    // shorten the prefix, as SYSTEM_MANAGEMENT-USER_MANAGEMENT becomes SYSTEM_USER_MANAGEMENT, but
    // the organization module maps to a different name altogether. The PLIMO codes swap "-" for
    // "_", while the finance codes and the unknown SOMETHING-NEW come back unchanged.
    const std::vector<std::pair<const char*, const char*>> table = {
        {"SYSTEM_MANAGEMENT-TENANT_MANAGEMENT", "SYSTEM_TENANT_MANAGEMENT"},
        {"SYSTEM_MANAGEMENT-USER_MANAGEMENT", "SYSTEM_USER_MANAGEMENT"},
        {"SYSTEM_MANAGEMENT-ROLE_PERMISSION", "SYSTEM_ROLE_PERMISSION"},
        {"SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT", "SYSTEM_DEPARTMENT_POSITION"},
        {"DEVELOP_MANAGEMENT-PLIMO", "DEVELOP_MANAGEMENT_PLIMO"},
        {"DATA_ANALYSIS-PLIMO", "DATA_ANALYSIS_PLIMO"},
        {"INCREMENT_MARKETING-PLIMO", "INCREMENT_MARKETING_PLIMO"},
        {"USER_MANAGEMENT-PLIMO", "USER_MANAGEMENT_PLIMO"},
        {"FINANCE_MANAGEMENT-BUSINESS_FLOW", "FINANCE_MANAGEMENT-BUSINESS_FLOW"},
        {"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", "FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT"},
        {"SOMETHING-NEW", "SOMETHING-NEW"},
    };
    for (const auto& [module, resource] : table) {
        // The streamed module code names the failing row, as there is no SCOPED_TRACE here.
        EXPECT_EQ(workspaceResourceCode(QString::fromUtf8(module)), QString::fromUtf8(resource)) << module;
    }
}

TEST(WorkspaceModules, ReadableModulesNeedTheirReadPermission)
{
    const AccessSnapshot s = realistic();
    QStringList readable;
    // Four modules go in and three come out, in the order of the snapshot. USER_MANAGEMENT-PLIMO,
    // for example, is kept because its resource code plus ".READ" gives
    // USER_MANAGEMENT_PLIMO.READ, which the context grants.
    for (const auto& m : readableWorkspaceModules(s)) {
        readable.append(m.moduleCode);
    }
    // The role module is granted but has no ".READ" permission.
    EXPECT_EQ(readable, (QStringList{QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT"),
                                     QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW"),
                                     QStringLiteral("USER_MANAGEMENT-PLIMO")}));
    // The lookup takes either spelling, resource code or module code, and finds the same module.
    EXPECT_EQ(readableWorkspaceModule(s, QStringLiteral("SYSTEM_USER_MANAGEMENT")),
              readableWorkspaceModule(s, QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT")));
    EXPECT_EQ(readableWorkspaceModule(s, QStringLiteral("USER_MANAGEMENT_PLIMO"))->moduleCode,
              QStringLiteral("USER_MANAGEMENT-PLIMO"));
    // Without the read permission the module is not found under either spelling, although the
    // server lists it.
    EXPECT_FALSE(readableWorkspaceModule(s, QStringLiteral("SYSTEM_MANAGEMENT-ROLE_PERMISSION")).has_value());
    EXPECT_FALSE(readableWorkspaceModule(s, QStringLiteral("SYSTEM_ROLE_PERMISSION")).has_value());

    // The set holds a resource code while the question below uses the module code, so the match
    // depends on the mapping between the two and not on equal text.
    const QSet<QString> hidden{QStringLiteral("SYSTEM_USER_MANAGEMENT")};
    EXPECT_TRUE(workspaceMenuContains(hidden, QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT")));
    EXPECT_FALSE(workspaceMenuContains(hidden, QStringLiteral("SYSTEM_MANAGEMENT-ROLE_PERMISSION")));
}
