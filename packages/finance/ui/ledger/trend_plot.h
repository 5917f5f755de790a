#pragma once

// The finance trend chart: actual income, expense and net per bucket as solid
// lines, the summed daily targets as dashed ones, and the figures of the
// bucket under the pointer. Painted here rather than with Qt Charts, which
// has neither gap markers in a line nor a hover by horizontal distance over
// every line at once.

#include "finance/data/ledger/finance_targets.h"
#include "finance/models/finance_overview.h"
#include "foundation/ui/theme/app_theme.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace finance {

// One row of the legend, the tooltip and the line colours. Sources 0–2 are a
// bucket's actual income, expense and net; 3–5 its summed targets.
struct TrendSeries {
    QRgb color;
    QString label;
    int source;
    bool target;
};
const QList<TrendSeries>& trendSeries();

struct TrendAxis {
    std::int64_t maximum = 0;  // cents
    std::int64_t minimum = 0;
    std::int64_t step = 0;
    bool wan = false;  // labels count in 万 yuan

    friend bool operator==(const TrendAxis&, const TrendAxis&) = default;
};

// `minimum` ≤ 0 ≤ `maximum`, in cents: a round step that gives about four intervals.
TrendAxis _trendAxis(std::int64_t minimum, std::int64_t maximum);
// "2万", "-1万", "4000", "0".
QString _trendAxisLabel(std::int64_t value, bool wan);
// The width reserved left of the plot for the value labels.
qreal _trendLabelWidth(const TrendAxis& axis);
// One line's points, each run of present values widened to its buckets'
// edges; runs are separated by a point of two NaNs.
QList<QPointF> _trendLineSpots(const QList<std::optional<double>>& values);
qreal _trendSpotCenterX(qreal width, qreal reserved, qreal largestX, qreal smallestX, qreal x);
qreal _trendTooltipTop(qreal height, double axisMaximum, double axisMinimum, double anchor, qreal tooltipHeight);
// "2026年3月" for MONTH, "3月2日" otherwise.
QString _chartDate(const QDate& date, const QString& granularity);
// The bucket date's caption; a text that is not a date shows as it came.
QString _chartDateText(const QString& bucketDate, const QString& granularity);
// Whether a bucket has happened: neither it nor the trend starts after today.
bool _trendObserved(const FinanceTrend& trend, qsizetype index, const QString& today);
QString _trendSeriesValue(qsizetype index, bool observed, const FinanceTrendPoint& point, int source,
                          const FinanceTargetBuckets& targets);

struct TrendTextRun {
    QString text;
    QFont font;
    QColor color;
};

struct TrendTooltipItem {
    QString title;
    QFont titleFont;
    QColor titleColor;
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QList<TrendTextRun> children;  // one per series row, each starting with "\n"
};

TrendTooltipItem financeTrendTooltipItem(const foundation::ColorScheme& scheme, qsizetype index,
                                         const FinanceTargetBuckets& targets, const QString& today,
                                         const FinanceTrend& trend);

// One drawn line of the chart, in chart coordinates (bucket i at x = i).
struct TrendLine {
    QColor color;
    bool dashed = false;
    qreal width = 0;
    bool dots = false;
    bool hover = false;  // the invisible line that carries one point per bucket
    QList<QPointF> spots;
};

// What the chart draws for a trend: the axis and the lines in drawing order.
struct TrendPlotModel {
    TrendAxis axis;
    QList<TrendLine> lines;
};
TrendPlotModel _trendPlotModel(const QString& today, const FinanceTrend& trend, const FinanceTargetBuckets& targets);

// The bucket that a pointer at chart x `x` hovers: the x of the nearest point
// of any line by horizontal distance, rounded and clamped; none without points.
std::optional<int> _trendHoverIndex(const QList<TrendLine>& lines, double x, qsizetype points);

// A 10 × 10 legend mark: a disc for an actual series, a dashed ring for a target.
class TrendLegendMark : public QWidget {
    Q_OBJECT
public:
    explicit TrendLegendMark(QColor color, bool target, QWidget* parent = nullptr);
    void sync(QColor color, bool target);
    QColor color() const noexcept { return color_; }
    bool isTarget() const noexcept { return target_; }

    // Paints a mark into `box`; shared with the hover tooltip.
    static void paint(QPainter& painter, const QRectF& box, const QColor& color, bool target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool target_;
};

// The figures of the hovered bucket, floating over the top of the chart. It
// ignores the pointer, so it never takes the hover from the chart.
class TrendHoverTooltip : public QWidget {
    Q_OBJECT
public:
    struct Params {
        FinanceTrend trend;
        FinanceTargetBuckets targets;
        int index = 0;
        QString today;
        qreal centerX = 0;
        qreal chartWidth = 0;
        qreal chartHeight = 0;
        qreal labelHeight = 26;
        double axisMinimum = 0;
        double axisMaximum = 0;
        double anchor = 0;
    };

    explicit TrendHoverTooltip(QWidget* parent = nullptr);
    void sync(Params params);
    const Params& params() const noexcept { return params_; }
    const TrendTooltipItem& item() const noexcept { return item_; }
    // The texts shown, title first.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();

    Params params_;
    TrendTooltipItem item_;
    QRectF titleBox_;
    QList<QRectF> rowBoxes_;
};

// The chart itself (key "finance-trend"): today's date text, the trend and
// the target sums per bucket.
class TrendPlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelHeight = 26;

    TrendPlot(QString today, FinanceTrend trend, FinanceTargetBuckets targets, QWidget* parent = nullptr);
    // Re-syncs in place; the hovered bucket stays while it exists.
    void sync(QString today, FinanceTrend trend, FinanceTargetBuckets targets);

    const TrendPlotModel& model() const noexcept { return model_; }
    std::optional<int> hoveredIndex() const noexcept { return hovered_; }
    TrendHoverTooltip* hoverTooltip() const noexcept { return tooltip_; }
    qreal reservedWidth() const;
    // The pixel position of a chart point.
    QPointF toPixel(QPointF spot) const;

    QSize sizeHint() const override { return {600, 171}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal plotHeight() const;
    double chartX(qreal pixelX) const;
    void hoverAt(qreal pixelX);
    void clearHover();
    void syncTooltip();

    QString today_;
    FinanceTrend trend_;
    FinanceTargetBuckets targets_;
    TrendPlotModel model_;
    std::optional<int> hovered_;
    std::optional<double> pointerX_;  // chart x of the pointer, for the touch marks
    TrendHoverTooltip* tooltip_;
};

} // namespace finance
