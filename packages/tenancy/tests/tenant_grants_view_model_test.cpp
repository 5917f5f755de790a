/*
 * Exercises the tenant grants view model and its grant data against a loopback HTTP server that
 * serves fixed JSON. The pure tests call the move and date functions directly. The others use a
 * fixture whose make() builds a view model, loads it with two GETs and hands it over ready to use.
 * Changes then go through coroutine tasks that runTask drives to the end, and the tests judge them
 * by the PUTs the server recorded, the change counter and the error text. The server's answers
 * stay fixed after a successful PUT, so a reload brings back the original modules and grants.
 */
#include "tenancy/view_models/tenants/tenant_grants_view_model.h"

#include "foundation/core/api_failure.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

using namespace tenancy;
using foundation::ApiFailure;
using foundation::AppTime;
using foundation::FieldFailures;
using testsupport::Answer;
using testsupport::runTask;

namespace {

using OJson = nlohmann::ordered_json;

// The arguments come as id, code, name, while ModuleOption takes id, name, code, so swapping two
// of them would still compile. The name goes through fromUtf8 because it holds Chinese text; ids
// and codes are plain ASCII.
ModuleOption option(const char* id, const char* code, const char* name, bool builtin = false)
{
    return ModuleOption{DomainId(QString::fromLatin1(id)), QString::fromUtf8(name), QString::fromLatin1(code), builtin,
                        false};
}

// Reduces a module list to its codes, so that an order can be compared with a literal list.
QStringList codes(const QList<ModuleOption>& modules)
{
    QStringList out;
    for (const ModuleOption& module : modules) {
        out.append(module.code);
    }
    return out;
}

// Three menu groups whose modules interleave, a fourth outside them, and a
// module with a module below it.
GrantData catalogue()
{
    // The colons in a name build the tree: each leading level becomes a menu node addressed as
    // "MENU:" plus its name. C3 is named "丙:二:深", which puts it below C2, whose own name is "丙:二".
    // The second argument is the grant list, empty here because moving does not need it.
    return GrantData({option("1", "A1", "甲:一"), option("2", "B1", "乙:一"), option("3", "A2", "甲:二"),
                      option("4", "C1", "丙:一"), option("5", "D1", "丁:一"), option("6", "C2", "丙:二"),
                      option("7", "C3", "丙:二:深")},
                     {});
}

// A move permutes the siblings from the source to the target and refills only the list positions
// those siblings held. Modules of groups outside that run keep their index.
TEST(GrantDataMove, RearrangesTheRunAndKeepsEverythingElseInPlace)
{
    struct Case {
        const char* label;
        const char* code;
        const char* target;
        QStringList order;
    };
    // Traced for the first case: the groups stand as 甲, 乙, 丙, 丁 by first appearance, and moving 甲
    // onto 丙 gives 乙, 丙, 甲. Their modules hold indexes 0, 1, 2, 3, 5 and 6, which are refilled
    // with B1, C1, C2, C3, A1, A2, while D1 stays at index 4. A refused move returns the list in
    // its old order.
    const std::vector<Case> cases = {
        {"the first of three groups onto the third, each carrying its subtree", "MENU:甲", "MENU:丙",
         {"B1", "C1", "C2", "C3", "D1", "A1", "A2"}},
        {"the third group upward onto the first", "MENU:丙", "MENU:甲", {"C1", "C2", "C3", "A1", "D1", "A2", "B1"}},
        {"a neighbour downward", "MENU:甲", "MENU:乙", {"B1", "A1", "A2", "C1", "D1", "C2", "C3"}},
        {"modules under one menu", "A2", "A1", {"A2", "B1", "A1", "C1", "D1", "C2", "C3"}},
        {"another parent is refused", "A1", "B1", {"A1", "B1", "A2", "C1", "D1", "C2", "C3"}},
        {"a node onto itself is refused", "C2", "C2", {"A1", "B1", "A2", "C1", "D1", "C2", "C3"}},
        {"a child onto its parent's sibling is refused", "C3", "C1", {"A1", "B1", "A2", "C1", "D1", "C2", "C3"}},
    };
    const GrantData data = catalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both codes need fromUtf8, since the menu codes contain Chinese names.
        EXPECT_EQ(codes(data.move(QString::fromUtf8(c.code), QString::fromUtf8(c.target))), c.order);
    }
    // Copies share the index and the tree.
    const GrantData copy = data;
    EXPECT_EQ(&copy.tree(), &data.tree());
    EXPECT_EQ(&copy.byCode(), &data.byCode());
}

