/*
 * Turns the visitor and payment record into the source card and draws it. detailSections makes
 * three sections, which setData hands by position to the three DetailLayouts, while the viral
 * index goes to ViralIndexLayout. Both kinds of widget store their data first and then call
 * applyLook, which derives texts, colours, bar segments and figure fills from it. A palette change
 * calls applyLook again, so switching between light and dark needs no new data. The paint handlers
 * work from the stored results.
 */
#include "analytics/dashboard/ui/user_source_detail_card.h"

#include "analytics/dashboard/ui/dashboard_art.h"

#include "foundation/ui/layout/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace analytics {

namespace {

// These titles are also keys: detailItemColor and detailSummary compare a section's title with
// them to choose colours and wording.
const QString kOrigin = QStringLiteral("用户访问来源");
const QString kConversion = QStringLiteral("用户访问转化比例");
const QString kPayment = QStringLiteral("用户付费转化比例");
constexpr QRgb kInvitee = 0xFFFF94F8;

QColor inviterColor(bool light)
{
    return QColor::fromRgba(light ? 0xFF2FDAAC : 0xFF6EFFD8);
}

// A 20 by 10 swatch with corner radius 2.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) { setFixedSize(20, 10); }
    void setColor(QColor color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor color_;
};

// Returns an entry without a parent; the layout it is added to gives it one. The optional
// out-pointers let the caller restyle label and swatch later, but they die with the entry.
QWidget* legendEntry(QColor color, const QString& text, bool light, QLabel** label = nullptr, Swatch** swatch = nullptr)
{
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* s = new Swatch(color);
    auto* l = new QLabel(text);
    l->setFont(dashboardFont(10));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(light ? QStringLiteral("#222222") : QStringLiteral("#ffffff")));
    row->addWidget(s);
    row->addWidget(l);
    if (label != nullptr) {
        *label = l;
    }
    if (swatch != nullptr) {
        *swatch = s;
    }
    return entry;
}

// takeAt passes ownership of the item to the caller, and deleting a layout item leaves its widget
// alive, so both are deleted. Label and swatch go with their entry, which is why a caller that
// cached them must drop those pointers too.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QString titleCss(bool light)
{
    return QStringLiteral("color:%1;").arg(light ? QStringLiteral("#222222") : QStringLiteral("#ffffff"));
}

QString mutedCss(bool light)
{
    return light ? QStringLiteral("color:#888888;") : QStringLiteral("color:rgba(255,255,255,138);");
}

} // namespace

// total is the number of visitors in the period; base is the number the summary sets against it:
// visitors again, signed-in users, or payers. The payers are the sum of the three paying groups,
// so 5, 12 and 3 give a base of 20, with the unpaid group left out. Labels must match the table in
// detailItemColor exactly, or the item turns grey. The number of sections must match the
// DetailLayouts made by the card.
QList<DetailSection> detailSections(const DashboardUserOriginAndPayment& o, std::int64_t loginUsers)
{
    auto item = [](const char* label, const DashboardShare& share) {
        return StatisticsItem{QString::fromUtf8(label), share.count, share.percentage};
    };
    const DashboardPayment& p = o.payment;
    return {
        {kOrigin,
         {item("普通受邀用户", o.visitOrigin.rangeInvitedUsers), item("营销传播用户", o.visitOrigin.rangeMarketedUsers),
          item("自然访问用户", o.visitOrigin.rangeSpontaneousUsers)},
         o.rangeVisitUsers,
         o.rangeVisitUsers},
        {kConversion,
         {item("微信打开后登录", o.conversion.rangeDirectWxUsers),
          item("非微信打开后转微信登录", o.conversion.rangeBrowserToWxUsers),
          item("非微信打开无后续", o.conversion.rangeBrowserNoNextUsers)},
         o.rangeVisitUsers,
         loginUsers},
        {kPayment,
         {item("有营销关联好友付费", p.rangeMarketedFriendPaidUsers), item("普通好友付费", p.rangeCommonFriendPaidUsers),
          item("无好友付费", p.rangeWithoutFriendPaidUsers), item("无付费", p.rangeUnpaidUsers)},
         o.rangeVisitUsers,
         p.rangeMarketedFriendPaidUsers.count + p.rangeCommonFriendPaidUsers.count + p.rangeWithoutFriendPaidUsers.count},
    };
}

