/*
 * Runs the tenancy and profile repositories against a local HTTP server and checks both directions
 * of the traffic. The fixture makes the server answer with chosen data in the usual envelope, a
 * test calls one repository operation, and the recorded request or the returned record is compared
 * with what is expected. Requests are compared as raw text, so the order of query parameters and
 * JSON keys counts, as does whether an empty value is sent, sent as null or left out. The last
 * tests check which kind of failure a caller sees when the answer has the wrong shape or reports
 * an error.
 */
#include "tenancy/data/repositories/profile_repository.h"
#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/data/services/tenancy_api_service.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tenancy;
using foundation::ApiFailure;
using foundation::AppTime;
using foundation::FormatFailure;
using testsupport::Answer;
using testsupport::LoopbackServer;
using testsupport::runTask;

namespace {

DomainId id(const char* text) { return DomainId(QString::fromLatin1(text)); }
// Keeps the order and any repeats of the texts, which matters for the reorder calls, where the
// order is the content.
QList<DomainId> ids(std::initializer_list<const char*> texts)
{
    QList<DomainId> list;
    for (const char* text : texts) {
        list.append(id(text));
    }
    return list;
}

// These answers hold little more than the members their readers require, since most rows check
// what was sent and need the answer only to be readable.
const std::string kUser = R"({"id":"5","username":"wang.li","nickname":"王丽","status":"ENABLED"})";
const std::string kRole = R"({"id":"31","role_name":"财务","role_kind":"CUSTOM","role_status":"ENABLED"})";
// A role option is one flat object that holds the role's members and the binding's four flags side
// by side.
const std::string kRoleOption = R"({"id":"31","role_name":"财务","role_kind":"CUSTOM","role_status":"ENABLED",)"
                                R"("assigned":true,"effective":true,"can_bind":true,"can_unbind":true})";
const std::string kPage = R"({"items":[)" + kUser + R"(],"total":1,"page":1,"page_size":10})";
const std::string kModule =
    R"({"id":"4","module_name":"财务收支:收支流水","module_code":"FIN","builtin":false})";
const std::string kGrant = R"({"module_id":"4","entitlement_status":"ENABLED"})";
const std::string kDirectory = R"({"id":"12","name":"财务部","status":"ENABLED","sort":1})";
const std::string kProfile = R"({"user_id":"5","tenant_id":"7","nickname":"王丽","avatar_url":"https://cdn.example/a.png"})";

// The members depend on each other in the order of their declaration: the server must run before
// its origin is known, and the client must exist before the repositories built on it. Destruction
// goes the other way, so the server outlives its users.
struct Fixture : ::testing::Test {
    LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos = TenancyRepositories::remote(api);
    std::shared_ptr<ProfileRepository> profile = ProfileRepository::remote(api);
    TenancyApiService service{api};

    // Every method under /api answers with this envelope's data.
    void answerWith(const std::string& data)
    {
        // A test calls this again for each answer, so a later handler for the same method and
        // prefix has to win over the earlier one.
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            // The data is captured by value, because the handler runs long after this call and its
            // argument are gone.
            server.onPrefix(method, "/api/", [data](const testsupport::RecordedRequest&) { return Answer::envelope(data); });
        }
    }
};

using Call = std::function<QCoro::Task<void>(Fixture&)>;

// One operation and the single request it must produce. Query and body are compared character by
// character, so a reordered key fails the row.
struct Sent {
    const char* label;
    // The fixture comes in as a parameter and the lambdas capture nothing, so a suspended
    // coroutine does not depend on its lambda object staying alive.
    Call call;
    std::string answer;  // the envelope's data
    std::string method;
    std::string path;
    std::string query;  // raw, in the order sent
    std::string body;   // as received; "" for none
};

UserDraft userDraft()
{
    UserDraft draft;
    draft.nickname = QStringLiteral("王丽");
    // The repeated 9 is dropped by the set, so the requests are expected to carry the role IDs 9
    // and 2 in that order.
    draft.roleIds = OrderedSet<DomainId>{id("9"), id("2"), id("9")};
    return draft;
}

} // namespace

