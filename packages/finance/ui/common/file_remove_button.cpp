/*
 * Draws a round badge whose content grows and shrinks smoothly. Hover, focus and a newly set
 * callback all lead to retarget(), which picks the goal scale and restarts the one animation; its
 * ticks store scale_ and ask for a repaint, and paintEvent() draws with that value. The button
 * starts disabled until setOnPressed() gives it a callback.
 */
#include "finance/ui/common/file_remove_button.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace finance {

namespace {

QEasingCurve easeOut()
{
    // The CSS ease-out curve: cubic-bezier(0, 0, 0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

const FileRemoveButtonStyle& _fileRemoveButtonStyle()
{
    static const FileRemoveButtonStyle style{1.0, 1.2, 150, easeOut(), false, false};
    return style;
}

FileRemoveButton::FileRemoveButton(int diameter, int cross, QWidget* parent)
    : QAbstractButton(parent), diameter_(diameter), cross_(cross), animation_(new QVariantAnimation(this))
{
    const FileRemoveButtonStyle& style = _fileRemoveButtonStyle();
    scale_ = target_ = style.restScale;
    animation_->setDuration(style.durationMs);
    animation_->setEasingCurve(style.curve);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        update();
    });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Room for the grown disc: 24 at 1.2 is 28.8, so the side is 29 and growing needs no new
    // layout.
    const int side = static_cast<int>(std::ceil(diameter_ * style.activeScale));
    setFixedSize(side, side);
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) {
            // Runs a copy, since the callback may call setOnPressed() and replace the function
            // that is still running.
            const auto run = onPressed_;
            run();
        }
    });
}

void FileRemoveButton::setOnPressed(std::function<void()> onPressed)
{
    onPressed_ = std::move(onPressed);
    // Must precede retarget(), which reads isEnabled(): dropping the callback under the pointer
    // sends the scale back to rest.
    setEnabled(static_cast<bool>(onPressed_));
    retarget();
}

QSize FileRemoveButton::sizeHint() const
{
    return size();
}

void FileRemoveButton::retarget()
{
    const FileRemoveButtonStyle& style = _fileRemoveButtonStyle();
    const qreal target = isEnabled() && (hovered_ || hasFocus()) ? style.activeScale : style.restScale;
    // Compares goals, not the current scale, so a second event with the same goal leaves a running
    // animation alone.
    if (qFuzzyCompare(target, target_)) {
        return;
    }
    target_ = target;
    animation_->stop();
    // Starting from the current scale avoids a jump: leaving at 1.1 on the way up shrinks from
    // 1.1.
    animation_->setStartValue(scale_);
    animation_->setEndValue(target_);
    animation_->start();
}

void FileRemoveButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    retarget();
}

void FileRemoveButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    retarget();
}

void FileRemoveButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    retarget();
}

void FileRemoveButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    retarget();
}

void FileRemoveButton::paintEvent(QPaintEvent*)
{
    // No overlay and no ripple: the disc itself is the whole look.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the scale grows disc and cross evenly to all sides.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF808080));
    const qreal r = diameter_ / 2.0;
    painter.drawEllipse(QPointF(0, 0), r, r);
    // A cross glyph of side `cross_`: its strokes span about 7/12 of it.
    const qreal arm = cross_ * 7.0 / 24.0;
    // A cross of 14 gets a pen of 14 / 8 = 1.75; below 12 the floor of 1.5 applies.
    QPen pen(Qt::white, std::max(1.5, cross_ / 8.0), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(-arm, -arm), QPointF(arm, arm));
    painter.drawLine(QPointF(-arm, arm), QPointF(arm, -arm));
}

} // namespace finance
