/*
 * Paints three audience cards: a gender pie, marriage-status bars and age columns. They share a
 * base that draws the white rounded background and manages the drop shadow; each paintEvent calls
 * paintCard first, because everything else goes on top of it. setData stores the new figures and
 * requests a repaint, and layout is worked out from the current widget size on each paint. The pie
 * alone is animated: its setData turns the shares into sections and moves the shown values towards
 * them. The arithmetic sits in free functions that take plain values and handle zero totals, so
 * the painting code can use their results directly.
 */
#include "analytics/dashboard/ui/audience_charts.h"

#include "analytics/dashboard/ui/dashboard_art.h"
#include "analytics/dashboard/user_statistics.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analytics {

namespace {

// Written as alpha, red, green, blue. They are turned into colours with QColor::fromRgba, which
// keeps the alpha byte. Slices and legend both use these constants, so the two cannot drift apart.
constexpr QRgb kUnknown = 0xFF222222;
constexpr QRgb kFemale = 0xFFFE336E;
constexpr QRgb kMale = 0xFF39A1FF;

double clamp01(double v)
{
    // The finite check is needed because std::clamp passes a NaN through unchanged; here NaN and
    // both infinities become 0.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

double clampPercent(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 100.0) : 0.0;
}

// A rectangle with chosen corners rounded.
QPainterPath roundedPath(const QRectF& r, double radius, bool left, bool right)
{
    QPainterPath path;
    // Limiting the radius to half the width keeps the left and right arcs from crossing on a
    // narrow shape: with radius 3, a fill 4 wide gets corners of 2. A side that is not rounded has
    // radius 0 and its arcs are skipped.
    const double lr = left ? std::min(radius, r.width() / 2) : 0;
    const double rr = right ? std::min(radius, r.width() / 2) : 0;
    path.moveTo(r.left() + lr, r.top());
    path.lineTo(r.right() - rr, r.top());
    if (rr > 0) {
        // Qt measures arc angles counter-clockwise from three o'clock, so each corner sweeps -90
        // to follow the outline clockwise from the top edge.
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    }
    path.lineTo(r.right(), r.bottom() - rr);
    if (rr > 0) {
        path.arcTo(QRectF(r.right() - 2 * rr, r.bottom() - 2 * rr, 2 * rr, 2 * rr), 0, -90);
    }
    path.lineTo(r.left() + lr, r.bottom());
    if (lr > 0) {
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * lr, 2 * lr, 2 * lr), 270, -90);
    }
    path.lineTo(r.left(), r.top() + lr);
    if (lr > 0) {
        path.arcTo(QRectF(r.left(), r.top(), 2 * lr, 2 * lr), 180, -90);
    }
    path.closeSubpath();
    return path;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

AudienceCard::AudienceCard(QWidget* parent) : QWidget(parent)
{
    applyShadow();
}

void AudienceCard::paintCard(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void AudienceCard::changeEvent(QEvent* event)
{
    // Whether the card has a shadow depends on dashboardIsLight, so the choice is made again when
    // the palette changes.
    if (event->type() == QEvent::PaletteChange) {
        applyShadow();
    }
    QWidget::changeEvent(event);
}

void AudienceCard::applyShadow()
{
    if (dashboardIsLight(this)) {
        // Setting a null effect makes the widget delete the one it had, so no separate cleanup is
        // needed. The null check further down then lets a later call build a new one, and stops
        // repeated palette changes from replacing a shadow that is already there.
        setGraphicsEffect(nullptr);
        return;
    }
    if (graphicsEffect() == nullptr) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor::fromRgba(0x0D000000));
        shadow->setOffset(0, 2);
        shadow->setBlurRadius(18);
        setGraphicsEffect(shadow);
    }
}

