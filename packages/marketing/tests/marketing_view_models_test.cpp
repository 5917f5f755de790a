/*
 * Checks the marketing view models without any widgets: the rate rule, rights, searching and
 * sorting, writes, the candidate selection, withdrawal decisions and the cache of payout records.
 * The models sit on the real repository, service and API client, and a loopback server plays the
 * backend, so a test sees both a model's state and the requests it caused. Server answers are
 * registered before the call that needs them and replaced midway to simulate a change on the
 * backend. Counting requests before and after a call shows that a refused or cached action sent
 * nothing.
 */
#include "marketing/view_models/marketing_detail_view_model.h"
#include "marketing/view_models/marketing_view_model.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace marketing;
using namespace std::chrono_literals;
using foundation::ApiFailure;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const std::string kols = "/api/growth-marketing/plimo/kols";

// Status and rate are pasted in as raw JSON, so the caller brings the quotes: R"("ENABLED")" gives
// a string and "30" a number.
std::string kolJson(const char* id, const char* status, const char* rate, bool present = true)
{
    return std::string(R"({"user_id":")") + id + R"(","nickname":"小鹿","commission_amount":1,"withdrawn_amount":0,)" +
           R"("balance":1,"commission_rate":)" + rate + R"(,"invited_users":1,"status":)" + status +
           R"(,"account_present":)" + (present ? "true" : "false") + R"(,"pending_withdraw_requests":0})";
}

// The total is independent of the items, so a test can announce more rows than it delivers. An
// empty string for the items gives an empty array.
std::string page(const std::string& items, int total = 1)
{
    return R"({"items":[)" + items + R"(],"total":)" + std::to_string(total) + R"(,"page_no":1,"page_size":10})";
}

// Unlike in kolJson, the status is quoted here, so callers pass the bare word.
std::string requestJson(const char* id, const char* status)
{
    return std::string(R"({"id":")") + id + R"(","kol_user_id":"11","amount":50,"payment_channel":"ALIPAY",)" +
           R"("payee_name":"王芳","payee_account":"13800138000","requested_at":"2026-12-30T08:00:00Z","status":")" +
           status + R"("})";
}

struct ViewModelTest : ::testing::Test {
    ViewModelTest()
    {
        api.setToken(QStringLiteral("t"));
        // The list answer is in place before a test builds a model, so initialize can load at
        // once.
        server.on("GET", kols, Answer::envelope(page(kolJson("11", R"("ENABLED")", "30"))));
    }

    // The same KOL the list answer holds, with rate 30 and status ENABLED. Those values come back
    // as the expected_ fields of the writes below.
    Kol loadedKol()
    {
        return Kol::fromJson(Json::parse(kolJson("11", R"("ENABLED")", "30")));
    }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    MarketingApiService service{api};
    RemoteMarketingRepository repository{service};
};

} // namespace

