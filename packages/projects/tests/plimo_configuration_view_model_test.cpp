/*
 * Drives the configuration list view model over HTTP to a loopback server, with the real
 * repository in between. A test builds a view model for one kind, awaits initialize() to load the
 * list, then starts a load or a change and checks the view state together with the requests sent.
 * Delayed answers hold an operation open so that the state in the middle can be seen. View models
 * built in one test share its model cache.
 */
#include "projects/view_models/plimo_configuration_view_model.h"

#include "foundation/core/api_failure.h"

#include "plimo_fixture.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace projects;
using namespace plimotest;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const QString kPassword = QStringLiteral("246810");

Json twoChains()
{
    return Json::array({Json{{"id", "11"}, {"name", "主链"}, {"status", "ACTIVE"}, {"route_plan", Json::array()}},
                        Json{{"id", "12"}, {"name", "备链"}, {"status", "DISABLED"}, {"route_plan", Json::array()}}});
}

struct ViewModelTest : ::testing::Test, ServerFixture {
    PlimoModelCache cache;

    // The view model works on the fixture's cache and repository, so it must be destroyed before
    // the fixture; as a local in a test body it is.
    std::unique_ptr<PlimoConfigurationViewModel> make(PlimoConfigurationKind kind, bool read = true, bool write = true)
    {
        return std::make_unique<PlimoConfigurationViewModel>(repository, kind, cache, read, write);
    }
    void serveChains(bool publishing = true, long long total = -1)
    {
        server.on("GET", "/api/projects/plimo/route-chains", ok(page(twoChains(), total, publishing)));
    }
    // Counts everything but GET, so the PUT of a reorder is included.
    std::size_t posts() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests()) {
            n += r.method != "GET" ? 1 : 0;
        }
        return n;
    }
    std::size_t gets() const { return server.requests().size() - posts(); }
    // Every change a user can start, each answered on its own.
    std::vector<bool> tryEveryChange(PlimoConfigurationViewModel& vm)
    {
        // Falls back to chain 11 when no list is loaded, so the calls still get a proper item.
        // Each call is awaited before the next starts, so that one change can't get in the way of
        // another.
        const auto item = vm.items().value(0, PlimoConfigurationItem::fromJson(twoChains()[0]));
        std::vector<bool> out;
        out.push_back(runTask(vm.setStatus(QStringLiteral("DISABLED"), kPassword, item)));
        out.push_back(runTask(vm.createChain(Json{{"name", "新链"}}, kPassword)));
        out.push_back(runTask(vm.edit(Json{{"name", "改名"}}, kPassword, item)));
        out.push_back(runTask(vm.remove(item, kPassword)) == PlimoConfigurationDeletion::deleted);
        out.push_back(runTask(vm.reorder(0, 1)));
        return out;
    }
};

} // namespace