// Section and label must both match, so a label is looked up within its own section. The colours
// are ARGB and go through fromRgba, which keeps the alpha: 0x4DFFFFFF is white at about 30
// percent, letting the bar's track show through in dark mode.
QColor detailItemColor(const QString& section, const QString& label, bool light)
{
    struct Entry {
        // A reference is enough here, as the titles are namespace constants that outlive the calls
        // using this table.
        const QString& section;
        const char* label;
        QRgb light;
        QRgb dark;
    };
    static const Entry entries[] = {
        {kOrigin, "自然访问用户", 0xFF61EDFF, 0xFF61EDFF},
        {kOrigin, "普通受邀用户", 0xFFFFE100, 0xFFFFFC5A},
        {kOrigin, "营销传播用户", 0xFFA66BFF, 0xFFA66BFF},
        {kConversion, "微信打开后登录", 0xFF3AF280, 0xFF59FF7D},
        {kConversion, "非微信打开后转微信登录", 0xFF00CD6D, 0xFF00CD6D},
        {kConversion, "非微信打开无后续", 0xFFEEEEEE, 0x4DFFFFFF},
        {kPayment, "有营销关联好友付费", 0xFF97F500, 0xFFAAFF22},
        {kPayment, "普通好友付费", 0xFFFFC857, 0xFFFFC857},
        {kPayment, "无好友付费", 0xFF3DDFFF, 0xFF3DDFFF},
        {kPayment, "无付费", 0xFFEEEEEE, 0x4DFFFFFF},
    };
    for (const Entry& e : entries) {
        if (e.section == section && label == QString::fromUtf8(e.label)) {
            return QColor::fromRgba(light ? e.light : e.dark);
        }
    }
    return QColor::fromRgba(0xFF9E9E9E);
}

// With base 30 and total 120 the conversion section reads "30登录用户/120访问用户". The origin section
// shows the total alone, its base being the same number. An unknown title falls through to a
// general user count.
QString detailSummary(const DetailSection& s)
{
    if (s.title == kOrigin) {
        return QString::number(s.total) + QStringLiteral("访问用户");
    }
    if (s.title == kConversion) {
        return QStringLiteral("%1登录用户/%2访问用户").arg(s.base).arg(s.total);
    }
    if (s.title == kPayment) {
        return QStringLiteral("%1付费用户/%2访问用户").arg(s.base).arg(s.total);
    }
    return QString::number(s.total) + QStringLiteral("用户");
}

// Shares arrive as percentages from 0 to 100 and leave as fractions of the bar. Shares of 50, 30
// and 40 give starts 0, 0.5 and 0.8 with widths 0.5, 0.3 and 0.2: the last is cut to the room
// left, and a further item would end the loop.
QList<BarSegment> barSegments(const QList<StatisticsItem>& items, const QList<QColor>& colors)
{
    QList<BarSegment> segments;
    double sum = 0;
    for (int i = 0; i < items.size(); ++i) {
        const StatisticsItem& item = items[i];
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // shares. A skipped item adds nothing to sum and leaves no gap.
        if (item.count < 1 || !(item.percentage > 0)) {
            continue;
        }
        const double h = std::clamp(sum, 0.0, 1.0);
        if (h >= 1) {
            break;
        }
        const double f = std::clamp(item.percentage, 0.0, 100.0) / 100;
        const double width = std::min(f, 1 - h);
        if (width > 0) {
            // The colour is taken by item index, not segment index, so colours stay with their
            // items when earlier ones were skipped. A colour list that is too short falls back to
            // grey.
            segments.append({h, width, i < colors.size() ? colors[i] : QColor::fromRgba(0xFF9E9E9E)});
        }
        sum += f;
    }
    return segments;
}