// Returns either no sections or exactly three, in the order unknown, female, male. The view's
// shown_ and from_ arrays use the same indexes, so the order must change in all of them together.
// Values stay as clamped fractions, while titles are rescaled to the sum: 50, 25 and 0 give the
// values 0.5, 0.25 and 0 and the titles 66.7%, 33.3% and 0.0%.
QList<GenderPieSection> genderPieSections(double malePercentage, double femalePercentage, double unknownPercentage)
{
    const double m = clamp01(malePercentage / 100);
    const double f = clamp01(femalePercentage / 100);
    const double u = clamp01(unknownPercentage / 100);
    const double s = m + f + u;
    if (s <= 0) {
        return {};
    }
    auto title = [s](double v) { return QString::number(v / s * 100, 'f', 1) + QStringLiteral("%"); };
    return {{QStringLiteral("未知"), u, title(u), QColor::fromRgba(kUnknown)},
            {QStringLiteral("女性"), f, title(f), QColor::fromRgba(kFemale)},
            {QStringLiteral("男性"), m, title(m), QColor::fromRgba(kMale)}};
}

GenderDistributionView::GenderDistributionView(QWidget* parent) : AudienceCard(parent)
{
    setObjectName(QStringLiteral("dashboard-gender"));
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::Linear);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // Moves each slice linearly from where it was to its target: from 0.2 to 0.6, halfway through,
    // shows 0.4. An empty target counts as zeros, so shown_ runs down to zero and the next data
    // grows from there.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        for (int i = 0; i < 3; ++i) {
            const double to = target_.isEmpty() ? 0 : target_[i].value;
            shown_[i] = from_[i] + (to - from_[i]) * t;
        }
        update();
    });
}

void GenderDistributionView::setData(double side, const DashboardGenderDistribution& gender)
{
    side_ = side;
    const QList<GenderPieSection> next =
        genderPieSections(gender.maleUsersPercentage, gender.femaleUsersPercentage, gender.unknownUsersPercentage);
    // Unchanged sections still need a repaint, since side may have changed, but must not restart
    // the animation.
    if (next == target_) {
        update();
        return;
    }
    target_ = next;
    // Starts from what is on screen and not from the previous target, so data arriving in
    // mid-animation carries on without a jump.
    from_ = shown_;
    animation_->stop();
    animation_->start();
    update();
}

void GenderDistributionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter);
    const double side = side_;
    const double pie = 0.6 * side;
    const double legendHeight = 10 + 5 + 17;
    // Shares the spare height equally above the pie, between pie and legend, and below the legend.
    // At height 200 and side 200 the pie takes 120 and the legend 32, which leaves gaps of 16. On
    // a card too short for both, the gaps stop at 0.
    const double gap = std::max(0.0, (height() - pie - legendHeight) / 3);
    const QRectF pieBox((width() - pie) / 2, gap, pie, pie);
    if (target_.isEmpty()) {
        painter.setPen(QColor::fromRgba(0xFF9E9E9E));
        painter.setFont(dashboardFont(12));
        const QRectF box(0, pieBox.center().y() - 60, width(), 120);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("暂无数据"));
    } else {
        double total = 0;
        for (double v : shown_) {
            total += v;
        }
        // Starts at three o'clock and runs clockwise, as the sections are listed.
        double angle = 0;
        painter.setPen(Qt::NoPen);
        QList<std::pair<double, double>> spans;
        for (int i = 0; i < 3; ++i) {
            // Dividing by the sum of the values shown now keeps the circle full on each frame of
            // the animation: 0, 0.2 and 0.2 sweep 0, 180 and 180 degrees. Before the first step
            // has moved anything the sum is 0 and no slice is drawn.
            const double sweep = total > 0 ? shown_[i] / total * 360 : 0;
            spans.append({angle, sweep});
            if (sweep > 0) {
                painter.setBrush(target_[i].color);
                // drawPie counts in sixteenths of a degree and counter-clockwise, hence the factor
                // 16 and the minus signs.
                painter.drawPie(pieBox, qRound(-angle * 16), qRound(-sweep * 16));
            }
            angle += sweep;
        }
        painter.setPen(Qt::white);
        painter.setFont(dashboardFont(12));
        const double radius = pie / 2;
        for (int i = 0; i < 3; ++i) {
            if (spans[i].second <= 0) {
                continue;
            }
            // Half-way through the slice, in radians. Because y grows downwards on screen, plain
            // cos and sin already run clockwise, matching the slices.
            const double middle = (spans[i].first + spans[i].second / 2) * std::numbers::pi / 180;
            // A slice that fills the circle has its label in the centre; others have it at 55 % of
            // the radius. The limit is 359.9 and not 360 to allow for rounding in the sums.
            const double r = spans[i].second >= 359.9 ? 0 : radius * 0.55;
            const QPointF at(pieBox.center().x() + r * std::cos(middle), pieBox.center().y() + r * std::sin(middle));
            const QRectF box(at.x() - 30, at.y() - 10, 60, 20);
            // A label wider than its slice would run onto the white card: it
            // gets a plate of its slice's colour, so it reads as inside it.
            const double room = 2 * r * std::sin(std::min(spans[i].second, 180.0) * std::numbers::pi / 360);
            const double textWidth = QFontMetricsF(painter.font()).horizontalAdvance(target_[i].title);
            // room is the chord across the slice at the label's distance from the centre. With a
            // pie radius of 60, r is 33, and a 36 degree slice offers 2 * 33 * sin(18°), about 20.
            // Slices of 180 degrees or more never need the plate.
            if (r > 0 && spans[i].second < 180 && textWidth + 4 > room) {
                const QRectF plate(at.x() - textWidth / 2 - 4, at.y() - 9, textWidth + 8, 18);
                painter.setPen(Qt::NoPen);
                painter.setBrush(target_[i].color);
                painter.drawRoundedRect(plate, 3, 3);
                painter.setPen(Qt::white);
            }
            painter.drawText(box, Qt::AlignCenter, target_[i].title);
        }
    }
    // Legend: 女性, 男性, 未知, 24 apart.
    const QList<std::pair<QString, QRgb>> legend{
        {QStringLiteral("女性"), kFemale}, {QStringLiteral("男性"), kMale}, {QStringLiteral("未知"), kUnknown}};
    const QFont font = dashboardFont(12, QFont::Medium);
    const QFontMetricsF metrics(font);
    QList<double> widths;
    double rowWidth = 0;
    for (const auto& [label, colour] : legend) {
        // At least 20, the swatch's width, so a short label still leaves room for it; swatch and
        // label are both centred in this width.
        widths.append(std::max(20.0, metrics.horizontalAdvance(label)));
        rowWidth += widths.back();
    }
    rowWidth += 24 * 2;
    double x = (width() - rowWidth) / 2;
    const double top = gap + pie + gap;
    painter.setFont(font);
    for (int i = 0; i < legend.size(); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(legend[i].second));
        painter.drawRoundedRect(QRectF(x + (widths[i] - 20) / 2, top, 20, 10), 2, 2);
        painter.setPen(QColor::fromRgba(0xFF333333));
        painter.drawText(QRectF(x, top + 15, widths[i], 17), Qt::AlignCenter, legend[i].first);
        x += widths[i] + 24;
    }
}

QList<MarriageItem> marriageItems(const DashboardMarriedDistribution& m)
{
    return {{QStringLiteral("未婚单身"), m.singleUsers.count, m.singleUsers.percentage, QColor::fromRgba(0xFF00A1FF), true},
            {QStringLiteral("离婚单身"), m.divorcedSingleUsers.count, m.divorcedSingleUsers.percentage,
             QColor::fromRgba(0xFF6641BD), false},
            {QStringLiteral("恋爱中"), m.datingUsers.count, m.datingUsers.percentage, QColor::fromRgba(0xFFFF5FA7), true},
            {QStringLiteral("已婚"), m.marriedUsers.count, m.marriedUsers.percentage, QColor::fromRgba(0xFFFF4A4D), true}};
}

