// The flow lists and the flow detail against a scripted loopback server:
// the page check, reloads that keep their length, stale answers, ledgers
// that change under a list, the filter after a new channel account, and the
// detail's way back through related flows.

#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"

#include "foundation/core/api_client.h"
#include "foundation/core/format_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace finance;
using foundation::Json;
using testsupport::Answer;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

// Builds the fields a flow needs in a list answer. The id is repeated in the title, so a test can
// tell from either one which flow it got; the detail server further down adds its own fields to
// the same row.
Json row(const std::string& id)
{
    return {{"id", id},
            {"finance_type", "INCOME"},
            {"title", "流水 " + id},
            {"amount", 100},
            {"payment_channel", "WXPAY"},
            {"paid_at", "2026-03-01T02:00:00.000Z"},
            {"updated_at", "2026-03-01T02:00:00.000Z"}};
}

// Goes through fromJson, so the page check works on items parsed from the same JSON that the
// scripted server sends.
FinanceFlowSummary summary(const std::string& id)
{
    return FinanceFlowSummary::fromJson(row(id));
}

// Ids run from `from` upwards without gaps: summaries(11, 10) holds 11 to 20, which is page 2 at
// ten a page.
QList<FinanceFlowSummary> summaries(int from, int count)
{
    QList<FinanceFlowSummary> out;
    for (int i = 0; i < count; ++i) {
        out.append(summary(std::to_string(from + i)));
    }
    return out;
}

// The total, number and size are taken as given and not worked out from the items, so a case can
// build a page that contradicts itself.
FinancePage<FinanceFlowSummary> pageOf(QList<FinanceFlowSummary> items, std::int64_t total, std::int64_t no,
                                       std::int64_t size = 10)
{
    return {std::move(items), total, no, size};
}

// A failure with a readable message in its body. Unlike a page that does not fit, it must not set
// off a full reload, and its message is expected in loadMoreError as it stands.
Answer devFailureAnswer()
{
    return Answer::json(500, R"({"code":500,"message":"服务繁忙","data":null})");
}

// A ledger of `count` flows with ids 1..count, paged as the server pages it.
struct Ledger {
    // Guards count, firstId and next: the tests change them while the server's handler may be
    // reading them.
    std::mutex mutex;
    int count = 0;
    // Moving this changes the id of each row but not the total, so two answers of equal shape can
    // be told apart.
    int firstId = 1;
    // Answers the next list request in place of the ledger, once.
    std::optional<Answer> next;

    Answer answer(const RecordedRequest& request)
    {
        std::lock_guard lock(mutex);
        // Cleared as it is used, so the request after a scripted failure gets the ledger again.
        // The retry tests depend on that.
        if (next) {
            Answer scripted = *next;
            next.reset();
            return scripted;
        }
        const long long no = std::stoll(request.queryValue("page_no").value_or("1"));
        const long long size = std::stoll(request.queryValue("page_size").value_or("10"));
        Json items = Json::array();
        // With 25 flows and size 10, page 3 covers i from 20 to 24 and so ids 21 to 25. A page
        // past the end comes back empty but still carries the real total.
        for (long long i = (no - 1) * size; i < no * size && i < count; ++i) {
            items.push_back(row(std::to_string(firstId + i)));
        }
        // The page number and size are echoed from the request, because the page check compares
        // them with what was asked for.
        const Json data = {{"items", items}, {"total", count}, {"page_no", no}, {"page_size", size}};
        return Answer::envelope(data.dump());
    }
};

struct FlowsTest : ::testing::Test {
    FlowsTest()
    {
        server.on("GET", "/api/finance/flows", [this](const RecordedRequest& r) { return ledger.answer(r); });
        query.startDate = QStringLiteral("2026-01-01");
        query.endDate = QStringLiteral("2026-12-31");
        query.side = QStringLiteral("INCOME");
    }
    ~FlowsTest() override
    {
        // The list exists only once a test has called make(). It is disposed here, while the
        // repository, the server and the members its callbacks use are still alive.
        if (list) {
            list->dispose();
        }
    }