// K = 2.3 gives ceil 3, hence 4 figures with the last about 0.3 filled. K = 2 gives 3 figures and
// partial 0, which means the last one is whole. The negated test sends NaN to the inviter alone,
// as it does zero and negative values.
ViralFigures viralFigures(double k)
{
    if (!(k > 0)) {
        return {1, 0};
    }
    const double invitees = std::ceil(k);
    // Tested in floating point before the cast, so a huge or infinite K cannot overflow the int. K
    // = 19 still fits with exactly 20 figures; 19.5 would need 21, so it gives 20 whole ones.
    if (invitees + 1 > ViralFigures::kMaxFigures) {
        return {ViralFigures::kMaxFigures, 0};
    }
    const double fraction = k - std::floor(k);
    return {static_cast<int>(invitees) + 1, std::clamp(fraction, 0.0, 1.0)};
}

// A fraction of 0.25 on a box 24 wide keeps the left 6 at full height. Values outside 0 to 1 are
// clamped.
QRectF LeftFractionClipper::clip(const QRectF& box) const
{
    return QRectF(box.topLeft(), QSizeF(box.width() * std::clamp(fraction, 0.0, 1.0), box.height()));
}

// Paints the segments held by its owner, and as a nested class it may read the owner's private
// members. Segments are fractions scaled by the current width here, so a resize needs no new
// segments.
class DetailLayout::SegmentBar : public QWidget {
public:
    explicit SegmentBar(DetailLayout* owner) : QWidget(owner), owner_(owner) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool light = dashboardIsLight(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 3, 3);
        // The clip rounds the outer corners of track and segments alike, so the segments can be
        // filled as plain rectangles.
        painter.setClipPath(clip);
        painter.fillRect(rect(), QColor::fromRgba(light ? 0xFFEEEEEE : 0x14FFFFFF));
        // With no visitors the empty track is left showing, whatever the shares say.
        if (owner_->section_.total <= 0) {
            return;
        }
        const double w = width();
        for (const BarSegment& s : owner_->segments_) {
            painter.fillRect(QRectF(s.start * w, 0, s.width * w, height()), s.color);
        }
    }

private:
    DetailLayout* owner_;
};

DetailLayout::DetailLayout(QWidget* parent) : QWidget(parent)
{
    title_ = new QLabel;
    title_->setFont(dashboardFont(12, QFont::Medium));
    summary_ = new QLabel;
    summary_->setFont(dashboardFont(12, QFont::Medium));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    head->addWidget(title_);
    head->addWidget(summary_);
    head->addStretch();
    bar_ = new SegmentBar(this);
    legend_ = new QWidget;
    // Installed on legend_ by its constructor; setSection reaches it through legend_->layout().
    new foundation::FlowLayout(legend_, 10, 10);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(head);
    column->addWidget(bar_);
    column->addWidget(legend_);
}

// Legend entries are rebuilt when the number of items changes and otherwise reused with new text
// and colour. The cached pointers are cleared together with the entries, because clearLayout has
// just deleted what they point to.
void DetailLayout::setSection(const DetailSection& section)
{
    if (section.items.size() != legendLabels_.size()) {
        clearLayout(legend_->layout());
        legendLabels_.clear();
        legendSwatches_.clear();
        for (int i = 0; i < section.items.size(); ++i) {
            QLabel* label = nullptr;
            Swatch* swatch = nullptr;
            // Empty text and colour are placeholders; applyLook below fills them in.
            legend_->layout()->addWidget(legendEntry(QColor(), {}, true, &label, &swatch));
            legendLabels_.append(label);
            legendSwatches_.append(swatch);
        }
    }
    // Must be stored before applyLook, which reads section_ and not the argument.
    section_ = section;
    setObjectName(QStringLiteral("dashboard-source-") + section.title);
    applyLook();
}

void DetailLayout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyLook();
    }
    QWidget::changeEvent(event);
}