// The business day runs eight hours ahead of UTC, so 16:00:00Z is already midnight of the next
// day. The two instants lie one millisecond apart on either side of that boundary.
TEST(GrantTime, FormatsTheBusinessDate)
{
    EXPECT_EQ(formatGrantTime(AppTime::parseInstant(QStringLiteral("2026-03-01T16:00:00.000Z"))),
              QStringLiteral("2026-03-02"));
    EXPECT_EQ(formatGrantTime(AppTime::parseInstant(QStringLiteral("2026-03-01T15:59:59.999Z"))),
              QStringLiteral("2026-03-01"));
}

// Two menus hold two modules each and two hold one, which gives the moves both groups and siblings
// to work on. 60005 is the only built-in module. The list order matters: the reorder tests expect
// exactly these ids as the previous order.
const char* const kModules = R"([
  {"id":"60001","module_name":"财务收支:流水","module_code":"FIN-FLOW","builtin":false,"module_audience":"TENANT"},
  {"id":"60002","module_name":"财务收支:对账","module_code":"FIN-CHECK","builtin":false,"module_audience":"TENANT"},
  {"id":"60003","module_name":"数据分析:看板","module_code":"DATA-BOARD","builtin":false,"module_audience":"TENANT"},
  {"id":"60004","module_name":"数据分析:趋势","module_code":"DATA-TREND","builtin":false,"module_audience":"TENANT"},
  {"id":"60005","module_name":"系统管理:员工账号","module_code":"SYS-USERS","builtin":true,"module_audience":"PLATFORM"},
  {"id":"60006","module_name":"工作任务:待办","module_code":"TASK-TODO","builtin":false,"module_audience":"TENANT"}
])";

// Covers each status the loader treats differently. 60006 has no entry, so it stands for a module
// never opened, and 60004 appears twice to show which entry wins. The odd milliseconds on two
// start times reveal whether a stored instant is sent back unchanged or rebuilt from its date.
const char* const kGrants = R"([
  {"module_id":"60001","entitlement_status":"ENABLED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":"2026-12-31T15:59:59.000Z"},
  {"module_id":"60002","entitlement_status":"SUSPENDED","starts_at":"2026-01-01T00:00:00.123Z","expires_at":null},
  {"module_id":"60003","entitlement_status":"PENDING","starts_at":null,"expires_at":null},
  {"module_id":"60004","entitlement_status":"ENABLED","starts_at":null,"expires_at":null},
  {"module_id":"60004","entitlement_status":"REVOKED","starts_at":null,"expires_at":null},
  {"module_id":"60005","entitlement_status":"ENABLED","starts_at":null,"expires_at":null}
])";

// The id 20100 has to match the paths registered in the fixture. Only the company type varies
// between tests.
TenantEntry company(const char* type = "CUSTOMER")
{
    return TenantEntry{DomainId(QStringLiteral("20100")), QStringLiteral("华东星辰科技有限公司"), QStringLiteral("C1000"),
                       QString::fromLatin1(type), QStringLiteral("ENABLED"), {}};
}

// Holds one server and one repository set per test. View models made here call back into the
// fixture for the clock and the change counter, so they must not outlive it.
class Grants : public ::testing::Test {
public:
    Grants()
    {
        server.on("GET", "/api/platform/tenants/20100/available-modules", Answer::envelope(kModules));
        server.on("GET", "/api/platform/tenants/20100/entitlements", Answer::envelope(kGrants));
        // Accepts every tenant PUT by default. Tests that need a refusal register a more specific
        // path or prefix on top of this one.
        server.onPrefix("PUT", "/api/platform/tenants/", [](const testsupport::RecordedRequest&) {
            return Answer::envelope("null");
        });
    }

