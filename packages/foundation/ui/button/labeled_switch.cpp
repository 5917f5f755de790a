/*
 * Draws an on/off switch and pairs it with a text label in a row. The switch does not flip itself:
 * a click passes the wanted value to the callback, and the shown state changes once the caller
 * answers with setValue. Without a callback the switch is disabled. LabeledSwitch keeps no value
 * of its own and forwards its setters to the switch or the label.
 */
#include "foundation/ui/button/labeled_switch.h"

#include "foundation/ui/theme/app_theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace foundation {

namespace {

// The switch as the theme draws it, before it is scaled into the box.
constexpr qreal trackWidth = 52;
constexpr qreal trackHeight = 32;
constexpr qreal outlineWidth = 2;
// The widget's size in pixels; the track constants above are drawing units that paintEvent scales
// to fit it.
constexpr QSize box(40, 28);

} // namespace

AppSwitch::AppSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stays disabled until setOnChanged supplies a callback.
    setEnabled(false);
}

void AppSwitch::setValue(bool value)
{
    // setChecked alone would also announce a toggle; the state is the caller's.
    const QSignalBlocker quiet(this);
    // Does not pass through nextCheckState, so setting the value from outside never calls
    // onChanged_ back.
    setChecked(value);
    update();
}

void AppSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    onChanged_ = std::move(onChanged);
    setEnabled(static_cast<bool>(onChanged_));
}

// QAbstractButton calls this on a click, by mouse or keyboard. Since the override leaves the
// checked state alone, the switch keeps showing the old value until setValue is called.
void AppSwitch::nextCheckState()
{
    // Ask instead of flipping: the screen rebuilds the switch with the new value.
    if (onChanged_) {
        // The local copy keeps the running callback alive if it calls setOnChanged and so replaces
        // the member.
        const auto onChanged = onChanged_;
        onChanged(!isChecked());
    }
}

QSize AppSwitch::sizeHint() const { return box; }

void AppSwitch::changeEvent(QEvent* event)
{
    // Colours are looked up in the theme on each paint, so a repaint is enough to pick up the
    // change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

void AppSwitch::focusInEvent(QFocusEvent* event)
{
    // The focus ring is for keyboard users; a click does not light it up.
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::forWidget(this);
    const ColorScheme& scheme = theme.colors();
    const SwitchColors& switches = theme.switches();
    const bool on = isChecked();
    const bool enabled = isEnabled();

    QColor track;
    // Stays transparent when the switch is on, and the alpha test further down then skips the
    // outline.
    QColor outline = Qt::transparent;
    QColor thumb;
    if (on) {
        track = enabled ? scheme.primary : switches.selectedDisabledTrack;
        thumb = enabled ? scheme.onPrimary : scheme.surface;
    } else if (enabled) {
        track = switches.unselectedTrack;
        outline = switches.unselectedTrackOutline;
        thumb = switches.unselectedThumb;
    } else {
        track = withAlpha(scheme.surfaceContainerHighest, 0.12);
        outline = withAlpha(scheme.onSurface, 0.12);
        thumb = withAlpha(scheme.onSurface, 0.38);
    }
    // The thumb grows when on and while pressed.
    const qreal thumbDiameter = isDown() && enabled ? 28 : (on ? 24 : 16);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaled to fit the box, proportions kept, centred.
    const qreal scale = std::min(width() / trackWidth, height() / trackHeight);
    // The offsets are in widget pixels, so they must come before the scaling. At 40 by 28 the
    // scale is the smaller of 40/52 and 28/32, about 0.77; the track becomes about 24.6 high and
    // moves down by about 1.7.
    painter.translate((width() - trackWidth * scale) / 2, (height() - trackHeight * scale) / 2);
    painter.scale(scale, scale);

    const QRectF trackRect(0, 0, trackWidth, trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(trackRect, trackHeight / 2, trackHeight / 2);
    if (outline.alpha() > 0) {
        painter.setPen(QPen(outline, outlineWidth));
        painter.setBrush(Qt::NoBrush);
        // Pulled in by half the stroke, so the 2-unit outline stays within the track: the stroked
        // shape is 30 high with radius 15.
        const QRectF inner = trackRect.adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    }
    // The centre of the track's round end: 36 when on, 16 when off. Even the pressed thumb of 28
    // leaves 2 units to the edge.
    const qreal centreX = on ? trackWidth - trackHeight / 2 : trackHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QPointF(centreX, trackHeight / 2), thumbDiameter / 2, thumbDiameter / 2);
    if (hasFocus() && keyboardFocus_ && enabled) {
        painter.setPen(QPen(withAlpha(theme.text(), 0.5), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(trackRect.adjusted(-2, -2, 2, 2), trackHeight / 2 + 2, trackHeight / 2 + 2);
    }
}

LabeledSwitch::LabeledSwitch(QWidget* parent) : QWidget(parent), switch_(new AppSwitch(this)), label_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the label all spare width, while the switch keeps its fixed size.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    label_->setFont(AppTheme::font(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LabeledSwitch::setValue(bool value) { switch_->setValue(value); }

void LabeledSwitch::setLabel(const QString& label) { label_->setText(label); }

// The visible text is not passed on to the switch, so setLabel alone gives it no accessible name.
void LabeledSwitch::setSemanticsLabel(const QString& label) { switch_->setAccessibleName(label); }

void LabeledSwitch::setOnChanged(std::function<void(bool)> onChanged) { switch_->setOnChanged(std::move(onChanged)); }

// Names the inner switch, not the row, so a lookup by object name finds the control that takes the
// clicks.
void LabeledSwitch::setSwitchKey(const QString& key) { switch_->setObjectName(key); }

} // namespace foundation

#include "moc_labeled_switch.cpp"
