// The daily-target editor against a loopback server: what it loads, how the
// cells read and spread, what a save sends, and what a failed load allows.

#include "finance/view_models/ledger/finance_target_editor.h"
#include "finance/tests/finance_failure.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

using namespace finance;
using testsupport::Answer;
using testsupport::runTask;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// 7 March 2026, 10:30 business time.
const foundation::WallTime kNow{2026, 3, 7, 10, 30, 0, 0, 0};

// Builds one entry of the server's list. The amounts are whole cents pasted in as raw JSON, so
// "null" gives a missing value and not a text.
std::string day(const char* date, const char* income, const char* expense)
{
    return std::string(R"({"target_date":")") + date + R"(","target_income_cent":)" + income +
           R"(,"target_expense_cent":)" + expense + "}";
}

// Holds one editor at a time over a server that logs every request. Some tests open several
// editors in turn, so counts taken from the log add up over the whole test.
class TargetEditorTest : public ::testing::Test {
protected:
    ~TargetEditorTest() override
    {
        // A test that ends before opening an editor leaves this empty.
        if (editor) {
            editor->dispose();
        }
    }

    // Answers every GET with `items` (a JSON array text) and every PUT with success.
    void serve(std::string items)
    {
        server.on("GET", "/api/finance/targets", Answer::envelope(items));
        server.on("PUT", "/api/finance/targets", Answer::envelope("null"));
    }

    // Replaces the editor and waits for its load, whether that succeeds or fails. The reference is
    // good until the next call, which destroys the editor behind it.
    FinanceTargetEditor& open(bool canWrite = true)
    {
        editor = std::make_unique<FinanceTargetEditor>(targets, canWrite, kNow);
        runTask(editor->load());
        return *editor;
    }

    nlohmann::json lastPut() const
    {
        const auto puts = server.requestsTo("/api/finance/targets");
        // Loads and saves share one path, so the search runs from the newest request back to the
        // first PUT. Without any PUT the result is JSON null.
        for (auto it = puts.rbegin(); it != puts.rend(); ++it) {
            if (it->method == "PUT") {
                return nlohmann::json::parse(it->body);
            }
        }
        return nullptr;
    }

    std::size_t count(const std::string& method) const
    {
        return server.requestsTo(method, "/api/finance/targets").size();
    }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    // Declared before the editor, which works on it until it is destroyed.
    RemoteFinanceTargets targets{api};
    std::unique_ptr<FinanceTargetEditor> editor;
};

} // namespace

TEST_F(TargetEditorTest, OpensOnTheCurrentMonthOfIncomeAndLoadsTheWholeYearOnce)
{
    // Two entries for 7 March. The second has to win for both kinds, which gives 500 and 600
    // cents.
    serve("[" + day("2026-03-07", "123450", "null") + "," + day("2026-03-07", "500", "600") + "]");
    auto& e = open();
    EXPECT_FALSE(e.loading());
    EXPECT_TRUE(e.loaded());
    EXPECT_EQ(e.year(), 2026);
    EXPECT_EQ(e.month(), 3);
    // Kind 0 is the income and kind 1 the expense.
    EXPECT_EQ(e.kind(), 0);
    EXPECT_EQ(e.yearOptions(), (QList<int>{2024, 2025, 2026, 2027, 2028}));
    ASSERT_EQ(server.requestCount(), 1u);
    // March is shown, but the request covers the year, so changing the month needs no further
    // load.
    EXPECT_EQ(server.requests().front().rawQuery, "start_date=2026-01-01&end_date=2026-12-31");

    const auto cells = e.cells();
    ASSERT_EQ(cells.size(), 31);
    // Index 6 is the seventh day. The key of a day cell is its full date, and the label is only
    // for show.
    EXPECT_EQ(cells[6], (FinanceTargetEditor::Cell{u("2026-03-07"), u("7日")}));
    // A later entry of the same date replaces the earlier one.
    EXPECT_EQ(e.cellText(u("2026-03-07")), u("5.00"));
    e.changeKind(1);
    EXPECT_EQ(e.cellText(u("2026-03-07")), u("6.00"));
    // A day without a target reads as empty and not as 0.00.
    EXPECT_EQ(e.cellText(u("2026-03-08")), QString());

    // No month means the view of the whole year: twelve cells keyed by the month's number, each
    // showing the sum of its days.
    e.changeMonth(std::nullopt);
    ASSERT_EQ(e.cells().size(), 12);
    EXPECT_EQ(e.cells()[2], (FinanceTargetEditor::Cell{u("3"), u("3月")}));
    EXPECT_EQ(e.cellText(u("3")), u("6.00"));
    EXPECT_EQ(e.cellText(u("4")), QString());

    // A leap February: 29 cells.
    runTask(e.changeYear(2028));
    e.changeMonth(2);
    EXPECT_EQ(e.cells().size(), 29);
    // The counterpart to the leap year above: 2026 gives 28 days.
    EXPECT_EQ(FinanceTargetEditor::daysIn(2026, 2), 28);
    EXPECT_EQ(FinanceTargetEditor::date(2026, 3, 7), u("2026-03-07"));
}

