// The category page's view model over the development backend, and over
// scripted malformed answers.

#include "finance/view_models/catalogues/finance_categories_view_model.h"

#include "foundation/core/api_client.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace finance;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// Runs the view model against the development backend over a real loopback connection. The order
// of the members matters: the api needs the server's origin, the repository the api, and the model
// both repository and catalog. They are destroyed in the reverse order, so nothing outlives what
// it refers to.
struct CategoriesTest : ::testing::Test {
    CategoriesTest()
    {
        // The backend is mounted first because the sign-in goes through the api, whose origin is
        // this server.
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    ~CategoriesTest() override
    {
        // The model holds a pointer to the catalog and is therefore disposed before it.
        model.dispose();
        catalog.dispose();
    }

    // Needs loaded data and an existing code, since both optionals are dereferenced unchecked. It
    // returns a copy, which a test can go on using after a reload has replaced the tree.
    FinanceCategory byCode(const char* code) const { return *model.data()->byCode(QString::fromLatin1(code)); }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    // The flag decides whether changes are allowed; a model built with false has its save refused
    // further down.
    FinanceCategoriesViewModel model{repository, true, &catalog};
};

} // namespace

TEST_F(CategoriesTest, LoadsTheTreeWithTheIconsAndKnowsWhichIconsAreInUse)
{
    // Taken before the refresh on purpose of the checks below: the same selection has to know the
    // icons in use once the tree is loaded.
    auto selection = model.iconSelection(std::nullopt);
    const DomainId plimoIcon(QStringLiteral("9101"));
    EXPECT_FALSE(selection->canUpload());  // no picker given
    runTask(model.refresh());
    ASSERT_TRUE(model.data().has_value());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_GE(model.data()->categoriesById().size(), 40);
    EXPECT_EQ(byCode("PLIMO").label(), QStringLiteral("普丽摩"));
    EXPECT_TRUE(catalog.loaded());
    EXPECT_EQ(catalog.icons().size(), 12);
    EXPECT_FALSE(model.iconUrl(plimoIcon).isEmpty());
    // An unknown icon id gives an empty address, not an error.
    EXPECT_EQ(model.iconUrl(DomainId(QStringLiteral("1"))), QString());
    // In use by PLIMO: never armed.
    selection->toggleDeleteCandidate(plimoIcon);
    EXPECT_EQ(selection->deleteCandidate(), std::nullopt);
    EXPECT_TRUE(selection->actionError().has_value());
    selection->dispose();
}

TEST_F(CategoriesTest, SavesAndChangesIconsWithOneRequestEachThenReloads)
{
    runTask(model.refresh());
    const FinanceCategory rent = byCode("OFFICE_RENT");
    ASSERT_TRUE(rent.iconAssetId.has_value());
    // Setting the icon the category already has returns false and sends nothing, as the empty
    // request list shows.
    EXPECT_FALSE(runTask(model.setIcon(rent, rent.iconAssetId)));
    EXPECT_TRUE(server.requestsTo("PUT", "/api/finance/categories").empty());

    EXPECT_TRUE(runTask(model.setIcon(rent, std::nullopt)));
    const auto body = Json::parse(server.requestsTo("PUT", "/api/finance/categories").back().body);
    // Clearing an icon is written out as an explicit null, and the id in the body marks the
    // category being changed.
    EXPECT_TRUE(body["icon_asset_id"].is_null());
    EXPECT_EQ(body["id"], rent.id.value().toStdString());
    // Read from the model's own data, so this also shows that the tree was brought up to date by
    // the time the task finished.
    EXPECT_EQ(byCode("OFFICE_RENT").iconAssetId, std::nullopt);

    EXPECT_TRUE(runTask(model.saveCategory(QStringLiteral("OFFICE_NEW"), QStringLiteral("新分类"), std::nullopt,
                                           std::nullopt, std::nullopt)));
    const auto created = Json::parse(server.requestsTo("PUT", "/api/finance/categories").back().body);
    // A new category goes out without an id key, unlike the change above, while a missing parent
    // is still sent as null.
    EXPECT_FALSE(created.contains("id"));
    EXPECT_TRUE(created["parent_id"].is_null());
    EXPECT_EQ(byCode("OFFICE_NEW").parentId, std::nullopt);

    // A refused save keeps the data and reports the server's text.
    EXPECT_FALSE(runTask(model.saveCategory(QStringLiteral("OFFICE_NEW"), QStringLiteral("重复"), std::nullopt,
                                            std::nullopt, std::nullopt)));
    EXPECT_EQ(model.error(), QStringLiteral("分类编码已存在"));

    // Shares the repository and catalog but may not change anything, so the save returns false.
    FinanceCategoriesViewModel reader(repository, false, &catalog);
    EXPECT_FALSE(runTask(reader.saveCategory(QStringLiteral("X"), QStringLiteral("x"), {}, {}, {})));
    reader.dispose();
}