// Gives the filled width of a bar and whether its right end is rounded, which happens when the
// fill covers the whole track. With 30 of 120 on a width of 200 the fill is 50 with a square end;
// 120 of 120 gives 200, rounded. A count above the known total is held to the full width, and a
// zero or negative count or total gives no fill.
MarriageFill marriageFill(std::int64_t count, std::int64_t known, double width)
{
    if (!std::isfinite(width) || width < 0 || count < 1 || known < 1) {
        return {0, false};
    }
    if (count >= known) {
        return {width, true};
    }
    const double fill = static_cast<double>(count) / static_cast<double>(known) * width;
    return {std::isfinite(fill) && fill >= 0 ? fill : 0, false};
}

// In percent units: 30 known among 120 new users is 25. Without new users it is 0, which avoids
// the division.
double knownShare(std::int64_t known, std::int64_t newUsers)
{
    return newUsers > 0 ? static_cast<double>(known) / static_cast<double>(newUsers) * 100 : 0;
}

MarriedDistributionView::MarriedDistributionView(QWidget* parent) : AudienceCard(parent)
{
    setObjectName(QStringLiteral("dashboard-married"));
}

void MarriedDistributionView::setData(double, const DashboardMarriedDistribution& married, std::int64_t newUsers)
{
    married_ = married;
    newUsers_ = newUsers;
    update();
}

QString MarriedDistributionView::headline() const
{
    return formatPercentage(knownShare(married_.knownUsers, newUsers_)) + QStringLiteral("用户已知婚恋状况");
}

QString MarriedDistributionView::countLine() const
{
    return QStringLiteral("%1/%2用户").arg(married_.knownUsers).arg(newUsers_);
}

void MarriedDistributionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter);
    const QRectF content = QRectF(rect()).adjusted(20, 20, -20, -20);
    const double w = content.width();
    const QFont head = dashboardFont(12, QFont::Medium);
    const QFont small = dashboardFont(10);
    const double headHeight = QFontMetricsF(head).height();
    const double smallHeight = QFontMetricsF(small).height();
    const QList<MarriageItem> items = marriageItems(married_);
    const double fixed = headHeight + smallHeight + 20.0 * items.size();
    // The spare height is split into one gap under the headline and one before each bar, five for
    // four bars. With 160 of content height and 110 taken by text and bars, each gap is 10.
    const double gap = std::max(0.0, (content.height() - fixed) / (items.size() + 1));
    double y = content.top();
    painter.setFont(head);
    painter.setPen(QColor::fromRgba(0xFF222222));
    // The box is wider than the content and clipping is off, so a long headline runs on into the
    // right margin and is not cut.
    painter.drawText(QRectF(content.left(), y, w + 40, headHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     headline());
    y += headHeight + gap;
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(0xFF888888));
    painter.drawText(QRectF(content.left(), y, w, smallHeight), Qt::AlignLeft | Qt::AlignVCenter, countLine());
    y += smallHeight;
    for (const MarriageItem& item : items) {
        y += gap;
        const QRectF bar(content.left(), y, w, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFFEEEEEE));
        painter.drawRoundedRect(bar, 3, 3);
        const MarriageFill fill = marriageFill(item.count, married_.knownUsers, w);
        if (fill.width > 0) {
            painter.setBrush(item.color);
            painter.drawPath(roundedPath(QRectF(bar.left(), bar.top(), fill.width, 20), 3, true, fill.roundRight));
        }
        painter.setFont(small);
        // A white label reads on its fill only: where it runs past a short fill
        // onto the light track (1.2 : 1), that part is drawn in the text colour.
        const QRectF label = bar.adjusted(5, 0, -5, 0);
        // The label is drawn twice at the same place under complementary clips. With a fill 50
        // wide and the text starting 5 in, its first 45 units are white and the rest dark. The
        // second setClipRect replaces the first, and restore() drops it so that the percentage on
        // the right is drawn whole.
        if (item.whiteLabel && item.count >= 1) {
            const double edge = bar.left() + fill.width;
            painter.save();
            painter.setClipRect(QRectF(bar.left(), bar.top(), fill.width, bar.height()));
            painter.setPen(QColor(Qt::white));
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, item.label);
            painter.setClipRect(QRectF(edge, bar.top(), std::max(0.0, bar.right() - edge), bar.height()));
            painter.setPen(QColor::fromRgba(0xFF222222));
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, item.label);
            painter.restore();
        } else {
            painter.setPen(QColor::fromRgba(0xFF222222));
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, item.label);
        }
        painter.setPen(QColor::fromRgba(0xFF222222));
        painter.drawText(bar.adjusted(5, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, formatPercentage(item.percentage));
        y += 20;
    }
}

