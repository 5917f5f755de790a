/*
 * Drives the refund flow through its real dialogs, with a fake repository that records each
 * request. A test loads one order, starts the refund and keeps the unfinished task, then clicks
 * and types as the user would and finally runs the task to its end. A stopped refund goes through
 * confirmation, password, preview and refund; a plain one goes straight from the password to the
 * refund. The recorded requests, the toast and the model's state show where the flow ended.
 */
#include "analytics/ui/detail_refund_flow.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "fake_plimo_repository.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"
#include "support/virtual_timers.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace analytics;
using foundation::Json;
using plimotest::refundRow;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// An order whose refund stopped and can be resumed. The blanks around the failure message are
// deliberate input: the dialog must show it trimmed, and a preview that differs only in them must
// count as the same cause.
Json manualRow()
{
    Json row = refundRow("201", "PAID", "MANUAL", false);
    row["can_refund"] = true;
    row["refund_can_resume"] = true;
    row["refund_failure_code"] = "CHANNEL_ERROR";
    row["refund_failure_message"] = " 渠道余额不足 ";
    row["refund_recovery_revision"] = 1;
    return row;
}

// The answer to a resumed refund: the revision moves from the row's 1 to 2, and the counts agree
// with the single restored result.
Json batchReceipt()
{
    Json r = plimotest::receipt("201", "PROCESSING");
    r["recovery_revision"] = 2;
    r["recovery_batch"] = Json{{"id", "B-1"}, {"restored_count", 1}, {"skipped_count", 0}, {"rejected_count", 0},
                               {"results", Json::array({Json{{"order_id", "201"}, {"refund_no", "R201"}, {"status", "PROCESSING"},
                                                             {"outcome", "RESTORED"}, {"recovery_revision", 2}}})}};
    return r;
}

// The order of the members matters: flow, model and toasts are destroyed before the timers and the
// repository, which the model uses to the end.
class RefundFlowTest : public ::testing::Test {
protected:
    plimotest::FakePlimoRepository repository;
    testsupport::VirtualTimers timers;
    foundation::AppToastHost toasts;
    QWidget* page = new QWidget;
    std::unique_ptr<PlimoUserDetailViewModel> model;
    std::unique_ptr<DetailRefundFlow> flow;

    // A constructor cannot use the ASSERT macros, which return from the function, so a window that
    // fails to become active is only reported here.
    RefundFlowTest()
    {
        new QVBoxLayout(page);
        toasts.setChild(page);
        toasts.resize(900, 640);
        toasts.show();
        toasts.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&toasts));
    }
    // The model must be refreshed before a test asks for order(), which reads the loaded data. The
    // clock is fixed and the timers are virtual, so the result does not depend on when the test
    // runs.
    void open(std::vector<Json> rows)
    {
        repository.rows = std::move(rows);
        PlimoUserDetailViewModel::Options options;
        options.now = [] { return foundation::AppTime::parseInstant(QStringLiteral("2026-03-01T10:00:00Z")); };
        options.timers = [this] { return timers.make(); };
        model = std::make_unique<PlimoUserDetailViewModel>(repository, DomainId(QStringLiteral("101")), true, true, [] {},
                                                           [](const PlimoUser&) {}, options);
        runTask(model->refresh());
        flow = std::make_unique<DetailRefundFlow>(model.get(), page);
    }
    // Returns a copy of the first order as it is now; after a reload, call it again to see the new
    // state.
    UserOrder order() const { return model->data()->user.paymentRecords.at(0); }
    QWidget* confirmation() const { return toasts.findChild<QWidget*>(QStringLiteral("refund-recovery-dialog")); }
    QLineEdit* passwordField() const { return toasts.findChild<QLineEdit*>(QStringLiteral("admin-password-field")); }
    // Does not wait for the button, so the dialog must already be open. A failed lookup ends only
    // this helper, not the test.
    void click(const char* name)
    {
        auto* button = toasts.findChild<foundation::AppButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits for the field, because the password dialog opens only once the flow has moved on.
    // Return submits it.
    void typePassword(const QString& digits)
    {
        ASSERT_TRUE(waitUntil([&] { return passwordField() != nullptr && passwordField()->isVisible(); }));
        QTest::keyClicks(passwordField(), digits);
        QTest::keyClick(passwordField(), Qt::Key_Return);
    }
    // Keeps only calls that begin with preview or refund, in order, and so leaves out the loads of
    // the detail. An entry such as "refund:860417:B-1" holds the password and the batch, with "-"
    // for no batch.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        for (const auto& c : repository.calls) {
            if (c.rfind("preview", 0) == 0 || c.rfind("refund", 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
    QString toastText() const { return toasts.current() != nullptr ? toasts.current()->message() : QString(); }
};

TEST_F(RefundFlowTest, AStoppedRefundIsConfirmedThenResumedWithOnePassword)
{
    open({manualRow()});
    repository.previewAnswer = [](const QString&) {
        Json p = plimotest::preview("201");
        p["failure_message"] = "渠道余额不足";  // only the blanks differ: unchanged
        return p;
    };
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) { return batchReceipt(); };
    // The call runs as far as the open confirmation before it returns, which is why the dialog can
    // be checked at once, without waiting.
    auto task = flow->refund(order());
    EXPECT_TRUE(flow->refunding());
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->findChild<QLabel*>(QStringLiteral("refund-recovery-reason"))->text(), QStringLiteral("渠道余额不足"));
    EXPECT_LE(confirmation()->width(), 520);
    click("refund-recovery-confirm");
    typePassword(QStringLiteral("860417"));
    runTask(std::move(task));
    // The password is typed once and serves both requests, and the refund names the batch that was
    // previewed.
    EXPECT_EQ(requests(), (std::vector<std::string>{"preview:860417", "refund:860417:B-1"}));
    EXPECT_FALSE(flow->refunding());
    EXPECT_TRUE(flow->submittingOrderIds().isEmpty());
    // The flow is over but the receipt said PROCESSING, so the order itself still counts as
    // pending.
    EXPECT_TRUE(model->isRefundPending(order()));
}

