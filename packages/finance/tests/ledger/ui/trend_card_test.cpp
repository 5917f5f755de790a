// The trend card over the page's view model against the development backend:
// the states of its body, the granularity switch, the dashed target lines and
// the daily-target dialog opened from it.

#include "finance/ui/ledger/trend_card.h"
#include "finance/ui/ledger/finance_target_dialog.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "finance/models/finance_time.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "finance_failure.h"
#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include "draft_stores.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using foundation::Json;
using testsupport::Answer;
using testsupport::runTask;
using testsupport::waitUntil;
using finance::testing::NoDrafts;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

class TrendCardTest : public ::testing::Test {
protected:
    // The backend's routes are mounted before the sign-in, so a request made by the client finds
    // them.
    TrendCardTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
        window.resize(900, 700);
    }

    // The card was built on a raw pointer to the model, so it goes first, then the model is
    // disposed. Deleting the card also takes it out of `window`, which would otherwise delete it
    // as a child. A null card or model is fine when a test stopped early.
    ~TrendCardTest() override
    {
        delete card;
        if (model) {
            model->dispose();
        }
        testsupport::drainEvents();
    }

    // Brings the card to its loaded state: the window is exposed, the dashboard data is there and
    // the targets are not empty. Tests that need a failing dashboard cannot use it, because it
    // asserts that the model has data.
    void open(bool canWrite, bool light = true)
    {
        model = std::make_unique<FinanceViewModel>(repository, false, canWrite, true, u("tenant.user"), drafts,
                                                   nullptr, nullptr, [] {});
        foundation::WorkspaceAppearance(light).applyTo(&window);
        card = new TrendCard(model.get(), &window);
        card->setGeometry(0, 0, 860, 300);
        card->setAutoFillBackground(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        runTask(model->refresh());
        ASSERT_TRUE(model->hasData());
        // The targets come by a request of their own, so a finished refresh does not yet mean that
        // they have arrived.
        ASSERT_TRUE(waitUntil([&] { return card->targets() && !card->targets()->targets().isEmpty(); }));
        testsupport::drainEvents();
    }

    // Several widgets may share a name and hidden ones are found as well, so the first one really
    // on screen is returned. Null therefore means "not shown", which the tests use to check that a
    // part of the card is absent.
    QWidget* visible(const QString& name) const
    {
        for (QWidget* w : window.findChildren<QWidget*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    int dashedLines() const
    {
        int n = 0;
        for (const TrendLine& line : card->plot()->model().lines) {
            n += line.dashed ? 1 : 0;
        }
        return n;
    }

    // Counts what the server has received so far, so a test compares it with an earlier count.
    std::size_t targetRequests() const { return server.requestsTo("/api/finance/targets").size(); }

    // The order of these members matters: the client reads the server's origin, and the service
    // and the repository are built on the client. Each must be initialised after what it uses.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    FinanceApiService service{api};
    RemoteFinanceRepository repository{service, api};
    NoDrafts drafts;
    // Null until a test creates it, as its arguments differ between tests.
    std::unique_ptr<FinanceViewModel> model;
    QWidget window;
    TrendCard* card = nullptr;
};

} // namespace

TEST_F(TrendCardTest, DrawsTheTrendWithDashedTargetsAndSwitchesGranularity)
{
    open(true);
    EXPECT_EQ(qobject_cast<QLabel*>(visible(u("finance-trend-title")))->text(), u("每日财务趋势"));
    ASSERT_NE(visible(u("finance-trend")), nullptr);
    EXPECT_EQ(visible(u("finance-trend-loading")), nullptr);
    EXPECT_EQ(card->plot()->model().lines.size(), 3 + 3 + 1);  // the demo year has both kinds of targets
    EXPECT_EQ(dashedLines(), 3);
    ASSERT_NE(visible(u("finance-target-open")), nullptr);
    EXPECT_EQ(visible(u("finance-target-open"))->toolTip(), u("每日目标"));
    auto* day = qobject_cast<TrendGranularityOption*>(visible(u("finance-granularity-DAY")));
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->isSelected());
    const std::size_t before = targetRequests();

    // Hover a bucket, as the page's user would.
    TrendPlot* plot = card->plot();
    // `toPixel` turns bucket 13 into a horizontal pixel position; the height of 50 is just a point
    // inside the plot.
    const QPointF at(plot->toPixel(QPointF(13, 0)).x(), 50);
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    EXPECT_EQ(plot->hoveredIndex(), 13);
    window.grab().save(testsupport::picturePath(QStringLiteral("trend_card_hovered_light.png")));

    QTest::mouseClick(visible(u("finance-granularity-WEEK")), Qt::LeftButton);
    // The granularity alone could already read WEEK while the data is still being fetched, so the
    // end of loading is awaited too.
    ASSERT_TRUE(waitUntil([&] { return model->granularity() == u("WEEK") && model->hasData() && !model->loading(); }));
    testsupport::drainEvents();
    EXPECT_EQ(qobject_cast<QLabel*>(visible(u("finance-trend-title")))->text(), u("每周财务趋势"));
    EXPECT_TRUE(qobject_cast<TrendGranularityOption*>(visible(u("finance-granularity-WEEK")))->isSelected());
    // The new range loads its own targets.
    ASSERT_TRUE(waitUntil([&] { return targetRequests() > before; }));
    // The targets must cover the trend now shown, so their range starts on the trend's own first
    // day.
    EXPECT_EQ(card->targets()->range()->first, model->data()->trend.startDate);
    EXPECT_EQ(plot->model().lines.front().spots.isEmpty(), false);
}