    // Returns a view model whose first refresh has finished, so data() is set when both answers
    // were good and error() is set otherwise. Any type but CUSTOMER turns editable off whatever
    // the caller passed, while canWrite stays as given; the platform company can therefore still
    // rename and move.
    std::unique_ptr<TenantGrantsViewModel> make(const char* type = "CUSTOMER", bool editable = true,
                                                bool canWrite = true)
    {
        auto vm = std::make_unique<TenantGrantsViewModel>(
            repos.tenants, company(type), editable && std::string(type) == "CUSTOMER", canWrite,
            [this]() -> QCoro::Task<void> {
                // Counts the notifications the view model sends after a change, which lets a test
                // tell a completed change from a refused one.
                ++changes;
                co_return;
            },
            [this] { return now; });
        runTask(vm->refresh());
        return vm;
    }

    // Looks a module up by id and returns a copy, which stays usable after a reload replaces the
    // data. It dereferences data() unchecked, so the load must have succeeded. An unknown id
    // throws and fails the test instead of returning an empty module.
    ModuleOption module(TenantGrantsViewModel& vm, const char* id) const
    {
        for (const ModuleOption& m : vm.data()->modules()) {
            if (m.id.value() == QLatin1String(id)) {
                return m;
            }
        }
        throw std::logic_error("no such module");
    }

    // Filters the recorded requests down to PUTs, so the GETs of loads and reloads never disturb
    // the counts. The list covers the whole test, which is why loops compare against a size taken
    // beforehand.
    std::vector<testsupport::RecordedRequest> puts() const
    {
        std::vector<testsupport::RecordedRequest> out;
        for (const auto& request : server.requests()) {
            if (request.method == "PUT") {
                out.push_back(request);
            }
        }
        return out;
    }

    // The declaration order is load-bearing: the client is built from the server's origin and the
    // repositories from the client, and members initialise from top to bottom.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos = TenancyRepositories::remote(api);
    // Noon of 15 June in business time. The clock is passed in as a function that reads this
    // member, so effectiveness and today() do not depend on the real time.
    foundation::Instant now = AppTime::parseInstant(QStringLiteral("2026-06-15T04:00:00Z"));
    int changes = 0;
};

TEST_F(Grants, LoadsGrantsWithoutPendingAndRevokedOnes)
{
    auto vm = make();
    ASSERT_TRUE(vm->data());
    EXPECT_EQ(vm->data()->modules().size(), 6);
    const QStringList granted = [&] {
        QStringList ids;
        for (const ModuleOption& m : vm->data()->modules()) {
            if (vm->data()->grantOf(m)) {
                ids.append(m.id.value());
            }
        }
        return ids;
    }();
    // 60003 is pending; of 60004's two grants the later, revoked one counts.
    EXPECT_EQ(granted, (QStringList{QStringLiteral("60001"), QStringLiteral("60002"), QStringLiteral("60005")}));
}

