// The dashboard screen driven as a user would: the period filters, the
// denial without the right, the scrolling canvas, and the key figures'
// hover bubbles.
#include "analytics/dashboard/dashboard_view_model.h"
#include "analytics/dashboard/ui/audience_charts.h"
#include "analytics/dashboard/ui/dashboard_view.h"
#include "analytics/dashboard/ui/metric_tooltip.h"
#include "analytics/dashboard/ui/user_source_detail_card.h"
#include "analytics/dashboard/ui/user_statistics_layout.h"
#include "analytics/dashboard/ui/user_transform_card.h"

#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "fake_dashboard_repository.h"
#include "support/event_loop.h"
#include "support/menu_choice.h"
#include "support/run_task.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/ui/button/app_button.h"

#include <gtest/gtest.h>

using namespace analytics;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Fixture for a dashboard shown in a toast host over a fake repository. The window is declared
// after the model and the model after the repository, so they are destroyed in the opposite order
// and nothing outlives what it refers to. The view and toasts pointers own nothing; they point
// into the window and are good only between open and TearDown.
class DashboardViewTest : public ::testing::Test {
protected:
    analytics_test::FakeDashboardRepository repository;
    std::unique_ptr<DashboardViewModel> model;
    std::unique_ptr<QWidget> window;
    DashboardView* view = nullptr;
    foundation::AppToastHost* toasts = nullptr;

    // Shows the window first and starts the load afterwards, without waiting for it to finish:
    // with a repository delay the canvas may still be missing on return. The size is the whole
    // window's, not the canvas's. A failed assertion in here ends only this method, so the tests
    // check the canvas again themselves.
    void open(bool canRead, QSize size = QSize(1300, 1000), std::optional<bool> light = std::nullopt)
    {
        model = std::make_unique<DashboardViewModel>(repository, canRead, analytics_test::seventhOfMarch);
        auto host = std::make_unique<foundation::AppToastHost>();
        // Taken before the move below, which leaves host empty.
        toasts = host.get();
        view = new DashboardView(model.get(), new QLabel(QStringLiteral("Plimo 看板")));
        host->setChild(view);
        foundation::WorkspaceAppearance(light).applyTo(host.get());
        window = std::move(host);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The empty continuation is there only to let the task run on by itself; the tests look at
        // the resulting state instead.
        QCoro::connect(model->initialize(), model.get(), [] {});
        drainEvents();
    }

    // Also called in the middle of a test that opens several windows, hence the check for a model
    // that was never made. Afterwards view and toasts hold stale addresses until the next open.
    void TearDown() override
    {
        // The window goes before the model is disposed, because the view inside it was built on a
        // plain pointer to that model.
        window.reset();
        if (model) {
            model->dispose();
        }
        drainEvents();
    }

    template <class S>
    static QStringList labels(const S* s)
    {
        return testsupport::menuLabels(s);
    }
    // Chooses by the exact visible label, blank included, as in "3 月". A reload set off by the
    // choice may still be under way on return, so callers wait for the load count.
    template <class S>
    static void pick(S* s, const QString& label)
    {
        testsupport::chooseFrom(s, [&](const auto& item) { return item.label == label; },
                                QStringLiteral("dashboard-filter-menu"));
        drainEvents();
    }

    // Goes through filters(), which is null when the view was opened without the right, so use it
    // only after open(true).
    foundation::DateSelector* selector() const { return view->filters()->selector(); }
};

