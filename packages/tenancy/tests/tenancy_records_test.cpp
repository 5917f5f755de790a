/*
 * Checks how the tenancy records are read from JSON, how department paths are built and how a few
 * draft values are written. Valid JSON texts at the top serve as bases, and with() changes one
 * member at a time, so a result can be traced to that member. Bad input goes through a table of
 * readers whose failure messages are compared in full, since the exact text is part of what is
 * tested. The other tests cover what absent and null members turn into, where a parent or a module
 * ID comes from, and how path building ends on missing or circular parents.
 */
#include "tenancy/models/directory.h"
#include "tenancy/models/self_profile.h"
#include "tenancy/models/tenancy_drafts.h"
#include "tenancy/models/tenancy_records.h"

#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tenancy;
using foundation::AppTime;
using foundation::FormatFailure;

namespace {

Json parse(const std::string& text) { return Json::parse(text); }

// The message of the format failure a read raises, or "<read>" when it succeeds.
QString failureOf(const std::function<void()>& read)
{
    try {
        // Only FormatFailure is turned into text. An exception of another type leaves this
        // function and fails the test by itself, so it cannot be mistaken for a wrong message.
        read();
    } catch (const FormatFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<read>");
}

// Takes a valid object and changes one member: "null" sets it to null, "-"
// removes it, anything else is JSON text.
Json with(Json object, const std::string& key, const std::string& value)
{
    if (value == "-") {
        // The key may be missing already, as parent_id is in kDirectory, so removing it must also
        // work when there is nothing to remove.
        object.erase(key);
    } else {
        object[key] = Json::parse(value);
    }
    return object;
}

// This user leaves out deleted_at and sole_administrator and has a null management_role, so it
// also serves to test the defaults of these three.
const std::string kUser =
    R"({"id":"5","username":"wang.li","phone":"13800000000","nickname":"王丽","status":"ENABLED",)"
    R"("management_role":null,"staff_no":"A-01","email":"li@example.com",)"
    R"("assignments":[{"department_id":"3","department_name":"财务部","position_id":"9","position_name":"主管"}]})";
const std::string kTenant =
    R"({"id":"7","tenant_name":"示例科技","tenant_code":"demo","tenant_type":"CUSTOMER","tenant_status":"ENABLED",)"
    R"("enabled_modules":["FINANCE_MANAGEMENT-BUSINESS_FLOW"]})";
const std::string kRole =
    R"({"id":"31","role_name":"财务","role_kind":"CUSTOM","role_status":"ENABLED","description":null,"show_in_sidebar":true})";
// A binding that is assigned but not effective, and can be removed but not added, so flags mixed
// up by a reader would show. It has no user member, which the role user cases rely on.
const std::string kBinding =
    R"({"assigned":true,"effective":false,"can_bind":false,"can_unbind":true,"reason":"已过期",)"
    R"("starts_at":"2026-01-01T00:00:00+08:00","expires_at":null})";
const std::string kModule =
    R"({"id":"4","module_name":"财务收支:收支流水","module_code":"FINANCE_MANAGEMENT-BUSINESS_FLOW","builtin":true,)"
    R"("module_audience":"TENANT"})";
const std::string kGrant =
    R"({"module_id":"4","entitlement_status":"ENABLED","starts_at":"2026-01-01T00:00:00Z","expires_at":null})";
const std::string kDirectory = R"({"id":"12","name":"财务部","status":"ENABLED","description":null,"sort":3})";
// Read on its own, a permission needs its module_id. Inside a user's role module it may lack one,
// because the module's ID is used there.
const std::string kPermission = R"({"permission_code":"SYSTEM_USER_MANAGEMENT.READ","permission_name":"查看","module_id":"4"})";

// One row of the table of bad input: the reader to call, the JSON it gets and the exact message
// expected. The label appears only in the trace of a failing row.
struct Malformed {
    const char* label;
    std::function<void(const Json&)> read;
    Json json;
    QString message;
};

// These wrappers give the readers one signature for the table. The record is dropped, because only
// the failure raised on the way matters.
void readUser(const Json& json) { UserEntry::fromJson(json); }
void readTenant(const Json& json) { TenantEntry::fromJson(json); }
void readRole(const Json& json) { RoleEntry::fromJson(json); }
void readBinding(const Json& json) { RoleBindingCapabilities::fromJson(json); }
void readModule(const Json& json) { ModuleOption::fromJson(json); }
void readGrant(const Json& json) { ModuleGrant::fromJson(json); }
void readDirectory(const Json& json) { DirectoryEntry::fromJson(json); }
void readPermission(const Json& json) { PermissionEntry::fromJson(json); }
void readPermissionModule(const Json& json) { PermissionModule::fromJson(json); }
void readUserRoleModule(const Json& json) { UserRoleModule::fromJson(json); }
void readUserRole(const Json& json) { UserRoleEntry::fromJson(json); }
void readRoleUser(const Json& json) { RoleUserEntry::fromJson(json); }
void readCreated(const Json& json) { CreatedAccount::fromJson(json); }
void readProfile(const Json& json) { SelfProfile::fromJson(json); }
// The page is read with users as its items, so a failure can come from the page's own members or
// from one user in it.
void readUserPage(const Json& json) { PageResult<UserEntry>::fromJson(json); }

// Also the message for an absent ID: a missing value is not a string either, so the reader does
// not tell the two apart.
const QString kNotString = QStringLiteral("后端 ID 必须字符串化");
// For IDs that are strings but not in the accepted form. Both "0" and "05" end here, while the
// number 5 gets the message above.
const QString kBadId = QStringLiteral("ID 必须为正数 long 的十进制字符串");
// The key takes the place of %1, so the expected message names the very member that was changed.
QString stringField(const char* key) { return QStringLiteral("接口字段 %1 必须为字符串").arg(QLatin1String(key)); }
QString boolField(const char* key) { return QStringLiteral("接口字段 %1 必须为布尔值").arg(QLatin1String(key)); }
QString intField(const char* key) { return QStringLiteral("接口字段 %1 必须为整数").arg(QLatin1String(key)); }
const QString kNotObject = QStringLiteral("接口对象格式不正确");
const QString kNotList = QStringLiteral("接口列表格式不正确");

} // namespace

TEST(TenancyRecords, MalformedObjectsFailWithTheReadersMessage)
{
    const Json user = parse(kUser);
    const Json permissionModule =
        parse(R"({"id":"4","module_code":"M","module_name":"模块","permissions":[)" + kPermission + "]}");
    // The permission here has no module_id and is still valid, in contrast to the one in
    // permissionModule above.
    const Json userRoleModule = parse(R"({"id":"4","module_name":"模块","permissions":[{"permission_code":"P","permission_name":"n"}]})");
    // A user's role is a role object with the effective flag added, so the role's base text is
    // reused.
    const Json userRole = with(parse(kRole), "effective", "true");
    const Json page = parse(R"({"items":[)" + kUser + R"(],"total":1,"page":1,"page_size":10})");

    // Absent, null and wrongly typed values of a required member share one message. An optional
    // member can be stricter about null than about absence: sole_administrator may be missing but
    // not null. Whole numbers must be written as such, so 3.0 is refused for sort. A wrong
    // module_audience is the exception that reads without failure. Where several members are bad,
    // the first one read decides: a user of only {"id":"1"} lacks nickname and status, and
    // nickname is reported. One bad item fails its whole page.
    const std::vector<Malformed> cases = {
        {"user id missing", readUser, with(user, "id", "-"), kNotString},
        {"user id a number", readUser, with(user, "id", "5"), kNotString},
        {"user id zero", readUser, with(user, "id", R"("0")"), kBadId},
        {"user id with leading zero", readUser, with(user, "id", R"("05")"), kBadId},
        {"user nickname missing", readUser, with(user, "nickname", "-"), stringField("nickname")},
        {"user nickname null", readUser, with(user, "nickname", "null"), stringField("nickname")},
        {"user status a number", readUser, with(user, "status", "1"), stringField("status")},
        {"user username a number", readUser, with(user, "username", "7"), stringField("username")},
        {"user sole_administrator null", readUser, with(user, "sole_administrator", "null"), boolField("sole_administrator")},
        {"user sole_administrator a text", readUser, with(user, "sole_administrator", R"("true")"), boolField("sole_administrator")},
        {"user assignments an object", readUser, with(user, "assignments", "{}"), kNotList},
        {"user assignment a text", readUser, with(user, "assignments", R"(["x"])"), kNotObject},
        {"assignment without department", readUser,
         with(user, "assignments", R"([{"department_name":"财务部"}])"), kNotString},
        {"assignment position a number", readUser,
         with(user, "assignments", R"([{"department_id":"3","department_name":"财务部","position_id":9}])"), kNotString},
        {"user a list", readUser, Json::array(), kNotObject},
        {"tenant code a number", readTenant, with(parse(kTenant), "tenant_code", "1"), stringField("tenant_code")},
        {"tenant type missing", readTenant, with(parse(kTenant), "tenant_type", "-"), stringField("tenant_type")},
        {"tenant module a number", readTenant, with(parse(kTenant), "enabled_modules", R"(["A",3])"),
         QStringLiteral("接口字段 enabled_modules 必须为字符串列表")},
        {"tenant modules a text", readTenant, with(parse(kTenant), "enabled_modules", R"("A")"), kNotList},
        {"role kind null", readRole, with(parse(kRole), "role_kind", "null"), stringField("role_kind")},
        {"role sidebar a text", readRole, with(parse(kRole), "show_in_sidebar", R"("yes")"), boolField("show_in_sidebar")},
        {"binding can_bind missing", readBinding, with(parse(kBinding), "can_bind", "-"), boolField("can_bind")},
        {"binding starts_at without offset", readBinding, with(parse(kBinding), "starts_at", R"("2026-01-01T00:00:00")"),
         QStringLiteral("时间点必须携带 Z 或明确偏移，最多三位毫秒")},
        {"binding expires_at a number", readBinding, with(parse(kBinding), "expires_at", "1"), stringField("expires_at")},
        {"module builtin missing", readModule, with(parse(kModule), "builtin", "-"), boolField("builtin")},
        {"module audience a number", readModule, with(parse(kModule), "module_audience", "1"), QStringLiteral("<read>")},
        {"grant start not a date", readGrant, with(parse(kGrant), "starts_at", R"("2026-02-30T00:00:00Z")"),
         QStringLiteral("无效的日期时间")},
        {"grant module id a number", readGrant, with(parse(kGrant), "module_id", "4"), kNotString},
        {"directory sort missing", readDirectory, with(parse(kDirectory), "sort", "-"), intField("sort")},
        {"directory sort a real", readDirectory, with(parse(kDirectory), "sort", "3.0"), intField("sort")},
        {"directory parent_id a number", readDirectory, with(parse(kDirectory), "parent_id", "12"), kNotString},
        {"directory department_id zero", readDirectory, with(parse(kDirectory), "department_id", R"("0")"), kBadId},
        {"permission without module_id", readPermission, with(parse(kPermission), "module_id", "-"), kNotString},
        {"permission module's permission without module_id", readPermissionModule,
         with(permissionModule, "permissions", R"([{"permission_code":"P","permission_name":"n"}])"), kNotString},
        {"permission module id missing", readPermissionModule, with(permissionModule, "id", "-"), kNotString},
        {"permission module permissions missing", readPermissionModule, with(permissionModule, "permissions", "-"), kNotList},
        {"role module permissions missing", readUserRoleModule, with(userRoleModule, "permissions", "-"), kNotList},
        {"role module permission code a number", readUserRoleModule,
         with(userRoleModule, "permissions", R"([{"permission_code":1,"permission_name":"n"}])"), stringField("permission_code")},
        {"user role effective missing", readUserRole, with(userRole, "effective", "-"), boolField("effective")},
        {"user role expires_at out of range", readUserRole, with(userRole, "expires_at", R"("0999-12-31T00:00:00Z")"),
         QStringLiteral("时间点超出数据库范围")},
        {"role user without user", readRoleUser, with(parse(kBinding), "user", "-"), kNotObject},
        {"role user with a bad user", readRoleUser, with(parse(kBinding), "user", R"({"id":"1"})"), stringField("nickname")},
        {"created account user a list", readCreated, parse(R"({"user":[]})"), kNotObject},
        {"profile tenant id a number", readProfile,
         parse(R"({"user_id":"1","tenant_id":2,"nickname":"王"})"), kNotString},
        {"profile avatar a number", readProfile,
         parse(R"({"user_id":"1","tenant_id":"2","nickname":"王","avatar_url":1})"), stringField("avatar_url")},
        {"page without total", readUserPage, with(page, "total", "-"), intField("total")},
        {"page total a real", readUserPage, with(page, "total", "1.0"), intField("total")},
        {"page items an object", readUserPage, with(page, "items", "{}"), kNotList},
        {"page with one bad item", readUserPage, with(page, "items", "[" + kUser + R"(,{"id":5}])"), kNotString},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.label);
        // A read that wrongly succeeds gives "<read>", which differs from every failure text, so
        // the row fails instead of passing unnoticed.
        EXPECT_EQ(failureOf([&] { c.read(c.json); }), c.message);
    }
}

