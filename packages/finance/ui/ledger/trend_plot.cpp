/*
 * Turns a finance trend and its targets into lines in chart units, paints them as a chart and
 * shows a tooltip for the bucket under the pointer. The free functions build a model whose x is
 * the bucket index and whose y is an amount in cents, with empty buckets kept as NaN gaps. The
 * plot widget rebuilds that model whenever its data is replaced, and it converts to pixels only
 * while painting or placing the tooltip, so a resize needs no new model. Pointer events set a
 * hovered bucket and an exact pointer position; the tooltip reads the first, the rings and the
 * guide need both. The axis must be computed before anything is placed, because the label width on
 * the left depends on it.
 */
#include "finance/ui/ledger/trend_plot.h"

#include "finance/models/finance_time.h"
#include "foundation/core/format_failure.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace finance {

namespace {

// Share of half the distance between a point's two neighbours by which the control points are
// moved. At 0.08 the curve stays close to straight segments.
constexpr double kSmoothness = 0.08;
const QString kNoData = QStringLiteral("暂无数据");

QColor labelColor(const foundation::ColorScheme& scheme)
{
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

QColor boxColor(const foundation::ColorScheme& scheme)
{
    return scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
}

bool isGap(const QPointF& p)
{
    return std::isnan(p.x()) || std::isnan(p.y());
}

// Only a FormatFailure becomes an empty result; any other exception passes through to the caller.
std::optional<QDate> bucketDay(const QString& text)
{
    try {
        const foundation::WallTime wall = foundation::AppTime::utcFields(parseFinanceDate(text));
        return QDate(wall.year, wall.month, wall.day);
    } catch (const foundation::FormatFailure&) {
        return std::nullopt;
    }
}

// Amounts are in cents. Source 2, the profit, is computed here as income minus expense and so can
// be negative.
std::int64_t actual(const FinanceTrendPoint& point, int source)
{
    switch (source) {
    case 0:
        return point.cashIn.cents;
    case 1:
        return point.cashOut.cents;
    default:
        return point.cashIn.cents - point.cashOut.cents;
    }
}

// Returns a reference into `targets`, so the result must not outlive that argument. Kinds 0, 1 and
// 2 match the actual sources 0, 1 and 2.
const QList<std::optional<std::int64_t>>& targetList(const FinanceTargetBuckets& targets, int kind)
{
    switch (kind) {
    case 0:
        return targets.income;
    case 1:
        return targets.expense;
    default:
        return targets.profit;
    }
}

// The line through `spots` in pixels, as cubic pieces whose control points
// lean towards the neighbours by the smoothness; gaps break it.
QPainterPath curveThrough(const QList<QPointF>& pixels)
{
    QPainterPath path;
    qsizetype begin = 0;
    while (begin < pixels.size()) {
        // Each pass takes one run of real points, from `begin` up to the next gap. Two gaps in a
        // row give an empty run, which adds nothing to the path.
        qsizetype end = begin;
        while (end < pixels.size() && !isGap(pixels[end])) {
            ++end;
        }
        if (end > begin) {
            path.moveTo(pixels[begin]);
            // A zero lean puts the first control point on the start of the run, so nothing from
            // before a gap bends the new piece.
            QPointF lean(0, 0);
            for (qsizetype i = begin + 1; i < end; ++i) {
                const QPointF previous = pixels[i - 1];
                const QPointF current = pixels[i];
                const QPointF next = pixels[std::min(i + 1, end - 1)];
                const QPointF control1 = previous + lean;
                // The first control point must be taken before this line, as it needs the lean of
                // the previous point. For pixels (0,0), (10,0), (20,10) the lean at the middle
                // point is (20,10) / 2 * 0.08 = (0.8,0.4), so one piece arrives through (9.2,-0.4)
                // and the next leaves through (10.8,0.4).
                lean = (next - previous) / 2 * kSmoothness;
                const QPointF control2 = current - lean;
                path.cubicTo(control1, control2, current);
            }
        }
        begin = end + 1;
    }
    return path;
}

} // namespace

// The order is shared: tooltip rows are built in this order and later painted with the mark at the
// same index. Sources 0 to 2 are actual values, 3 to 5 are targets whose kind is the source minus
// 3.
const QList<TrendSeries>& trendSeries()
{
    static const QList<TrendSeries> series{
        {0xFFEC4300, QStringLiteral("实际收入"), 0, false}, {0xFFEC4300, QStringLiteral("目标收入"), 3, true},
        {0xFF0077FF, QStringLiteral("实际支出"), 1, false}, {0xFF0077FF, QStringLiteral("目标支出"), 4, true},
        {0xFF00C89D, QStringLiteral("实际利润"), 2, false}, {0xFF00C89D, QStringLiteral("目标利润"), 5, true},
    };
    return series;
}

// Picks a step of 1, 2, 5 or 10 times a power of ten that covers at least a quarter of the range,
// then widens both ends to multiples of it. For -30000 to 250000 cents the quarter is 70000, 5 *
// 10000 is too small, so the step is 100000 and the axis runs from -100000 to 300000.
TrendAxis _trendAxis(std::int64_t minimum, std::int64_t maximum)
{
    TrendAxis axis;
    const std::int64_t largest = std::max(minimum < 0 ? -minimum : minimum, maximum < 0 ? -maximum : maximum);
    // From 1000000 cents, which is 10000 yuan, the labels switch to 万 for the whole axis.
    axis.wan = largest > 999999;
    const double raw = static_cast<double>(maximum - minimum) / 4.0;
    // The smallest step is one whole label unit, 1 万 or 1 yuan. Larger steps are multiples of it,
    // so the integer divisions in _trendAxisLabel lose nothing on a tick.
    double step = axis.wan ? 1000000.0 : 100.0;
    if (raw > step) {
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        for (const double m : {1.0, 2.0, 5.0, 10.0}) {
            if (m * magnitude >= raw) {
                step = m * magnitude;
                break;
            }
        }
    }
    const double low = std::floor(static_cast<double>(minimum) / step);
    const double high = std::ceil(static_cast<double>(maximum) / step);
    axis.step = static_cast<std::int64_t>(step);
    axis.minimum = static_cast<std::int64_t>(low) * axis.step;
    // When both ends fall on the same multiple, as with all values zero, one step is added. The
    // axis then runs from 0 to 100 and its span, a divisor in toPixel, is never zero.
    axis.maximum = low == high ? axis.minimum + axis.step : static_cast<std::int64_t>(high) * axis.step;
    return axis;
}

// Takes cents: 2000000 gives "2万" in 万 mode and 300000 gives "3000" otherwise. Zero carries no
// unit in either mode.
QString _trendAxisLabel(std::int64_t value, bool wan)
{
    if (wan && value != 0) {
        return QString::number(value / 1000000) + QStringLiteral("万");
    }
    return QString::number(value / 100);
}

// An estimate of 6.5 px per character plus 12 px of room, not a font measurement. Checking the two
// ends is enough, since no tick between them has a longer label. "0" and "2万" give 2 * 6.5 + 12 =
// 25.
qreal _trendLabelWidth(const TrendAxis& axis)
{
    const auto longest = std::max(_trendAxisLabel(axis.minimum, axis.wan).size(), _trendAxisLabel(axis.maximum, axis.wan).size());
    return static_cast<qreal>(longest) * 6.5 + 12;
}

// Extends each run of values flat by half a bucket on both sides and separates runs with a NaN
// spot. Values 5, none, 7, 9 become (-0.5,5), (0,5), (0.5,5), NaN, (1.5,7), (2,7), (3,9), (3.5,9).
// Thanks to the extension a lone value still draws as a short line.
QList<QPointF> _trendLineSpots(const QList<std::optional<double>>& values)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    QList<QPointF> spots;
    const qsizetype n = values.size();
    qsizetype j = 0;
    while (j < n) {
        if (!values[j]) {
            ++j;
            continue;
        }
        qsizetype i = j;
        while (i < n && values[i]) {
            ++i;
        }
        spots.append(QPointF(static_cast<double>(j) - 0.5, *values[j]));
        for (qsizetype k = j; k < i; ++k) {
            spots.append(QPointF(static_cast<double>(k), *values[k]));
        }
        spots.append(QPointF(static_cast<double>(i) - 0.5, *values[i - 1]));
        spots.append(QPointF(nan, nan));
        j = i;
    }
    // Every run appended a gap after itself, so the last one is surplus. With no values at all
    // there is nothing to remove.
    if (!spots.isEmpty()) {
        spots.removeLast();
    }
    return spots;
}

