#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace app {

// Where the main window was: its normal (not maximized) bounds in desktop
// coordinates, and whether it was maximized over them.
struct WindowPlacement {
    QRectF bounds;
    bool maximized = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;

    // The stored text: {"version":1,"x":..,"y":..,"width":..,"height":..,"maximized":..}.
    QString encode() const;
    // None for no text, text that is not JSON, another version or unusable bounds.
    static std::optional<WindowPlacement> decode(const std::optional<QString>& text);

    // Finite left, top, width and height, with a positive width and height.
    static bool validBounds(const QRectF& rectangle);

    // Keeps the window on the display it overlaps most and no larger than it;
    // a window that overlaps no display is centred on `fallback`.
    WindowPlacement fitToDisplays(const QList<QRectF>& displays, const QRectF& fallback) const;
};

} // namespace app