TEST_F(TargetEditorTest, AMonthCellSpreadsItsAmountOverTheDays)
{
    // Every day but the last gets share, and the last gets what is left, so the days add up to the
    // typed amount.
    struct Case {
        int month;
        const char* typed;
        int days;
        const char* share;
        const char* last;
    };
    // 100.00 is 10000 cents. Over 31 days that is 322.58 each, rounded to 323. Thirty days take
    // 9690 and the last one gets 310, or 3.10. With 0.10 over 30 days the share is 0 and the last
    // day holds all 10 cents.
    const std::vector<Case> cases{{3, "100.00", 31, "3.23", "3.10"},
                                  {4, "0.10", 30, "0.00", "0.10"},
                                  {4, "0.15", 30, "0.00", "0.15"},
                                  {2, "1000.00", 28, "35.71", "35.83"}};
    serve("[]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The server still answers with an empty list, so each case starts without the amounts of
        // the one before.
        auto& e = open();
        e.changeMonth(std::nullopt);
        // In the year view the key is the month's number, so this one edit sets all days of that
        // month.
        e.edit(QString::number(c.month), u(c.typed));
        EXPECT_TRUE(e.dirty());
        e.changeMonth(c.month);
        const auto cells = e.cells();
        ASSERT_EQ(cells.size(), c.days);
        // Stops one short, as the last day has its own expected value.
        for (int d = 0; d + 1 < c.days; ++d) {
            EXPECT_EQ(e.cellText(cells[d].key), u(c.share)) << d + 1;
        }
        EXPECT_EQ(e.cellText(cells.back().key), u(c.last));
        // The expense kind got nothing.
        e.changeKind(1);
        EXPECT_EQ(e.cellText(cells.front().key), QString());
        e.changeKind(0);
        e.changeMonth(std::nullopt);
        // Adding the days up again gives the typed amount, so no cent was lost in the split.
        EXPECT_EQ(e.cellText(QString::number(c.month)), FinanceMoney::parseYuan(u(c.typed)).yuan());
    }
}

