/*
 * Runs the configuration repository against a loopback HTTP server and checks both directions of
 * the traffic. A test registers canned answers by method and path, awaits a repository call
 * through runTask, then compares the result, the thrown failure or the recorded requests in order
 * of arrival. Read tests cover query strings and strict reading of answers; write tests pin paths,
 * exact body text and the handling of the administrator password.
 */
#include "projects/data/plimo_configuration_repository.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "plimo_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace projects;
using namespace plimotest;
using foundation::ApiFailure;
using foundation::FormatFailure;
using testsupport::runTask;

namespace {

struct RepositoryTest : ::testing::Test, ServerFixture {
    const DomainId id{QStringLiteral("42")};
};

} // namespace

TEST_F(RepositoryTest, ListSendsPageSizeAndKeywordAlwaysAndSortOnlyWithADirection)
{
    server.on("GET", "/api/projects/plimo/models", ok(page(Json::array({model("1", "openai", "gpt")}))));
    server.on("GET", "/api/projects/plimo/route-chains", ok(page(Json::array())));

    // Without a sort direction, sort_by and sort_order must be left out of the query, while the
    // empty keyword is still sent as "keyword=".
    const auto loaded = runTask(repository.list(PlimoConfigurationKind::models, 2, 20));
    ASSERT_EQ(loaded.items.size(), 1);
    EXPECT_EQ(loaded.items[0].id().value(), QStringLiteral("1"));
    EXPECT_TRUE(loaded.publishingAvailable);
    // The direction is a bool: false becomes desc and true becomes asc. The sort column isn't
    // passed in but follows from the kind, name for chains and provider for models.
    runTask(repository.list(PlimoConfigurationKind::chains, 1, 20, QStringLiteral("主 链"), false));
    runTask(repository.list(PlimoConfigurationKind::models, 1, 50, QString(), true));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rawQuery, "page=2&page_size=20&keyword=");
    EXPECT_EQ(requests[1].path, "/api/projects/plimo/route-chains");
    EXPECT_EQ(requests[1].queryValue("keyword"), "主 链");
    EXPECT_EQ(requests[1].rawQuery.substr(requests[1].rawQuery.find("&sort_by")), "&sort_by=name&sort_order=desc");
    EXPECT_EQ(requests[2].rawQuery, "page=1&page_size=50&keyword=&sort_by=provider&sort_order=asc");
}

