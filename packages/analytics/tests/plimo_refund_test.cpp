/*
 * Drives PlimoUserDetailViewModel through refunds, status polling and recovery batches, with a
 * fake repository, virtual timers and a clock held by the fixture, so that nothing waits for real
 * time. A test sets repository.rows and the preview or refund answers first, then calls open(),
 * which builds the model, loads it and starts the checks. After that it acts on the model or fires
 * the timer by hand, and looks at the rows shown, the requests sent and the delays asked for.
 * Firing a timer does not move the clock, and moving the clock fires no timer: polling and expiry
 * are steered separately.
 */
#include "analytics/view_models/plimo_user_detail_view_model.h"

#include "fake_plimo_repository.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::ApiFailure;
using foundation::Instant;
using foundation::Json;
using plimotest::refundRow;
using testsupport::runTask;

namespace {

// The fake records the password with each preview and refund, so tests can see which one was sent.
const QString kPassword = QStringLiteral("860417");

// The model is declared last and so destroyed first, while the repository, timers and counter that
// it refers to still exist. Keep that order when adding members.
class RefundTest : public ::testing::Test {
protected:
    plimotest::FakePlimoRepository repository;
    // The model's current time. It stands still unless a test moves it, and the preview expiries
    // below are chosen relative to it.
    Instant now = foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T10:00:00Z"));
    testsupport::VirtualTimers timers;
    // Not owned here: it points to the timer made last, and is null until the model asks for one.
    // Another open() brings a new model and with it a new timer.
    testsupport::VirtualTimers::Timer* timer = nullptr;
    int overviewInvalidations = 0;
    std::unique_ptr<PlimoUserDetailViewModel> model;

    // Can be called again within a test. The new model starts without the receipts and previews
    // held by the one before it, while repository, clock and counters carry on.
    void open()
    {
        PlimoUserDetailViewModel::Options options;
        // Reads the member on each call, so moving the clock also affects a model that is already
        // open.
        options.now = [this] { return now; };
        options.timers = [this] {
            auto made = timers.make();
            // The raw pointer is taken before the timer is handed to the model, so that a test can
            // fire it later.
            timer = made.get();
            return made;
        };
        model = std::make_unique<PlimoUserDetailViewModel>(repository, DomainId(QStringLiteral("101")), true, true,
                                                           [this] { ++overviewInvalidations; }, [](const PlimoUser&) {},
                                                           options);
        // The load is finished before the checks start, so whether to poll is decided from rows
        // that are already there.
        runTask(model->refresh());
        model->startRefundStatusChecks();
    }
    // Returns a copy, which stays usable when the model replaces its rows, and throws if the index
    // is out of range.
    UserOrder shown(int index = 0) const { return model->data()->user.paymentRecords.at(static_cast<std::size_t>(index)); }
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& c : repository.calls) {
            // Drops page and detail reads, which leaves the previews and refunds in the order they
            // were sent. rfind with position 0 tests for a prefix.
            if (c.rfind("page", 0) != 0 && c != "detail") {
                out.push_back(c);
            }
        }
        return out;
    }
    static Json manualRow()
    {
        // A refund that stopped at MANUAL and may be resumed. Its revision is 1, so an answer
        // carrying revision 2 is the newer one.
        Json row = refundRow("201", "PAID", "MANUAL", false);
        row["can_refund"] = true;
        row["refund_can_resume"] = true;
        row["refund_failure_code"] = "CHANNEL_ERROR";
        row["refund_failure_message"] = "渠道余额不足";
        row["refund_recovery_revision"] = 1;
        return row;
    }
    static Json batchReceipt(const std::string& status = "PROCESSING")
    {
        // A receipt that agrees with itself: one result, RESTORED, and a restored count of 1.
        // Reading would refuse a batch whose counts and outcomes differ.
        Json r = plimotest::receipt("201", status);
        r["recovery_revision"] = 2;
        r["recovery_batch"] = Json{{"id", "B-1"}, {"restored_count", 1}, {"skipped_count", 0}, {"rejected_count", 0},
                                   {"results", Json::array({Json{{"order_id", "201"}, {"refund_no", "R201"},
                                                                 {"status", status}, {"outcome", "RESTORED"},
                                                                 {"recovery_revision", 2}}})}};
        return r;
    }
};