    // Assigning the new list destroys the earlier one, so a reference from a previous call must
    // not be used afterwards. The callbacks reach the list through the fixture and so act on the
    // current one.
    FinanceFlowsViewModel& make()
    {
        list = std::make_unique<FinanceFlowsViewModel>(
            repository, query, true,
            [this](bool preservePosition) -> QCoro::Task<void> {
                // Stands in for the owner that reloads everything: it notes the flag it was given
                // and then reloads this list, so the tests see both the request for a reload and
                // its effect.
                refreshAll.push_back(preservePosition);
                return list->refresh(preservePosition);
            },
            [this] { ++closed; });
        return *list;
    }
    // Changes the ledger behind the list's back. The list keeps its earlier total until its next
    // answer arrives.
    void setLedger(int count)
    {
        std::lock_guard lock(ledger.mutex);
        ledger.count = count;
    }
    // Replaces the answer to the next list request only. Script it right before the call under
    // test, since whichever list request comes first uses it up.
    void script(Answer answer)
    {
        std::lock_guard lock(ledger.mutex);
        ledger.next = std::move(answer);
    }
    std::vector<RecordedRequest> listRequests() const { return server.requestsTo("/api/finance/flows"); }
    // A missing parameter becomes an empty string, not the server's default, so a request that
    // leaves out its paging fails the comparison.
    static std::pair<std::string, std::string> paging(const RecordedRequest& r)
    {
        return {r.queryValue("page_no").value_or(""), r.queryValue("page_size").value_or("")};
    }
    // Starts over at page 1 and scrolls on. Asking for more pages than exist is fine:
    // loadUpTo(100) on 37 flows ends after 4 pages, when hasMore turns false. Use it with pages
    // that load, as the loop ends only by reaching the page count or the end.
    void loadUpTo(int pages)
    {
        runTask(list->refresh());
        while (list->pages() < pages && list->hasMore()) {
            runTask(list->loadMore());
        }
    }

    // The order of the members matters: api reads the server's origin while it is being
    // constructed, and the repository is built from api.
    testsupport::LoopbackServer server;
    Ledger ledger;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceQuery query;
    std::unique_ptr<FinanceFlowsViewModel> list;
    // One entry for each time the list asked for a full reload, holding the preservePosition flag
    // it passed.
    std::vector<bool> refreshAll;
    int closed = 0;
};

} // namespace

TEST(FinancePageCheck, AcceptsOnlyPagesThatFitTheRequestAndTheLoadedItems)
{
    // `collected` and `earlierTotal` are what the list already holds before the answer arrives; a
    // first page has no items and no earlier total.
    struct Case {
        const char* name;
        FinancePage<FinanceFlowSummary> answer;
        std::int64_t pageNo;
        QList<FinanceFlowSummary> collected;
        std::optional<std::int64_t> earlierTotal;
        bool accepted;
    };
    // Seven items of 30 are refused because page 1 should have held ten, while seven of seven are
    // accepted as the end of the list. Ids 10 to 19 after 1 to 10 overlap in one id, as happens
    // when a new flow pushes the rest down between two requests.
    const std::vector<Case> cases = {
        {"a full first page", pageOf(summaries(1, 10), 25, 1), 1, {}, std::nullopt, true},
        {"a total that changed since the first page", pageOf(summaries(11, 10), 24, 2), 2, summaries(1, 10), 25, false},
        {"another page number than asked for", pageOf(summaries(21, 10), 30, 2), 3, summaries(1, 20), 30, false},
        {"another page size than asked for", pageOf(summaries(1, 10), 30, 1, 20), 1, {}, std::nullopt, false},
        {"a short page before the end", pageOf(summaries(1, 7), 30, 1), 1, {}, std::nullopt, false},
        {"a short page that ends the list", pageOf(summaries(1, 7), 7, 1), 1, {}, std::nullopt, true},
        {"more items than the total", pageOf(summaries(1, 10), 9, 1), 1, {}, std::nullopt, false},
        {"more items than the page size", pageOf(summaries(1, 11), 30, 1), 1, {}, std::nullopt, false},
        {"an id already loaded", pageOf(summaries(10, 10), 30, 2), 2, summaries(1, 10), 30, false},
        {"an id twice in the answer", pageOf(summaries(1, 9) + summaries(1, 1), 30, 1), 1, {}, std::nullopt, false},
        {"an empty list", pageOf({}, 0, 1), 1, {}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted) {
            EXPECT_NO_THROW(FinanceFlowsViewModel::_validatePage(c.answer, c.pageNo, c.collected, c.earlierTotal));
        } else {
            // Caught by hand because the message is checked as well as the type. An answer that is
            // wrongly accepted reaches ADD_FAILURE.
            try {
                FinanceFlowsViewModel::_validatePage(c.answer, c.pageNo, c.collected, c.earlierTotal);
                ADD_FAILURE() << "accepted";
            } catch (const foundation::FormatFailure& failure) {
                // This is the failure's own text. The list does not show it: the tests below
                // expect a different message in error() for such a page.
                EXPECT_EQ(failure.message(), QStringLiteral("列表分页数据已变化，请重新加载"));
            }
        }
    }
}