TEST(MarketingRateTest, TheRateRule)
{
    // A case has either a rate or an error text, and the loop picks its checks by which one is
    // there.
    struct Case {
        const char* text;
        std::optional<std::int64_t> rate;
        const char* error;
    };
    // Surrounding blanks and leading zeros are accepted, so "007" is 7, and both ends of 0 to 100
    // are valid. A sign, a fraction, an exponent or a full-width digit is refused even where its
    // value would fit, and 25 digits, too many for a 64-bit integer, give the ordinary range
    // error.
    const Case cases[] = {
        {" 50 ", 50, nullptr},  {"007", 7, nullptr},       {"0", 0, nullptr},          {"100", 100, nullptr},
        {"", {}, "请填写分成比例"}, {"   ", {}, "请填写分成比例"}, {"101", {}, "分成比例须为 0～100 的整数"},
        {"-1", {}, "分成比例须为 0～100 的整数"}, {"5.5", {}, "分成比例须为 0～100 的整数"},
        {"1e2", {}, "分成比例须为 0～100 的整数"}, {"+5", {}, "分成比例须为 0～100 的整数"},
        {"５", {}, "分成比例须为 0～100 的整数"}, {"1234567890123456789012345", {}, "分成比例须为 0～100 的整数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = MarketingViewModel::rateError(QString::fromUtf8(c.text));
        if (c.rate) {
            EXPECT_EQ(parseCommissionRate(QString::fromUtf8(c.text)), *c.rate);
            EXPECT_FALSE(error.has_value());
        } else {
            // An assertion, because the next line dereferences the optional.
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(*error, QString::fromUtf8(c.error));
        }
    }
}

TEST_F(ViewModelTest, RightsDecideWhatLoadsAndWhatIsRefused)
{
    // The flags are the edit right and then the read right.
    MarketingViewModel reader(repository, false, true);
    runTask(reader.initialize());
    ASSERT_TRUE(reader.data().has_value());
    EXPECT_THROW(runTask(reader.toggle(loadedKol(), QStringLiteral("123456"))), ApiFailure);
    EXPECT_THROW(runTask(reader.remove(loadedKol(), QStringLiteral("123456"))), ApiFailure);
    // This one throws from the call itself, so there is no task to run, while toggle and remove
    // report their refusal through the task.
    EXPECT_THROW(reader.withdrawal(loadedKol()), ApiFailure);

    MarketingViewModel blind(repository, true, false);
    const auto before = server.requestCount();
    runTask(blind.initialize());
    EXPECT_EQ(server.requestCount(), before) << "nothing is loaded without the read right";
    // A refresh without the right does not throw; it leaves its message in error().
    runTask(blind.refresh());
    EXPECT_EQ(blind.error(), QStringLiteral("没有普丽摩营销查看权限"));

    // The candidate model takes over the missing edit right of its parent. It can still be
    // created, and reports the refusal once it is asked to load.
    auto candidates = reader.candidates();
    runTask(candidates->refresh());
    EXPECT_EQ(candidates->error(), QStringLiteral("没有增长营销编辑权限"));
}

TEST_F(ViewModelTest, SearchSortAndToggleSendWhatTheUserSaw)
{
    MarketingViewModel model(repository, true, true);
    runTask(model.initialize());
    runTask(model.search(QStringLiteral("  小鹿 ")));
    // queryValue gives the decoded text, so the trimmed nickname is compared as typed and not
    // percent-encoded.
    EXPECT_EQ(server.requestsTo(kols).back().queryValue("nickname"), "小鹿");
    // A search of blanks trims to nothing and drops the filter instead of sending an empty one.
    runTask(model.search(QStringLiteral("   ")));
    EXPECT_FALSE(server.requestsTo(kols).back().queryValue("nickname").has_value());
    runTask(model.sort(KolSortField::balance, false));
    EXPECT_EQ(server.requestsTo(kols).back().queryValue("sort_order"), "desc");
    // No direction means no sorting: the sort key disappears and the flag returns to its default
    // of ascending.
    runTask(model.sort(KolSortField::balance, std::nullopt));
    EXPECT_FALSE(server.requestsTo(kols).back().queryValue("sort_by").has_value());
    EXPECT_TRUE(model.ascending());

    server.on("PATCH", kols + "/11", Answer::envelope("null"));
    EXPECT_TRUE(runTask(model.toggle(loadedKol(), QStringLiteral("123456"))));
    // Toggling flips the status and resends the rate, since an edit carries both. The expected_
    // values are those the user had on screen.
    EXPECT_EQ(server.requestsTo(kols + "/11").back().body,
              R"({"commission_rate":30,"status":"DISABLED","expected_commission_rate":30,"expected_status":"ENABLED","admin_password":"123456"})");

    Kol gone = loadedKol();
    gone.accountPresent = false;
    try {
        runTask(model.save(gone, QStringLiteral("30"), QStringLiteral("ENABLED"), QStringLiteral("123456")));
        ADD_FAILURE();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("没有编辑权限或 KOL 账户不存在"));
    }
    // A toggle has to send the current rate, so a KOL without one cannot be toggled.
    Kol noRate = loadedKol();
    noRate.commissionRate.reset();
    EXPECT_THROW(runTask(model.toggle(noRate, QStringLiteral("123456"))), ApiFailure) << "refused before sending";
    EXPECT_THROW(runTask(model.save(loadedKol(), QStringLiteral("30"), QStringLiteral("PAUSED"), QStringLiteral("1"))),
                 ApiFailure);
    // Still the single request of the toggle above, so none of the three refusals reached the
    // server.
    EXPECT_EQ(server.requestsTo(kols + "/11").size(), 1u);

    Answer slow = Answer::envelope("null");
    slow.delay = 150ms;
    server.on("PATCH", kols + "/11", slow);
    // A QCoro task starts running when it is called, so the first save is already waiting for its
    // delayed answer when the second begins. The second returns false without an exception, and
    // the first still completes.
    auto first = model.save(loadedKol(), QStringLiteral("40"), QStringLiteral("ENABLED"), QStringLiteral("123456"));
    EXPECT_FALSE(runTask(model.save(loadedKol(), QStringLiteral("40"), QStringLiteral("ENABLED"), QStringLiteral("123456"))));
    EXPECT_TRUE(runTask(std::move(first)));
}