// The clock stands at 7 March 2025, so every list must end there. The load count starts at 1 from
// opening and must grow by exactly one with each pick.
TEST_F(DashboardViewTest, FiltersOfferOnlyThePastAndReloadOnEachPick)
{
    open(true);
    ASSERT_EQ(repository.loads, 1);
    ASSERT_NE(view->canvas(), nullptr);
    EXPECT_EQ(selector()->yearSelector()->objectName(), QStringLiteral("dashboard-year"));
    EXPECT_EQ(labels(selector()->yearSelector()).first(), QStringLiteral("2025 年"));
    EXPECT_EQ(labels(selector()->yearSelector()).last(), QStringLiteral("2000 年"));
    // With no month chosen the period is the whole year: three months have begun, plus the entry
    // for all of it, and there is no day to choose yet.
    EXPECT_EQ(labels(selector()->monthSelector()), (QStringList{"3 月", "2 月", "1 月", "全年"}));
    EXPECT_FALSE(selector()->daySelector()->isVisible());

    pick(selector()->monthSelector(), QStringLiteral("3 月"));
    ASSERT_TRUE(waitUntil([&] { return repository.loads == 2 && view->canvas() != nullptr; }));
    EXPECT_EQ(repository.lastPeriod, DashboardPeriod(2025, 3));
    EXPECT_TRUE(selector()->daySelector()->isVisible());
    // In the current month the days stop at today: seven days and the whole-month entry make
    // eight.
    EXPECT_EQ(labels(selector()->daySelector()),
              (QStringList{"7 日", "6 日", "5 日", "4 日", "3 日", "2 日", "1 日", "全月"}));

    pick(selector()->monthSelector(), QStringLiteral("2 月"));
    ASSERT_TRUE(waitUntil([&] { return repository.loads == 3; }));
    EXPECT_EQ(labels(selector()->daySelector()).size(), 29);  // 28 days and "全月"

    // Changing the year keeps the chosen month, so the period becomes February 2024 and not the
    // whole of 2024.
    pick(selector()->yearSelector(), QStringLiteral("2024 年"));
    ASSERT_TRUE(waitUntil([&] { return repository.loads == 4; }));
    EXPECT_EQ(repository.lastPeriod, DashboardPeriod(2024, 2));
    // A past year has no cut-off: twelve months and the whole-year entry.
    EXPECT_EQ(labels(selector()->monthSelector()).size(), 13);

    // The strip quotes the chosen period.
    ASSERT_TRUE(waitUntil([&] { return view->canvas() != nullptr; }));
    // Asked of the canvas again after the wait, as a tile fetched before the reload need not be
    // the one on show now.
    const UserStatisticsTile* added = view->canvas()->strip()->tiles()[1];
    EXPECT_EQ(added->valueTooltip()->text(), QStringLiteral("所选 2024 年 2 月 范围内新增微信注册用户"));
}

// Without the right the view builds neither filters nor body, and the load count of 0 proves that
// the denial comes before any request, not as the answer to one. The module title stays.
TEST_F(DashboardViewTest, WithoutTheRightOnlyTheTitleAndTheDenial)
{
    open(false);
    EXPECT_EQ(view->filters(), nullptr);
    EXPECT_EQ(view->body(), nullptr);
    auto* denied = view->findChild<QLabel*>(QStringLiteral("dashboard-denied"));
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(denied->isVisible());
    EXPECT_EQ(denied->text(), QStringLiteral("当前角色没有普丽摩看板查看权限"));
    EXPECT_EQ(repository.loads, 0);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("module-PLIMO_DATA")), nullptr);
}

