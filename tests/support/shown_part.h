#pragma once

// Geometry as a user sees it: what of a widget its ancestors leave in view.

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace testsupport {

// The part of `widget` that its ancestors up to `top` leave visible, in `top`'s coordinates.
inline QRect shownPart(const QWidget* widget, const QWidget* top)
{
    QRect shown(widget->mapTo(top, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != top; w = w->parentWidget()) {
        shown &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    }
    return shown & top->rect();
}

} // namespace testsupport
