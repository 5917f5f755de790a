// The finance page's state on an injected clock against a scripted loopback
// server: the period, the trend ranges, the granularity, the refusals, the
// frequent counterparty accounts and the move of locally kept icons.

#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/api_client.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace finance;
using foundation::Json;
using testsupport::Answer;
using testsupport::RecordedRequest;
using testsupport::runTask;

namespace {

// Turns a Shanghai wall-clock time into an instant. The default hour is noon, which is 04:00 UTC,
// so the calendar day is the same in both zones unless a test passes another hour.
foundation::Instant shanghai(int year, int month, int day, int hour = 12)
{
    return foundation::AppTime::fromWallTime({year, month, day, hour, 0, 0, 0, 0});
}

// A draft store held in a map. It counts the calls made through the interface, while tests reach
// into the map directly to seed or inspect it without moving those counters.
class MemoryStore final : public FinanceDraftStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        // The hook runs before the lookup and gets the number of this read, counted from 1, so a
        // change it makes to the map is already seen by the same read.
        if (onRead) {
            onRead(reads);
        }
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(QString key, QString text) override
    {
        ++writes;
        values[key] = text;
        co_return;
    }
    // Counts the call even when the key is absent, so a count of 0 proves that no removal was
    // attempted.
    QCoro::Task<void> remove(QString key) override
    {
        ++removes;
        values.erase(key);
        co_return;
    }

    std::map<QString, QString> values;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    std::function<void(int)> onRead;
};

// An empty page that echoes the requested page number and size, so the answer matches the request
// whatever paging the list uses. Without those parameters it answers page 1 with size 10.
Json emptyPage(const RecordedRequest& r)
{
    return {{"items", Json::array()},
            {"total", 0},
            {"page_no", std::stoll(r.queryValue("page_no").value_or("1"))},
            {"page_size", std::stoll(r.queryValue("page_size").value_or("10"))}};
}

// Gives each test a server that answers the page's basic requests, plus the clock, the store and
// the icon catalog. A test adds the routes it needs, then calls make() and drives the model it
// returns.
struct FinanceTest : ::testing::Test {
    FinanceTest()
    {
        server.on("GET", "/api/finance/flows",
                  [](const RecordedRequest& r) { return Answer::envelope(emptyPage(r).dump()); });
        // Echoes the requested range and returns fixed amounts that agree with each other: 300 in
        // less 100 out is 200 net.
        server.on("GET", "/api/finance/overview", [](const RecordedRequest& r) {
            const Json data = {{"start_date", r.queryValue("start_date").value_or("")},
                               {"end_date", r.queryValue("end_date").value_or("")},
                               {"currency", "CNY"},
                               {"cash_in_cent", 300},
                               {"cash_out_cent", 100},
                               {"net_cashflow_cent", 200}};
            return Answer::envelope(data.dump());
        });
        server.on("GET", "/api/finance/trends", [](const RecordedRequest& r) {
            const Json data = {{"start_date", r.queryValue("start_date").value_or("")},
                               {"end_date", r.queryValue("end_date").value_or("")},
                               {"granularity", r.queryValue("granularity").value_or("")},
                               {"points", Json::array()}};
            return Answer::envelope(data.dump());
        });
        // The library starts with these two icons, so a catalog size of 2 in the icon tests means
        // that nothing was added.
        server.on("GET", "/api/finance/icons", [](const RecordedRequest&) {
            return Answer::envelope(R"([{"id":"9101","url":"http://x/9101.png"},{"id":"9102","url":"http://x/9102.png"}])");
        });
    }
    // The model goes first because it holds a pointer to the catalog. A test that never called
    // make() has no model, hence the check.
    ~FinanceTest() override
    {
        if (model) {
            model->dispose();
        }
        catalog.dispose();
    }

    // Builds a new model in place of the last one, so a reference from an earlier make() dangles
    // once this returns. The rights default to full, and the clock callback reads the fixture's
    // current time at each call, which lets a test change the date.
    FinanceViewModel& make(bool canRead = true, bool canWrite = true, QString scope = QStringLiteral("20001.10001"),
                           bool canManageChannelAccounts = true)
    {
        FinanceViewModel::Options options;
        options.now = [this] { return now; };
        model = std::make_unique<FinanceViewModel>(repository, canManageChannelAccounts, canWrite, canRead, scope,
                                                   store, nullptr, &catalog, [this] { ++updated; }, options);
        return *model;
    }
    std::vector<RecordedRequest> to(const std::string& path) const { return server.requestsTo(path); }
    // The date range of the newest request to a path, or two empty strings when nothing was sent
    // there. A step that sends nothing therefore leaves the former range as the result.
    std::pair<std::string, std::string> lastRange(const std::string& path) const
    {
        const auto sent = to(path);
        if (sent.empty()) {
            return {};
        }
        return {sent.back().queryValue("start_date").value_or(""), sent.back().queryValue("end_date").value_or("")};
    }

    // Each member down to the catalog is built from one above it. The model comes after them and
    // the store, so it is destroyed before anything it refers to.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    MemoryStore store;
    foundation::Instant now = shanghai(2026, 5, 20);
    std::unique_ptr<FinanceViewModel> model;
    int updated = 0;
};

} // namespace