TEST_F(CategoriesTest, DeleteIsGuardedAndA409ReloadsBeforeTheMessage)
{
    EXPECT_FALSE(runTask(model.deleteCategory(DomainId(QStringLiteral("6201")))));  // nothing loaded
    runTask(model.refresh());
    EXPECT_FALSE(runTask(model.deleteCategory(DomainId(QStringLiteral("1")))));  // not in the tree
    const std::size_t before = server.requestCount();

    const FinanceCategory plimo = byCode("PLIMO");
    // The task is held here without being waited for. The call itself already claims the model,
    // which is why the next delete is refused while this one is open.
    auto first = model.deleteCategory(plimo.id);
    EXPECT_FALSE(runTask(model.deleteCategory(byCode("OTHER").id)));  // one change at a time
    // PLIMO has children, so the server refuses. The tree must still be there afterwards, next to
    // the server's own message.
    EXPECT_FALSE(runTask(std::move(first)));
    EXPECT_EQ(model.error(), QStringLiteral("该分类下还有子分类，不能删除"));
    EXPECT_TRUE(model.data().has_value());
    // The delete, then the reload's two requests.
    EXPECT_EQ(server.requestCount() - before, 2u);

    // The same category that was refused as a second change can now be deleted: a failed delete
    // also frees the model for the next one.
    EXPECT_TRUE(runTask(model.deleteCategory(byCode("OTHER").id)));
    EXPECT_FALSE(model.data()->byCode(QStringLiteral("OTHER")).has_value());
}

TEST_F(CategoriesTest, ReordersSiblingsOnlyAndShowsThePendingOrder)
{
    runTask(model.refresh());
    QList<FinanceCategory> rows;
    // The rows are as the page lists them, with two children of PLIMO between the top-level
    // entries. Row indexes therefore differ from positions among siblings.
    for (const char* code : {"PLIMO", "PLIMO_USER_PAYMENT", "PLIMO_USER_REFUND", "DEVELOP", "OFFICE", "INTEREST", "OTHER"}) {
        rows.append(byCode(code));
    }
    // Row 1 is a child of PLIMO and row 3 is a top-level entry, so the move is refused before any
    // request.
    EXPECT_FALSE(runTask(model.reorder(rows, 1, 3)));  // another parent
    EXPECT_TRUE(server.requestsTo("PUT", "/api/finance/categories/order").empty());

    auto task = model.reorder(rows, 5, 0);  // INTEREST to the top
    // Read before the task is waited for, because the new order has to show while the save is
    // still under way.
    const auto pending = model.pendingSortOrders();
    // Five top-level entries remain once the two children are left out. INTEREST moves to 1, PLIMO
    // to 2, DEVELOP to 3, OFFICE to 4 and OTHER to 5, which puts OFFICE at index 3 with order 4.
    ASSERT_EQ(pending.size(), 5u);
    EXPECT_EQ(pending[0], std::make_pair(byCode("INTEREST").id, std::int64_t{1}));
    EXPECT_EQ(pending[3], std::make_pair(byCode("OFFICE").id, std::int64_t{4}));
    EXPECT_TRUE(runTask(std::move(task)));
    // The pending order has to go once the save is done; from then on the loaded tree carries the
    // new order.
    EXPECT_TRUE(model.pendingSortOrders().empty());
    const auto body = Json::parse(server.requestsTo("PUT", "/api/finance/categories/order").back().body);
    EXPECT_TRUE(body["parent_id"].is_null());
    EXPECT_EQ(body["ordered_ids"][0], byCode("INTEREST").id.value().toStdString());
    for (const auto& [parent, children] : model.data()->childrenByParent()) {
        // The group without a parent holds the top-level entries, the ones that were reordered.
        if (!parent) {
            EXPECT_EQ(children.front().code, QStringLiteral("INTEREST"));
        }
    }
}

