/*
 * Builds the dashboard screen and lays its cards out by hand. A pick in the filters starts a load
 * on the view model; the model's changed signal makes the filters read the period back, and the
 * resource body hands a document to the canvas. The canvas passes its parts to the cards and then
 * places them, deriving their heights from its own. Its minimum height can grow in turn when the
 * source card needs more room at the current width, so place() runs after new data and after a
 * resize.
 */
#include "analytics/dashboard/ui/dashboard_view.h"

#include "analytics/dashboard/dashboard_view_model.h"
#include "analytics/dashboard/ui/audience_charts.h"
#include "analytics/dashboard/ui/user_source_detail_card.h"
#include "analytics/dashboard/ui/user_statistics_layout.h"
#include "analytics/dashboard/ui/user_transform_card.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/picker/date_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace analytics {

namespace {

// Both ends are included; the list is empty when from is below to.
QList<int> countDown(int from, int to)
{
    QList<int> values;
    for (int v = from; v >= to; --v) {
        values.append(v);
    }
    return values;
}

// A pick starts a load; the filters only offer valid periods, so a refusal
// here means the clock moved on and there is nothing to do.
template <typename Start>
void runSelection(QObject* context, Start start)
{
    // start() is called inside the try, so a refusal thrown while the task is being made is
    // caught; other exception types pass through.
    try {
        foundation::startDetached(start(), context);
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

// Flat at 219 up to a height of 834, then 0.3 per pixel: 1034 gives 200 × 0.3 + 219 = 279, and the
// cap of 360 is reached at 1304.
double dashboardChartSide(double canvasHeight)
{
    return std::clamp((canvasHeight - 834) * 0.3 + 219, 219.0, 360.0);
}

DashboardFilters::DashboardFilters(DashboardViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("dashboard-filters"));
    selector_ = new foundation::DateSelector({});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selector_);
    sync();
}

// Hands the selector a whole new parameter set read from the model, so the period shown follows
// the model and not the click.
void DashboardFilters::sync()
{
    if (!model_) {
        return;
    }
    DashboardViewModel* model = model_;
    const DashboardPeriod& period = model->period();
    foundation::DateSelectorParams params;
    params.year = period.year();
    params.month = period.month();
    params.day = period.day();
    params.showDay = period.month().has_value();
    params.years = countDown(model->businessToday().wall.year, 2000);
    params.months = countDown(model->lastAvailableMonth(), 1);
    params.days = countDown(model->lastAvailableDay(), 1);
    // The callbacks outlive this call inside the selector, so they hold a guarded pointer and do
    // nothing once the model is destroyed.
    QPointer<DashboardViewModel> guard(model);
    params.onYearChanged = [guard](int year) {
        if (guard) {
            runSelection(guard, [&] { return guard->selectYear(year); });
        }
    };
    params.onMonthChanged = [guard](std::optional<int> month) {
        if (guard) {
            runSelection(guard, [&] { return guard->selectMonth(month); });
        }
    };
    params.onDayChanged = [guard](std::optional<int> day) {
        if (guard) {
            runSelection(guard, [&] { return guard->selectDay(day); });
        }
    };
    params.yearKey = QStringLiteral("dashboard-year");
    params.monthKey = QStringLiteral("dashboard-month");
    params.dayKey = QStringLiteral("dashboard-day");
    params.menuKey = QStringLiteral("dashboard-filter-menu");
    params.compact = false;
    selector_->setParams(std::move(params));
}

DashboardCanvas::DashboardCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-canvas"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    strip_ = new UserStatisticsLayout(this);
    gender_ = new GenderDistributionView(this);
    married_ = new MarriedDistributionView(this);
    age_ = new AgeDistributionView(this);
    source_ = new UserSourceDetailCard(this);
    funnel_ = new UserTransformCard(this);
}

double DashboardCanvas::side() const
{
    return dashboardChartSide(height());
}

// The order matters: the cards get their data first, since place() asks the source card for the
// height its new texts need. The copy in data_ is kept because place() passes the gender figures
// on again at a resize.
void DashboardCanvas::setData(const PlimoDashboard& dashboard, const DashboardViewModel& model)
{
    data_ = dashboard;
    strip_->setData(dashboard.kpi, model.period(), model.businessToday().wall);
    const DashboardUserProfile& profile = dashboard.userProfile;
    gender_->setData(side(), profile.genderDistribution);
    married_->setData(side(), profile.marriedDistribution, profile.rangeNewUsers);
    age_->setData(profile.ageDistribution, profile.rangeNewUsers);
    source_->setData(dashboard.userOriginAndPayment, dashboard.conversionFunnel.rangeLoginUsers);
    funnel_->setData(dashboard.conversionFunnel);
    placedWidth_ = -1;  // the legends' texts decide the height they need
    place();
}

void DashboardCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

namespace {

// The bottom row's height on a canvas h high.
int bottomRowHeight(int h)
{
    // 150 is the strip and 40 the two gaps of 20. A canvas of 834 leaves 834 - 150 - 219 - 40 =
    // 425.
    return std::max(0, static_cast<int>(std::round(h - 150 - dashboardChartSide(h) - 40)));
}

} // namespace

