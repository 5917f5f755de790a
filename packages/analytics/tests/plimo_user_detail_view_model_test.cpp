/*
 * Tests how a user's detail is loaded and then completed with further order pages, from the view
 * model's refresh down to HTTP, and tests OrderPagesReader on its own. The detail is read first;
 * if it lists fewer orders than its count, the order pages are read and either replace the listed
 * rows or leave them as they were. The model shows one general text for a bad page, so the page
 * rules are checked twice: through the model for what stays on screen, and on the reader for the
 * exact message. Further tests overlap or dispose loads to show that a late answer changes
 * nothing.
 */
#include "analytics/view_models/order_pages_reader.h"
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "plimo_fixtures.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const std::string kBase = "/api/data-analysis/plimo/users/101";

// Ids run upwards from first, so ordersPage(1101, 50, 150, 2) holds 1101 to 1150. The row count is
// independent of the total, which lets a test send a page that is too short.
Json ordersPage(int first, int count, std::int64_t total, std::int64_t current, std::int64_t pageSize = 100)
{
    Json data = Json::array();
    for (int i = 0; i < count; ++i) {
        data.push_back(plimotest::orderRecord(std::to_string(first + i)));
    }
    return Json{{"total", total}, {"current", current}, {"page_size", pageSize}, {"data", data}};
}

class DetailModelTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{3s, 3s, 3s}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    // Counts the calls of the callback that receives the loaded user, and so the details that were
    // actually applied.
    int aiChecks = 0;
    // Declared last because make() needs users, and its callback writes to aiChecks.
    std::unique_ptr<PlimoUserDetailViewModel> model = make(true);

    std::unique_ptr<PlimoUserDetailViewModel> make(bool canRead)
    {
        return std::make_unique<PlimoUserDetailViewModel>(users, DomainId(QStringLiteral("101")), canRead, true,
                                                          [] {}, [this](const PlimoUser&) { ++aiChecks; });
    }
    // A detail that lists 20 of 150 orders, then two pages: 100 and 50.
    void serveLongHistory(Json page2 = ordersPage(1101, 50, 150, 2))
    {
        // Orders 1001 to 1020 appear again at the start of page 1. The pages therefore have to
        // replace these rows; adding to them would give 170 orders and not 150.
        Json first20 = Json::array();
        for (int i = 0; i < 20; ++i) {
            first20.push_back(plimotest::listOrder(std::to_string(1001 + i)));
        }
        server.on("GET", kBase, Answer::envelope(plimotest::detail("101", first20, 150).dump()));
        server.onSequence("GET", kBase + "/orders",
                          {Answer::envelope(ordersPage(1001, 100, 150, 1).dump()), Answer::envelope(page2.dump())});
    }
};

TEST_F(DetailModelTest, ReadsEveryOrderPageWhenTheDetailListsOnlySome)
{
    serveLongHistory();
    runTask(model->refresh());
    ASSERT_TRUE(model->data());
    EXPECT_EQ(model->data()->user.paymentRecords.size(), 150U);
    EXPECT_EQ(model->data()->user.paymentRecordCount, 150);
    // Page 2 starts at 1101 and has 50 rows, so the last id is 1150. This confirms that the pages
    // are joined in the order they were read.
    EXPECT_EQ(model->data()->user.paymentRecords.back().id, DomainId(QStringLiteral("1150")));
    EXPECT_FALSE(model->paymentsLoading());
    EXPECT_EQ(model->paymentsError(), std::nullopt);
    const auto pages = server.requestsTo(kBase + "/orders");
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(pages[0].rawQuery, "page_no=1&page_size=100");
    EXPECT_EQ(pages[1].rawQuery, "page_no=2&page_size=100");
    // One refresh made three requests, one for the detail and two for pages, but reports the user
    // once.
    EXPECT_EQ(aiChecks, 1);
}