TEST(CategoriesMalformedTest, MalformedAnswersBecomeTheAdministratorMessage)
{
    struct Case {
        const char* name;
        Answer answer;
    };
    // Each answer breaks a different step: a record without a name, a sort that is null, a body
    // without the expected envelope, and an envelope holding an object where a list belongs.
    const Case cases[] = {
        {"no name", Answer::envelope(R"([{"id":"1","code":"A","parent_id":null,"icon_asset_id":null,"sort":1}])")},
        {"sort null", Answer::envelope(R"([{"id":"1","code":"A","name":"a","parent_id":null,"icon_asset_id":null,"sort":null}])")},
        {"wrong envelope", Answer::json(200, R"({"status":"ok","items":[]})")},
        {"not a list", Answer::envelope(R"({"items":[]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LoopbackServer server;
        server.on("GET", "/api/finance/category-catalog", c.answer);
        // The icon list is valid and empty, so the error can only come from the category answer.
        server.on("GET", "/api/finance/icons", Answer::envelope("[]"));
        foundation::ApiClient api{QString::fromStdString(server.origin())};
        RemoteFinanceRepository repository{FinanceApiService(api), api};
        FinanceIconCatalog catalog{repository};
        FinanceCategoriesViewModel model{repository, true, &catalog};
        runTask(model.refresh());
        EXPECT_FALSE(model.data().has_value());
        // All four cases end in the same general text; the page doesn't show which member was at
        // fault.
        EXPECT_EQ(model.error(), QStringLiteral("请联系管理员"));
        model.dispose();
    }
}

TEST(CategoriesMalformedTest, ABrokenIconListNeverFailsThePage)
{
    // The icon entry lacks its url in the first round and has an empty one in the second. The only
    // category refers to that icon, so the page does ask for it.
    for (const char* icons : {R"([{"id":"5"}])", R"([{"id":"5","url":""}])"}) {
        SCOPED_TRACE(icons);
        testsupport::LoopbackServer server;
        server.on("GET", "/api/finance/category-catalog",
                  Answer::envelope(R"([{"id":"1","code":"A","name":"a","parent_id":null,"icon_asset_id":"5","sort":1}])"));
        server.on("GET", "/api/finance/icons", Answer::envelope(icons));
        foundation::ApiClient api{QString::fromStdString(server.origin())};
        RemoteFinanceRepository repository{FinanceApiService(api), api};
        FinanceIconCatalog catalog{repository};
        FinanceCategoriesViewModel model{repository, true, &catalog};
        runTask(model.refresh());
        EXPECT_TRUE(model.data().has_value());
        EXPECT_EQ(model.error(), std::nullopt);
        // The broken icon costs only its picture: the tree is loaded, no error is set and the
        // address is empty.
        EXPECT_EQ(model.iconUrl(DomainId(QStringLiteral("5"))), QString());
        model.dispose();
    }
}
