/*
 * Paints a fixed set of outline icons in code. Each public function passes its drawing steps to
 * painted(), which replays them at five pixel sizes and gathers the results in one QIcon. The
 * result sits in a function-local static, so the drawing runs on the first call and later calls
 * return a copy that shares the same data. The first call needs a running QGuiApplication, because
 * it creates pixmaps.
 */
#include "foundation/ui/theme/line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace foundation {

namespace {

// Drawn in a 24-unit box at a few sizes, as masks that buttons tint; each
// icon is painted once and shared.
QIcon painted(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    // Each size is drawn from the shapes again instead of being scaled from one bitmap, so QIcon
    // can pick a close match for the size a caller asks for.
    for (int side : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Must come before draw(), which works in 24-unit coordinates. The pen is scaled too: 1.8
        // units become 1.2 pixels at side 16 and 3.6 at side 48.
        painter.scale(side / 24.0, side / 24.0);
        painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        icon.addPixmap(pixmap);
    }
    // Only the alpha of the pixmaps matters from here on; the black pen is a placeholder for the
    // tint.
    icon.setIsMask(true);
    return icon;
}

} // namespace

QIcon editIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        QPainterPath pen;
        pen.moveTo(5, 19);
        pen.lineTo(6, 15);
        pen.lineTo(16, 5);
        pen.lineTo(19, 8);
        pen.lineTo(9, 18);
        pen.closeSubpath();
        p.drawPath(pen);
        // Runs parallel to the pen's blunt end, from (16, 5) to (19, 8), and marks off a band
        // there.
        p.drawLine(QPointF(14, 7), QPointF(17, 10));
        p.drawLine(QPointF(12, 20), QPointF(20, 20));
    });
    return icon;
}

QIcon deleteIcon()
{
    // Painted once; every row shares it.
    static const QIcon icon = painted([](QPainter& p) {
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(9, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(15, 7));
        // Left open at the top, since the lid line at y 7 already closes it.
        QPainterPath can;
        can.moveTo(6, 7);
        can.lineTo(7, 20);
        can.lineTo(17, 20);
        can.lineTo(18, 7);
        p.drawPath(can);
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
    });
    return icon;
}

QIcon lockIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 10, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10);
        shackle.lineTo(8, 7.5);
        // Qt angles run anticlockwise from three o'clock, so 180 with a sweep of -180 goes
        // clockwise from (8, 7.5) over the top at (12, 3) to (16, 7.5). Both ends meet the
        // straight sides.
        shackle.arcTo(QRectF(8, 3, 8, 9), 180, -180);
        shackle.lineTo(16, 10);
        p.drawPath(shackle);
        p.drawLine(QPointF(12, 14), QPointF(12, 16));
    });
    return icon;
}

QIcon paymentsIcon()
{
    // Painted once; every row shares it.
    static const QIcon icon = painted([](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
    });
    return icon;
}

QIcon walletIcon()
{
    // Painted once; every row shares it.
    static const QIcon icon = painted([](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        // The clasp ends at x 21, flush with the right edge of the body (3 + 18).
        p.drawRoundedRect(QRectF(14, 11, 7, 4), 1, 1);
    });
    return icon;
}

QIcon zoomInIcon()
{
    // Painted once; every row shares it.
    static const QIcon icon = painted([](QPainter& p) {
        p.drawEllipse(QRectF(4, 4, 12, 12));
        // The lens has centre (10, 10) and radius 6, so its rim lies near 14.24 on the diagonal;
        // the handle starts just outside it.
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        p.drawLine(QPointF(10, 7), QPointF(10, 13));
    });
    return icon;
}

QIcon uploadIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        p.drawLine(QPointF(12, 15), QPointF(12, 4));
        p.drawLine(QPointF(7, 9), QPointF(12, 4));
        p.drawLine(QPointF(17, 9), QPointF(12, 4));
        QPainterPath tray;
        tray.moveTo(4, 14);
        tray.lineTo(4, 20);
        tray.lineTo(20, 20);
        tray.lineTo(20, 14);
        p.drawPath(tray);
    });
    return icon;
}

QIcon attachmentIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        // One unbroken stroke spiralling inwards: round the bottom from x 16 to 8, over the top to
        // x 14, round the inner bottom to x 10, then up to a free end. arcTo adds a line to the
        // start of its arc, which bridges the half unit from (8, 6) to (8, 5.5).
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2.5, 6, 6), 180, -180);
        clip.lineTo(14, 15);
        clip.arcTo(QRectF(10, 13, 4, 4), 0, -180);
        clip.lineTo(10, 8);
        p.drawPath(clip);
    });
    return icon;
}

QIcon documentIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        QPainterPath sheet;
        sheet.moveTo(14, 3);
        sheet.lineTo(6, 3);
        sheet.lineTo(6, 21);
        sheet.lineTo(18, 21);
        sheet.lineTo(18, 7);
        // Closes with the slant from (18, 7) to (14, 3); the two short lines below complete the
        // folded corner.
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawLine(QPointF(14, 3), QPointF(14, 7));
        p.drawLine(QPointF(14, 7), QPointF(18, 7));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
    });
    return icon;
}

QIcon calendarIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 7));
        p.drawLine(QPointF(16, 3.5), QPointF(16, 7));
    });
    return icon;
}

QIcon copyIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        // Only the part of the rear sheet that shows is drawn. It starts on the front sheet's top
        // edge at (16, 8) and ends on its left edge at (8, 16), because an unfilled front sheet
        // would not hide the rest.
        QPainterPath back;
        back.moveTo(16, 8);
        back.lineTo(16, 6);
        back.arcTo(QRectF(12, 4, 4, 4), 0, 90);
        back.lineTo(6, 4);
        back.arcTo(QRectF(4, 4, 4, 4), 90, 90);
        back.lineTo(4, 14);
        back.arcTo(QRectF(4, 12, 4, 4), 180, 90);
        back.lineTo(8, 16);
        p.drawPath(back);
    });
    return icon;
}

QIcon downloadIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 20), QPointF(19, 20), QPointF(19, 16)}));
    });
    return icon;
}

QIcon cloudUploadIcon()
{
    static const QIcon icon = painted([](QPainter& p) {
        QPainterPath cloud;
        // The outline runs clockwise through three arcs, left, top and right, with arcTo joining
        // them by short lines. It stays open at the bottom between x 8 and 16, which leaves room
        // for the arrow shaft at x 12.
        cloud.moveTo(8, 18);
        cloud.lineTo(6.5, 18);
        cloud.arcTo(QRectF(2, 10, 9, 8), 270, -180);
        cloud.arcTo(QRectF(6, 4, 11, 11), 160, -150);
        cloud.arcTo(QRectF(14, 9, 8, 9), 90, -180);
        cloud.lineTo(16, 18);
        p.drawPath(cloud);
        p.drawLine(QPointF(12, 11), QPointF(12, 21));
        p.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(12, 11), QPointF(15, 14)}));
    });
    return icon;
}

} // namespace foundation