TEST_F(DetailModelTest, ACompleteDetailReadsNoOrderPage)
{
    // All three orders are listed in the detail itself, so there is nothing left to page through.
    server.on("GET", kBase, Answer::envelope(plimotest::detail("101", Json::array({plimotest::listOrder("1"), plimotest::listOrder("2"), plimotest::listOrder("3")})).dump()));
    runTask(model->refresh());
    EXPECT_EQ(model->data()->user.paymentRecords.size(), 3U);
    EXPECT_TRUE(server.requestsTo(kBase + "/orders").empty());
}

TEST_F(DetailModelTest, OrderPagesThatDoNotFitTogetherKeepTheDetailAndReportWhy)
{
    // Page 1 already holds order 1001. The row count stays at 100 + 50, so nothing but the
    // repeated id gives this page away.
    Json repeated = ordersPage(1101, 50, 150, 2);
    repeated["data"][0]["id"] = "1001";
    // 100 + 49 leaves 149 of 150 rows, although the page is otherwise well formed.
    Json thin = ordersPage(1101, 49, 150, 2);
    struct Case {
        const char* name;
        Json page2;
        const char* message;
    };
    // In the "total grew" case the rows do add up, 100 + 51 = 151. It fails only because page 2
    // states another total than page 1 did.
    const std::vector<Case> cases{
        {"repeat of page 1", repeated, "付款记录分页重复，请刷新后重试"},
        {"49 of 50 rows", thin, "付款记录尚未读取完整，请刷新后重试"},
        {"page size 0", ordersPage(1101, 50, 150, 2, 0), "付款记录分页响应无效，请刷新后重试"},
        {"page size 101", ordersPage(1101, 50, 150, 2, 101), "付款记录分页响应无效，请刷新后重试"},
        {"wrong page", ordersPage(1101, 50, 150, 3), "付款记录分页响应无效，请刷新后重试"},
        {"total grew", ordersPage(1101, 51, 151, 2), "付款记录分页响应无效，请刷新后重试"},
    };
    for (const auto& c : cases) {
        // Set up again for each case, because the sequence has to start over with page 1 before it
        // reaches the bad page 2.
        serveLongHistory(c.page2);
        model = make(true);
        runTask(model->refresh());
        // The user sees "请联系管理员"; the check's own text is for diagnosis.
        EXPECT_EQ(model->paymentsError(), QStringLiteral("请联系管理员")) << c.name;
        ASSERT_TRUE(model->data()) << c.name;
        // The 100 good rows of page 1 are dropped as well: the user sees either the complete
        // history or the detail's own 20 orders, never a mixture.
        EXPECT_EQ(model->data()->user.paymentRecords.size(), 20U) << "the first orders stay: " << c.name;
        EXPECT_FALSE(model->paymentsLoading());
        static_cast<void>(c.message);
    }
}

TEST(OrderPagesReader, EachCheckHasItsOwnText)
{
    auto page = [](int first, int count, std::int64_t total, std::int64_t current, std::int64_t size = 100) {
        return UserOrdersPage::fromJson(ordersPage(first, count, total, current, size));
    };
    auto repeated = page(101, 50, 150, 2);
    // Puts order 1, which page 1 already holds, in place of order 101. The count stays at 50.
    repeated.data[0] = page(1, 1, 150, 1).data[0];
    struct Case {
        const char* name;
        UserOrdersPage second;
        const char* message;
    };
    // Each second page is met by a reader that has already taken 100 of 150 rows, so the case
    // decides alone which check fails.
    const std::vector<Case> cases{
        {"repeat of page 1", repeated, "付款记录分页重复，请刷新后重试"},
        {"49 of 50 rows", page(101, 49, 150, 2), "付款记录尚未读取完整，请刷新后重试"},
        {"page size 0", page(101, 50, 150, 2, 0), "付款记录分页响应无效，请刷新后重试"},
        {"page size 101", page(101, 50, 150, 2, 101), "付款记录分页响应无效，请刷新后重试"},
        {"another page", page(101, 50, 150, 3), "付款记录分页响应无效，请刷新后重试"},
        {"total 150 to 151", page(101, 51, 151, 2), "付款记录分页响应无效，请刷新后重试"},
        {"negative total", page(101, 0, -1, 2), "付款记录分页响应无效，请刷新后重试"},
    };
    for (const auto& c : cases) {
        // A reader gathers rows and remembers the pages before, so each case needs its own.
        OrderPagesReader reader;
        // False means that more pages are needed: 100 of 150 rows are in.
        EXPECT_FALSE(reader.take(page(1, 100, 150, 1)));
        try {
            reader.take(c.second);
            // Reached only if the bad page was accepted.
            ADD_FAILURE() << c.name;
        } catch (const foundation::FormatFailure& failure) {
            EXPECT_EQ(failure.message().toStdString(), c.message) << c.name;
        }
    }
    OrderPagesReader reader;
    EXPECT_FALSE(reader.take(page(1, 100, 150, 1)));
    // 100 + 50 reaches the total, so take() answers true and the rows may be taken out. It is the
    // same first page as in the failing cases, which shows that their second page was to blame.
    EXPECT_TRUE(reader.take(page(101, 50, 150, 2)));
    EXPECT_EQ(reader.takeRows().size(), 150U);
}