// Each row states the rules of one operation through its expected text. Names used as search
// filters are mostly trimmed and left out when blank, while names that are stored are sent as
// typed, such as the company name with spaces around it.
TEST_F(Fixture, EveryOperationSendsItsMethodPathQueryAndBody)
{
    const std::vector<Sent> rows = {
        // Companies.
        {"tenants with a blank name", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->list(QStringLiteral("   "), 1, 10); },
         R"({"items":[],"total":0,"page":1,"page_size":10})", "GET", "/api/platform/tenants", "page=1&page_size=10", ""},
        {"tenants with a padded name", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->list(QStringLiteral(" 示例 "), 2, 20); },
         R"({"items":[],"total":0,"page":2,"page_size":20})", "GET", "/api/platform/tenants",
         "page=2&page_size=20&name=%E7%A4%BA%E4%BE%8B", ""},
        {"create company with the code of spaces", [](Fixture& f) -> QCoro::Task<void> {
             // The code consists of two spaces. It is empty once trimmed, so tenant_code is
             // missing from the body altogether.
             TenantDraft draft{QStringLiteral("新公司"), QStringLiteral("  "), {}};
             draft.administrator.nickname = QStringLiteral("张三");
             // The administrator is sent with phone, nickname and staff number only, so this
             // address must not appear in the expected body.
             draft.administrator.email = QStringLiteral("never@sent.example");
             co_await f.repos.tenants->create(draft);
         },
         R"({"administrator":{"user":)" + kUser + "}}", "POST", "/api/platform/tenants", "",
         R"({"name":"新公司","administrator":{"phone":null,"nickname":"张三","staff_no":null}})"},
        {"create company with a padded code", [](Fixture& f) -> QCoro::Task<void> {
             // The spaces around the code are removed, so " ac " arrives as "ac".
             TenantDraft draft{QStringLiteral("新公司"), QStringLiteral(" ac "), {}};
             draft.administrator.nickname = QStringLiteral("张三");
             draft.administrator.phone = QStringLiteral("13800000000");
             co_await f.repos.tenants->create(draft);
         },
         R"({"administrator":{"user":)" + kUser + "}}", "POST", "/api/platform/tenants", "",
         R"({"name":"新公司","tenant_code":"ac","administrator":{"phone":"13800000000","nickname":"张三","staff_no":null}})"},
        {"edit company", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->update(id("7"), QStringLiteral(" 新名 ")); },
         "null", "PUT", "/api/platform/tenants/7", "", R"({"name":" 新名 "})"},
        {"delete company", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->remove(id("7")); },
         "null", "DELETE", "/api/platform/tenants/7", "", ""},
        {"company status", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->setStatus(id("7"), QStringLiteral("DISABLED")); },
         "null", "PUT", "/api/platform/tenants/7/status", "", R"({"status":"DISABLED"})"},
        {"reorder companies without a name", [](Fixture& f) -> QCoro::Task<void> {
             // The new order is passed first and the previous one last, while the body lists
             // previous_ids first. The blank name is left out.
             co_await f.repos.tenants->reorder(QStringLiteral(" "), ids({"2", "1"}), 1, 10, ids({"1", "2"}));
         },
         "null", "PUT", "/api/platform/tenants/order", "",
         R"({"previous_ids":["1","2"],"ordered_ids":["2","1"],"page":1,"page_size":10})"},
        {"reorder companies with a name", [](Fixture& f) -> QCoro::Task<void> {
             // The same call with a real filter: the name is trimmed and added after the page
             // values.
             co_await f.repos.tenants->reorder(QStringLiteral(" 示例 "), ids({"2", "1"}), 2, 20, ids({"1", "2"}));
         },
         "null", "PUT", "/api/platform/tenants/order", "",
         R"({"previous_ids":["1","2"],"ordered_ids":["2","1"],"page":2,"page_size":20,"name":"示例"})"},
        {"available modules", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->modules(id("7")); },
         "[" + kModule + "]", "GET", "/api/platform/tenants/7/available-modules", "", ""},
        {"grants", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->grants(id("7")); },
         "[" + kGrant + "]", "GET", "/api/platform/tenants/7/entitlements", "", ""},
        {"grant without instants", [](Fixture& f) -> QCoro::Task<void> {
             // Instants that are not set are sent as null and not left out.
             co_await f.repos.tenants->grant(id("7"), id("4"), GrantDraft{QStringLiteral("ENABLED"), std::nullopt, std::nullopt});
         },
         "null", "PUT", "/api/platform/tenants/7/entitlements/4", "",
         R"({"status":"ENABLED","starts_at":null,"expires_at":null})"},
        {"grant with instants", [](Fixture& f) -> QCoro::Task<void> {
             // Instants are sent in UTC with three digits of milliseconds. Midnight at +08:00
             // becomes 16:00 on the day before, 2025-12-31, and .5 seconds becomes .500.
             co_await f.repos.tenants->grant(id("7"), id("4"),
                                             GrantDraft{QStringLiteral("SUSPENDED"),
                                                        AppTime::parseInstant(QStringLiteral("2026-01-01T00:00:00+08:00")),
                                                        AppTime::parseInstant(QStringLiteral("2026-12-31T16:00:00.5Z"))});
         },
         "null", "PUT", "/api/platform/tenants/7/entitlements/4", "",
         R"({"status":"SUSPENDED","starts_at":"2025-12-31T16:00:00.000Z","expires_at":"2026-12-31T16:00:00.500Z"})"},
        {"rename module", [](Fixture& f) -> QCoro::Task<void> {
             // The module's code goes along unchanged as FIN, read from the module itself. The
             // trailing space of the new name is kept.
             co_await f.repos.tenants->renameModule(ModuleOption::fromJson(Json::parse(kModule)), QStringLiteral("财务:流水 "));
         },
         "null", "PUT", "/api/platform/tenants/modules/4", "", R"({"module_name":"财务:流水 ","module_code":"FIN"})"},
        {"reorder modules", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->reorderModules(ids({"5", "4"}), ids({"4", "5"})); },
         "null", "PUT", "/api/platform/tenants/module-order", "", R"({"previous_ids":["4","5"],"ordered_ids":["5","4"]})"},

        // Roles.
        {"roles without a name", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->list(QString()); },
         "[" + kRole + "]", "GET", "/api/roles", "", ""},
        {"roles with a padded name", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->list(QStringLiteral(" a&b ")); },
         "[]", "GET", "/api/roles", "name=a%26b", ""},
        {"create role", [](Fixture& f) -> QCoro::Task<void> {
             // The status of the draft is not sent when a role is created, although it is set
             // here. Only name and description are.
             co_await f.repos.roles->create(RoleDraft{QStringLiteral("审计"), QString(), QStringLiteral("ENABLED")});
         },
         "null", "POST", "/api/roles", "", R"({"name":"审计","description":""})"},
        {"edit role without status", [](Fixture& f) -> QCoro::Task<void> {
             // When a role is edited the status key is always in the body. Without a value it is
             // null, unlike at creation, where the key is absent.
             co_await f.repos.roles->update(id("31"), RoleDraft{QStringLiteral("审计"), QStringLiteral("查账"), std::nullopt});
         },
         "null", "PUT", "/api/roles/31", "", R"({"name":"审计","description":"查账","status":null})"},
        {"edit role with status", [](Fixture& f) -> QCoro::Task<void> {
             co_await f.repos.roles->update(id("31"), RoleDraft{QStringLiteral("审计"), QString(), QStringLiteral("DISABLED")});
         },
         "null", "PUT", "/api/roles/31", "", R"({"name":"审计","description":"","status":"DISABLED"})"},
        {"delete role", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->remove(id("31")); },
         "null", "DELETE", "/api/roles/31", "", ""},
        {"role permissions", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->assignedPermissions(id("31")); },
         R"(["A.READ"])", "GET", "/api/roles/31/permissions", "", ""},
        {"assign permissions", [](Fixture& f) -> QCoro::Task<void> {
             // The codes go out in the order they were put into the set. B.WRITE stays before
             // A.READ, so nothing is sorted.
             co_await f.repos.roles->assignPermissions(id("31"), OrderedSet<QString>{QStringLiteral("B.WRITE"), QStringLiteral("A.READ")});
         },
         "null", "PUT", "/api/roles/31/permissions", "", R"({"permission_codes":["B.WRITE","A.READ"]})"},
        {"permission modules", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->permissionModules(id("31")); },
         "[]", "GET", "/api/permission-modules", "role_id=31", ""},
        {"sidebar visibility", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->setSidebarVisibility(id("31"), false); },
         "null", "PUT", "/api/roles/31/sidebar-visibility", "", R"({"visible":false})"},
        {"role users", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->users(id("31"), QStringLiteral(" 王 "), 2, 10); },
         R"({"items":[],"total":0,"page":2,"page_size":10})", "GET", "/api/roles/31/users", "page=2&page_size=10&name=%E7%8E%8B", ""},
        {"role user binding", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->setUserBinding(id("31"), id("5"), true); },
         "null", "PUT", "/api/roles/31/users/5", "", R"({"bound":true})"},

        // Staff accounts.
        {"users without order or filters", [](Fixture& f) -> QCoro::Task<void> {
             // Without an order, neither sort_by nor sort_order is sent, and the name of two
             // spaces is dropped. The flag include_deleted is sent even though it is false.
             co_await f.repos.users->list(std::nullopt, QStringLiteral("  "), 1, 10, std::nullopt, std::nullopt);
         },
         kPage, "GET", "/api/users", "page=1&page_size=10&include_deleted=false", ""},
        {"users with every key", [](Fixture& f) -> QCoro::Task<void> {
             // The first argument is the department and the fifth the position. The last one is
             // the direction: false asks for descending staff numbers. The trimmed name is
             // percent-encoded as UTF-8, so 王 becomes %E7%8E%8B.
             co_await f.repos.users->list(id("3"), QStringLiteral(" 王 "), 3, 20, id("9"), false);
         },
         kPage, "GET", "/api/users",
         "page=3&page_size=20&include_deleted=false&name=%E7%8E%8B&department_id=3&position_id=9&sort_by=staff_no&sort_order=desc", ""},
        {"users ascending", [](Fixture& f) -> QCoro::Task<void> {
             // A direction of true gives asc, which together with the two rows above covers the
             // three states of this argument.
             co_await f.repos.users->list(std::nullopt, QString(), 1, 10, std::nullopt, true);
         },
         kPage, "GET", "/api/users", "page=1&page_size=10&include_deleted=false&sort_by=staff_no&sort_order=asc", ""},
        {"create user without phone", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->create(userDraft()); },
         R"({"user":)" + kUser + "}", "POST", "/api/users", "",
         R"({"phone":null,"nickname":"王丽","staff_no":null,"email":null,"role_ids":["9","2"]})"},
        {"create user with everything", [](Fixture& f) -> QCoro::Task<void> {
             UserDraft draft = userDraft();
             draft.phone = QStringLiteral("13800000000");
             draft.staffNo = QStringLiteral("A-01");
             draft.email = QStringLiteral("li@example.com");
             // The second assignment has no position and is sent with position_id null. In the row
             // before, where the draft has no assignments at all, the key is missing.
             draft.assignments = QList<AssignmentDraft>{{id("3"), id("9")}, {id("4"), std::nullopt}};
             co_await f.repos.users->create(draft);
         },
         R"({"user":)" + kUser + "}", "POST", "/api/users", "",
         R"({"phone":"13800000000","nickname":"王丽","staff_no":"A-01","email":"li@example.com",)"
         R"("assignments":[{"department_id":"3","position_id":"9"},{"department_id":"4","position_id":null}],"role_ids":["9","2"]})"},
        {"update without phone and assignments none", [](Fixture& f) -> QCoro::Task<void> {
             // An update without a phone leaves the key out, whereas creation sends null for it.
             // The role IDs of the draft are not sent either, as roles have their own operation.
             co_await f.repos.users->update(id("5"), userDraft());
         },
         "null", "PUT", "/api/users/5", "", R"({"nickname":"王丽","staff_no":null,"email":null})"},
        {"update with phone and assignments emptied", [](Fixture& f) -> QCoro::Task<void> {
             UserDraft draft = userDraft();
             draft.phone = QStringLiteral("13900000000");
             // An empty list differs from no list: it is sent as [] and so states that the user
             // has no assignments, while an unset list leaves the key out.
             draft.assignments = QList<AssignmentDraft>{};
             co_await f.repos.users->update(id("5"), draft);
         },
         "null", "PUT", "/api/users/5", "",
         R"({"phone":"13900000000","nickname":"王丽","staff_no":null,"email":null,"assignments":[]})"},
        {"delete user", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->remove(id("5")); },
         "null", "DELETE", "/api/users/5", "", ""},
        {"user status", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->setStatus(id("5"), QStringLiteral("ENABLED")); },
         "null", "PUT", "/api/users/5/status", "", R"({"status":"ENABLED"})"},
        {"reset password", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->resetPassword(id("5")); },
         R"({"ignored":true})", "PUT", "/api/users/5/password", "", ""},
        {"reorder users with filters", [](Fixture& f) -> QCoro::Task<void> {
             // The filters of the visible list go along with the page values, and the name is
             // trimmed just as it is when listing.
             co_await f.repos.users->reorder(id("3"), QStringLiteral(" 王 "), ids({"6", "5"}), 2, 20, id("9"), ids({"5", "6"}));
         },
         "null", "PUT", "/api/users/order", "",
         R"({"previous_ids":["5","6"],"ordered_ids":["6","5"],"page":2,"page_size":20,"name":"王","department_id":"3","position_id":"9"})"},
        {"reorder users without filters", [](Fixture& f) -> QCoro::Task<void> {
             // Without filters the three keys are left out of the body and are not sent as null.
             co_await f.repos.users->reorder(std::nullopt, QString(), ids({"6", "5"}), 1, 10, std::nullopt, ids({"5", "6"}));
         },
         "null", "PUT", "/api/users/order", "",
         R"({"previous_ids":["5","6"],"ordered_ids":["6","5"],"page":1,"page_size":10})"},
        {"assign roles", [](Fixture& f) -> QCoro::Task<void> {
             // The set removes the repeated 9 before sending, so the body holds 9 and 2.
             co_await f.repos.users->assignRoles(id("5"), OrderedSet<DomainId>{id("9"), id("2"), id("9")});
         },
         "null", "PUT", "/api/users/5/roles", "", R"({"role_ids":["9","2"]})"},
        {"role options", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->roleOptions(id("5")); },
         "[" + kRoleOption + "]", "GET", "/api/users/5/role-options", "", ""},
        {"new user role options", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->newUserRoleOptions(); },
         "[" + kRoleOption + "]", "GET", "/api/users/role-options", "", ""},
        {"role permissions of a user", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->rolePermissions(id("5")); },
         "[]", "GET", "/api/users/5/role-permissions", "", ""},

        // Departments and positions.
        {"departments with inactive ones", [](Fixture& f) -> QCoro::Task<void> {
             // The two optional filters are omitted in this call, and their keys are missing from
             // the query as well.
             co_await f.repos.directory->list(DirectoryKind::departments, true);
         },
         "[" + kDirectory + "]", "GET", "/api/departments", "include_inactive=true", ""},
        {"positions of a department by name", [](Fixture& f) -> QCoro::Task<void> {
             // The name is trimmed here before it is sent, in contrast to the reorder of the same
             // directory further down.
             co_await f.repos.directory->list(DirectoryKind::positions, false, id("3"), QStringLiteral(" 主管 "));
         },
         "[]", "GET", "/api/positions", "include_inactive=false&name=%E4%B8%BB%E7%AE%A1&department_id=3", ""},
        {"a new top-level department", [](Fixture& f) -> QCoro::Task<void> {
             // The first ID is the parent and the second the entry's own. Without an own ID the
             // entry is new, so it is sent by POST and its status is left out. A missing parent is
             // sent as null.
             co_await f.repos.directory->save(DirectoryKind::departments, std::nullopt, QString(), std::nullopt,
                                              QStringLiteral("财务部"), QStringLiteral("ENABLED"));
         },
         "null", "POST", "/api/departments", "", R"({"name":"财务部","description":"","parent_id":null})"},
        {"an existing position", [](Fixture& f) -> QCoro::Task<void> {
             // With the own ID 9 the call becomes a PUT to that entry and carries the status. For
             // a position the parent ID 3 is sent as department_id, not parent_id.
             co_await f.repos.directory->save(DirectoryKind::positions, id("3"), QStringLiteral("带队"), id("9"),
                                              QStringLiteral("主管"), QStringLiteral("DISABLED"));
         },
         "null", "PUT", "/api/positions/9", "",
         R"({"name":"主管","description":"带队","status":"DISABLED","department_id":"3"})"},
        {"a new position without department", [](Fixture& f) -> QCoro::Task<void> {
             // The department is sent as null under the key used for positions, so the key follows
             // the kind of entry even when there is no value.
             co_await f.repos.directory->save(DirectoryKind::positions, std::nullopt, QString(), std::nullopt,
                                              QStringLiteral("主管"), QStringLiteral("ENABLED"));
         },
         "null", "POST", "/api/positions", "", R"({"name":"主管","description":"","department_id":null})"},
        {"delete a position", [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.directory->remove(DirectoryKind::positions, id("9")); },
         "null", "DELETE", "/api/positions/9", "", ""},
        {"reorder with an empty filter", [](Fixture& f) -> QCoro::Task<void> {
             // In this reorder the name is sent even when it is empty, unlike for companies and
             // users. The absent parent is left out.
             co_await f.repos.directory->reorder(DirectoryKind::departments, std::nullopt, QString(), ids({"2", "1"}), ids({"1", "2"}));
         },
         "null", "PUT", "/api/departments/order", "", R"({"previous_ids":["1","2"],"ordered_ids":["2","1"],"name":""})"},
        {"reorder positions of a department", [](Fixture& f) -> QCoro::Task<void> {
             // The spaces around the name are kept, so " 主 " arrives unchanged, although the list
             // call trims it.
             co_await f.repos.directory->reorder(DirectoryKind::positions, id("3"), QStringLiteral(" 主 "), ids({"2", "1"}), ids({"1", "2"}));
         },
         "null", "PUT", "/api/positions/order", "",
         R"({"previous_ids":["1","2"],"ordered_ids":["2","1"],"name":" 主 ","department_id":"3"})"},

        // The own profile.
        {"load profile", [](Fixture& f) -> QCoro::Task<void> { co_await f.profile->load(); },
         kProfile, "GET", "/api/me/profile", "", ""},
        {"save only the given values", [](Fixture& f) -> QCoro::Task<void> {
             // An unset phone is left out, while an empty email is sent as an empty string. The
             // caller can thus tell "leave it alone" from "make it empty".
             co_await f.profile->save(QStringLiteral("王丽"), std::nullopt, QString());
         },
         kProfile, "PATCH", "/api/me/profile", "", R"({"nickname":"王丽","email":""})"},
        {"save everything", [](Fixture& f) -> QCoro::Task<void> {
             co_await f.profile->save(QStringLiteral("王丽"), QStringLiteral("13800000000"), QStringLiteral("li@example.com"));
         },
         kProfile, "PATCH", "/api/me/profile", "", R"({"nickname":"王丽","phone":"13800000000","email":"li@example.com"})"},
    };

    for (const Sent& row : rows) {
        SCOPED_TRACE(row.label);
        answerWith(row.answer);
        // The server keeps the requests of all earlier rows, so the count taken here shows what
        // this row adds.
        const std::size_t before = server.requestCount();
        ASSERT_NO_THROW(runTask(row.call(*this)));
        const auto sent = server.requests();
        // Exactly one new request is allowed. An extra or repeated call fails here, before the
        // last request is looked at.
        ASSERT_EQ(sent.size(), before + 1);
        const auto& request = sent.back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, row.path);
        EXPECT_EQ(request.rawQuery, row.query);
        EXPECT_EQ(request.body, row.body);
        // A request without a body must not name a content type, as with GET, DELETE and the
        // password reset, which is a PUT without a body.
        if (row.body.empty()) {
            EXPECT_FALSE(request.header("Content-Type").has_value());
        } else {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
}

