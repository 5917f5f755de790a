/*
 * Covers the roles screen: who may do what to a role, how changes reach the server, and how bad
 * answers are shown. Two tables check the permission rules with view models that have no
 * repository, since those rules depend on the session snapshot and the row alone. The fixture
 * tests run against a demo backend and compare the recorded requests, above all their order:
 * change first, then the access refresh where one is needed, then the list. The remaining tests
 * replace single routes on a bare loopback server to feed in malformed or repeated data.
 */
#include "tenancy/view_models/roles/roles_view_model.h"

#include "users_view_model_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tenancy {
namespace {

using namespace tenancy::testing;
using testsupport::Answer;
using testsupport::runTask;

const QString kRR = QStringLiteral("SYSTEM_ROLE_PERMISSION.READ");
const QString kRW = QStringLiteral("SYSTEM_ROLE_PERMISSION.WRITE");
const QString kUR = QStringLiteral("SYSTEM_USER_MANAGEMENT.READ");
const QString kUW = QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE");
// Built from the four constants above, so it has to stay below them: within one source file, such
// globals are initialised from top to bottom.
const QStringList kFour = {kRR, kRW, kUR, kUW};

// Id and name are fixed, so two rows of the rule table can differ only in kind and status as far
// as the role goes.
RoleEntry role(const char* kind, const char* status = "ENABLED")
{
    return RoleEntry{DomainId(QStringLiteral("31")), QStringLiteral("审计"), QString::fromLatin1(kind),
                     QString::fromLatin1(status), std::nullopt, false};
}

// One column may stand for two controls: statusAndDelete is checked against canUpdate and
// canDelete, showEdit against showEdit and showDelete. If those rules ever part, the table needs
// another column.
struct RoleRuleCase {
    const char* name;
    bool administrator;
    bool superAdministrator;
    QStringList rights;
    const char* kind;
    const char* status;
    // What the screen's controls allow for that role.
    bool statusAndDelete;
    bool sidebar;
    bool authorize;
    bool assign;
    // The page-wide rules.
    bool create;
    bool showEdit;
    bool showAssign;
};

class RoleRules : public ::testing::TestWithParam<RoleRuleCase> {};

TEST_P(RoleRules, FollowKindStatusFlagsAndRights)
{
    const RoleRuleCase& c = GetParam();
    // There is no repository and no refresh callback here, so only the rule getters may be called
    // on this model, nothing that loads or saves.
    RolesViewModel vm(nullptr, snapshotOf(c.administrator, c.superAdministrator, c.rights), {});
    const RoleEntry r = role(c.kind, c.status);
    EXPECT_EQ(vm.canUpdate(r), c.statusAndDelete);
    EXPECT_EQ(vm.canDelete(r), c.statusAndDelete);
    EXPECT_EQ(vm.canConfigureSidebar(r), c.sidebar);
    EXPECT_EQ(vm.canAuthorize(r), c.authorize);
    EXPECT_EQ(vm.canAssign(r), c.assign);
    EXPECT_EQ(vm.canCreate(), c.create);
    EXPECT_EQ(vm.showEdit(), c.showEdit);
    EXPECT_EQ(vm.showDelete(), c.showEdit);
    EXPECT_EQ(vm.showAssign(), c.showAssign);
    // Reading has no column of its own; it follows directly from whether the row's rights contain
    // the role read right.
    EXPECT_EQ(vm.canRead(), c.rights.contains(kRR));
}

// Neighbouring rows mostly differ in one input. With only the write right, a super administrator
// may authorise an enabled ADMINISTRATOR role; set it to DISABLED and that is lost. With both
// flags and all rights, a disabled ADMINISTRATOR role can still be assigned but not authorised.
// AdminWithoutUserRead loses assign for the role, while showAssign stays true because that is the
// page-wide rule. The names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RoleRules,
    ::testing::Values(
        RoleRuleCase{"AdminCustom", true, false, kFour, "CUSTOM", "ENABLED", true, true, true, true, true, true, true},
        RoleRuleCase{"AdminBuiltinAdministrator", true, false, kFour, "ADMINISTRATOR", "ENABLED", false, false, false, false, true, true, true},
        RoleRuleCase{"AdminSuperRole", true, false, kFour, "SUPER_ADMINISTRATOR", "ENABLED", false, false, false, false, true, true, true},
        RoleRuleCase{"SuperOnlyEnabledAdministrator", false, true, {kRW}, "ADMINISTRATOR", "ENABLED", false, false, true, false, false, true, false},
        RoleRuleCase{"SuperOnlyDisabledAdministrator", false, true, {kRW}, "ADMINISTRATOR", "DISABLED", false, false, false, false, false, true, false},
        RoleRuleCase{"SuperOnlyCustom", false, true, {kRW}, "CUSTOM", "ENABLED", false, false, false, false, false, true, false},
        RoleRuleCase{"SuperAdminSuperRole", true, true, kFour, "SUPER_ADMINISTRATOR", "ENABLED", false, true, false, false, true, true, true},
        RoleRuleCase{"SuperAdminDisabledAdministrator", true, true, kFour, "ADMINISTRATOR", "DISABLED", false, true, false, true, true, true, true},
        RoleRuleCase{"SuperAdminEnabledAdministrator", true, true, kFour, "ADMINISTRATOR", "ENABLED", false, true, true, true, true, true, true},
        RoleRuleCase{"ReadOnly", true, false, {kRR}, "CUSTOM", "ENABLED", false, false, false, false, false, false, false},
        RoleRuleCase{"AdminWithoutUserRead", true, false, {kRR, kRW, kUW}, "CUSTOM", "ENABLED", true, true, true, false, true, true, true},
        RoleRuleCase{"AdminWithoutRoleRead", true, false, {kRW}, "CUSTOM", "ENABLED", true, true, true, false, true, true, false}),
    [](const ::testing::TestParamInfo<RoleRuleCase>& info) { return std::string(info.param.name); });

