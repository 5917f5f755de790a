/*
 * Builds the finance trend card: a header with title, legend, granularity switch and, where the
 * model allows writing, a target button, above a body that shows a spinner, a retry button or the
 * plot. The change signals of the view model and of the targets both call TrendCard::sync, which
 * rereads the model and pushes its values into the widgets. Taps and retries go the other way, as
 * detached tasks on the model. The switch paints its glow and inner shadow into offscreen images,
 * which are blurred in device pixels and then drawn at logical size.
 */
#include "finance/ui/ledger/trend_card.h"

#include "finance/models/finance_time.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/ledger/finance_target_dialog.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace finance {

namespace {

using foundation::AppTheme;
using foundation::WorkspaceAppearance;

constexpr QRgb kBrown = 0xFFBA8162;

// A gaussian blur of a premultiplied image, in place; small images only.
void blur(QImage& image, qreal sigma)
{
    // Three sigmas hold nearly all of the curve's weight: sigma 2.5 gives radius 8 and 17 weights.
    // Sigma must be above 0, as the exponent divides by its square.
    const int radius = static_cast<int>(std::ceil(sigma * 3));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[i + radius];
    }
    // Scaled to a sum of 1, so a flat area keeps its value and no channel can pass 255.
    for (double& k : kernel) {
        k /= sum;
    }
    const int w = image.width();
    const int h = image.height();
    // A gaussian splits into a horizontal and a vertical pass, which at radius 8 costs 2 x 17
    // samples per pixel instead of 17 x 17. Each pass reads from a copy, since reading the image
    // being written would feed blurred pixels into their neighbours.
    const auto pass = [&](bool horizontal) {
        const QImage source = image.copy();
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Past the border the edge pixel repeats, so a shape that runs off the image
                    // does not fade there. CapsuleInnerShadowPainter relies on this at its lower
                    // edge.
                    const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
                    const QRgb px = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                    const double weight = kernel[k + radius];
                    a += qAlpha(px) * weight;
                    r += qRed(px) * weight;
                    g += qGreen(px) * weight;
                    b += qBlue(px) * weight;
                }
                out[x] = qRgba(static_cast<int>(r + 0.5), static_cast<int>(g + 0.5), static_cast<int>(b + 0.5),
                               static_cast<int>(a + 0.5));
            }
        }
    };
    pass(true);
    pass(false);
}

QImage layerOf(const QSizeF& size, qreal ratio)
{
    // Sized in device pixels but drawn on in logical ones: 38 x 18 at ratio 1.5 makes 57 x 27
    // pixels. The 1 x 1 floor avoids a null image, which a painter cannot draw on.
    QImage image((size * ratio).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The pen over an open circle, as a mask the button tints.
QIcon targetIcon()
{
    // 32 pixels at ratio 2 make a 16 x 16 logical drawing area, the same size the target button
    // sets for its icon.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: starting at 60
    // degrees and spanning 280 ends at 340, which leaves an 80 degree gap on the right for the
    // pencil.
    p.drawArc(QRectF(1.5, 2.5, 12, 12), 60 * 16, 280 * 16);
    QPainterPath pencil;
    pencil.moveTo(6.2, 10.8);
    pencil.lineTo(6.8, 8.2);
    pencil.lineTo(13.2, 1.8);
    pencil.lineTo(15.2, 3.8);
    pencil.lineTo(8.8, 10.2);
    pencil.closeSubpath();
    p.drawPath(pencil);
    p.end();
    return QIcon(pixmap);
}

const QList<std::pair<QString, QString>>& granularities()
{
    // The order here is the order in the switch, and the codes are what the model receives. The
    // bar's fixed width counts three entries, so a fourth needs that changed too.
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("DAY"), QStringLiteral("日")},
        {QStringLiteral("WEEK"), QStringLiteral("周")},
        {QStringLiteral("MONTH"), QStringLiteral("月")},
    };
    return list;
}

QString titleOf(const QString& granularity)
{
    if (granularity == QStringLiteral("WEEK")) {
        return QStringLiteral("每周财务趋势");
    }
    if (granularity == QStringLiteral("MONTH")) {
        return QStringLiteral("每月财务趋势");
    }
    return QStringLiteral("每日财务趋势");
}

} // namespace

// ----- painters and the granularity switch -------------------------------

void CapsuleInnerShadowPainter::paint(QPainter& painter, const QSizeF& size) const
{
    // An inner shadow by subtraction: the capsule is filled with a half-transparent tint, then
    // erased with a blurred copy of itself set 2 px lower. The tint survives mainly along the
    // upper rim, where the copy is thin.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage layer = layerOf(size, ratio);
    QImage cut = layerOf(size, ratio);
    {
        QPainter p(&cut);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(QPointF(0, 2), size), 9, 9);
    }
    // The cut's painter has ended with its block, so the blur can write the pixels directly. Sigma
    // counts device pixels, hence the ratio: at ratio 2 it is 5.
    blur(cut, 2.5 * ratio);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0x80FF9179));
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 9, 9);
    // DestinationOut keeps the tint times one minus the cut's alpha, so the cut's white never
    // shows; just its opacity counts.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.drawImage(QPointF(0, 0), cut);
    p.end();
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
}