TEST_F(TargetEditorTest, ClearingAMonthCellClearsOnlyTheCurrentKind)
{
    // April has income on two days but an expense on one, and May is there to show that it stays
    // untouched.
    serve("[" + day("2026-04-01", "1000", "200") + "," + day("2026-04-02", "1000", "null") + "," +
          day("2026-05-01", "700", "70") + "]");
    auto& e = open();
    e.changeMonth(std::nullopt);
    EXPECT_EQ(e.cellText(u("4")), u("20.00"));
    // An empty text on a month cell clears the current kind, here the income, on each day of that
    // month.
    e.edit(u("4"), QString());
    e.changeKind(1);
    EXPECT_EQ(e.cellText(u("4")), u("2.00"));
    e.changeKind(0);
    EXPECT_EQ(e.cellText(u("4")), QString());
    EXPECT_EQ(e.cellText(u("5")), u("7.00"));

    ASSERT_TRUE(runTask(e.save()));
    // Both April days are sent because both lost their income. The first carries its stored
    // expense of 200 along, and the second is sent even though nothing is left on it, with both
    // values as null. May did not change and is not sent.
    EXPECT_EQ(lastPut(), nlohmann::json::parse(R"({"items":[)"
                                               R"({"target_date":"2026-04-01","target_income_cent":null,"target_expense_cent":200},)"
                                               R"({"target_date":"2026-04-02","target_income_cent":null,"target_expense_cent":null}]})"));
    EXPECT_FALSE(e.dirty());
}

TEST_F(TargetEditorTest, SendsEveryChangedDayWithBothOfItsValues)
{
    // One typed text, applied after switching to its kind. The keys are days of March, the month
    // an editor opens on.
    struct Edit {
        int kind;
        const char* key;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        const char* items;  // null: not dirty, nothing sent
    };
    // What counts is the difference from the saved values, not that something was typed: 10.00
    // equals the stored 1000 cents and leaves nothing to send. A blank clears a value, while 0 is
    // a target of its own. The last case types the 20th before the 1st, yet the items are expected
    // in date order.
    const std::vector<Case> cases{
        {"typed and cleared on a new day", {{0, "2026-03-09", "5"}, {0, "2026-03-09", ""}}, nullptr},
        {"changed back to the saved value", {{0, "2026-03-02", "9"}, {0, "2026-03-02", "10.00"}}, nullptr},
        {"income changed, expense not",
         {{0, "2026-03-02", "12.5"}},
         R"([{"target_date":"2026-03-02","target_income_cent":1250,"target_expense_cent":400}])"},
        {"one kind cleared",
         {{1, "2026-03-02", ""}},
         R"([{"target_date":"2026-03-02","target_income_cent":1000,"target_expense_cent":null}])"},
        {"both kinds cleared",
         {{0, "2026-03-02", ""}, {1, "2026-03-02", " "}},
         R"([{"target_date":"2026-03-02","target_income_cent":null,"target_expense_cent":null}])"},
        {"a new day, a zero and a past day",
         {{1, "2026-03-20", "0"}, {0, "2026-03-01", "3"}},
         R"([{"target_date":"2026-03-01","target_income_cent":300,"target_expense_cent":null},)"
         R"({"target_date":"2026-03-20","target_income_cent":null,"target_expense_cent":0}])"},
    };
    // The answer to a load stays the same after a save, so each case starts again from 1000 and
    // 400 cents on 2 March.
    serve("[" + day("2026-03-02", "1000", "400") + "]");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& e = open();
        // The log also holds the saves of earlier cases, so only the growth from here on counts.
        const std::size_t puts = count("PUT");
        for (const auto& edit : c.edits) {
            e.changeKind(edit.kind);
            e.edit(u(edit.key), u(edit.text));
        }
        EXPECT_EQ(e.dirty(), c.items != nullptr);
        const bool saved = runTask(e.save());
        // A save with nothing to send returns false, the same as one that failed.
        EXPECT_EQ(saved, c.items != nullptr);
        if (c.items == nullptr) {
            EXPECT_EQ(count("PUT"), puts);
            continue;
        }
        ASSERT_EQ(count("PUT"), puts + 1);
        // Compared as parsed JSON: the order of the items matters, the spacing of the text does
        // not.
        EXPECT_EQ(lastPut(), nlohmann::json::parse(std::string(R"({"items":)") + c.items + "}"));
        EXPECT_FALSE(e.dirty());
        EXPECT_FALSE(e.saving());
    }
}