TEST_F(Grants, EachChangeSendsItsBody)
{
    using Op = std::function<QCoro::Task<bool>(TenantGrantsViewModel&, Grants&)>;
    // Copies the grant out, so the operation does not hold a reference into data that a reload may
    // replace. The dereference needs a grant to exist, which holds for 60001, 60002 and 60005 but
    // not for the pending 60003.
    const auto grantOf = [](TenantGrantsViewModel& vm, const ModuleOption& m) { return *vm.data()->grantOf(m); };
    struct Case {
        const char* label;
        const char* moduleId;
        Op op;
        std::optional<std::string> body;  // none: refused with `error`
        const char* error = "";
    };
    // Picked days become instants at the edges of the business day: a start at 00:00:00 and an
    // expiry at 23:59:59. For 1 July 2026 the expiry is 15:59:59Z on the same date, and a start on
    // 1 February is 16:00:00Z on 31 January.
    const std::vector<Case> cases = {
        {"opening for good sends nulls", "60006",
         [](auto& vm, auto& t) { return vm.setGrantExpiry(t.module(vm, "60006"), std::nullopt, std::nullopt); },
         R"({"status":"ENABLED","starts_at":null,"expires_at":null})"},
        {"opening until a day ends it at 23:59:59 business time", "60006",
         [](auto& vm, auto& t) { return vm.setGrantExpiry(t.module(vm, "60006"), std::nullopt, QDate(2026, 7, 1)); },
         R"({"status":"ENABLED","starts_at":null,"expires_at":"2026-07-01T15:59:59.000Z"})"},
        {"a pending grant counts as none and opens again", "60003",
         [](auto& vm, auto& t) { return vm.setGrantExpiry(t.module(vm, "60003"), std::nullopt, std::nullopt); },
         R"({"status":"ENABLED","starts_at":null,"expires_at":null})"},
        {"renewing a suspended grant keeps its status and start", "60002",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60002");
             return vm.setGrantExpiry(m, grantOf(vm, m), QDate(2027, 1, 31));
         },
         R"({"status":"SUSPENDED","starts_at":"2026-01-01T00:00:00.123Z","expires_at":"2027-01-31T15:59:59.000Z"})"},
        {"renewing for good", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             return vm.setGrantExpiry(m, grantOf(vm, m), std::nullopt);
         },
         R"({"status":"ENABLED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":null})"},
        {"renewing to before the start is refused", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             // The end of 1 March in business time is 15:59:59Z, just over a second before the
             // stored start of 16:00:00.456Z, so this is the latest day that must be refused.
             return vm.setGrantExpiry(m, grantOf(vm, m), QDate(2026, 3, 1));
         },
         std::nullopt, "到期时间必须晚于生效时间"},
        {"the switch suspends an enabled grant", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             return vm.toggleStatus(m, grantOf(vm, m));
         },
         R"({"status":"SUSPENDED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":"2026-12-31T15:59:59.000Z"})"},
        {"the switch resumes a suspended grant", "60002",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60002");
             return vm.toggleStatus(m, grantOf(vm, m));
         },
         R"({"status":"ENABLED","starts_at":"2026-01-01T00:00:00.123Z","expires_at":null})"},
        {"revoking keeps the times", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             return vm.deleteGrant(m, grantOf(vm, m));
         },
         R"({"status":"REVOKED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":"2026-12-31T15:59:59.000Z"})"},
        {"re-picking the start's day sends the stored instant, milliseconds included", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             // The stored start already falls on 2 March in business time. Rebuilding it from the
             // date would give 16:00:00.000Z and lose the 456 milliseconds.
             return vm.updateDate(m, grantOf(vm, m), GrantTimeField::startsAt, QDate(2026, 3, 2));
         },
         R"({"status":"ENABLED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":"2026-12-31T15:59:59.000Z"})"},
        {"a new start day at 00:00:00 business time", "60002",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60002");
             return vm.updateDate(m, grantOf(vm, m), GrantTimeField::startsAt, QDate(2026, 2, 1));
         },
         R"({"status":"SUSPENDED","starts_at":"2026-01-31T16:00:00.000Z","expires_at":null})"},
        {"an expiry on the start's day is after it", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             return vm.updateDate(m, grantOf(vm, m), GrantTimeField::expiresAt, QDate(2026, 3, 2));
         },
         R"({"status":"ENABLED","starts_at":"2026-03-01T16:00:00.456Z","expires_at":"2026-03-02T15:59:59.000Z"})"},
        {"a start after the expiry is refused", "60001",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60001");
             // Midnight of 1 January 2027 in business time is 2026-12-31T16:00:00Z, one second
             // after the stored expiry.
             return vm.updateDate(m, grantOf(vm, m), GrantTimeField::startsAt, QDate(2027, 1, 1));
         },
         std::nullopt, "到期时间必须晚于生效时间"},
        {"a built-in module's grant cannot change", "60005",
         [grantOf](auto& vm, auto& t) {
             const auto m = t.module(vm, "60005");
             return vm.toggleStatus(m, grantOf(vm, m));
         },
         std::nullopt, "此模块授权不可修改"},
        {"nor be opened", "60005",
         [](auto& vm, auto& t) { return vm.setGrantExpiry(t.module(vm, "60005"), std::nullopt, std::nullopt); },
         std::nullopt, "此模块授权不可修改"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a freshly loaded view model, so an error or a status left by one case
        // cannot reach the next. The server and the counter are shared, hence the size taken
        // before the call and the reset to zero.
        auto vm = make();
        const std::size_t before = puts().size();
        changes = 0;
        const bool done = runTask(c.op(*vm, *this));
        if (c.body) {
            EXPECT_TRUE(done);
            ASSERT_EQ(puts().size(), before + 1);
            EXPECT_EQ(puts().back().path, std::string("/api/platform/tenants/20100/entitlements/") + c.moduleId);
            // Comparing as ordered JSON makes the order of the keys part of the check, while
            // whitespace is ignored.
            EXPECT_EQ(OJson::parse(puts().back().body), OJson::parse(*c.body));
            EXPECT_EQ(changes, 1);
            EXPECT_FALSE(vm->error());
        } else {
            EXPECT_FALSE(done);
            // A refusal happens before anything is sent: no new PUT, a false result and the reason
            // in error().
            EXPECT_EQ(puts().size(), before);
            EXPECT_EQ(vm->error(), QString::fromUtf8(c.error));
        }
    }
}