TEST_F(FlowsTest, ReloadsKeepTheirLengthInAsFewRequestsAsPossible)
{
    // `reload` lists the page number and size of each request that the reload may send, in order.
    struct Case {
        int ledger;
        int scrolledTo;
        std::vector<std::pair<std::string, std::string>> reload;
    };
    // 37 flows fill four pages of ten, so a single request for 40 covers them. 230 flows fill 23
    // pages, which go out as three requests of 100, the last one bringing 30.
    for (const Case& c : std::vector<Case>{{37, 37, {{"1", "40"}}},
                                           {230, 230, {{"1", "100"}, {"2", "100"}, {"3", "100"}}}}) {
        SCOPED_TRACE(c.ledger);
        setLedger(c.ledger);
        auto& flows = make();
        loadUpTo(100);
        ASSERT_EQ(flows.items().size(), c.scrolledTo);
        // Scrolling has already sent many requests; those from this index on belong to the reload.
        const std::size_t before = listRequests().size();

        runTask(flows.refresh(true));
        const auto sent = listRequests();
        std::vector<std::pair<std::string, std::string>> reload;
        for (std::size_t i = before; i < sent.size(); ++i) {
            reload.push_back(paging(sent[i]));
        }
        EXPECT_EQ(reload, c.reload);
        EXPECT_EQ(flows.items().size(), c.scrolledTo);
        // Pages are still counted in tens, whatever size the reload asked for: (37 + 9) / 10 is 4
        // and (230 + 9) / 10 is 23. Otherwise the next loadMore would ask for the wrong page.
        EXPECT_EQ(flows.pages(), (c.scrolledTo + 9) / 10);
        EXPECT_FALSE(flows.hasMore());
        EXPECT_EQ(flows.error(), std::nullopt);
        // The next round's make() destroys this list, so it is disposed first, as the fixture does
        // for the last one.
        list->dispose();
    }
}

TEST_F(FlowsTest, APreservedReloadFollowsALedgerThatShrankAndAPlainOneStartsOver)
{
    setLedger(40);
    auto& flows = make();
    loadUpTo(3);
    ASSERT_EQ(flows.pages(), 3);
    const auto scroll = flows.scrollVersion();

    // The list holds 30 rows of 40. The reload asks for those 30 at once and gets the 12 that are
    // left, which make two pages of ten.
    setLedger(12);
    runTask(flows.refresh(true));
    EXPECT_EQ(paging(listRequests().back()), std::make_pair(std::string("1"), std::string("30")));
    EXPECT_EQ(flows.pages(), 2);
    EXPECT_EQ(flows.page()->total, 12);
    EXPECT_EQ(flows.items().size(), 12);
    EXPECT_EQ(flows.scrollVersion(), scroll);  // the card keeps its place

    runTask(flows.refresh());
    EXPECT_EQ(paging(listRequests().back()), std::make_pair(std::string("1"), std::string("10")));
    EXPECT_EQ(flows.items().size(), 10);
    // A plain reload moves scrollVersion up to the new generation, which marks the scroll position
    // as reset; the preserved one above left it alone.
    EXPECT_EQ(flows.scrollVersion(), flows.generation());
}