TEST_F(TargetEditorTest, TextsThatAreNotAmountsMarkTheCellUntilTheNextReset)
{
    serve("[" + day("2026-03-02", "1000", "null") + "]");
    auto& e = open();
    // A sign, a third decimal, letters and a thousands separator are refused, and so is the first
    // amount past the limit. 90071992547409.92 is 9007199254740992 cents, or 2 to the power of 53,
    // one more than the largest integer up to which a double is exact without gaps.
    for (const char* text : {"-5", "1.234", "abc", "1,000", "90071992547409.92"}) {
        SCOPED_TRACE(text);
        const int generation = e.cellGeneration();
        e.edit(u("2026-03-02"), u(text));
        EXPECT_TRUE(e.invalidCells().contains(u("2026-03-02")));
        EXPECT_EQ(e.cellText(u("2026-03-02")), u("10.00"));  // the target keeps its value
        EXPECT_EQ(e.cellGeneration(), generation);           // the typed text is not replaced
        EXPECT_FALSE(runTask(e.save()));
        // A readable amount removes the mark. It equals the saved 10.00, so the editor has no
        // change to send either.
        e.edit(u("2026-03-02"), u("10"));
        EXPECT_TRUE(e.invalidCells().isEmpty());
    }
    e.edit(u("2026-03-03"), u("x"));
    // Leaving the month drops the mark although the text was not corrected, as the cell it belongs
    // to is no longer shown.
    e.changeMonth(4);
    EXPECT_TRUE(e.invalidCells().isEmpty());
    EXPECT_EQ(count("PUT"), 0u);
    // The largest amount still reads.
    e.edit(u("2026-04-01"), u("90071992547409.91"));
    EXPECT_EQ(e.cellText(u("2026-04-01")), u("90071992547409.91"));
}

TEST_F(TargetEditorTest, WithoutTheWriteRightNothingIsSent)
{
    serve("[]");
    auto& e = open(false);
    // Typing does not raise an error without the right; what counts is that the save below sends
    // nothing.
    e.edit(u("2026-03-02"), u("5"));
    EXPECT_FALSE(runTask(e.save()));
    EXPECT_EQ(count("PUT"), 0u);
    e.changeMonth(std::nullopt);
    e.changeKind(1);
    // Looking around stays possible: the month and the kind change without a request, and the new
    // year brings the second GET.
    runTask(e.changeYear(2027));
    EXPECT_EQ(count("GET"), 2u);
}

TEST_F(TargetEditorTest, AFailedSaveKeepsTheEditsAndShowsWhy)
{
    serve("[]");
    // Registered after serve, so this replaces the PUT answer set there.
    server.on("PUT", "/api/finance/targets", Answer::json(500, R"({"code":500,"message":"目标保存失败","data":null})"));
    auto& e = open();
    e.edit(u("2026-03-02"), u("5"));
    EXPECT_FALSE(runTask(e.save()));
    EXPECT_EQ(e.error(), u("目标保存失败"));
    EXPECT_TRUE(e.dirty());
    EXPECT_EQ(e.cellText(u("2026-03-02")), u("5.00"));
    server.on("PUT", "/api/finance/targets", Answer::envelope("null"));
    // The same edit is sent again without being retyped, because the failed save kept it.
    EXPECT_TRUE(runTask(e.save()));
    EXPECT_FALSE(e.error().has_value());
}

