/*
 * Shows an explanatory bubble beside a wrapped widget while the mouse is over it. The bubble is a
 * child of the window, not of the wrapper, so it can reach past the wrapper's edges, and the
 * wrapper has to remove it on leaving, hiding and destruction. layoutBubble() works in a fixed
 * order: free width, size limit, the bubble's own fit, and last the position, which needs the
 * fitted size. An anchored tooltip stays put, while the other kind follows the pointer's height.
 */
#include "analytics/dashboard/ui/metric_tooltip.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace analytics {

namespace {

QFont titleFont()
{
    QFont font;
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

QFont textFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Shared by measuring and painting: the height found in fit() holds only if the text wraps the
// same way when drawn.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

} // namespace

// The wider side of the anchor, less 20 for gap and margin. In a window 1000 wide an anchor from
// 300 to 400 leaves max(300, 600) - 20 = 580; one from 100 to 900 leaves 80, which is below 96, so
// the bubble is not held to a side.
double TooltipPosition::sideWidthFor(bool anchored, const QRectF& anchor, double overlayWidth)
{
    if (!anchored) {
        return kUnlimited;
    }
    const double free = std::max(anchor.left(), overlayWidth - anchor.right()) - 8 - 12;
    return free < 96 ? kUnlimited : free;
}

QSizeF TooltipPosition::maximumSize(const QSizeF& overlay) const
{
    const double width = std::max(0.0, overlay.width() - 2 * kEdge);
    const double height = std::max(0.0, overlay.height() - 2 * kEdge);
    return {std::min(width, sideWidth), height};
}

// Tries right, then left, then below with a flip above. With no pointer, an anchor from 300 to 400
// and enough room on the right, x is 400 + 8 = 408; a pointer widens the gap to 12.
QPointF TooltipPosition::position(const QSizeF& overlay, const QSizeF& bubble) const
{
    const double W = overlay.width();
    const double H = overlay.height();
    const double w = bubble.width();
    const double h = bubble.height();
    const double gap = pointer ? 12 : 8;
    double x = 0;
    double y = 0;
    if (w <= W - anchor.right() - gap - kEdge) {
        x = anchor.right() + gap;
        y = pointer.value_or(anchor.center().y()) - h / 2;
    } else if (w <= anchor.left() - gap - kEdge) {
        x = anchor.left() - gap - w;
        y = pointer.value_or(anchor.center().y()) - h / 2;
    } else {
        x = anchor.left();
        y = pointer.value_or(anchor.bottom()) + gap;
        if (y > H - h - kEdge) {
            y = pointer.value_or(anchor.top()) - gap - h;
        }
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // bubble larger than the window starts at 0.
    x = std::clamp(x, 0.0, std::max(W - w - kEdge, 0.0));
    y = std::clamp(y, 0.0, std::max(H - h - kEdge, 0.0));
    return {x, y};
}

// The pointer's height is not compared, just whether there is one, so a plain move up or down
// answers false.
bool TooltipPosition::shouldRelayout(const TooltipPosition& old) const
{
    return anchor != old.anchor || sideWidth != old.sideWidth || pointer.has_value() != old.pointer.has_value();
}

MetricTooltip::MetricTooltip(bool anchored, QString title, QString text, QWidget* child, QWidget* parent)
    : QWidget(parent), anchored_(anchored), title_(std::move(title)), text_(std::move(text)), child_(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child_);
    setMouseTracking(true);
    watch(child_);
    // Reads the members, since the parameters have been moved from.
    setAccessibleName(title_ + QStringLiteral("，") + text_);
}

// The window is the bubble's parent, so the bubble would otherwise outlive the wrapper.
MetricTooltip::~MetricTooltip()
{
    hideBubble();
}

void MetricTooltip::watch(QWidget* widget)
{
    // Moves over the child's own widgets reach the wrapper only through them.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    for (QWidget* inner : widget->findChildren<QWidget*>()) {
        inner->setMouseTracking(true);
        inner->installEventFilter(this);
    }
}

void MetricTooltip::setTexts(const QString& title, const QString& text)
{
    if (title == title_ && text == text_) {
        return;
    }
    title_ = title;
    text_ = text;
    setAccessibleName(title_ + QStringLiteral("，") + text_);
    if (bubble_) {
        // The bubble takes its texts at construction, so it is replaced. show() sets pointerY_ to
        // the wrapper's top when not anchored, hence the saved height is put back and the bubble
        // laid out again.
        const double y = pointerY_;
        hideBubble();
        show(mapToGlobal(QPointF(0, 0)));
        pointerY_ = y;
        layoutBubble();
    }
}

void MetricTooltip::enterEvent(QEnterEvent* event)
{
    show(event->globalPosition());
    QWidget::enterEvent(event);
}

// Qt sends no leave event when the mouse passes from the wrapper to a widget inside it, so the
// bubble stays up over the child.
void MetricTooltip::leaveEvent(QEvent* event)
{
    hideBubble();
    QWidget::leaveEvent(event);
}

void MetricTooltip::mouseMoveEvent(QMouseEvent* event)
{
    move(event->globalPosition());
    QWidget::mouseMoveEvent(event);
}

bool MetricTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        move(static_cast<QMouseEvent*>(event)->globalPosition());
    }
    return QWidget::eventFilter(watched, event);
}

// Hiding the wrapper does not by itself hide a bubble that belongs to the window.
void MetricTooltip::hideEvent(QHideEvent* event)
{
    hideBubble();
    QWidget::hideEvent(event);
}