TEST_F(Fixture, AnswersAreReadIntoTheirRecords)
{
    // The answer also holds the new company, but the caller gets only the administrator's account.
    answerWith(R"({"tenant":{"id":"8"},"administrator":{"user":{"id":"51","username":"admin.8","nickname":"张三","status":"ENABLED"}}})");
    TenantDraft tenant{QStringLiteral("新公司"), std::nullopt, {}};
    const CreatedAccount administrator = runTask(repos.tenants->create(tenant));
    EXPECT_EQ(administrator.user.id, id("51"));
    EXPECT_EQ(administrator.user.username, QStringLiteral("admin.8"));

    answerWith(R"({"user":{"id":"52","username":"li.2","nickname":"王丽","status":"ENABLED"}})");
    EXPECT_EQ(runTask(repos.users->create(userDraft())).user.username, QStringLiteral("li.2"));

    // The codes are read into an ordered set: the second B.READ is dropped and B.READ stays ahead
    // of A.READ.
    answerWith(R"(["B.READ","A.READ","B.READ"])");
    EXPECT_EQ(runTask(repos.roles->assignedPermissions(id("31"))).values(),
              (QList<QString>{QStringLiteral("B.READ"), QStringLiteral("A.READ")}));

    // The call asks for page 1, and the answer says page 3 with a total of 42 for two items. The
    // values are taken over as they are.
    answerWith(R"({"items":[)" + kUser + "," + kUser + R"(],"total":42,"page":3,"page_size":2})");
    const PageResult<UserEntry> page =
        runTask(repos.users->list(std::nullopt, QString(), 1, 2, std::nullopt, std::nullopt));
    EXPECT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.total, 42);
    EXPECT_EQ(page.page, 3);  // not compared with the request
    EXPECT_EQ(page.pageSize, 2);

    // A null address is a valid answer and means that there is no logo. A number in its place is a
    // failure, as the test of malformed answers shows.
    answerWith(R"({"logo_url":null})");
    EXPECT_EQ(runTask(profile->uploadTenantLogo({QStringLiteral("logo.png"), QByteArray("png")})), std::nullopt);
    answerWith(R"({"logo_url":"https://cdn.example/logo.png"})");
    EXPECT_EQ(runTask(profile->uploadTenantLogo({QStringLiteral("logo.png"), QByteArray("png")})),
              QStringLiteral("https://cdn.example/logo.png"));
}