// Saves a new target for today through the dialog, then checks that the chart's last target point
// moves while the number of trend requests stays the same.
TEST_F(TrendCardTest, SavedTargetsRedrawTheDashedLinesWithoutReloadingTheTrend)
{
    open(true, false);
    const std::size_t trends = server.requestsTo("/api/finance/trends").size();
    // The dialog's cells are looked up by date, and the model's business day decides which date is
    // today.
    const QString today = financeDate(model->businessToday().wall);
    QTest::mouseClick(visible(u("finance-target-open")), Qt::LeftButton);
    FinanceTargetDialog* dialog = nullptr;
    // The dialog may exist before its editor has loaded, and the cell is looked up only after
    // that. The wait also leaves the pointer in `dialog`.
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<FinanceTargetDialog*>();
        return dialog != nullptr && dialog->editor().loaded();
    }));
    testsupport::drainEvents();
    window.grab().save(testsupport::picturePath(QStringLiteral("trend_card_target_dialog_dark.png")));
    QLineEdit* cell = dialog->cellField(today);
    ASSERT_NE(cell, nullptr);
    cell->setFocus();
    // Selects the old value so that the typed digits replace it instead of being added to it.
    cell->selectAll();
    QTest::keyClicks(cell, u("77777"));
    testsupport::drainEvents();
    QTest::mouseClick(window.findChild<QWidget*>(u("finance-target-save")), Qt::LeftButton);
    // The dialog disappearing shows that the save went through. From here on `dialog` and `cell`
    // must not be used.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<FinanceTargetDialog*>() == nullptr; }));
    const qsizetype last = model->data()->trend.points.size() - 1;
    // Amounts are kept in hundredths: the typed 77777 becomes 77777 * 100 = 7777700. Today's
    // target is expected in the last bucket of the trend.
    ASSERT_TRUE(waitUntil([&] {
        const auto buckets = bucketFinanceTargets(model->data()->trend, card->targets()->targets());
        return buckets.income[last] == 7777700;
    }));
    testsupport::drainEvents();
    EXPECT_EQ(server.requestsTo("/api/finance/trends").size(), trends);
    // The three actual lines come first, so index 3 is the income target.
    const TrendLine& incomeTarget = card->plot()->model().lines[3];
    EXPECT_TRUE(incomeTarget.dashed);
    EXPECT_DOUBLE_EQ(incomeTarget.spots.back().y(), 7777700);
}

// Without the right only the button goes; the chart is still drawn.
TEST_F(TrendCardTest, WithoutTheWriteRightThereIsNoTargetButton)
{
    open(false);
    EXPECT_EQ(visible(u("finance-target-open")), nullptr);
    EXPECT_NE(visible(u("finance-trend")), nullptr);
}

TEST_F(TrendCardTest, AFailedDashboardOffersARetry)
{
    // Keeps the working route so that it can be put back before the retry.
    const auto trends = server.route("GET", "/api/finance/trends");
    server.on("GET", "/api/finance/trends", Answer::json(500, R"({"code":500,"message":"趋势读取失败","data":null})"));
    model = std::make_unique<FinanceViewModel>(repository, false, true, true, u("tenant.user"), drafts, nullptr,
                                               nullptr, [] {});
    card = new TrendCard(model.get(), &window);
    card->setGeometry(0, 0, 860, 300);
    window.show();
    runTask(model->refresh());
    ASSERT_TRUE(model->error().has_value());
    testsupport::drainEvents();
    auto* retry = visible(u("finance-trend-retry"));
    ASSERT_NE(retry, nullptr);
    // The retry button takes the chart's place; after a good reload the two change back.
    EXPECT_EQ(visible(u("finance-trend")), nullptr);

    server.on("GET", "/api/finance/trends", trends);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->hasData() && !model->loading(); }));
    testsupport::drainEvents();
    EXPECT_NE(visible(u("finance-trend")), nullptr);
    EXPECT_EQ(visible(u("finance-trend-retry")), nullptr);
}