TEST_F(FlowsTest, AStaleAnswerIsDroppedAndTheSearchSendsTheTrimmedKeyword)
{
    setLedger(15);
    auto& flows = make();
    // The first load answers late, after the search has started and ended.
    server.on("GET", "/api/finance/flows", [this](const RecordedRequest& r) {
        Answer answer = ledger.answer(r);
        if (!r.queryValue("keyword")) {
            answer.delay = std::chrono::milliseconds(300);
        }
        return answer;
    });
    // A QCoro task starts when it is called, so the first load is under way while the test goes on
    // without awaiting it.
    auto first = flows.refresh();
    // The first request must have reached the server before the search starts, or there would be
    // no older answer to drop.
    ASSERT_TRUE(server.waitForRequests(1));
    {
        std::lock_guard lock(ledger.mutex);
        // The search now gets ids from 500 on, whereas an answer built before this point starts at
        // 1.
        ledger.firstId = 500;
    }
    runTask(flows.search(QStringLiteral("  abc ")));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(listRequests().back().queryValue("keyword"), std::optional<std::string>("abc"));
    EXPECT_EQ(flows.query().keyword, QStringLiteral("abc"));
    ASSERT_EQ(flows.items().size(), 10);
    // Awaited only after the search has finished, so the delayed answer arrives last. The rows
    // must still be the search's, and loading must not be left on.
    runTask(std::move(first));
    EXPECT_EQ(flows.items().front().id.value(), QStringLiteral("500"));
    EXPECT_FALSE(flows.loading());
}