// Index of the largest count; the strict comparison lets the first of equal counts win, so 3, 7, 7
// gives 1. An empty list, or one whose largest count is below 1, gives -1, which matches no
// column, so none is highlighted.
int ageHighlight(const QList<std::int64_t>& counts)
{
    int best = -1;
    for (int i = 0; i < counts.size(); ++i) {
        if (best < 0 || counts[i] > counts[best]) {
            best = i;
        }
    }
    return best >= 0 && counts[best] >= 1 ? best : -1;
}

double ageBarHeight(double columnHeight, double percentage, std::int64_t known)
{
    if (known < 1 || !std::isfinite(columnHeight)) {
        return 0;
    }
    // The 20 held back leaves room above a full column for its percentage text: a column area of
    // 200 at 50 % gives a bar of 90.
    return std::max(0.0, columnHeight - 20) * clampPercent(percentage) / 100;
}

AgeDistributionView::AgeDistributionView(QWidget* parent) : AudienceCard(parent)
{
    setObjectName(QStringLiteral("dashboard-age"));
}

void AgeDistributionView::setData(const DashboardAgeDistribution& age, std::int64_t newUsers)
{
    age_ = age;
    newUsers_ = newUsers;
    update();
}

QList<DashboardShare> AgeDistributionView::bands() const
{
    return {age_.under16Users,        age_.between16And17Users, age_.between18And21Users, age_.between22And30Users,
            age_.between31And40Users, age_.between41And50Users, age_.over50Users};
}

int AgeDistributionView::highlighted() const
{
    QList<std::int64_t> counts;
    for (const DashboardShare& band : bands()) {
        counts.append(band.count);
    }
    return ageHighlight(counts);
}

QString AgeDistributionView::headline() const
{
    return twoDecimals(knownShare(age_.knownUsers, newUsers_ >= 1 ? newUsers_ : 0)) + QStringLiteral("%用户已知年龄");
}

QString AgeDistributionView::countLine() const
{
    return QStringLiteral("%1/%2用户").arg(age_.knownUsers).arg(newUsers_);
}

