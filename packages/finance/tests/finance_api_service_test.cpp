/*
 * Checks the finance API service against a real loopback HTTP server, looking at what was sent
 * rather than at what came back. One table-driven test runs each call, then compares the single
 * request it caused with the method, path, query, body and file parts written in its row. The
 * other tests cover what a table cannot: calls that must fail before anything is sent, and the
 * cancelling of one upload while another is running. The fixture answers any path under /api/ with
 * an empty success, so a row needs no route of its own.
 */
#include "finance/data/ledger/finance_targets.h"
#include "finance/data/services/finance_api_service.h"

#include "foundation/core/api_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace finance;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::Json;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// The literals hold Chinese text, so they are read explicitly as UTF-8.
QString u(const char* text) { return QString::fromUtf8(text); }
DomainId id(const char* text) { return DomainId(u(text)); }

using Query = std::vector<std::pair<std::string, std::string>>;

// Query items in the order they went over the socket, decoded.
Query queryOf(const testsupport::RecordedRequest& request)
{
    Query items;
    // Splitting an empty text would still give one item, and a request without a query would then
    // not equal an empty Query.
    if (request.rawQuery.empty()) {
        return items;
    }
    for (const QString& item : QString::fromStdString(request.rawQuery).split(u'&')) {
        // Only the first equals sign separates name and value. Decoding turns %20 into a space but
        // leaves a plus sign alone, so the space in 差旅 费 matches only if it was sent as %20.
        const auto eq = item.indexOf(u'=');
        const auto decode = [](const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()).toStdString(); };
        items.emplace_back(decode(item.left(eq)), decode(item.mid(eq + 1)));
    }
    return items;
}

// One part of a multipart body. A JSON part has no filename at all, which the comparison tells
// apart from an empty one.
struct Part {
    std::string name;
    std::optional<std::string> filename;
    std::string content;
    friend bool operator==(const Part&, const Part&) = default;
};

// One service call with the request it must cause. The query is a list and not a map, so the order
// of its items is checked too. A row with neither body nor parts states that nothing is sent as
// the body, except for the payload row, which the loop treats on its own.
struct Row {
    const char* name;
    std::function<QCoro::Task<Json>(FinanceApiService&)> call;
    std::string method;
    std::string path;
    Query query;
    std::optional<std::string> body;  // JSON text, compared key order included
    std::vector<Part> parts = {};
};

struct FinanceServiceTest : ::testing::Test {
    testsupport::LoopbackServer server;
    // Reads the server's origin while being built, so the server has to be declared above it.
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    FinanceApiService service{api};

    void SetUp() override
    {
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            // The answer carries null data, which is enough here because the table looks only at
            // requests. The cancel test lays its own routes over this one.
            server.onPrefix(method, "/api/", [](const auto&) { return Answer::envelope("null"); });
        }
    }
};

// Lets a call that returns no value fit the table, whose calls all give Json. The null it returns
// is never looked at, but a failure of the awaited task still comes through.
QCoro::Task<Json> asJson(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json();
}

// Makes one entry with a single file for each pair and keeps their order, which the comparison of
// parts depends on.
foundation::FormFiles files(std::initializer_list<std::pair<const char*, PickedFile>> list)
{
    foundation::FormFiles out;
    for (const auto& [name, file] : list) {
        out.push_back({u(name), {file}});
    }
    return out;
}

} // namespace