TEST_F(TargetEditorTest, AfterAFailedLoadNothingCanBeTypedOrSentUntilTheYearLoads)
{
    // The first load fails and the second one succeeds.
    server.onSequence("GET", "/api/finance/targets",
                      {Answer::json(500, R"({"code":500,"message":"目标读取失败","data":null})"),
                       Answer::envelope("[" + day("2026-03-02", "1000", "400") + "]")});
    server.on("PUT", "/api/finance/targets", Answer::envelope("null"));
    // The failure does not leave the load as an exception. It ends up in error, with loaded still
    // false.
    auto& e = open();
    EXPECT_FALSE(e.loaded());
    EXPECT_FALSE(e.editable());
    EXPECT_EQ(e.error(), u("目标读取失败"));
    EXPECT_EQ(e.cellText(u("2026-03-02")), QString());

    // Ignored, because the stored values are unknown. A save sends both values of a day, so an
    // income typed now would go out with an empty expense and wipe the stored 400.
    e.edit(u("2026-03-02"), u("12"));
    EXPECT_TRUE(e.editedTargets().isEmpty());
    EXPECT_FALSE(e.dirty());
    EXPECT_FALSE(runTask(e.save()));
    EXPECT_EQ(count("PUT"), 0u);

    // The same year chosen again loads it anew.
    runTask(e.changeYear(2026));
    // The failed load and the new one.
    EXPECT_EQ(count("GET"), 2u);
    ASSERT_TRUE(e.loaded());
    EXPECT_FALSE(e.error().has_value());
    EXPECT_EQ(e.cellText(u("2026-03-02")), u("10.00"));
    e.edit(u("2026-03-02"), u("12"));
    ASSERT_TRUE(runTask(e.save()));
    // The stored expense the user never touched goes back as it was.
    EXPECT_EQ(lastPut(), nlohmann::json::parse(
                             R"({"items":[{"target_date":"2026-03-02","target_income_cent":1200,"target_expense_cent":400}]})"));
    // Once loaded, the same year is not asked for again.
    runTask(e.changeYear(2026));
    EXPECT_EQ(count("GET"), 2u);
}

TEST_F(TargetEditorTest, OnlyTheNewestLoadStoresItsAnswer)
{
    // The answer depends on the year asked for: 2026 comes after 300 ms, any other year at once.
    server.on("GET", "/api/finance/targets", [](const testsupport::RecordedRequest& request) {
        if (request.queryValue("start_date") == "2026-01-01") {
            Answer slow = Answer::envelope("[" + day("2026-03-02", "1000", "null") + "]");
            slow.delay = std::chrono::milliseconds(300);
            return slow;
        }
        return Answer::envelope("[" + day("2027-03-02", "2000", "null") + "]");
    });
    // Built by hand, because open would wait for the load that has to be overtaken here.
    editor = std::make_unique<FinanceTargetEditor>(targets, true, kNow);
    auto first = editor->load();
    runTask(editor->changeYear(2027));
    EXPECT_EQ(editor->cellText(u("2027-03-02")), u("20.00"));
    // Lets the slow answer for 2026 come in last. It may neither switch the year back nor add its
    // days to those of 2027.
    runTask(std::move(first));
    EXPECT_EQ(editor->year(), 2027);
    EXPECT_EQ(editor->cellText(u("2027-03-02")), u("20.00"));
    EXPECT_FALSE(editor->savedTargets().contains(u("2026-03-02")));
    // The overtaken load must not leave the editor marked as loading.
    EXPECT_FALSE(editor->loading());
}

TEST_F(TargetEditorTest, ADisposedEditorStaysQuietWhenItsLoadEnds)
{
    Answer slow = Answer::envelope("[]");
    slow.delay = std::chrono::milliseconds(100);
    server.on("GET", "/api/finance/targets", slow);
    editor = std::make_unique<FinanceTargetEditor>(targets, true, kNow);
    int notified = 0;
    // Connected before the load starts, so a notification about its beginning would be counted as
    // well.
    QObject::connect(editor.get(), &FinanceTargetEditor::changed, [&notified] { ++notified; });
    auto load = editor->load();
    editor->dispose();
    // The task still has to finish after the disposal, or this would wait without end.
    runTask(std::move(load));
    // Gives a queued notification the chance to arrive before the count is checked.
    testsupport::drainEvents();
    EXPECT_EQ(notified, 0);
}