// At 600 × 500 the window is smaller than the canvas both ways. The canvas must stop shrinking at
// its minimum width and let the scroll area take up the rest, which shows as scroll bars with a
// range above 0.
TEST_F(DashboardViewTest, ASmallWindowScrollsTheCanvasBothWays)
{
    open(true, QSize(600, 500));
    ASSERT_NE(view->canvas(), nullptr);
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dashboard-scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(view->canvas()->width(), DashboardCanvas::kMinimumWidth);
    EXPECT_GE(view->canvas()->height(), 834);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(DashboardViewTest, TheDefaultWindowsAreaNeverScrollsSideways)
{
    // 789 wide is what a window of 1280 × 720 leaves the canvas; 1000 is the design's.
    for (const int width : {789, 1000}) {
        // open replaces the model first, which would destroy the old one while the old window
        // still uses it, so the previous round is taken down beforehand. In the first round there
        // is nothing to take down.
        TearDown();
        // The window is 58 wider than the canvas width wanted: 847 for 789 and 1058 for 1000.
        open(true, QSize(width + 38 + 20, 600));
        DashboardCanvas* canvas = view->canvas();
        ASSERT_NE(canvas, nullptr);
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dashboard-scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << width;
        EXPECT_EQ(canvas->width(), scroll->viewport()->width()) << width;
        // The casts give the braced list a single element type, which the loop needs since the
        // three parts are of different classes.
        for (const QWidget* part : {static_cast<QWidget*>(canvas->strip()), static_cast<QWidget*>(canvas->age()), static_cast<QWidget*>(canvas->funnel())}) {
            EXPECT_LE(part->geometry().right(), canvas->width()) << width << part->objectName().toStdString();
        }
        // The bottom cards hold what they show, wrapped legends included.
        EXPECT_GE(canvas->source()->height(), canvas->source()->heightForWidth(canvas->source()->width())) << width;
        // Only at the design's width are the measures fixed; at 789 wrapped legends may change the
        // heights, so there just the fit is checked.
        if (width == 1000) {
            EXPECT_EQ(canvas->height(), 834);
            EXPECT_DOUBLE_EQ(canvas->side(), 219);
            EXPECT_EQ(canvas->funnel()->height(), 425);
        }
    }
}

// The document is changed before open, because opening makes the one load this test looks at.
TEST_F(DashboardViewTest, CardsShowTheDocument)
{
    repository.document["user_origin_and_payment"]["virus_index"]["range_virus_index"] = 2.4;
    repository.document["conversion_funnel"]["range_login_users"] = 300;
    repository.document["conversion_funnel"]["submit_analysis_part"]["range_submit_analysis_users"] = 200;
    // A share above 100, while the first row of the first stage is expected to read 100.00% below.
    repository.document["conversion_funnel"]["home_page_part"]["range_upload_hd_avatar_users_percentage"] = 130;
    open(true);
    DashboardCanvas* canvas = view->canvas();
    ASSERT_NE(canvas, nullptr);
    ViralIndexLayout* viral = canvas->source()->viralIndex();
    EXPECT_EQ(viral->headline(), QStringLiteral("病毒指数 K=2.4"));
    ASSERT_EQ(viral->figures().size(), 4);
    // K is rounded up and one is added for the number of figures, so 2.4 gives 3 + 1 = 4. The last
    // figure carries what is left after the whole ones: 2.4 - 2 = 0.4. The tolerance absorbs the
    // rounding of that subtraction.
    EXPECT_NEAR(viral->figures().back()->fraction(), 0.4, 1e-9);
    EXPECT_EQ(viral->findChild<QLabel*>(QStringLiteral("dashboard-viral-legend"))->text(),
              QStringLiteral("平均带来2.4个被邀请用户"));
    // 200 of the 300 users who logged in is 66.67 percent, shown rounded to a whole number here,
    // while the rows keep two decimals.
    EXPECT_EQ(canvas->funnel()->stages()[1]->accessibleName(), QStringLiteral("提交分析 67%"));
    EXPECT_EQ(canvas->funnel()->stages()[0]->rows()[0]->figureText(), QStringLiteral("425/100.00%"));

    // A long metric label is cut, the figures stay whole.
    MetricRow row;
    // A row on its own, without card or page: at 160 wide the label has to give way, and the count
    // and share must survive uncut.
    row.setMetric({QStringLiteral("一个非常非常非常非常非常长的步骤名称"), 12, 5}, StagePalette::of(0, true));
    row.resize(160, row.sizeHint().height());
    EXPECT_TRUE(row.shownLabel().endsWith(QStringLiteral("…")));
    EXPECT_EQ(row.figureText(), QStringLiteral("12/5.00%"));
}

// A period whose K needs more figures lays the new ones out at once: each
// shown, side by side inside the row, none on top of another.
TEST_F(DashboardViewTest, APeriodChangeLaysOutTheNewViralFigures)
{
    // The delay makes a reload end some time after the pick that caused it, so the layout is
    // tested on figures that arrive late.
    repository.delay = std::chrono::milliseconds(30);
    open(true, QSize(1280, 720));
    ASSERT_TRUE(waitUntil([&] { return view->canvas() != nullptr; }));
    ASSERT_EQ(view->canvas()->source()->viralIndex()->figures().size(), 4);
    // First more figures than the 4 at opening, then fewer: 5.5 rounds up to 6 and gives 7, 1.2
    // rounds up to 2 and gives 3.
    for (const auto& [k, count] : std::vector<std::pair<double, int>>{{5.5, 7}, {1.2, 3}}) {
        const int before = repository.loads;
        repository.document["user_origin_and_payment"]["virus_index"]["range_virus_index"] = k;
        // Alternates the month so that each pick really changes the period: 1 load so far is odd
        // and picks February, 2 loads pick March.
        pick(selector()->monthSelector(), before % 2 == 1 ? QStringLiteral("2 月") : QStringLiteral("3 月"));
        ASSERT_TRUE(waitUntil([&] { return repository.loads == before + 1 && view->canvas() != nullptr; }));
        ViralIndexLayout* viral = view->canvas()->source()->viralIndex();
        ASSERT_TRUE(waitUntil([&] { return viral->figures().size() == count; })) << k;
        drainEvents();
        const QList<PersonFigure*> figures = viral->figures();
        const QWidget* row = figures.front()->parentWidget();
        // Equal left edges collapse in a set, so a size equal to the count means that no two
        // figures start at the same place.
        QSet<int> lefts;
        for (const PersonFigure* figure : figures) {
            EXPECT_TRUE(figure->isVisible()) << k;
            EXPECT_TRUE(row->rect().contains(figure->geometry())) << k;
            lefts.insert(figure->x());
        }
        EXPECT_EQ(lefts.size(), count) << k;
        // Neighbours start 24 + 8 = 32 apart, so first and last are 6 × 32 = 192 apart for seven
        // figures and 64 for three. A row not yet laid out would fail here.
        EXPECT_EQ(figures.back()->x() - figures.front()->x(), (count - 1) * (24 + 8)) << k;
    }
}

// At the default window size every funnel step still shows its 2-high bar.
TEST_F(DashboardViewTest, TheFunnelBarsAreDrawnAtTheDefaultWindowSize)
{
    open(true, QSize(1280, 720));
    ASSERT_NE(view->canvas(), nullptr);
    const QList<StageGroupCard*>& stages = view->canvas()->funnel()->stages();
    for (int s = 0; s < stages.size(); ++s) {
        const QColor bar = StagePalette::of(s, true).gradient;
        for (int r = 0; r < stages[s]->rows().size(); ++r) {
            MetricRow* row = stages[s]->rows()[r];
            // Each row is grabbed by itself, so the coordinates below are the row's own and
            // scrolling does not matter.
            const QImage picture = row->grab().toImage();
            // Three quarters into the fill the gradient has reached its end colour.
            const double share = stages[s]->group().metrics[r].percentage / 100;
            // For a share of 50 percent in a row 200 wide the fill is 100 wide and the column
            // looked at is 75.
            const int x = static_cast<int>(row->width() * share * 0.75);
            int barPixels = 0;
            // Walks the whole column, so the test does not depend on how high in the row the bar
            // sits. A pixel counts when it is nearly opaque and each colour channel is less than
            // 24 away from the end colour.
            for (int y = 0; y < picture.height(); ++y) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel.alpha() > 200 && std::abs(pixel.red() - bar.red()) < 24 &&
                    std::abs(pixel.green() - bar.green()) < 24 && std::abs(pixel.blue() - bar.blue()) < 24) {
                    ++barPixels;
                }
            }
            EXPECT_GE(barPixels, 1) << "stage " << s << " row " << r << " height " << row->height();
        }
    }
    // Pictures for looking at, saved only when the variable names a directory; nothing is checked
    // here. The canvas is scrolled to its end first, and the dark look gets 100 ms to settle
    // before the second grab.
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        const QString dir = qEnvironmentVariable("CORVANE_GRAB_DIR");
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dashboard-scroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        window->grab().save(dir + "/dashboard-1280x720-light.png");
        foundation::WorkspaceAppearance(false).applyTo(window.get());
        drainEvents(std::chrono::milliseconds(100));
        window->grab().save(dir + "/dashboard-1280x720-dark.png");
    }
}

