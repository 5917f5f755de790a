/*
 * Compares two pictures of one window pixel by pixel and names the widgets whose colours differ.
 * Widgets that change by themselves are found first, and their rectangles can be passed to the
 * comparison as masks. Masks, area and reported boxes are all in the window's logical coordinates,
 * while the images are read in device pixels. Differing pixels are charged to the widget found
 * under them in the live window, so its layout must still be the one in the pictures.
 */
#include "theme_check.h"

#include "fit_check.h"

#include <QAbstractSpinBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace sweep {

namespace {

// A channel further apart than this is a different colour, not anti-aliasing.
constexpr int kChannelTolerance = 40;
// Fewer differing pixels than this in one widget are noise (a text's hinting).
constexpr int kPixelTolerance = 24;

bool selfChanging(const QWidget* widget)
{
    // Matches anywhere in the text, so "9:05" and "Updated 12:30:45" both count as a clock.
    static const QRegularExpression clock(QStringLiteral(R"(\d{1,2}:\d{2})"));
    const QString name = widget->objectName();
    if (name.contains(QLatin1String("spinner")) || name == QLatin1String("app-toast") ||
        name == QLatin1String("theme-cross-fade")) {
        return true;
    }
    // A label is decided by its text alone and never reaches the focus test below.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return clock.match(label->text()).hasMatch();
    }
    // The caret of the field that has the focus.
    return widget->hasFocus() && (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
                                  qobject_cast<const QPlainTextEdit*>(widget) ||
                                  qobject_cast<const QAbstractSpinBox*>(widget));
}

} // namespace

QList<QRect> selfChangingAreas(const QWidget* window, const QWidget* scope)
{
    QList<QRect> out;
    const auto widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // Toasts count wherever they sit in the window, since one can lie over the scope without
        // being its child.
        if (widget->isVisible() && (widget == scope || scope->isAncestorOf(widget) || widget->objectName() == QLatin1String("app-toast")) &&
            selfChanging(widget)) {
            out.append(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));

        }
    }
    return out;
}

QStringList themeDifferences(const QImage& switched, const QImage& fresh, QWidget* window, const QRect& area,
                             const QList<QRect>& masks)
{
    QStringList out;
    // Pixels can't be paired across different sizes, so this one line is the whole result.
    if (switched.size() != fresh.size()) {
        out.append(QStringLiteral("the pictures differ in size (%1×%2, %3×%4)")
                       .arg(switched.width())
                       .arg(switched.height())
                       .arg(fresh.width())
                       .arg(fresh.height()));
        return out;
    }
    // One 32-bit format lets the scan lines below be read as QRgb.
    const QImage a = switched.convertToFormat(QImage::Format_ARGB32);
    const QImage b = fresh.convertToFormat(QImage::Format_ARGB32);
    // The grabs may be at a device pixel ratio; widgets are found in logical pixels.
    const qreal ratio = a.devicePixelRatio() > 0 ? a.devicePixelRatio() : 1.0;
    QHash<const QWidget*, int> counts;
    QHash<const QWidget*, QRect> boxes;
    // Clipping keeps the scan line reads inside the image; an area wholly outside it gives no
    // differences.
    const QRect bounds = area.intersected(QRect(QPoint(0, 0), a.size() / ratio));
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        // One device pixel is sampled per logical one: at ratio 2, y = 10 reads row 20 and row 21
        // is skipped. Counts are therefore logical pixels.
        const int py = static_cast<int>(y * ratio);
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(py));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(py));
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const int px = static_cast<int>(x * ratio);
            const QRgb ca = la[px];
            const QRgb cb = lb[px];
            if (ca == cb) {
                continue;
            }
            // The largest channel gap decides, alpha left out: gaps of 30, 40 and 0 give 40, which
            // is still tolerated; 41 is not.
            const int d = std::max({std::abs(qRed(ca) - qRed(cb)), std::abs(qGreen(ca) - qGreen(cb)),
                                    std::abs(qBlue(ca) - qBlue(cb))});
            if (d <= kChannelTolerance) {
                continue;
            }
            const QPoint p(x, y);
            if (std::any_of(masks.begin(), masks.end(), [&p](const QRect& m) { return m.contains(p); })) {
                continue;
            }
            QWidget* at = window->childAt(p);
            const QWidget* key = at != nullptr ? at : window;
            ++counts[key];
            // A new entry starts as a null rectangle, so the first union yields just this pixel.
            boxes[key] |= QRect(p, QSize(1, 1));
        }
    }
    QList<const QWidget*> widgets = counts.keys();
    // Hash keys come in no fixed order; sorting puts the most affected widget first.
    std::sort(widgets.begin(), widgets.end(),
              [&counts](const QWidget* l, const QWidget* r) { return counts.value(l) > counts.value(r); });
    for (const QWidget* widget : widgets) {
        const int n = counts.value(widget);
        // The limit holds per widget: three widgets with 20 pixels each report nothing, one with
        // 24 is listed.
        if (n < kPixelTolerance) {
            continue;
        }
        const QRect box = boxes.value(widget);
        out.append(QStringLiteral("%1: %2 pixels differ around %3,%4 (%5×%6)")
                       .arg(describeWidget(widget))
                       .arg(n)
                       .arg(box.x())
                       .arg(box.y())
                       .arg(box.width())
                       .arg(box.height()));
    }
    return out;
}

} // namespace sweep