TEST_F(ViewModelTest, RightsAndPublishingDecideWhichChangesRun)
{
    struct Case {
        const char* name;
        bool read, write, publishing;
        bool writable;
    };
    const std::vector<Case> cases{
        {"read only", true, false, true, false},
        {"publishing unavailable", true, true, false, false},
        {"both rights", true, true, true, true},
    };
    server.onPrefix("POST", "/api/projects/plimo/", [](const auto&) { return ok(nullptr); });
    server.on("POST", "/api/projects/plimo/route-chains", ok(nullptr));
    server.on("PUT", "/api/projects/plimo/route-chains/order", ok(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the list answer of the previous case. Whether publishing is available arrives
        // with the list, which is why initialize() runs before the checks.
        serveChains(c.publishing);
        auto vm = make(PlimoConfigurationKind::chains, c.read, c.write);
        runTask(vm->initialize());
        ASSERT_TRUE(vm->data());
        EXPECT_EQ(vm->writable(), c.writable);
        EXPECT_EQ(vm->editable(), c.writable);
        EXPECT_EQ(vm->canReorder(), c.writable);
        const std::size_t before = posts();
        const auto answers = tryEveryChange(*vm);
        EXPECT_EQ(answers, std::vector<bool>(5, c.writable));
        // The five are four POSTs and the reorder PUT. A refused change must stop before a request
        // goes out.
        EXPECT_EQ(posts() - before, c.writable ? 5u : 0u);
        // Reading stays possible whatever the write side says.
        runTask(vm->search(QStringLiteral("  主  ")));
        EXPECT_EQ(vm->keyword(), QStringLiteral("主"));
        EXPECT_EQ(server.requests().back().queryValue("keyword"), "主");
    }
}

TEST_F(ViewModelTest, NothingChangesWhileALoadOrAChangeRuns)
{
    Answer slow = ok(page(twoChains()));
    slow.delay = std::chrono::milliseconds(150);
    serveChains();
    auto vm = make(PlimoConfigurationKind::chains);
    runTask(vm->initialize());
    server.on("GET", "/api/projects/plimo/route-chains", slow);
    // The task starts running when called, so loading() is already true before it is awaited. The
    // 150 ms delay keeps the load open while the five changes are tried.
    auto loading = vm->refresh();
    ASSERT_TRUE(vm->loading());
    EXPECT_EQ(tryEveryChange(*vm), std::vector<bool>(5, false));
    runTask(vm->sort(true));  // ignored while loading
    EXPECT_FALSE(vm->ascending());
    runTask(std::move(loading));
    EXPECT_EQ(posts(), 0u);

    Answer slowWrite = ok(nullptr);
    slowWrite.delay = std::chrono::milliseconds(150);
    server.on("POST", "/api/projects/plimo/route-chains", slowWrite);
    // Brings back the quick list answer, so that the 150 ms wait belongs to the write alone.
    serveChains();
    auto creating = vm->createChain(Json{{"name", "x"}}, kPassword);
    ASSERT_TRUE(vm->mutating());
    const auto getsBefore = gets();
    // A search during a change is dropped: neither the keyword nor the GET count moves.
    runTask(vm->search(QStringLiteral("ignored")));
    EXPECT_EQ(vm->keyword(), QString());
    EXPECT_EQ(gets(), getsBefore);
    EXPECT_TRUE(runTask(std::move(creating)));
    EXPECT_EQ(posts(), 1u);
}

TEST_F(ViewModelTest, WithoutTheReadRightNothingIsSent)
{
    auto vm = make(PlimoConfigurationKind::models, false, true);
    // Without the read right initialize() sets no error, while an explicit refresh() reports the
    // reason; neither sends a request.
    runTask(vm->initialize());
    EXPECT_FALSE(vm->error());
    runTask(vm->refresh());
    EXPECT_EQ(vm->error(), QStringLiteral("没有配置查看权限"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ViewModelTest, SearchAndSortStartAgainAtPageOne)
{
    // A total of 45 at 20 per page gives three pages (20, 20 and 5), so pages 2 and 3 exist
    // although the answer carries just two items.
    serveChains(true, 45);
    auto vm = make(PlimoConfigurationKind::chains);
    runTask(vm->initialize());
    runTask(vm->goToPage(2));
    // The canned page reports page 1 whatever was asked for, so the requested number is read from
    // the query.
    EXPECT_EQ(server.requests().back().queryValue("page"), "2");
    runTask(vm->sort(false));
    EXPECT_EQ(vm->page(), 1);
    EXPECT_EQ(server.requests().back().rawQuery, "page=1&page_size=20&keyword=&sort_by=name&sort_order=desc");
    EXPECT_FALSE(vm->canReorder());  // a sort is chosen
    EXPECT_FALSE(runTask(vm->reorder(0, 1)));
    // Moves away from page 1 again, so that search() has something to reset.
    runTask(vm->goToPage(3));
    runTask(vm->search(QStringLiteral(" 链 ")));
    EXPECT_EQ(vm->page(), 1);
    runTask(vm->sort(std::nullopt));
    EXPECT_EQ(server.requests().back().rawQuery.find("sort_by"), std::string::npos);
    EXPECT_EQ(posts(), 0u);
}

TEST_F(ViewModelTest, DeleteOutcomesByKindAndCode)
{
    struct Case {
        const char* name;
        PlimoConfigurationKind kind;
        std::optional<int> code;  // none: the delete succeeds
        PlimoConfigurationDeletion outcome;
        bool inUseMessage;
        bool error;
    };
    // An in-use code counts only for its own kind: 10012 for models, 10013 for chains. On the
    // other kind it is an ordinary failure, with the server's text in error() and no
    // inUseMessage().
    const std::vector<Case> cases{
        {"model deleted", PlimoConfigurationKind::models, std::nullopt, PlimoConfigurationDeletion::deleted, false,
         false},
        {"model in use", PlimoConfigurationKind::models, 10012, PlimoConfigurationDeletion::inUse, true, false},
        {"chain in use", PlimoConfigurationKind::chains, 10013, PlimoConfigurationDeletion::inUse, true, false},
        {"model code on a chain", PlimoConfigurationKind::chains, 10012, PlimoConfigurationDeletion::failed, false,
         true},
        {"chain code on a model", PlimoConfigurationKind::models, 10013, PlimoConfigurationDeletion::failed, false,
         true},
        {"other refusal", PlimoConfigurationKind::models, 50000, PlimoConfigurationDeletion::failed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = c.kind == PlimoConfigurationKind::models ? "/api/projects/plimo/models"
                                                                           : "/api/projects/plimo/route-chains";
        // The chain list serves for models too, since the delete path needs just the id 11.
        server.on("GET", base, ok(page(twoChains())));
        server.on("POST", base + "/11/delete", c.code ? refused(409, *c.code, "仍在使用中") : ok(nullptr));
        auto vm = make(c.kind);
        runTask(vm->initialize());
        // requestsTo() matches the full path, so the delete POST below isn't part of this count.
        const auto loadsBefore = server.requestsTo(base).size();
        const auto outcome = runTask(vm->remove(vm->items()[0], kPassword));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(vm->inUseMessage().has_value(), c.inUseMessage);
        EXPECT_EQ(vm->error().has_value(), c.error);
        if (c.error) {
            EXPECT_EQ(vm->error(), QStringLiteral("仍在使用中"));
        }
        // Every outcome reloads the list once.
        EXPECT_EQ(server.requestsTo(base).size(), loadsBefore + 1);
        EXPECT_FALSE(vm->mutating());
    }
}

TEST_F(ViewModelTest, FailedSaveClearsTheModelCacheAndReloadsBeforeTheErrorShows)
{
    serveChains();
    auto vm = make(PlimoConfigurationKind::chains);
    runTask(vm->initialize());
    // Even an empty list takes up one entry, enough to see whether the save clears the cache. The
    // loader lambda captures nothing, so its coroutine doesn't depend on the lambda object staying
    // alive.
    runTask(cache.read([]() -> QCoro::Task<PlimoConfigurationItems> { co_return PlimoConfigurationItems{}; }));
    ASSERT_EQ(cache.size(), 1u);
    server.on("POST", "/api/projects/plimo/route-chains/11/edit", refused(409, 40901, "配置已被他人修改"));
    const auto loadsBefore = gets();
    // Loading chains leaves this cache filled, so the clearing comes from the failed save. The
    // error must still stand after the reload, which itself succeeds.
    EXPECT_FALSE(runTask(vm->edit(Json{{"name", "x"}}, kPassword, vm->items()[0])));
    EXPECT_EQ(vm->error(), QStringLiteral("配置已被他人修改"));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(gets(), loadsBefore + 1);
}

TEST_F(ViewModelTest, FailedReorderShowsPendingOrderThenRestoresTheLoadedOne)
{
    serveChains();
    auto vm = make(PlimoConfigurationKind::chains);
    runTask(vm->initialize());
    Answer slowRefusal = refused(409, 40902, "排序已过期");
    slowRefusal.delay = std::chrono::milliseconds(100);
    server.on("PUT", "/api/projects/plimo/route-chains/order", slowRefusal);
    // reorder() shows the new order before the server has answered, and the 100 ms delay leaves
    // room to look. canReorder() is false meanwhile, so a second move can't start from an
    // unconfirmed order.
    auto reordering = vm->reorder(0, 1);
    ASSERT_EQ(vm->items().size(), 2);
    EXPECT_EQ(vm->items()[0].id().value(), QStringLiteral("12"));
    EXPECT_FALSE(vm->canReorder());
    EXPECT_FALSE(runTask(std::move(reordering)));
    EXPECT_EQ(vm->items()[0].id().value(), QStringLiteral("11"));
    EXPECT_EQ(vm->error(), QStringLiteral("排序已过期"));
    const auto order = server.requestsTo("/api/projects/plimo/route-chains/order");
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(bodyOf(order[0]).dump(),
              R"({"previous_ids":["11","12"],"ordered_ids":["12","11"],"page":1,"page_size":20,"keyword":""})");
    EXPECT_EQ(order[0].body.find("admin_password"), std::string::npos);
}

TEST_F(ViewModelTest, ReloadingModelsClearsTheSharedCacheButChainsDoNot)
{
    server.on("GET", "/api/projects/plimo/models", ok(page(Json::array({model("1", "openai", "gpt")}))));
    serveChains();
    auto fill = [this] {
        runTask(cache.read([]() -> QCoro::Task<PlimoConfigurationItems> { co_return PlimoConfigurationItems{}; }));
    };
    auto chains = make(PlimoConfigurationKind::chains);
    auto models = make(PlimoConfigurationKind::models);
    fill();
    // Chains load first and leave the entry in place, so the single fill() also serves the check
    // on models.
    runTask(chains->initialize());
    EXPECT_EQ(cache.size(), 1u);
    runTask(models->initialize());
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(ViewModelTest, DisposedModelDropsALateAnswer)
{
    Answer slow = ok(page(twoChains()));
    slow.delay = std::chrono::milliseconds(80);
    server.on("GET", "/api/projects/plimo/route-chains", slow);
    auto vm = make(PlimoConfigurationKind::chains);
    auto loading = vm->initialize();
    // The load is under way and its answer is still 80 ms off. The object itself stays alive until
    // the task ends; it is the disposed state that keeps data() empty.
    vm->dispose();
    runTask(std::move(loading));
    EXPECT_FALSE(vm->data());
    EXPECT_EQ(runTask(vm->remove(PlimoConfigurationItem::fromJson(twoChains()[0]), kPassword)),
              PlimoConfigurationDeletion::failed);
}