TEST_F(DetailModelTest, AZeroTotalAnswersNoOrdersAfterOneRequest)
{
    // The detail claims five orders but lists none, which makes the model ask for the pages. The
    // page's total of 0 then wins over that claim and ends the reading at once.
    server.on("GET", kBase, Answer::envelope(plimotest::detail("101", Json::array(), 5).dump()));
    server.on("GET", kBase + "/orders", Answer::envelope(ordersPage(1, 0, 0, 1).dump()));
    runTask(model->refresh());
    EXPECT_TRUE(model->data()->user.paymentRecords.empty());
    EXPECT_EQ(server.requestsTo(kBase + "/orders").size(), 1U);
}

TEST_F(DetailModelTest, APageRowWithoutRefundFieldsKeepsTheDetailsRefundStateOnlyWhenItMatches)
{
    // Only the detail's rows carry a refund number. After the merge, that number shows whether a
    // row came from the detail or from the page.
    Json own = plimotest::listOrder("1");
    own["refund_cent"] = 0;
    own["refund_pending"] = false;
    own["refund_status"] = "SUCCEEDED";
    own["refund_no"] = "R1";
    Json own2 = plimotest::listOrder("2");
    own2["refund_no"] = "R2";
    own2["refund_status"] = "SUCCEEDED";
    // A count of 3 with two rows listed forces the page read; order 3 is known only from the page.
    server.on("GET", kBase, Answer::envelope(plimotest::detail("101", Json::array({own, own2}), 3).dump()));
    Json rows = Json::array();
    for (const char* id : {"1", "2", "3"}) {
        rows.push_back(Json{{"id", id}, {"amount_cent", 1000}, {"status", "PAID"}});
    }
    rows[1]["status"] = "PARTIAL_REFUNDED";  // differs from the detail's own row
    server.on("GET", kBase + "/orders", Answer::envelope(Json{{"total", 3}, {"current", 1}, {"page_size", 100}, {"data", rows}}.dump()));
    runTask(model->refresh());
    // Kept in a local because orders refers into it; a reference reached through -> would not
    // prolong the life of a temporary.
    const auto shown = model->data();
    const auto& orders = shown->user.paymentRecords;
    ASSERT_EQ(orders.size(), 3U);
    EXPECT_EQ(orders[0].refundNo, QStringLiteral("R1")) << "same status, amount and refund: the detail's row";
    EXPECT_EQ(orders[1].refundNo, std::nullopt) << "a changed status: the page's row";
    EXPECT_EQ(orders[1].status, QStringLiteral("PARTIAL_REFUNDED"));
}