// Colours are collected first, one per item in item order, because both barSegments and the legend
// index them by item. Items too small for the bar still keep their legend entry.
void DetailLayout::applyLook()
{
    // Restyles in place: a palette change reaches this while the tree is walked.
    const bool light = dashboardIsLight(this);
    title_->setText(section_.title);
    title_->setStyleSheet(titleCss(light));
    summary_->setText(detailSummary(section_));
    summary_->setStyleSheet(mutedCss(light));
    QList<QColor> colors;
    for (const StatisticsItem& item : section_.items) {
        colors.append(detailItemColor(section_.title, item.label, light));
    }
    segments_ = barSegments(section_.items, colors);
    bar_->update();
    for (int i = 0; i < legendLabels_.size() && i < section_.items.size(); ++i) {
        const StatisticsItem& item = section_.items[i];
        // The header knows the swatches as QWidget, since Swatch is local to this source. The cast
        // holds because setSection appends nothing but Swatch pointers to this list.
        static_cast<Swatch*>(legendSwatches_[i])->setColor(colors[i]);
        // The legend prints the share as received, so 12.5 reads "12.50%"; the clamping in
        // barSegments affects the bar alone.
        legendLabels_[i]->setText(QString::number(item.percentage, 'f', 2) + QStringLiteral("%") + item.label);
        legendLabels_[i]->setStyleSheet(titleCss(light));
    }
}

PersonFigure::PersonFigure(QColor color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(24, 24);
}

// Leaving out overlay and fraction resets them to an invalid colour and 0, which turns a figure
// that was partial back into a whole one.
void PersonFigure::setColors(QColor color, QColor overlay, double fraction)
{
    color_ = color;
    overlay_ = overlay;
    fraction_ = fraction;
    update();
}

// Draws the whole figure in the base colour, then the same shape in the overlay colour clipped to
// the left fraction. Both pixmaps are 24 in size, like the fixed widget.
void PersonFigure::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QString svg = QStringLiteral("ic_person_figure.svg");
    painter.drawPixmap(0, 0, tintedSvg(svg, color_, 24, ratio));
    if (overlay_.isValid() && fraction_ > 0) {
        painter.setClipRect(LeftFractionClipper{fraction_}.clip(QRectF(rect())));
        painter.drawPixmap(0, 0, tintedSvg(svg, overlay_, 24, ratio));
    }
}

ViralIndexLayout::ViralIndexLayout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-viral-index"));
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("dashboard-viral-title"));
    title_->setFont(dashboardFont(12, QFont::Medium));
    counts_ = new QLabel;
    counts_->setFont(dashboardFont(12, QFont::Medium));
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    head->addWidget(title_);
    head->addWidget(counts_);
    head->addStretch();
    figureRow_ = new QWidget;
    figureRow_->setObjectName(QStringLiteral("dashboard-viral-figures"));
    new foundation::FlowLayout(figureRow_, 8, 8);
    auto* legend = new QWidget;
    auto* legendRow = new foundation::FlowLayout(legend, 10, 10);
    // Typed locals are needed because legendEntry fills a Swatch pointer while the members are
    // plain QWidget pointers.
    Swatch* inviter = nullptr;
    Swatch* invitee = nullptr;
    legendRow->addWidget(legendEntry(inviterColor(true), QStringLiteral("1位邀请用户"), true, &inviterText_, &inviter));
    legendRow->addWidget(legendEntry(QColor::fromRgba(kInvitee), {}, true, &inviteeText_, &invitee));
    inviterSwatch_ = inviter;
    inviteeSwatch_ = invitee;
    inviteeText_->setObjectName(QStringLiteral("dashboard-viral-legend"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(head);
    column->addWidget(figureRow_);
    column->addWidget(legend);
    // Comes last, as it touches the labels and swatches made above. The figure row is still empty
    // here, so its figure loop does nothing.
    applyLook();
}

// Figures are replaced when their number changes. Going from K = 2.3 to 2.7 keeps the same four,
// and applyLook merely refills the last. New figures start in the invitee colour and get their
// final colours there as well.
void ViralIndexLayout::setIndex(const DashboardVirusIndex& index)
{
    const ViralFigures plan = viralFigures(index.rangeVirusIndex);
    index_ = index;
    if (figureRow_->layout()->count() != plan.count) {
        clearLayout(figureRow_->layout());
        for (int i = 0; i < plan.count; ++i) {
            figureRow_->layout()->addWidget(new PersonFigure(QColor::fromRgba(kInvitee)));
        }
    }
    applyLook();
}

// Rounded to one decimal for reading, while the figures use the exact value: K = 2.04 reads "2.0"
// but draws a fourth figure filled by about 4 percent.
QString ViralIndexLayout::headline() const
{
    return QStringLiteral("病毒指数 K=") + QString::number(index_.rangeVirusIndex, 'f', 1);
}

// Read back from the layout, in display order; applyLook relies on the inviter being first and the
// partial invitee last.
QList<PersonFigure*> ViralIndexLayout::figures() const
{
    QList<PersonFigure*> all;
    for (int i = 0; i < figureRow_->layout()->count(); ++i) {
        if (auto* figure = dynamic_cast<PersonFigure*>(figureRow_->layout()->itemAt(i)->widget())) {
            all.append(figure);
        }
    }
    return all;
}

void ViralIndexLayout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyLook();
    }
    QWidget::changeEvent(event);
}

