/*
 * Drives the organization view model against a loopback HTTP server and checks both what it shows
 * and which requests it sends. The fixture supplies canned answers, a clock that the tests move by
 * hand and a counter for access reloads. Tests generally initialize a model, switch its kind or
 * change an entry, then inspect the recorded requests. The parent options of the data class are
 * tested on their own, without a server.
 */
#include "users_view_model_fixture.h"

#include "tenancy/view_models/organization/organization_view_model.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tenancy;
using namespace tenancy::testing;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const QStringList kReadWrite = {QStringLiteral("SYSTEM_DEPARTMENT_POSITION.READ"),
                                QStringLiteral("SYSTEM_DEPARTMENT_POSITION.WRITE")};

// Keeps the order of the options and drops their labels, so the case table can list plain ids.
QStringList ids(const QList<QPair<QString, QString>>& options)
{
    QStringList out;
    for (const auto& [id, label] : options) {
        out.append(id);
    }
    return out;
}

// Lets the case table write nullptr for "no department".
std::optional<DomainId> id(const char* text)
{
    return text == nullptr ? std::nullopt : std::optional<DomainId>(DomainId(QString::fromLatin1(text)));
}

// A chain three levels deep: 3 lies under 2 and 2 under 1. Tests pick rows by index, so the order
// matters; index 1 is department 2.
const char* kDepartments = R"([
  {"id":"1","name":"总部","status":"ENABLED","description":null,"parent_id":null,"sort":1},
  {"id":"2","name":"运营部","status":"ENABLED","description":null,"parent_id":"1","sort":2},
  {"id":"3","name":"内容组","status":"ENABLED","description":null,"parent_id":"2","sort":3}])";
// Listed as 9, then 8. The reorder tests rely on this order for previous_ids, and on 9 being at
// index 0.
const char* kPositions = R"([
  {"id":"9","name":"编辑","status":"ENABLED","description":"写稿","department_id":"3","sort":1},
  {"id":"8","name":"主管","status":"ENABLED","description":null,"department_id":"2","sort":2}])";

} // namespace

