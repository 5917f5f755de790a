#pragma once

// A state-dependent look of a clickable surface, shared by AppButton and the
// menu entries. Each property is optional: unset means "take the computed one"
// when a caller's style is laid over a base style.

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QMargins>
#include <QSize>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace foundation {

enum class InteractionState { Disabled = 1, Hovered = 2, Focused = 4, Pressed = 8 };
Q_DECLARE_FLAGS(InteractionStates, InteractionState)
Q_DECLARE_OPERATORS_FOR_FLAGS(InteractionStates)

template <class V>
using StateProperty = std::function<V(InteractionStates)>;

struct BorderSide {
    QColor color;
    qreal width = 1;
    bool operator==(const BorderSide&) const = default;
};

struct ButtonShape {
    enum Kind { Rounded, Stadium };
    Kind kind = Rounded;
    qreal radius = 5;
    // Corner radius for a box of `height`.
    qreal radiusFor(qreal height) const { return kind == Stadium ? height / 2 : radius; }
    bool operator==(const ButtonShape&) const = default;
};

struct ButtonStyle {
    StateProperty<QFont> textStyle;
    StateProperty<QColor> background;
    StateProperty<QColor> foreground;
    StateProperty<QColor> iconColor;
    StateProperty<QColor> overlay;
    StateProperty<std::optional<BorderSide>> side;
    std::optional<ButtonShape> shape;
    std::optional<QMargins> padding;
    std::optional<QSize> minimumSize;
    std::optional<QSize> maximumSize;
    std::optional<QSize> fixedSize;
    std::optional<qreal> iconSize;
    std::optional<Qt::Alignment> alignment;
    std::optional<int> animationDuration;

    // This style with every property that `over` sets replaced by it.
    ButtonStyle merged(const ButtonStyle& over) const;

    static StateProperty<QColor> all(const QColor& color)
    {
        return [color](InteractionStates) { return color; };
    }
};

// Paints background, overlay and border of `style` for `states` into `box`.
void paintButtonSurface(QPainter& painter, const QRectF& box, const ButtonStyle& style, InteractionStates states);

} // namespace foundation
