/*
 * Paints the conversion funnel as four stage cards, each a coloured trapezoid beside three metric
 * rows with bars. UserTransformCard::setData has buildStageGroups turn the funnel record into
 * groups and hands them to the cards by position; each card passes its metrics on to its rows the
 * same way. Cards and rows store what they are given and paint from it later, so their setters end
 * in update(). Several pixel numbers, such as the 80 and 110 of the trapezoid area, appear both in
 * layout margins and in paint code and must change together.
 */
#include "analytics/dashboard/ui/user_transform_card.h"

#include "analytics/dashboard/ui/dashboard_art.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace analytics {

namespace {

QFont labelFont()
{
    return dashboardFont(11);
}

QFont percentFont()
{
    return dashboardFont(11, QFont::DemiBold);
}

} // namespace

// The double modulo keeps the index in 0 … 3 for negative stages too, since % keeps the sign in
// C++: -1 gives -1, then 3, then 3. The colours are 0xAARRGGBB, so the 0x4D panels are about 30%
// opaque and let the card background through.
StagePalette StagePalette::of(int stage, bool light)
{
    switch (((stage % 4) + 4) % 4) {
    case 0:
        return {QColor::fromRgba(0xFF00E1FF), QColor::fromRgba(0x4D39A1FF), QColor::fromRgba(0xFF39A1FF)};
    case 1:
        return {QColor::fromRgba(0xFF4AFFC6), QColor::fromRgba(0x4D00CD6D), QColor::fromRgba(0xFF00CD6D)};
    case 2:
        return {QColor::fromRgba(0xFFF9FF55), QColor::fromRgba(0x4DFF8D28), QColor::fromRgba(0xFFFF8D28)};
    default:
        // Of the four palettes this one alone depends on the theme; its accent stays the same in
        // both.
        return {QColor::fromRgba(0xFF7C2FFF), QColor::fromRgba(light ? 0x4DDA74FF : 0x4DE5A8FF),
                QColor::fromRgba(light ? 0xFFDA74FF : 0xFFAB8DFF)};
    }
}

// Runs from fully transparent at x = 0 to the full colour at half the width and stays there. Pass
// the width of the filled part, not of the track, or a short bar would end before reaching its
// full colour.
QLinearGradient StagePalette::barGradient(double width) const
{
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor::fromRgba(0x00FFFFFF));
    gradient.setColorAt(0.5, this->gradient);
    gradient.setColorAt(1, this->gradient);
    return gradient;
}

// Each stage is 10 narrower at the bottom than at the top, and its bottom equals the next stage's
// top (110 to 100, then 100 to 90), so the four cards read as one funnel.
TrapezoidSize TrapezoidSize::of(int stage, double height)
{
    static const int tops[] = {110, 100, 90, 80};
    const int top = tops[((stage % 4) + 4) % 4];
    return {top, top - 10, height};
}

// The order of the groups is the order of the stage cards, because setData pairs them by index.
// Every group gets the same total, so the stage ratios all compare with the signed-in users and
// not with the stage before.
QList<ConversionGroup> buildStageGroups(const DashboardConversionFunnel& f)
{
    auto metric = [](const char* label, const DashboardShare& share) {
        return ConversionMetric{QString::fromUtf8(label), share.count, share.percentage};
    };
    const std::int64_t total = f.rangeLoginUsers;
    return {
        {QStringLiteral("首页"), total, f.homePagePart.count,
         {metric("上传高清图", f.homePagePart.first), metric("看历史分析", f.homePagePart.second),
          metric("解锁新头像", f.homePagePart.third)}},
        {QStringLiteral("提交分析"), total, f.submitAnalysisPart.count,
         {metric("选择选项", f.submitAnalysisPart.first), metric("进入加载", f.submitAnalysisPart.second),
          metric("联系客服", f.submitAnalysisPart.third)}},
        {QStringLiteral("查看解析"), total, f.checkAnalysisPart.count,
         {metric("付费1元看高级解析", f.checkAnalysisPart.first), metric("生成分享海报", f.checkAnalysisPart.second),
          metric("付费99改善头像", f.checkAnalysisPart.third)}},
        {QStringLiteral("改善头像"), total, f.improveAvatarPart.count,
         {metric("查看转运小知识", f.improveAvatarPart.first), metric("付费检查候选头像", f.improveAvatarPart.second),
          metric("点击邀请好友砍价", f.improveAvatarPart.third)}},
    };
}