// The gender, marriage and age cards are white in both looks (their texts are
// dark on every look); the dark look gives them their shadow, whether the page
// opens dark or is switched there, and takes it away again.
TEST_F(DashboardViewTest, TheAudienceCardsStayWhiteAndCastTheirShadowOnlyInTheDarkLook)
{
    // Looks the cards up by name on each call, so it holds whether a change of look keeps or
    // rebuilds them. An assertion that fails in the lambda leaves only the lambda, and the
    // remaining looks are still checked.
    const auto check = [this](bool dark) {
        drainEvents();
        const QImage shown = window->grab().toImage();
        for (const char* name : {"dashboard-gender", "dashboard-married", "dashboard-age"}) {
            SCOPED_TRACE(name);
            auto* card = window->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(card, nullptr);
            // Samples the middle of the card 3 pixels below its top edge, in the picture of the
            // whole window, so that what is really painted counts and not a palette entry.
            EXPECT_EQ(QColor(shown.pixel(card->mapTo(window.get(), QPoint(card->width() / 2, 3)))).name(), QStringLiteral("#ffffff"));
            // The cast gives null for a card without any effect too, so in the light look a
            // missing effect passes as no shadow.
            auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(card->graphicsEffect());
            EXPECT_EQ(shadow != nullptr, dark);
            if (shadow != nullptr) {
                // Black at an alpha of 0x0D, 13 of 255 or about 5 percent.
                EXPECT_EQ(shadow->color().rgba(), 0x0D000000u);
            }
        }
    };
    open(true, QSize(1280, 720), false);
    ASSERT_NE(view->canvas(), nullptr);
    // The three traces share one scope and pile up, so a failure in the last check lists all of
    // them; the newest one tells the step.
    SCOPED_TRACE("opened dark");
    check(true);
    foundation::WorkspaceAppearance(true).applyTo(window.get());
    SCOPED_TRACE("switched to light");
    check(false);
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    SCOPED_TRACE("switched back to dark");
    check(true);
}