TEST_F(Grants, ThePlatformCompanyRefusesGrantChangesButRenamesAndMoves)
{
    // With an empty grant list, the module counts as permanent because of the company and not
    // because of a stored grant.
    server.on("GET", "/api/platform/tenants/20100/entitlements", Answer::envelope("[]"));
    auto vm = make("PLATFORM");
    const ModuleOption flow = module(*vm, "60001");
    EXPECT_TRUE(vm->isPermanent(flow));
    EXPECT_FALSE(vm->canEdit(flow));
    EXPECT_FALSE(runTask(vm->setGrantExpiry(flow, std::nullopt, std::nullopt)));
    EXPECT_EQ(vm->error(), QStringLiteral("此模块授权不可修改"));
    // Spaces around the name and around the colon are dropped before sending, and the unchanged
    // code travels along with the new name.
    runTask(vm->renameModule(flow, QStringLiteral(" 财务收支 : 流水明细 ")));
    EXPECT_TRUE(runTask(vm->reorder(QStringLiteral("MENU:数据分析"), QStringLiteral("MENU:财务收支"))));
    ASSERT_EQ(puts().size(), 2u);
    EXPECT_EQ(puts()[0].path, "/api/platform/tenants/modules/60001");
    EXPECT_EQ(OJson::parse(puts()[0].body), OJson::parse(R"({"module_name":"财务收支:流水明细","module_code":"FIN-FLOW"})"));
    EXPECT_EQ(puts()[1].path, "/api/platform/tenants/module-order");
    // The request carries the complete order before and after the move. The group 60003, 60004
    // goes ahead of 60001, 60002, and the two modules outside the run keep their places.
    EXPECT_EQ(OJson::parse(puts()[1].body),
              OJson::parse(R"({"previous_ids":["60001","60002","60003","60004","60005","60006"],)"
                           R"("ordered_ids":["60003","60004","60001","60002","60005","60006"]})"));
    // The rename and the move each notify once; the refused opening does not.
    EXPECT_EQ(changes, 2);
}

