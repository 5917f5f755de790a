// The daily-target dialog offscreen, driven as a user would: typing into the
// cells, switching views and years, saving and closing.

#include "finance/ui/ledger/finance_target_dialog.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "finance_failure.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace finance;
using testsupport::Answer;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Stands in for the clock, so the dialog opens on March 2026. The cell dates and the menu
// positions used below depend on it.
const foundation::WallTime kNow{2026, 3, 7, 10, 30, 0, 0, 0};

// Several widgets can share a name while some are hidden, so the first one on screen counts. Null
// means that none is shown, which tests use to prove absence. The root itself must not be null, so
// the helpers built on this need an open dialog.
template <typename T = QWidget>
T* visible(QWidget* root, const QString& name)
{
    for (T* widget : root->findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Member order matters: the client needs the server's origin and the targets need the client, so
// they are built in that order. Destruction runs backwards, which ends the pending task before the
// window and stops the server last.
class TargetDialogTest : public ::testing::Test {
protected:
    TargetDialogTest()
    {
        // March 2 has both amounts, 1000.00 and 400.00. April 10 has a null expense, meaning no
        // target, which is not the same as zero.
        server.on("GET", "/api/finance/targets",
                  Answer::envelope(R"([{"target_date":"2026-03-02","target_income_cent":100000,"target_expense_cent":40000},)"
                                   R"({"target_date":"2026-04-10","target_income_cent":5000,"target_expense_cent":null}])"));
        server.on("PUT", "/api/finance/targets", Answer::envelope("null"));
        window.resize(1100, 820);
    }

    // This body runs before any member is destroyed, so a dialog left open by a test is closed,
    // and the remaining events are handled, while window and server still exist.
    ~TargetDialogTest() override
    {
        if (dialog()) {
            foundation::closeAppDialog(dialog(), false);
        }
        testsupport::drainEvents();
    }

    void open(bool canWrite = true, bool light = true)
    {
        foundation::WorkspaceAppearance(light).applyTo(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The task is kept because its result arrives only when the dialog closes. Opening again
        // replaces the task of the previous dialog.
        result.emplace(showFinanceTargetDialog(&window, canWrite, targets, kNow));
        // Waits for the end of loading, not for success, so the helper also works when the load
        // fails.
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr && !dialog()->editor().loading(); }));
        testsupport::drainEvents();
    }

    // Looked up anew on each call, so it turns null once the dialog is gone instead of leaving a
    // dangling pointer.
    FinanceTargetDialog* dialog() const { return window.findChild<FinanceTargetDialog*>(); }
    // The key is a date such as "2026-03-02" in a month view and the month's number, such as "3",
    // in the year view.
    QLineEdit* cell(const char* key) const { return visible<QLineEdit>(dialog(), u("finance-target-cell-") + u(key)); }
    foundation::AppButton* save() const { return visible<foundation::AppButton>(dialog(), u("finance-target-save")); }
    QLabel* message() const { return dialog()->findChild<QLabel*>(u("finance-target-message")); }

    void type(QLineEdit* field, const char* text)
    {
        ASSERT_NE(field, nullptr) << text;
        field->setFocus();
        field->selectAll();
        // Typing an empty string would send no key and leave the old text selected, so clearing
        // needs a real Delete.
        if (*text == '\0') {
            QTest::keyClick(field, Qt::Key_Delete);
        } else {
            QTest::keyClicks(field, QString::fromUtf8(text));
        }
        testsupport::drainEvents();  // the dialog re-syncs once per event-loop turn
    }

    // The entry is a position in the open menu, not a year or month number. The menu's content
    // exists only after the click on the trigger, hence the wait.
    void pick(const char* selectorKey, int entry)
    {
        auto* selector = visible<foundation::MenuSelectorBase>(dialog(), u(selectorKey));
        ASSERT_NE(selector, nullptr);
        QTest::mouseClick(selector->trigger(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return selector->menuContent() != nullptr; }));
        QWidget* item = selector->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-item-%1").arg(entry));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
        testsupport::drainEvents();
    }

    // Index 0 shows the income targets and 1 the expense targets.
    void chooseKind(int index)
    {
        QTest::mouseClick(visible<foundation::SegmentedTabs>(dialog(), u("finance-target-kind"))->segment(index),
                          Qt::LeftButton);
        testsupport::drainEvents();
    }

    // Runs the task to its end and compares its answer. The task is moved out, so this can be
    // called once for each open().
    bool finished(bool expected)
    {
        if (!result) {
            return false;
        }
        return runTask(std::move(*result)) == expected;
    }

    std::size_t puts() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requestsTo("/api/finance/targets")) {
            n += r.method == "PUT" ? 1 : 0;
        }
        return n;
    }

    // Everything sent to this path that isn't a PUT counts as a read.
    std::size_t gets() const { return server.requestsTo("/api/finance/targets").size() - puts(); }

    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceTargets targets{api};
    QWidget window;
    std::optional<QCoro::Task<bool>> result;
};

} // namespace