TEST_F(RepositoryTest, MalformedPagesAreFormatFailures)
{
    struct Case {
        const char* name;
        Json data;
        const char* message;
    };
    Json numericId = model("1", "openai", "gpt");
    numericId["id"] = 1;
    Json fractionalTotal = page(Json::array());
    fractionalTotal["total"] = 1.5;
    // A null message means that just the failure type is checked, as for the total of 1.5. The
    // last case replaces the whole page object with an array.
    const std::vector<Case> cases{
        {"numeric id", page(Json::array({numericId})), "后端 ID 必须字符串化"},
        {"missing list", Json{{"total", 0}, {"page", 1}, {"page_size", 20}, {"publishing_available", true}},
         "接口列表格式不正确"},
        {"element not an object", page(Json::array({"x"})), "接口对象格式不正确"},
        {"total not an integer", fractionalTotal, nullptr},
        {"data not an object", Json::array(), "接口对象格式不正确"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/api/projects/plimo/models", ok(c.data));
        try {
            runTask(repository.list(PlimoConfigurationKind::models, 1, 20));
            // ADD_FAILURE doesn't leave the loop, so the remaining cases still run. An exception
            // of another type isn't caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const FormatFailure& failure) {
            if (c.message != nullptr) {
                EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
            }
        }
    }
}

TEST_F(RepositoryTest, ItemGettersReadStrictlyWhenCalled)
{
    Json json = model("7", "openai", "gpt-4o");
    // An empty model_name must fall back to name, and so must a null one further down; a value of
    // the wrong type, such as 5, throws instead.
    json["model_name"] = "";
    json["name"] = "备用名";
    json.erase("web_search");
    const auto item = PlimoConfigurationItem::fromJson(json);
    EXPECT_EQ(item.name(), QStringLiteral("备用名"));
    EXPECT_EQ(item.modelKey(), QStringLiteral("openai/gpt-4o"));
    EXPECT_EQ(item.capabilities(), QStringList{QStringLiteral("CHAT")});
    const Json definition = item.definition();
    std::vector<std::string> keys;
    for (const auto& [key, value] : definition.items()) {
        keys.push_back(key);
    }
    // Json keeps insertion order, so this pins the order of the keys as well as their presence.
    // web_search was erased and attachment is never set by model(), yet both keys appear, with
    // null values.
    EXPECT_EQ(keys, (std::vector<std::string>{"provider", "model_id", "model_name", "capabilities", "reasoning",
                                              "web_search", "attachment", "status"}));
    EXPECT_TRUE(definition["web_search"].is_null());
    EXPECT_TRUE(definition["attachment"].is_null());

    json["model_name"] = nullptr;
    EXPECT_EQ(PlimoConfigurationItem::fromJson(json).name(), QStringLiteral("备用名"));
    json["model_name"] = 5;
    const auto odd = PlimoConfigurationItem::fromJson(json);  // reading the item itself still passes
    EXPECT_THROW(odd.name(), FormatFailure);
    EXPECT_THROW(odd.nodes(), FormatFailure);
}

TEST_F(RepositoryTest, WritesSendConfigurationThenPassword)
{
    server.onPrefix("POST", "/api/projects/plimo/", [](const auto&) { return ok(nullptr); });
    server.on("PUT", "/api/projects/plimo/route-chains/order", ok(nullptr));
    const QString pw = QStringLiteral("246810");

    runTask(repository.remove(PlimoConfigurationKind::models, id, pw));
    // The expected status comes before the new one: ACTIVE, DISABLED is sent as expected_status
    // ACTIVE and status DISABLED.
    runTask(repository.setStatus(PlimoConfigurationKind::chains, id, pw, QStringLiteral("ACTIVE"),
                                 QStringLiteral("DISABLED")));
    runTask(repository.createChain(Json{{"name", "链"}, {"route_plan", Json::array()}}, pw));
    runTask(repository.edit(PlimoConfigurationKind::models, id, Json{{"definition", 1}}, pw));
    runTask(repository.revisePrice(id, Json{{"timezone", "Asia/Shanghai"}}, pw));
    runTask(repository.cancelScheduledPrice(DomainId(QStringLiteral("9")), pw));
    // The first id list is the new order and the second the previous one. No password is passed,
    // and the body has neither admin_password nor the configuration wrapper.
    runTask(repository.reorder(PlimoConfigurationKind::chains, QStringLiteral("k"),
                               {DomainId(QStringLiteral("2")), DomainId(QStringLiteral("1"))}, 3, 20,
                               {DomainId(QStringLiteral("1")), DomainId(QStringLiteral("2"))}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 7u);
    // Row i belongs to the i-th call above, so a new call needs its row at the same position.
    // Bodies are compared as dumped text, which makes key order part of the check: configuration
    // first, then admin_password.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/api/projects/plimo/models/42/delete", R"({"configuration":{},"admin_password":"246810"})"},
        {"/api/projects/plimo/route-chains/42/status",
         R"({"configuration":{"status":"DISABLED","expected_status":"ACTIVE"},"admin_password":"246810"})"},
        {"/api/projects/plimo/route-chains",
         R"({"configuration":{"name":"链","route_plan":[]},"admin_password":"246810"})"},
        {"/api/projects/plimo/models/42/edit", R"({"configuration":{"definition":1},"admin_password":"246810"})"},
        {"/api/projects/plimo/models/42/price",
         R"({"configuration":{"timezone":"Asia/Shanghai"},"admin_password":"246810"})"},
        {"/api/projects/plimo/prices/9/disable", R"({"configuration":{},"admin_password":"246810"})"},
        {"/api/projects/plimo/route-chains/order",
         R"({"previous_ids":["1","2"],"ordered_ids":["2","1"],"page":3,"page_size":20,"keyword":"k"})"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(requests[i].path, expected[i].first);
        EXPECT_EQ(bodyOf(requests[i]).dump(), expected[i].second);
    }
    EXPECT_EQ(requests[6].method, "PUT");
}

TEST_F(RepositoryTest, MalformedPasswordSendsNothing)
{
    // The inputs are too short, too long, lettered, empty, and six full-width digits. The last
    // have the right length and count as digits in Unicode, but must still be refused.
    for (const char* pw : {"12345", "1234567", "12345a", "", "１２３４５６"}) {
        SCOPED_TRACE(pw);
        try {
            runTask(repository.remove(PlimoConfigurationKind::models, id, QString::fromUtf8(pw)));
            ADD_FAILURE() << "sent";
        } catch (const ApiFailure& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("管理员密码格式无效"));
            // No status, no code and no connection flag: that sets this local refusal apart from a
            // server answer or a network error.
            EXPECT_FALSE(failure.status());
            EXPECT_FALSE(failure.code());
            EXPECT_FALSE(failure.connectionFailed());
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RepositoryTest, RefusalRepeatingThePasswordIsReplaced)
{
    // The server's message quotes the password that was sent. The whole message must give way to a
    // general one, and code and data are dropped too, while status 403 is kept.
    server.on("POST", "/api/projects/plimo/models/42/delete", refused(403, 40301, "密码 246810 不正确"));
    try {
        runTask(repository.remove(PlimoConfigurationKind::models, id, QStringLiteral("246810")));
        FAIL();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("修改未完成，请刷新后再操作"));
        EXPECT_EQ(failure.status(), 403);
        EXPECT_FALSE(failure.code());
        EXPECT_FALSE(failure.data());
        EXPECT_FALSE(failure.connectionFailed());
    }
    // Registering the same route again replaces the earlier answer. This message doesn't contain
    // the password, so its text and code must come through unchanged.
    server.on("POST", "/api/projects/plimo/models/42/delete", refused(409, 10012, "模型仍被降级链使用"));
    try {
        runTask(repository.remove(PlimoConfigurationKind::models, id, QStringLiteral("246810")));
        FAIL();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("模型仍被降级链使用"));
        EXPECT_EQ(failure.status(), 409);
        EXPECT_EQ(failure.code(), 10012);
    }
}

TEST_F(RepositoryTest, ModelPricesReadAListOfObjects)
{
    server.on("GET", "/api/projects/plimo/models/42/prices",
              ok(Json::array({Json{{"id", "5"}, {"status", "ENABLED"}}})));
    EXPECT_EQ(runTask(repository.modelPrices(id)).size(), 1);
    // Prices come as a bare array, so an object with items is refused here, although list() reads
    // that shape.
    server.on("GET", "/api/projects/plimo/models/42/prices", ok(Json{{"items", Json::array()}}));
    EXPECT_THROW(runTask(repository.modelPrices(id)), FormatFailure);
}