TEST_F(ViewModelTest, CandidatesDropTheSelectionAndSubmitOnlyWithOne)
{
    // With a total of 30 and 10 rows a page, there is a second page to go to.
    server.on("GET", kols + "/candidates",
              Answer::envelope(page(R"({"user_id":"21","nickname":"甲"},{"user_id":"22","nickname":"乙"})", 30)));
    server.on("POST", kols, Answer::envelope("null"));
    MarketingCandidateViewModel model(repository, true);
    // The missing selection is looked at first: "oops" would otherwise throw like the 101 further
    // down.
    EXPECT_FALSE(runTask(model.submit(QStringLiteral("oops"), QStringLiteral("123456")))) << "no rate check without a selection";
    runTask(model.refresh());
    model.select(model.data()->items[0]);
    // Going to another page drops the selection, so a row that is no longer shown cannot be
    // submitted.
    runTask(model.goToPage(2));
    EXPECT_FALSE(model.selected().has_value());
    model.select(model.data()->items[1]);
    EXPECT_THROW(runTask(model.submit(QStringLiteral("101"), QStringLiteral("123456"))), ApiFailure);
    EXPECT_TRUE(runTask(model.submit(QStringLiteral("15"), QStringLiteral("123456"))));
    // The body names the second candidate, the one selected after the page change.
    EXPECT_EQ(server.requestsTo(kols).back().body, R"({"user_id":"22","commission_rate":15,"admin_password":"123456"})");
    EXPECT_TRUE(model.selected().has_value()) << "the selection stays";
    runTask(model.search(QStringLiteral(" 乙 ")));
    EXPECT_FALSE(model.selected().has_value());
}

TEST_F(ViewModelTest, InviteesSortByOrderAmountAndOrdersIgnoreSearch)
{
    const std::string invitees = kols + "/11/invitees";
    server.on("GET", invitees, Answer::envelope(page("")));
    server.on("GET", invitees + "/31/orders", Answer::envelope(page("")));
    MarketingViewModel parent(repository, true, true);
    auto details = parent.invitees(loadedKol());
    runTask(details->refresh());
    EXPECT_EQ(server.requestsTo(invitees).back().queryValue("sort_by"), "order_amount");
    EXPECT_EQ(server.requestsTo(invitees).back().queryValue("sort_order"), "desc");
    runTask(details->sort(InviteeSortField::commissionAmount, true));
    // Clearing the sort does not remove the keys as it does in the KOL list; it returns to the
    // order amount, descending.
    runTask(details->sort(InviteeSortField::commissionAmount, std::nullopt));
    EXPECT_EQ(server.requestsTo(invitees).back().queryValue("sort_by"), "order_amount");
    EXPECT_EQ(server.requestsTo(invitees).back().queryValue("sort_order"), "desc");

    Invitee invitee;
    invitee.userId = DomainId(QStringLiteral("31"));
    auto orders = details->orders(invitee);
    runTask(orders->refresh());
    // Taken after the first load, so any request caused by the search or the sort would show in
    // the count.
    const auto sent = server.requestCount();
    runTask(orders->search(QStringLiteral("x")));
    runTask(orders->sort(InviteeSortField::commissionAmount, true));
    EXPECT_EQ(server.requestCount(), sent);
}