TEST(TenancyRecords, AbsentAndNullMembersGiveTheirDefaults)
{
    const UserEntry full = UserEntry::fromJson(parse(kUser));
    EXPECT_EQ(full.id, DomainId(QStringLiteral("5")));
    EXPECT_EQ(full.username, QStringLiteral("wang.li"));
    EXPECT_EQ(full.staffNo, QStringLiteral("A-01"));
    // This stops the test if the list is empty, since the next line indexes into it.
    ASSERT_EQ(full.assignments.size(), 1);
    EXPECT_EQ(full.assignments[0].positionId, DomainId(QStringLiteral("9")));
    EXPECT_FALSE(full.deleted);
    EXPECT_FALSE(full.soleAdministrator);
    EXPECT_FALSE(full.superAdministrator());

    // Only id, nickname and status are present. These are the members a user cannot be read
    // without.
    const Json bare = parse(R"({"id":"5","nickname":"王丽","status":"DISABLED"})");
    const UserEntry user = UserEntry::fromJson(bare);
    EXPECT_EQ(user.username, QString());
    EXPECT_EQ(user.phone, QString());
    // An absent staff number stays distinct from an empty one, while username and phone above fall
    // back to an empty string.
    EXPECT_EQ(user.staffNo, std::nullopt);
    EXPECT_TRUE(user.assignments.isEmpty());
    EXPECT_EQ(UserEntry::fromJson(with(with(bare, "username", "null"), "phone", "null")).phone, QString());

    struct DeletedCase {
        const char* value;
        bool deleted;
    };
    // A user counts as deleted as soon as deleted_at is present and not null. The value itself is
    // not looked at, so even false, 0 and an empty string give true.
    for (const DeletedCase& c : std::vector<DeletedCase>{
             {"-", false}, {"null", false}, {"false", true}, {R"("")", true}, {R"("2026-01-01T00:00:00Z")", true}, {"0", true}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(UserEntry::fromJson(with(bare, "deleted_at", c.value)).deleted, c.deleted);
    }
    EXPECT_TRUE(UserEntry::fromJson(with(bare, "sole_administrator", "true")).soleAdministrator);
    EXPECT_TRUE(UserEntry::fromJson(with(bare, "management_role", R"("SUPER_ADMINISTRATOR")")).superAdministrator());
    // Only the exact role SUPER_ADMINISTRATOR counts. An ordinary ADMINISTRATOR must not pass for
    // one.
    EXPECT_FALSE(UserEntry::fromJson(with(bare, "management_role", R"("ADMINISTRATOR")")).superAdministrator());

    // Null is accepted for the code and the module list and gives empty values, whereas
    // tenant_type is required.
    const TenantEntry tenant = TenantEntry::fromJson(with(with(parse(kTenant), "tenant_code", "null"), "enabled_modules", "null"));
    EXPECT_EQ(tenant.code, QString());
    EXPECT_TRUE(tenant.enabledModules.isEmpty());
    EXPECT_TRUE(tenant.isMutable());
    EXPECT_TRUE(tenant.enabled());
    const TenantEntry platform = TenantEntry::fromJson(with(parse(kTenant), "tenant_type", R"("PLATFORM")"));
    // The tenant's type decides whether it can be changed: the CUSTOMER above can, this PLATFORM
    // cannot.
    EXPECT_FALSE(platform.isMutable());
    EXPECT_EQ(platform.enabledModules, QStringList{QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW")});

    EXPECT_TRUE(RoleEntry::fromJson(parse(kRole)).showInSidebar);
    EXPECT_FALSE(RoleEntry::fromJson(with(parse(kRole), "show_in_sidebar", "-")).showInSidebar);
    EXPECT_FALSE(RoleEntry::fromJson(with(parse(kRole), "show_in_sidebar", "null")).showInSidebar);
    EXPECT_TRUE(RoleEntry::fromJson(parse(kRole)).isMutable());
    EXPECT_TRUE(RoleEntry::fromJson(with(parse(kRole), "role_kind", R"("ADMINISTRATOR")")).administrator());

    // The comparison is exact, so the lower-case "platform" is false, just like null, an absent
    // member and TENANT.
    for (const auto& [audience, platformModule] : std::vector<std::pair<std::string, bool>>{
             {R"("PLATFORM")", true}, {R"("platform")", false}, {"null", false}, {"-", false}, {R"("TENANT")", false}}) {
        SCOPED_TRACE(audience);
        EXPECT_EQ(ModuleOption::fromJson(with(parse(kModule), "module_audience", audience)).platform, platformModule);
    }

    const ModuleGrant grant = ModuleGrant::fromJson(parse(kGrant));
    EXPECT_EQ(grant.startsAt, AppTime::parseInstant(QStringLiteral("2026-01-01T00:00:00Z")));
    EXPECT_EQ(grant.expiresAt, std::nullopt);
}

TEST(TenancyRecords, DirectoryParentComesFromParentIdThenDepartmentId)
{
    // Both members are given as JSON text for with(), where "-" removes the member. The expected
    // parent is empty when neither member holds an ID.
    struct Case {
        const char* label;
        std::string parentId;
        std::string departmentId;
        std::optional<QString> parent;
    };
    const std::vector<Case> cases = {
        {"position with parent_id null", "null", R"("12")", QStringLiteral("12")},
        {"department with neither", "-", "-", std::nullopt},
        {"both null", "null", "null", std::nullopt},
        {"parent_id wins", R"("8")", R"("12")", QStringLiteral("8")},
        {"only parent_id", R"("8")", "-", QStringLiteral("8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DirectoryEntry entry =
            DirectoryEntry::fromJson(with(with(parse(kDirectory), "parent_id", c.parentId), "department_id", c.departmentId));
        // The parent ID is turned into its text, so that an absent parent and an ID can be
        // compared with the expected value in one step.
        EXPECT_EQ(entry.parent ? std::optional<QString>(entry.parent->value()) : std::nullopt, c.parent);
    }
}

TEST(TenancyRecords, PermissionsOfARoleModuleTakeTheModulesId)
{
    // The first permission has no module_id and the second has the number 5. Neither would do for
    // a module_id that is read from the permission itself.
    const Json json = parse(R"({"id":"31","role_name":"财务","role_kind":"CUSTOM","role_status":"ENABLED","effective":true,
        "starts_at":null,"modules":[{"id":"4","module_name":"财务收支:收支流水",
        "permissions":[{"permission_code":"F.READ","permission_name":"查看"},
                       {"permission_code":"F.WRITE","permission_name":"编辑","module_id":5}]}]})");
    // A module_id of the permission's own, even a malformed one, is replaced by the module's.
    const UserRoleEntry entry = UserRoleEntry::fromJson(json);
    EXPECT_TRUE(entry.effective);
    ASSERT_EQ(entry.modules.size(), 1);
    EXPECT_EQ(entry.modules[0].permissions,
              (QList<PermissionEntry>{{QStringLiteral("F.READ"), QStringLiteral("查看")},
                                      {QStringLiteral("F.WRITE"), QStringLiteral("编辑")}}));
    // A null module list reads as empty here, while the permissions inside a module are required,
    // as the table of bad input shows.
    EXPECT_TRUE(UserRoleEntry::fromJson(with(json, "modules", "null")).modules.isEmpty());


    // A role option reads its role and its binding from one object.
    Json optionJson = parse(kRole);
    // The two objects share no key, so merging the binding into the role overwrites nothing.
    optionJson.update(parse(kBinding));
    const RoleOption option = RoleOption::fromJson(optionJson);
    EXPECT_EQ(option.role.name, QStringLiteral("财务"));
    EXPECT_TRUE(option.binding.canUnbind);
    EXPECT_EQ(option.binding.reason, QStringLiteral("已过期"));
}

TEST(TenancyRecords, DepartmentPathsReuseBuiltPathsAndEnd)
{
    // The values follow the order of DirectoryEntry's fields: ID, name, status, description,
    // parent. The description is left empty and the status is the same for all, as the paths use
    // only ID, name and parent.
    const auto department = [](const char* id, const char* name, std::optional<const char*> parent) {
        return DirectoryEntry{DomainId(QString::fromLatin1(id)), QString::fromUtf8(name), QStringLiteral("ENABLED"),
                              std::nullopt,
                              parent ? std::optional<DomainId>(DomainId(QString::fromLatin1(*parent))) : std::nullopt};
    };
    const auto a = department("1", "A", std::nullopt);
    const auto b = department("2", "B", "1");
    const auto c = department("3", "C", "2");

    // The child comes before its parents in the list, so C's path must be found by walking up
    // through B to A: "A / B / C".
    auto paths = departmentPaths({c, b, a});
    EXPECT_EQ(paths.value(c.id), QStringLiteral("A / B / C"));
    EXPECT_EQ(paths.value(b.id), QStringLiteral("A / B"));
    EXPECT_EQ(paths.value(a.id), QStringLiteral("A"));
    // The order of the list must not matter. Here the parents come first, and each path can build
    // on one that is already there.
    EXPECT_EQ(paths, departmentPaths({a, b, c}));

    // B's parent is not in the list: B starts its own path.
    paths = departmentPaths({c, b});
    EXPECT_EQ(paths.value(c.id), QStringLiteral("B / C"));
    EXPECT_EQ(paths.value(b.id), QStringLiteral("B"));

    // X and Y are each other's parent: the walk ends at the first one met twice.
    const auto x = department("8", "X", "9");
    const auto y = department("9", "Y", "8");
    paths = departmentPaths({x, y, a});
    EXPECT_EQ(paths.size(), 3);
    // From X the walk goes up to Y, whose parent is X again. It stops there, which leaves Y above
    // X and gives "Y / X".
    EXPECT_EQ(paths.value(x.id), QStringLiteral("Y / X"));
    EXPECT_EQ(paths.value(a.id), QStringLiteral("A"));
    // The shortest loop is a department that is its own parent. Its name must appear once, not
    // twice.
    const auto self = department("4", "S", "4");
    EXPECT_EQ(departmentPaths({self}).value(self.id), QStringLiteral("S"));
}

TEST(TenancyDrafts, AssignmentJsonAndLabels)
{
    // A missing position is written as an explicit null and the key is kept.
    EXPECT_EQ(AssignmentDraft({DomainId(QStringLiteral("3")), std::nullopt}).toJson().dump(),
              R"({"department_id":"3","position_id":null})");
    EXPECT_EQ(AssignmentDraft({DomainId(QStringLiteral("3")), DomainId(QStringLiteral("9"))}).toJson().dump(),
              R"({"department_id":"3","position_id":"9"})");
    // The segment is the fixed English part used in request paths, such as /api/departments, while
    // the label below is the text for display.
    EXPECT_EQ(directorySegment(DirectoryKind::departments), QStringLiteral("departments"));
    EXPECT_EQ(directorySegment(DirectoryKind::positions), QStringLiteral("positions"));
    EXPECT_EQ(directoryLabel(DirectoryKind::departments), QStringLiteral("部门"));
    EXPECT_EQ(directoryLabel(DirectoryKind::positions), QStringLiteral("职位"));
    EXPECT_EQ(grantTimeFieldLabel(GrantTimeField::startsAt), QStringLiteral("生效时间"));
    EXPECT_EQ(grantTimeFieldLabel(GrantTimeField::expiresAt), QStringLiteral("到期时间"));

    // Role ids keep the order of insertion; equality is that of sets.
    OrderedSet<DomainId> roles{DomainId(QStringLiteral("9")), DomainId(QStringLiteral("2")), DomainId(QStringLiteral("9"))};
    // The second 9 is dropped and the first keeps its place, so 9, 2, 9 becomes 9, 2 and is not
    // sorted.
    EXPECT_EQ(roles.values(), (QList<DomainId>{DomainId(QStringLiteral("9")), DomainId(QStringLiteral("2"))}));
    EXPECT_EQ(roles, (OrderedSet<DomainId>{DomainId(QStringLiteral("2")), DomainId(QStringLiteral("9"))}));
}
