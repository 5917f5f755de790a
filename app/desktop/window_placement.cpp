/*
 * Stores a window's position as versioned JSON text, reads it back, and moves it onto a display
 * that is connected now. `decode` checks the text step by step and answers none at the first
 * failure, so any placement it returns passes `validBounds`. `fitToDisplays` works on such a
 * placement: it picks a display, limits the size first, and then limits the position using that
 * size.
 */
#include "app/desktop/window_placement.h"

#include "foundation/core/json.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kMinimumWidth = 600;
constexpr double kMinimumHeight = 480;

// `isEmpty` is true for a zero or negative side, so rectangles that don't meet count as 0.
double area(const QRectF& rectangle)
{
    return rectangle.isEmpty() ? 0.0 : rectangle.width() * rectangle.height();
}

std::optional<double> finiteNumber(const foundation::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    const double value = it->get<double>();
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString WindowPlacement::encode() const
{
    foundation::Json object = foundation::Json::object();
    object["version"] = 1;
    object["x"] = bounds.left();
    object["y"] = bounds.top();
    object["width"] = bounds.width();
    object["height"] = bounds.height();
    object["maximized"] = maximized;
    return QString::fromStdString(object.dump());
}

std::optional<WindowPlacement> WindowPlacement::decode(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const std::string utf8 = text->toStdString();
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // turns into none.
    const auto object = foundation::Json::parse(utf8, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return std::nullopt;
    }
    const auto version = object.find("version");
    // Compared as a double, so both 1 and 1.0 are accepted.
    if (version == object.end() || !version->is_number() || version->get<double>() != 1.0) {
        return std::nullopt;
    }
    const auto x = finiteNumber(object, "x");
    const auto y = finiteNumber(object, "y");
    const auto width = finiteNumber(object, "width");
    const auto height = finiteNumber(object, "height");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    const QRectF bounds(*x, *y, *width, *height);
    if (!validBounds(bounds)) {
        return std::nullopt;
    }
    // A missing or non-boolean flag reads as false and doesn't cost the user the saved bounds.
    const auto maximized = object.find("maximized");
    return WindowPlacement{bounds, maximized != object.end() && maximized->is_boolean() && maximized->get<bool>()};
}

bool WindowPlacement::validBounds(const QRectF& rectangle)
{
    return std::isfinite(rectangle.left()) && std::isfinite(rectangle.top()) && std::isfinite(rectangle.width()) &&
           std::isfinite(rectangle.height()) && rectangle.width() > 0 && rectangle.height() > 0;
}

WindowPlacement WindowPlacement::fitToDisplays(const QList<QRectF>& displays, const QRectF& fallback) const
{
    const QRectF* best = nullptr;
    double bestArea = 0;
    for (const QRectF& display : displays) {
        if (!validBounds(display)) {
            continue;
        }
        const double overlap = area(display.intersected(bounds));
        // Strictly larger only: the first of equal overlaps wins.
        if (overlap > bestArea) {
            bestArea = overlap;
            // Points into `displays`, which the caller keeps alive for the whole call.
            best = &display;
        }
    }
    const QRectF& target = best != nullptr ? *best : fallback;
    // The minimum shrinks to the display's own size so that the lower limit never exceeds the
    // upper one. On a display 1920 wide, a width of 300 becomes 600; on one 500 wide it becomes
    // 500.
    const double width = qBound(std::min(kMinimumWidth, target.width()), bounds.width(), target.width());
    const double height = qBound(std::min(kMinimumHeight, target.height()), bounds.height(), target.height());
    double left = 0;
    double top = 0;
    if (best != nullptr) {
        // Needs the limited width: since it is at most the display's, `right - width` can't fall
        // left of the display. On a display from 0 to 1920, a window 800 wide at 1500 moves to
        // 1120.
        left = qBound(target.left(), bounds.left(), target.right() - width);
        top = qBound(target.top(), bounds.top(), target.bottom() - height);
    } else {
        left = fallback.center().x() - width / 2;
        top = fallback.center().y() - height / 2;
    }
    return WindowPlacement{QRectF(left, top, width, height), maximized};
}

} // namespace app
