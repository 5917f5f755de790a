/*
 * Checks the model of the accounts screen: who may do what, how filters, search and sorting turn
 * into list queries, which options the editor is offered and what a save sends. The pure rules are
 * read from models without a repository. Most other tests run against the development backend and
 * compare recorded requests with the state of the model. The last group scripts the server's
 * answers itself to see how unreadable replies are reported.
 */
#include "users_view_model_fixture.h"

#include "foundation/core/api_failure.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tenancy;
using namespace tenancy::testing;
using foundation::ApiFailure;
using foundation::FieldFailures;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// Makes an account entry without asking the server. The phone is always 13800000000 and the name
// 王丽, which the save tests rely on when they decide whether a phone was kept or changed.
UserEntry account(const char* id, std::optional<QString> managementRole = std::nullopt, bool sole = false,
                  bool deleted = false, const char* status = "ENABLED")
{
    return UserEntry{DomainId(QString::fromLatin1(id)), QStringLiteral("u"), QStringLiteral("13800000000"),
                     QStringLiteral("王丽"), QString::fromLatin1(status), std::move(managementRole), std::nullopt,
                     std::nullopt, {}, deleted, sole};
}

QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FieldFailures& failure) {
        QStringList parts;
        for (const auto& [key, message] : failure.fields()) {
            parts.append(key + QLatin1Char('=') + message);
        }
        return parts.join(QLatin1Char(';'));
    } catch (const ApiFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<none>");
}

} // namespace