// canBind and canUnbind are the server's verdict for the account; the fields before them feed the
// client's own rules. The expected value needs both sides to agree.
struct RoleUserCase {
    const char* name;
    bool administrator;
    bool superAdministrator;
    QStringList rights;
    std::optional<QString> managementRole;
    bool deleted;
    bool assigned;
    bool canBind;
    bool canUnbind;
    bool expected;
};

class RoleUserRules : public ::testing::TestWithParam<RoleUserCase> {};

TEST_P(RoleUserRules, ClientRulesComeBeforeTheServersVerdict)
{
    const RoleUserCase& c = GetParam();
    RoleUsersViewModel vm(nullptr, role("CUSTOM"), snapshotOf(c.administrator, c.superAdministrator, c.rights), {});
    UserEntry user{DomainId(QStringLiteral("10100")), QString(), QString(), QStringLiteral("王伟"), QStringLiteral("ENABLED"),
                   c.managementRole, std::nullopt, std::nullopt, {}, c.deleted, false};
    // Which verdict counts depends on assigned: a bound account is judged by canUnbind, an unbound
    // one by canBind. In ServerRefusesUnbind the account is bound, so canBind being true doesn't
    // help and the result is false.
    const RoleUserEntry row{user, RoleBindingCapabilities{c.assigned, false, c.canBind, c.canUnbind, std::nullopt}};
    EXPECT_EQ(vm.canChange(row), c.expected);
}

const std::optional<QString> kNoRole;
const std::optional<QString> kAdminRole = QStringLiteral("ADMINISTRATOR");
const std::optional<QString> kSuperRole = QStringLiteral("SUPER_ADMINISTRATOR");

// The first four rows vary the server's verdict for a plain account. From
// AdminCannotTouchManagementAccount on, both verdicts are true, so every false result there comes
// from a client rule: the account's management role, its deletion, the viewer's flags or a missing
// user right.
INSTANTIATE_TEST_SUITE_P(
    Table, RoleUserRules,
    ::testing::Values(
        RoleUserCase{"AdminBindsPlainAccount", true, false, kFour, kNoRole, false, false, true, false, true},
        RoleUserCase{"ServerRefusesBind", true, false, kFour, kNoRole, false, false, false, true, false},
        RoleUserCase{"ServerRefusesUnbind", true, false, kFour, kNoRole, false, true, true, false, false},
        RoleUserCase{"AssignedButNotEffectiveUnbinds", true, false, kFour, kNoRole, false, true, false, true, true},
        RoleUserCase{"AdminCannotTouchManagementAccount", true, false, kFour, kAdminRole, false, false, true, true, false},
        RoleUserCase{"SuperTouchesManagementAccount", true, true, kFour, kAdminRole, false, false, true, true, true},
        RoleUserCase{"NobodyTouchesSuperAdministrator", true, true, kFour, kSuperRole, false, false, true, true, false},
        RoleUserCase{"DeletedAccount", true, true, kFour, kNoRole, true, false, true, true, false},
        RoleUserCase{"NotAdministrator", false, true, kFour, kNoRole, false, false, true, true, false},
        RoleUserCase{"WithoutUserWrite", true, false, {kRR, kRW, kUR}, kNoRole, false, false, true, true, false},
        RoleUserCase{"WithoutUserRead", true, false, {kRR, kRW, kUW}, kNoRole, false, false, true, true, false}),
    [](const ::testing::TestParamInfo<RoleUserCase>& info) { return std::string(info.param.name); });

