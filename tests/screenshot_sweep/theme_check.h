#pragma once

// Whether a screen switched to a look is the picture of the same screen opened
// afresh in that look. What changes by itself (times, carets, spinners,
// toasts) is left out; each difference is named by the widget where it lies.

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

class QWidget;

namespace sweep {

// The areas of `scope` that change by themselves, in `window`'s coordinates.
QList<QRect> selfChangingAreas(const QWidget* window, const QWidget* scope);

// One line per widget whose area differs between `switched` and `fresh`
// (both grabs of `window`) within `area`, outside `masks`; empty when alike.
QStringList themeDifferences(const QImage& switched, const QImage& fresh, QWidget* window, const QRect& area,
                             const QList<QRect>& masks);

} // namespace sweep