TEST_F(Fixture, UploadsSendOneFilePart)
{
    answerWith(kProfile);
    // The length is given because the bytes are not plain text: two bytes above 0x7f and four
    // letters make six. The escape \xd8 ends before the j, which is not a hexadecimal digit.
    const SelfProfile saved = runTask(profile->uploadAvatar({QStringLiteral("我.jpg"), QByteArray("\xff\xd8jpeg", 6)}));
    EXPECT_EQ(saved.avatarUrl, QStringLiteral("https://cdn.example/a.png"));
    answerWith(R"({"logo_url":"https://cdn.example/l.png"})");
    runTask(profile->uploadTenantLogo({QStringLiteral("logo.png"), QByteArray("png")}));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    // What is expected of each upload, in the order of the two calls above. The content is a
    // std::string, so it can hold bytes that are not valid text.
    struct Expected {
        const char* path;
        const char* part;
        std::string filename;
        std::string content;
    };
    const Expected expected[] = {{"/api/me/avatar", "avatar", "我.jpg", std::string("\xff\xd8jpeg", 6)},
                                 {"/api/tenant/logo", "logo", "logo.png", "png"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(sent[i].path, expected[i].path);
        // This check comes before the part is indexed, and it also makes sure that nothing besides
        // the file is sent.
        ASSERT_EQ(sent[i].parts.size(), 1u);
        EXPECT_EQ(sent[i].parts[0].name, expected[i].part);
        // The Chinese file name must arrive as the same UTF-8 bytes that stand in the expected
        // text.
        EXPECT_EQ(sent[i].parts[0].filename, expected[i].filename);
        EXPECT_EQ(sent[i].parts[0].content, expected[i].content);
    }
}

namespace {

struct Malformed {
    const char* label;
    Call call;
    std::string answer;
    QString message;
};

// The prefix tells the two kinds of failure apart, so a row also fails when the message is right
// but the type is wrong. The task is taken over by value, since it is run to its end here.
QString failureOf(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const FormatFailure& failure) {
        return QStringLiteral("format: ") + failure.message();
    } catch (const ApiFailure& failure) {
        return QStringLiteral("api: ") + failure.message();
    }
    // A call that wrongly succeeds gives a text without either prefix, which matches no expected
    // message.
    return QStringLiteral("<no failure>");
}

// These texts already contain the prefix added by failureOf, so they also require the failure to
// be a FormatFailure.
const QString kObject = QStringLiteral("format: 接口对象格式不正确");
const QString kList = QStringLiteral("format: 接口列表格式不正确");
const QString kIdText = QStringLiteral("format: 后端 ID 必须字符串化");

} // namespace

TEST_F(Fixture, MalformedAnswersBecomeFormatFailures)
{
    // The calls are named once because several rows use the same one with different answers. Their
    // arguments hardly matter, as only the reading of the answer is tested.
    const Call tenants = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->list(QString(), 1, 10); };
    const Call createTenant = [](Fixture& f) -> QCoro::Task<void> {
        co_await f.repos.tenants->create(TenantDraft{QStringLiteral("新公司"), std::nullopt, {}});
    };
    const Call modules = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->modules(id("7")); };
    const Call grants = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.tenants->grants(id("7")); };
    const Call roles = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->list(QString()); };
    const Call permissions = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->assignedPermissions(id("31")); };
    const Call permissionModules = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->permissionModules(id("31")); };
    const Call roleUsers = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->users(id("31"), QString(), 1, 10); };
    const Call users = [](Fixture& f) -> QCoro::Task<void> {
        co_await f.repos.users->list(std::nullopt, QString(), 1, 10, std::nullopt, std::nullopt);
    };
    const Call createUser = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->create(userDraft()); };
    const Call roleOptions = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->roleOptions(id("5")); };
    const Call newRoleOptions = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->newUserRoleOptions(); };
    const Call userRoles = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.users->rolePermissions(id("5")); };
    const Call directory = [](Fixture& f) -> QCoro::Task<void> { co_await f.repos.directory->list(DirectoryKind::departments, false); };
    const Call loadProfile = [](Fixture& f) -> QCoro::Task<void> { co_await f.profile->load(); };
    const Call saveProfile = [](Fixture& f) -> QCoro::Task<void> { co_await f.profile->save(QStringLiteral("王"), std::nullopt, std::nullopt); };
    const Call logo = [](Fixture& f) -> QCoro::Task<void> {
        co_await f.profile->uploadTenantLogo({QStringLiteral("l.png"), QByteArray("p")});
    };

    // The envelope itself is valid in these rows, and only the data inside it has the wrong shape.
    // Null is refused both where an object and where a list is expected. Where several members are
    // missing, the first one read is reported: the role option that has only assigned lacks three
    // flags, and the message names effective.
    const std::vector<Malformed> rows = {
        {"tenants: a list for a page", tenants, "[]", kObject},
        {"tenants: data null", tenants, "null", kObject},
        {"tenants: a number id", tenants, R"({"items":[{"id":7}],"total":1,"page":1,"page_size":10})", kIdText},
        {"create company without administrator", createTenant, R"({"tenant":{"id":"8"}})", kObject},
        {"create company with administrator a list", createTenant, R"({"administrator":[]})", kObject},
        {"modules: an object for a list", modules, "{}", kList},
        {"modules: a text element", modules, R"(["4"])", kObject},
        {"grants: null", grants, "null", kList},
        {"roles: a number id", roles, R"([{"id":31,"role_name":"r","role_kind":"CUSTOM","role_status":"ENABLED"}])", kIdText},
        {"permissions: a number code", permissions, R"(["A.READ",7])", QStringLiteral("format: 权限编码格式不正确")},
        {"permissions: an object", permissions, "{}", kList},
        {"permission modules: data null", permissionModules, "null", kList},
        {"role users: a row without user", roleUsers,
         R"({"items":[{"assigned":true,"effective":true,"can_bind":true,"can_unbind":true}],"total":1,"page":1,"page_size":10})", kObject},
        {"users: a page without total", users, R"({"items":[],"page":1,"page_size":10})",
         QStringLiteral("format: 接口字段 total 必须为整数")},
        {"create user: empty object", createUser, "{}", kObject},
        {"create user: a number user id", createUser, R"({"user":{"id":5,"nickname":"n","status":"ENABLED"}})", kIdText},
        {"role options not a list", roleOptions, R"({"items":[]})", kList},
        {"new role options: a binding flag missing", newRoleOptions,
         R"([{"id":"31","role_name":"r","role_kind":"CUSTOM","role_status":"ENABLED","assigned":true}])",
         QStringLiteral("format: 接口字段 effective 必须为布尔值")},
        {"user roles: a list of lists", userRoles, "[[]]", kObject},
        {"directory: the id 0", directory, R"([{"id":"0","name":"n","status":"ENABLED","sort":1}])",
         QStringLiteral("format: ID 必须为正数 long 的十进制字符串")},
        {"profile: a list", loadProfile, "[]", kObject},
        {"saved profile: null", saveProfile, "null", kObject},
        {"logo: a text", logo, R"("https://cdn.example/l.png")", kObject},
        {"logo: a number url", logo, R"({"logo_url":5})", QStringLiteral("format: 接口字段 logo_url 必须为字符串")},
    };
    for (const Malformed& row : rows) {
        SCOPED_TRACE(row.label);
        answerWith(row.answer);
        // The operation starts as soon as the call is made, before failureOf is entered. A failure
        // raised on the way is kept in the task and thrown again when it is run, so it still
        // reaches the handlers there.
        EXPECT_EQ(failureOf(row.call(*this)), row.message);
    }
}

