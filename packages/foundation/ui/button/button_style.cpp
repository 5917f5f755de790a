/*
 * Combines two button styles into one and paints the surface a style describes. The merge goes
 * property by property, and the result can then be handed to the painter together with the current
 * interaction states. Painting goes from background through overlay to border, so the border stays
 * on top.
 */
#include "foundation/ui/button/button_style.h"

#include <QPainter>
#include <QPainterPath>

namespace foundation {

namespace {
// Tests whether a property is set, not its value: an optional holding 0 still replaces the base.
template <class T>
void take(T& into, const T& over)
{
    if (over) {
        into = over;
    }
}
} // namespace

// Replaces whole properties: an override's padding brings all four margins, and its colour
// function answers for every state. A property added to ButtonStyle needs its own line here, or
// overrides of it are lost.
ButtonStyle ButtonStyle::merged(const ButtonStyle& over) const
{
    ButtonStyle r = *this;
    take(r.textStyle, over.textStyle);
    take(r.background, over.background);
    take(r.foreground, over.foreground);
    take(r.iconColor, over.iconColor);
    take(r.overlay, over.overlay);
    take(r.side, over.side);
    take(r.shape, over.shape);
    take(r.padding, over.padding);
    take(r.minimumSize, over.minimumSize);
    take(r.maximumSize, over.maximumSize);
    take(r.fixedSize, over.fixedSize);
    take(r.iconSize, over.iconSize);
    take(r.alignment, over.alignment);
    take(r.animationDuration, over.animationDuration);
    return r;
}

void paintButtonSurface(QPainter& painter, const QRectF& box, const ButtonStyle& style, InteractionStates states)
{
    const ButtonShape shape = style.shape.value_or(ButtonShape{ButtonShape::Rounded, 0});
    // Capped at half the shorter side: a stadium box 20 wide and 36 high asks for 18 and gets 10.
    const qreal radius = std::min(shape.radiusFor(box.height()), std::min(box.width(), box.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A clear fill over what is there changes no pixel, yet rasterising the
    // rounded outline cost every text and icon button at rest on each paint.
    const bool over = painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    const auto fill = [&](const QColor& colour) {
        if (!over || colour.alpha() > 0) {
            painter.fillPath(outline, colour);
        }
    };
    if (style.background) {
        fill(style.background(states));
    }
    if (style.overlay) {
        fill(style.overlay(states));
    }
    if (style.side) {
        if (const auto side = style.side(states); side && side->width > 0 && side->color.alpha() > 0) {
            // Drawn inside the outline.
            const qreal inset = side->width / 2;
            const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
            // Keeps the stroke's outer edge on the outline: with radius 18 and a border 2 wide,
            // the stroke's centre line has radius 17.
            const qreal innerRadius = std::max<qreal>(0, radius - inset);
            painter.setPen(QPen(side->color, side->width));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(inner, innerRadius, innerRadius);
        }
    }
    painter.restore();
}

} // namespace foundation