TEST_F(TargetDialogTest, TypingSpreadsAMonthAndSavingClosesWithTrue)
{
    open();
    ASSERT_NE(visible<QLabel>(dialog(), u("finance-target-title")), nullptr);
    EXPECT_EQ(visible<QLabel>(dialog(), u("finance-target-title"))->text(), u("编辑财务目标"));
    ASSERT_NE(cell("2026-03-31"), nullptr);
    EXPECT_EQ(cell("2026-03-02")->text(), u("1000.00"));
    EXPECT_EQ(cell("2026-03-07")->placeholderText(), u("请输入"));
    EXPECT_FALSE(cell("2026-03-07")->isReadOnly());
    EXPECT_FALSE(message()->isVisible());
    dialog()->grab().save(testsupport::picturePath(QStringLiteral("target_dialog_month_light.png")));

    // Day cells: a past day, today and a future day alike.
    for (const char* day : {"2026-03-01", "2026-03-07", "2026-03-20"}) {
        type(cell(day), "12.5");
    }
    // The edits were made to the income, so the expense of March 7 must still be empty after the
    // switch.
    chooseKind(1);
    EXPECT_EQ(dialog()->editor().kind(), 1);
    ASSERT_NE(cell("2026-03-02"), nullptr);
    EXPECT_EQ(cell("2026-03-02")->text(), u("400.00"));
    EXPECT_EQ(cell("2026-03-07")->text(), QString());

    // The whole year (the last month entry): a month cell spreads over its days.
    chooseKind(0);
    pick("finance-target-month", 12);
    ASSERT_EQ(dialog()->editor().month(), std::nullopt);
    ASSERT_NE(cell("3"), nullptr);
    ASSERT_NE(message(), nullptr);
    // The loaded 1000.00 plus three days of 12.50 make 1037.50, so the month's sum includes edits
    // not yet saved.
    EXPECT_EQ(cell("3")->text(), u("1037.50"));
    EXPECT_EQ(message()->text(), u("月目标按天分摊到分，最后一天补足差额。清空会清除当月该项目标。"));
    type(cell("5"), "100");
    EXPECT_EQ(cell("5")->text(), u("100"));  // not reformatted while typing
    dialog()->grab().save(testsupport::picturePath(QStringLiteral("target_dialog_year_light.png")));
    pick("finance-target-month", 7);  // May: the months are listed from December
    ASSERT_NE(cell("2026-05-01"), nullptr);
    // 100.00 over 31 days is 3.2258, rounded to 3.23. Thirty such days make 96.90, and the last
    // day takes the remaining 3.10.
    EXPECT_EQ(cell("2026-05-01")->text(), u("3.23"));
    EXPECT_EQ(cell("2026-05-31")->text(), u("3.10"));

    QTest::mouseClick(save(), Qt::LeftButton);
    ASSERT_TRUE(finished(true));
    ASSERT_EQ(puts(), 1u);
    const auto body = nlohmann::json::parse(server.requestsTo("/api/finance/targets").back().body);
    // Only edited days are sent: three in March and the 31 of May. March 2 and April 10 were
    // loaded but not touched.
    ASSERT_EQ(body["items"].size(), 3u + 31u);
    EXPECT_EQ(body["items"][0], nlohmann::json::parse(
                                    R"({"target_date":"2026-03-01","target_income_cent":1250,"target_expense_cent":null})"));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(TargetDialogTest, ClosingOrSavingNothingAnswersFalseAndSendsNothing)
{
    open();
    // Closing with an unsaved edit drops it without a question, unlike changing the year.
    type(cell("2026-03-09"), "8");
    QTest::mouseClick(visible(dialog(), u("finance-target-close")), Qt::LeftButton);
    EXPECT_TRUE(finished(false));
    EXPECT_EQ(puts(), 0u);

    // Saving without edits closes the dialog too, but answers false because nothing was changed.
    open();
    QTest::mouseClick(save(), Qt::LeftButton);
    EXPECT_TRUE(finished(false));
    EXPECT_EQ(puts(), 0u);
    // A barrier click beside the dialog leaves it open.
    open();
    auto* layer = foundation::OverlayLayer::containing(dialog());
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    testsupport::drainEvents();
    EXPECT_NE(dialog(), nullptr);
    // And so does Esc: only the dialog's own controls close it.
    QTest::keyClick(cell("2026-03-02"), Qt::Key_Escape);
    testsupport::drainEvents();
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(TargetDialogTest, ChangingTheYearWithEditsAsksFirst)
{
    open();
    type(cell("2026-03-09"), "8");
    pick("finance-target-year", 1);  // 2027 (the years are listed newest first)
    auto* keep = visible(&window, u("finance-target-keep-editing"));
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(keep, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return visible(&window, u("finance-target-discard")) == nullptr; }));
    EXPECT_EQ(dialog()->editor().year(), 2026);
    EXPECT_EQ(cell("2026-03-09")->text(), u("8"));
    // Still the one read from opening the dialog: while the question is open or declined, the new
    // year isn't requested.
    EXPECT_EQ(gets(), 1u);

    pick("finance-target-year", 1);
    auto* discard = visible(&window, u("finance-target-discard-edits"));
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog()->editor().year() == 2027 && !dialog()->editor().loading(); }));
    testsupport::drainEvents();
    EXPECT_EQ(gets(), 2u);
    // The month stays selected across the change of year; only the edits are dropped.
    EXPECT_EQ(dialog()->editor().month(), 3);
    EXPECT_FALSE(dialog()->editor().dirty());
    ASSERT_NE(cell("2027-03-09"), nullptr);

    // Without edits the year changes at once.
    pick("finance-target-year", 2);
    ASSERT_TRUE(waitUntil([&] { return dialog()->editor().year() == 2026 && !dialog()->editor().loading(); }));
    EXPECT_EQ(visible(&window, u("finance-target-discard")), nullptr);
}