TEST_F(Fixture, ServerFailuresAndWrongEnvelopesReachTheCallerUnchanged)
{
    // Only GET is set up, as both operations in this test read. The answer bypasses
    // Answer::envelope so that the status and the error code can be chosen.
    server.onPrefix("GET", "/api/", [](const testsupport::RecordedRequest&) {
        return Answer::json(403, R"({"code":403,"message":"无权访问","data":null})");
    });
    // The message of the server's own envelope must come through word for word, as an ApiFailure
    // and not as a format failure.
    EXPECT_EQ(failureOf([](Fixture& f) -> QCoro::Task<void> { co_await f.repos.roles->list(QString()); }(*this)),
              QStringLiteral("api: 无权访问"));

    // An answer that is not the envelope at all.
    server.onPrefix("GET", "/api/", [](const testsupport::RecordedRequest&) { return Answer::json(200, R"({"items":[]})"); });
    // The status is 200, but the envelope's members are missing. This counts as an ApiFailure with
    // a general message, although the same object inside an envelope would be a format failure for
    // its missing total.
    EXPECT_EQ(failureOf([](Fixture& f) -> QCoro::Task<void> {
                  co_await f.repos.users->list(std::nullopt, QString(), 1, 10, std::nullopt, std::nullopt);
              }(*this)),
              QStringLiteral("api: 请联系管理员"));
}