TEST_F(RefundFlowTest, ACauseThatChangedSinceTheConfirmationReloadsInsteadOfRefunding)
{
    open({manualRow()});
    repository.previewAnswer = [](const QString&) {
        Json p = plimotest::preview("201");
        // The row was confirmed with CHANNEL_ERROR. Another code in the preview means that the
        // user agreed to a different cause, so the flow stops before the refund request.
        p["failure_code"] = "ACCOUNT_FROZEN";
        return p;
    };
    auto task = flow->refund(order());
    click("refund-recovery-confirm");
    typePassword(QStringLiteral("860417"));
    runTask(std::move(task));
    EXPECT_EQ(requests(), (std::vector<std::string>{"preview:860417"}));
    EXPECT_EQ(toastText(), QStringLiteral("退款失败原因已变化，请重新确认"));
    // One load comes from open and the second from the flow itself.
    EXPECT_EQ(std::count(repository.calls.begin(), repository.calls.end(), "detail"), 2) << "the detail reloaded";
    EXPECT_EQ(model->recoveryPreview(order()), std::nullopt) << "the unsent preview is dropped";
}

// Three ways out, one after another on the same flow: the no button, the close button and Escape
// at the password. Each must leave the flow ready for the next refund, and none may send a
// request.
TEST_F(RefundFlowTest, AnsweringNoOrDismissingEndsTheFlowBeforeAnyRequest)
{
    open({manualRow()});
    auto no = flow->refund(order());
    click("refund-recovery-no");
    runTask(std::move(no));
    EXPECT_EQ(passwordField(), nullptr) << "no password is asked for";

    auto closed = flow->refund(order());
    auto* header = confirmation()->findChild<foundation::AppDialogHeader*>();
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header->closeButton(), Qt::LeftButton);
    runTask(std::move(closed));

    auto dismissed = flow->refund(order());
    click("refund-recovery-confirm");
    ASSERT_TRUE(waitUntil([&] { return passwordField() != nullptr; }));
    QTest::keyClick(passwordField(), Qt::Key_Escape);
    runTask(std::move(dismissed));
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(flow->refunding());
}

TEST_F(RefundFlowTest, ARejectedPlainRefundSaysSo)
{
    open({refundRow("201", "PAID", std::nullopt, false)});
    // The rejection comes as a normal receipt and not as an exception, so the flow has to read the
    // status to tell the user.
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) { return plimotest::receipt("201", "REJECTED"); };
    auto task = flow->refund(order());
    EXPECT_EQ(confirmation(), nullptr) << "a plain refund asks no confirmation";
    typePassword(QStringLiteral("123456"));
    runTask(std::move(task));
    EXPECT_EQ(requests(), (std::vector<std::string>{"refund:123456:-"}));
    EXPECT_EQ(toastText(), QStringLiteral("退款已被拒绝"));
}

TEST_F(RefundFlowTest, ARefusedRefundShowsTheServersMessage)
{
    open({refundRow("201", "PAID", std::nullopt, false)});
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit the answer's type.
    repository.refundAnswer = [](const QString&, const std::optional<QString>&) -> Json {
        throw foundation::ApiFailure(QStringLiteral("订单已在退款中"), 409);
    };
    auto task = flow->refund(order());
    typePassword(QStringLiteral("123456"));
    runTask(std::move(task));
    EXPECT_EQ(toastText(), QStringLiteral("订单已在退款中"));
    // The flow must also be released after an exception, or no further refund could be started.
    EXPECT_FALSE(flow->refunding());
}

TEST_F(RefundFlowTest, ConfirmationInBothLooks)
{
    open({manualRow()});
    for (bool light : {true, false}) {
        foundation::WorkspaceAppearance(light).applyTo(&toasts);
        auto task = flow->refund(order());
        ASSERT_NE(confirmation(), nullptr);
        testsupport::drainEvents();
        const QString path = testsupport::picturePath(light ? QStringLiteral("corvane-refund-recovery-light.png")
                                                         : QStringLiteral("corvane-refund-recovery-dark.png"));
        EXPECT_TRUE(toasts.grab().save(path));
        // Answering no ends this round's flow, so that the next look starts with a new dialog.
        // Only the saving of the picture is checked, not its content.
        click("refund-recovery-no");
        runTask(std::move(task));
    }
}

} // namespace