// Works in double because integer division would drop the fraction: 1 of 3 gives 33.33 and shows
// "33%". Nothing is clamped here, unlike the metric percentages, so a base above the total shows
// more than 100%.
QString stageRatio(std::int64_t base, std::int64_t total)
{
    if (total < 1) {
        return QStringLiteral("0%");
    }
    const double ratio = static_cast<double>(base) / static_cast<double>(total) * 100;
    return QString::number(ratio, 'f', 0) + QStringLiteral("%");
}

// The finite test has to come first: std::clamp would hand a NaN back unchanged. Infinity also
// becomes 0, not 100.
double clampMetricPercentage(double percentage)
{
    return std::isfinite(percentage) ? std::clamp(percentage, 0.0, 100.0) : 0.0;
}

// Walks the outline clockwise from the top left, with a quarter circle at each corner. In a box of
// 110 with T = 110 and B = 100, x0 is 0 and xb is 5, so both sides lean in by 5.
QPainterPath TrapezoidPainter::path(double boxWidth) const
{
    const double T = topWidth;
    const double B = bottomWidth;
    const double H = height;
    const double r = radius;
    const double x0 = (boxWidth - T) / 2;
    const double xb = x0 + (T - B) / 2;
    QPainterPath p;
    p.moveTo(x0 + r, 0);
    p.lineTo(x0 + T - r, 0);
    // Qt measures arc angles counter-clockwise from three o'clock, so a sweep of -90 turns
    // clockwise. Each arc starts where the line before it ends; otherwise arcTo would add a
    // connecting line.
    p.arcTo(QRectF(x0 + T - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    p.lineTo(xb + B, H - r);
    p.arcTo(QRectF(xb + B - 2 * r, H - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(xb + r, H);
    p.arcTo(QRectF(xb, H - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(x0, r);
    p.arcTo(QRectF(x0, 0, 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    return p;
}

MetricRow::MetricRow(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// metric_ must be stored before the accessible name is built, because figureText() reads it.
void MetricRow::setMetric(const ConversionMetric& metric, const StagePalette& palette)
{
    metric_ = metric;
    palette_ = palette;
    setAccessibleName(metric.label + QStringLiteral(" ") + figureText());
    update();
}

QString MetricRow::figureText() const
{
    return QString::number(metric_.count) + QStringLiteral("/") +
           QString::number(clampMetricPercentage(metric_.percentage), 'f', 2) + QStringLiteral("%");
}

// Measures count and percentage separately since they use different fonts. The strings and fonts
// must match those in paintEvent, which places the figure at width() minus this value.
double MetricRow::figureWidth() const
{
    return QFontMetricsF(labelFont()).horizontalAdvance(QString::number(metric_.count) + QStringLiteral("/")) +
           QFontMetricsF(percentFont())
               .horizontalAdvance(QString::number(clampMetricPercentage(metric_.percentage), 'f', 2) + QStringLiteral("%"));
}

// The label gets what the figure leaves after a left inset of 10 and a gap of 12: a row 200 wide
// with a figure of 80 leaves 98. The floor of 0 covers rows narrower than that.
QString MetricRow::shownLabel() const
{
    const double room = std::max(0.0, width() - 10 - 12 - figureWidth());
    return QFontMetricsF(labelFont()).elidedText(metric_.label, Qt::ElideRight, room);
}

// Text height plus a gap of 4 and the bar's 2. paintEvent takes the same 4 + 2 off the real
// height, so with text 16 high a row of 22 fits exactly and a row of 18 leaves 12 for the text.
QSize MetricRow::sizeHint() const
{
    return {200, static_cast<int>(std::ceil(QFontMetricsF(labelFont()).height())) + 4 + 2};
}

QSize MetricRow::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void MetricRow::paintEvent(QPaintEvent*)
{
    const bool light = dashboardIsLight(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A short canvas gives the stage rows less than their natural height; the
    // bar keeps its 2 pixels at the bottom and the text line gives up the rest.
    const double lineHeight =
        std::max(0.0, std::min(std::ceil(QFontMetricsF(labelFont()).height()), static_cast<double>(height()) - 4 - 2));
    const double figure = figureWidth();
    painter.setFont(labelFont());
    painter.setPen(light ? QColor::fromRgba(0xFF222222) : QColor(Qt::white));
    painter.drawText(QRectF(10, 0, std::max(0.0, width() - 10 - 12 - figure), lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
    const QString count = QString::number(metric_.count) + QStringLiteral("/");
    const QString percent = QString::number(clampMetricPercentage(metric_.percentage), 'f', 2) + QStringLiteral("%");
    const double countWidth = QFontMetricsF(labelFont()).horizontalAdvance(count);
    double x = width() - figure;
    painter.setPen(light ? QColor::fromRgba(0xFF888888) : QColor(255, 255, 255, 128));
    // The extra pixel leaves room for rounding in the measured width; the percentage still starts
    // at exactly x + countWidth.
    painter.drawText(QRectF(x, 0, countWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, count);
    x += countWidth;
    painter.setFont(percentFont());
    painter.setPen(light ? QColor::fromRgba(0xFF222222) : QColor(Qt::white));
    painter.drawText(QRectF(x, 0, width() - x + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, percent);
    // The bar: a 2-high track with the gradient fill from its left end.
    const QRectF track(0, lineHeight + 4, width(), 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(light ? 0x0D444444 : 0x0DFFFFFF));
    painter.drawRoundedRect(track, 1, 1);
    // A metric of 25% on a track 200 wide fills 50. Clamping keeps the fill inside the track, and
    // a zero fill is skipped, which also covers a row that has no metric or palette yet.
    const double fill = track.width() * clampMetricPercentage(metric_.percentage) / 100;
    if (fill > 0) {
        painter.setBrush(palette_.barGradient(fill));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, 2), 1, 1);
    }
}

StageGroupCard::StageGroupCard(int stage, QWidget* parent) : QWidget(parent), stage_(stage)
{
    setObjectName(QStringLiteral("dashboard-funnel-stage-%1").arg(stage));
    auto* column = new QVBoxLayout(this);
    // The panel starts 80 in and pads 30 more; its left end lies under the trapezoid box.
    column->setContentsMargins(80 + 30, 10, 10, 10);
    column->setSpacing(5);
    // Stretches before, between and after the rows share the spare height equally. The rows are
    // created without a parent; adding them to the installed layout makes this card their owner.
    for (int i = 0; i < 3; ++i) {
        column->addStretch(1);
        auto* row = new MetricRow;
        rows_.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
}

// Also called with group_ itself from changeEvent, where the assignment leaves the value as it is.
void StageGroupCard::setGroup(const ConversionGroup& group)
{
    group_ = group;
    const StagePalette palette = StagePalette::of(stage_, dashboardIsLight(this));
    // Stops at the shorter of the two lists. A group with fewer metrics than rows leaves the
    // remaining rows with their earlier contents.
    for (int i = 0; i < rows_.size() && i < group.metrics.size(); ++i) {
        rows_[i]->setMetric(group.metrics[i], palette);
    }
    setAccessibleName(group.title + QStringLiteral(" ") + stageRatio(group.base, group.total));
    update();
}

void StageGroupCard::changeEvent(QEvent* event)
{
    // The card picks its own colours at paint time, but the rows hold a copied palette, so the
    // stored group is set again to give them fresh colours.
    if (event->type() == QEvent::PaletteChange) {
        setGroup(group_);
    }
    QWidget::changeEvent(event);
}

void StageGroupCard::paintEvent(QPaintEvent*)
{
    const bool light = dashboardIsLight(this);
    const StagePalette palette = StagePalette::of(stage_, light);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.soft);
    painter.drawRoundedRect(QRectF(80, 0, width() - 80, height()), 5, 5);
    const TrapezoidSize size = TrapezoidSize::of(stage_, height());
    const TrapezoidPainter trapezoid{palette.accent, static_cast<double>(size.top), static_cast<double>(size.bottom),
                                     size.height, 5};
    // Painted after the panel, so the trapezoid's 110 wide box covers the panel's first 30 pixels.
    painter.setBrush(trapezoid.color);
    painter.drawPath(trapezoid.path(110));
    // Ratio, title and count, centred one above the other, 10 apart.
    const QFont figure = figureFont(12);
    const QFont title = dashboardFont(12, QFont::Medium);
    const double figureHeight = QFontMetricsF(figure).height();
    const double titleHeight = QFontMetricsF(title).height();
    // Two figure lines, one title line and two gaps of 10. With heights 15 and 17 the block is 67;
    // in a card 97 high it starts at y = 15, the title follows at 40 and the count at 67.
    const double block = figureHeight * 2 + titleHeight + 20;
    double y = (height() - block) / 2;
    // The text lies on the accent colour, so its colour follows the stage and not the theme: white
    // on the fourth, dark on the others.
    painter.setPen(stage_ % 4 == 3 ? QColor(Qt::white) : QColor::fromRgba(0xFF222222));
    painter.setFont(figure);
    painter.drawText(QRectF(0, y, 110, figureHeight), Qt::AlignCenter, stageRatio(group_.base, group_.total));
    y += figureHeight + 10;
    painter.setFont(title);
    painter.drawText(QRectF(0, y, 110, titleHeight), Qt::AlignCenter, group_.title);
    y += titleHeight + 10;
    painter.setFont(figure);
    painter.drawText(QRectF(0, y, 110, figureHeight), Qt::AlignCenter, QString::number(group_.base));
}

UserTransformCard::UserTransformCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-funnel-card"));
    title_ = new QLabel(QStringLiteral("用户转化详情"));
    title_->setFont(dashboardFont(18, QFont::DemiBold));
    note_ = new QLabel(QStringLiteral("按登录用户统计"));
    note_->setFont(dashboardFont(12));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(title_);
    head->addStretch();
    head->addWidget(note_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addLayout(head);
    column->addSpacing(15);
    // Equal stretch factors share the height among the cards, and the gap of 9 goes between them
    // but not above the first.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            column->addSpacing(9);
        }
        auto* stage = new StageGroupCard(i);
        stages_.append(stage);
        column->addWidget(stage, 1);
    }
    // Needs both labels, so it runs after they are created.
    applyLook();
}

// Indexes stages_ by group, so the constructor must create at least as many cards as
// buildStageGroups returns; both use four.
void UserTransformCard::setData(const DashboardConversionFunnel& funnel)
{
    const QList<ConversionGroup> groups = buildStageGroups(funnel);
    for (int i = 0; i < groups.size(); ++i) {
        stages_[i]->setGroup(groups[i]);
    }
}

void UserTransformCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dashboardIsLight(this) ? Qt::white : Qt::black);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void UserTransformCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyLook();
    }
    QWidget::changeEvent(event);
}

// The label colours live in style sheets, which do not follow the theme by themselves, so this
// runs again on each palette change.
void UserTransformCard::applyLook()
{
    const bool light = dashboardIsLight(this);
    title_->setStyleSheet(light ? QStringLiteral("color:#222222;") : QStringLiteral("color:#ffffff;"));
    note_->setStyleSheet(light ? QStringLiteral("color:#888888;") : QStringLiteral("color:rgba(255,255,255,115);"));
}

} // namespace analytics