void AgeDistributionView::paintEvent(QPaintEvent*)
{
    // Paired by index with bands(), so both lists must keep the same order and length.
    static const QStringList labels{QStringLiteral("<16岁"),   QStringLiteral("16-17岁"), QStringLiteral("18-21岁"),
                                    QStringLiteral("22-30岁"), QStringLiteral("31-40岁"), QStringLiteral("41-50岁"),
                                    QStringLiteral(">50岁")};
    QPainter painter(this);
    paintCard(painter);
    const QRectF content = QRectF(rect()).adjusted(20, 0, -20, -20);
    const QFont axisFont = dashboardFont(12);
    const QFontMetricsF axisMetrics(axisFont);
    const double axisWidth = axisMetrics.horizontalAdvance(QStringLiteral("100%")) + 15;
    // The y axis and the grid share six evenly spread bands 12 high.
    const double top = content.top() + 20;
    const double bottom = content.bottom() - 17;
    // Six bands have five steps between their centres, and taking off one band height of 12 keeps
    // the first and last inside the range: a span of 212 gives steps of 40.
    const double step = (bottom - top - 12) / 5;
    painter.setFont(axisFont);
    for (int i = 0; i < 6; ++i) {
        const double centre = top + 6 + step * i;
        painter.setPen(QColor::fromRgba(0xFF999999));
        painter.drawText(QRectF(content.left(), centre - 8, axisWidth - 15, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(100 - 20 * i) + QStringLiteral("%"));
        painter.fillRect(QRectF(content.left() + axisWidth, centre - 0.5, content.width() - axisWidth, 1),
                         QColor::fromRgba(0xFFEEEEEE));
    }
    // The plot: a gap of 8, the columns, and the axis labels 10 below.
    const QRectF plot(content.left() + axisWidth, content.top(), content.width() - axisWidth, content.height());
    const double labelHeight = axisMetrics.height();
    const QRectF columns(plot.left(), plot.top() + 8, plot.width(), plot.height() - 8 - 10 - labelHeight);
    const QList<DashboardShare> all = bands();
    const int mark = highlighted();
    const double columnWidth = columns.width() / 7;
    // In a narrow card the band labels shrink to their column rather than run
    // into each other.
    int labelSize = 12;
    // Measured in the medium weight, which the highlighted label uses. The loop stops at the first
    // size whose widest label fits with 4 to spare; if none does, it ends at 9 and that size is
    // used regardless.
    for (; labelSize > 9; --labelSize) {
        const QFontMetricsF metrics(dashboardFont(labelSize, QFont::Medium));
        double widest = 0;
        for (const QString& label : labels) {
            widest = std::max(widest, metrics.horizontalAdvance(label));
        }
        if (widest + 4 <= columnWidth) {
            break;
        }
    }
    for (int i = 0; i < 7; ++i) {
        const bool on = i == mark;
        const double x = columns.left() + columnWidth * i;
        const double barHeight = ageBarHeight(columns.height(), all[i].percentage, age_.knownUsers);
        const QRectF bar(x + (columnWidth - 20) / 2, columns.bottom() - barHeight, 20, barHeight);
        if (barHeight > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(on ? 0xFF5E73FF : 0xFFACE5FF));
            painter.drawPath(roundedPath(bar, 3, true, true));
            // Bottom corners square.
            painter.drawRect(QRectF(bar.left(), bar.top() + std::min(3.0, barHeight / 2), 20,
                                    barHeight - std::min(3.0, barHeight / 2)));
        }
        painter.setFont(dashboardFont(10, on ? QFont::Medium : QFont::Normal));
        painter.setPen(QColor::fromRgba(on ? 0xFF5E73FF : 0xFF999999));
        // Placed from the bar's top edge, so it rises with the bar; for a bar of no height that
        // edge is the baseline, and the text sits just above it. The box reaches 10 past the
        // column on both sides to give the centred text more room.
        painter.drawText(QRectF(x - 10, bar.top() - 20, columnWidth + 20, 20), Qt::AlignCenter,
                         twoDecimals(all[i].percentage) + QStringLiteral("%"));
        painter.setFont(dashboardFont(labelSize, on ? QFont::Medium : QFont::Normal));
        painter.setPen(QColor::fromRgba(on ? 0xFF222222 : 0xFF999999));
        painter.drawText(QRectF(x - 10, columns.bottom() + 10, columnWidth + 20, labelHeight), Qt::AlignCenter,
                         labels[i]);
    }
    // Top right: the known-age share and its counts.
    const QFont head = dashboardFont(12, QFont::Medium);
    const double headHeight = QFontMetricsF(head).height();
    painter.setFont(head);
    painter.setPen(QColor::fromRgba(0xFF222222));
    painter.drawText(QRectF(plot.left(), plot.top() + 20, plot.width(), headHeight), Qt::AlignRight | Qt::AlignVCenter,
                     headline());
    painter.setFont(dashboardFont(10));
    painter.setPen(QColor::fromRgba(0xFF888888));
    painter.drawText(QRectF(plot.left(), plot.top() + 20 + headHeight + 10, plot.width(), 14),
                     Qt::AlignRight | Qt::AlignVCenter, countLine());
}

} // namespace analytics
