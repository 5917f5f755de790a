/*
 * Shows the key figures as a strip of equal tiles with thin dividers. The strip makes one tile per
 * UserCountType, and setData pairs the figures with the tiles by position, so fromDashboardKpi and
 * UserCountTypeExtension::all must use the same order. A tile keeps texts and looks apart: setInfo
 * writes the former, and applyLook sets icon and colours from the type and the light or dark mode.
 * The strip paints the background and dividers itself.
 */
#include "analytics/dashboard/ui/user_statistics_layout.h"

#include "analytics/dashboard/ui/dashboard_art.h"
#include "analytics/dashboard/ui/metric_tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace analytics {

namespace {

// In light mode the picture is used with lightBadge; in dark mode accent tints darkIcon and also
// fills the badge.
struct TileArt {
    const char* picture;
    QRgb lightBadge;
    const char* darkIcon;
    QRgb accent;
};

TileArt artOf(UserCountType type)
{
    switch (type) {
    case UserCountType::totalUsers:
        return {"icon_leiji_light", 0x1A7353FF, "ic_people.svg", 0xFFAC99FF};
    case UserCountType::rangeNewUsers:
        return {"icon_xinzeng_light", 0x1A009DFF, "ic_people.svg", 0xFF67E1FF};
    case UserCountType::todayActiveUsers:
        return {"icon_rihuo_light", 0x1A4CB700, "ic_people.svg", 0xFFA3FF91};
    case UserCountType::rangeSharedUsers:
        return {"icon_renjun_light", 0x1A00CBCB, "ic_share_count.svg", 0xFF00FFB5};
    case UserCountType::rangePaidUsers:
        return {"icon_fufeirenshu_light", 0x1AA07800, "ic_payment_users.svg", 0xFFFFEA00};
    case UserCountType::rangePaidAmount:
        return {"icon_fufeijine_light", 0x1AD77813, "ic_payment.svg", 0xFFFFA341};
    }
    // Reached for a value outside the cases above; the result has null names and zero colours.
    // With no default case, compilers that check switches can point out a new enumerator that
    // lacks art.
    return {};
}

// Writes the colour for a style sheet with alpha on the 0 to 255 scale: 0x1A7353FF becomes
// "rgba(115,83,255,26)".
QString rgba(QColor color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace

// type picks label and art, while index serves just to make the object names distinct.
UserStatisticsTile::UserStatisticsTile(UserCountType type, int index, QWidget* parent) : QWidget(parent), type_(type)
{
    setObjectName(QStringLiteral("dashboard-kpi-%1").arg(index));
    icon_ = new QLabel;
    icon_->setFixedSize(24, 24);
    value_ = new QLabel;
    value_->setObjectName(QStringLiteral("dashboard-kpi-value-%1").arg(index));
    value_->setFont(figureFont(30));
    value_->setAlignment(Qt::AlignCenter);
    auto* valueBox = new QWidget;
    auto* valueColumn = new QVBoxLayout(valueBox);
    valueColumn->setContentsMargins(0, 0, 0, 0);
    valueColumn->setSpacing(10);
    valueColumn->addWidget(icon_, 0, Qt::AlignHCenter);
    valueColumn->addWidget(value_, 0, Qt::AlignHCenter);

    label_ = new QLabel(UserCountTypeExtension::label(type));
    label_->setFont(dashboardFont(14));
    sub_ = new QLabel;
    sub_->setObjectName(QStringLiteral("dashboard-kpi-sub-%1").arg(index));
    sub_->setFont(dashboardFont(9, QFont::Light));
    auto* subBox = new QWidget;
    auto* subRow = new QHBoxLayout(subBox);
    subRow->setContentsMargins(0, 0, 0, 0);
    subRow->setSpacing(5);
    subRow->addWidget(label_);
    subRow->addWidget(sub_);

    // The tooltips wrap the two boxes, so the boxes reach the column through them. Icon and value
    // share one bubble, label and badge the other; their texts stay empty until setInfo.
    valueTip_ = new MetricTooltip(false, {}, {}, valueBox);
    valueTip_->setObjectName(QStringLiteral("dashboard-kpi-tip-%1").arg(index));
    subTip_ = new MetricTooltip(false, {}, {}, subBox);
    subTip_->setObjectName(QStringLiteral("dashboard-kpi-subtip-%1").arg(index));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(valueTip_, 0, Qt::AlignHCenter);
    column->addWidget(subTip_, 0, Qt::AlignHCenter);
    column->addStretch();
    applyLook();
}

// Leaves colours alone, as applyLook leaves these texts alone, so the two may run in either order.
void UserStatisticsTile::setInfo(const UserCountInfo& info, const UserCountTooltipTexts& texts)
{
    value_->setText(info.value);
    sub_->setText(info.sub);
    valueTip_->setTexts(texts.valueTitle, texts.valueText);
    subTip_->setTexts(texts.subTitle, texts.subText);
}

void UserStatisticsTile::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyLook();
    }
    QWidget::changeEvent(event);
}