// Against the development backend, signed in as the demo administrator.
struct RolesFixture : ::testing::Test {
    DemoSession session;
    QStringList calls;  // what the access refresh saw, in order
    // Awaits a real request, so the refresh appears in the server's record and its place among the
    // other requests can be checked. The captured pointer lives in the lambda object, not in the
    // coroutine's frame, so that object has to exist as long as the task runs.
    RolesViewModel::RefreshAccess refreshAccess = [this]() -> QCoro::Task<void> {
        calls.append(QStringLiteral("access"));
        co_await session.api.request(QStringLiteral("GET"), QStringLiteral("/me/context"));
    };

    // Gives the requests from index from onwards as "METHOD path". Tests take requestCount just
    // before an action and pass it here, which leaves out the initial load; if nothing was sent
    // since, the result is empty.
    std::vector<std::string> paths(std::size_t from) const
    {
        std::vector<std::string> result;
        const auto requests = session.server.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            result.push_back(requests[i].method + " " + requests[i].path);
        }
        return result;
    }
    // The reference points into the list passed in and is good only as long as that list. A test
    // that needs the role after a reload copies it. A missing name throws, because gtest's ASSERT
    // macros can't be used in a function that returns a value.
    static const RoleEntry& named(const QList<RoleEntry>& roles, const char* name)
    {
        const auto it = std::find_if(roles.begin(), roles.end(), [&](const RoleEntry& r) { return r.name == QString::fromUtf8(name); });
        if (it == roles.end()) {
            throw std::runtime_error("role not listed");
        }
        return *it;
    }
};

TEST_F(RolesFixture, CreatesTrimmedAndSwitchesStatusWithTheRolesOwnDescription)
{
    RolesViewModel vm(session.repos.roles, snapshotOf(true, false, kFour), refreshAccess);
    runTask(vm.initialize());
    ASSERT_TRUE(vm.data());
    runTask(vm.saveRole({{QStringLiteral("name"), QStringLiteral("  审计员  ")}, {QStringLiteral("description"), QString()}}));
    // Index 0 is the GET of the initial load and index 1 the POST. The name is trimmed, and the
    // empty description is sent as an empty string, not as null.
    EXPECT_EQ(session.server.requestsTo("/api/roles").at(1).body, R"({"name":"审计员","description":""})");
    // Copied on purpose: the list is reloaded several times before this role is removed at the
    // end.
    const RoleEntry created = named(*vm.data(), "审计员");
    EXPECT_EQ(created.kind, QStringLiteral("CUSTOM"));

    EXPECT_TRUE(runTask(vm.toggleStatus(named(*vm.data(), "财务专员"))));
    // A status switch sends the whole role, not just the status. The description goes back as it
    // was, text for this role and null for the next one, so switching doesn't alter it.
    EXPECT_EQ(session.server.requestsTo("/api/roles/30002").back().body,
              R"({"name":"财务专员","description":"记录收支流水","status":"DISABLED"})");
    EXPECT_EQ(named(*vm.data(), "财务专员").status, QStringLiteral("DISABLED"));
    EXPECT_TRUE(runTask(vm.toggleStatus(named(*vm.data(), "运营专员"))));
    EXPECT_EQ(session.server.requestsTo("/api/roles/30003").back().body,
              R"({"name":"运营专员","description":null,"status":"ENABLED"})");

    // A built-in role is refused before anything is sent.
    const std::size_t before = session.server.requestCount();
    EXPECT_FALSE(runTask(vm.toggleStatus(named(*vm.data(), "管理员"))));
    EXPECT_FALSE(runTask(vm.remove(named(*vm.data(), "管理员"))));
    EXPECT_EQ(session.server.requestCount(), before);

    EXPECT_TRUE(runTask(vm.remove(created)));
    // One local copy, so that begin and end surely belong to the same list.
    const QList<RoleEntry> after = *vm.data();
    EXPECT_FALSE(std::any_of(after.begin(), after.end(), [](const RoleEntry& r) { return r.name == QStringLiteral("审计员"); }));
}