// Maps a chart x to a pixel right of the reserved label column. With width 340, 40 reserved and
// three buckets (-0.5 to 2.5), bucket 0 lands at 40 + 0.5 / 3 * 300 = 90. `largestX` must differ
// from `smallestX`; the plot passes bounds that lie as far apart as there are buckets.
qreal _trendSpotCenterX(qreal width, qreal reserved, qreal largestX, qreal smallestX, qreal x)
{
    return reserved + (x - smallestX) / (largestX - smallestX) * std::max(width - reserved, qreal(1));
}

// Puts the tooltip 16 px above the anchor value, but not above the chart. An anchor equal to the
// axis maximum has y = 0, so the result is then 0 whatever the tooltip's height.
qreal _trendTooltipTop(qreal height, double axisMaximum, double axisMinimum, double anchor, qreal tooltipHeight)
{
    const double plot = std::max(height - 26, qreal(1));
    const double y = plot - (anchor - axisMinimum) / (axisMaximum - axisMinimum) * plot;
    const double top = y - tooltipHeight - 16;
    return top < 0 ? 0 : top;
}

// Months show year and month; every other granularity shows month and day without the year.
QString _chartDate(const QDate& date, const QString& granularity)
{
    if (granularity == QStringLiteral("MONTH")) {
        return QStringLiteral("%1年%2月").arg(date.year()).arg(date.month());
    }
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

// Text that can't be parsed as a date is shown as it came.
QString _chartDateText(const QString& bucketDate, const QString& granularity)
{
    const auto day = bucketDay(bucketDate);
    return day ? _chartDate(*day, granularity) : bucketDate;
}

// A bucket dated today counts as observed, a later one does not. Dates are compared as text, which
// follows the calendar only if both sides share a fixed-width, year-first form.
bool _trendObserved(const FinanceTrend& trend, qsizetype index, const QString& today)
{
    if (index < 0 || index >= trend.points.size()) {
        return false;
    }
    return !(trend.points[index].bucketDate > today) && !(trend.startDate > today);
}

QString _trendSeriesValue(qsizetype index, bool observed, const FinanceTrendPoint& point, int source,
                          const FinanceTargetBuckets& targets)
{
    if (source >= 0 && source <= 2) {
        return observed ? FinanceMoney{actual(point, source)}.yuan() : kNoData;
    }
    // `observed` plays no part for targets, so a future bucket can show its target beside missing
    // actual values. The list may be shorter than the trend; an index beyond it reads as no data.
    const auto& list = targetList(targets, source - 3);
    if (index < 0 || index >= list.size() || !list[index]) {
        return kNoData;
    }
    return FinanceMoney{*list[index]}.yuan();
}

TrendTooltipItem financeTrendTooltipItem(const foundation::ColorScheme& scheme, qsizetype index,
                                         const FinanceTargetBuckets& targets, const QString& today,
                                         const FinanceTrend& trend)
{
    TrendTooltipItem item;
    item.titleFont = foundation::AppTheme::font(11, 600);
    item.titleColor = scheme.onSurface;
    if (trend.points.isEmpty()) {
        return item;
    }
    // Must stay after the empty check, because clamping needs an upper bound that is not below
    // zero.
    index = std::clamp<qsizetype>(index, 0, trend.points.size() - 1);
    const FinanceTrendPoint& point = trend.points[index];
    item.title = _chartDateText(point.bucketDate, trend.granularity);
    if (trend.granularity == QStringLiteral("WEEK")) {
        item.title += QStringLiteral("当周");
    } else if (trend.granularity != QStringLiteral("MONTH")) {
        static const QStringList weekdays{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                          QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                          QStringLiteral("周日")};
        if (const auto day = bucketDay(point.bucketDate)) {
            // QDate counts Monday as 1 and Sunday as 7, while the list starts at 0: Wednesday is 3
            // and picks entry 2, 周三.
            item.title += QStringLiteral("（") + weekdays[day->dayOfWeek() - 1] + QStringLiteral("）");
        }
    }
    const bool observed = _trendObserved(trend, index, today);
    for (const TrendSeries& series : trendSeries()) {
        // Each row's text starts with a line break. Code that measures, paints or lists rows
        // separately drops it with `mid(1)`, so the prefix has to remain exactly one character.
        item.children.append({QStringLiteral("\n") + series.label + QStringLiteral("：") +
                                  _trendSeriesValue(index, observed, point, series.source, targets),
                              foundation::AppTheme::font(10, 400), scheme.onSurface});
    }
    return item;
}

TrendPlotModel _trendPlotModel(const QString& today, const FinanceTrend& trend, const FinanceTargetBuckets& targets)
{
    TrendPlotModel model;
    const qsizetype points = trend.points.size();
    // Both limits start at zero, so the zero line is part of the axis even if all amounts are
    // positive or all negative.
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    const auto take = [&](std::int64_t v) {
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    };
    QList<QList<std::optional<double>>> actuals(3, QList<std::optional<double>>(points));
    for (qsizetype i = 0; i < points; ++i) {
        // Buckets not yet observed stay empty, so they neither stretch the axis nor draw the
        // actual lines down to zero.
        if (!_trendObserved(trend, i, today)) {
            continue;
        }
        for (int source = 0; source < 3; ++source) {
            const std::int64_t v = actual(trend.points[i], source);
            take(v);
            actuals[source][i] = static_cast<double>(v);
        }
    }
    QList<int> drawnKinds;
    QList<QList<std::optional<double>>> targetValues;
    for (int kind = 0; kind < 3; ++kind) {
        const auto& list = targetList(targets, kind);
        QList<std::optional<double>> values(points);
        int present = 0;
        for (qsizetype i = 0; i < points && i < list.size(); ++i) {
            if (list[i]) {
                values[i] = static_cast<double>(*list[i]);
                take(*list[i]);
                ++present;
            }
        }
        // A target kind without a single value gets no line. The actual lines are added even when
        // empty, and painting skips them.
        if (present > 0) {
            drawnKinds.append(kind);
            targetValues.append(values);
        }
    }
    model.axis = _trendAxis(minimum, maximum);

    // Indexed by source for actual lines and by kind for targets, so a target shares the colour of
    // its actual line.
    const QList<QRgb> colors{0xFFEC4300, 0xFF0077FF, 0xFF00C89D};
    for (int source = 0; source < 3; ++source) {
        TrendLine line;
        line.color = QColor::fromRgba(colors[source]);
        line.width = 1.4;
        line.dots = points == 1;
        line.spots = _trendLineSpots(actuals[source]);
        model.lines.append(line);
    }
    for (qsizetype k = 0; k < drawnKinds.size(); ++k) {
        TrendLine line;
        line.color = QColor::fromRgba(colors[drawnKinds[k]]);
        line.dashed = true;
        line.width = 1.2;
        const auto present = std::count_if(targetValues[k].begin(), targetValues[k].end(),
                                           [](const std::optional<double>& v) { return v.has_value(); });
        // Also marks a target set for just one bucket of a longer trend, where the line alone
        // would be only one bucket wide.
        line.dots = points == 1 || present == 1;
        line.spots = _trendLineSpots(targetValues[k]);
        model.lines.append(line);
    }
    // An invisible line with one spot per bucket at the top of the axis. It lets buckets without
    // any value be hovered and gives the guide its upper end. It is appended last, so the guide is
    // painted after the rings.
    TrendLine hover;
    hover.color = Qt::transparent;
    hover.hover = true;
    for (qsizetype i = 0; i < points; ++i) {
        hover.spots.append(QPointF(static_cast<double>(i), static_cast<double>(model.axis.maximum)));
    }
    model.lines.append(hover);
    return model;
}

// Finds the spot nearest to `x` over all lines and turns its position into a bucket index; on
// equal distance the spot met first wins.
std::optional<int> _trendHoverIndex(const QList<TrendLine>& lines, double x, qsizetype points)
{
    if (points <= 0) {
        return std::nullopt;
    }
    std::optional<double> nearest;
    double best = 0;
    for (const TrendLine& line : lines) {
        for (const QPointF& spot : line.spots) {
            if (isGap(spot)) {
                continue;
            }
            const double distance = std::abs(spot.x() - x);
            if (!nearest || distance < best) {
                nearest = spot.x();
                best = distance;
            }
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    const auto index = static_cast<qsizetype>(std::round(*nearest));  // halves away from zero
    // Half-bucket ends can round outside the trend: with three buckets, 2.5 rounds to 3 and is
    // brought back to 2, and -0.5 rounds to -1 and becomes 0.
    return static_cast<int>(std::clamp<qsizetype>(index, 0, points - 1));
}

// The legend mark.

TrendLegendMark::TrendLegendMark(QColor color, bool target, QWidget* parent)
    : QWidget(parent), color_(color), target_(target)
{
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrendLegendMark::sync(QColor color, bool target)
{
    if (color == color_ && target == target_) {
        return;
    }
    color_ = color;
    target_ = target;
    update();
}

// Draws for both the legend widget and the tooltip rows. Saving and restoring the painter keeps
// the caller's pen, brush and hints unchanged.
void TrendLegendMark::paint(QPainter& painter, const QRectF& box, const QColor& color, bool target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    if (!target) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, side / 2, side / 2);
    } else {
        // Pieces of 2 px drawn and 2 px blank along the outline, starting drawn.
        QPen pen(color, 1);
        pen.setDashPattern({2, 2});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width is kept inside the box: a side of 10 gives radius 4.5, and the 1 px
        // outline ends exactly at 5.
        const qreal radius = (side - 1) / 2;
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

void TrendLegendMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), color_, target_);
}

// The hover tooltip.

TrendHoverTooltip::TrendHoverTooltip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-trend-tooltip"));
    // The tooltip lies over the plot as its child. Letting mouse events through keeps the plot
    // receiving moves there, instead of losing the pointer to the tooltip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrendHoverTooltip::sync(Params params)
{
    params_ = std::move(params);
    relayout();
}

QStringList TrendHoverTooltip::lines() const
{
    QStringList result{item_.title};
    for (const TrendTextRun& run : item_.children) {
        result.append(run.text.mid(1));
    }
    return result;
}

void TrendHoverTooltip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The built item holds colours and fonts from the theme, so a repaint alone would keep the old
    // ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

// Rebuilds the text, measures it, then sizes and places the widget from the stored parameters. The
// padding is 16 px at the sides and 8 px above and below; rows add 15 px for the mark and its gap,
// hence 32 and 47. A 14 px title and six 12 px rows give 14 + 6 * 16 + 16 = 126 px in height.
void TrendHoverTooltip::relayout()
{
    const foundation::ColorScheme& scheme = foundation::AppTheme::forWidget(this).colors();
    item_ = financeTrendTooltipItem(scheme, params_.index, params_.targets, params_.today, params_.trend);
    const qreal titleMax = std::max(params_.chartWidth - 32, qreal(1));
    const qreal rowMax = std::max(params_.chartWidth - 47, qreal(1));
    const QRectF title = QFontMetricsF(item_.titleFont)
                             .boundingRect(QRectF(0, 0, titleMax, 10000), Qt::TextWordWrap, item_.title);
    qreal width = title.width();
    qreal height = title.height();
    rowBoxes_.clear();
    qreal y = 8 + title.height();
    for (const TrendTextRun& run : item_.children) {
        const QRectF text = QFontMetricsF(run.font).boundingRect(QRectF(0, 0, rowMax, 10000), Qt::TextWordWrap, run.text.mid(1));
        width = std::max(width, text.width() + 15);
        const qreal rowHeight = std::max(text.height(), qreal(10));
        y += 4;
        rowBoxes_.append(QRectF(16, y, text.width() + 15, rowHeight));
        y += rowHeight;
        height += 4 + rowHeight;
    }
    titleBox_ = QRectF(16, 8, title.width(), title.height());
    width += 32;
    height += 16;
    // Centred on the bucket, then pushed back inside the chart. In a 300 px chart, a 120 px
    // tooltip centred at 280 starts at 220, would end at 340, and so moves to 180. The right edge
    // is checked last and wins if both can't be met.
    qreal left = params_.centerX - width / 2;
    if (left < 0) {
        left = 0;
    }
    if (left + width > params_.chartWidth) {
        left = params_.chartWidth - width;
    }
    const qreal top = _trendTooltipTop(params_.chartHeight, params_.axisMaximum, params_.axisMinimum, params_.anchor, height);
    setGeometry(QRectF(left, top, width, height).toAlignedRect());
    // Needed even if the geometry stays the same, since the text may have changed.
    update();
}

void TrendHoverTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const foundation::ColorScheme& scheme = foundation::AppTheme::forWidget(this).colors();
    painter.setPen(Qt::NoPen);
    painter.setBrush(boxColor(scheme));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    painter.setFont(item_.titleFont);
    painter.setPen(item_.titleColor);
    // The spare pixel on the right keeps text that just fitted when measured from wrapping when
    // drawn.
    painter.drawText(titleBox_.adjusted(0, 0, 1, 0), Qt::TextWordWrap | Qt::AlignLeft, item_.title);
    const QList<TrendSeries>& series = trendSeries();
    for (qsizetype i = 0; i < rowBoxes_.size() && i < item_.children.size(); ++i) {
        const QRectF& row = rowBoxes_[i];
        TrendLegendMark::paint(painter, QRectF(row.left(), row.center().y() - 5, 10, 10),
                               QColor::fromRgba(series[i].color), series[i].target);
        painter.setFont(item_.children[i].font);
        painter.setPen(item_.children[i].color);
        painter.drawText(row.adjusted(15, 0, 1, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                         item_.children[i].text.mid(1));
    }
}

// The plot.

TrendPlot::TrendPlot(QString today, FinanceTrend trend, FinanceTargetBuckets targets, QWidget* parent)
    : QWidget(parent), tooltip_(new TrendHoverTooltip(this))
{
    setObjectName(QStringLiteral("finance-trend"));
    // Without tracking, Qt reports moves only while a button is held, and plain hovering would do
    // nothing.
    setMouseTracking(true);
    setMinimumHeight(120);
    tooltip_->hide();
    sync(std::move(today), std::move(trend), std::move(targets));
}

void TrendPlot::sync(QString today, FinanceTrend trend, FinanceTargetBuckets targets)
{
    today_ = std::move(today);
    trend_ = std::move(trend);
    targets_ = std::move(targets);
    // Has to come before the tooltip is synced, which reads the axis from the new model.
    model_ = _trendPlotModel(today_, trend_, targets_);
    // The hover survives new data as long as its index still exists, so the tooltip is refreshed
    // in place.
    if (hovered_ && *hovered_ >= trend_.points.size()) {
        clearHover();
    }
    syncTooltip();
    update();
}

qreal TrendPlot::reservedWidth() const
{
    return _trendLabelWidth(model_.axis);
}

qreal TrendPlot::plotHeight() const
{
    return std::max(static_cast<qreal>(height()) - labelHeight, qreal(1));
}

// Converts a bucket index and cents to pixels, with y growing downwards. On a 200 px plot with an
// axis from -100000 to 300000, zero lies at 200 - 0.25 * 200 = 150. Gap spots must be filtered out
// by the caller if they are to be recognised by intent; a trend without points has no valid x
// range.
QPointF TrendPlot::toPixel(QPointF spot) const
{
    const qreal points = static_cast<qreal>(trend_.points.size());
    const qreal x = _trendSpotCenterX(width(), reservedWidth(), points - 0.5, -0.5, spot.x());
    const double span = static_cast<double>(model_.axis.maximum - model_.axis.minimum);
    const qreal p = plotHeight();
    const qreal y = p - (spot.y() - static_cast<double>(model_.axis.minimum)) / span * p;
    return {x, y};
}

// The inverse of the x part of toPixel: with width 340, 40 reserved and three buckets, pixel 90
// gives -0.5 + 50 / 300 * 3 = 0.
double TrendPlot::chartX(qreal pixelX) const
{
    const qreal points = static_cast<qreal>(trend_.points.size());
    const qreal r = reservedWidth();
    return -0.5 + (pixelX - r) / std::max(width() - r, qreal(1)) * points;
}

void TrendPlot::hoverAt(qreal pixelX)
{
    if (trend_.points.isEmpty()) {
        return;
    }
    const double x = chartX(pixelX);
    const auto index = _trendHoverIndex(model_.lines, x, trend_.points.size());
    if (!index) {
        clearHover();
        return;
    }
    pointerX_ = x;
    // The tooltip is rebuilt only when the bucket changes. The repaint below runs on each move,
    // because the rings follow the exact pointer position even within one bucket.
    if (index != hovered_) {
        hovered_ = index;
        syncTooltip();
    }
    update();
}

void TrendPlot::clearHover()
{
    pointerX_.reset();
    if (!hovered_) {
        return;
    }
    hovered_.reset();
    syncTooltip();
    update();
}

void TrendPlot::syncTooltip()
{
    if (!hovered_ || trend_.points.isEmpty()) {
        tooltip_->hide();
        return;
    }
    TrendHoverTooltip::Params params;
    params.trend = trend_;
    params.targets = targets_;
    params.index = *hovered_;
    params.today = today_;
    const qreal points = static_cast<qreal>(trend_.points.size());
    params.centerX = _trendSpotCenterX(width(), reservedWidth(), points - 0.5, -0.5, *hovered_);
    params.chartWidth = width();
    params.chartHeight = height();
    params.labelHeight = labelHeight;
    params.axisMinimum = static_cast<double>(model_.axis.minimum);
    params.axisMaximum = static_cast<double>(model_.axis.maximum);
    // Anchoring at the axis maximum keeps the tooltip at the top edge, whatever the bucket's
    // values are.
    params.anchor = params.axisMaximum;
    tooltip_->sync(std::move(params));
    tooltip_->show();
    tooltip_->raise();
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position().x());
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    hoverAt(event->position().x());
}