TEST(OrganizationData, ParentOptions)
{
    // 1 总部 ─ 2 运营部 ─ 3 内容组
    //        └ 4 市场部 (disabled) ─ 5 渠道组
    // 6 分公司
    const QList<DirectoryEntry> departments = {
        entry("1", "总部"), entry("2", "运营部", "1"), entry("3", "内容组", "2"),
        entry("4", "市场部", "1", "DISABLED"), entry("5", "渠道组", "4"), entry("6", "分公司")};
    // `exclude` is removed together with everything below it. `current` is an existing parent that
    // has to stay selectable even when it would otherwise be left out.
    struct Case {
        const char* label;
        QList<DirectoryEntry> departments;
        const char* exclude;
        const char* current;
        QStringList expected;
    };
    // Excluding 2 also removes 3, leaving 1 and 6. Department 5 is enabled but lies under the
    // disabled 4, so it is normally missing; as the current parent it is added after 6, at the
    // end. An id that is not in the directory cannot be added.
    const std::vector<Case> cases = {
        {"everything enabled, depth first", departments, nullptr, nullptr, {"1", "2", "3", "6"}},
        {"the excluded department goes with its branch", departments, "2", nullptr, {"1", "6"}},
        {"a disabled branch is left out, enabled children too", departments, nullptr, "1", {"1", "2", "3", "6"}},
        {"a disabled current parent is appended", departments, "5", "4", {"1", "2", "3", "6", "4"}},
        {"an enabled current parent keeps its place", departments, "3", "2", {"1", "2", "6"}},
        {"a current parent below a disabled one is appended", departments, nullptr, "5", {"1", "2", "3", "6", "5"}},
        {"an unknown current parent is not offered", departments, nullptr, "77", {"1", "2", "3", "6"}},
        {"an empty directory", {}, nullptr, "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same list serves as both arguments, as it does when the departments themselves are
        // the rows.
        const OrganizationData data(c.departments, c.departments);
        EXPECT_EQ(ids(data.parentOptions(id(c.exclude), id(c.current))), c.expected);
    }
    const OrganizationData data(departments, departments);
    const auto options = data.parentOptions(std::nullopt, std::nullopt);
    ASSERT_EQ(options.size(), 4);
    // Labels spell out the whole path from the root, so equal names in different branches can be
    // told apart. Index 2 is department 3.
    EXPECT_EQ(options[2].second, QStringLiteral("总部 / 运营部 / 内容组"));
}

// Members are initialised in declaration order, and that order is needed: the client takes its
// address from the running server, and the repository is built on the client.
struct OrganizationFixture : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    std::shared_ptr<DirectoryRepository> directory = DirectoryRepository::remote(api);
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    int accessReloads = 0;

    OrganizationFixture()
    {
        server.on("GET", "/api/departments", Answer::envelope(kDepartments));
        server.on("GET", "/api/positions", Answer::envelope(kPositions));
        server.on("PUT", "/api/departments/2", Answer::envelope("null"));
        server.on("PUT", "/api/positions/order", Answer::envelope("null"));
    }

    // The callbacks capture the fixture, so a model must not outlive it; the tests keep theirs in
    // locals. The clock callback reads `now` on each call, so advancing it affects a model that
    // already exists.
    std::unique_ptr<OrganizationViewModel> model(const QStringList& rights = kReadWrite)
    {
        return std::make_unique<OrganizationViewModel>(
            directory, snapshotOf(true, false, rights),
            [this]() -> QCoro::Task<void> {
                // Counts how often the model asks for the access snapshot to be reloaded, without
                // reloading anything.
                ++accessReloads;
                co_return;
            },
            [this] { return now; });
    }

    // Counts GET requests only, so a change sent to the same path does not pass for a load.
    std::size_t loads(const char* path) const
    {
        std::size_t n = 0;
        for (const auto& request : server.requestsTo(path)) {
            n += request.method == "GET" ? 1 : 0;
        }
        return n;
    }
    std::string lastBody(const char* method, const char* path) const
    {
        std::string body = "<none>";
        for (const auto& request : server.requestsTo(path)) {
            if (request.method == method) {
                body = request.body;
            }
        }
        return body;
    }
};

TEST_F(OrganizationFixture, TheDepartmentListIsCachedForFiveMinutesAndDroppedByEveryChange)
{
    auto vm = model();
    runTask(vm->initialize());
    ASSERT_TRUE(vm->data());
    EXPECT_EQ(vm->data()->entries.size(), 3);
    EXPECT_EQ(loads("/api/departments"), 1u);  // one list is both departments and rows
    EXPECT_EQ(server.requestsTo("/api/departments")[0].queryValue("include_inactive"), "true");

    // Showing positions needs the departments too, but the list loaded a moment ago is still
    // fresh, so just the positions are fetched.
    runTask(vm->selectKind(DirectoryKind::positions));
    EXPECT_EQ(loads("/api/departments"), 1u);
    EXPECT_EQ(loads("/api/positions"), 1u);
    EXPECT_EQ(vm->data()->entries.size(), 2);
    // 299 s is still inside the 300 s lifetime. The further 2 s below make 301 s, and the next
    // switch fetches the list again.
    now += std::chrono::seconds(299);
    runTask(vm->selectKind(DirectoryKind::departments));
    EXPECT_EQ(loads("/api/departments"), 1u);  // the tab switch is answered from the cache

    now += std::chrono::seconds(2);
    runTask(vm->selectKind(DirectoryKind::positions));
    EXPECT_EQ(loads("/api/departments"), 2u);  // older than 300 s

    // The search text is trimmed before it is sent. A search fetches the rows anew but leaves the
    // cached departments alone.
    runTask(vm->search(QStringLiteral("  编 ")));
    EXPECT_EQ(loads("/api/departments"), 2u);
    EXPECT_EQ(server.requestsTo("/api/positions").back().queryValue("name"), "编");

    // A change drops the list and reloads it beside the access snapshot.
    runTask(vm->selectKind(DirectoryKind::departments));
    const DirectoryEntry operations = vm->data()->entries.at(1);
    // The clock has not moved since the second load, so the third can only come from the change
    // having dropped the cache.
    EXPECT_TRUE(runTask(vm->toggleStatus(operations)));
    EXPECT_EQ(loads("/api/departments"), 3u);
    EXPECT_EQ(accessReloads, 1);
    // An entry without a description keeps none; one with it sends it unchanged.
    EXPECT_EQ(server.requestsTo("/api/departments/2").back().body,
              R"({"name":"运营部","description":null,"status":"DISABLED","parent_id":"1"})");
    server.on("PUT", "/api/positions/9", Answer::envelope("null"));
    runTask(vm->selectKind(DirectoryKind::positions));
    // The parent travels as department_id for a position and as parent_id for a department.
    EXPECT_TRUE(runTask(vm->toggleStatus(vm->data()->entries.at(0))));
    EXPECT_EQ(server.requestsTo("/api/positions/9").back().body,
              R"({"name":"编辑","description":"写稿","status":"DISABLED","department_id":"3"})");
}