// Renaming reports its failures by throwing, unlike grant changes and moves, which return false
// and set error(). Bad input throws FieldFailures before any request; a refusal by the server or
// for lack of rights throws ApiFailure.
TEST_F(Grants, RenamingChecksEveryLevel)
{
    struct Case {
        const char* label;
        const char* text;
        const char* failure;  // "" when it is sent
    };
    const std::vector<Case> cases = {
        {"levels are trimmed", "  财务收支 :流水 ", ""},
        {"an empty level inside", "财务收支::流水", "name=每级菜单名称不能为空"},
        {"a colon at the end", "财务收支:", "name=每级菜单名称不能为空"},
        {"a colon at the start", ":流水", "name=每级菜单名称不能为空"},
        {"nothing but spaces", "   ", "name=请输入名称"},
    };
    auto vm = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = puts().size();
        QString failure;
        try {
            runTask(vm->renameModule(module(*vm, "60001"), QString::fromUtf8(c.text)));
        } catch (const FieldFailures& f) {
            // Joins field and message, so one string checks both which input is marked and what it
            // says. It stays empty when nothing was thrown, and that also decides whether one PUT
            // is expected.
            failure = f.fields().front().first + QLatin1Char('=') + f.fields().front().second;
        }
        EXPECT_EQ(failure, QString::fromUtf8(c.failure));
        EXPECT_EQ(puts().size(), before + (failure.isEmpty() ? 1 : 0));
    }
    // Only the first case reaches the server, so the first PUT is the trimmed name.
    EXPECT_EQ(OJson::parse(puts().front().body)["module_name"], "财务收支:流水");

    server.onPrefix("PUT", "/api/platform/tenants/modules/",
                    [](const testsupport::RecordedRequest&) { return Answer::envelope("null", 40001, "模块名称已存在"); });
    try {
        runTask(vm->renameModule(module(*vm, "60001"), QStringLiteral("财务收支:流水")));
        ADD_FAILURE() << "the server's refusal was lost";
    } catch (const ApiFailure& f) {
        EXPECT_EQ(f.message(), QStringLiteral("模块名称已存在"));
    }
    auto reader = make("CUSTOMER", false, false);
    // EXPECT_THROW checks only the type, so the inner catch checks the message and rethrows. The
    // server would still answer with its own text about a duplicate name; the different message
    // here shows that the view model refused by itself.
    EXPECT_THROW(
        {
            try {
                runTask(reader->renameModule(module(*reader, "60001"), QStringLiteral("甲")));
            } catch (const ApiFailure& f) {
                EXPECT_EQ(f.message(), QStringLiteral("此模块不可修改"));
                throw;
            }
        },
        ApiFailure);
}

TEST_F(Grants, AMoveShowsAtOnceAndAFailedOneRestoresTheOrder)
{
    auto vm = make();
    EXPECT_FALSE(runTask(vm->reorder(QStringLiteral("FIN-FLOW"), QStringLiteral("MENU:数据分析"))));  // not siblings
    EXPECT_TRUE(puts().empty());

    // A QCoro task starts running when it is created and stops at its first wait. The new order
    // and the block on further moves are therefore visible before runTask finishes the request.
    auto task = vm->reorder(QStringLiteral("FIN-CHECK"), QStringLiteral("FIN-FLOW"));
    EXPECT_EQ(codes(vm->data()->modules()).mid(0, 2), (QStringList{QStringLiteral("FIN-CHECK"), QStringLiteral("FIN-FLOW")}));
    EXPECT_FALSE(vm->canReorder());
    EXPECT_TRUE(runTask(std::move(task)));
    // The server keeps its order here, so the reload shows it again.
    EXPECT_EQ(codes(vm->data()->modules()).first(), QStringLiteral("FIN-FLOW"));
    EXPECT_EQ(changes, 1);

    server.on("PUT", "/api/platform/tenants/module-order", Answer::envelope("null", 40903, "模块列表已变化，请刷新后重试"));
    // The list changes at once again, then returns to the old order when the server refuses, and
    // the server's message ends up in error().
    auto failing = vm->reorder(QStringLiteral("FIN-CHECK"), QStringLiteral("FIN-FLOW"));
    EXPECT_EQ(codes(vm->data()->modules()).first(), QStringLiteral("FIN-CHECK"));
    EXPECT_FALSE(runTask(std::move(failing)));
    EXPECT_EQ(codes(vm->data()->modules()).first(), QStringLiteral("FIN-FLOW"));
    EXPECT_EQ(vm->error(), QStringLiteral("模块列表已变化，请刷新后重试"));
}