TEST_F(TargetDialogTest, InvalidTextsMarkTheCellAndBlockTheSave)
{
    open();
    // A negative amount, a third decimal and letters. The text stays as typed so that the user can
    // correct it.
    for (const char* text : {"-5", "1.234", "abc"}) {
        SCOPED_TRACE(text);
        type(cell("2026-03-02"), text);
        EXPECT_EQ(cell("2026-03-02")->text(), u(text));
        EXPECT_TRUE(cell("2026-03-02")->property("invalid").toBool());
        EXPECT_EQ(message()->text(), u("金额须为非负数，最多两位小数"));
        EXPECT_FALSE(save()->isEnabled());
    }
    // An empty cell is valid, as it clears the target. That is itself an edit, so saving becomes
    // possible again.
    type(cell("2026-03-02"), "");
    EXPECT_FALSE(cell("2026-03-02")->property("invalid").toBool());
    EXPECT_TRUE(save()->isEnabled());
}

TEST_F(TargetDialogTest, WithoutTheWriteRightTheCellsOnlyShow)
{
    // Opened without the write right and in the dark appearance.
    open(false, false);
    EXPECT_EQ(save(), nullptr);
    EXPECT_TRUE(cell("2026-03-02")->isReadOnly());
    EXPECT_EQ(cell("2026-03-07")->placeholderText(), QString());
    // Keys sent to a read-only cell must not reach the editor. Changing the view still works, as
    // the next steps show.
    QTest::keyClicks(cell("2026-03-07"), u("5"));
    EXPECT_FALSE(dialog()->editor().dirty());
    pick("finance-target-month", 12);
    EXPECT_EQ(dialog()->editor().month(), std::nullopt);
    dialog()->grab().save(testsupport::picturePath(QStringLiteral("target_dialog_year_dark_readonly.png")));
}

TEST_F(TargetDialogTest, AFailedLoadLeavesNothingToTypeOrSaveUntilTheYearIsChosenAgain)
{
    // Has to be set before open(), since opening sends the first read. That one fails and the
    // second succeeds.
    server.onSequence("GET", "/api/finance/targets",
                      {Answer::json(500, R"({"code":500,"message":"目标读取失败","data":null})"),
                       Answer::envelope(R"([{"target_date":"2026-03-02","target_income_cent":100000,"target_expense_cent":40000}])")});
    open(true, false);
    ASSERT_NE(message(), nullptr);
    ASSERT_NE(save(), nullptr);
    EXPECT_EQ(message()->text(), u("目标读取失败"));
    EXPECT_TRUE(cell("2026-03-02")->isReadOnly());
    EXPECT_FALSE(save()->isEnabled());
    QTest::keyClicks(cell("2026-03-02"), u("12"));
    EXPECT_TRUE(dialog()->editor().editedTargets().isEmpty());
    dialog()->grab().save(testsupport::picturePath(QStringLiteral("target_dialog_failed_dark.png")));

    // Choosing the year already shown acts as the retry after a failed load.
    pick("finance-target-year", 2);  // 2026 again
    // Waits for loaded() because loading() is already false after the failure and would not show
    // that the second read has arrived.
    ASSERT_TRUE(waitUntil([&] { return dialog()->editor().loaded(); }));
    testsupport::drainEvents();
    EXPECT_EQ(gets(), 2u);
    EXPECT_FALSE(message()->isVisible());
    EXPECT_EQ(cell("2026-03-02")->text(), u("1000.00"));
    EXPECT_FALSE(cell("2026-03-02")->isReadOnly());
    type(cell("2026-03-02"), "12");
    QTest::mouseClick(save(), Qt::LeftButton);
    ASSERT_TRUE(finished(true));
    // Only the income was edited, from 1000.00 to 12.00, yet the item carries the unchanged
    // expense of 40000 as well: a day is sent with both of its amounts.
    EXPECT_EQ(nlohmann::json::parse(server.requestsTo("/api/finance/targets").back().body),
              nlohmann::json::parse(
                  R"({"items":[{"target_date":"2026-03-02","target_income_cent":1200,"target_expense_cent":40000}]})"));
}
