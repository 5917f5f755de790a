/*
 * Checks the Plimo user calls over loopback HTTP: the exact query or body each one sends, and how
 * its answer or failure comes back as a value or as text for the user. The fixture's answer() puts
 * data in the usual envelope and shown() reduces a call to "ok" or its message, so results of
 * different types can be compared as strings. Calls that carry the administrator password get
 * extra tests on its format, its place in the body and its absence from error texts. The last test
 * runs a table of endpoints against a table of malformed answers.
 */
#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/api_client.h"
#include "foundation/core/validation.h"

#include "plimo_fixtures.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

using namespace analytics;
using foundation::ApiFailure;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

// Stops before "/users" because the balance, SKU and overview endpoints lie beside it.
const std::string kBase = "/api/data-analysis/plimo";
const DomainId kUser(QStringLiteral("101"));
const DomainId kOrder(QStringLiteral("201"));

class PlimoUsersServiceTest : public ::testing::Test {
protected:
    // The order of declaration matters: each member is built from the one above it, starting with
    // the server's origin.
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{std::chrono::seconds(3), std::chrono::seconds(3), std::chrono::seconds(3)}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};

    void answer(const std::string& method, const std::string& path, const Json& data)
    {
        server.on(method, kBase + path, Answer::envelope(data.dump()));
    }
    // The text the user would see, or "ok".
    template <typename T>
    std::string shown(QCoro::Task<T> task)
    {
        // The value of the task is dropped; only success or the text counts. Refusals made before
        // sending and failures reported by the server both arrive here as exceptions, so a test
        // reads them in the same way.
        try {
            runTask(std::move(task));
            return "ok";
        } catch (const std::exception& failure) {
            return foundation::failureMessage(failure).toStdString();
        }
    }
};

TEST_F(PlimoUsersServiceTest, UsersQueryKeysGoOutInTheirOrderAndOnlyWhenGiven)
{
    answer("GET", "/users", Json{{"total", 0}, {"current", 1}, {"page_size", 20}, {"data", Json::array()}});
    // Two spaces are not an empty nickname: they are sent untrimmed as %20%20. Likewise
    // is_kol=false is sent, because false is a choice and differs from no filter.
    runTask(users.users(UsersQuery{2, 20, QStringLiteral("  "), QStringLiteral("VIP"), false, SortDirection::ascending}));
    // An empty nickname and the absent options leave their keys out of the query altogether, so
    // only the paging keys remain.
    runTask(users.users(UsersQuery{1, 10, QString(), std::nullopt, std::nullopt, std::nullopt}));
    runTask(users.users(UsersQuery{1, 10, QStringLiteral("林"), std::nullopt, true, SortDirection::descending}));
    const auto sent = server.requestsTo(kBase + "/users");
    ASSERT_EQ(sent.size(), 3U);
    // Compares the raw text, which fixes the order of the keys and their encoding; the checks on
    // the third request read decoded values by name.
    EXPECT_EQ(sent[0].rawQuery, "page_no=2&page_size=20&nickname=%20%20&payment_sku_code=VIP&is_kol=false&sort_order=asc");
    EXPECT_EQ(sent[1].rawQuery, "page_no=1&page_size=10");
    EXPECT_EQ(sent[2].query.find("is_kol")->second, "true");
    EXPECT_EQ(sent[2].query.find("sort_order")->second, "desc");
    EXPECT_EQ(sent[2].query.find("nickname")->second, "林");
}

TEST_F(PlimoUsersServiceTest, PagedEndpointsAskForTheirPageSizes)
{
    // States page 1 although pages 2 and 3 are requested below, and the calls still succeed.
    // Matching the page number is not done at this level, so a caller that joins pages has to
    // check it.
    const Json empty = {{"total", 0}, {"current", 1}, {"page_size", 100}, {"data", Json::array()}};
    answer("GET", "/users/101/orders", empty);
    answer("GET", "/users/101/ai-avatars", empty);
    answer("GET", "/users/101/invitees", empty);
    // Orders and avatars take only a page number and always ask for 100 rows; invitees pass on the
    // size given by the caller.
    runTask(users.paymentOrders(kUser, 2));
    runTask(users.aiAvatars(kUser, 1));
    runTask(users.invitees(kUser, 3, 20));
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/orders")[0].rawQuery, "page_no=2&page_size=100");
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/ai-avatars")[0].rawQuery, "page_no=1&page_size=100");
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/invitees")[0].rawQuery, "page_no=3&page_size=20");
}