void ViralIndexLayout::applyLook()
{
    const bool light = dashboardIsLight(this);
    title_->setText(headline());
    title_->setStyleSheet(titleCss(light));
    counts_->setText(QStringLiteral("%1被邀请用户/%2发起邀请用户").arg(index_.rangeInviteeUsers).arg(index_.rangeInviterUsers));
    counts_->setStyleSheet(mutedCss(light));
    // The plan is worked out again from index_, so a palette change restores the same partial
    // fill.
    const ViralFigures plan = viralFigures(index_.rangeVirusIndex);
    const QList<PersonFigure*> all = figures();
    for (int i = 0; i < all.size(); ++i) {
        if (i == 0) {
            all[i]->setColors(inviterColor(light));
        } else if (i == all.size() - 1 && plan.partial > 0) {
            // The unfilled part is grey and the invitee colour covers the left share: at K = 2.3
            // the fourth figure is about 30 percent filled from the left.
            all[i]->setColors(QColor::fromRgba(light ? 0xFFEEEEEE : 0x80444444), QColor::fromRgba(kInvitee), plan.partial);
        } else {
            all[i]->setColors(QColor::fromRgba(kInvitee));
        }
    }
    static_cast<Swatch*>(inviterSwatch_)->setColor(inviterColor(light));
    inviteeText_->setText(QStringLiteral("平均带来") + QString::number(index_.rangeVirusIndex, 'f', 1) +
                          QStringLiteral("个被邀请用户"));
    inviterText_->setStyleSheet(titleCss(light));
    inviteeText_->setStyleSheet(titleCss(light));
}

UserSourceDetailCard::UserSourceDetailCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-source-card"));
    title_ = new QLabel(QStringLiteral("用户来源与付费"));
    title_->setFont(dashboardFont(18, QFont::DemiBold));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(title_);
    // One layout for each section of detailSections. The equal stretches around them share out the
    // card's spare height.
    for (int i = 0; i < 3; ++i) {
        column->addStretch(1);
        auto* section = new DetailLayout;
        sections_.append(section);
        column->addWidget(section);
    }
    column->addStretch(1);
    viral_ = new ViralIndexLayout;
    column->addWidget(viral_);
    title_->setStyleSheet(titleCss(dashboardIsLight(this)));
}

// Sections are matched by position and indexed without a bounds check, so the constructor must
// have made at least as many layouts as detailSections returns.
void UserSourceDetailCard::setData(const DashboardUserOriginAndPayment& origin, std::int64_t loginUsers)
{
    const QList<DetailSection> all = detailSections(origin, loginUsers);
    for (int i = 0; i < all.size(); ++i) {
        sections_[i]->setSection(all[i]);
    }
    viral_->setIndex(origin.virusIndex);
}

void UserSourceDetailCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dashboardIsLight(this) ? Qt::white : Qt::black);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Restyles the card's own title; the sections and the viral index answer their own palette
// changes.
void UserSourceDetailCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        title_->setStyleSheet(titleCss(dashboardIsLight(this)));
    }
    QWidget::changeEvent(event);
}

} // namespace analytics