TEST_F(RefundTest, APlainRefundIsFollowedUntilTheServerShowsItsEnd)
{
    repository.rows = {refundRow("201", "PAID", std::nullopt, false)};
    open();
    ASSERT_TRUE(model->canRefundOrder(shown()));
    EXPECT_TRUE(timers.delays().empty()) << "nothing pending, nothing polled";

    // The answer also changes the rows, because the model reads them again after the refund and
    // should then find it under way.
    repository.refundAnswer = [this](const QString&, const std::optional<QString>&) {
        repository.rows = {refundRow("201", "PAID", "PROCESSING", true)};
        return plimotest::receipt("201", "PROCESSING");
    };
    const auto receipt = runTask(model->refund(shown(), kPassword, std::nullopt));
    ASSERT_TRUE(receipt);
    // The entry holds the password and the batch id, with "-" when no batch was given.
    EXPECT_EQ(requests(), (std::vector<std::string>{"refund:860417:-"}));
    EXPECT_TRUE(model->isRefundPending(shown()));
    EXPECT_FALSE(model->canRefundOrder(shown())) << "a stored receipt blocks a second refund";
    ASSERT_TRUE(timer->active());
    ASSERT_EQ(timers.delays().back(), 5s);

    // The rows are unchanged, so the check finds nothing new and the next wait grows from 5 to 10
    // seconds.
    ASSERT_TRUE(timer->fireIfRunning());  // still processing
    EXPECT_EQ(timers.delays().back(), 10s);
    // The server now shows the full 1000 refunded and nothing pending, which is what ends the
    // polling.
    repository.rows = {refundRow("201", "FULLY_REFUNDED", "SUCCEEDED", false, 1000)};
    ASSERT_TRUE(timer->fireIfRunning());
    EXPECT_FALSE(model->isRefundPending(shown()));
    EXPECT_EQ(shown().refundCent, 1000);
    EXPECT_EQ(model->data()->refundCent, 1000) << "the refund total follows the rows";
    // One call for the whole course: the submission, the check without news and the final one add
    // up to a single invalidation.
    EXPECT_EQ(overviewInvalidations, 1);
    EXPECT_FALSE(timer->active()) << "the refund ended: no more checks";
    EXPECT_EQ(model->refundStatus(shown()), QStringLiteral("SUCCEEDED")) << "the receipt was forgotten";
}

TEST_F(RefundTest, PollingWaitsLongerEachTimeAndStopsAfterTwelveChecks)
{
    repository.rows = {refundRow("201", "PAID", "PROCESSING", true)};
    open();
    // Each firing runs one check, and the loop ends once the model stops setting the timer again.
    // A model without a limit would keep this loop running forever.
    while (timer->fireIfRunning()) {
    }
    using std::chrono::milliseconds;
    // The wait is five seconds times the number of the check, capped at 30: the sixth gives 30,
    // and the seventh would give 35 but stays at 30.
    const std::vector<milliseconds> expected{5s, 10s, 15s, 20s, 25s, 30s, 30s, 30s, 30s, 30s, 30s, 30s};
    EXPECT_EQ(timers.delays(), expected);
    EXPECT_EQ(model->refundCheckCount(), 12);
    EXPECT_EQ(repository.pageReads(), 13) << "the load and twelve checks";
    EXPECT_EQ(overviewInvalidations, 0) << "checks that change nothing leave the overview alone";
    runTask(model->refresh());
    EXPECT_EQ(timers.delays().back(), 5s) << "a refresh starts the count again";
}

TEST_F(RefundTest, AChangeCancelsTheWaitingCheckAndPollingResumesAfterIt)
{
    // 201 keeps polling alive while 202 is the order being refunded.
    repository.rows = {refundRow("201", "PAID", "PROCESSING", true), refundRow("202", "PAID", std::nullopt, false)};
    open();
    // Holds the refund's answer back until resolve(), so the state in the middle of a request can
    // be looked at.
    repository.refundGate = std::make_shared<testsupport::Deferred<void>>();
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) { return plimotest::receipt("202"); };
    // Not run to its end yet. The timer must already be stopped when refund() returns, before an
    // answer arrives.
    auto refund = model->refund(shown(1), kPassword, std::nullopt);
    EXPECT_FALSE(timer->active()) << "a change cancels the waiting check";
    const int reads = repository.pageReads();
    repository.refundGate->resolve();
    // The answer left the rows as they were, so 201 is still pending and gives polling a reason to
    // go on.
    runTask(std::move(refund));
    EXPECT_GT(repository.pageReads(), reads) << "the refund re-reads its rows afterwards";
    EXPECT_TRUE(timer->active()) << "and polling resumes";
}