TEST_F(DetailModelTest, AnOlderRefreshNeverOverwritesANewerOne)
{
    Json old = plimotest::detail("101");
    old["user"]["nickname"] = "旧昵称";
    // Delays the old answer so that it arrives after the newer refresh has finished.
    server.on("GET", kBase, [old](const testsupport::RecordedRequest&) {
        Answer a = Answer::envelope(old.dump());
        a.delay = 300ms;
        return a;
    });
    auto first = model->refresh();
    // The first request must have reached the server before the answer is exchanged, or both
    // refreshes would get the new nickname.
    ASSERT_TRUE(server.waitForRequests(1));
    Json fresh = plimotest::detail("101");
    fresh["user"]["nickname"] = "新昵称";
    server.on("GET", kBase, Answer::envelope(fresh.dump()));
    runTask(model->refresh());
    EXPECT_EQ(model->data()->user.nickname, QStringLiteral("新昵称"));
    // Lets the delayed answer arrive. Without this wait the check below would prove nothing about
    // it.
    runTask(std::move(first));
    EXPECT_EQ(model->data()->user.nickname, QStringLiteral("新昵称"));
    EXPECT_EQ(aiChecks, 1) << "the stale answer reports nothing";
}

TEST_F(DetailModelTest, DisposalDuringALoadWritesNothing)
{
    serveLongHistory();
    // Replaces the two quick pages with a single slow one, leaving time to dispose while it is
    // under way.
    server.onSequence("GET", kBase + "/orders",
                      {[] {
                           Answer a = Answer::envelope(ordersPage(1001, 100, 150, 1).dump());
                           a.delay = 300ms;
                           return a;
                       }()});
    int changes = 0;
    int paymentChanges = 0;
    QObject::connect(model.get(), &PlimoUserDetailViewModel::changed, [&] { ++changes; });
    QObject::connect(&model->paymentsNotifier(), &foundation::DisposeGuard::changed, [&] { ++paymentChanges; });
    auto task = model->refresh();
    // The order request follows the detail's answer, so at this point the detail has been received
    // and only the page is outstanding.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestsTo(kBase + "/orders").size() == 1; }));
    model->dispose();
    // Read after dispose(), so a signal sent before or during disposal does not count against the
    // check.
    const int before = changes;
    runTask(std::move(task));
    // Delivers signals that are still queued, which would otherwise go unnoticed.
    testsupport::drainEvents();
    EXPECT_EQ(changes, before);
    EXPECT_EQ(paymentChanges, 0);
    EXPECT_EQ(model->data(), std::nullopt);
    EXPECT_EQ(server.requestsTo(kBase + "/orders").size(), 1U) << "no second page is asked for";
}

TEST_F(DetailModelTest, WithoutTheReadRightNothingIsSent)
{
    model = make(false);
    runTask(model->refresh());
    // The text comes from the model itself, since no request was made that could have failed.
    EXPECT_EQ(model->error(), QStringLiteral("当前角色没有普丽摩用户查看权限"));
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(DetailModelTest, TheDetailOfAnotherUserIsRefused)
{
    // The server answers the request for user 101 with user 102; the ids are compared and nothing
    // of the wrong user is kept.
    server.on("GET", kBase, Answer::envelope(plimotest::detail("102").dump()));
    runTask(model->refresh());
    EXPECT_EQ(model->error(), QStringLiteral("请联系管理员"));
    EXPECT_EQ(model->data(), std::nullopt);
}

TEST_F(DetailModelTest, InviteesStartOnPageOneWithTwentyRows)
{
    // 41 invitees at 20 a page make pages of 20, 20 and 1, hence a last page of 3. The null
    // bound_at shows that an invitee without that time is still accepted.
    server.on("GET", kBase + "/invitees",
              Answer::envelope(Json{{"total", 41}, {"current", 1}, {"page_size", 20},
                                    {"data", Json::array({Json{{"id", "301"}, {"nickname", "阿青"}, {"source_type", "SHARE"}, {"bound_at", nullptr}}})}}
                                   .dump()));
    auto invitees = model->invitees();
    runTask(invitees->refresh());
    EXPECT_EQ(server.requestsTo(kBase + "/invitees")[0].rawQuery, "page_no=1&page_size=20");
    EXPECT_EQ(invitees->lastPage(), 3);
    EXPECT_EQ(invitees->data()->data.at(0).nickname, QStringLiteral("阿青"));
}

} // namespace