TEST_F(OrganizationFixture, TheKindSwitchEmptiesSearchAndFilter)
{
    auto vm = model();
    runTask(vm->initialize());
    runTask(vm->selectKind(DirectoryKind::positions));
    runTask(vm->selectDepartment(QStringLiteral("3")));
    runTask(vm->search(QStringLiteral("编辑")));
    // Confirms first that both values reached the server; otherwise finding them empty after the
    // switch would prove nothing.
    const auto last = server.requestsTo("/api/positions").back();
    EXPECT_EQ(last.queryValue("department_id"), "3");
    EXPECT_EQ(last.queryValue("name"), "编辑");
    runTask(vm->selectKind(DirectoryKind::departments));
    EXPECT_EQ(vm->searchText(), QString());
    EXPECT_EQ(vm->departmentFilter(), std::nullopt);
}

TEST_F(OrganizationFixture, AReorderSendsTheSearchTextAlwaysAndTheFilterOnlyWhenSet)
{
    struct Case {
        const char* label;
        QString filter;
        QString search;
        std::string body;
    };
    // The server returns the same two positions whatever the query, so the ids stay equal across
    // the cases. An empty search is still sent as "name":"", while department_id is absent without
    // a filter.
    const std::vector<Case> cases = {
        {"neither", QString(), QString(), R"({"previous_ids":["9","8"],"ordered_ids":["8","9"],"name":""})"},
        {"search", QString(), QStringLiteral("编"),
         R"({"previous_ids":["9","8"],"ordered_ids":["8","9"],"name":"编"})"},
        {"filter and search", QStringLiteral("2"), QStringLiteral("编"),
         R"({"previous_ids":["9","8"],"ordered_ids":["8","9"],"name":"编","department_id":"2"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto vm = model();
        runTask(vm->initialize());
        runTask(vm->selectKind(DirectoryKind::positions));
        if (!c.filter.isEmpty()) {
            runTask(vm->selectDepartment(c.filter));
        }
        if (!c.search.isEmpty()) {
            runTask(vm->search(c.search));
        }
        // The fixture and its counter are shared by all the cases, so each one measures the
        // increase from here.
        const int before = accessReloads;
        // Moving row 0 to index 1 turns 9, 8 into 8, 9. The old order is sent along as
        // previous_ids.
        EXPECT_TRUE(runTask(vm->reorder(0, 1)));
        EXPECT_EQ(server.requestsTo("/api/positions/order").back().body, c.body);
        EXPECT_EQ(accessReloads, before + 1);
    }
}

TEST_F(OrganizationFixture, AFailedReorderRestoresTheLoadedOrderAndKeepsTheMessage)
{
    // Replaces the fixture's successful answer for this path with a failing envelope.
    server.on("PUT", "/api/positions/order", Answer::envelope("null", 40904, "列表已变化，请刷新后重试"));
    auto vm = model();
    runTask(vm->initialize());
    runTask(vm->selectKind(DirectoryKind::positions));
    // The call already runs up to its first wait, so the new order is visible before runTask
    // drives the request to its end.
    auto reorder = vm->reorder(0, 1);
    EXPECT_EQ(vm->data()->entries.at(0).id.value(), QStringLiteral("8"));  // shown at once
    EXPECT_FALSE(runTask(std::move(reorder)));
    EXPECT_EQ(vm->data()->entries.at(0).id.value(), QStringLiteral("9"));
    EXPECT_EQ(vm->error(), QStringLiteral("列表已变化，请刷新后重试"));
}

TEST_F(OrganizationFixture, AReaderWithoutWriteLoadsOnlyEnabledEntriesAndCannotReorder)
{
    auto reader = model({QStringLiteral("SYSTEM_DEPARTMENT_POSITION.READ")});
    runTask(reader->initialize());
    EXPECT_FALSE(reader->canManage());
    EXPECT_EQ(server.requestsTo("/api/departments")[0].queryValue("include_inactive"), "false");
    EXPECT_FALSE(runTask(reader->reorder(0, 1)));
    // The refused reorder must not reach the server. The path is that of the departments, the kind
    // the model starts with.
    EXPECT_EQ(loads("/api/departments/order"), 0u);

    auto stranger = model({});
    // The single load counted below is the reader's, as both models use the same server.
    runTask(stranger->initialize());
    EXPECT_FALSE(stranger->hasData());
    EXPECT_EQ(loads("/api/departments"), 1u);  // nothing asked without the read right
}

TEST_F(OrganizationFixture, SavingSendsTheParentOfTheFieldOrKeepsTheEntrysOwn)
{
    server.on("POST", "/api/positions", Answer::envelope("null"));
    server.on("PUT", "/api/positions/9", Answer::envelope("null"));
    auto vm = model();
    runTask(vm->initialize());
    runTask(vm->selectKind(DirectoryKind::positions));
    // No entry is given, so this creates one. The name is trimmed, and an empty description is
    // sent as "" and not as null.
    runTask(vm->save({{QStringLiteral("department_id"), QStringLiteral("2")},
                      {QStringLiteral("name"), QStringLiteral(" 专员 ")},
                      {QStringLiteral("description"), QString()}},
                     std::nullopt));
    EXPECT_EQ(lastBody("POST", "/api/positions"), R"({"name":"专员","description":"","department_id":"2"})");
    // A copy, because the saves below reload the rows while the entry is still needed.
    const DirectoryEntry editor = vm->data()->entries.at(0);
    // The fields name no department, so the entry's own 3 is sent, along with its current status.
    runTask(vm->save({{QStringLiteral("name"), QStringLiteral("编辑")}, {QStringLiteral("description"), QStringLiteral("写稿 ")}},
                     editor));
    EXPECT_EQ(server.requestsTo("/api/positions/9").back().body,
              R"({"name":"编辑","description":"写稿","status":"ENABLED","department_id":"3"})");
    EXPECT_EQ(accessReloads, 2);

    // A failed save reaches the caller.
    server.on("PUT", "/api/positions/9", Answer::envelope("null", 40005, "名称重复"));
    // Unlike a failed reorder, which returns false and keeps the message in the model, a failed
    // save throws, so the calling code has to catch it.
    EXPECT_THROW(runTask(vm->save({{QStringLiteral("name"), QStringLiteral("编辑")}}, editor)), foundation::ApiFailure);
}