TEST_F(RefundTest, AnOlderAnswerNeverUndoesANewerState)
{
    // The state to defend: 400 refunded at revision 3.
    Json partial = refundRow("201", "PARTIAL_REFUNDED", "PROCESSING", true, 400);
    partial["refund_recovery_revision"] = 3;
    repository.rows = {partial};
    open();
    // Same revision, but the refunded total falls from 400 to 0, so the row is not taken over.
    Json older = partial;
    older["refund_cent"] = 0;
    repository.rows = {older};
    timer->fireIfRunning();
    EXPECT_EQ(shown().refundCent, 400) << "a lower refund total";
    // Here the total stays at 400 and only the revision falls, from 3 to 2. This shows that the
    // revision is checked on its own.
    Json olderRevision = partial;
    olderRevision["refund_recovery_revision"] = 2;
    olderRevision["refund_status"] = "MANUAL";
    repository.rows = {olderRevision};
    timer->fireIfRunning();
    EXPECT_EQ(shown().refundStatus, QStringLiteral("PROCESSING")) << "a lower revision of the same refund";
    EXPECT_EQ(overviewInvalidations, 0);
}

TEST_F(RefundTest, ReReadRowsThatDoNotMatchAreReportedAndLeaveTheRowsAlone)
{
    repository.rows = {refundRow("201", "PAID", "PROCESSING", true)};
    open();
    struct Case {
        std::function<void(Json&)> change;
        const char* why;
    };
    const std::vector<Case> cases{
        {[](Json& r) { r["amount_cent"] = 999; }, "amount changed"},
        {[](Json& r) { r.erase("refund_no"); }, "refund state incomplete"},
        {[](Json& r) { r["id"] = "299"; }, "row missing"},
    };
    for (const auto& c : cases) {
        // Built afresh for each case so that the changes do not add up.
        Json row = refundRow("201", "PAID", "PROCESSING", true);
        c.change(row);
        repository.rows = {row};
        // The timer can only fire if the case before left it running. Three cases stay well below
        // the limit of twelve checks.
        ASSERT_TRUE(timer->fireIfRunning()) << c.why;
        EXPECT_EQ(model->refundRowsError(), QStringLiteral("请联系管理员")) << c.why;
        // The first case offers 999, yet the loaded amount of 1000 stays on show.
        EXPECT_EQ(shown().amountCent, 1000) << c.why;
        EXPECT_TRUE(timer->active()) << "polling goes on: " << c.why;
    }
}

TEST_F(RefundTest, AResumableRefundGoesOnlyThroughARecoveryBatch)
{
    repository.rows = {manualRow()};
    open();
    ASSERT_TRUE(model->canResumeRefund(shown()));
    ASSERT_TRUE(model->canRefundOrder(shown()));
    // canRefundOrder is true for this order, but without a batch id refund() returns no receipt. A
    // caller has to go through prepareRefundRecovery first.
    EXPECT_EQ(runTask(model->refund(shown(), kPassword, std::nullopt)), std::nullopt);
    EXPECT_TRUE(requests().empty()) << "a plain refund of a resumable order sends nothing";

    // Expires five minutes after the fixture's clock, so the batch can still be used.
    repository.previewAnswer = [](const QString&) { return plimotest::preview("201", "2026-03-01T10:05:00Z"); };
    const auto preview = runTask(model->prepareRefundRecovery(shown(), kPassword));
    ASSERT_TRUE(preview);
    repository.refundAnswer = [this](const QString&, const std::optional<QString>&) {
        Json row = manualRow();
        row["refund_status"] = "PROCESSING";
        row["refund_pending"] = true;
        // One above the revision in manualRow(), so the row read again counts as newer than the
        // one shown.
        row["refund_recovery_revision"] = 2;
        repository.rows = {row};
        return batchReceipt();
    };
    ASSERT_TRUE(runTask(model->refund(shown(), kPassword, preview->batchId)));
    EXPECT_EQ(requests(), (std::vector<std::string>{"preview:860417", "refund:860417:B-1"}))
        << "the one password goes out with the preview and again with the refund";
    EXPECT_EQ(model->recoveryPreview(shown()), std::nullopt) << "a confirmed batch forgets its preview";
    EXPECT_TRUE(model->isRefundPending(shown()));
    EXPECT_TRUE(timer->active());

    // can_refund is still true in this row; the cleared refund_can_resume is what is being tested.
    Json without = manualRow();
    without["refund_can_resume"] = false;
    repository.rows = {without};
    runTask(model->refresh());
    EXPECT_FALSE(model->canRefundOrder(shown())) << "without refund_can_resume the action stays off";
}