void UserStatisticsTile::applyLook()
{
    const bool light = dashboardIsLight(this);
    const TileArt art = artOf(type_);
    const qreal ratio = devicePixelRatioF();
    // Rendered at the screen's pixel ratio, so the icon keeps its 24 logical pixels and stays
    // sharp on dense displays.
    icon_->setPixmap(light ? dashboardPicture(QString::fromLatin1(art.picture), 24, ratio)
                           : tintedSvg(QString::fromLatin1(art.darkIcon), QColor::fromRgba(art.accent), 24, ratio));
    const QString text = light ? QStringLiteral("#222222") : QStringLiteral("#ffffff");
    value_->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    label_->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    const QColor badge = QColor::fromRgba(light ? art.lightBadge : art.accent);
    sub_->setStyleSheet(
        QStringLiteral("color:#000000;background-color:%1;border-radius:2px;padding:2px 3px;").arg(rgba(badge)));
}

UserStatisticsLayout::UserStatisticsLayout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-kpi-strip"));
    setFixedHeight(150);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int index = 0;
    // A divider goes before each tile but the first, so n tiles have n - 1 dividers. The equal
    // stretch gives the tiles the same share of the width.
    for (UserCountType type : UserCountTypeExtension::all()) {
        if (index > 0) {
            // An empty widget that reserves the divider's place in the row; paintEvent fills its
            // rectangle.
            auto* divider = new QWidget;
            divider->setFixedSize(1, 120);
            divider->setAttribute(Qt::WA_TransparentForMouseEvents);
            dividers_.append(divider);
            row->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto* tile = new UserStatisticsTile(type, index++);
        tiles_.append(tile);
        row->addWidget(tile, 1);
    }
}

void UserStatisticsLayout::setData(const DashboardKpi& kpi, const DashboardPeriod& period,
                                   const foundation::WallTime& now)
{
    const QList<UserCountInfo> infos = fromDashboardKpi(kpi);
    // Stops at the shorter list, so surplus figures are dropped and surplus tiles keep their
    // earlier texts.
    for (int i = 0; i < infos.size() && i < tiles_.size(); ++i) {
        tiles_[i]->setInfo(infos[i], buildTooltipTexts(period, infos[i], kpi, now));
    }
}

void UserStatisticsLayout::paintEvent(QPaintEvent*)
{
    const bool light = dashboardIsLight(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(light ? 0xFFFFFFFF : 0x4D000000));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    // Smoothing helps the rounded corners but could blur lines one pixel wide, so it is off for
    // the dividers.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor divider = QColor::fromRgba(light ? 0xFFEEEEEE : 0x1AFFFFFF);
    for (QWidget* d : dividers_) {
        // The dividers are direct children of the strip, so their geometry is already in the
        // painter's coordinates.
        painter.fillRect(d->geometry(), divider);
    }
}

} // namespace analytics