TrendGranularityOption::TrendGranularityOption(QString code, QString label, std::function<void(const QString&)> onTap,
                                               QWidget* parent)
    : QWidget(parent), code_(std::move(code)), label_(std::move(label)), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("finance-granularity-") + code_);
    setAccessibleName(label_);
    setFixedSize(38, 18);
    setCursor(Qt::PointingHandCursor);
    foundation::setAccessibleRole(this, QAccessible::PageTab);
    foundation::setAccessibleSelected(this, false);
    foundation::activateOnKeys(this, [this] {
        // Keys take the same path as a click, with the callback copied first because a sync during
        // the call may replace onTap_.
        if (onTap_) {
            const auto onTap = onTap_;
            onTap(code_);
        }
    });
}

void TrendGranularityOption::setSelected(bool selected)
{
    // A bar sync touches every option, so unchanged ones skip the repaint and the accessibility
    // update.
    if (selected_ != selected) {
        selected_ = selected;
        foundation::setAccessibleSelected(this, selected);
        update();
    }
}

void TrendGranularityOption::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // A copy: the callback may re-sync this option.
        const auto onTap = onTap_;
        onTap(code_);
    }
}

void TrendGranularityOption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = WorkspaceAppearance::isLight(this);
    QColor text;
    if (selected_) {
        const QRectF box(rect());
        // The light theme layers in a fixed order: the blurred white glow, the brown fill over it,
        // then the inner shadow on top. The dark theme uses a plain white fill.
        if (light) {
            QImage glow = layerOf(box.size(), devicePixelRatioF());
            {
                QPainter g(&glow);
                g.setRenderHint(QPainter::Antialiasing);
                g.setPen(Qt::NoPen);
                g.setBrush(QColor::fromRgba(0x80FFFFFF));
                g.drawRoundedRect(box.adjusted(2, 2, -2, -2), 9, 9);
            }
            blur(glow, 5 * devicePixelRatioF() / 2);
            painter.drawImage(box, glow);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(light ? QColor::fromRgba(kBrown) : QColor(Qt::white));
        painter.drawRoundedRect(box, 9, 9);
        if (light) {
            CapsuleInnerShadowPainter().paint(painter, box.size());
        }
        text = light ? QColor(Qt::white) : QColor(Qt::black);
    } else {
        text = light ? QColor::fromRgba(0xFF9B8E85) : QColor(Qt::white);
    }
    QFont font = AppTheme::font(10, selected_ ? 600 : 400);
    painter.setFont(font);
    // Set again after the fill, whose NoPen would leave the label undrawn.
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

TrendGranularityBar::TrendGranularityBar(QString granularity, std::function<void(const QString&)> onChanged,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-granularity"));
    foundation::setAccessibleRole(this, QAccessible::PageTabList);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (const auto& [code, label] : granularities()) {
        auto* option = new TrendGranularityOption(code, label, {});
        row->addWidget(option);
        options_.append(option);
    }
    // Three options of 38 px plus a 2 px margin on each side: 118 x 22.
    setFixedSize(38 * 3 + 4, 22);
    sync(granularity, std::move(onChanged));
}

void TrendGranularityBar::sync(const QString& granularity, std::function<void(const QString&)> onChanged)
{
    // The selection follows the code passed in, not the tap itself, so a tap changes nothing here
    // until the next sync. A code that matches no option leaves them all unselected.
    for (TrendGranularityOption* option : options_) {
        option->setSelected(option->code() == granularity);
        option->setOnTap(onChanged);
    }
}

TrendGranularityOption* TrendGranularityBar::option(const QString& code) const
{
    for (TrendGranularityOption* option : options_) {
        if (option->code() == code) {
            return option;
        }
    }
    return nullptr;
}

void TrendGranularityBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WorkspaceAppearance::isLight(this) ? QColor::fromRgba(0xFFFFF8F1) : QColor(Qt::black));
    painter.drawRoundedRect(QRectF(rect()), 11, 11);
}

// ----- the card ---------------------------------------------------------------