TEST_F(FinanceServiceTest, EveryEndpointSendsItsRequest)
{
    // Shared by three rows that send different shares of it: flows sends all four fields and the
    // paging, overview only the two dates, and trends the dates and the granularity.
    FinanceQuery query;
    query.startDate = u("2026-01-01");
    query.endDate = u("2026-01-31");
    query.keyword = u("差旅 费");
    query.taxStatus = u("");
    const Json flowBody = Json::parse(R"({"title":"餐费","amount":100})");
    const PickedFile scan{u("扫描.png"), QByteArray("PNG")};
    // Bodies are written as exact text, so the order of keys and an explicit null both matter: a
    // new top-level category sends parent_id as null but has no id key, while an edited one ends
    // with its id. Rows with files leave the body unset and list their parts instead, as the raw
    // multipart text also holds a boundary.
    const std::vector<Row> rows{
        {"flows", [&](auto& s) { return s.flows(query, 2, 10); }, "GET", "/api/finance/flows",
         {{"start_date", "2026-01-01"}, {"end_date", "2026-01-31"}, {"keyword", "差旅 费"}, {"tax_status", ""},
          {"page_no", "2"}, {"page_size", "10"}},
         std::nullopt},
        {"detail", [](auto& s) { return s.detail(id("9")); }, "GET", "/api/finance/flows/9", {}, std::nullopt},
        {"submit without files", [&](auto& s) { return s.submitFlow(flowBody, {}); }, "PUT",
         "/api/finance/flows/submissions", {}, R"({"title":"餐费","amount":100})"},
        {"submit with files",
         [&](auto& s) { return s.submitFlow(flowBody, files({{"payment_cert", scan}, {"invoice_cert", {u("票.pdf"), "PDF"}}})); },
         "PUT", "/api/finance/flows/submissions", {}, std::nullopt,
         {{"flow", std::nullopt, R"({"title":"餐费","amount":100})"},
          {"payment_cert", "扫描.png", "PNG"},
          {"invoice_cert", "票.pdf", "PDF"}}},
        {"update", [&](auto& s) { return s.updateFlow(id("9"), flowBody); }, "PATCH", "/api/finance/flows/9", {},
         R"({"title":"餐费","amount":100})"},
        {"new id", [](auto& s) { return s.newId(); }, "POST", "/api/finance/flows/id", {}, std::nullopt},
        {"pending", [](auto& s) { return s.pendingSummary(); }, "GET", "/api/finance/flows/pending-summary", {},
         std::nullopt},
        {"related, empty keyword", [](auto& s) { return s.relatedFlowOptions(QString(), std::nullopt); }, "GET",
         "/api/finance/flows/related-options", {{"keyword", ""}}, std::nullopt},
        {"related, excluded", [](auto& s) { return s.relatedFlowOptions(u("T1"), id("9")); }, "GET",
         "/api/finance/flows/related-options", {{"keyword", "T1"}, {"exclude_id", "9"}}, std::nullopt},
        {"flow channel options", [](auto& s) { return s.flowChannelAccountOptions(u("INCOME")); }, "GET",
         "/api/finance/flows/channel-account-options", {{"side", "INCOME"}}, std::nullopt},
        {"upload proof", [&](auto& s) { return s.uploadProof(id("9"), u("invoice_cert"), scan.name, scan.bytes); },
         "POST", "/api/finance/flows/9/proofs/invoice_cert", {}, std::nullopt, {{"file", "扫描.png", "PNG"}}},
        {"access via flow", [](auto& s) { return s.proofAccess(id("9"), id("42")); }, "GET",
         "/api/finance/flows/9/invoices/42", {}, std::nullopt},
        {"access via asset", [](auto& s) { return s.proofAccess(std::nullopt, id("42")); }, "GET",
         "/api/assets/42/access", {}, std::nullopt},
        {"preview via flow", [](auto& s) { return s.proofPreview(id("9"), id("42"), 2, true); }, "GET",
         "/api/finance/flows/9/invoices/42/preview", {{"page", "2"}, {"thumbnail", "true"}}, std::nullopt},
        {"preview of an upload", [](auto& s) { return s.proofPreview(std::nullopt, id("42"), 1, false); }, "GET",
         "/api/finance/uploads/42/preview", {{"page", "1"}, {"thumbnail", "false"}}, std::nullopt},
        {"overview", [&](auto& s) { return s.overview(query); }, "GET", "/api/finance/overview",
         {{"start_date", "2026-01-01"}, {"end_date", "2026-01-31"}}, std::nullopt},
        {"trends", [&](auto& s) { return s.trends(query, u("WEEK")); }, "GET", "/api/finance/trends",
         {{"start_date", "2026-01-01"}, {"end_date", "2026-01-31"}, {"granularity", "WEEK"}}, std::nullopt},
        {"icons", [](auto& s) { return s.icons(); }, "GET", "/api/finance/icons", {}, std::nullopt},
        {"upload icon", [&](auto& s) { return s.uploadIcon(scan); }, "POST", "/api/finance/icons", {}, std::nullopt,
         {{"file", "扫描.png", "PNG"}}},
        {"icon from asset", [](auto& s) { return s.registerIconAsset(id("42")); }, "POST",
         "/api/finance/icons/from-asset", {}, R"({"asset_id":"42"})"},
        {"reorder icons", [](auto& s) { return s.reorderIcons({id("1"), id("2")}, {id("2"), id("1")}); }, "PUT",
         "/api/finance/icons/order", {}, R"({"previous_ids":["1","2"],"ordered_ids":["2","1"]})"},
        {"delete icon", [](auto& s) { return s.deleteIcon(id("3")); }, "DELETE", "/api/finance/icons/3", {},
         std::nullopt},
        {"category catalog", [](auto& s) { return s.categoryCatalog(); }, "GET", "/api/finance/category-catalog", {},
         std::nullopt},
        {"categories", [](auto& s) { return s.categories(); }, "GET", "/api/finance/categories", {}, std::nullopt},
        {"new top-level category",
         [](auto& s) { return s.saveCategory(u("TRAVEL"), u("差旅"), std::nullopt, std::nullopt, std::nullopt); }, "PUT",
         "/api/finance/categories", {}, R"({"code":"TRAVEL","name":"差旅","parent_id":null,"icon_asset_id":null})"},
        {"edited category", [](auto& s) { return s.saveCategory(u("BUS"), u("交通"), id("1"), id("7"), id("5")); },
         "PUT", "/api/finance/categories", {},
         R"({"code":"BUS","name":"交通","parent_id":"1","icon_asset_id":"7","id":"5"})"},
        {"top-level reorder", [](auto& s) { return s.reorderCategories(std::nullopt, {id("1"), id("2")}, {id("2"), id("1")}); },
         "PUT", "/api/finance/categories/order", {},
         R"({"parent_id":null,"previous_ids":["1","2"],"ordered_ids":["2","1"]})"},
        {"child reorder", [](auto& s) { return s.reorderCategories(id("1"), {id("3")}, {id("3")}); }, "PUT",
         "/api/finance/categories/order", {}, R"({"parent_id":"1","previous_ids":["3"],"ordered_ids":["3"]})"},
        {"delete category", [](auto& s) { return s.deleteCategory(id("5")); }, "DELETE", "/api/finance/categories/5",
         {}, std::nullopt},
        {"channel accounts", [](auto& s) { return s.channelAccounts(); }, "GET", "/api/finance/channel-accounts", {},
         std::nullopt},
        {"channel account", [](auto& s) { return s.channelAccount(id("5")); }, "GET",
         "/api/finance/channel-accounts/5", {}, std::nullopt},
        {"create account", [](auto& s) { return s.saveChannelAccount(std::nullopt, Json{{"short_name", "日常"}}); },
         "POST", "/api/finance/channel-accounts", {}, R"({"short_name":"日常"})"},
        {"update account", [](auto& s) { return s.saveChannelAccount(id("5"), Json{{"short_name", "日常"}}); }, "PUT",
         "/api/finance/channel-accounts/5", {}, R"({"short_name":"日常"})"},
        {"account status",
         [](auto& s) { return s.setChannelAccountStatus(id("5"), Json{{"status", "DISABLED"}, {"expected_updated_at", "v"}}); },
         "PATCH", "/api/finance/channel-accounts/5/status", {}, R"({"status":"DISABLED","expected_updated_at":"v"})"},
        {"payout account", [](auto& s) { return s.setPaymentAccount(id("5"), Json{{"payment_account", true}}); },
         "PATCH", "/api/finance/channel-accounts/5/payment-account", {}, R"({"payment_account":true})"},
        {"account options", [](auto& s) { return s.channelAccountOptions(); }, "GET",
         "/api/finance/channel-account-options", {}, std::nullopt},
        {"account prefill", [](auto& s) { return s.channelAccountPrefill(id("5")); }, "GET",
         "/api/finance/channel-account-options/5", {}, std::nullopt},
        {"sync accounts", [](auto& s) { return s.syncAccounts(u("WXPAY"), id("5")); }, "GET",
         "/api/finance/wxpay-accounts", {{"channel_account_id", "5"}}, std::nullopt},
        {"save sync account",
         [](auto& s) {
             // The channel code chooses the path, here alipay-accounts, as WXPAY gives
             // wxpay-accounts in the row above. The fields travel as a JSON part named account,
             // ahead of the key file.
             return s.saveSyncAccount(u("ALIPAY"), id("5"), Json{{"app_id", "2021"}},
                                      files({{"app_private_key", {u("key.pem"), "KEY"}}}));
         },
         "PUT", "/api/finance/alipay-accounts/channel/5", {}, std::nullopt,
         {{"account", std::nullopt, R"({"app_id":"2021"})"}, {"app_private_key", "key.pem", "KEY"}}},
        {"flow accounts, all", [](auto& s) { return s.flowAccounts(QString(), std::nullopt); }, "GET",
         "/api/finance/flow-accounts", {}, std::nullopt},
        {"flow accounts, searched", [](auto& s) { return s.flowAccounts(u("张"), 20); }, "GET",
         "/api/finance/flow-accounts", {{"keyword", "张"}, {"limit", "20"}}, std::nullopt},
        {"save flow account", [](auto& s) { return s.saveFlowAccount(u("张三"), u("6222")); }, "POST",
         "/api/finance/flow-accounts", {}, R"({"name":"张三","account":"6222"})"},
        {"delete flow account", [](auto& s) { return s.deleteFlowAccount(id("2")); }, "DELETE",
         "/api/finance/flow-accounts/2", {}, std::nullopt},
        {"import check", [](auto& s) { return s.importMatches(Json::parse(R"([{"dedupe_key":"a"}])")); }, "POST",
         "/api/finance/flows/import/check", {}, R"({"rows":[{"dedupe_key":"a"}]})"},
        {"alipay logins", [](auto& s) { return s.alipayImportAccounts({u("a@b.cn")}); }, "POST",
         "/api/finance/flows/import/alipay-accounts", {}, R"({"logins":["a@b.cn"]})"},
        {"job status", [](auto& s) { return s.importJob(u("GET"), id("7")); }, "GET", "/api/finance/imports/7", {},
         std::nullopt},
        {"job run", [](auto& s) { return s.importJob(u("POST"), id("7"), std::nullopt, u("/run")); }, "POST",
         "/api/finance/imports/7/run", {}, std::nullopt},
        {"payload", [](auto& s) { return asJson(s.uploadImport(id("7"), "ZIP", {})); }, "PUT",
         "/api/finance/imports/7/payload", {}, std::nullopt},
        {"cancel", [](auto& s) { return s.cancelImport(id("7")); }, "DELETE", "/api/finance/imports/7", {},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The server is shared by all rows, so its count keeps growing. Exactly one more request
        // must arrive, which also rules out hidden extra calls.
        const auto before = server.requestCount();
        runTask(row.call(service));
        const auto requests = server.requests();
        // Has to stop the test on failure: with no new request, the last one recorded would belong
        // to the row before, and all later checks would compare the wrong thing.
        ASSERT_EQ(requests.size(), before + 1);
        const auto& request = requests.back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, row.path);
        EXPECT_EQ(queryOf(request), row.query);
        // Three cases: a row with a body compares its text, a row with neither body nor parts must
        // send nothing, and a multipart or payload row is checked further down.
        if (row.body) {
            EXPECT_EQ(request.body, *row.body);
        } else if (row.parts.empty() && row.name != std::string("payload")) {
            EXPECT_TRUE(request.body.empty()) << request.body;
        }
        // Copied into the test's own type to compare names, filenames, contents and order in one
        // go. A row that lists no parts also fails if any were sent.
        std::vector<Part> parts;
        for (const auto& part : request.parts) {
            parts.push_back({part.name, part.filename, part.content});
        }
        EXPECT_EQ(parts, row.parts);
        // The name is a plain character pointer, so one side is made a std::string to compare the
        // text and not the addresses. This call sends raw bytes, so its body and content type are
        // checked here.
        if (row.name == std::string("payload")) {
            EXPECT_EQ(request.body, "ZIP");
            EXPECT_EQ(request.header("Content-Type"), "application/zip");
        }
        if (row.name == std::string("submit without files")) {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
}

TEST_F(FinanceServiceTest, RefusesBillSyncOfOtherChannelsWithoutARequest)
{
    // Codes are matched exactly: ALIPAY is accepted in the table above, yet the lower-case alipay
    // is refused.
    for (const char* code : {"BANK", "alipay", ""}) {
        SCOPED_TRACE(code);
        // Both the reading and the saving call are tried with each code, which makes 3 × 2 = 6
        // refusals.
        for (int call = 0; call < 2; ++call) {
            try {
                if (call == 0) {
                    runTask(service.syncAccounts(u(code), id("5")));
                } else {
                    runTask(service.saveSyncAccount(u(code), id("5"), Json::object(), {}));
                }
                // Reached only if the call did not throw. An exception of another type is not
                // caught below and fails the test as well.
                FAIL();
            } catch (const ApiFailure& failure) {
                EXPECT_EQ(failure.message(), u("该渠道不支持账单同步"));
                // With no HTTP status and no connection failure, the error is marked as the
                // service's own refusal, not as a server's answer or a network fault.
                EXPECT_FALSE(failure.status().has_value());
                EXPECT_FALSE(failure.connectionFailed());
            }
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FinanceServiceTest, CancelImportEndsOnlyItsOwnPayload)
{
    // Both uploads are left without an answer, so they are still running when the cancel is sent.
    // The ids are chosen with care: 70 begins with 7, so matching by a bare path prefix would end
    // the wrong upload too.
    server.on("PUT", "/api/finance/imports/7/payload", Answer::hang());
    server.on("PUT", "/api/finance/imports/70/payload", Answer::hang());
    server.on("DELETE", "/api/finance/imports/7", Answer::envelope(R"({"state":"CANCELLED","position":0})"));
    std::optional<QString> ownFailure;
    std::optional<QString> siblingFailure;
    // Records how an upload ended: the failure's message, or a marker if it succeeded. Either way
    // the optional gets a value, so an empty one means that the upload is still running.
    auto watch = [](QCoro::Task<void> task, std::optional<QString>* failure) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
            *failure = u("<done>");
        } catch (const ApiFailure& f) {
            *failure = f.message();
        }
    };
    // The tasks start at once and are held in variables, so both uploads run side by side while
    // the test goes on.
    auto own = watch(service.uploadImport(id("7"), "zip-7", {}), &ownFailure);
    auto sibling = watch(service.uploadImport(id("70"), "zip-70", {}), &siblingFailure);
    // Both uploads must have reached the server first; cancelling earlier might find nothing to
    // end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount() == 2; }));
    const Json answer = runTask(service.cancelImport(id("7")));
    EXPECT_EQ(answer["state"], "CANCELLED");
    ASSERT_TRUE(testsupport::waitUntil([&] { return ownFailure.has_value(); }));
    EXPECT_EQ(*ownFailure, u("传输已终止"));
    // Gives a wrongly ended sibling time to report before the test checks that it is still
    // running.
    testsupport::drainEvents();
    EXPECT_FALSE(siblingFailure.has_value());
    // Lets the held sibling go. The wait that follows also matters for lifetime, since its
    // coroutine writes to a local variable of this test.
    server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return siblingFailure.has_value(); }));
    // How the sibling ends is left open, as long as it is not with the message of a cancelled
    // transfer.
    EXPECT_NE(*siblingFailure, u("传输已终止"));
}