TEST_F(FinanceTest, ThePeriodStaysAtOrBeforeTheBusinessTodayAndAlwaysCoversWholeMonthsOrDays)
{
    auto& m = make();
    EXPECT_EQ(m.year(), 2026);
    // The period and the sides of the two lists are set by the constructor, before initialize()
    // sends anything.
    EXPECT_EQ(m.query().startDate, QStringLiteral("2026-01-01"));
    EXPECT_EQ(m.income()->query().side, QStringLiteral("INCOME"));
    EXPECT_EQ(m.expense()->query().side, QStringLiteral("OUTCOME"));
    runTask(m.initialize());
    EXPECT_EQ(lastRange("/api/finance/overview"), std::make_pair(std::string("2026-01-01"), std::string("2026-12-31")));

    // A month or day of 0 means that none is chosen, so the range covers the whole year or the
    // whole month.
    struct Step {
        const char* name;
        std::function<QCoro::Task<void>(FinanceViewModel&)> run;
        int year, month, day;
        const char* start;
        const char* end;
    };
    // The steps share one model and each starts from the state the last one left, so their order
    // matters. For example, 2026-05-20 moved to 2025 becomes May 2025 with the day dropped; then
    // December 2025 moved back to 2026 is capped at May. Refused steps repeat the values of the
    // step before.
    const std::vector<Step> steps = {
        {"the current month", [](auto& v) { return v.selectMonth(5); }, 2026, 5, 0, "2026-05-01", "2026-05-31"},
        {"today", [](auto& v) { return v.selectDay(20); }, 2026, 5, 20, "2026-05-20", "2026-05-20"},
        {"a day after today", [](auto& v) { return v.selectDay(21); }, 2026, 5, 20, "2026-05-20", "2026-05-20"},
        {"a month after this one", [](auto& v) { return v.selectMonth(6); }, 2026, 5, 20, "2026-05-20", "2026-05-20"},
        {"a past year keeps the month", [](auto& v) { return v.selectYear(2025); }, 2025, 5, 0, "2025-05-01",
         "2025-05-31"},
        {"December of last year", [](auto& v) { return v.selectMonth(12); }, 2025, 12, 0, "2025-12-01", "2025-12-31"},
        {"back to this year caps the month", [](auto& v) { return v.selectYear(2026); }, 2026, 5, 0, "2026-05-01",
         "2026-05-31"},
        {"a future year", [](auto& v) { return v.selectYear(2027); }, 2026, 5, 0, "2026-05-01", "2026-05-31"},
        {"a year before 2000", [](auto& v) { return v.selectYear(1999); }, 2026, 5, 0, "2026-05-01", "2026-05-31"},
        {"the whole year", [](auto& v) { return v.selectMonth(std::nullopt); }, 2026, 0, 0, "2026-01-01",
         "2026-12-31"},
        {"a day while the whole year is chosen", [](auto& v) { return v.selectDay(3); }, 2026, 0, 0, "2026-01-01",
         "2026-12-31"},
        {"day 31 of a 30-day month", [](auto& v) { return v.period(31, 4, 2026); }, 2026, 4, 30, "2026-04-30",
         "2026-04-30"},
        {"a period in 1999", [](auto& v) { return v.period(0, 0, 1999); }, 2026, 4, 30, "2026-04-30", "2026-04-30"},
        {"a period in 2101", [](auto& v) { return v.period(0, 0, 2101); }, 2026, 4, 30, "2026-04-30", "2026-04-30"},
        {"a whole month of a past year", [](auto& v) { return v.period(0, 2, 2024); }, 2024, 2, 0, "2024-02-01",
         "2024-02-29"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        runTask(step.run(m));
        EXPECT_EQ(std::make_tuple(m.year(), m.month(), m.day()), std::make_tuple(step.year, step.month, step.day));
        const auto range = std::make_pair(std::string(step.start), std::string(step.end));
        // A refused step must leave the last range sent as it was, so one comparison serves both
        // accepted and refused steps.
        EXPECT_EQ(lastRange("/api/finance/overview"), range);
        EXPECT_EQ(lastRange("/api/finance/flows"), range);
        // The start is read from one list and the end from the other, so both lists have to follow
        // the period.
        EXPECT_EQ(m.income()->query().startDate.toStdString(), step.start);
        EXPECT_EQ(m.expense()->query().endDate.toStdString(), step.end);
    }
}

TEST_F(FinanceTest, TheTrendCoversTheFifteenBucketsThatEndTodayWhateverThePeriod)
{
    struct Case {
        const char* name;
        foundation::Instant today;
        const char* granularity;
        const char* start;
        const char* end;
    };
    // Fifteen buckets include the current one. Sunday 1 March 2026 belongs to the week that began
    // on Monday 23 February, and 14 weeks (98 days) earlier is 17 November 2025. Weeks and months
    // run to the end of their last bucket, so the range may end after today, as with 2026-01-18
    // for Thursday 15 January.
    const std::vector<Case> cases = {
        {"days up to 1 March", shanghai(2026, 3, 1), "DAY", "2026-02-15", "2026-03-01"},
        {"weeks on Sunday 1 March", shanghai(2026, 3, 1), "WEEK", "2025-11-17", "2026-03-01"},
        {"months on 1 March", shanghai(2026, 3, 1), "MONTH", "2025-01-01", "2026-03-31"},
        {"weeks on Thursday 15 January", shanghai(2026, 1, 15), "WEEK", "2025-10-06", "2026-01-18"},
        {"months on 15 January", shanghai(2026, 1, 15), "MONTH", "2024-11-01", "2026-01-31"},
        // Just after midnight in Shanghai, still the evening before in UTC.
        {"days on a Shanghai morning", shanghai(2026, 1, 15, 0), "DAY", "2026-01-01", "2026-01-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before make(), so the model sees this day from its construction on.
        now = c.today;
        auto& m = make();
        runTask(m.period(0, 6, 2024));  // the period does not move the trend
        // Asking for the granularity already in use sends nothing. For the day cases the trend
        // request caused by the period change is the one examined.
        if (QString::fromLatin1(c.granularity) != m.granularity()) {
            runTask(m.changeGranularity(QString::fromLatin1(c.granularity)));
        }
        const auto sent = to("/api/finance/trends").back();
        EXPECT_EQ(sent.queryValue("granularity"), std::optional<std::string>(c.granularity));
        EXPECT_EQ(lastRange("/api/finance/trends"), std::make_pair(std::string(c.start), std::string(c.end)));
        model->dispose();
    }
}

TEST_F(FinanceTest, AGranularityChangeReloadsOnlyTheDashboardAndOnlyForANewKnownValue)
{
    auto& m = make();
    runTask(m.refresh());
    const auto flows = to("/api/finance/flows").size();
    const auto trends = to("/api/finance/trends").size();
    // The value in use, an unknown one, the wrong letter case and an empty one: each has to be
    // ignored without a request.
    for (const char* ignored : {"DAY", "YEAR", "day", ""}) {
        runTask(m.changeGranularity(QString::fromLatin1(ignored)));
    }
    EXPECT_EQ(to("/api/finance/trends").size(), trends);
    runTask(m.changeGranularity(QStringLiteral("MONTH")));
    EXPECT_EQ(m.granularity(), QStringLiteral("MONTH"));
    EXPECT_EQ(to("/api/finance/trends").size(), trends + 1);
    // Overview and trend are requested together, so their counts have stayed equal since the first
    // refresh and the trend count serves for both.
    EXPECT_EQ(to("/api/finance/overview").size(), trends + 1);
    EXPECT_EQ(to("/api/finance/flows").size(), flows);
    ASSERT_TRUE(m.data());
    EXPECT_EQ(m.data()->trend.granularity, QStringLiteral("MONTH"));
    EXPECT_EQ(m.data()->overview.netCashflow.cents, 200);
}

TEST_F(FinanceTest, MissingRightsAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        bool canRead;
        bool canWrite;
        std::function<QCoro::Task<void>(FinanceViewModel&)> run;
        const char* message;
    };
    // Wraps a task of whatever result type into one without a result, so that the calls fit into
    // one table. The task is taken by value and so lives in the coroutine's frame until it has
    // been awaited.
    const auto discard = [](auto task) -> QCoro::Task<void> { static_cast<void>(co_await std::move(task)); };
    const QString read = QStringLiteral("当前角色没有经营收支查看权限");
    const QString write = QStringLiteral("当前角色没有经营收支编辑权限");
    // Each case lacks just the one right that its call needs and holds the other, so the message
    // shows which right was checked. The last column picks one of the two texts above.
    const std::vector<Case> cases = {
        {"categories", false, true, [&](auto& v) { return discard(v.categories()); }, "read"},
        {"filter choices", false, true, [&](auto& v) { return discard(v.flowChannelAccountOptions("INCOME")); }, "read"},
        {"account options", true, false, [&](auto& v) { return discard(v.channelAccountOptions(false)); }, "write"},
        {"prefill", true, false,
         [&](auto& v) { return discard(v.channelAccountPrefill(DomainId(QStringLiteral("7")), QStringLiteral("v"))); },
         "write"},
        {"frequent accounts", true, false, [&](auto& v) { return discard(v.flowAccounts(QString())); }, "write"},
        {"new frequent accounts", true, false,
         [&](auto& v) { return discard(v.newFlowAccounts({{QStringLiteral("6222"), QStringLiteral("王晓明")}})); },
         "write"},
        {"storing frequent accounts", true, false,
         [&](auto& v) { return v.saveFlowAccounts({{QStringLiteral("6222"), QStringLiteral("王晓明")}}); }, "write"},
        {"deleting a frequent account", true, false,
         [&](auto& v) { return v.deleteFlowAccount(FinanceFlowAccount{}); }, "write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& m = make(c.canRead, c.canWrite);
        try {
            // The refusal comes out of runTask as an exception; the line after it is reached only
            // when the call went through.
            runTask(c.run(m));
            ADD_FAILURE() << "not refused";
        } catch (const foundation::ApiFailure& failure) {
            EXPECT_EQ(failure.message(), std::string(c.message) == "read" ? read : write);
            // A failure without a status did not come from a server answer: the model refused by
            // itself.
            EXPECT_EQ(failure.status(), std::nullopt);
        }
        model->dispose();
    }
    // Without the view right the page loads nothing and opens nothing.
    auto& blind = make(false, true);
    runTask(blind.initialize());
    runTask(blind.refresh());
    runTask(blind.selectMonth(3));
    EXPECT_EQ(blind.openDetailById(DomainId(QStringLiteral("5"))), nullptr);
    // A disposed page refuses the rest.
    auto& gone = make();
    gone.dispose();
    // This page was made with full rights, so the refusal here comes from the disposal alone.
    EXPECT_FALSE(gone.canImport());
    EXPECT_EQ(gone.openDetailById(DomainId(QStringLiteral("5"))), nullptr);
    // Covers the whole test, from the refused calls through the page without the view right to the
    // disposed one.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FinanceTest, OnlyFullRightsMakeChannelAccountsFromFlowsAndANewOneRefreshesTheFilterChoices)
{
    // Runs through the eight combinations of three rights, with bit 1 for reading, 2 for writing
    // and 4 for managing. Only 7, where all three are set, may give a creator.
    for (int rights = 0; rights < 8; ++rights) {
        const bool read = rights & 1;
        const bool write = rights & 2;
        const bool manage = rights & 4;
        auto& m = make(read, write, QStringLiteral("20001.10001"), manage);
        EXPECT_EQ(m.accountCreator() != nullptr, read && write && manage) << rights;
        model->dispose();
    }
    server.on("GET", "/api/finance/flows/channel-account-options", [](const RecordedRequest&) {
        return Answer::envelope(R"([{"account_key":"WXPAY:1601","channel_type":"WXPAY","party_name":"苏州栎川","account_no":"1601"}])");
    });
    auto& m = make();
    ASSERT_NE(m.accountCreator(), nullptr);
    runTask(m.refresh());
    EXPECT_EQ(runTask(m.flowChannelAccountOptions(QStringLiteral("INCOME"))).size(), 1);
    runTask(m.flowChannelAccountOptions(QStringLiteral("INCOME")));
    EXPECT_EQ(to("/api/finance/flows/channel-account-options").size(), 1u);  // cached per side
    const auto flows = to("/api/finance/flows").size();
    // Reports a changed channel account. The lists reload, and the cached filter choices are
    // dropped, which the next question for them shows by going to the server again.
    runTask(m.channelAccountsChanged(std::nullopt, DomainId(QStringLiteral("77")), std::nullopt));
    EXPECT_EQ(to("/api/finance/flows").size(), flows + 2);  // both lists, in place
    runTask(m.flowChannelAccountOptions(QStringLiteral("INCOME")));
    EXPECT_EQ(to("/api/finance/flows/channel-account-options").size(), 2u);
}

TEST_F(FinanceTest, AfterASaveTheHostHearsFirstAndThePageAndTheOpenDetailReload)
{
    // Answers the request for a single flow with a refusal, so the reload of the open detail
    // leaves a text the test can recognise.
    server.onPrefix("GET", "/api/finance/flows/", [](const RecordedRequest&) {
        return Answer::json(404, R"({"code":404,"message":"流水不存在或已删除","data":null})");
    });
    auto& m = make();
    auto editor = m._editor(QStringLiteral("INCOME"));
    EXPECT_TRUE(editor->allowed());
    EXPECT_EQ(editor->recordType(), QStringLiteral("INCOME"));
    EXPECT_EQ(editor->original(), std::nullopt);
    ASSERT_NE(m.openDetailById(DomainId(QStringLiteral("5"))), nullptr);

    // One save leads to one call to the host, one overview request and two list requests, one for
    // each side.
    runTask(m._updated(true));
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(to("/api/finance/overview").size(), 1u);
    EXPECT_EQ(to("/api/finance/flows").size(), 2u);
    // The count covers the opening of the detail as well as the save, so the two together cost a
    // single request for flow 5.
    EXPECT_EQ(to("/api/finance/flows/5").size(), 1u);
    EXPECT_EQ(m.detail()->error(), QStringLiteral("流水不存在或已删除"));

    // A disposed page allows no more saves and hears nothing more.
    m.dispose();
    // The editor was made while saving was allowed, so its answer has to follow the page's present
    // state rather than a value taken at creation.
    EXPECT_FALSE(editor->allowed());
    runTask(m._updated(false));
    EXPECT_EQ(updated, 1);
    editor->dispose();
}

TEST_F(FinanceTest, OneDetailAtATimeAndEveryListActionClosesIt)
{
    auto& m = make();
    FinanceDetailViewModel* first = m.openDetailById(DomainId(QStringLiteral("5")));
    ASSERT_NE(first, nullptr);
    // A second detail is refused while the first is open, even for another id; the first stays as
    // it is.
    EXPECT_EQ(m.openDetailById(DomainId(QStringLiteral("6"))), nullptr);
    // The pointer turns null if the object is deleted. Deletion may happen later than the closing,
    // so a detail that still exists but is disposed is accepted too.
    QPointer<FinanceDetailViewModel> watched(first);
    runTask(m.income()->search(QStringLiteral("房租")));
    EXPECT_EQ(m.detail(), nullptr);
    EXPECT_TRUE(watched.isNull() || watched->disposed());
    // Once the search has closed the first detail, the id refused before can be opened.
    EXPECT_NE(m.openDetailById(DomainId(QStringLiteral("6"))), nullptr);
    runTask(m.selectMonth(4));
    EXPECT_EQ(m.detail(), nullptr);
}

namespace {

// The frequent accounts the server holds, by (name, account).
struct AccountsTest : FinanceTest {
    // Lookups answer by exact number. Other keywords, or none, get the company account with id 40,
    // which is how that pair becomes known to a model that lists accounts.
    AccountsTest()
    {
        server.on("GET", "/api/finance/flow-accounts", [](const RecordedRequest& r) {
            const std::string keyword = r.queryValue("keyword").value_or("");
            if (keyword == "6222000011112222") {
                return Answer::envelope(R"([{"id":"41","name":"王晓明","account":"6222000011112222"}])");
            }
            if (keyword == "6222000033334444") {  // the same number under another name
                return Answer::envelope(R"([{"id":"42","name":"王小明","account":"6222000033334444"}])");
            }
            return Answer::envelope(R"([{"id":"40","name":"上海木禾文化传媒有限公司","account":"310066"}])");
        });
        server.on("POST", "/api/finance/flow-accounts", [this](const RecordedRequest& r) {
            const Json body = Json::parse(r.body);
            // The handler runs on the server's thread while a test changes the failing number, so
            // both sides take this lock.
            std::lock_guard lock(mutex);
            if (body["account"] == failingAccount) {
                return Answer::json(500, R"({"code":500,"message":"服务繁忙","data":null})");
            }
            // Reached only for a pair that is accepted, so the counter tells how many were stored;
            // the first one gets id 51.
            const Json stored = {{"id", std::to_string(50 + ++saved)}, {"name", body["name"]}, {"account", body["account"]}};
            return Answer::envelope(stored.dump());
        });
    }
    std::mutex mutex;
    std::string failingAccount;
    int saved = 0;
};

} // namespace

TEST_F(AccountsTest, TheSheetSeesOnlyNewUnmaskedPairsAndStoredOnesBecomeKnown)
{
    auto& m = make();
    // A keyword of blanks counts as none, and the request then carries a limit of 50. With a real
    // keyword, trimmed to abc below, no limit is sent.
    runTask(m.flowAccounts(QStringLiteral("  ")));
    auto sent = to("/api/finance/flow-accounts").back();
    EXPECT_EQ(sent.queryValue("keyword"), std::nullopt);
    EXPECT_EQ(sent.queryValue("limit"), std::optional<std::string>("50"));
    runTask(m.flowAccounts(QStringLiteral(" abc ")));
    sent = to("/api/finance/flow-accounts").back();
    EXPECT_EQ(sent.queryValue("keyword"), std::optional<std::string>("abc"));
    EXPECT_EQ(sent.queryValue("limit"), std::nullopt);
    EXPECT_TRUE(m.knownFlowAccounts().contains(
        FinanceViewModel::_flowAccountKey(QStringLiteral("上海木禾文化传媒有限公司"), QStringLiteral("310066"))));

    const std::size_t before = to("/api/finance/flow-accounts").size();
    // A pair is given as account and then name, while _flowAccountKey takes the name first; mixing
    // them up would compile, as both are strings.
    const QList<FinanceFlowAccountPair> offered = {
        {QStringLiteral("6222 **** 8888"), QStringLiteral("李思琪")},        // masked number
        {QStringLiteral("6222000055556666"), QStringLiteral("李＊琪")},      // masked name
        {QStringLiteral(""), QStringLiteral("张伟")},                        // no account
        {QStringLiteral("310066"), QStringLiteral("上海木禾文化传媒有限公司")},  // known already
        {QStringLiteral(" 6222000011112222 "), QStringLiteral("王晓明")},    // stored on the server
        {QStringLiteral("6222000011112222"), QStringLiteral(" 王晓明")},     // the same pair again
        {QStringLiteral("6222000033334444"), QStringLiteral("王晓明")},      // a new pair
    };
    const auto fresh = runTask(m.newFlowAccounts(offered));
    EXPECT_EQ(fresh, (QList<FinanceFlowAccountPair>{{QStringLiteral("6222000033334444"), QStringLiteral("王晓明")}}));
    const auto asked = to("/api/finance/flow-accounts");
    // Seven pairs are offered. Two masked ones, one without an account, one already known and one
    // repeat fall away without a request, which leaves two numbers to look up.
    ASSERT_EQ(asked.size(), before + 2);
    EXPECT_EQ(asked[before].queryValue("keyword"), std::optional<std::string>("6222000011112222"));
    EXPECT_EQ(asked[before].queryValue("limit"), std::optional<std::string>("50"));
    // The lookup returned the same name and number, so the pair is remembered. The other number
    // came back under a different name and therefore still counted as new.
    EXPECT_TRUE(m.knownFlowAccounts().contains(
        FinanceViewModel::_flowAccountKey(QStringLiteral("王晓明"), QStringLiteral("6222000011112222"))));
    // Asked again, the stored pair costs no request.
    runTask(m.newFlowAccounts({{QStringLiteral("6222000011112222"), QStringLiteral("王晓明")}}));
    EXPECT_EQ(to("/api/finance/flow-accounts").size(), before + 2);
}

TEST_F(AccountsTest, StoringRefreshesInPlaceAfterAnySuccessAndPassesOnTheFailure)
{
    auto& m = make();
    runTask(m.refresh());
    const QList<FinanceFlowAccountPair> pairs = {{QStringLiteral("6222000033334444"), QStringLiteral("王晓明")},
                                                  {QStringLiteral("6217000099990000"), QStringLiteral("李思琪")}};
    {
        std::lock_guard lock(mutex);
        failingAccount = "6217000099990000";
    }
    std::size_t flows = to("/api/finance/flows").size();
    // The pairs are stored in order. The first succeeds and the second fails, so the host is told
    // and the lists reload before the failure reaches the caller.
    EXPECT_THROW(runTask(m.saveFlowAccounts(pairs)), foundation::ApiFailure);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(to("/api/finance/flows").size(), flows + 2);  // both lists, once each
    EXPECT_TRUE(m.knownFlowAccounts().contains(
        FinanceViewModel::_flowAccountKey(QStringLiteral("王晓明"), QStringLiteral("6222000033334444"))));

    // A failure of the first pair passes on at once: no refresh, no update.
    flows = to("/api/finance/flows").size();
    // With the failing pair in front, the run ends before the other pair is sent.
    EXPECT_THROW(runTask(m.saveFlowAccounts({pairs[1], pairs[0]})), foundation::ApiFailure);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(to("/api/finance/flows").size(), flows);

    {
        std::lock_guard lock(mutex);
        failingAccount.clear();
    }
    runTask(m.saveFlowAccounts(pairs));
    EXPECT_EQ(updated, 2);
    // One pair from the first run, none from the second and two from the third. The third run
    // sends the first pair again although it is known by then.
    EXPECT_EQ(saved, 3);
}

namespace {

// The icon library answers registrations by asset id.
struct LegacyTest : FinanceTest {
    // Most ids are registered under the id that was sent. 404 is refused, and 777 succeeds but
    // comes back as 778, which the model has to treat as a failed run.
    LegacyTest()
    {
        server.on("POST", "/api/finance/icons/from-asset", [this](const RecordedRequest& r) {
            const std::string id = Json::parse(r.body)["asset_id"].get<std::string>();
            std::lock_guard lock(mutex);
            Answer answer = Answer::envelope(Json{{"id", id}, {"url", "http://x/" + id + ".png"}}.dump());
            if (id == "404") {
                answer = Answer::json(404, R"({"code":404,"message":"资产不存在","data":null})");
            } else if (id == "777") {
                answer = Answer::envelope(R"({"id":"778","url":"http://x/778.png"})");
            }
            answer.delay = delay;
            return answer;
        });
    }
    // Seeds the stored list past the store's interface, so the write counter still shows only what
    // the model did.
    void keep(const std::string& text) { store.values[key] = QString::fromStdString(text); }
    // Nothing stored gives no value, which keeps a removed list apart from one that was written
    // back empty.
    std::optional<Json> kept() const
    {
        const auto it = store.values.find(key);
        return it == store.values.end() ? std::nullopt : std::optional<Json>(Json::parse(it->second.toStdString()));
    }
    std::size_t registrations() const { return to("/api/finance/icons/from-asset").size(); }

    // The scope that make() passes by default, followed by the suffix of the icon list. A test
    // with another scope would not find this list.
    const QString key = QStringLiteral("20001.10001.custom-icons");
    std::mutex mutex;
    std::chrono::milliseconds delay{0};
};

} // namespace

TEST_F(LegacyTest, IconsTheLibraryHasAreDroppedWithoutAnyRequest)
{
    keep(R"([{"id":"9101"},{"id":"9102","name":"旧图标"}])");
    auto& m = make();
    runTask(m.initialize());
    EXPECT_EQ(registrations(), 0u);
    EXPECT_EQ(kept(), std::nullopt);
    // With no entry left, the key is removed instead of being written back as an empty list.
    EXPECT_EQ(store.removes, 1);
    EXPECT_TRUE(m.legacyIconsDone());
    EXPECT_EQ(catalog.icons().size(), 2);
}

TEST_F(LegacyTest, RefusedAndMalformedEntriesStayAsStoredAndRegisteredOnesJoinTheLibrary)
{
    keep(R"([{"id":"404"},{"id":"5005","name":"logo"},7,{"id":"abc"},{"id":"5005"}])");
    auto& m = make();
    runTask(m.initialize());
    EXPECT_EQ(registrations(), 2u);  // 404 and 5005, once
    // Five entries go in. Both mentions of 5005 leave after its one registration, while the
    // refused 404, the bare number and the id that is not numeric stay in their old order.
    EXPECT_EQ(kept(), Json::parse(R"([{"id":"404"},7,{"id":"abc"}])"));
    EXPECT_TRUE(m.rejectedLegacyIcons().contains(DomainId(QStringLiteral("404"))));
    EXPECT_TRUE(m.legacyIconsDone());
    // Two icons from the library plus the newly registered one, which is added at the end.
    ASSERT_EQ(catalog.icons().size(), 3);
    EXPECT_EQ(catalog.icons().back().id, DomainId(QStringLiteral("5005")));

    // Only a refused id left: nothing is written and the move counts as done.
    keep(R"([{"id":"404"}])");
    // Writes from the first run are already counted, so the second run is measured against this
    // value.
    const int writes = store.writes;
    auto& again = make();
    runTask(again.initialize());
    EXPECT_EQ(store.writes, writes);
    EXPECT_EQ(kept(), Json::parse(R"([{"id":"404"}])"));
    EXPECT_TRUE(again.legacyIconsDone());
}

TEST_F(LegacyTest, AnAnswerForAnotherIdLeavesTheMovePendingAndAListChangedMeanwhileIsLeftAlone)
{
    keep(R"([{"id":"777"},{"id":"5006"}])");
    // Another page of the same user rewrites the list while this one registers.
    store.onRead = [this](int read) {
        // The second read comes before the model stores its result. The hook acts ahead of the
        // lookup, so that read already returns the list with 5007 in it.
        if (read == 2) {
            store.values[key] = QStringLiteral(R"([{"id":"777"},{"id":"5006"},{"id":"5007"}])");
        }
    };
    auto& m = make();
    runTask(m.initialize());
    EXPECT_EQ(registrations(), 2u);
    EXPECT_FALSE(m.legacyIconsDone());  // the mismatch marked the run failed
    // Although 5006 was registered, the list is not touched: writing back what remained of the
    // older list would lose 5007.
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.removes, 0);
    EXPECT_EQ(kept(), Json::parse(R"([{"id":"777"},{"id":"5006"},{"id":"5007"}])"));
}

TEST_F(LegacyTest, APageDisposedWhileTheMoveWaitsWritesNothing)
{
    keep(R"([{"id":"5008"}])");
    // Leaves a gap between the arrival of the registration and its answer, in which the page can
    // be disposed.
    delay = std::chrono::milliseconds(200);
    auto& m = make();
    auto running = m.initialize();
    // Waits until the server has the request, so the disposal falls into the 200 ms before the
    // answer and not ahead of the move.
    ASSERT_TRUE(testsupport::waitUntil([this] { return registrations() == 1; }));
    m.dispose();
    // The task must still finish after the disposal; waiting for it here also keeps the model
    // alive until it has ended.
    runTask(std::move(running));
    testsupport::drainEvents(std::chrono::milliseconds(300));
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.removes, 0);
    EXPECT_EQ(kept(), Json::parse(R"([{"id":"5008"}])"));
    // The icon registered on the server does not reach the catalog either, although the catalog
    // itself has not been disposed.
    EXPECT_EQ(catalog.icons().size(), 2);
}