// Puts up the bubble, unlike QWidget::show(). A wrapper that is itself the window has no surface
// to put one on. While a bubble is up, a further call reuses it.
void MetricTooltip::show(const QPointF& global)
{
    QWidget* overlay = window();
    if (overlay == nullptr || overlay == this) {
        return;
    }
    if (!bubble_) {
        bubble_ = new MetricTooltipBubble(title_, text_, overlay);
    }
    if (!anchored_) {
        pointerY_ = overlay->mapFromGlobal(global).y();
    }
    layoutBubble();
    bubble_->show();
    bubble_->raise();
}

void MetricTooltip::move(const QPointF& global)
{
    if (anchored_ || !bubble_) {
        return;
    }
    const double y = bubble_->parentWidget()->mapFromGlobal(global).y();
    // Sideways moves leave the height as it was and cost no layout.
    if (y != pointerY_) {
        pointerY_ = y;
        layoutBubble();
    }
}

void MetricTooltip::hideBubble()
{
    if (bubble_) {
        bubble_->hide();
        // Deletion waits for the event loop, as this can run inside event handling; clearing the
        // pointer lets the next show() build a new bubble.
        bubble_->deleteLater();
        bubble_.clear();
    }
}

void MetricTooltip::layoutBubble()
{
    if (!bubble_) {
        return;
    }
    QWidget* overlay = bubble_->parentWidget();
    const QSizeF area = overlay->size();
    const QRectF anchor(mapTo(overlay, QPointF(0, 0)), QSizeF(size()));
    TooltipPosition position;
    position.anchor = anchor;
    if (!anchored_) {
        position.pointer = pointerY_;
    }
    position.sideWidth = TooltipPosition::sideWidthFor(anchored_, anchor, area.width());
    bubble_->fit(position.maximumSize(area), position.sideWidth);
    const QPointF at = position.position(area, QSizeF(bubble_->size()));
    bubble_->move(QPoint(static_cast<int>(std::round(at.x())), static_cast<int>(std::round(at.y()))));
}

MetricTooltipBubble::MetricTooltipBubble(QString title, QString text, QWidget* overlay)
    : QWidget(overlay), title_(std::move(title)), text_(std::move(text))
{
    setObjectName(QStringLiteral("metric-tooltip-bubble"));
    // Without this a bubble under the pointer would take the mouse from the wrapper and cause a
    // leave that hides it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(5);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor::fromRgba(0x33000000));
    setGraphicsEffect(shadow);
}

void MetricTooltipBubble::fit(const QSizeF& maximum, double sideWidth)
{
    sideBySide_ = sideWidth >= TooltipPosition::kSideBySide;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF textMetrics(textFont());
    const double titleWidth = std::ceil(titleMetrics.horizontalAdvance(title_));
    // The spare pixel keeps rounding from wrapping a text that fits on one line.
    const double textNatural = std::ceil(textMetrics.horizontalAdvance(text_)) + 1;
    const double maxWidth = std::max(maximum.width(), 60.0);
    double width = 0;
    double height = 0;
    if (sideBySide_) {
        // padding 15 / 6 / 10 / 6, 10 between title and box, box padding 5 / 2.
        const double room = std::max(20.0, maxWidth - 15 - 10 - titleWidth - 10 - 10);
        // A title 40 wide and a natural text width of 101 within 300 leave room for 215, so
        // nothing wraps and the width is 15 + 40 + 10 + 101 + 10 + 10 = 186.
        const double textWidth = std::min(textNatural, room);
        const QRectF textBounds = textMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), kTextFlags, text_);
        const double boxHeight = std::ceil(textBounds.height()) + 4;
        const double titleHeight = std::ceil(titleMetrics.height());
        const double inner = std::max(boxHeight, titleHeight);
        height = std::max(42.0, inner + 12);
        width = 15 + titleWidth + 10 + textWidth + 10 + 10;
        const double middle = height / 2;
        titleRect_ = QRectF(15, middle - titleHeight / 2, titleWidth, titleHeight);
        boxRect_ = QRectF(15 + titleWidth + 10, middle - boxHeight / 2, textWidth + 10, boxHeight);
        textRect_ = boxRect_.adjusted(5, 2, -5, -2);
    } else {
        // padding 6, 4 between title and box, box padding 2.
        const double room = std::max(20.0, maxWidth - 12 - 4);
        const double textWidth = std::min(textNatural, room);
        const QRectF textBounds = textMetrics.boundingRect(QRectF(0, 0, textWidth, 1e6), kTextFlags, text_);
        const double titleHeight = std::ceil(titleMetrics.height() * 1.2);
        const double boxHeight = std::ceil(textBounds.height()) + 4;
        // The wider of title and box decides: a title of 64 and a text of 81 within 300 give
        // max(76, 97) = 97.
        width = std::max(12 + std::min(titleWidth, room + 4), 12 + textWidth + 4);
        height = std::max(42.0, 6 + titleHeight + 4 + boxHeight + 6);
        titleRect_ = QRectF(6, 6, width - 12, titleHeight);
        boxRect_ = QRectF(6, 6 + titleHeight + 4, textWidth + 4, boxHeight);
        textRect_ = boxRect_.adjusted(2, 2, -2, -2);
    }
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    update();
}

void MetricTooltipBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    // The text box alone follows the look; the bubble's body is white in both.
    const bool light = foundation::WorkspaceAppearance::isLight(parentWidget());
    painter.setBrush(QColor::fromRgba(light ? 0xFFFEFFEE : 0xFFEEEEEE));
    painter.drawRoundedRect(boxRect_, 2, 2);
    painter.setFont(titleFont());
    painter.setPen(QColor::fromRgba(0xFF444444));
    painter.drawText(titleRect_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title_);
    painter.setFont(textFont());
    painter.setPen(Qt::black);
    painter.drawText(textRect_, kTextFlags, text_);
}

} // namespace analytics