TEST_F(RolesFixture, CreateWithoutTheRightFailsInTheEditorAndWithoutReadDoesNotReload)
{
    // Holds all four rights but is not an administrator, so the rights alone don't allow creating
    // a role. The refusal comes out of saveRole as an exception, where the other actions on this
    // screen return false.
    RolesViewModel denied(session.repos.roles, snapshotOf(false, false, kFour), refreshAccess);
    try {
        runTask(denied.saveRole({{QStringLiteral("name"), QStringLiteral("甲")}, {QStringLiteral("description"), QString()}}));
        FAIL() << "created without the right";
    } catch (const foundation::ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("无权创建角色"));
    }
    // May write but not read, so initialize loads nothing. Had the save been followed by a reload,
    // the last request would be a GET and not the POST expected below.
    RolesViewModel blind(session.repos.roles, snapshotOf(true, false, {kRW}), refreshAccess);
    runTask(blind.initialize());
    runTask(blind.saveRole({{QStringLiteral("name"), QStringLiteral("乙")}, {QStringLiteral("description"), QStringLiteral("说明")}}));
    EXPECT_EQ(paths(0).back(), "POST /api/roles");
    EXPECT_FALSE(blind.hasData());
}

TEST_F(RolesFixture, TheSidebarSwitchReloadsAccessBeforeTheList)
{
    RolesViewModel vm(session.repos.roles, snapshotOf(true, false, kFour), refreshAccess);
    runTask(vm.initialize());
    const std::size_t from = session.server.requestCount();
    EXPECT_TRUE(runTask(vm.toggleSidebarVisibility(named(*vm.data(), "财务专员"))));
    // The access refresh has to finish before the list is fetched again, so the order of the three
    // requests is checked and not merely their presence.
    EXPECT_EQ(paths(from), (std::vector<std::string>{"PUT /api/roles/30002/sidebar-visibility", "GET /api/me/context",
                                                     "GET /api/roles"}));
    EXPECT_EQ(session.server.requestsTo("/api/roles/30002/sidebar-visibility").back().body, R"({"visible":true})");
    EXPECT_TRUE(named(*vm.data(), "财务专员").showInSidebar);
}