TEST_F(DashboardViewTest, AMalformedDocumentShowsNoCanvas)
{
    // A user count has to be whole, so 1.5 makes the document unreadable although it is a valid
    // number. The load then ends in an error held by the model and repeated in a toast, with no
    // canvas at all.
    repository.document["kpi"]["total_users"] = 1.5;
    open(true);
    EXPECT_EQ(model->error(), QStringLiteral("请联系管理员"));
    EXPECT_EQ(view->canvas(), nullptr);
    ASSERT_NE(toasts->current(), nullptr);
    EXPECT_EQ(toasts->current()->message(), QStringLiteral("请联系管理员"));
}

TEST_F(DashboardViewTest, HoveringATileShowsItsBubble)
{
    open(true, QSize(1300, 1000));
    ASSERT_NE(view->canvas(), nullptr);
    const QList<UserStatisticsTile*>& tiles = view->canvas()->strip()->tiles();
    MetricTooltip* active = tiles[2]->valueTooltip();
    // The accessible name joins the bubble's title and text, so the explanation can be read
    // without hovering.
    EXPECT_EQ(active->accessibleName(),
              QStringLiteral("今日活跃，2025年3月7号00:00点至09:05活跃的微信注册用户"));

    QTest::mouseMove(active, active->rect().center());
    ASSERT_TRUE(waitUntil([&] { return active->bubble() != nullptr && active->bubble()->isVisible(); }));
    MetricTooltipBubble* bubble = active->bubble();
    EXPECT_EQ(bubble->objectName(), QStringLiteral("metric-tooltip-bubble"));
    EXPECT_EQ(bubble->title(), QStringLiteral("今日活跃"));
    EXPECT_EQ(bubble->text(), QStringLiteral("2025年3月7号00:00点至09:05活跃的微信注册用户"));
    EXPECT_TRUE(bubble->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(bubble->sideBySide());
    // Tooltip and bubble have different parents, so the tooltip is mapped to the window before the
    // two are compared.
    const QRect anchor(active->mapTo(window.get(), QPoint(0, 0)), active->size());
    EXPECT_GE(bubble->x(), anchor.right());

    // The rightmost tile's bubble opens to its left, centred on the pointer.
    MetricTooltip* amount = tiles[5]->subTooltip();
    QTest::mouseMove(amount, amount->rect().center());
    ASSERT_TRUE(waitUntil([&] { return amount->bubble() != nullptr && amount->bubble()->isVisible(); }));
    // Only one bubble is open at a time: moving on to another figure has already removed the
    // first.
    EXPECT_EQ(active->bubble(), nullptr);
    MetricTooltipBubble* left = amount->bubble();
    EXPECT_EQ(left->title(), QStringLiteral("所选范围人均付费金额"));
    const QRect amountAnchor(amount->mapTo(window.get(), QPoint(0, 0)), amount->size());
    EXPECT_LE(left->geometry().right(), amountAnchor.left());
    const int pointerY = amount->mapTo(window.get(), amount->rect().center()).y();
    // The centre of a whole-pixel rectangle can be off by a rounding step, which the tolerance of
    // 1.5 allows.
    EXPECT_NEAR(left->geometry().center().y(), pointerY, 1.5);
    // The bubble also keeps at least 12 pixels away from the window's right edge.
    EXPECT_LE(left->geometry().right(), window->width() - 12);
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/dashboard-tooltip.png");
    }

    // Leaving takes the bubble away.
    QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
    ASSERT_TRUE(waitUntil([&] { return amount->bubble() == nullptr; }));
}

TEST_F(DashboardViewTest, AnAnchoredTooltipStacksWhenTheSideIsNarrow)
{
    QWidget overlay;
    overlay.resize(700, 300);
    auto* value = new QLabel(QStringLiteral("128"));
    auto* tip = new MetricTooltip(true, QStringLiteral("累计用户"), QStringLiteral("一段较长的解释文字，用来看它如何换行。"),
                                  value, &overlay);
    tip->setGeometry(200, 100, 400, 30);  // free sides 200 and 100: 180 wide at most
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    QTest::mouseMove(tip, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return tip->bubble() != nullptr && tip->bubble()->isVisible(); }));
    // With so little room the title goes above the text instead of beside it, and the text wraps
    // within the width limit.
    EXPECT_FALSE(tip->bubble()->sideBySide());
    EXPECT_LE(tip->bubble()->width(), 180);
    EXPECT_GE(tip->bubble()->height(), 42);
}

} // namespace