void DashboardCanvas::place()
{
    const int w = width();
    // At widths below the design's the source card's legends wrap: the canvas
    // grows taller until the bottom row holds them.
    if (w != placedWidth_) {
        // Stored before the minimum changes: setMinimumHeight() can resize the canvas and so
        // re-enter place(), which must then skip the search.
        placedWidth_ = w;
        const int need = source_->heightForWidth((w - 20) / 2);
        // Starting from the design's minimum lets the canvas give height back once it is wide
        // again.
        int tall = kMinimumHeight;
        // Steps pixel by pixel, as the chart row takes 0.3 of each added pixel until its cap. A
        // need of 500 ends at 941, where 941 - 150 - 251.1 - 40 rounds to 500. The second
        // condition ends the search when the need is out of reach.
        while (bottomRowHeight(tall) < need && tall < 4 * kMinimumHeight) {
            ++tall;
        }
        if (tall != minimumHeight()) {
            setMinimumHeight(tall);
        }
    }
    // Read after the search, since a new minimum may have changed the height.
    const int h = height();
    const double side = dashboardChartSide(h);
    const int sideHeight = static_cast<int>(std::round(side));
    strip_->setGeometry(0, 0, w, 150);
    const int rowTop = 150 + 20;
    const int genderWidth = static_cast<int>(std::round(GenderDistributionView::widthFor(side)));
    const int marriedWidth = static_cast<int>(std::round(MarriedDistributionView::widthFor(side)));
    gender_->setGeometry(0, rowTop, genderWidth, sideHeight);
    married_->setGeometry(genderWidth + 20, rowTop, marriedWidth, sideHeight);
    // At 760 by 834 the side is 219, the pie 180 and the bars 171 wide, so the ages start at 391
    // and keep 369.
    const int ageLeft = genderWidth + 20 + marriedWidth + 20;
    age_->setGeometry(ageLeft, rowTop, std::max(0, w - ageLeft), sideHeight);
    gender_->setData(side, data_.userProfile.genderDistribution);
    const int bottomTop = rowTop + sideHeight + 20;
    const int bottomHeight = bottomRowHeight(h);
    const int half = (w - 20) / 2;
    source_->setGeometry(0, bottomTop, half, bottomHeight);
    // Takes what is left, so an odd pixel lands here: a width of 761 splits into 370 and 371.
    funnel_->setGeometry(half + 20, bottomTop, w - half - 20, bottomHeight);
}

// The read right is checked here and not again in sync(): without it filters_ and body_ stay null
// and a label takes their place. model must not be null, as it is asked for that right directly.
DashboardView::DashboardView(DashboardViewModel* model, QWidget* title, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("dashboard-view"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // Title and filters at both ends; the filters wrap below a long title.
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("dashboard-head"));
    auto* wrap = new foundation::FlowLayout(head, 20, 12);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->setLineAlignment(Qt::AlignJustify);
    if (title != nullptr) {
        wrap->addWidget(title);
    }
    if (model->canRead()) {
        filters_ = new DashboardFilters(model);
        wrap->addWidget(filters_);
    }
    layout->addWidget(head);
    if (model->canRead()) {
        body_ = foundation::ResourceBody::of<PlimoDashboard>(
            model,
            [this](const PlimoDashboard& dashboard, QWidget* previous) -> QWidget* {
                // A scroll area from an earlier call is reused together with its canvas; for
                // another kind of widget, or none, the cast gives null and a new pair is built.
                auto* scroll = qobject_cast<QScrollArea*>(previous);
                if (scroll == nullptr) {
                    scroll = new QScrollArea;
                    scroll->setObjectName(QStringLiteral("dashboard-scroll"));
                    scroll->setFrameShape(QFrame::NoFrame);
                    // Lets the canvas fill the viewport but not shrink below its minimum size,
                    // where the scroll bars take over.
                    scroll->setWidgetResizable(true);
                    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                    scroll->viewport()->setAutoFillBackground(false);
                    auto* canvas = new DashboardCanvas;
                    canvas->setAutoFillBackground(false);
                    scroll->setWidget(canvas);
                }
                if (auto* canvas = qobject_cast<DashboardCanvas*>(scroll->widget()); canvas != nullptr && model_) {
                    canvas->setData(dashboard, *model_);
                }
                return scroll;
            },
            false);
        layout->addWidget(body_, 1);
    } else {
        denied_ = new QLabel(DashboardViewModel::kNoReadRight);
        denied_->setObjectName(QStringLiteral("dashboard-denied"));
        denied_->setAlignment(Qt::AlignCenter);
        layout->addWidget(denied_, 1);
    }
    panel_ = new foundation::WorkPanel(column, nullptr, {}, QMargins(19, 19, 19, 19));
    panel_->setObjectName(QStringLiteral("module-PLIMO_DATA"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    connect(model, &DashboardViewModel::changed, this, &DashboardView::sync);
}

void DashboardView::sync()
{
    if (filters_ != nullptr) {
        filters_->sync();
    }
}

// Null without the read right, and also while the body's content is something other than the
// scroll area.
DashboardCanvas* DashboardView::canvas() const
{
    if (body_ == nullptr) {
        return nullptr;
    }
    auto* scroll = qobject_cast<QScrollArea*>(body_->content());
    return scroll != nullptr ? qobject_cast<DashboardCanvas*>(scroll->widget()) : nullptr;
}

} // namespace analytics