TEST_F(RolesFixture, SavingPermissionsReplacesTheWholeSetAndDropsCodesNoLongerOffered)
{
    RolesViewModel vm(session.repos.roles, snapshotOf(true, false, kFour), refreshAccess);
    runTask(vm.initialize());
    // Declared after the view model that made it, and so destroyed before it.
    std::unique_ptr<SelectionViewModel> picker(vm.permissionSelection(named(*vm.data(), "财务专员")));
    runTask(picker->refresh());
    ASSERT_TRUE(picker->data());
    // The role still holds this code, but the offered modules no longer contain it. It is reported
    // as removed, and the saved body further down leaves it out.
    EXPECT_EQ(picker->removed().values(), (QList<QString>{"FINANCE_MANAGEMENT-LEGACY_REPORT.READ"}));
    EXPECT_EQ(picker->data()->labelOf(picker->data()->roots.front()), QStringLiteral("系统管理"));
    // One held code is switched off and one new code on. The body then has the READ code that was
    // kept, followed by the newly chosen one; codes are sent as the complete set, not as a list of
    // changes.
    picker->toggle(QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"), false);
    picker->toggle(QStringLiteral("DATA_ANALYSIS_PLIMO.READ"), true);
    // Comes before the save, while removed() still names a code that saving will drop.
    picker->acknowledge(true);
    EXPECT_TRUE(runTask(picker->saveSelection()));
    EXPECT_EQ(session.server.requestsTo("/api/roles/30002/permissions").back().body,
              R"({"permission_codes":["FINANCE_MANAGEMENT-BUSINESS_FLOW.READ","DATA_ANALYSIS_PLIMO.READ"]})");
    // Asks the repository again instead of the picker, to show that the server really stored the
    // new set.
    const OrderedSet<QString> held = runTask(session.repos.roles->assignedPermissions(DomainId(QStringLiteral("30002"))));
    EXPECT_EQ(held.values(), (QList<QString>{"FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "DATA_ANALYSIS_PLIMO.READ"}));

    // A role the viewer may not authorise is refused without a request.
    std::unique_ptr<SelectionViewModel> builtin(vm.permissionSelection(named(*vm.data(), "管理员")));
    // Loading the picker is allowed and sends requests, so the count is taken after it; just the
    // save is expected to stay silent.
    runTask(builtin->refresh());
    const std::size_t before = session.server.requestCount();
    EXPECT_FALSE(runTask(builtin->saveSelection()));
    EXPECT_EQ(builtin->error(), QStringLiteral("无权为该角色配置权限"));
    EXPECT_EQ(session.server.requestCount(), before);
}

TEST_F(RolesFixture, BindingTheOwnAccountReloadsAccessBeforeThePage)
{
    RoleUsersViewModel vm(session.repos.roles,
                                 RoleEntry{DomainId(QStringLiteral("30002")), QStringLiteral("财务专员"), QStringLiteral("CUSTOM"),
                                           QStringLiteral("ENABLED"), std::nullopt, false},
                                 snapshotOf(true, true, kFour), refreshAccess);
    runTask(vm.initialize());
    ASSERT_TRUE(vm.data());
    // A copy of the page, so the iterator found in it stays valid when toggle replaces the model's
    // data.
    const QList<RoleUserEntry> rows = vm.data()->items;
    const auto own = std::find_if(rows.begin(), rows.end(),
                                  [](const RoleUserEntry& r) { return r.user.id.value() == QStringLiteral("10001"); });
    ASSERT_NE(own, rows.end());
    EXPECT_FALSE(own->binding.assigned);
    const std::size_t from = session.server.requestCount();
    EXPECT_TRUE(runTask(vm.toggle(*own)));
    // The changed binding belongs to the signed-in account, whose own rights may change with it;
    // that is why the context is fetched between the PUT and the page.
    EXPECT_EQ(paths(from), (std::vector<std::string>{"PUT /api/roles/30002/users/10001", "GET /api/me/context",
                                                     "GET /api/roles/30002/users"}));
    EXPECT_EQ(session.server.requestsTo("/api/roles/30002/users/10001").back().body, R"({"bound":true})");
    EXPECT_EQ(calls, QStringList{QStringLiteral("access")});

    // Another account's binding needs no access reload; a blank search lists everyone from page 1.
    const QList<RoleUserEntry> reloaded = vm.data()->items;
    const auto other = std::find_if(reloaded.begin(), reloaded.end(),
                                    [](const RoleUserEntry& r) { return r.user.id.value() == QStringLiteral("10003"); });
    ASSERT_NE(other, reloaded.end());
    EXPECT_TRUE(runTask(vm.toggle(*other)));
    // Still 1: the second toggle was for account 10003 and added no refresh.
    EXPECT_EQ(calls.size(), 1);
    // Three spaces trim to nothing, so the query carries page and page size but no search term.
    runTask(vm.search(QStringLiteral("   ")));
    EXPECT_EQ(session.server.requestsTo("/api/roles/30002/users").back().rawQuery, "page=1&page_size=10");
}

// Malformed answers end as "请联系管理员" in the view model, never as a crash.
struct MalformedCase {
    const char* name;
    const char* method;
    const char* path;
    std::string answer;
    int which;  // 0 the roles list, 1 the permission picker, 2 the role users
};

class MalformedAnswers : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedAnswers, ShowAsAskYourAdministrator)
{
    const MalformedCase& c = GetParam();
    testsupport::LoopbackServer server;
    // Four valid answers come first, enough for any of the three screens to load. The broken one
    // is registered after them and must stay last, since it replaces one of these; the error then
    // has a single possible cause.
    server.on("GET", "/api/roles", Answer::envelope(R"([{"id":"1","role_name":"甲","role_kind":"CUSTOM","role_status":"ENABLED","description":null}])"));
    server.on("GET", "/api/permission-modules", Answer::envelope(R"([{"id":"9","module_code":"M","module_name":"甲:乙","permissions":[]}])"));
    server.on("GET", "/api/roles/1/permissions", Answer::envelope(R"(["M.READ"])"));
    server.on("GET", "/api/roles/1/users", Answer::envelope(R"({"items":[],"total":0,"page":1,"page_size":10})"));
    server.on(c.method, c.path, Answer::json(200, c.answer));
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    const TenancyRepositories repos = TenancyRepositories::remote(api);
    const auto snapshot = snapshotOf(true, false, kFour);
    const RoleEntry r{DomainId(QStringLiteral("1")), QStringLiteral("甲"), QStringLiteral("CUSTOM"), QStringLiteral("ENABLED"),
                      std::nullopt, false};
    std::optional<QString> error;
    if (c.which == 0) {
        RolesViewModel vm(repos.roles, snapshot, {});
        runTask(vm.initialize());
        error = vm.error();
        EXPECT_FALSE(vm.hasData());
    } else if (c.which == 1) {
        // The roles model only serves to create the picker and is never loaded itself. It is
        // declared first so that it outlives the picker.
        RolesViewModel roles(repos.roles, snapshot, {});
        std::unique_ptr<SelectionViewModel> vm(roles.permissionSelection(r));
        runTask(vm->refresh());
        error = vm->error();
        EXPECT_FALSE(vm->hasData());
    } else {
        RoleUsersViewModel vm(repos.roles, r, snapshot, {});
        runTask(vm.initialize());
        error = vm.error();
        EXPECT_FALSE(vm.hasData());
    }
    EXPECT_EQ(error, QStringLiteral("请联系管理员"));
}

// The faults sit at different depths: WrongEnvelope has no code or data around its content,
// ModulesAreNotAList has an object where an array belongs, and PermissionCodeIsANumber has a
// proper list with the number 7 in place of a string. The last column must match the route, or the
// screen under test would never ask for the broken answer.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedAnswers,
    ::testing::Values(
        MalformedCase{"PermissionCodeIsANumber", "GET", "/api/roles/1/permissions", R"({"code":200,"message":"ok","data":[7]})", 1},
        MalformedCase{"RoleWithoutKind", "GET", "/api/roles",
                      R"({"code":200,"message":"ok","data":[{"id":"1","role_name":"甲","role_status":"ENABLED","description":null}]})", 0},
        MalformedCase{"UsersPageWithoutItems", "GET", "/api/roles/1/users",
                      R"({"code":200,"message":"ok","data":{"total":0,"page":1,"page_size":10}})", 2},
        MalformedCase{"WrongEnvelope", "GET", "/api/roles", R"({"items":[]})", 0},
        MalformedCase{"ModulesAreNotAList", "GET", "/api/permission-modules", R"({"code":200,"message":"ok","data":{}})", 1}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(PermissionModulesTest, AModuleThatComesTwiceKeepsItsFirstPlaceAndTakesTheLaterName)
{
    testsupport::LoopbackServer server;
    // Module A comes first and third, with another name and another permission each time, and B
    // stands between them. Merging by code is therefore visible in place, name and contents.
    server.on("GET", "/api/permission-modules", Answer::envelope(R"([
        {"id":"1","module_code":"A","module_name":"旧名","permissions":[{"module_id":"1","permission_code":"A.READ","permission_name":"查看"}]},
        {"id":"2","module_code":"B","module_name":"乙","permissions":[{"module_id":"2","permission_code":"B.READ","permission_name":"查看"}]},
        {"id":"1","module_code":"A","module_name":"新名","permissions":[{"module_id":"1","permission_code":"A.WRITE","permission_name":"编辑"}]}])"));
    server.on("GET", "/api/roles/1/permissions", Answer::envelope(R"([])"));
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    RolesViewModel roles(TenancyRepositories::remote(api).roles, snapshotOf(true, false, kFour), {});
    std::unique_ptr<SelectionViewModel> vm(roles.permissionSelection(
        RoleEntry{DomainId(QStringLiteral("1")), QStringLiteral("甲"), QStringLiteral("CUSTOM"), QStringLiteral("ENABLED"), std::nullopt, false}));
    runTask(vm->refresh());
    ASSERT_TRUE(vm->data());
    // A keeps the place of its first appearance, ahead of B, but carries the name from its second.
    EXPECT_EQ(vm->data()->roots, (QList<QString>{"A", "B"}));
    EXPECT_EQ(vm->data()->labelOf("A"), QStringLiteral("新名"));
    QStringList order;
    const SelectionData loaded = *vm->data();
    for (const SelectionItem& i : loaded.items) {
        order.append(i.id);
    }
    // Items are grouped by module: A.WRITE arrived after B.READ, yet it is listed right behind
    // A.READ.
    EXPECT_EQ(order, (QStringList{"A.READ", "A.WRITE", "B.READ"}));
    // The module answer comes first, the held codes after it.
    EXPECT_EQ(server.requests().front().path, "/api/permission-modules");
}

} // namespace
} // namespace tenancy