// Editing needs a module that is not built in and a view model made with the right to edit.
// Whether a grant is effective depends on its status and on the clock.
TEST_F(Grants, RulesFollowTheCompanyTheRightsAndTheClock)
{
    auto vm = make();
    const ModuleOption flow = module(*vm, "60001");
    EXPECT_TRUE(vm->canEdit(flow));
    EXPECT_FALSE(vm->canEdit(module(*vm, "60005")));
    EXPECT_EQ(vm->today().date(), QDate(2026, 6, 15));
    struct Case {
        const char* label;
        const char* status;
        const char* starts;
        const char* expires;
        bool effective;
    };
    // The period includes its start and excludes its expiry: with the clock at 04:00:00Z, a start
    // at that instant is effective and an expiry at that instant is not. A missing time leaves
    // that side open.
    const std::vector<Case> cases = {
        {"enabled without times", "ENABLED", nullptr, nullptr, true},
        {"suspended", "SUSPENDED", nullptr, nullptr, false},
        {"not yet started", "ENABLED", "2026-06-15T04:00:01Z", nullptr, false},
        {"started this very instant", "ENABLED", "2026-06-15T04:00:00Z", nullptr, true},
        {"expired this very instant", "ENABLED", nullptr, "2026-06-15T04:00:00Z", false},
        {"expires later", "ENABLED", "2026-01-01T00:00:00Z", "2026-06-15T04:00:01Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto instant = [](const char* text) {
            return text ? std::optional(AppTime::parseInstant(QString::fromLatin1(text))) : std::nullopt;
        };
        // The grant is built by hand and never loaded, so only its own status and times decide the
        // result.
        EXPECT_EQ(vm->effective(ModuleGrant{flow.id, QString::fromLatin1(c.status), instant(c.starts), instant(c.expires)}),
                  c.effective);
    }
    auto reader = make("CUSTOMER", false, false);
    EXPECT_FALSE(reader->canEdit(flow));
    EXPECT_FALSE(reader->canReorder());

    // While a reload runs, renewing is refused with a hint to retry.
    auto reload = vm->refresh();
    EXPECT_FALSE(runTask(vm->setGrantExpiry(flow, std::nullopt, QDate(2026, 8, 1))));
    runTask(std::move(reload));
    EXPECT_TRUE(puts().empty());
}

// One unusable answer out of the two is enough to leave data() empty, and the user sees a general
// text instead of parsing details.
TEST_F(Grants, MalformedAnswersShowTheAdministratorText)
{
    struct Case {
        const char* label;
        const char* path;
        Answer answer;
    };
    // The cases break different layers: an object where a list belongs, a month 13, an id given as
    // a number instead of a string, and a bare list with status 200 but without the envelope.
    const std::vector<Case> cases = {
        {"modules not a list", "/api/platform/tenants/20100/available-modules", Answer::envelope(R"({"items":[]})")},
        {"a grant with a bad instant", "/api/platform/tenants/20100/entitlements",
         Answer::envelope(R"([{"module_id":"60001","entitlement_status":"ENABLED","starts_at":"2026-13-01T00:00:00Z","expires_at":null}])")},
        {"a module id as a number", "/api/platform/tenants/20100/available-modules",
         Answer::envelope(R"([{"id":60001,"module_name":"甲","module_code":"A","builtin":false,"module_audience":null}])")},
        {"the wrong envelope", "/api/platform/tenants/20100/entitlements", Answer::json(200, "[]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both good answers are registered anew before one is replaced, so a bad answer from the
        // previous case cannot cause this case's failure.
        server.on("GET", "/api/platform/tenants/20100/available-modules", Answer::envelope(kModules));
        server.on("GET", "/api/platform/tenants/20100/entitlements", Answer::envelope(kGrants));
        server.on("GET", c.path, c.answer);
        auto vm = make();
        EXPECT_FALSE(vm->data());
        EXPECT_EQ(vm->error(), QStringLiteral("请联系管理员"));
    }
}

} // namespace