void TrendPlot::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    clearHover();
}

void TrendPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tooltip's position and wrapping depend on the chart's size, so it is placed again.
    syncTooltip();
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const foundation::ColorScheme& scheme = foundation::AppTheme::forWidget(this).colors();
    const QColor labels = labelColor(scheme);
    const QFont font = foundation::AppTheme::font(10);
    painter.setFont(font);
    const qsizetype points = trend_.points.size();
    // Returns before the bucket count is used as a divisor below.
    if (points == 0) {
        painter.setPen(labels);
        painter.setFont(foundation::AppTheme::font(13));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("所选期间暂无实际收付款"));
        return;
    }
    const qreal r = reservedWidth();
    const qreal p = plotHeight();
    const TrendAxis& axis = model_.axis;

    // Vertical grid through every bucket's centre.
    painter.setPen(QPen(foundation::withAlpha(scheme.outline, 0.35), 0.6));
    for (qsizetype i = 0; i < points; ++i) {
        const qreal x = toPixel(QPointF(static_cast<double>(i), 0)).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, p));
    }

    // Value labels on the left.
    painter.setPen(labels);
    const QFontMetricsF metrics(font);
    // Both ends are multiples of the positive step, so the loop finishes and its last label is
    // exactly the maximum.
    for (std::int64_t v = axis.minimum; v <= axis.maximum; v += axis.step) {
        const qreal y = toPixel(QPointF(0, static_cast<double>(v))).y();
        // The top and bottom labels stay whole inside the chart.
        const qreal top = std::clamp(y - metrics.height() / 2, qreal(0), std::max(p - metrics.height() / 2, qreal(0)));
        const QRectF box(0, top, r - 6, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, _trendAxisLabel(v, axis.wan));
    }

    // Date labels along the bottom, shrunk to a bucket's share when too wide.
    const qreal share = std::max(width() - r, qreal(1)) / static_cast<qreal>(points);
    for (qsizetype i = 0; i < points; ++i) {
        const QString text = _chartDateText(trend_.points[i].bucketDate, trend_.granularity);
        const qreal textWidth = metrics.horizontalAdvance(text) + 4;
        // Labels only ever shrink: a share of 30 px for a 40 px text gives 0.75. As the origin was
        // moved to the label's centre, it shrinks around that point.
        const qreal scale = std::min(qreal(1), share / textWidth);
        const qreal x = toPixel(QPointF(static_cast<double>(i), 0)).x();
        painter.save();
        painter.translate(x, p + labelHeight / 2.0);
        painter.scale(scale, scale);
        painter.drawText(QRectF(-textWidth / 2, -metrics.height() / 2, textWidth, metrics.height()), Qt::AlignCenter, text);
        painter.restore();
    }

    // The lines and their dots.
    for (const TrendLine& line : model_.lines) {
        if (line.hover || line.spots.isEmpty()) {
            continue;
        }
        QList<QPointF> pixels;
        for (const QPointF& spot : line.spots) {
            pixels.append(isGap(spot) ? spot : toPixel(spot));
        }
        QPen pen(line.color, line.width);
        if (line.dashed) {
            // Qt measures dashes in pen widths, so dividing by the width gives 4 px drawn and 3 px
            // blank at any thickness.
            pen.setDashPattern({4 / line.width, 3 / line.width});
        }
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curveThrough(pixels));
        if (line.dots) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(line.color);
            for (const QPointF& pixel : pixels) {
                if (!isGap(pixel)) {
                    painter.drawEllipse(pixel, 4, 4);
                }
            }
        }
    }

    // The touch marks of the hovered bucket: a guide and a ring on every line.
    if (hovered_ && pointerX_) {
        for (const TrendLine& line : model_.lines) {
            std::optional<QPointF> nearest;
            for (const QPointF& spot : line.spots) {
                // Chosen separately for each line by the raw pointer position, so a ring may sit
                // on the half-bucket end of a run instead of the bucket's centre.
                if (!isGap(spot) && (!nearest || std::abs(spot.x() - *pointerX_) < std::abs(nearest->x() - *pointerX_))) {
                    nearest = spot;
                }
            }
            if (!nearest) {
                continue;
            }
            const QPointF pixel = toPixel(*nearest);
            if (line.hover) {
                painter.setPen(QPen(scheme.outline, 1));
                painter.drawLine(QPointF(pixel.x(), p), QPointF(pixel.x(), pixel.y()));
            } else {
                painter.setPen(QPen(line.color, 1.4));
                painter.setBrush(scheme.surface);
                painter.drawEllipse(pixel, 3, 3);
            }
        }
    }
}

} // namespace finance
