#pragma once

#include "analytics/dashboard/dashboard_records.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace foundation {
class DateSelector;
class ResourceBody;
class WorkPanel;
} // namespace foundation

namespace analytics {

class AgeDistributionView;
class DashboardViewModel;
class GenderDistributionView;
class MarriedDistributionView;
class UserSourceDetailCard;
class UserStatisticsLayout;
class UserTransformCard;

// clamp((h − 834) × 0.3 + 219, 219, 360): the audience cards grow with the canvas.
double dashboardChartSide(double canvasHeight);

// The period filter: year, month and day, offering only what lies in the past.
class DashboardFilters : public QWidget {
    Q_OBJECT
public:
    explicit DashboardFilters(DashboardViewModel* model, QWidget* parent = nullptr);
    void sync();
    foundation::DateSelector* selector() const noexcept { return selector_; }

private:
    QPointer<DashboardViewModel> model_;
    foundation::DateSelector* selector_;
};

// Everything the dashboard draws for one document, at least 760 by 834: as
// wide as the default window leaves it, so only smaller windows scroll sideways.
class DashboardCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 834;

    explicit DashboardCanvas(QWidget* parent = nullptr);
    void setData(const PlimoDashboard& dashboard, const DashboardViewModel& model);
    double side() const;

    UserStatisticsLayout* strip() const noexcept { return strip_; }
    GenderDistributionView* gender() const noexcept { return gender_; }
    MarriedDistributionView* married() const noexcept { return married_; }
    AgeDistributionView* age() const noexcept { return age_; }
    UserSourceDetailCard* source() const noexcept { return source_; }
    UserTransformCard* funnel() const noexcept { return funnel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    int placedWidth_ = -1;

    PlimoDashboard data_;
    UserStatisticsLayout* strip_;
    GenderDistributionView* gender_;
    MarriedDistributionView* married_;
    AgeDistributionView* age_;
    UserSourceDetailCard* source_;
    UserTransformCard* funnel_;
};

// The dashboard screen: title and filters above the canvas, which scrolls
// both ways in windows smaller than it.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    DashboardView(DashboardViewModel* model, QWidget* title, QWidget* parent = nullptr);

    void sync();
    DashboardFilters* filters() const noexcept { return filters_; }
    foundation::ResourceBody* body() const noexcept { return body_; }
    // The canvas of the loaded document, or null.
    DashboardCanvas* canvas() const;

private:
    QPointer<DashboardViewModel> model_;
    foundation::WorkPanel* panel_;
    DashboardFilters* filters_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    QLabel* denied_ = nullptr;
};

} // namespace analytics
