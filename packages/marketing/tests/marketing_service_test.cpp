/*
 * Drives the remote marketing repository over HTTP against a loopback server and checks what goes
 * out and how answers come back. A call passes from the repository through the service and the API
 * client to the server, which answers with whatever was registered for that method and path. The
 * tests register an answer first, run the returned task to its end with runTask, and then either
 * read the recorded request or expect an exception. Queries and bodies are compared as exact text
 * or ordered pairs, so a changed key order fails a test.
 */
#include "marketing/data/marketing_repository.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace marketing;
using foundation::ApiFailure;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// A page without rows that still carries the paging keys, for tests that look at the request and
// not at the result.
const char* emptyPage = R"({"items":[],"total":0,"page_no":1,"page_size":10})";

struct MarketingServiceTest : ::testing::Test {
    MarketingServiceTest() { api.setToken(QStringLiteral("t")); }

    // Splits the raw query of the newest request to the path into pairs, in the order sent and
    // still percent-encoded. For "page_no=1&page_size=10" the first '&' is at 9, so the first item
    // is characters 0 to 8 and the scan goes on at 10; there no '&' is left, and the loop ends
    // after that item.
    std::vector<std::pair<std::string, std::string>> queryOf(const std::string& path)
    {
        const auto requests = server.requestsTo(path);
        EXPECT_FALSE(requests.empty());
        std::vector<std::pair<std::string, std::string>> items;
        // EXPECT_FALSE records the failure but does not stop the function, so this return keeps
        // back() away from an empty list.
        if (requests.empty()) {
            return items;
        }
        std::string raw = requests.back().rawQuery;
        std::size_t start = 0;
        while (start < raw.size()) {
            const auto end = raw.find('&', start);
            const std::string item = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const auto eq = item.find('=');
            items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return items;
    }

    // Needs at least one recorded request to the path, since back() is taken without a check.
    std::string lastBody(const std::string& path) { return server.requestsTo(path).back().body; }

    // The order of these members matters: the client needs the server's origin, the service the
    // client, and the repository the service.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    MarketingApiService service{api};
    RemoteMarketingRepository repository{service};
    const DomainId kolId{QStringLiteral("11")};
};

using Query = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(MarketingServiceTest, ListsSendTheirQueryKeysInOrder)
{
    server.on("GET", "/api/growth-marketing/plimo/kols", Answer::envelope(emptyPage));
    // An empty nickname and a missing sort field leave their keys out. The ascending flag is true
    // here, yet no sort_order goes out, because it accompanies sort_by.
    runTask(repository.list(1, QString(), true, 10, std::nullopt));
    EXPECT_EQ(queryOf("/api/growth-marketing/plimo/kols"), (Query{{"page_no", "1"}, {"page_size", "10"}}));
    runTask(repository.list(2, QStringLiteral("鹿"), false, 20, KolSortField::balance));
    EXPECT_EQ(queryOf("/api/growth-marketing/plimo/kols"),
              (Query{{"page_no", "2"}, {"page_size", "20"}, {"nickname", "%E9%B9%BF"}, {"sort_by", "balance"},
                     {"sort_order", "desc"}}));

    server.on("GET", "/api/growth-marketing/plimo/kols/11/invitees", Answer::envelope(emptyPage));
    // The arguments stand in another order than in list: the ascending flag comes before the
    // search text.
    runTask(repository.invitees(kolId, 1, false, QString(), 10, InviteeSortField::orderAmount));
    EXPECT_EQ(queryOf("/api/growth-marketing/plimo/kols/11/invitees"),
              (Query{{"page_no", "1"}, {"page_size", "10"}, {"sort_by", "order_amount"}, {"sort_order", "desc"}}))
        << "invitees always sort";

    server.on("GET", "/api/growth-marketing/plimo/withdraw-tasks/summary", Answer::envelope(R"({"pending":4})"));
    EXPECT_EQ(runTask(repository.withdrawTaskSummary()), 4);
}

TEST_F(MarketingServiceTest, WritesSendTheirBodiesAsWritten)
{
    // These writes need no data in the answer, so a null payload counts as success.
    server.on("POST", "/api/growth-marketing/plimo/kols", Answer::envelope("null"));
    server.on("PATCH", "/api/growth-marketing/plimo/kols/11", Answer::envelope("null"));
    server.on("DELETE", "/api/growth-marketing/plimo/kols/11", Answer::envelope("null"));
    server.on("POST", "/api/growth-marketing/plimo/withdraw-tasks/501/decision", Answer::envelope("null"));

    runTask(repository.create(kolId, 25, QStringLiteral("123456")));
    EXPECT_EQ(lastBody("/api/growth-marketing/plimo/kols"),
              R"({"user_id":"11","commission_rate":25,"admin_password":"123456"})");

    // Only the id is set, so the KOL has no known rate or status. Both expected_ keys are then
    // sent as null instead of being left out.
    Kol shown;
    shown.userId = kolId;
    runTask(repository.edit(shown, 30, QStringLiteral("ENABLED"), QStringLiteral("123456")));
    EXPECT_EQ(lastBody("/api/growth-marketing/plimo/kols/11"),
              R"({"commission_rate":30,"status":"ENABLED","expected_commission_rate":null,"expected_status":null,"admin_password":"123456"})");

    runTask(repository.remove(kolId, QStringLiteral("123456")));
    EXPECT_EQ(lastBody("/api/growth-marketing/plimo/kols/11"), R"({"admin_password":"123456"})");

    const DomainId task{QStringLiteral("501")};
    // Without a reason the key is missing from the body, unlike the null values an edit sends.
    runTask(repository.decideWithdrawal(task, true, QStringLiteral("123456"), std::nullopt));
    EXPECT_EQ(lastBody("/api/growth-marketing/plimo/withdraw-tasks/501/decision"),
              R"({"approve":true,"admin_password":"123456"})");
    runTask(repository.decideWithdrawal(task, false, QStringLiteral("123456"), QStringLiteral("信息不符")));
    EXPECT_EQ(lastBody("/api/growth-marketing/plimo/withdraw-tasks/501/decision"),
              R"({"approve":false,"admin_password":"123456","reason":"信息不符"})");
}

TEST_F(MarketingServiceTest, ARefusalThatRepeatsThePasswordNeverShowsIt)
{
    // This message contains the same password the calls below send, which is what makes the client
    // replace it with a fixed text. The other message does not contain it and must come through
    // unchanged.
    const Answer echo = Answer::envelope("null", 400, "密码 654321 不正确");
    const Answer plain = Answer::envelope("null", 400, "KOL 已被修改");
    const DomainId task{QStringLiteral("501")};
    Kol shown;
    shown.userId = kolId;
    struct Case {
        const char* name;
        std::string method;
        std::string path;
        // A function and not a ready task, because a task runs once and each case is run with two
        // answers.
        std::function<QCoro::Task<void>()> call;
    };
    const std::vector<Case> cases = {
        {"create", "POST", "/api/growth-marketing/plimo/kols",
         [&] { return repository.create(kolId, 25, QStringLiteral("654321")); }},
        {"edit", "PATCH", "/api/growth-marketing/plimo/kols/11",
         [&] { return repository.edit(shown, 25, QStringLiteral("ENABLED"), QStringLiteral("654321")); }},
        {"delete", "DELETE", "/api/growth-marketing/plimo/kols/11",
         [&] { return repository.remove(kolId, QStringLiteral("654321")); }},
        {"decide", "POST", "/api/growth-marketing/plimo/withdraw-tasks/501/decision",
         [&] { return repository.decideWithdrawal(task, true, QStringLiteral("654321"), std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [answer, expected] : {std::pair{echo, "管理员操作请求未确认，请刷新状态后重试"},
                                               std::pair{plain, "KOL 已被修改"}}) {
            // Registering the same method and path again replaces the answer of the previous
            // round.
            server.on(c.method, c.path, answer);
            try {
                runTask(c.call());
                ADD_FAILURE() << "no failure";
            } catch (const ApiFailure& failure) {
                EXPECT_EQ(failure.message(), QString::fromUtf8(expected));
                // Only the text is replaced; the HTTP status survives in both rounds.
                EXPECT_EQ(failure.status(), 400);
            }
        }
    }
}

TEST_F(MarketingServiceTest, MalformedAnswersAreFormatFailures)
{
    // The withdraw tasks of a KOL are a bare array, so a page-like object is the wrong shape.
    server.on("GET", "/api/growth-marketing/plimo/kols/11/withdraw-tasks", Answer::envelope(R"({"items":[]})"));
    EXPECT_THROW(runTask(repository.withdrawRequests(kolId)), foundation::FormatFailure);
    // The count must be a JSON number; a string of digits is not converted.
    server.on("GET", "/api/growth-marketing/plimo/withdraw-tasks/summary", Answer::envelope(R"({"pending":"4"})"));
    EXPECT_THROW(runTask(repository.withdrawTaskSummary()), foundation::FormatFailure);
}