TEST_F(RefundTest, PreviewsThatCannotBeUsedAreNotStored)
{
    repository.rows = {manualRow()};
    open();
    struct Case {
        Json answer;
        const char* error;
    };
    Json empty = plimotest::preview("201");
    // Count, total and items change together, because a preview whose sums disagree would already
    // fail when it is read. This one reads well and is refused only for being empty.
    empty["count"] = 0;
    empty["amount_cent"] = 0;
    empty["items"] = Json::array();
    Json other = plimotest::preview("202");
    Json missing = plimotest::preview("201");
    // The preview covers the right order but under a refund number other than the one in its row.
    missing["items"][0]["refund_no"] = "R999";
    // The first answer expires at exactly the fixture's current time, which already counts as
    // expired.
    const std::vector<Case> cases{
        {plimotest::preview("201", "2026-03-01T10:00:00Z"), "退款恢复批次已过期，请刷新后重试"},
        {empty, "当前没有可恢复的退款单，请刷新后重试"},
        {other, "请联系管理员"},
        {missing, "请联系管理员"},
    };
    for (const auto& c : cases) {
        repository.previewAnswer = [&](const QString&) { return c.answer; };
        EXPECT_EQ(runTask(model->prepareRefundRecovery(shown(), kPassword)), std::nullopt) << c.error;
        EXPECT_EQ(model->error(), QString::fromUtf8(c.error));
        // Nothing is kept from a refused preview, so a later refund cannot pick up its batch.
        EXPECT_EQ(model->recoveryPreview(shown()), std::nullopt) << c.error;
    }
}

TEST_F(RefundTest, ABatchWhoseSendFailedIsRetriedWithTheSameIdAfterItsExpiry)
{
    repository.rows = {manualRow()};
    open();
    repository.previewAnswer = [](const QString&) { return plimotest::preview("201", "2026-03-01T10:05:00Z"); };
    const auto preview = runTask(model->prepareRefundRecovery(shown(), kPassword));
    ASSERT_TRUE(preview);
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit a callback that returns Json.
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) -> Json {
        throw ApiFailure(QStringLiteral("无法连接服务，请检查网络和后端地址"), std::nullopt, std::nullopt, std::nullopt, true);
    };
    EXPECT_EQ(runTask(model->refund(shown(), kPassword, preview->batchId)), std::nullopt);
    EXPECT_EQ(model->error(), QStringLiteral("无法连接服务，请检查网络和后端地址"));
    // After a failed send the batch stays stored under its id and can be sent again.
    EXPECT_TRUE(model->canRetryRecoveryBatch(shown()));

    // The clock goes to 10:10 while the batch expired at 10:05. Having been sent once, it may
    // still be retried.
    now += 10min;  // past the preview's expiry
    ASSERT_TRUE(model->canRefundOrder(shown()));
    // The password differs from the first one, which makes it visible below that the retry sends
    // the newly entered one with the old batch id.
    const auto reused = runTask(model->prepareRefundRecovery(shown(), QStringLiteral("111111")));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->batchId, QStringLiteral("B-1")) << "the stored batch, no new preview";
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) { return batchReceipt(); };
    EXPECT_TRUE(runTask(model->refund(shown(), QStringLiteral("111111"), reused->batchId)));
    EXPECT_EQ(requests(), (std::vector<std::string>{"preview:860417", "refund:860417:B-1", "refund:111111:B-1"}));
    // A matching receipt confirms the batch and ends the retry state.
    EXPECT_FALSE(model->canRetryRecoveryBatch(shown()));

    // A batch never sent expires for good (a new dialog: this one holds the receipt).
    repository.rows = {manualRow()};
    open();
    // The clock now stands at 10:10, so this batch is valid for five minutes, until the step to
    // 10:20 below.
    repository.previewAnswer = [](const QString&) { return plimotest::preview("201", "2026-03-01T10:15:00Z"); };
    const auto fresh = runTask(model->prepareRefundRecovery(shown(), kPassword));
    ASSERT_TRUE(fresh);
    now += 10min;
    // The fake would still answer with a good receipt, so the missing result shows that the model
    // itself refused the expired batch.
    EXPECT_EQ(runTask(model->refund(shown(), kPassword, fresh->batchId)), std::nullopt);
    EXPECT_EQ(model->error(), QStringLiteral("退款恢复批次已过期，请刷新后重试"));
}