TrendCard::TrendCard(FinanceViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("finance-trend-card"));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("finance-trend-title"));
    title_->setFont(AppTheme::font(15, 600));
    left->addWidget(title_);
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("finance-trend-legend"));
    auto* flow = new foundation::FlowLayout(legend, 12, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const TrendSeries& series : trendSeries()) {
        auto* entry = new QWidget;
        entry->setToolTip(series.label);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(new TrendLegendMark(QColor::fromRgba(series.color), series.target));
        auto* label = new QLabel(series.label);
        label->setFont(AppTheme::font(10));
        row->addWidget(label);
        flow->addWidget(entry);
    }
    left->addWidget(legend);
    header->addLayout(left, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    granularity_ = new TrendGranularityBar(QStringLiteral("DAY"), {});
    right->addWidget(granularity_, 0, Qt::AlignTop);
    // Write access is read once, here. Without it targetButton_ stays null, which syncTargetButton
    // checks for.
    if (model_ && model_->canWrite()) {
        targetButton_ = foundation::AppButton::iconButton(targetIcon(), QStringLiteral("每日目标"));
        targetButton_->setObjectName(QStringLiteral("finance-target-open"));
        targetButton_->setToolTip(QStringLiteral("每日目标"));
        targetButton_->setAccessibleName(QStringLiteral("每日目标"));
        targetButton_->setButtonIconSize(16);
        targetButton_->setConstraints(QSize(28, 28), std::nullopt);
        targetButton_->setMinimumSize(28, 28);
        targetButton_->setOnPressed([this] { foundation::startDetached(openTargets(), this); });
        right->addWidget(targetButton_, 0, Qt::AlignTop);
    }
    header->addLayout(right);
    layout->addLayout(header);

    body_ = new QWidget;
    // A fixed height keeps the card from jumping as spinner, retry button and plot swap places.
    body_->setFixedHeight(171);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    spinner_ = new foundation::AppSpinner;
    spinner_->setObjectName(QStringLiteral("finance-trend-loading"));
    spinner_->setAccessibleName(QStringLiteral("正在加载"));
    spinner_->setFixedSize(28, 28);
    stack->addWidget(spinner_, 0, Qt::AlignCenter);
    retry_ = new foundation::ActionButton(QStringLiteral("重试"), [this] {
        if (model_) {
            foundation::startDetached(model_->refresh(), this);
        }
    });
    retry_->setObjectName(QStringLiteral("finance-trend-retry"));
    stack->addWidget(retry_, 0, Qt::AlignCenter);
    plot_ = new TrendPlot(QString(), FinanceTrend{}, FinanceTargetBuckets{});
    stack->addWidget(plot_, 1);
    layout->addWidget(body_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CardSurface(content, QMargins(20, 20, 20, 20)));

    if (model_) {
        connect(model_, &FinanceViewModel::changed, this, &TrendCard::sync);
    }
    sync();
}

TrendCard::~TrendCard()
{
    // The targets exist only once a dashboard has arrived. They are disposed here, before the
    // member's own destruction.
    if (targets_) {
        targets_->dispose();
    }
}

FinanceTrendTargets& TrendCard::ensureTargets()
{
    // Made on first use and then kept. model_ must be set by now; sync checks it before calling.
    if (!targets_) {
        targets_ = std::make_unique<FinanceTrendTargets>(model_->repository());
        connect(targets_.get(), &FinanceTrendTargets::changed, this, &TrendCard::sync);
    }
    return *targets_;
}

void TrendCard::sync()
{
    if (!model_) {
        return;
    }
    FinanceViewModel& model = *model_;
    title_->setText(titleOf(model.granularity()));
    // The callback stays stored in the options, so it holds a guarded pointer that turns null if
    // the model goes first.
    QPointer<FinanceViewModel> guarded = model_;
    granularity_->sync(model.granularity(), [this, guarded](const QString& code) {
        if (guarded) {
            foundation::startDetached(guarded->changeGranularity(code), this);
        }
    });
    syncTargetButton();

    const auto dashboard = model.data();
    const bool loading = model.loading();
    // Exactly one of the three is shown: loading wins, then the retry button when there is no
    // data, else the plot.
    spinner_->setVisible(loading);
    retry_->setVisible(!loading && !dashboard);
    plot_->setVisible(!loading && dashboard.has_value());
    if (dashboard) {
        const FinanceTrend& trend = dashboard->trend;
        FinanceTrendTargets& targets = ensureTargets();
        // The range is tracked before targets() is read, so the targets asked for match the
        // trend's dates. While loading, tracking goes on but the hidden plot keeps its old
        // content.
        targets.track(trend.startDate, trend.endDate);
        if (!loading) {
            plot_->sync(financeDate(model.businessToday().wall), trend, bucketFinanceTargets(trend, targets.targets()));
        }
    }
}

void TrendCard::syncTargetButton()
{
    if (targetButton_ == nullptr) {
        return;
    }
    foundation::ButtonStyle style;
    style.iconColor = foundation::ButtonStyle::all(WorkspaceAppearance::isLight(this) ? QColor::fromRgba(kBrown)
                                                                                      : QColor(Qt::white));
    targetButton_->setStyleOverride(style);
}

void TrendCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon colour is stored in the button's style, unlike the switch's colours, which are
    // chosen at paint time, so a theme change has to set it again.
    if (event->type() == QEvent::PaletteChange) {
        syncTargetButton();
    }
}

QCoro::Task<void> TrendCard::openTargets()
{
    if (!model_) {
        co_return;
    }
    // The card may be destroyed while the dialog is open, so self is tested before any member is
    // touched after the await.
    QPointer<TrendCard> self(this);
    const bool saved = co_await showFinanceTargetDialog(this, model_->canWrite(), model_->repository(),
                                                        model_->businessToday().wall);
    if (!self || !saved || !targets_) {
        co_return;
    }
    // The dashed lines show the saved values; the trend itself stays as loaded.
    co_await targets_->reload();
}

} // namespace finance