TEST_F(PlimoUsersServiceTest, AdministratorBodiesCarryThePasswordFirst)
{
    answer("POST", "/users/101/orders/201/refund", plimotest::receipt("201"));
    answer("POST", "/users/101/orders/201/refund/recovery-preview", plimotest::preview("201"));
    // Without a batch id the key is left out of the body, not sent as null.
    runTask(users.refundOrder(kUser, kOrder, QStringLiteral("123456"), std::nullopt));
    runTask(users.refundOrder(kUser, kOrder, QStringLiteral("123456"), QStringLiteral("B-1")));
    runTask(users.previewRefundRecovery(kUser, kOrder, QStringLiteral("654321")));
    const auto refunds = server.requestsTo(kBase + "/users/101/orders/201/refund");
    ASSERT_EQ(refunds.size(), 2U);
    // The bodies are compared as text, so a change in key order fails here even though the JSON
    // would mean the same.
    EXPECT_EQ(refunds[0].body, R"({"admin_password":"123456"})");
    EXPECT_EQ(refunds[1].body, R"({"admin_password":"123456","recovery_batch_id":"B-1"})");
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/orders/201/refund/recovery-preview")[0].body,
              R"({"admin_password":"654321"})");
}

TEST_F(PlimoUsersServiceTest, MalformedPasswordsAreRefusedBeforeAnyRequest)
{
    // One digit short, a letter in the last place, six full-width digits and a null string. The
    // full-width ones count as digits in Unicode, so a check for any digit would let them through;
    // only 0 to 9 are accepted.
    for (const QString& password : {QStringLiteral("12345"), QStringLiteral("12345a"), QStringLiteral("１２３４５６"), QString()}) {
        EXPECT_EQ(shown(users.refundOrder(kUser, kOrder, password, std::nullopt)), "请输入6位数字管理员密码");
        EXPECT_EQ(shown(users.deleteUser(kUser, password)), "请输入6位数字管理员密码");
        EXPECT_EQ(shown(users.rerunAiTask(kUser, DomainId(QStringLiteral("601")), password)), "请输入6位数字管理员密码");
    }
    // Covers all twelve calls, four passwords by three operations: the check comes before anything
    // is sent.
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(PlimoUsersServiceTest, FailuresThatEchoThePasswordAreReplaced)
{
    struct Case {
        std::string message;
        bool replaced;
    };
    // A message is replaced if it names the password field in any letter case, with an underscore,
    // one space or nothing between the words, or if it contains the password just sent. Two spaces
    // between the words do not match, so that message passes unchanged.
    const std::vector<Case> cases{{"Invalid ADMIN_PASSWORD", true},  {"adminpassword wrong", true},
                                  {"Admin Password 错误", true},       {"密码 123456 不正确", true},
                                  {"admin  password", false},          {"订单状态已变化", false}};
    for (const auto& c : cases) {
        // The HTTP status 409 and the code 40901 in the body are separate values, and the failure
        // reports both when it is passed on.
        server.on("POST", kBase + "/users/101/orders/201/refund", Answer::json(409, Json{{"code", 40901}, {"message", c.message}, {"data", nullptr}}.dump()));
        try {
            runTask(users.refundOrder(kUser, kOrder, QStringLiteral("123456"), std::nullopt));
            // Reached only if the refund succeeded in spite of the 409.
            ADD_FAILURE() << c.message;
        } catch (const ApiFailure& failure) {
            if (c.replaced) {
                EXPECT_EQ(failure.message(), QStringLiteral("管理员操作请求未确认，请刷新状态后重试")) << c.message;
                // The replacement drops the status too, so callers cannot tell it from an
                // unconfirmed request and should not branch on 409 here.
                EXPECT_EQ(failure.status(), std::nullopt);
            } else {
                EXPECT_EQ(failure.message().toStdString(), c.message);
                EXPECT_EQ(failure.status(), 409) << "an unrelated failure keeps its status";
                EXPECT_EQ(failure.code(), 40901);
            }
        }
    }
}

TEST_F(PlimoUsersServiceTest, DeletionNeedsTheSameIdAsAJsonString)
{
    // The number 101 is not taken for the string "101". The answer was a success, so the text asks
    // the user to check the list and does not say that the deletion failed.
    answer("POST", "/users/101/delete", Json{{"id", 101}});
    EXPECT_EQ(shown(users.deleteUser(kUser, QStringLiteral("123456"))), "未能确认删除结果，请刷新用户列表后核对");
    answer("POST", "/users/101/delete", Json::object());
    EXPECT_EQ(shown(users.deleteUser(kUser, QStringLiteral("123456"))), "未能确认删除结果，请刷新用户列表后核对");
    answer("POST", "/users/101/delete", Json{{"id", "101"}});
    EXPECT_EQ(shown(users.deleteUser(kUser, QStringLiteral("123456"))), "ok");
    // The path has had three requests by now; back() is the one that was confirmed.
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/delete").back().body, R"({"admin_password":"123456"})");
}

TEST_F(PlimoUsersServiceTest, LatestAvatarMayBeNullButNotAList)
{
    // Null is a valid answer and means that there is no latest avatar; the empty list below is the
    // wrong kind of value and becomes an error.
    answer("GET", "/users/101/ai-avatars/latest", nullptr);
    EXPECT_EQ(runTask(users.latestAiAvatar(kUser)), std::nullopt);
    answer("GET", "/users/101/ai-avatars/latest", Json::array());
    EXPECT_EQ(shown(users.latestAiAvatar(kUser)), "请联系管理员");
    answer("GET", "/users/101/ai-avatars/latest", plimotest::avatarDetail("501"));
    EXPECT_EQ(runTask(users.latestAiAvatar(kUser))->avatar.id, DomainId(QStringLiteral("501")));
}

TEST_F(PlimoUsersServiceTest, ReadsTheSmallAnswers)
{
    answer("GET", "/users/ai-content-summary", Json{{"missing_users", 4}});
    EXPECT_EQ(runTask(users.missingAiContentUsers()), 4);
    answer("GET", "/payment-skus", Json::array({Json{{"code", "VIP"}, {"name", "会员"}, {"status", "ENABLED"}}}));
    EXPECT_EQ(runTask(users.paymentSkus()).at(0).name, QStringLiteral("会员"));
    // The balance of 500 is above the threshold of 100, yet the status reads LOW. The result is
    // expected to be low, so the status is taken from the answer and not worked out from the two
    // amounts.
    answer("GET", "/ai-balances", Json{{"items", Json::array({Json{{"code", "openai"}, {"name", "OpenAI"}, {"balance_cent", 500}, {"alert_threshold_cent", 100}, {"status", "LOW"}}})}});
    EXPECT_EQ(runTask(users.aiBalances()).at(0).status, AiBalanceStatus::low);
    answer("GET", "/users/101/ai-avatars/501/ai-tasks/601/content",
           Json{{"task", plimotest::aiTask("601")}, {"output", "好"}, {"input_images", Json::array()}});
    EXPECT_EQ(runTask(users.aiTaskContent(kUser, DomainId(QStringLiteral("501")), DomainId(QStringLiteral("601")))).output,
              QStringLiteral("好"));
    EXPECT_EQ(server.requestsTo(kBase + "/users/101/ai-avatars/501/ai-tasks/601/content")[0].rawQuery, "");
}

// Every endpoint turns a missing field, a wrong kind and a wrong envelope into a message.
TEST_F(PlimoUsersServiceTest, EveryEndpointReportsMalformedAnswersAsAMessage)
{
    // The lambdas in the table capture these by reference, so they must outlive it.
    const DomainId a(QStringLiteral("501"));
    const DomainId t(QStringLiteral("601"));
    const QString pw = QStringLiteral("123456");
    // Keeps the call behind a function returning text, so that endpoints with different result
    // types fit in one table.
    struct Endpoint {
        std::string method;
        std::string path;
        std::function<std::string()> call;
    };
    // The path must be the one its call really requests, as the bad answer is registered under it.
    const std::vector<Endpoint> endpoints{
        {"GET", "/users", [&] { return shown(users.users(UsersQuery{})); }},
        {"GET", "/overview", [&] { return shown(users.overview()); }},
        {"GET", "/users/101", [&] { return shown(users.detail(kUser)); }},
        {"GET", "/users/101/orders", [&] { return shown(users.paymentOrders(kUser, 1)); }},
        {"GET", "/users/101/invitees", [&] { return shown(users.invitees(kUser, 1, 20)); }},
        {"GET", "/users/101/ai-avatars", [&] { return shown(users.aiAvatars(kUser, 1)); }},
        {"GET", "/users/101/ai-avatars/latest", [&] { return shown(users.latestAiAvatar(kUser)); }},
        {"GET", "/users/101/ai-avatars/501", [&] { return shown(users.aiAvatarDetail(kUser, a)); }},
        {"GET", "/users/101/ai-avatars/501/ai-tasks/601/history", [&] { return shown(users.aiTaskHistory(kUser, a, t)); }},
        {"GET", "/users/101/ai-avatars/501/ai-tasks/601/content", [&] { return shown(users.aiTaskContent(kUser, a, t)); }},
        {"GET", "/users/ai-content-summary", [&] { return shown(users.missingAiContentUsers()); }},
        {"GET", "/ai-balances", [&] { return shown(users.aiBalances()); }},
        {"GET", "/payment-skus", [&] { return shown(users.paymentSkus()); }},
        {"POST", "/users/101/ai-tasks/601/rerun", [&] { return shown(users.rerunAiTask(kUser, t, pw)); }},
        {"POST", "/users/101/orders/201/refund/recovery-preview", [&] { return shown(users.previewRefundRecovery(kUser, kOrder, pw)); }},
        {"POST", "/users/101/orders/201/refund", [&] { return shown(users.refundOrder(kUser, kOrder, pw, std::nullopt)); }},
        {"POST", "/users/101/delete", [&] { return shown(users.deleteUser(kUser, pw)); }},
    };
    // The first three have a valid envelope with unusable data, the fourth is JSON without an
    // envelope and the last is not JSON at all. [1] matters for endpoints that expect a list: it
    // passes as a list, and only its element is wrong.
    const std::vector<std::pair<std::string, Answer>> answers{
        {"missing fields", Answer::envelope(R"({"unexpected":1})")},
        {"wrong kind", Answer::envelope(R"("text")")},
        {"a list of numbers", Answer::envelope("[1]")},
        {"no envelope", Answer::json(200, R"({"total":0})")},
        {"not JSON", Answer::text(200, "<html>")},
    };
    for (const auto& e : endpoints) {
        for (const auto& [label, reply] : answers) {
            // An object with none of the known fields is a valid overview, so this pair would
            // rightly give "ok". With 17 endpoints and 5 answers, 84 of the 85 pairs are run.
            if (e.path == "/overview" && label == "missing fields") {
                continue;  // every overview figure is optional
            }
            // Takes the place of the previous answer for this path, so each call meets exactly one
            // kind of malformed reply.
            server.on(e.method, kBase + e.path, reply);
            const std::string message = e.call();
            EXPECT_NE(message, "ok") << e.path << " with " << label;
            // A failure without text would leave the user with a blank error, so an empty message
            // counts as a fault as well.
            EXPECT_FALSE(message.empty()) << e.path << " with " << label;
        }
    }
}

} // namespace