TEST_F(FlowsTest, MalformedOrUnfittingAnswersReadAsContactTheAdministrator)
{
    auto& flows = make();
    setLedger(20);
    struct Case {
        const char* name;
        std::string data;
    };
    // The first and third answers fail while being parsed, the second in the page check. The user
    // sees the same message for them.
    const std::vector<Case> cases = {
        {"an item without its id", R"({"items":[{"title":"x"}],"total":1,"page_no":1,"page_size":10})"},
        {"another page number", R"({"items":[],"total":0,"page_no":2,"page_size":10})"},
        {"an items member that is no list", R"({"items":{},"total":0,"page_no":1,"page_size":10})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(Answer::envelope(c.data));
        runTask(flows.refresh());
        EXPECT_EQ(flows.error(), QStringLiteral("请联系管理员"));
        // A plain reload starts from nothing, so a failure leaves no page behind.
        EXPECT_EQ(flows.page(), std::nullopt);
        EXPECT_FALSE(flows.loading());
    }
    // A reload that keeps its page keeps the old rows beside the error.
    runTask(flows.refresh());
    ASSERT_EQ(flows.items().size(), 10);
    // No items although the total says 3: a short page before the end, which the page check
    // refuses.
    script(Answer::envelope(R"({"items":[],"total":3,"page_no":1,"page_size":10})"));
    runTask(flows.refresh(true));
    EXPECT_EQ(flows.error(), QStringLiteral("请联系管理员"));
    EXPECT_EQ(flows.items().size(), 10);

    // Now next pages are refused; the retry reloads in place.
    const std::size_t before = listRequests().size();
    runTask(flows.loadMore());
    EXPECT_EQ(listRequests().size(), before);
    runTask(flows.retryLoadMore());
    // Page 1 shows that the retry repeated the failed reload; page 2 would have continued from
    // rows that may be out of date.
    EXPECT_EQ(paging(listRequests().back()), std::make_pair(std::string("1"), std::string("10")));
    EXPECT_EQ(flows.error(), std::nullopt);
    EXPECT_EQ(flows.items().size(), 10);
}

TEST_F(FlowsTest, ANextPageThatNoLongerFitsReloadsEverythingWhileOtherFailuresWaitForARetry)
{
    setLedger(25);
    auto& flows = make();
    runTask(flows.refresh());
    // Page 1 was loaded with a total of 25, so a page 2 that reports 24 cannot be joined to it.
    setLedger(24);  // a flow went away: page 2 reports another total
    runTask(flows.loadMore());
    // The flag is false, so the reload starts over. That leaves ten rows and the new total of 24,
    // with no error to show.
    ASSERT_EQ(refreshAll, std::vector<bool>{false});
    EXPECT_FALSE(flows.loadingMore());
    EXPECT_EQ(flows.loadMoreError(), std::nullopt);
    EXPECT_EQ(flows.items().size(), 10);
    EXPECT_EQ(flows.page()->total, 24);

    script(devFailureAnswer());
    runTask(flows.loadMore());
    // Still one reload: a server failure says nothing about a changed ledger, so the rows stay and
    // the error waits beside them.
    EXPECT_EQ(refreshAll.size(), 1u);
    EXPECT_EQ(flows.loadMoreError(), QStringLiteral("服务繁忙"));
    // The scripted failure is used up, so the same page 2 now loads and brings the list to 20
    // rows.
    runTask(flows.retryLoadMore());
    EXPECT_EQ(flows.loadMoreError(), std::nullopt);
    EXPECT_EQ(flows.items().size(), 20);
    EXPECT_EQ(flows.pages(), 2);
}

// A server whose page 2 never fits: one reload for what may be a change of
// the ledger, then the list stops loading more and shows the failure, until
// the user asks again.
TEST_F(FlowsTest, APageThatStillDoesNotFitAfterTheReloadStopsLoadingMore)
{
    setLedger(25);
    server.on("GET", "/api/finance/flows", [this](const RecordedRequest& r) {
        Answer answer = ledger.answer(r);
        // Only page 2 is altered. Page 1 keeps saying 25, so each reload restores a total that the
        // next page 2 contradicts again.
        if (r.queryValue("page_no") == "2") {
            Json data = Json::parse(answer.body)["data"];
            data["total"] = 24;
            answer = Answer::envelope(data.dump());
        }
        return answer;
    });
    auto& flows = make();
    runTask(flows.refresh());
    runTask(flows.loadMore());
    // The first misfit is treated as a changed ledger and answered with a reload, without an
    // error.
    ASSERT_EQ(refreshAll, std::vector<bool>{false});
    EXPECT_EQ(flows.loadMoreError(), std::nullopt);

    // The second misfit follows straight after that reload, so another one would not help. Without
    // this stop, the list and the server would go round in circles.
    runTask(flows.loadMore());
    EXPECT_EQ(refreshAll.size(), 1u);
    EXPECT_EQ(flows.loadMoreError(), QStringLiteral("请联系管理员"));
    EXPECT_EQ(flows.items().size(), 10);
    EXPECT_FALSE(flows.loadingMore());
    // With the failure showing, a further loadMore, such as one caused by scrolling, must not
    // start another reload.
    runTask(flows.loadMore());
    EXPECT_EQ(refreshAll.size(), 1u);

    // A retry gets one more reload, then stops again.
    runTask(flows.retryLoadMore());
    EXPECT_EQ(refreshAll.size(), 2u);
    runTask(flows.loadMore());
    EXPECT_EQ(refreshAll.size(), 2u);
    EXPECT_EQ(flows.loadMoreError(), QStringLiteral("请联系管理员"));

    // A new search is a new list: its first misfit reloads again.
    runTask(flows.search(QStringLiteral("流水")));
    runTask(flows.loadMore());
    EXPECT_EQ(refreshAll.size(), 3u);
    EXPECT_EQ(flows.loadMoreError(), std::nullopt);
}

TEST_F(FlowsTest, APeriodRestartsSilentlyAndFiltersKeepTheirStatusesApart)
{
    setLedger(30);
    auto& flows = make();
    loadUpTo(2);
    FinanceQuery period;
    period.startDate = QStringLiteral("2026-03-01");
    period.endDate = QStringLiteral("2026-03-31");
    // Set so the test can show that setPeriod takes the dates and not the keyword.
    period.keyword = QStringLiteral("ignored");
    int notified = 0;
    QObject::connect(&flows, &foundation::DisposeGuard::changed, [&notified] { ++notified; });
    // Signals from the loading above may still be waiting in the event loop. They are delivered
    // before the counter is reset, so that what is counted later comes from setPeriod.
    testsupport::drainEvents();
    notified = 0;
    const std::size_t before = listRequests().size();
    flows.setPeriod(period);
    testsupport::drainEvents();
    // Neither a signal nor a request: setPeriod only resets the state, and the rows come back with
    // the next load, here the one that filter() starts.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(listRequests().size(), before);
    EXPECT_EQ(flows.page(), std::nullopt);
    EXPECT_EQ(flows.pages(), 0);
    EXPECT_EQ(flows.scrollVersion(), flows.generation());
    EXPECT_EQ(flows.query().startDate, QStringLiteral("2026-03-01"));
    // The period passed in has no side; the list keeps its own.
    EXPECT_EQ(flows.query().side, QStringLiteral("INCOME"));
    EXPECT_EQ(flows.query().keyword, QString());

    FinanceFlowFilter choice;
    choice.categoryIds = {DomainId(QStringLiteral("6205"))};
    choice.categoryLabels = {QStringLiteral("会员订阅")};
    // An empty value is a choice of its own and is sent as an empty invoice_status. Reimbursement,
    // which is not set at all, is left out of the request.
    choice.invoice = QString();  // not filled in
    choice.tax = QStringLiteral("PENDING");
    runTask(flows.filter(choice));
    EXPECT_EQ(closed, 1);
    const auto sent = listRequests().back();
    EXPECT_EQ(sent.queryValue("category_ids"), std::optional<std::string>("6205"));
    EXPECT_EQ(sent.queryValue("invoice_status"), std::optional<std::string>(""));
    EXPECT_EQ(sent.queryValue("tax_status"), std::optional<std::string>("PENDING"));
    EXPECT_EQ(sent.queryValue("reimbursement_status"), std::nullopt);
    // The filter is added to the period set before and does not replace it.
    EXPECT_EQ(sent.queryValue("start_date"), std::optional<std::string>("2026-03-01"));
}

TEST_F(FlowsTest, ANewChannelAccountTakesThePlaceOfTheFlowsRawAccountInTheFilter)
{
    setLedger(5);
    auto& flows = make();
    // The account id is given only for an option that stands for a channel account; the raw ones
    // are known by their key alone.
    const auto option = [](const char* key, const char* type, const char* party, const char* number,
                           std::optional<const char*> accountId = std::nullopt) {
        FinanceChannelFilterOption o;
        o.accountKey = QString::fromUtf8(key);
        o.channelType = QString::fromUtf8(type);
        o.partyName = QString::fromUtf8(party);
        o.accountNo = QString::fromUtf8(number);
        if (accountId) {
            o.channelAccountId = DomainId(QString::fromUtf8(*accountId));
        }
        return o;
    };
    const auto raw = option("raw-1", "WXPAY", "苏州栎川", "160123");
    const auto other = option("raw-2", "BANK", "王晓明", "6222");
    const auto gone = option("raw-3", "ALIPAY", "张伟", "z@x");
    FinanceFlowFilter choice;
    choice.channelAccounts = {raw, other, gone};
    runTask(flows.filter(choice));

    // Same channel, party and number as raw-1 but under a new key and with an account id. Those
    // three values tie the two together, as the keys differ.
    auto linked = option("acct-77", "WXPAY", "苏州栎川", "160123", "77");
    auto freshOther = other;
    freshOther.shortName = QStringLiteral("基本户");
    FinanceFlowSummary source = summary("9");
    source.paymentChannel = QStringLiteral("WXPAY");
    // The spaces around the name and after the number are deliberate: the match has to hold in
    // spite of them.
    source.ownName = QStringLiteral(" 苏州栎川 ");
    source.ownNumber = QStringLiteral("160123 ");
    source.recordType = QStringLiteral("INCOME");
    int lookups = 0;
    // The lambda is a coroutine and reads its captures through the closure, so `lookup` is a named
    // variable that outlives the task.
    const FinanceFlowsViewModel::FilterLookup lookup = [&](QString side) -> QCoro::Task<QList<FinanceChannelFilterOption>> {
        ++lookups;
        EXPECT_EQ(side, QStringLiteral("INCOME"));
        // Returned in another order than the selection and without raw-3. The result must follow
        // the selection's order and keep the option the lookup no longer knows.
        co_return QList<FinanceChannelFilterOption>{freshOther, linked};
    };
    runTask(flows.refreshAfterAccountChange(lookup, source, DomainId(QStringLiteral("77")), std::nullopt));
    EXPECT_EQ(lookups, 1);
    QStringList keys;
    for (const auto& o : flows.query().channelAccounts) {
        keys << o.accountKey;
    }
    // The raw choice gave way to the new account; the unknown one stays as it was.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("acct-77"), QStringLiteral("raw-2"), QStringLiteral("raw-3")}));
    // An option whose key is still known is replaced by its fresh copy, so a changed short name
    // shows up.
    EXPECT_EQ(flows.query().channelAccounts[1].shortName, QStringLiteral("基本户"));
    EXPECT_EQ(listRequests().back().queryValue("channel_account_keys"),
              std::optional<std::string>("acct-77,raw-2,raw-3"));

    // A failing lookup keeps the selection and still reloads in place.
    const std::size_t before = listRequests().size();
    // The co_return is not reached, but it makes the lambda a coroutine: the failure then surfaces
    // when the task is awaited and not from the call itself.
    const FinanceFlowsViewModel::FilterLookup failing = [](QString) -> QCoro::Task<QList<FinanceChannelFilterOption>> {
        throw foundation::ApiFailure(QStringLiteral("无法连接服务，请检查网络和后端地址"));
        co_return {};
    };
    runTask(flows.refreshAfterAccountChange(failing, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(flows.query().channelAccounts.size(), 3);
    EXPECT_EQ(listRequests().size(), before + 1);
}

namespace {

struct DetailTest : ::testing::Test {
    DetailTest()
    {
        // Answers for whatever id ends the path, so each test can open flows without setting them
        // up, and adds fields that the list rows do not carry.
        server.onPrefix("GET", "/api/finance/flows/", [](const RecordedRequest& r) {
            const std::string id = r.path.substr(std::string("/api/finance/flows/").size());
            Json flow = row(id);
            flow["tenant_id"] = "20001";
            flow["invoice_asset_ids"] = Json::array();
            flow["created_at"] = "2026-03-01T02:00:00.000Z";
            return Answer::envelope(flow.dump());
        });
    }
    ~DetailTest() override { detail.dispose(); }
    std::size_t detailRequests() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests()) {
            // rfind from position 0 finds the prefix only at the start of the path, so this counts
            // requests for single flows.
            n += r.path.rfind("/api/finance/flows/", 0) == 0 ? 1 : 0;
        }
        return n;
    }
    static DomainId id(const char* text) { return DomainId(QString::fromLatin1(text)); }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    // A clock set by hand, which moves only when a test changes it, so the age of the cache can be
    // tested without waiting. It stands before `detail`, whose clock function reads it.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    FinanceDetailViewModel detail{repository, id("1"), {[this] { return now; }, {}}};
};

} // namespace

TEST_F(DetailTest, MovesThroughRelatedFlowsAndBackFromItsCache)
{
    runTask(detail.refresh());
    ASSERT_TRUE(detail.data());
    EXPECT_EQ(detail.data()->title, QStringLiteral("流水 1"));
    EXPECT_FALSE(detail.canGoBack());

    runTask(detail.showRecord(id("2")));
    runTask(detail.showRecord(id("3")));
    // Going to the flow just before the current one counts as a step back: 1, 2, 3 becomes 1, 2
    // and not 1, 2, 3, 2. Three flows were opened for the first time, hence three requests.
    runTask(detail.showRecord(id("2")));  // back where it came from
    EXPECT_EQ(detail.history(), (QList<DomainId>{id("1"), id("2")}));
    EXPECT_EQ(detail.data()->id, id("2"));
    EXPECT_EQ(detailRequests(), 3u);

    runTask(detail.showRecord(id("2")));  // the flow shown: nothing
    runTask(detail.back());
    EXPECT_EQ(detail.flowId(), id("1"));
    EXPECT_EQ(detail.data()->id, id("1"));
    EXPECT_EQ(detailRequests(), 3u);  // A and B came from the cache
    // Already at the first flow, so there is nothing to go back to and the history keeps its one
    // entry.
    runTask(detail.back());
    EXPECT_EQ(detail.history(), QList<DomainId>{id("1")});

    // After a minute the cache is stale; a refresh always asks the server.
    now += std::chrono::seconds(61);
    // Flow 3 was loaded 61 seconds ago by the test's clock, so its cached copy no longer counts
    // and a fourth request goes out.
    runTask(detail.showRecord(id("3")));
    EXPECT_EQ(detailRequests(), 4u);
    // Flow 3 has just been loaded and is still fresh, yet refresh() goes past the cache.
    runTask(detail.refresh());
    EXPECT_EQ(detailRequests(), 5u);
}