TEST_F(ViewModelTest, DecisionsOverlayThePendingStateUntilTheServerShowsIts)
{
    const std::string tasks = kols + "/11/withdraw-tasks";
    const std::string decision = "/api/growth-marketing/plimo/withdraw-tasks/501/decision";
    server.on("GET", tasks, Answer::envelope("[" + requestJson("501", "PENDING") + "]"));
    int parentCalls = 0;
    // Stands in for the reload of the parent page and counts how often the model asks for it.
    MarketingWithdrawRequestsViewModel model(repository, loadedKol(), [&]() -> QCoro::Task<void> {
        ++parentCalls;
        co_return;
    }, nullptr);
    runTask(model.start());
    // A copy, so it keeps the pending state of the first load while the model reloads its own
    // rows.
    const KolWithdrawRequest request = model.requests().front();

    server.on("POST", decision, Answer::envelope("null", 409, "已被他人处理"));
    // A refusal by the server comes back as the returned text and not as an exception; no value
    // means success.
    EXPECT_EQ(runTask(model.decide(request, false, QStringLiteral("123456"), QStringLiteral("信息不符"))),
              QStringLiteral("已被他人处理"));
    EXPECT_EQ(model.statusOf(request), WithdrawRequestStatus::pending);
    EXPECT_EQ(parentCalls, 1) << "reloaded after a failure as well";

    server.on("POST", decision, Answer::envelope("null"));
    EXPECT_EQ(runTask(model.decide(request, true, QStringLiteral("123456"), std::nullopt)), std::nullopt);
    // The reloaded row still says PENDING, and the model lays the accepted decision over it.
    // Without that, the row would look undecided until the server catches up.
    EXPECT_EQ(model.statusOf(model.requests().front()), WithdrawRequestStatus::paying) << "still pending on the server";
    const auto decisions = server.requestsTo(decision).size();
    EXPECT_EQ(runTask(model.decide(request, true, QStringLiteral("123456"), std::nullopt)), std::nullopt);
    EXPECT_EQ(server.requestsTo(decision).size(), decisions) << "a decided request sends nothing";

    server.on("GET", tasks, Answer::envelope("[" + requestJson("501", "WITHDRAWN") + "]"));
    runTask(model.load());
    EXPECT_EQ(model.statusOf(model.requests().front()), WithdrawRequestStatus::withdrawn);
    // Going back to PENDING shows that the overlay was dropped when the server reported another
    // state. Had it only been hidden, the row would read as paying again.
    server.on("GET", tasks, Answer::envelope("[" + requestJson("501", "PENDING") + "]"));
    runTask(model.load());
    EXPECT_EQ(model.statusOf(model.requests().front()), WithdrawRequestStatus::pending) << "the server's state won";

    server.on("GET", tasks, Answer::envelope("null", 500, "暂时不可用"));
    runTask(model.load());
    EXPECT_EQ(model.error(), QStringLiteral("暂时不可用"));
    EXPECT_EQ(model.requests().size(), 1) << "the rows of the last load stay";
}

TEST_F(ViewModelTest, PayoutRecordsAreCachedForAMinuteAndEightEntries)
{
    const std::string tasks = kols + "/11/withdraw-tasks";
    std::string rows;
    // Nine requests, 601 to 609, are one more than the cache holds.
    for (int i = 1; i <= 9; ++i) {
        const std::string id = std::to_string(600 + i);
        rows += (i > 1 ? "," : "") + requestJson(id.c_str(), "WITHDRAWN");
        server.on("GET", "/api/growth-marketing/plimo/withdraw-tasks/" + id + "/withdrawal",
                  Answer::envelope(R"({"paid_at":"2026-12-30T08:00:00Z","screenshot_urls":[]})"));
    }
    server.on("GET", tasks, Answer::envelope("[" + rows + "]"));
    // The model reads the time through a lambda that captures this variable by reference, so the
    // test moves the clock by changing it and never has to wait.
    auto now = std::chrono::steady_clock::time_point{};
    MarketingWithdrawRequestsViewModel model(repository, loadedKol(), {}, nullptr, [&] { return now; });
    runTask(model.load());
    const auto requests = model.requests();
    const auto asked = [&](int i) {
        return server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/" + std::to_string(600 + i) + "/withdrawal").size();
    };

    runTask(model.withdrawalDetail(requests[0]));
    runTask(model.withdrawalDetail(requests[0]));
    EXPECT_EQ(asked(1), 1u) << "within 60 seconds";
    // One second past the limit, so the entry has expired and the record is asked for again.
    now += 61s;
    runTask(model.withdrawalDetail(requests[0]));
    EXPECT_EQ(asked(1), 2u);

    // Indexes 1 to 8 are the records 602 to 609. Together with 601 that makes nine, so the last
    // one pushes out 601, the entry used longest ago.
    for (int i = 1; i < 9; ++i) {
        runTask(model.withdrawalDetail(requests[i]));
    }
    runTask(model.withdrawalDetail(requests[8]));
    EXPECT_EQ(asked(9), 1u);
    runTask(model.withdrawalDetail(requests[0]));
    EXPECT_EQ(asked(1), 3u) << "the ninth record evicted the least used";

    // Fetching 601 again evicted another old entry, and 609 was among the latest used. The clock
    // has not moved either, so only the reload explains the new request for 609.
    runTask(model.load());
    runTask(model.withdrawalDetail(requests[8]));
    EXPECT_EQ(asked(9), 2u) << "a reload clears the cache";
}