TEST_F(RefundTest, RecoveryReceiptsMustMatchTheConfirmedBatch)
{
    struct Case {
        std::function<void(Json&)> change;
        const char* why;
    };
    const std::vector<Case> cases{
        {[](Json& r) { r["order_id"] = "202"; }, "another order"},
        {[](Json& r) { r["refund_no"] = "R999"; }, "another refund number"},
        {[](Json& r) { r["recovery_batch"] = nullptr; }, "no batch"},
        {[](Json& r) { r["recovery_batch"]["id"] = "B-2"; }, "another batch"},
    };
    for (const auto& c : cases) {
        repository.calls.clear();
        repository.rows = {manualRow()};
        // A new model for each case: the unconfirmed batch of the case before would stay
        // retryable, and preparing again would return it instead of a new preview.
        open();
        repository.previewAnswer = [](const QString&) { return plimotest::preview("201"); };
        const auto preview = runTask(model->prepareRefundRecovery(shown(), kPassword));
        ASSERT_TRUE(preview) << c.why;
        repository.refundAnswer = [&](const QString&, const std::optional<QString>&) {
            // Starts from a receipt that would be accepted and changes one value, so the mismatch
            // alone is the reason for the refusal.
            Json r = batchReceipt();
            c.change(r);
            return r;
        };
        EXPECT_EQ(runTask(model->refund(shown(), kPassword, preview->batchId)), std::nullopt) << c.why;
        EXPECT_EQ(model->error(), QStringLiteral("请联系管理员")) << c.why;
        EXPECT_TRUE(model->canRetryRecoveryBatch(shown())) << "an unconfirmed batch stays retryable: " << c.why;
    }
}

TEST_F(RefundTest, RefundableNeedsARemainderAndARefundableStatus)
{
    // Amounts are 1000 cents. The first order has all of it refunded, the second 400, which leaves
    // 600. The third has nothing refunded but is marked FULLY_REFUNDED, so its status alone must
    // block it, although can_refund is true.
    Json full = refundRow("201", "PAID", std::nullopt, false, 1000);
    full["can_refund"] = true;
    Json partial = refundRow("202", "PARTIAL_REFUNDED", std::nullopt, false, 400);
    Json fully = refundRow("203", "FULLY_REFUNDED", std::nullopt, false, 0);
    fully["can_refund"] = true;
    repository.rows = {full, partial, fully};
    open();
    EXPECT_FALSE(model->canRefundOrder(shown(0))) << "nothing remains";
    EXPECT_TRUE(model->canRefundOrder(shown(1)));
    EXPECT_FALSE(model->canRefundOrder(shown(2)));
}

TEST_F(RefundTest, ClosingDuringARefundDropsItsReceipt)
{
    repository.rows = {refundRow("201", "PAID", std::nullopt, false)};
    open();
    // Keeps the refund in flight while the dialog is closed.
    repository.refundGate = std::make_shared<testsupport::Deferred<void>>();
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) { return plimotest::receipt("201"); };
    auto refund = model->refund(shown(), kPassword, std::nullopt);
    model->stopRefundStatusChecks();
    model->dispose();
    // The answer arrives only after dispose(). It is a valid receipt, so the empty result below
    // comes from the closing and not from a failure.
    repository.refundGate->resolve();
    EXPECT_EQ(runTask(std::move(refund)), std::nullopt);
    // The one read is the load in open(); the re-read that normally follows a refund does not
    // happen.
    EXPECT_EQ(repository.pageReads(), 1) << "no rows are read for a closed dialog";
    EXPECT_FALSE(timer->active());
}

} // namespace