// Two tables: the first holds rules that depend on the viewer and on the account, the second those
// that depend on the viewer alone.
TEST(UsersRules, EachRuleAsStated)
{
    const QStringList writeOnly = {QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE")};
    const auto admin = [] { return QStringLiteral("ADMINISTRATOR"); };
    const auto superRole = [] { return QStringLiteral("SUPER_ADMINISTRATOR"); };
    struct Case {
        const char* label;
        bool administrator;
        bool superAdministrator;
        QStringList rights;
        UserEntry user;
        // canUpdate, canChangeStatus, canResetPassword, canDelete, canAssignRolesTo
        std::array<bool, 5> rules;
    };
    // Neighbouring rows differ in few conditions, so they show what a condition does. Account
    // 10001 is the viewer's own and loses just the password reset. An enabled sole administrator
    // can be neither disabled nor deleted; once disabled, the status may be changed again but
    // deletion stays barred.
    const std::vector<Case> cases = {
        {"administrator on a plain account", true, false, kAllRights, account("5"), {true, true, true, true, true}},
        {"administrator on the own account", true, false, kAllRights, account("10001"), {true, true, false, true, true}},
        {"administrator on an account with a management role", true, false, kAllRights, account("5", admin()),
         {false, false, false, false, false}},
        {"super administrator on an administrator", true, true, kAllRights, account("5", admin()),
         {true, true, true, true, true}},
        {"super administrator on the super administrator", true, true, kAllRights, account("5", superRole()),
         {true, true, true, true, false}},
        {"super administrator on an enabled sole administrator", true, true, kAllRights, account("5", admin(), true),
         {true, false, true, false, true}},
        {"super administrator on a disabled sole administrator", true, true, kAllRights,
         account("5", admin(), true, false, "DISABLED"), {true, true, true, false, true}},
        {"administrator on a disabled sole administrator without a role", true, false, kAllRights,
         account("5", std::nullopt, true, false, "DISABLED"), {false, false, false, false, true}},
        {"a deleted account", true, true, kAllRights, account("5", std::nullopt, false, true),
         {false, false, false, false, false}},
        {"write right without the administrator flag", false, false, writeOnly, account("5"),
         {false, true, false, true, false}},
        {"super administrator without the administrator flag", false, true, writeOnly, account("5"),
         {true, true, false, true, false}},
        {"no write right", true, true, {QStringLiteral("SYSTEM_USER_MANAGEMENT.READ")}, account("5"),
         {false, false, false, false, false}},
    };
    auto directory = std::make_shared<MemoryDirectory>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The repository is null and initialize() is not called: these rules are worked out from
        // the snapshot and the entry, without any request.
        UsersViewModel model(nullptr, snapshotOf(c.administrator, c.superAdministrator, c.rights), directory, nullptr);
        const std::array<bool, 5> actual = {model.canUpdate(c.user), model.canChangeStatus(c.user),
                                            model.canResetPassword(c.user), model.canDelete(c.user),
                                            model.canAssignRolesTo(c.user)};
        EXPECT_EQ(actual, c.rules);
    }

    // The same rights lead to different answers per question. In the last row the viewer cannot
    // read the list, yet may open the editor and create accounts, but not assign roles.
    struct Flags {
        const char* label;
        bool administrator;
        QStringList rights;
        bool canRead, canReadOrganization, canOpenEditor, canCreate, canAssignRoles;
    };
    for (const Flags& f : std::vector<Flags>{
             {"everything", true, kAllRights, true, true, true, true, true},
             {"not administrator", false, kAllRights, true, true, true, false, false},
             {"no role read", true,
              {QStringLiteral("SYSTEM_USER_MANAGEMENT.READ"), QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE")},
              true, false, true, false, false},
             {"no user read", true, {QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE"), QStringLiteral("SYSTEM_ROLE_PERMISSION.READ")},
              false, false, true, true, false},
         }) {
        SCOPED_TRACE(f.label);
        UsersViewModel model(nullptr, snapshotOf(f.administrator, false, f.rights), directory, nullptr);
        EXPECT_EQ(model.canRead(), f.canRead);
        EXPECT_EQ(model.canReadOrganization(), f.canReadOrganization);
        EXPECT_EQ(model.canOpenEditor(), f.canOpenEditor);
        EXPECT_EQ(model.canCreate(), f.canCreate);
        EXPECT_EQ(model.canAssignRoles(), f.canAssignRoles);
    }
}

// Pairs the demo backend with a directory in memory and a clock that a test moves by hand. The
// refresh counter shows how often a model asked for new access rights.
struct UsersFixture : ::testing::Test {
    DemoSession demo;
    std::shared_ptr<MemoryDirectory> directory = std::make_shared<MemoryDirectory>();
    // Handed to the models as their clock. Time stands still unless a test adds to it, which makes
    // the five minute limit testable to the second.
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    int accessRefreshes = 0;
    bool listLoadedBeforeAccess = false;

    // Both callbacks capture the fixture, so a model must not outlive it. Models made in one test
    // share directory, clock and counter unless another directory is passed in.
    std::unique_ptr<UsersViewModel> model(authorization::AccessSnapshot snapshot, std::shared_ptr<DirectoryRepository> dir = {})
    {
        return std::make_unique<UsersViewModel>(
            demo.repos.users, std::move(snapshot), dir ? dir : directory,
            [this]() -> QCoro::Task<void> {
                ++accessRefreshes;
                co_return;
            },
            [this] { return now; });
    }
    // Compares the path without its query, so list requests with different filters are all found
    // under the same path. The order of sending is kept.
    std::vector<testsupport::RecordedRequest> sentTo(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::RecordedRequest> found;
        for (const auto& r : demo.server.requests()) {
            if (r.method == method && r.path == path) {
                found.push_back(r);
            }
        }
        return found;
    }
    void SetUp() override
    {
        // Chosen so that each reason for leaving an entry out occurs: a disabled department, an
        // enabled position inside that department, and a disabled position inside an enabled one.
        directory->departments = {entry("40002", "运营部"), entry("40003", "财务部"), entry("40007", "市场部", std::nullopt, "DISABLED")};
        directory->positions = {entry("41002", "运营主管", "40002"), entry("41004", "会计", "40003"),
                                entry("41009", "渠道经理", "40007"), entry("41010", "实习生", "40002", "DISABLED")};
    }
};

TEST_F(UsersFixture, FiltersAreReconciledWithReloadedLists)
{
    auto users = model(snapshotOf(true, false, kAllRights));
    runTask(users->initialize());
    ASSERT_TRUE(users->hasData());
    EXPECT_EQ(users->data()->total, 35);
    EXPECT_EQ(directory->lastInactive, true);  // may write the directory: inactive ones too
    runTask(users->selectDepartment(QStringLiteral("40002")));
    runTask(users->selectPosition(QStringLiteral("41002")));
    // Department 40002 and position 41002 together narrow the 35 accounts down to one.
    EXPECT_EQ(users->data()->items.size(), 1);
    EXPECT_EQ(users->data()->items[0].nickname, QStringLiteral("演示用户"));
    runTask(users->selectPosition(QStringLiteral("41004")));  // not of this department
    // Position 41004 belongs to department 40003, so choosing it under 40002 is ignored and the
    // earlier position stays.
    EXPECT_EQ(users->positionFilter(), DomainId(QStringLiteral("41002")));
    // An id of "0" is refused with an exception instead of being ignored. The filter must survive
    // this, as is checked right below.
    EXPECT_THROW(runTask(users->selectDepartment(QStringLiteral("0"))), foundation::FormatFailure);

    // Unchanged lists: no reload.
    std::size_t before = sentTo("GET", "/api/users").size();
    ASSERT_EQ(users->departmentFilter(), DomainId(QStringLiteral("40002")));
    runTask(users->loadOrganizationFilters());
    EXPECT_EQ(users->departmentFilter(), DomainId(QStringLiteral("40002")));
    // On failure the query of the latest list request is printed, which shows what the unexpected
    // reload asked for.
    EXPECT_EQ(sentTo("GET", "/api/users").size(), before) << sentTo("GET", "/api/users").back().rawQuery;

    // The position moved to another department: only it is cleared, page 1 again.
    directory->positions[0] = entry("41002", "运营主管", "40003");
    runTask(users->loadOrganizationFilters());
    EXPECT_EQ(users->departmentFilter(), DomainId(QStringLiteral("40002")));
    EXPECT_EQ(users->positionFilter(), std::nullopt);
    // Clearing the position costs one reload, and the department stays in its query.
    EXPECT_EQ(sentTo("GET", "/api/users").size(), before + 1);
    EXPECT_EQ(sentTo("GET", "/api/users").back().rawQuery, "page=1&page_size=10&include_deleted=false&department_id=40002");

    // The department vanished: both are cleared.
    directory->departments.removeFirst();
    // 40002 was the first department. Position 41002 no longer matters here, as its filter was
    // already cleared in the step before.
    runTask(users->loadOrganizationFilters());
    EXPECT_EQ(users->departmentFilter(), std::nullopt);
    EXPECT_EQ(sentTo("GET", "/api/users").back().rawQuery, "page=1&page_size=10&include_deleted=false");
}

TEST_F(UsersFixture, SearchSortAndReorder)
{
    auto users = model(snapshotOf(true, false, kAllRights));
    runTask(users->initialize());
    runTask(users->goToPage(3));
    // Starts from page 3 to show that a search returns to page 1. The blank text is trimmed away,
    // so the query carries no search parameter at all.
    runTask(users->search(QStringLiteral("  ")));
    EXPECT_EQ(users->page(), 1);
    EXPECT_EQ(sentTo("GET", "/api/users").back().rawQuery, "page=1&page_size=10&include_deleted=false");

    // false means descending, and nullopt further down removes the sorting.
    runTask(users->sortStaffNo(false));
    EXPECT_EQ(sentTo("GET", "/api/users").back().rawQuery,
              "page=1&page_size=10&include_deleted=false&sort_by=staff_no&sort_order=desc");
    // With a sorting active the rows do not stand in their stored order, so moving them is
    // refused. Once the sorting is off, reordering works again.
    EXPECT_FALSE(users->canReorder());
    EXPECT_FALSE(runTask(users->reorder(0, 1)));
    runTask(users->sortStaffNo(std::nullopt));

    // The ids are kept from before the move, because the page data is different afterwards.
    const auto first = users->data()->items[0].id;
    const auto second = users->data()->items[1].id;
    ASSERT_TRUE(runTask(users->reorder(0, 1)));
    const auto order = sentTo("PUT", "/api/users/order");
    ASSERT_EQ(order.size(), 1u);
    // The positions are relative to a page, so the request names the page and its size along with
    // the ids.
    EXPECT_NE(order[0].body.find(R"("page":1,"page_size":10)"), std::string::npos);
    EXPECT_EQ(users->data()->items[0].id, second);
    EXPECT_EQ(users->data()->items[1].id, first);

    // A page of one row cannot be reordered.
    runTask(users->search(QStringLiteral("演示")));
    ASSERT_EQ(users->data()->items.size(), 1);
    EXPECT_FALSE(runTask(users->reorder(0, 0)));
    EXPECT_FALSE(users->canReorder());
    // Still the single request from the successful move: the refused calls sent nothing.
    EXPECT_EQ(sentTo("PUT", "/api/users/order").size(), 1u);
}

TEST_F(UsersFixture, EditorOptionsAreSharedFreshForFiveMinutesAndEnabledOnly)
{
    auto users = model(snapshotOf(true, false, kAllRights));
    // Both calls are made before either is awaited, so the second joins the load of the first. Two
    // separate loads would have counted four.
    auto a = users->organizationOptions();
    auto b = users->organizationOptions();
    const auto first = runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(directory->loads, 2);  // departments and positions, once
    ASSERT_TRUE(first.has_value());
    QStringList names;
    for (const auto& d : first->departments) names.append(d.name);
    for (const auto& p : first->positions) names.append(p.name);
    // Three departments and four positions shrink to two and two. 市场部 and 实习生 are disabled
    // themselves; 渠道经理 is enabled but belongs to the disabled department.
    EXPECT_EQ(names, (QStringList{QStringLiteral("运营部"), QStringLiteral("财务部"), QStringLiteral("运营主管"), QStringLiteral("会计")}));

    // 299 seconds are still within the five minutes. Two more make 301, and the next call loads
    // again.
    now += std::chrono::seconds(299);
    runTask(users->organizationOptions());
    EXPECT_EQ(directory->loads, 2);
    now += std::chrono::seconds(2);
    directory->failing = true;
    // A failed reload yields no options, not the outdated ones, and leaves its message in
    // filterOptionsError().
    EXPECT_EQ(runTask(users->organizationOptions()), std::nullopt);
    EXPECT_EQ(users->filterOptionsError(), QStringLiteral("部门列表读取失败"));
    // The failed attempt counts as well: both lists were asked for, which takes the counter from 2
    // to 4.
    EXPECT_EQ(directory->loads, 4);
    directory->failing = false;
    // The clock has not moved since the failure. The new attempt shows that a failure is not
    // remembered as a fresh result, and it also clears the message.
    EXPECT_TRUE(runTask(users->organizationOptions()).has_value());
    EXPECT_EQ(directory->loads, 6);
    EXPECT_EQ(users->filterOptionsError(), std::nullopt);

    // Without the directory right nothing is asked.
    auto blind = model(snapshotOf(true, false, {QStringLiteral("SYSTEM_USER_MANAGEMENT.READ")}));
    // A new model over the same directory, so an unchanged counter of 6 proves that it did not
    // ask.
    EXPECT_EQ(runTask(blind->organizationOptions()), std::nullopt);
    EXPECT_EQ(directory->loads, 6);
}

TEST_F(UsersFixture, RoleOptionsFollowTheVisibilityRule)
{
    // Collects the names of the offered roles in their order.
    const auto kinds = [](const QList<RoleOption>& options) {
        QStringList list;
        for (const auto& option : options) list.append(option.role.name);
        return list;
    };
    auto administrator = model(snapshotOf(true, false, kAllRights));
    // 管理员 is held back from a viewer who is not a super administrator. For a super administrator,
    // below, all four roles are listed.
    EXPECT_EQ(kinds(runTask(administrator->newUserRoleOptions())),
              (QStringList{QStringLiteral("超级管理员"), QStringLiteral("财务专员"), QStringLiteral("运营专员")}));
    // The demo account holds 管理员 itself, so it stays offered there.
    EXPECT_EQ(kinds(runTask(administrator->userRoleOptions(account("10001")))),
              (QStringList{QStringLiteral("超级管理员"), QStringLiteral("管理员"), QStringLiteral("财务专员"), QStringLiteral("运营专员")}));
    auto super = model(snapshotOf(true, true, kAllRights));
    EXPECT_EQ(kinds(runTask(super->newUserRoleOptions())).size(), 4);

    // The management role of the target account decides here: an ordinary administrator is refused
    // with an exception, not given an empty list.
    EXPECT_EQ(failureOf([&] { runTask(administrator->userRoleOptions(account("10000", QStringLiteral("SUPER_ADMINISTRATOR")))); }),
              QStringLiteral("无权分配该用户的角色"));
    auto plain = model(snapshotOf(false, false, kAllRights));
    // All the rights are present in this snapshot. What is missing is the administrator flag,
    // which creation requires on top of them.
    EXPECT_EQ(failureOf([&] { runTask(plain->newUserRoleOptions()); }), QStringLiteral("仅当前公司管理员可新增账号"));
    auto blind = model(snapshotOf(true, false, {QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE")}));
    EXPECT_EQ(failureOf([&] { runTask(blind->rolePermissions(DomainId(QStringLiteral("10001")))); }),
              QStringLiteral("没有查看用户权限"));
    EXPECT_EQ(runTask(administrator->rolePermissions(DomainId(QStringLiteral("10001")))).size(), 1);
}

// Compares whole request bodies, so an extra key, a missing key or an untrimmed value makes the
// test fail.
TEST_F(UsersFixture, SavingBuildsTheBodyFromTheForm)
{
    auto users = model(snapshotOf(true, false, kAllRights));
    runTask(users->initialize());
    // Phone and name vary per case. The staff number and the e-mail are fixed with stray blanks,
    // so each body sent also shows the trimming: " B-9 " becomes "B-9" and the blank e-mail
    // becomes null.
    const auto values = [](const char* phone, const char* nickname) {
        return EditorValues{{QStringLiteral("phone"), QString::fromUtf8(phone)},
                            {QStringLiteral("nickname"), QString::fromUtf8(nickname)},
                            {QStringLiteral("staff_no"), QStringLiteral(" B-9 ")},
                            {QStringLiteral("email"), QStringLiteral("  ")}};
    };
    const OrderedSet<DomainId> roles{DomainId(QStringLiteral("30002"))};

    // A new account with a blank phone sends phone null.
    const auto created = runTask(users->saveUser(values("  ", " 新 同事 "), std::nullopt, std::nullopt, roles, true, std::nullopt));
    ASSERT_TRUE(created.has_value());
    // The body holds no username; the backend picks it and the answer brings it back.
    EXPECT_EQ(created->user.username, QStringLiteral("staff10200"));
    // Blanks are removed from the inside of the name too: " 新 同事 " is sent as "新同事".
    EXPECT_EQ(sentTo("POST", "/api/users").back().body,
              R"({"phone":null,"nickname":"新同事","staff_no":"B-9","email":null,"role_ids":["30002"]})");
    EXPECT_EQ(users->data()->total, 36);  // listed after the creation

    // The failure member has two uses: with sends set it is the exact body expected, otherwise the
    // expected failure text.
    struct Row {
        const char* label;
        UserEntry user;
        const char* phone;
        const char* failure;  // or the body sent
        bool sends;
    };
    UserEntry withoutPhone = account("10103");
    withoutPhone.phone.clear();
    // The phone is judged against the stored one. Nothing stored and a blank input leaves the key
    // out, a stored phone cannot be blanked, an unchanged one is sent again, and 1380000000 is
    // refused because it has ten digits instead of eleven.
    const std::vector<Row> rows = {
        {"existing account without phone and a blank input", withoutPhone, " ",
         R"({"nickname":"王丽","staff_no":"B-9","email":null})", true},
        {"existing account with a phone and a blank input", account("10103"), " ",
         "phone=请输入有效的中国大陆手机号", false},
        {"existing account keeps its phone", account("10103"), " 13800000000 ",
         R"({"phone":"13800000000","nickname":"王丽","staff_no":"B-9","email":null})", true},
        {"existing account with a new bad phone", account("10103"), "1380000000", "phone=请输入有效的中国大陆手机号", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Counted per row, since all the rows write to the same path and the requests add up.
        const std::size_t before = sentTo("PUT", "/api/users/10103").size();
        const QString outcome = failureOf([&] {
            runTask(users->saveUser(values(row.phone, "王丽"), std::nullopt, row.user, {}, true, std::nullopt));
        });
        if (row.sends) {
            EXPECT_EQ(outcome, QStringLiteral("<none>"));
            ASSERT_EQ(sentTo("PUT", "/api/users/10103").size(), before + 1);
            EXPECT_EQ(sentTo("PUT", "/api/users/10103").back().body, row.failure);
        } else {
            EXPECT_EQ(outcome, QString::fromUtf8(row.failure));
            EXPECT_EQ(sentTo("PUT", "/api/users/10103").size(), before);
        }
    }
    // Both fields are wrong and both are reported in one failure: the hyphen in the name and the
    // two-digit phone.
    EXPECT_EQ(failureOf([&] { runTask(users->saveUser(values("12", "王-丽"), std::nullopt, std::nullopt, roles, true, std::nullopt)); }),
              QStringLiteral("nickname=姓名仅支持中文、英文字母、数字和·;phone=请输入有效的中国大陆手机号"));
    // A blank phone is allowed for a new account, so the check gets as far as the empty set of
    // roles.
    EXPECT_EQ(failureOf([&] { runTask(users->saveUser(values("", "王丽"), std::nullopt, std::nullopt, {}, true, std::nullopt)); }),
              QStringLiteral("请为新用户分配至少一个角色"));
    EXPECT_EQ(sentTo("PUT", "/api/users/10103/roles").size(), 0u);  // roles never changed
}

TEST_F(UsersFixture, RoleChangesAndTheOwnAccount)
{
    // The viewer is 10103, the same account that is edited below, so these saves touch the
    // viewer's own access.
    auto users = model(snapshotOf(true, false, kAllRights, "10103"));
    runTask(users->initialize());
    const std::size_t lists = sentTo("GET", "/api/users").size();
    const OrderedSet<DomainId> roles{DomainId(QStringLiteral("30003"))};
    const EditorValues values{{QStringLiteral("nickname"), QStringLiteral("王丽")}};
    // Without the profile right only the roles go out.
    runTask(users->saveUser(values, std::nullopt, account("10103"), {}, false, roles));
    // The false argument withholds the profile, so a name is passed in but never sent.
    EXPECT_EQ(sentTo("PUT", "/api/users/10103").size(), 0u);
    EXPECT_EQ(sentTo("PUT", "/api/users/10103/roles").back().body, R"({"role_ids":["30003"]})");
    // The viewer's own account: access refreshed and the list reloaded before the save completes.
    EXPECT_EQ(accessRefreshes, 1);
    // runTask() returns when the save has completed, so a count already raised by one shows that
    // the reload belongs to the save.
    EXPECT_EQ(sentTo("GET", "/api/users").size(), lists + 1);
    // Nothing to send at all: nothing is sent.
    const std::size_t all = demo.server.requestCount();
    runTask(users->saveUser(values, std::nullopt, account("10103"), {}, false, std::nullopt));
    // Compares the count of all requests, so that a needless list reload would be noticed as well.
    EXPECT_EQ(demo.server.requestCount(), all);
    // Profile and roles one after the other.
    runTask(users->saveUser(values, QList<AssignmentDraft>{}, account("10103"), {}, true, roles));
    const auto sent = demo.server.requests();
    ASSERT_GE(sent.size(), 3u);
    // Counted from the end: the profile, then the roles, then the list reload as the last request.
    EXPECT_EQ(sent[sent.size() - 3].path, "/api/users/10103");
    // An empty list of assignments is sent as such and differs from nullopt, which leaves the key
    // out of the body.
    EXPECT_NE(sent[sent.size() - 3].body.find(R"("assignments":[])"), std::string::npos);
    EXPECT_EQ(sent[sent.size() - 2].path, "/api/users/10103/roles");
    EXPECT_EQ(accessRefreshes, 2);
}

TEST_F(UsersFixture, StatusDeletionAndPasswordReset)
{
    auto users = model(snapshotOf(true, false, kAllRights));
    runTask(users->initialize());
    // A copy, so it stays usable after the page has been reloaded, but its status remains the one
    // from before the change.
    const UserEntry colleague = users->data()->items[2];
    ASSERT_EQ(colleague.nickname, QStringLiteral("同事"));
    ASSERT_TRUE(runTask(users->toggleStatus(colleague)));
    EXPECT_EQ(sentTo("PUT", "/api/users/10003/status").back().body, R"({"status":"DISABLED"})");
    // The row in the model shows the new status as soon as the task is done, without a further
    // call from the test.
    EXPECT_EQ(users->data()->items[2].status, QStringLiteral("DISABLED"));

    const UserEntry demoUser = users->data()->items[1];
    ASSERT_TRUE(demoUser.soleAdministrator);
    // The two refused actions return false; the reason for the deletion is left in error().
    // resetPassword() below throws instead, so its caller has to catch.
    EXPECT_FALSE(runTask(users->toggleStatus(demoUser)));
    EXPECT_FALSE(runTask(users->remove(demoUser)));
    EXPECT_EQ(users->error(), QStringLiteral("无权注销该用户"));
    EXPECT_EQ(failureOf([&] { runTask(users->resetPassword(demoUser)); }),
              QStringLiteral("仅有重置权限的管理员可重置允许管理的其他账号密码；本人请使用个人设置修改密码"));

    runTask(users->resetPassword(colleague));
    const auto reset = sentTo("PUT", "/api/users/10003/password");
    ASSERT_EQ(reset.size(), 1u);
    // The request is an empty PUT: it carries no new password.
    EXPECT_EQ(reset[0].body, "");

    // Takes the row from the current data rather than the copy made earlier, which still carries
    // the old status.
    ASSERT_TRUE(runTask(users->remove(users->data()->items[2])));
    EXPECT_EQ(sentTo("DELETE", "/api/users/10003").size(), 1u);
    EXPECT_EQ(users->data()->total, 34);
}

// A bare server without the development backend or a sign-in. Only routes that a test sets up with
// on() have an answer prepared.
struct ScriptedUsers : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos = TenancyRepositories::remote(api);
    std::shared_ptr<MemoryDirectory> directory = std::make_shared<MemoryDirectory>();
};

TEST_F(ScriptedUsers, MalformedAnswersShowTheAdministratorText)
{
    struct Case {
        const char* label;
        std::string page;
    };
    // Three ways to miss the expected shape: a required key is absent, an id is a number instead
    // of a string, and a list stands where an object belongs. The user sees the same text for
    // each.
    for (const Case& c : std::vector<Case>{{"a page without total", R"({"items":[],"page":1,"page_size":10})"},
                                           {"a number id", R"({"items":[{"id":5,"nickname":"n","status":"ENABLED"}],"total":1,"page":1,"page_size":10})"},
                                           {"a list for a page", "[]"}}) {
        SCOPED_TRACE(c.label);
        server.on("GET", "/api/users", Answer::envelope(c.page));
        UsersViewModel users(repos.users, snapshotOf(true, false, kAllRights), directory, nullptr);
        runTask(users.initialize());
        EXPECT_EQ(users.error(), QStringLiteral("请联系管理员"));
    }
    // A successful status is not enough: the page here arrives without the envelope that the
    // client expects around the data.
    server.on("GET", "/api/users", Answer::json(200, R"({"items":[]})"));  // the wrong envelope
    UsersViewModel users(repos.users, snapshotOf(true, false, kAllRights), directory, nullptr);
    runTask(users.initialize());
    EXPECT_EQ(users.error(), QStringLiteral("请联系管理员"));

    server.on("GET", "/api/users/role-options", Answer::envelope(R"({"items":[]})"));
    // Loading the list turns the failure into a text in error(), whereas this call lets it through
    // to its caller. The answer holds an object with items.
    EXPECT_THROW(runTask(users.newUserRoleOptions()), foundation::FormatFailure);
}

TEST_F(ScriptedUsers, ACreationWhoseAnswerCannotBeReadIsReportedUnconfirmedAndListed)
{
    server.on("GET", "/api/users", Answer::envelope(R"({"items":[],"total":0,"page":1,"page_size":10})"));
    // The creation is answered with success but without an account. The server may well have
    // created it, so the outcome is reported as unconfirmed rather than failed.
    server.on("POST", "/api/users", Answer::envelope("{}"));
    UsersViewModel users(repos.users, snapshotOf(true, false, kAllRights), directory, nullptr);
    runTask(users.initialize());
    const EditorValues values{{QStringLiteral("nickname"), QStringLiteral("王丽")}};
    EXPECT_EQ(failureOf([&] {
                  runTask(users.saveUser(values, std::nullopt, std::nullopt, {DomainId(QStringLiteral("30002"))}, true,
                                         std::nullopt));
              }),
              QStringLiteral("创建结果未确认，请刷新列表核对后再操作"));
    // Both methods use this path, so reads and the creation are counted together. The reload comes
    // although the save failed, so that a created account would show up in the list.
    EXPECT_EQ(server.requestsTo("/api/users").size(), 3u);  // load, create, reload
    EXPECT_EQ(server.requests().back().method, "GET");
}
